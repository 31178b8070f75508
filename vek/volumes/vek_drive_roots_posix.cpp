/*
 * Lists the removable-media mount points first, then appends the folders from KORVID_DRIVE_ROOTS
 * when that variable is set.
 */
#include <cstdlib>
#include <string>

#include "vek/volumes/vek_drive_roots.h"

std::vector<std::wstring> drive_candidate_roots() {
    std::vector<std::wstring> roots = drive_roots_from_mounts(drive_mounts_table());
    if (const char* list = std::getenv("KORVID_DRIVE_ROOTS")) {
        for (std::wstring& root : drive_roots_from_list(list)) roots.push_back(std::move(root));
    }
    return roots;
}

#pragma once
// Where Korvid drives may be: the platform's candidate roots. Whether a
// candidate really is a Korvid drive is decided by the worker, which lists it.
//
// Threading: stateless, callable from any thread. Errors: nothing throws
// (apart from std::bad_alloc); what cannot be read yields no candidates.
#include <string>
#include <vector>

// Every candidate root, in a fixed order, duplicates possible. On Linux: the
// mount points of removable media (under /media/, /run/media/ and /mnt/)
// followed by each folder named in KORVID_DRIVE_ROOTS (colon-separated).
std::vector<std::wstring> drive_candidate_roots();

// The text of this process's mounts table (/proc/self/mounts); empty where
// the system has none.
std::string drive_mounts_table();

// The removable-media mount points listed in a mounts table (the text of
// /proc/self/mounts), in table order, with octal escapes such as \040
// decoded.
std::vector<std::wstring> drive_roots_from_mounts(const std::string& mounts_text);

// Every mount point listed in a mounts table, in table order, decoded as
// above.
std::vector<std::wstring> drive_mount_points_from_mounts(const std::string& mounts_text);

// The non-empty entries of a colon-separated folder list.
std::vector<std::wstring> drive_roots_from_list(const std::string& list);

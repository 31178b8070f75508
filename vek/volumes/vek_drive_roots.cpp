#include "vek/volumes/vek_drive_roots.h"

#include "vek/streams/IBlockingStream.h"
#include "vek/streams/VekFileStreamFactory.h"

#include <sstream>

#include "vek/text/vekm_utf8.h"

namespace {

const char* const kRemovableMediaParents[] = {"/media/", "/run/media/", "/mnt/"};

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The mounts table writes a space, tab, line feed and backslash in a path as
// a backslash and three octal digits.
std::string DecodeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
            IsOctal(field[i + 3])) {
            out.push_back(
                static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

bool IsUnderRemovableMedia(const std::string& mountPoint) {
    for (const char* parent : kRemovableMediaParents) {
        const std::string prefix(parent);
        if (mountPoint.size() > prefix.size() && mountPoint.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

void AddPath(std::vector<std::wstring>& roots, const std::string& path) {
    // A path that is not valid UTF-8 cannot be named by a wide string and
    // could never be listed.
    const std::wstring wide = vekm::str_conv(path);
    if (!wide.empty()) roots.push_back(wide);
}

std::vector<std::string> MountPoints(const std::string& mounts_text) {
    std::vector<std::string> points;
    std::istringstream lines(mounts_text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string mountPoint;
        if (!(fields >> device >> mountPoint)) continue;
        points.push_back(DecodeMountField(mountPoint));
    }
    return points;
}

}  // namespace

std::vector<std::wstring> drive_roots_from_mounts(const std::string& mounts_text) {
    std::vector<std::wstring> roots;
    for (const std::string& point : MountPoints(mounts_text)) {
        if (IsUnderRemovableMedia(point)) AddPath(roots, point);
    }
    return roots;
}

std::vector<std::wstring> drive_mount_points_from_mounts(const std::string& mounts_text) {
    std::vector<std::wstring> roots;
    for (const std::string& point : MountPoints(mounts_text)) AddPath(roots, point);
    return roots;
}

std::vector<std::wstring> drive_roots_from_list(const std::string& list) {
    std::vector<std::wstring> roots;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) AddPath(roots, list.substr(start, end - start));
        start = end + 1;
    }
    return roots;
}

// The kernel reports a size of 0 for the mounts table, so it is read until a
// read brings nothing rather than by its length.
std::string drive_mounts_table() {
    std::string text;
    auto stream = VekFileStreamFactory::GetInstance(std::string("/proc/self/mounts"), VEK_OPEN_READ);
    if (!stream) return text;
    char block[4096];
    for (;;) {
        const uint32_t got = stream->Read(block, sizeof block);
        if (got == 0) return text;
        text.append(block, got);
    }
}

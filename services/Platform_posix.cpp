// The build for this platform downloads the Linux manager builds, and puts
// them in place only in a folder of the user's own: everything under /usr
// (except /usr/local, which no package touches) and the other system
// folders belongs to the package manager, and root could write there.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "services/Platform.h"
#include "vek/text/vekm_utf8.h"

namespace {

const char* const kManagedFolders[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/snap"};
const char kLocalFolder[] = "/usr/local";

bool IsUnder(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

bool IsManaged(const std::string& real) {
    if (IsUnder(real, kLocalFolder)) return false;
    for (const char* folder : kManagedFolders) {
        if (IsUnder(real, folder)) return true;
    }
    return false;
}

}  // namespace

PlatformEnum Platform::GetPlatform() { return PLATFORM_LINUX_X86; }

// The folder is resolved first: a link from a user's folder into /usr still
// lands in the package manager's files.
bool Platform::CanReplaceProgramIn(const std::wstring& folder) {
    std::string narrow;
    try {
        narrow = vekm::ToUTF8Ex(folder);
    } catch (const std::exception&) {
        return false;
    }
    char* resolved = realpath(narrow.c_str(), nullptr);
    if (!resolved) return false;
    const std::string real(resolved);
    free(resolved);
    return !IsManaged(real) && access(real.c_str(), W_OK | X_OK) == 0;
}

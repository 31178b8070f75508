// On Windows the per-user data folder is the roaming application-data
// folder (CSIDL_APPDATA), asked of the shell for the current user. The wide
// call is used: the ANSI one cannot name a profile folder whose name is
// outside the ANSI code page, and the cache would then be lost for that user.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shlobj.h>

#include "vek/files/vek_file.h"
#include "vek/files/vek_userdata.h"
#include "vek/text/vekm_utf8.h"

namespace {

bool UserDataRoot(std::wstring& root) {
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) return false;
    root = buffer;
    return !root.empty();
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Creates each missing folder of name below root (name may hold folders of
// its own); root itself exists.
bool MakeFolders(const std::wstring& root, const std::wstring& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsSeparator(name[i]) && i > 0 && !vek_mkdir(root + name.substr(0, i))) return false;
    }
    return vek_mkdir(root + name);
}

// Whether the folder could be made; root_found says whether the shell
// named a data folder at all, and only then is made set.
bool Create(const std::wstring& name, std::wstring& made, bool& root_found) {
    std::wstring root;
    root_found = UserDataRoot(root);
    if (!root_found) return false;
    if (!IsSeparator(root.back())) root += L'\\';
    made = root + name;
    return MakeFolders(root, name);
}

}  // namespace

namespace vekm {

bool create_user_data_folder(std::string& path, const std::string& name) {
    const std::wstring wideName = str_conv(name);
    if (wideName.empty() && !name.empty()) return false;
    std::wstring made;
    bool rootFound = false;
    const bool ok = Create(wideName, made, rootFound);
    if (rootFound) path = str_conv(made);
    return ok;
}

bool create_user_data_folder(std::wstring& path, const std::wstring& name) {
    std::wstring made;
    bool rootFound = false;
    const bool ok = Create(name, made, rootFound);
    path = ok ? made : std::wstring();
    return ok;
}

}  // namespace vekm

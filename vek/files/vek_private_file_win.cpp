// A secret written so that only the current user can read it: the file is
// made with an access list that names that user alone and inherits nothing
// from its folder, so that a key written into a shared folder is not
// readable by whoever the folder lets in.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <vector>

#include "vek/files/vek_private_file.h"
#include "vek/text/vekm_utf8.h"

namespace {

// The SID of the user this process runs as, in the buffer that holds it.
bool CurrentUserSid(std::vector<unsigned char>& buffer, PSID* sid) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD needed = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    bool ok = needed > 0;
    if (ok) {
        buffer.resize(needed);
        ok = ::GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed) != 0;
    }
    ::CloseHandle(token);
    if (!ok) return false;
    *sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    return ::IsValidSid(*sid) != 0;
}

// A protected list with one entry: full access for sid, nobody else.
class OwnerOnlySecurity {
public:
    bool Init() {
        PSID sid = nullptr;
        if (!CurrentUserSid(user_, &sid)) return false;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid);
        acl_.resize(aclSize);
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        if (!::InitializeAcl(acl, aclSize, ACL_REVISION) ||
            !::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) ||
            !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
            !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
            return false;
        }
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
        return true;
    }
    SECURITY_ATTRIBUTES* get() { return &attributes_; }

private:
    std::vector<unsigned char> user_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

bool WriteAll(HANDLE h, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        const DWORD chunk = left > 0x10000000u ? 0x10000000u : static_cast<DWORD>(left);
        DWORD put = 0;
        if (!::WriteFile(h, bytes.data() + done, chunk, &put, nullptr) || put == 0) return false;
        done += put;
    }
    return true;
}

}  // namespace

bool vek_write_private_file(const std::string& path, const std::string& bytes) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const std::wstring wide = vekm::str_conv(path);
    if (wide.empty()) return false;
    OwnerOnlySecurity security;
    if (!security.Init()) return false;
    // CREATE_NEW: an existing key is never overwritten, and the reparse flag
    // keeps a link planted at the path from being followed.
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, security.get(), CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = WriteAll(h, bytes) && ::FlushFileBuffers(h);
    ok = ::CloseHandle(h) && ok;
    if (!ok) ::DeleteFileW(wide.c_str());
    return ok;
}

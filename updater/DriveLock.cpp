#include "updater/DriveLock.h"

#include "vek/files/vek_file.h"
#include "vek/files/vek_lock.h"
#include "vek/streams/FileReplacer.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/text/vekm_text.h"

namespace {

const wchar_t kLockName[] = L"korvid/.korvid-lock";
const wchar_t kHolderName[] = L"korvid/.korvid-lock-holder";
// A holder's name is a program's name; anything longer is not one.
constexpr size_t kMaxHolderBytes = 64;

std::string& HolderNameStorage() {
    static std::string name = DriveLock::kDefaultHolder;
    return name;
}

}  // namespace

void DriveLock::SetHolderName(const std::string& name) { HolderNameStorage() = name; }

std::string DriveLock::HolderName() { return HolderNameStorage(); }

std::string DriveLock::HeldMessage(const std::string& holder) {
    return "The Korvid drive is in use by " + holder + ".  Try again once it has finished.";
}

std::wstring DriveLock::LockPath(const std::wstring& root) { return vekm::join_path(root, kLockName); }

std::wstring DriveLock::HolderPath(const std::wstring& root) { return vekm::join_path(root, kHolderName); }

DriveLock::~DriveLock() { Release(); }

DriveLock::Result DriveLock::Take(const std::wstring& root) {
    Release();
    holder_.clear();
    switch (vek_lock_take(LockPath(root), &lock_)) {
        case VEK_LOCK_TAKEN: WriteHolder(root); return Result::Taken;
        case VEK_LOCK_HELD: holder_ = ReadHolder(root); return Result::Held;
        default: return Result::Failed;
    }
}

void DriveLock::Release() {
    vek_lock_release(lock_);
    lock_ = nullptr;
}

// Beside the lock file, not in it: on Windows the lock covers the file's
// bytes, so no other program could read a name written there.
void DriveLock::WriteHolder(const std::wstring& root) {
    const std::wstring path = HolderPath(root);
    FileReplacer::Replace(path, path + L".tmp", HolderName());
}

std::string DriveLock::ReadHolder(const std::wstring& root) {
    std::string text;
    try {
        const std::wstring path = HolderPath(root);
        if (vek_file_exists(path) && !vek_is_link(path)) {
            auto stream = VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READ);
            if (!StreamHelpers::StreamToStringLimited(stream.get(), kMaxHolderBytes, text)) text.clear();
        }
    } catch (const std::exception&) {
        text.clear();
    }
    // Only printable ASCII goes into a message; anything else was not
    // written by one of ours.
    for (char c : text) {
        if (c < 0x20 || c > 0x7e) return kDefaultHolder;
    }
    return text.empty() ? std::string(kDefaultHolder) : text;
}

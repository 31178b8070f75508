// Drive discovery and scanning, policy normalisation and saving, disc image
// identification: the worker's drive task.
#include <algorithm>
#include <cwctype>
#include <exception>
#include <stdexcept>
#include <vector>

#include "contracts/IFileUtil.h"
#include "policy/IPolicyFactory.h"
#include "policy/Policy.h"
#include "updater/ArchiveInstall.h"
#include "updater/DriveLock.h"
#include "updater/Manifest.h"
#include "vek/streams/FileReplacer.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/files/VekFileFinderFactory.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/threads/VekThreadMutexSafe.h"
#include "vek/files/vek_file.h"
#include "vek/files/vek_sync.h"
#include "vek/text/vekm_utf8.h"
#include "vek/text/vekm_text.h"
#include "worker/DiscImageScanner.h"
#include "worker/Worker.h"
#include "vek/volumes/vek_drive_roots.h"

namespace {

const wchar_t kImageExtension[] = L".ldimg";
const wchar_t kPolicyFileName[] = L"policy.json.txt";
// The new policy text is written here first and then renamed over the
// policy file, so a failed write never leaves a cut-off policy behind.
const wchar_t kPolicyTempSuffix[] = L".tmp";
// A policy or manifest file above its size bound fails as an unparsable one
// does, so the drive is handled like any drive with a broken file.
const char kPolicyTooLarge[] = "Parsing JSON failed: JSON parse fail";
const char kManifestTooLarge[] = "JSON parse failed";

bool EndsWithSeparator(const std::wstring& path) {
    return !path.empty() && (path.back() == L'/' || path.back() == L'\\');
}

std::wstring WithSeparator(const std::wstring& root) { return EndsWithSeparator(root) ? root : root + L"/"; }

std::wstring DiscFolder(const std::wstring& root) { return vekm::join_path(root, L"disc"); }

std::wstring PolicyPath(const std::wstring& root) { return vekm::join_path(DiscFolder(root), kPolicyFileName); }

std::wstring ManifestPath(const std::wstring& root) { return vekm::join_path(root, L"korvid/manifest.json.txt"); }

// Replaces the policy file and hands the disc folder's new entry to the
// device too: the replacer flushes the file's bytes, but until the folder is
// flushed the rename may still sit in the system's cache, and a stick pulled
// then comes back with the old policy or none. Only after both may the user
// be told the policy is saved.
bool WritePolicyThrough(const std::wstring& root, const std::string& text) {
    const std::wstring path = PolicyPath(root);
    return FileReplacer::Replace(path, path + kPolicyTempSuffix, text) == FileReplacer::Result::Done &&
           vek_flush_folder(DiscFolder(root));
}

bool IsImageName(const std::wstring& name) {
    const size_t length = sizeof kImageExtension / sizeof kImageExtension[0] - 1;
    return name.size() >= length && name.compare(name.size() - length, length, kImageExtension) == 0;
}

// The order in which the drives' own platform lists a folder: names compared
// without regard to case (as NTFS and FAT do), then exactly, so that equal
// names in other cases keep one order too. File systems here return their own
// order (ext4 its hash order), which looked random in the table.
bool ListedBefore(const DiscInfo& a, const DiscInfo& b) {
    const auto upper = [](wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); };
    const bool less =
        std::lexicographical_compare(a.fileName.begin(), a.fileName.end(), b.fileName.begin(), b.fileName.end(),
                                     [&](wchar_t x, wchar_t y) { return upper(x) < upper(y); });
    const bool greater =
        std::lexicographical_compare(b.fileName.begin(), b.fileName.end(), a.fileName.begin(), a.fileName.end(),
                                     [&](wchar_t x, wchar_t y) { return upper(x) < upper(y); });
    return less || (!greater && a.fileName < b.fileName);
}

// For messages only: characters that UTF-8 cannot hold are left out rather
// than turning a log line into a second failure.
std::string PathForMessage(const std::wstring& path) {
    std::string out;
    vekm::ToUTF8(out, vekm::str_conv_vek(path));
    return out;
}

}  // namespace

void Worker::FindDrives() {
    DriveRootSet found;
    auto finder = VekFileFinderFactory::CreateInstance();
    for (const std::wstring& candidate : drive_candidate_roots()) {
        bool korvidFolder = false;
        bool discFolder = false;
        for (auto entry = finder->StartFileFind(candidate); entry && !(korvidFolder && discFolder);
             entry = finder->NextFileFind()) {
            if (!entry->IsDirectory()) continue;
            const std::wstring name = entry->GetName();
            if (name == L"korvid") korvidFolder = true;
            if (name == L"disc") discFolder = true;
        }
        // The folders must be the drive's own: through a link in their
        // place, the policy file and the board software would be written
        // into some folder outside the drive. (The drives' own file systems
        // have no links; a drive that shows them was prepared.)
        const std::wstring root = WithSeparator(candidate);
        if (korvidFolder && discFolder && !vek_is_link(root + L"korvid") && !vek_is_link(root + L"disc")) {
            found.insert(root);
        }
    }
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    driveRoots_.swap(found);
}

// Scans the drives found since the last pass and forgets those gone. The
// result is merged into the live map rather than replacing it: records the
// window thread changed meanwhile (a SavePolicy) keep their change, and
// records it dropped (a RefreshDrive) stay dropped until the next pass scans
// them again. A drive that cannot be read is logged and left for the next
// pass without holding back the others.
void Worker::ScanDrives() {
    // Without file and policy services (tests of the loop alone) drives are
    // found but not read.
    if (!fileUtil_ || !policyFactory_) return;

    DriveRootSet roots;
    DriveRootSet known;
    {
        auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
        roots = driveRoots_;
        for (const auto& drive : drives_) known.insert(drive.first);
    }

    DriveInfoMap added;
    for (const std::wstring& root : roots) {
        if (known.count(root)) continue;
        // A drive being updated is left unknown, so a pass after the update
        // reads it whole.
        if (!BeginScan(root)) continue;
        try {
            added.insert_or_assign(root, ScanDrive(root));
        } catch (const std::exception& e) {
            LogError(std::string("Unexpected exception: ") + e.what());
        }
        EndScan();
    }
    std::vector<std::wstring> removed;
    for (const std::wstring& root : known) {
        if (!roots.count(root)) removed.push_back(root);
    }

    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    for (const std::wstring& root : removed) drives_.erase(root);
    for (auto& drive : added) drives_.insert_or_assign(drive.first, std::move(drive.second));
    if (!removed.empty() || !added.empty()) ++drivesChangeCount_;
    // A drive going in is when a user looks for its names: a good moment to
    // try the ID database again if it has not arrived.
    if (!added.empty()) driveAdded_ = true;
}

bool Worker::BeginScan(const std::wstring& root) {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    if (reservedDrives_.count(root)) return false;
    scanningRoot_ = root;
    return true;
}

void Worker::EndScan() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    scanningRoot_.clear();
}

bool Worker::ReserveDrive(const std::wstring& root) {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    if (scanningRoot_ == root) return false;
    reservedDrives_.insert(root);
    return true;
}

bool Worker::IsDriveReserved(const std::wstring& root) {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    return reservedDrives_.count(root) != 0;
}

void Worker::ReleaseDrive(const std::wstring& root) {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    reservedDrives_.erase(root);
}

DriveInfo Worker::ScanDrive(const std::wstring& root) {
    // What an update cut short by a crash or a pulled drive left behind.
    ArchiveInstall::RemoveStale(root);
    DriveInfo drive;
    drive.rootPath = root;
    drive.policy = policyFactory_->CreateEmpty();
    ReadDiscFolder(drive);
    drive.savedPolicyText = drive.policy->SerializeToJson();
    NormalizePolicy(drive);
    CreateMissingPolicyFile(drive);
    ReadManifest(drive);
    return drive;
}

void Worker::ReadDiscFolder(DriveInfo& drive) {
    const std::wstring folder = DiscFolder(drive.rootPath);
    auto finder = VekFileFinderFactory::CreateInstance();
    for (auto entry = finder->StartFileFind(folder); entry; entry = finder->NextFileFind()) {
        if (entry->IsDirectory()) continue;
        const std::wstring name = entry->GetName();
        const std::wstring path = vekm::join_path(folder, name);
        if (IsImageName(name)) {
            try {
                drive.discImages.push_back(ScanDiscImage(path));
            } catch (const std::exception& e) {
                LogError("Error when trying to scan disc image " + PathForMessage(path) + ": " + e.what());
            }
        } else if (name == kPolicyFileName) {
            std::string text;
            {
                // Held so that the read never interleaves with a policy save;
                // the parse, which takes a while for a large file, is not
                // done under the lock, so the window is not kept waiting.
                auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
                auto stream = VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READ);
                if (!StreamHelpers::StreamToStringLimited(stream.get(), Policy::kMaxFileBytes, text)) {
                    throw std::runtime_error(kPolicyTooLarge);
                }
            }
            drive.policy = policyFactory_->Deserialize(text);
        }
    }
    drive.discImages.sort(ListedBefore);
}

// Which drive, and why when the drive tells: the two causes a user can do
// something about are a write-protected drive and a full one.
std::string Worker::PolicyWriteFailure(const std::wstring& root, size_t bytes) {
    // Room for the file and the temporary copy beside it, with a cluster or
    // two to spare.
    constexpr uint64_t kSpareBytes = 64u << 10;
    uint64_t free = 0;
    std::string reason = "the file could not be written";
    if (vek_is_read_only_volume(root)) {
        reason = "the drive is read-only (write-protected, or mounted read-only)";
    } else if (vek_get_freespace(root, &free) && free < 2 * uint64_t(bytes) + kSpareBytes) {
        reason = "the drive is full";
    }
    return "Unable to write the policy file to the Korvid drive at " + vekm::ToUTF8Ex(root) + ": " + reason;
}

void Worker::CreateMissingPolicyFile(DriveInfo& drive) {
    const std::wstring path = PolicyPath(drive.rootPath);
    if (fileUtil_->FileExists(path)) return;
    // A drive without a policy file starts the default its images give, and
    // that is what the user sees unchanged: the record holds it as saved
    // whether or not the file could be written (a read-only drive), so that
    // "Save changes" waits for a change of the user's own.
    const std::string text = drive.policy->SerializeToJson();
    drive.savedPolicyText = text;
    if (!WritePolicyThrough(drive.rootPath, text)) {
        LogError(PolicyWriteFailure(drive.rootPath, text.size()));
    }
}

void Worker::ReadManifest(DriveInfo& drive) {
    const std::wstring path = ManifestPath(drive.rootPath);
    if (!fileUtil_->FileExists(path)) return;
    std::string text;
    const bool fits = StreamHelpers::StreamToStringLimited(fileUtil_->Open(path).get(), Manifest::kMaxFileBytes, text);
    try {
        if (!fits) throw std::runtime_error(kManifestTooLarge);
        drive.manifest = Manifest::CreateInstance(text);
    } catch (const std::exception& e) {
        LogError(std::string("Error parsing manifest file: ") + e.what());
    }
}

// One pass over the images with a lookup in the old entries each: a drive
// of thousands of images is normalised in milliseconds, where checking each
// entry against the list of images took seconds.
void Worker::NormalizePolicy(DriveInfo& drive) {
    const PolicyEntryMap old = drive.policy->GetAllEntries();
    PolicyEntryMap entries;
    for (const DiscInfo& image : drive.discImages) {
        const auto found = old.find(image.fileName);
        PolicyEntry entry = found == old.end() ? PolicyEntry{} : found->second;
        entry.isRequired = true;
        entries.insert_or_assign(image.fileName, entry);
    }
    if (drive.policy->GetDefaultImageName().empty() && !drive.discImages.empty()) {
        drive.policy->SetDefaultImageName(drive.discImages.front().fileName);
    }
    drive.policy->SetAllEntries(entries);
}

DiscInfo Worker::ScanDiscImage(const std::wstring& path) {
    return DiscImageScanner::Scan(
        path, [this](uint32_t id) { return LookUpName(discNames_, id); },
        [this](uint32_t id) { return LookUpName(playerNames_, id); });
}

std::string Worker::LookUpName(const std::map<uint32_t, std::string>& names, uint32_t id) {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    auto it = names.find(id);
    return it == names.end() ? std::string() : it->second;
}

// The policy written is the one the drive record holds; callers pass that
// same object, so the argument itself is not consulted.
void Worker::SavePolicy(std::shared_ptr<IPolicy> /*policy*/, const std::wstring& root) {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    auto drive = drives_.find(root);
    if (drive == drives_.end()) throw std::runtime_error("SavePolicy cannot find drive root");
    if (reservedDrives_.count(root)) throw std::runtime_error(kDriveBusy);
    // The other program may be saving or updating this drive. A drive where
    // no lock file can be made cannot take the policy file either, and says
    // so below.
    DriveLock driveLock;
    if (driveLock.Take(root) == DriveLock::Result::Held) {
        throw std::runtime_error(DriveLock::HeldMessage(driveLock.Holder()));
    }
    const std::string text = drive->second.policy->SerializeToJson();
    if (!WritePolicyThrough(root, text)) {
        throw std::runtime_error(PolicyWriteFailure(root, text.size()));
    }
    drive->second.savedPolicyText = text;
    ++drivesChangeCount_;
}

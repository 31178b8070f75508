#pragma once
// The worker every test and benchmark sets directly: its drives, boards,
// board text and error log are plain members, and what was asked of it is
// recorded for checking. No thread, no scanning, no network.
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "contracts/IWorker.h"
#include "policy/PolicyFactory.h"

namespace korvid_test {

class FakeWorker : public IWorker {
public:
    ICtrlFile* GetCtrlFileInstance() override { return ctrl; }
    DriveRootSet EnumerateKorvidDriveRootPaths() override {
        DriveRootSet roots = rescanning;
        for (const auto& drive : drives) roots.insert(drive.first);
        return roots;
    }
    void RefreshDrive(const std::wstring& root) override {
        if (!drives.count(root)) throw std::runtime_error("Unable to find requested root path to refresh it");
        refreshed.push_back(root);
    }
    DriveInfoMap EnumerateKorvidDriveInfo() override { return drives; }
    // As the real worker: the text written becomes the drive's saved text.
    void SavePolicy(std::shared_ptr<IPolicy> policy, const std::wstring& root) override {
        if (!saveError.empty()) throw std::runtime_error(saveError);
        auto drive = drives.find(root);
        if (drive == drives.end()) throw std::runtime_error("SavePolicy cannot find drive root");
        drive->second.savedPolicyText = policy->SerializeToJson();
        saved.emplace_back(policy, root);
    }
    BoardAddressMap EnumerateKorvidIpAddresses() override { return boards; }
    uint32_t GetKorvidIpAddressesChangeCount() override { return boardChangeCount; }
    // The drives are changed directly: every read counts as a change.
    uint32_t GetKorvidDriveInfoChangeCount() override { return ++driveInfoReads; }
    void AttachToKorvidDevice(const std::string& address) override { attached.push_back(address); }
    std::string GetKorvidDeviceLog() override {
        std::string text;
        text.swap(boardText);
        return text;
    }
    bool DiscAndPlayerIDsSuccessfullyLoaded() override { return idsLoaded; }
    // A root in busy is being scanned and refuses the hold.
    bool ReserveDrive(const std::wstring& root) override {
        if (busy.count(root)) return false;
        reserved.insert(root);
        ++reservations;
        return true;
    }
    void ReleaseDrive(const std::wstring& root) override { reserved.erase(root); }
    bool IsDriveReserved(const std::wstring& root) override { return reserved.count(root) != 0; }
    void LogError(const std::string& message) override {
        logged.push_back(message);
        errors.push_back(message);
    }
    std::list<std::string> GetErrorLog() override {
        ++errorLogReads;
        std::list<std::string> out;
        out.swap(errors);
        return out;
    }

    // A drive whose discs are all enabled, whose policy names `startupDisc`,
    // and whose policy is saved as it stands.
    void AddDrive(const std::wstring& root, const std::vector<std::pair<std::wstring, std::string>>& discs = {},
                  const std::wstring& startupDisc = L"") {
        DriveInfo drive;
        drive.rootPath = root;
        drive.policy = PolicyFactory::GetInstance()->CreateEmpty();
        PolicyEntryMap entries;
        for (const auto& disc : discs) {
            drive.discImages.push_back(DiscInfo{disc.first, disc.second, {}});
            entries[disc.first] = PolicyEntry{true, false};
        }
        drive.policy->SetAllEntries(entries);
        drive.policy->SetDefaultImageName(startupDisc);
        drive.savedPolicyText = drive.policy->SerializeToJson();
        drives[root] = drive;
    }
    void AddBoard(const std::string& address) {
        boards[address] = 0;
        ++boardChangeCount;
    }
    void RemoveBoard(const std::string& address) {
        boards.erase(address);
        ++boardChangeCount;
    }

    // What the worker answers.
    ICtrlFile* ctrl = nullptr;
    DriveInfoMap drives;
    // Drives found whose records are being read again.
    DriveRootSet rescanning;
    BoardAddressMap boards;
    uint32_t boardChangeCount = 0;
    bool idsLoaded = false;
    // Text from the attached board, handed out once.
    std::string boardText;
    // SavePolicy throws this message when it is set.
    std::string saveError;
    // Roots the updater may not hold: they are being scanned.
    std::set<std::wstring> busy;

    // What was asked of it.
    uint32_t driveInfoReads = 0;
    std::vector<std::wstring> refreshed;
    std::vector<std::pair<std::shared_ptr<IPolicy>, std::wstring>> saved;
    std::vector<std::string> attached;
    std::set<std::wstring> reserved;
    int reservations = 0;
    // Every message ever logged, and those not yet read by GetErrorLog.
    std::vector<std::string> logged;
    std::list<std::string> errors;
    int errorLogReads = 0;
};

}  // namespace korvid_test

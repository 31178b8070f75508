#pragma once
// A worker whose drives a test or benchmark sets directly, for driving the
// updater without scanning real drives; no boards, no device. Refreshes and
// errors are recorded for checking.
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "contracts/IWorker.h"

namespace korvid_test {

class FakeDriveWorker : public IWorker {
public:
    ICtrlFile* GetCtrlFileInstance() override { return ctrl; }
    DriveRootSet EnumerateKorvidDriveRootPaths() override {
        DriveRootSet roots;
        for (const auto& d : drives) roots.insert(d.first);
        return roots;
    }
    void RefreshDrive(const std::wstring& root) override {
        if (!drives.count(root)) throw std::runtime_error("Unable to find requested root path to refresh it");
        refreshed.push_back(root);
    }
    DriveInfoMap EnumerateKorvidDriveInfo() override { return drives; }
    void SavePolicy(std::shared_ptr<IPolicy>, const std::wstring&) override {}
    BoardAddressMap EnumerateKorvidIpAddresses() override { return {}; }
    uint32_t GetKorvidIpAddressesChangeCount() override { return 0; }
    // The drives are changed directly: every read counts as a change.
    uint32_t GetKorvidDriveInfoChangeCount() override { return ++driveInfoReads_; }
    uint32_t driveInfoReads_ = 0;
    void AttachToKorvidDevice(const std::string&) override {}
    std::string GetKorvidDeviceLog() override { return {}; }
    bool DiscAndPlayerIDsSuccessfullyLoaded() override { return true; }
    // Drives held by the updater; a root in busy is being scanned and
    // refuses the hold.
    bool ReserveDrive(const std::wstring& root) override {
        if (busy.count(root)) return false;
        reserved.insert(root);
        ++reservations;
        return true;
    }
    void ReleaseDrive(const std::wstring& root) override { reserved.erase(root); }
    void LogError(const std::string& message) override { errors.push_back(message); }
    std::list<std::string> GetErrorLog() override {
        std::list<std::string> out;
        out.swap(errors);
        return out;
    }

    ICtrlFile* ctrl = nullptr;
    DriveInfoMap drives;
    std::list<std::string> errors;
    std::vector<std::wstring> refreshed;
    std::set<std::wstring> reserved;
    std::set<std::wstring> busy;
    int reservations = 0;
};

}  // namespace korvid_test

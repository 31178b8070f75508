#pragma once
// The worker as the updater sees it in korvid update: only the drives the
// user named. The updater's "Update all" then updates those drives and no
// other, through its own unchanged steps. Everything else is the worker's.
#include <set>
#include <string>

#include "contracts/IWorker.h"

class DriveFilterWorker : public IWorker {
public:
    DriveFilterWorker(IWorker* worker, const std::set<std::wstring>& roots) : worker_(worker), roots_(roots) {}

    ICtrlFile* GetCtrlFileInstance() override { return worker_->GetCtrlFileInstance(); }
    DriveRootSet EnumerateKorvidDriveRootPaths() override;
    void RefreshDrive(const std::wstring& root) override { worker_->RefreshDrive(root); }
    DriveInfoMap EnumerateKorvidDriveInfo() override;
    void SavePolicy(std::shared_ptr<IPolicy> policy, const std::wstring& root) override {
        worker_->SavePolicy(policy, root);
    }
    BoardAddressMap EnumerateKorvidIpAddresses() override { return worker_->EnumerateKorvidIpAddresses(); }
    uint32_t GetKorvidIpAddressesChangeCount() override { return worker_->GetKorvidIpAddressesChangeCount(); }
    uint32_t GetKorvidDriveInfoChangeCount() override { return worker_->GetKorvidDriveInfoChangeCount(); }
    void AttachToKorvidDevice(const std::string& address) override { worker_->AttachToKorvidDevice(address); }
    std::string GetKorvidDeviceLog() override { return worker_->GetKorvidDeviceLog(); }
    bool DiscAndPlayerIDsSuccessfullyLoaded() override { return worker_->DiscAndPlayerIDsSuccessfullyLoaded(); }
    bool ReserveDrive(const std::wstring& root) override { return worker_->ReserveDrive(root); }
    void ReleaseDrive(const std::wstring& root) override { worker_->ReleaseDrive(root); }
    void LogError(const std::string& message) override { worker_->LogError(message); }
    std::list<std::string> GetErrorLog() override { return worker_->GetErrorLog(); }

private:
    IWorker* worker_;
    const std::set<std::wstring> roots_;
};

#pragma once
// The selection facade over the worker (see IManager.h for the contract).
// Window thread only; it holds no lock and no device state of its own, only
// the two selections, of which at most one is non-empty, and a copy of the
// worker's drive map taken when the worker's change counter last moved.
#include <memory>
#include <string>

#include "vek/base/VekDeleter.h"
#include "worker/IManager.h"

class Manager : public IManager, public VekDeleter {
public:
    // Never returns an empty pointer; throws nothing but std::bad_alloc.
    // Nothing is selected yet. The worker must outlive the facade.
    static std::shared_ptr<IManager> CreateInstance(IWorker* worker);

    DriveInfoMap GetDriveInfo() override;
    void SaveActivePolicy() override;
    uint32_t GetDriveInfoChecksum() override;
    std::wstring GetSelectedDrivePath() override;
    void SetSelectedDrivePath(const std::wstring& root) override;
    BoardAddressMap GetKorvidIpInfo() override;
    std::string GetSelectedIp() override;
    void SetSelectedIp(const std::string& address) override;
    uint32_t GetKorvidIpInfoChecksum() override;

    void DeleteInstance() override { delete this; }

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

private:
    explicit Manager(IWorker* worker);
    ~Manager() override = default;

    // Drops a selection the worker no longer lists; with nothing selected,
    // picks the first drive, or else the first board.
    void CheckSelection();
    void SelectDrive(const std::wstring& root);
    void SelectBoard(const std::string& address);
    // The worker's drive map, copied again only when its change counter
    // moved: the polling pass asks several times every 50 ms.
    const DriveInfoMap& Drives();

    IWorker* worker_;
    std::wstring selectedDrivePath_;
    std::string selectedIp_;

    DriveInfoMap drives_;
    uint32_t drivesChangeCount_ = 0;
    bool drivesRead_ = false;
    // The drive part of GetDriveInfoChecksum for drives_ and the selection
    // it was computed with.
    bool drivesCrcValid_ = false;
    uint32_t drivesCrc_ = 0;
    std::wstring drivesCrcSelection_;
};

#pragma once
// The selection facade: which drive or board the window shows, kept valid as
// drives and boards come and go, plus cheap checksums that tell the window
// when something it shows has changed.
//
// Threading: window thread only; the facade has no lock of its own and reads
// the device state through the worker's copying accessors.
// Errors (std::runtime_error): SetSelectedDrivePath "Requested drive path can
// not be found", SetSelectedIp "Requested IP address can not be found",
// SaveActivePolicy "No USB disk is inserted or worker thread is still
// gathering data" or what IWorker::SavePolicy throws. A throwing setter
// leaves the selection as it was.
#include <cstdint>
#include <string>

#include "contracts/IWorker.h"

class IManager {
public:
    // The worker's drives, ordered by root path.
    virtual DriveInfoMap GetDriveInfo() = 0;
    // Writes the selected drive's policy object to that drive.
    virtual void SaveActivePolicy() = 0;
    // Changes when a drive comes or goes, when a drive's list of disc names
    // changes, when the selected drive changes and when the ID database
    // finishes loading.
    virtual uint32_t GetDriveInfoChecksum() = 0;
    // Root path of the selected drive; empty when none. Re-checks the
    // selection first, so it never names a drive the worker no longer finds;
    // a drive being read again keeps it, although GetDriveInfo lacks it
    // until the new record is there.
    virtual std::wstring GetSelectedDrivePath() = 0;
    // Selects a listed drive and clears any board selection.
    virtual void SetSelectedDrivePath(const std::wstring& root) = 0;
    // The boards heard on the network, ordered by address text.
    virtual BoardAddressMap GetKorvidIpInfo() = 0;
    // Address of the selected board; empty when none. Re-checks the
    // selection first.
    virtual std::string GetSelectedIp() = 0;
    // Selects a listed board, clears any drive selection and asks the worker
    // to open the board link.
    virtual void SetSelectedIp(const std::string& address) = 0;
    // Changes when the board list or the selected board changes.
    virtual uint32_t GetKorvidIpInfoChecksum() = 0;

    virtual ~IManager() = default;
};

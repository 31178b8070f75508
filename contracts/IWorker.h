#pragma once
// The device worker as the window, the selection facade and the updater see
// it. Every operation may be called from the window thread; each takes the
// worker's mutex for its whole body and hands out copies, never references
// into the worker's state. Nothing here touches a file or the network, apart
// from SavePolicy, which writes one policy file under the mutex.
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "policy/IPolicy.h"
#include "contracts/ICtrlFile.h"
#include "contracts/DriveInfo.h"

using DriveRootSet = std::set<std::wstring>;
using DriveInfoMap = std::map<std::wstring, DriveInfo>;
// Board address (dotted IPv4 text) to the clock value when it was last heard.
using BoardAddressMap = std::map<std::string, uint32_t>;

class IWorker {
public:
    static constexpr const char* kDriveBusy =
        "The Korvid drive is being updated.  Save again once the update has finished.";

    // The published update control file; null until it has been loaded and for
    // the whole run when loading failed. Stays valid until the worker is gone.
    virtual ICtrlFile* GetCtrlFileInstance() = 0;
    // Root paths of the Korvid drives found by the latest discovery pass.
    virtual DriveRootSet EnumerateKorvidDriveRootPaths() = 0;
    // Forgets the drive so that the next scanning pass reads it again from
    // scratch. Throws std::runtime_error "Unable to find requested root path
    // to refresh it" when no drive has this root.
    virtual void RefreshDrive(const std::wstring& root) = 0;
    // The scanned drives in root order; the records share their policy and
    // manifest objects with the worker.
    virtual DriveInfoMap EnumerateKorvidDriveInfo() = 0;
    // Writes the policy held by the drive record of this root (callers pass
    // that same object) to the drive's disc/policy.json.txt, replacing the
    // file as a whole, and records the text as saved. Throws
    // std::runtime_error "SavePolicy cannot find drive root", "Error writing
    // policy file" or kDriveBusy (the drive is being updated); on failure the
    // file on the drive and the saved text are unchanged.
    virtual void SavePolicy(std::shared_ptr<IPolicy> policy, const std::wstring& root) = 0;
    // Boards heard on the network, and a counter raised by one for every
    // board added or removed, so the window can tell cheaply that the list
    // changed.
    virtual BoardAddressMap EnumerateKorvidIpAddresses() = 0;
    virtual uint32_t GetKorvidIpAddressesChangeCount() = 0;
    // A counter raised by one whenever the drive map changes (a drive found,
    // gone, refreshed or its policy saved), so that the selection facade
    // copies the map only when it changed: a drive of thousands of images
    // is costly to copy on every polling pass. Edits of a drive's policy
    // object do not count; the object is shared, not copied.
    virtual uint32_t GetKorvidDriveInfoChangeCount() = 0;
    // The board whose log the user wants to watch; the worker thread connects.
    virtual void AttachToKorvidDevice(const std::string& address) = 0;
    // Text received from the connected board since the previous call.
    virtual std::string GetKorvidDeviceLog() = 0;
    // True once the first attempt at the disc and player ID database is
    // over, whether or not the names came.
    virtual bool DiscAndPlayerIDsSuccessfullyLoaded() = 0;
    // Whether the database's names have arrived (they may come with a later
    // attempt). A worker that does not tell answers as the above.
    virtual bool DiscNamesAvailable() { return DiscAndPlayerIDsSuccessfullyLoaded(); }
    // The updater holds a drive while it puts the launcher archive onto it:
    // the worker then neither scans the drive (it waits for a pass after the
    // release) nor saves its policy (SavePolicy throws kDriveBusy). Answers
    // false, holding nothing, while the worker thread is reading that drive
    // right now; the caller tries again later. A worker that never touches
    // drives has nothing to guard.
    virtual bool ReserveDrive(const std::wstring& root) {
        (void)root;
        return true;
    }
    // Ends a hold of ReserveDrive; a root not held is ignored.
    virtual void ReleaseDrive(const std::wstring& root) { (void)root; }
    // Whether the updater holds the drive right now, so that the window
    // refuses to eject a drive it is writing to.
    virtual bool IsDriveReserved(const std::wstring& root) {
        (void)root;
        return false;
    }
    // Appends one message to the error log.
    virtual void LogError(const std::string& message) = 0;
    // Every message logged since the previous call, oldest first; the log is
    // emptied in the same locked step.
    virtual std::list<std::string> GetErrorLog() = 0;

    virtual ~IWorker() = default;
};

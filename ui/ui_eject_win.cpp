// Windows half of ui_eject.h: what the taskbar's "Safely Remove" does. The
// volume is flushed, locked (which fails while any program has a file open
// on it), dismounted and released for removal; then the device tree is asked
// to eject the disk's device, which may still be vetoed by a program holding
// it. Each step answers at once, so the whole runs before ui_eject_drive
// returns.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <initguid.h>
// initguid.h first: the disk interface's GUID is defined here, not only declared.
#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>
#include <winioctl.h>

#include <string>
#include <vector>

#include "ui/ui_eject.h"

namespace {

// The system unlocks a volume when the last handle to it closes.
class VolumeHandle {
public:
    explicit VolumeHandle(const std::wstring& device)
        : handle_(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~VolumeHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    VolumeHandle(const VolumeHandle&) = delete;
    VolumeHandle& operator=(const VolumeHandle&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Control(DWORD code, void* in = nullptr, DWORD inSize = 0, void* out = nullptr, DWORD outSize = 0) {
        DWORD returned = 0;
        return ::DeviceIoControl(handle_, code, in, inSize, out, outSize, &returned, nullptr) != 0;
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

bool SameDisk(const STORAGE_DEVICE_NUMBER& a, const STORAGE_DEVICE_NUMBER& b) {
    return a.DeviceType == b.DeviceType && a.DeviceNumber == b.DeviceNumber;
}

// The device-tree node of the disk that holds the volume; 0 when none is
// found.
DEVINST DiskOfVolume(const STORAGE_DEVICE_NUMBER& volumeDisk) {
    HDEVINFO set =
        ::SetupDiGetClassDevsW(&GUID_DEVINTERFACE_DISK, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return 0;
    DEVINST found = 0;
    SP_DEVICE_INTERFACE_DATA item = {};
    item.cbSize = sizeof item;
    for (DWORD index = 0; !found && ::SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, index, &item);
         ++index) {
        DWORD size = 0;
        ::SetupDiGetDeviceInterfaceDetailW(set, &item, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        std::vector<unsigned char> buffer(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device = {};
        device.cbSize = sizeof device;
        if (!::SetupDiGetDeviceInterfaceDetailW(set, &item, detail, size, nullptr, &device)) continue;
        HANDLE disk = ::CreateFileW(detail->DevicePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    0, nullptr);
        if (disk == INVALID_HANDLE_VALUE) continue;
        STORAGE_DEVICE_NUMBER number = {};
        DWORD returned = 0;
        if (::DeviceIoControl(disk, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned,
                              nullptr) &&
            SameDisk(number, volumeDisk)) {
            found = device.DevInst;
        }
        ::CloseHandle(disk);
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return found;
}

std::string VetoReason(PNP_VETO_TYPE veto, const wchar_t* vetoName) {
    if (veto == PNP_VetoOutstandingOpen || veto == PNP_VetoNonDisableable || veto == PNP_VetoPendingClose) {
        return "Windows reports that the device is in use by another program";
    }
    std::string name;
    for (const wchar_t* c = vetoName; c && *c; ++c) name.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
    return "Windows refused to stop the device" + (name.empty() ? std::string() : " (" + name + ")");
}

// Asks the disk's USB device (its parent) to eject, which powers the port
// down; a disk without such a parent is asked itself.
bool EjectDevice(DEVINST disk, std::string& reason) {
    DEVINST parent = 0;
    const DEVINST targets[2] = {::CM_Get_Parent(&parent, disk, 0) == CR_SUCCESS ? parent : 0, disk};
    for (DEVINST target : targets) {
        if (!target) continue;
        PNP_VETO_TYPE veto = PNP_VetoTypeUnknown;
        wchar_t vetoName[MAX_PATH] = {};
        const CONFIGRET result = ::CM_Request_Device_EjectW(target, &veto, vetoName, MAX_PATH, 0);
        if (result == CR_SUCCESS && veto == PNP_VetoTypeUnknown) return true;
        reason = VetoReason(veto, vetoName);
    }
    return false;
}

// Flushes, locks and dismounts the volume; number receives its disk, when it
// has one. Empty when the volume is dismounted, else the reason it is not.
std::string Dismount(const std::wstring& root, STORAGE_DEVICE_NUMBER& number, bool& hasDisk) {
    VolumeHandle volume(L"\\\\.\\" + root.substr(0, 2));
    if (!volume.valid()) return "Windows does not let this program open the volume";
    ::FlushFileBuffers(volume.get());
    // A file open anywhere on the volume keeps the lock from being granted;
    // a program may just be closing one, so it is tried for a moment.
    bool locked = false;
    for (int attempt = 0; attempt < 10 && !locked; ++attempt) {
        locked = volume.Control(FSCTL_LOCK_VOLUME);
        if (!locked) ::Sleep(100);
    }
    if (!locked) return "it is in use by another program";
    if (!volume.Control(FSCTL_DISMOUNT_VOLUME)) return "Windows refused to dismount it";
    PREVENT_MEDIA_REMOVAL allow = {};
    allow.PreventMediaRemoval = FALSE;
    volume.Control(IOCTL_STORAGE_MEDIA_REMOVAL, &allow, sizeof allow);
    hasDisk = volume.Control(IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number);
    return std::string();
}

std::string Eject(const std::wstring& root) {
    if (root.size() < 2 || root[1] != L':') return "it is not a drive letter";
    STORAGE_DEVICE_NUMBER number = {};
    bool hasDisk = false;
    const std::string refused = Dismount(root, number, hasDisk);
    if (!refused.empty()) return refused;
    // The volume's handle is closed by now: held, it would itself veto the
    // eject. Without a device to power off (a virtual disk, say) the
    // dismounted volume is as safe to pull as it gets.
    const DEVINST disk = hasDisk ? DiskOfVolume(number) : 0;
    std::string reason;
    if (disk && !EjectDevice(disk, reason)) return reason;
    return std::string();
}

}  // namespace

void ui_eject_drive(const std::wstring& root, std::function<void(bool ejected, const std::string& reason)> done) {
    const std::string reason = Eject(root);
    done(reason.empty(), reason);
}

#include "worker/Manager.h"

#include <zlib.h>

#include <stdexcept>

namespace {

uint32_t Crc(uint32_t crc, const void* bytes, size_t length) {
    // zlib takes at most a uInt per call; names and paths are far shorter.
    return static_cast<uint32_t>(crc32(crc, static_cast<const Bytef*>(bytes), static_cast<uInt>(length)));
}

// Wide text as 16-bit code units, little-endian, whatever the platform's
// wchar_t width, so that both platforms give the same checksum.
uint32_t CrcWide(uint32_t crc, const std::wstring& text) {
    std::string units;
    units.reserve(text.size() * 2);
    for (wchar_t c : text) {
        const uint32_t unit = static_cast<uint32_t>(c) & 0xFFFF;
        units.push_back(static_cast<char>(unit & 0xFF));
        units.push_back(static_cast<char>(unit >> 8));
    }
    return Crc(crc, units.data(), units.size());
}

uint32_t CrcNarrow(uint32_t crc, const std::string& text) { return Crc(crc, text.data(), text.size()); }

uint32_t CrcStart() { return static_cast<uint32_t>(crc32(0, Z_NULL, 0)); }

}  // namespace

std::shared_ptr<IManager> Manager::CreateInstance(IWorker* worker) {
    return std::shared_ptr<IManager>(new Manager(worker), VekDeleter::deleter());
}

Manager::Manager(IWorker* worker) : worker_(worker) {}

DriveInfoMap Manager::GetDriveInfo() { return Drives(); }

const DriveInfoMap& Manager::Drives() {
    // The counter is read before the map: a change between the two leaves
    // a newer map under an older count, which the next call reads again.
    const uint32_t count = worker_->GetKorvidDriveInfoChangeCount();
    if (!drivesRead_ || count != drivesChangeCount_) {
        drives_ = worker_->EnumerateKorvidDriveInfo();
        drivesChangeCount_ = count;
        drivesRead_ = true;
        drivesCrcValid_ = false;
    }
    return drives_;
}

BoardAddressMap Manager::GetKorvidIpInfo() { return worker_->EnumerateKorvidIpAddresses(); }

std::wstring Manager::GetSelectedDrivePath() {
    CheckSelection();
    return selectedDrivePath_;
}

std::string Manager::GetSelectedIp() {
    CheckSelection();
    return selectedIp_;
}

void Manager::SetSelectedDrivePath(const std::wstring& root) {
    if (Drives().count(root) == 0) {
        throw std::runtime_error("Requested drive path can not be found");
    }
    SelectDrive(root);
}

void Manager::SetSelectedIp(const std::string& address) {
    if (GetKorvidIpInfo().count(address) == 0) {
        throw std::runtime_error("Requested IP address can not be found");
    }
    SelectBoard(address);
}

// Selecting a drive leaves an open board link alone; only a board selection
// tells the worker where to connect.
void Manager::SelectDrive(const std::wstring& root) {
    selectedIp_.clear();
    selectedDrivePath_ = root;
}

void Manager::SelectBoard(const std::string& address) {
    selectedDrivePath_.clear();
    selectedIp_ = address;
    worker_->AttachToKorvidDevice(address);
}

void Manager::CheckSelection() {
    const BoardAddressMap boards = GetKorvidIpInfo();
    const DriveInfoMap& drives = Drives();
    if (!selectedIp_.empty() && boards.count(selectedIp_) == 0) {
        selectedIp_.clear();
    }
    // A drive whose record the worker dropped to read it again (after its
    // board software was updated) is still plugged in: the selection waits
    // for the new record rather than moving to another drive or a board.
    if (!selectedDrivePath_.empty() && drives.count(selectedDrivePath_) == 0 &&
        worker_->EnumerateKorvidDriveRootPaths().count(selectedDrivePath_) == 0) {
        selectedDrivePath_.clear();
    }
    if (!selectedIp_.empty() || !selectedDrivePath_.empty()) {
        return;
    }
    // A drive is what the window is mostly for: a board is only chosen by
    // itself when there is no drive to show.
    if (!drives.empty()) {
        SelectDrive(drives.begin()->first);
    } else if (!boards.empty()) {
        SelectBoard(boards.begin()->first);
    }
}

void Manager::SaveActivePolicy() {
    const std::wstring root = GetSelectedDrivePath();
    const DriveInfoMap drives = GetDriveInfo();
    const auto drive = drives.find(root);
    if (drive == drives.end()) {
        throw std::runtime_error("No USB disk is inserted or worker thread is still gathering data");
    }
    // The very object the window edited, shared with the worker's record.
    worker_->SavePolicy(drive->second.policy, root);
}

uint32_t Manager::GetDriveInfoChecksum() {
    const DriveInfoMap& drives = Drives();
    if (!drivesCrcValid_ || drivesCrcSelection_ != selectedDrivePath_) {
        uint32_t crc = CrcStart();
        for (const auto& entry : drives) {
            crc = CrcWide(crc, entry.first);
            for (const DiscInfo& disc : entry.second.discImages) {
                crc = CrcNarrow(crc, disc.discName);
            }
            crc = CrcWide(crc, selectedDrivePath_);
        }
        drivesCrc_ = crc;
        drivesCrcSelection_ = selectedDrivePath_;
        drivesCrcValid_ = true;
    }
    const unsigned char loaded = worker_->DiscAndPlayerIDsSuccessfullyLoaded() ? 1 : 0;
    return Crc(drivesCrc_, &loaded, 1);
}

uint32_t Manager::GetKorvidIpInfoChecksum() {
    const uint32_t count = worker_->GetKorvidIpAddressesChangeCount();
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>((count >> 8) & 0xFF),
        static_cast<unsigned char>((count >> 16) & 0xFF), static_cast<unsigned char>((count >> 24) & 0xFF)};
    return CrcNarrow(Crc(CrcStart(), bytes, sizeof bytes), selectedIp_);
}

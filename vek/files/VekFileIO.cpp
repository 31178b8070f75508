/*
 * Turns the true or false answers of the vek_file.h functions into exceptions, so callers need not
 * check a result. Each overload hands its path on in the form it came, leaving conversion to the
 * layer below. FileExists passes its answer through instead, so a missing file and an unreadable
 * one look alike.
 */
#include "vek/files/VekFileIO.h"

#include <stdexcept>

#include "vek/files/vek_file.h"
#include "vek/text/vekm_utf8.h"

bool VekFileIO::FileExists(const std::string& path) { return vek_file_exists(path); }

bool VekFileIO::FileExists(const std::wstring& path) { return vek_file_exists(path); }

std::wstring VekFileIO::GetCurrentDir() {
    std::wstring dir;
    if (!vek_get_curdir(dir)) throw std::runtime_error("GetCurrentDir failed");
    return dir;
}

void VekFileIO::MkDir(const std::string& path) {
    if (!vek_mkdir(path)) throw std::runtime_error("MkDir failed");
}

void VekFileIO::MkDir(const std::wstring& path) {
    if (!vek_mkdir(path)) throw std::runtime_error("MkDir failed");
}

void VekFileIO::RmDir(const std::string& path) {
    if (!vek_rmdir(path)) throw std::runtime_error("RmDir failed");
}

void VekFileIO::RmDir(const std::wstring& path) {
    if (!vek_rmdir(path)) throw std::runtime_error("RmDir failed");
}

uint64_t VekFileIO::GetFreeBytes(const std::string& folder) {
    uint64_t free_bytes = 0;
    // Failure throws, so a returned 0 is the platform's own answer and means no space, not an
    // error.
    if (!vek_get_freespace(folder, &free_bytes)) throw std::runtime_error("Get free space failed");
    return free_bytes;
}

uint64_t VekFileIO::GetFreeBytes(const std::wstring& folder) {
    uint64_t free_bytes = 0;
    if (!vek_get_freespace(folder, &free_bytes)) throw std::runtime_error("Get free space failed");
    return free_bytes;
}

void VekFileIO::Delete(const std::string& path) {
    if (!vek_delete(path)) throw std::runtime_error("Delete failed: " + path);
}

void VekFileIO::Delete(const std::wstring& path) {
    // The exception text is a narrow string, so the wide path has to be converted first.
    if (!vek_delete(path)) throw std::runtime_error("Delete failed:" + vekm::ToUTF8Ex(path));
}

void VekFileIO::Move(const std::string& new_path, const std::string& existing_path) {
    // Both arguments have the same type, so swapping them still compiles and would rename the
    // wrong way round.
    if (!vek_move(new_path, existing_path)) throw std::runtime_error("Move failed");
}

void VekFileIO::Move(const std::wstring& new_path, const std::wstring& existing_path) {
    if (!vek_move(new_path, existing_path)) throw std::runtime_error("Move failed");
}

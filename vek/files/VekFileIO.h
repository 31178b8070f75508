#pragma once
// File and folder operations that throw std::runtime_error on failure, with
// narrow and wide path overloads. Stateless; callable from any thread.
// Messages: "GetCurrentDir failed", "MkDir failed", "RmDir failed",
// "Get free space failed", "Move failed", and for Delete "Delete failed: "
// plus the narrow path, or "Delete failed:" (no space) plus the wide path in
// UTF-8. FileExists never throws.
#include <cstdint>
#include <string>

class VekFileIO {
public:
    // A folder is not a file.
    static bool FileExists(const std::string& path);
    static bool FileExists(const std::wstring& path);

    static std::wstring GetCurrentDir();

    // An existing folder counts as success.
    static void MkDir(const std::string& path);
    static void MkDir(const std::wstring& path);

    static void RmDir(const std::string& path);
    static void RmDir(const std::wstring& path);

    // Bytes free on the folder's volume for the calling user.
    static uint64_t GetFreeBytes(const std::string& folder);
    static uint64_t GetFreeBytes(const std::wstring& folder);

    static void Delete(const std::string& path);
    static void Delete(const std::wstring& path);

    // Destination first.
    static void Move(const std::string& new_path, const std::string& existing_path);
    static void Move(const std::wstring& new_path, const std::wstring& existing_path);
};

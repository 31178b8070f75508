#pragma once
// File and folder operations on wide paths as a service object, with the
// behaviour and messages of VekFileIO's wide overloads. Stateless; callable
// from any thread.
#include <cstdint>
#include <string>

class IVekFileIO {
public:
    virtual bool FileExists(const std::wstring& path) = 0;
    virtual void MkDir(const std::wstring& path) = 0;
    virtual void RmDir(const std::wstring& path) = 0;
    virtual uint64_t GetFreeBytes(const std::wstring& folder) = 0;
    // Throws "Delete failed:" followed by the path in UTF-8.
    virtual void Delete(const std::wstring& path) = 0;
    virtual ~IVekFileIO() = default;
};

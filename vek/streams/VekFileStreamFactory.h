#pragma once
// Opens file streams. Paths are narrow (handed to the platform unchanged) or
// wide. The Create forms throw std::runtime_error: the path (a wide one in
// UTF-8), then " could not be opened".
#include <memory>
#include <string>

#include "vek/streams/IBlockingStream.h"
#include "vek/streams/IVekFileStream.h"
#include "vek/files/vek_file.h"

class VekFileStreamFactory {
public:
    // Answers an empty pointer when the file cannot be opened.
    static std::shared_ptr<IBlockingStream> GetInstance(const std::string& path, open_type mode);
    static std::shared_ptr<IBlockingStream> GetInstance(const std::wstring& path, open_type mode);

    // Never return an empty pointer; throw when the file cannot be opened.
    static std::shared_ptr<IBlockingStream> CreateInstance(const std::string& path, open_type mode);
    static std::shared_ptr<IBlockingStream> CreateInstance(const std::wstring& path, open_type mode);
    static std::shared_ptr<IVekFileStream> CreateInstanceFileStream(const std::string& path, open_type mode);
    static std::shared_ptr<IVekFileStream> CreateInstanceFileStream(const std::wstring& path, open_type mode);
};

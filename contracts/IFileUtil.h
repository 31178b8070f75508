#pragma once
// File access as a service object, so that the worker and the updater can be
// handed another one. Stateless; any thread may call any operation, each
// call standing alone. All paths are wide strings.
//
// Errors (std::runtime_error):
//   Create, Open, ReadFile: never answer empty; the path in UTF-8 followed
//     by " could not be opened".
//   Delete: "Delete failed:" followed by the path in UTF-8.
//   GetCurrentDir: "GetCurrentDir failed".
//   GetCacheDir: "Could not create Korvid cache folder", then the folder
//   and the reason.
//   FileExists never throws.
#include <memory>
#include <string>

#include "vek/streams/IBlockingStream.h"

class IFileUtil {
public:
    // An existing file is deleted first, so the stream always starts empty;
    // opened for reading and writing.
    virtual std::shared_ptr<IBlockingStream> Create(const std::wstring& path) = 0;
    // An existing file, for reading; a link at the name is refused rather
    // than followed (the program's own files are never links).
    virtual std::shared_ptr<IBlockingStream> Open(const std::wstring& path) = 0;
    // The whole content of an existing file.
    virtual std::string ReadFile(const std::wstring& path) = 0;
    virtual void Delete(const std::wstring& path) = 0;
    // A folder is not a file.
    virtual bool FileExists(const std::wstring& path) = 0;
    virtual std::wstring GetCurrentDir() = 0;
    // The per-user cache folder, created if missing; no trailing separator.
    virtual std::wstring GetCacheDir() = 0;

    virtual ~IFileUtil() = default;
};

#pragma once
// Zip archive reader over minizip; the archive file is read through the
// library's own file stream, which stays open for the object's life.
//
// Threading: one thread at a time per object; objects are independent.
// Errors: std::runtime_error with fixed texts:
//   "Opening zip file failed : <path>"  (CreateInstance)
//   "ReadFile failed"                   (ReadFile)
//   "Archive has one more errors"       (TestAll)
//   ExtractAll: the reason, one of
//     "Empty filename inside .zip file"
//     "Unsafe filename inside .zip file: <name>"  (absolute, drive letter,
//         ".." segment or backslash: it would land outside the folder)
//     "MkDir failed"
//     "Unable to obtain write access to <target>"
//     "Unknown error while traversing .zip file"
//     "Unable to open file within .zip file, or else cannot truncate open target file."
//     "Unable to write to file <target>"
//     "Error reading from .zip file. It may be corrupt."
// Every target file is opened in a first pass before any is truncated, so a
// refused name or a file that cannot be opened for writing changes nothing.
#include <memory>
#include <string>

#include "vek/IVekUnzip.h"
#include "vek/VekDeleter.h"
#include "vek/vek_zip.h"

class VekUnzip : public IVekUnzip, public VekDeleter {
public:
    // Never returns empty; throws "Opening zip file failed : " + the narrow
    // path when the file is missing or not a zip archive.
    static std::shared_ptr<IVekUnzip> CreateInstance(const std::wstring& path);

    vek_buf ReadFile(const std::string& name) override;
    void TestAll(IVekZipNotify* notify) override;
    void ExtractAll(const std::wstring& folder, IVekZipNotify* notify) override;
    void DeleteInstance() override;

private:
    explicit VekUnzip(vek_zip archive) : archive_(archive) {}
    ~VekUnzip() override;

    vek_zip archive_;
};

#pragma once
// Zip archive reader over minizip; the archive file is read through the
// library's own file stream, which stays open for the object's life.
//
// Threading: one thread at a time per object; objects are independent.
// Errors: std::runtime_error with fixed texts:
//   "Opening zip file failed : <path>"  (CreateInstance)
//   "ReadFile failed"                   (ReadFile)
//   "Archive has one more errors"       (TestAll)
//   "Extraction stopped"                (TestAll, ExtractAll: the notify
//       answered false; see IVekZipNotify.h)
//   ExtractAll: the reason, one of
//     "Empty filename inside .zip file"
//     "Unsafe filename inside .zip file: <name>"  (absolute, drive letter,
//         ".." segment, backslash or NUL: it would land outside the folder)
//     "Link in the way of filename inside .zip file: <name>"  (a link in the
//         target folder where a folder or the file of the member would be:
//         the target is outside input and is never written through a link)
//     "MkDir failed"
//     "Unable to obtain write access to <target>"  (also while another
//         opener holds the file, and on Windows for a name the system would
//         read as a device, a stream or a shorter name: CON, a:b, "x.")
//     "Unknown error while traversing .zip file"
//     "Unable to open file within .zip file, or else cannot truncate open target file."
//         (also, before anything is written, for a member of a method other
//         than stored or deflated, or an encrypted one)
//     "Unable to write to file <target>"
//     "Error reading from .zip file. It may be corrupt."  (a member that does
//         not decompress, comes out short or fails its CRC)
//     "Extraction stopped"  (the notify answered false; the member being
//         written is left partial, as after any failure of the second pass)
// Every name and method is checked, and every target file created or
// opened for writing once, in a first pass before any is truncated, so a
// refused member or a file that cannot be written changes nothing. The files
// are not kept open between the passes, so any number of them may be
// extracted. Files get ordinary permissions, plus the executable bits that an
// archive made on Unix records; never setuid, setgid or sticky.
#include <memory>
#include <string>

#include "vek/zip/IVekUnzip.h"
#include "vek/base/VekDeleter.h"
#include "vek/zip/vek_zip.h"

class VekUnzip : public IVekUnzip, public VekDeleter {
public:
    // Never returns empty; throws "Opening zip file failed : " + the narrow
    // path when the file is missing or not a zip archive.
    static std::shared_ptr<IVekUnzip> CreateInstance(const std::wstring& path);

    vek_buf ReadFile(const std::string& name) override;
    void TestAll(IVekZipNotify* notify) override;
    void ExtractAll(const std::wstring& folder, IVekZipNotify* notify) override;
    void ExtractAllInto(vek_tree* folder, const std::wstring& name, IVekZipNotify* notify) override;
    void DeleteInstance() override;

private:
    explicit VekUnzip(vek_zip archive) : archive_(archive) {}
    ~VekUnzip() override;

    vek_zip archive_;
};

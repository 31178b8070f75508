#pragma once
// A zip archive opened for reading. See VekUnzip.h for errors and threading.
#include <string>

#include "vek/zip/IVekZipNotify.h"
#include "vek/base/vek_buf.h"

struct vek_tree;

class IVekUnzip {
public:
    // The whole uncompressed member; name compared without regard to ASCII
    // letter case. Throws "ReadFile failed".
    virtual vek_buf ReadFile(const std::string& name) = 0;
    // Decompresses every member; throws "Archive has one more errors".
    virtual void TestAll(IVekZipNotify* notify) = 0;
    // Extracts every member below folder; throws with the reason.
    virtual void ExtractAll(const std::wstring& folder, IVekZipNotify* notify) = 0;
    // The same into a folder opened by the caller (vek/files/vek_file.h);
    // name is the folder's, for messages.
    virtual void ExtractAllInto(vek_tree* folder, const std::wstring& name, IVekZipNotify* notify) = 0;
    virtual ~IVekUnzip() = default;
};

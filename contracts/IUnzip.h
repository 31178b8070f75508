#pragma once
// One zip archive handed out by the unzip factory. Failures are those of the
// zip reader (vek/zip/VekUnzip.h), passed through unchanged. Used by one thread.
#include <string>

#include "vek/base/vek_buf.h"
#include "vek/zip/IVekZipNotify.h"

struct vek_tree;

class IUnzip {
public:
    // The whole uncompressed member; name compared without regard to ASCII
    // letter case.
    virtual vek_buf ReadFile(const std::string& name) = 0;
    // Decompresses every member without writing anything. notify may be
    // null; see IVekZipNotify.h.
    virtual void TestAll(IVekZipNotify* notify) = 0;
    // Extracts every member below folder. notify may be null.
    virtual void ExtractAll(const std::wstring& folder, IVekZipNotify* notify) = 0;
    // The same into a folder the caller holds open (vek/files/vek_file.h),
    // so that nothing can swap it for a link meanwhile; name is the folder's,
    // for messages. notify may be null.
    virtual void ExtractAllInto(vek_tree* folder, const std::wstring& name, IVekZipNotify* notify) = 0;

    virtual ~IUnzip() = default;
};

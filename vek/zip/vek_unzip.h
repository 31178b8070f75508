#pragma once
// Non-throwing zip reader with the same behaviour as VekUnzip, reporting by
// result. One thread at a time.
#include <string>

#include "vek/zip/IVekZipNotify.h"
#include "vek/base/vek_buf.h"
#include "vek/zip/vek_zip.h"

class vek_unzip {
public:
    vek_unzip() = default;
    ~vek_unzip() { close(); }
    vek_unzip(const vek_unzip&) = delete;
    vek_unzip& operator=(const vek_unzip&) = delete;

    // Closes any open archive first. The path goes through vekm::str_conv.
    bool open(const std::wstring& path);
    bool read_file(const std::string& name, vek_buf& out);
    bool test_all(IVekZipNotify* notify);
    bool extract_all(const std::string& folder, std::string& error, IVekZipNotify* notify);
    // The reader's close result; 0 when nothing was open.
    int close();

private:
    vek_zip archive_ = nullptr;
};

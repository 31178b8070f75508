/*
 * Hands each call to the vek_zip functions on one owned handle; until open succeeds the handle is
 * null and they answer false.
 */
#include "vek/zip/vek_unzip.h"

#include "vek/text/vekm_utf8.h"

bool vek_unzip::open(const std::wstring& path) {
    close();
    archive_ = vek_zip_open(vekm::str_conv(path));
    return archive_ != nullptr;
}

bool vek_unzip::read_file(const std::string& name, vek_buf& out) { return vek_zip_read_member(archive_, name, out); }

bool vek_unzip::test_all(IVekZipNotify* notify) { return vek_zip_test_all(archive_, notify); }

bool vek_unzip::extract_all(const std::string& folder, std::string& error, IVekZipNotify* notify) {
    return vek_zip_extract_all(archive_, folder, &error, notify);
}

int vek_unzip::close() {
    int r = vek_zip_close(archive_);
    // Cleared so that the destructor's close does not free the archive twice.
    archive_ = nullptr;
    return r;
}

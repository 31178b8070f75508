/*
 * Puts the vek_zip functions behind the IVekUnzip interface, turning each false result into a
 * std::runtime_error. One archive handle serves all calls, from CreateInstance until the
 * destructor closes it.
 */
#include "vek/zip/VekUnzip.h"

#include <stdexcept>

#include "vek/text/vekm_utf8.h"

namespace {

const char kStopped[] = "Extraction stopped";

// Remembers whether the caller's notify asked for a stop, so that a test
// that was stopped is not reported as a damaged archive.
class StopRecorder : public IVekZipNotify {
public:
    explicit StopRecorder(IVekZipNotify* inner) : inner_(inner) {}
    bool OnZipProgress(uint32_t member, uint64_t done, uint64_t total) override {
        // The flag is never cleared, so a later true answer cannot take back a stop.
        if (inner_ && !inner_->OnZipProgress(member, done, total)) stopped_ = true;
        return !stopped_;
    }
    bool Stopped() const { return stopped_; }

private:
    IVekZipNotify* inner_;
    bool stopped_ = false;
};

}  // namespace

std::shared_ptr<IVekUnzip> VekUnzip::CreateInstance(const std::wstring& path) {
    std::string narrow = vekm::str_conv(path);
    vek_zip archive = vek_zip_open(narrow);
    if (!archive) throw std::runtime_error("Opening zip file failed : " + narrow);
    // The destructor is private, so shared_ptr cannot use its own delete and is given a deleter.
    return std::shared_ptr<IVekUnzip>(new VekUnzip(archive), VekDeleter::deleter());
}

void VekUnzip::DeleteInstance() { delete this; }

VekUnzip::~VekUnzip() { vek_zip_close(archive_); }

vek_buf VekUnzip::ReadFile(const std::string& name) {
    vek_buf out;
    if (!vek_zip_read_member(archive_, name, out)) throw std::runtime_error("ReadFile failed");
    return out;
}

void VekUnzip::TestAll(IVekZipNotify* notify) {
    StopRecorder recorder(notify);
    // Without a notify a null goes down instead of the recorder, which spares vek_zip_test_all the
    // walk that sums the sizes for progress.
    if (!vek_zip_test_all(archive_, notify ? &recorder : nullptr)) {
        throw std::runtime_error(recorder.Stopped() ? kStopped : "Archive has one more errors");
    }
}

void VekUnzip::ExtractAllInto(vek_tree* folder, const std::wstring& name, IVekZipNotify* notify) {
    // The callee fills this with the reason before it returns false, so the exception carries that
    // text unchanged.
    std::string error;
    if (!vek_zip_extract_into(archive_, folder, vekm::str_conv(name), &error, notify)) throw std::runtime_error(error);
}

void VekUnzip::ExtractAll(const std::wstring& folder, IVekZipNotify* notify) {
    std::string error;
    if (!vek_zip_extract_all(archive_, vekm::str_conv(folder), &error, notify)) throw std::runtime_error(error);
}

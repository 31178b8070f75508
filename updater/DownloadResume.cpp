/*
 * Turns a resume record into four text lines and back, and keeps it on disk through IFileUtil.
 * Save writes what Serialize builds; Load reads a bounded amount and hands it to Parse, which
 * accepts the same keys in the same order and nothing after them. A loaded record only says what
 * the partial bytes were, so the caller still has to match it with Belongs.
 */
#include "updater/DownloadResume.h"

#include <exception>
#include <memory>
#include <vector>

#include "contracts/IFileUtil.h"
#include "vek/streams/StreamHelpers.h"

namespace {

const char* const kKeys[] = {"url", "length", "sha512", "validator"};

bool FitsOnALine(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

// The value of the line "<key> <value>" starting at pos; false when the line
// has another key or no line end. pos moves past the line.
bool TakeLine(const std::string& text, size_t& pos, const char* key, std::string& value) {
    // With "length 42\n" at pos 0 the prefix takes 7 characters and the line end is at 9, so the
    // value is the 2 characters "42" and pos becomes 10.
    const std::string prefix = std::string(key) + " ";
    if (text.compare(pos, prefix.size(), prefix) != 0) return false;
    const size_t end = text.find('\n', pos);
    if (end == std::string::npos) return false;
    value = text.substr(pos + prefix.size(), end - pos - prefix.size());
    pos = end + 1;
    return true;
}

bool ReadLength(const std::string& text, int64_t& length) {
    // Eighteen digits reach at most 999999999999999999, which fits int64_t, so the sum below
    // cannot overflow.
    if (text.empty() || text.size() > 18) return false;
    length = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + (c - '0');
    }
    return true;
}

}  // namespace

bool DownloadResume::Parse(const std::string& text, DownloadResume& record) {
    std::vector<std::string> values(4);
    size_t pos = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!TakeLine(text, pos, kKeys[i], values[i])) return false;
    }
    // Filled aside and copied at the end, so a rejected text leaves the caller's record unchanged.
    DownloadResume parsed;
    if (pos != text.size() || !ReadLength(values[1], parsed.length)) return false;
    parsed.url = values[0];
    parsed.sha512 = values[2];
    parsed.validator = values[3];
    record = parsed;
    return true;
}

std::string DownloadResume::Serialize() const {
    // A line break in a value would split its line, and ReadLength rejects a minus sign, so
    // neither is written.
    if (!FitsOnALine(url) || !FitsOnALine(sha512) || !FitsOnALine(validator) || length < 0) return std::string();
    return std::string(kKeys[0]) + " " + url + "\n" + kKeys[1] + " " + std::to_string(length) + "\n" + kKeys[2] + " " +
           sha512 + "\n" + kKeys[3] + " " + validator + "\n";
}

bool DownloadResume::Load(IFileUtil* files, const std::wstring& path, DownloadResume& record) {
    try {
        if (!files->FileExists(path)) return false;
        std::string text;
        return StreamHelpers::StreamToStringLimited(files->Open(path).get(), kMaxFileBytes, text) &&
               Parse(text, record);
    } catch (const std::exception&) {
        return false;
    }
}

bool DownloadResume::Save(IFileUtil* files, const std::wstring& path) const {
    const std::string text = Serialize();
    if (text.empty()) return false;
    try {
        // Local to the try block, so this reference to the stream is gone before Remove tries to
        // delete the file.
        std::shared_ptr<IBlockingStream> file = files->Create(path);
        if (file->Write(text.data(), static_cast<uint32_t>(text.size())) == text.size()) return true;
    } catch (const std::exception&) {}
    // A record cut short must not stay to be misread.
    Remove(files, path);
    return false;
}

void DownloadResume::Remove(IFileUtil* files, const std::wstring& path) {
    try {
        if (files->FileExists(path)) files->Delete(path);
    } catch (const std::exception&) {
        // What cannot be removed now is checked, and removed, by the next
        // attempt, which never trusts a record of another entry.
    }
}

bool DownloadResume::Belongs(const std::string& entryUrl, int64_t entryLength, const std::string& entrySha512) const {
    return url == entryUrl && length == entryLength && sha512 == entrySha512;
}

/*
 * Turns an install's plan into lines of text and back, and uses the plan to reverse moves.
 * Serialize and Parse mirror each other: a header, the manifest, folders, steps, "end" and perhaps
 * "commit". Write stores that text in the staging folder, Commit appends one line to the same
 * file, and Read bounds the file's size before Parse sees it. Undo goes by which names still exist
 * and does not look at the commit mark, so its caller must decide beforehand whether the plan is
 * to be reversed.
 */
#include "updater/InstallJournal.h"

#include <algorithm>
#include <stdexcept>

#include "updater/ArchiveInstall.h"
#include "vek/files/vek_file.h"
#include "vek/text/vekm_utf8.h"

const char InstallJournal::kFileName[] = "journal";

namespace {

// Parse compares this as a whole line, so changing it makes journals already written read as no
// plan.
const char kHeader[] = "korvid-install-journal 1";
const char kEnd[] = "end";
const char kCommit[] = "commit";
const char kTempSuffix[] = ".tmp";

// Names go hexadecimal, so that no byte of a name (a line break, a blank)
// can change how a line reads.
std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xF]);
    }
    return out;
}

// Lower case only, as ToHex writes it; "2F" is refused where "2f" gives 2 * 16 + 15 = 47, the
// slash.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Empty text is valid and gives no bytes, so ParseLine tests names for emptiness itself while an
// empty manifest passes. On false, bytes may hold a partial result.
bool FromHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

// This is what makes a torn commit harmless: "end\ncomm" yields just "end", and the journal reads
// as uncommitted.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // A last line without its break was cut short: it does not count.
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// "<word> <value>": the value when the line starts so.
bool Field(const std::string& line, const std::string& word, std::string& value) {
    // A line shorter than the word compares unequal instead of throwing, since position 0 is valid
    // even in an empty line.
    if (line.compare(0, word.size() + 1, word + " ") != 0) return false;
    value = line.substr(word.size() + 1);
    return true;
}

bool ParseLine(const std::string& line, InstallJournal& journal) {
    std::string value;
    std::string name;
    if (Field(line, "manifest", value)) return FromHex(value, journal.manifestText);
    if (Field(line, "folder", value)) {
        if (!FromHex(value, name) || name.empty()) return false;
        journal.folders.push_back(name);
        return true;
    }
    if (Field(line, "step", value)) {
        // For "1 6162" the flag is '1', the blank follows, and the name from index 2 decodes to
        // "ab". Three characters at least keep these indexes in range.
        if (value.size() < 3 || (value[0] != '0' && value[0] != '1') || value[1] != ' ') return false;
        if (!FromHex(value.substr(2), name) || name.empty()) return false;
        // Order matters: a step's position in this list is the number that OldName puts into its
        // "old/" name.
        journal.steps.push_back({name, value[0] == '1'});
        return true;
    }
    return false;
}

// "a/b/c" gives "a/b"; a bare "c" gives the empty string, which the flush calls here use for the
// tree's own top folder.
std::string ParentOf(const std::string& relative) {
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

bool WriteAll(vek_io* io, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // At most 1 MiB at a time, so the size always fits the 32-bit count.
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 20));
        uint32_t put = 0;
        // A write that reports success but puts nothing counts as failure, or this loop would
        // never end.
        if (!vek_write(bytes.data() + done, chunk, &put, io) || put == 0 || put > chunk) return false;
        done += put;
    }
    return true;
}

// The file relative below tree made to hold bytes alone, on the device.
bool WriteFile(vek_tree* tree, const std::string& relative, const std::string& bytes) {
    vek_io* io = nullptr;
    if (vek_tree_open_file(tree, relative, &io) != VEK_TREE_DONE) return false;
    // Emptied first, so that a longer earlier text cannot leave its tail behind the new one. The
    // flush comes last and its failure fails the whole write.
    const bool ok = vek_truncate(0, io) && WriteAll(io, bytes) && vek_flush(io);
    vek_close(io);
    return ok;
}

bool Exists(vek_tree* tree, const std::string& relative) {
    return vek_tree_kind_of(tree, relative) != VEK_TREE_KIND_NONE;
}

}  // namespace

std::string InstallJournal::Serialize() const {
    std::string text = std::string(kHeader) + "\n";
    text += "manifest " + ToHex(manifestText) + "\n";
    for (const std::string& folder : folders) text += "folder " + ToHex(folder) + "\n";
    for (const Step& step : steps)
        text += std::string("step ") + (step.hadOld ? "1 " : "0 ") + ToHex(step.target) + "\n";
    text += std::string(kEnd) + "\n";
    if (committed) text += std::string(kCommit) + "\n";
    return text;
}

bool InstallJournal::Parse(const std::string& text, InstallJournal& journal) {
    InstallJournal parsed;
    const std::vector<std::string> lines = Lines(text);
    if (lines.empty() || lines[0] != kHeader) return false;
    size_t i = 1;
    for (; i < lines.size() && lines[i] != kEnd; ++i) {
        if (!ParseLine(lines[i], parsed)) return false;
    }
    // Without its end the journal was cut while being written, before any
    // file was moved.
    if (i == lines.size()) return false;
    ++i;
    // After "end" comes nothing or exactly one commit line. A second mark would make the whole
    // journal unreadable, so Commit must not follow a journal already written as committed.
    if (i < lines.size()) {
        if (lines[i] != kCommit || i + 1 != lines.size()) return false;
        parsed.committed = true;
    }
    // Assigned only now, so a refused text leaves the caller's journal as it was.
    journal = std::move(parsed);
    return true;
}

bool InstallJournal::Write(vek_tree* staging) const {
    return WriteFile(staging, kFileName, Serialize()) && vek_tree_flush(staging, std::string());
}

bool InstallJournal::Commit(vek_tree* staging) {
    vek_io* io = nullptr;
    if (vek_tree_open_file(staging, kFileName, &io) != VEK_TREE_DONE) return false;
    const bool ok = vek_seek(0, VEK_SEEK_END, io) && WriteAll(io, std::string(kCommit) + "\n") && vek_flush(io);
    vek_close(io);
    if (ok) committed = true;
    return ok;
}

bool InstallJournal::Read(vek_tree* staging, InstallJournal& journal) {
    // Opening is also how WriteFile makes new files, so the kind is checked first: looking for a
    // journal must not create one.
    if (vek_tree_kind_of(staging, kFileName) != VEK_TREE_KIND_FILE) return false;
    vek_io* io = nullptr;
    if (vek_tree_open_file(staging, kFileName, &io) != VEK_TREE_DONE) return false;
    uint64_t size = 0;
    std::string text;
    // Checked before the buffer is sized, so an oversized file costs no memory.
    bool ok = vek_get_size(&size, io) && size <= kMaxFileBytes;
    if (ok) {
        text.resize(static_cast<size_t>(size));
        uint32_t got = 0;
        size_t done = 0;
        while (ok && done < text.size()) {
            const uint32_t want = static_cast<uint32_t>(std::min<size_t>(text.size() - done, 1u << 20));
            ok = vek_read(&text[done], want, &got, io) && got > 0;
            done += got;
        }
    }
    vek_close(io);
    return ok && Parse(text, journal);
}

bool InstallJournal::Undo(vek_tree* folder, vek_tree* staging) const {
    bool whole = true;
    // Last step first, unwinding the moves in reverse; with three steps i runs 2, 1, 0, and with
    // none the body is skipped.
    for (size_t i = steps.size(); i-- > 0;) {
        const Step& step = steps[i];
        // If "old/<i>" is gone although the step had an old file, that file was never moved or is
        // already back, so the target is left alone. If nothing stood there and "new/<target>"
        // still exists, the step never placed its file, and whatever is at the target is not the
        // install's.
        if (Exists(staging, OldName(i))) {
            // Moved aside, and maybe replaced since: the old file goes back
            // over whatever stands there now.
            if (vek_tree_move(folder, step.target, staging, OldName(i)) != VEK_TREE_DONE) whole = false;
        } else if (!step.hadOld && !Exists(staging, NewName(step.target)) &&
                   vek_tree_kind_of(folder, step.target) == VEK_TREE_KIND_FILE) {
            // A new file where nothing stood before.
            vek_tree_delete(folder, step.target);
        }
        vek_tree_flush(folder, ParentOf(step.target));
    }
    // Parents are listed first, so going backwards empties children before their parents. Results
    // are ignored: a folder that still holds something stays.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) vek_tree_rmdir(folder, *it);
    vek_tree_flush(folder, std::string());
    return whole;
}

void InstallJournal::PlaceManifest(vek_tree* folder, const std::string& text) {
    std::string path;
    vekm::ToUTF8(path, vekm::str_conv_vek(std::wstring(ArchiveInstall::kManifestPath)));
    const std::string temp = path + kTempSuffix;
    // Whatever is left at the temporary name: a save cut short, or a link.
    const vek_tree_kind left = vek_tree_kind_of(folder, temp);
    if (left != VEK_TREE_KIND_NONE && left != VEK_TREE_KIND_FOLDER) vek_tree_delete(folder, temp);
    // The bytes are flushed before the rename, so the manifest's name never leads to a
    // half-written file; on failure the temporary file is removed before the throw.
    if (!WriteFile(folder, temp, text) || vek_tree_move(folder, path, folder, temp) != VEK_TREE_DONE) {
        if (vek_tree_kind_of(folder, temp) == VEK_TREE_KIND_FILE) vek_tree_delete(folder, temp);
        throw std::runtime_error("Unable to create manifest file");
    }
    vek_tree_flush(folder, ParentOf(path));
}

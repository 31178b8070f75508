#include "vek/zip/vek_zip.h"

#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "vek/streams/IBlockingStream.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/files/vek_file.h"
#include "vek/text/vekm_text.h"

// uf is null for an archive without members, which minizip will not open.
struct vek_zip_archive {
    unzFile uf = nullptr;
};

namespace {

constexpr uint32_t kBlock = 100000;
// Every path reads member names into a buffer of this size; longer names
// are cut there.
constexpr uint16_t kNameBuffer = 512;

const char* const kTraverseError = "Unknown error while traversing .zip file";
const char* const kCorrupt = "Error reading from .zip file. It may be corrupt.";

// ---- minizip's file functions over our own file stream --------------------

// minizip reads headers a few bytes at a time, often a byte at a time, and
// jumps between the central directory at the end of the archive and each
// member's local header and data. Each of two windows holds a stretch of the
// archive, so that both places are read in large blocks instead of one
// system call per header field.
constexpr uint32_t kWindowSize = 65536;

struct ZipWindow {
    std::vector<unsigned char> bytes;
    uint64_t start = 0;
    size_t length = 0;
    uint64_t used = 0;  // when it last served a read, for replacing the older one

    bool Holds(uint64_t position) const { return position >= start && position - start < length; }
};

struct ZipSource {
    std::shared_ptr<IBlockingStream> stream;
    uint64_t position = 0;         // where minizip reads next
    uint64_t stream_position = 0;  // where the stream stands
    ZipWindow windows[2];
    uint64_t reads = 0;
    bool failed = false;
    // The archive's length when it was opened: a window is never larger
    // than what is left of it, so a small archive costs a small buffer.
    uint64_t end = UINT64_MAX;

    // One read of the stream at position; short only at the end or on failure.
    uint32_t ReadAt(uint64_t at, unsigned char* out, uint32_t size) {
        if (at != stream_position) {
            if (at > static_cast<uint64_t>(INT64_MAX) || !stream->Seek(static_cast<int64_t>(at), VEK_SEEK_START))
                return 0;
            stream_position = at;
        }
        uint32_t done = 0;
        while (done < size) {
            uint32_t got = stream->Read(out + done, size - done);
            if (got == 0) break;
            done += got;
        }
        stream_position += done;
        return done;
    }

    // A window that came back short ends at the end of the archive, which
    // does not move: a damaged archive's reads beyond it (minizip reads a
    // byte at a time) are answered without a seek and a read each.
    bool PastTheEnd(uint64_t at) const {
        if (at >= end) return true;
        for (const ZipWindow& w : windows) {
            if (!w.bytes.empty() && w.length < w.bytes.size() && at >= w.start + w.length) return true;
        }
        return false;
    }

    uLong Read(unsigned char* out, uLong size) {
        uLong done = 0;
        while (done < size) {
            ZipWindow* hit = nullptr;
            for (auto& w : windows)
                if (w.Holds(position)) hit = &w;
            if (!hit && PastTheEnd(position)) break;
            if (!hit) {
                const uLong want = size - done;
                // A large read goes straight to the caller.
                if (want >= kWindowSize) {
                    const uint32_t chunk = want > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(want);
                    const uint32_t got = ReadAt(position, out + done, chunk);
                    done += got;
                    position += got;
                    if (got < chunk) break;
                    continue;
                }
                hit = windows[0].used <= windows[1].used ? &windows[0] : &windows[1];
                const uint32_t fill =
                    end - position < kWindowSize ? static_cast<uint32_t>(end - position) : kWindowSize;
                hit->bytes.resize(fill);
                hit->start = position;
                hit->length = ReadAt(position, hit->bytes.data(), fill);
                if (hit->length == 0) break;
            }
            hit->used = ++reads;
            const uint64_t offset = position - hit->start;
            const uLong n = std::min<uLong>(size - done, static_cast<uLong>(hit->length - offset));
            std::memcpy(out + done, hit->bytes.data() + offset, n);
            done += n;
            position += n;
        }
        return done;
    }
};

voidpf ZCALLBACK SourceOpen(voidpf, const void* filename, int mode) {
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    auto stream = VekFileStreamFactory::GetInstance(std::string(static_cast<const char*>(filename)), VEK_OPEN_READ);
    if (!stream) return nullptr;
    auto* source = new ZipSource();
    source->stream = stream;
    try {
        source->end = stream->GetLength();
    } catch (const std::exception&) {
        // Unknown: windows of the full size, and the end found by reading.
    }
    return source;
}

// minizip treats a short read as an error, so the request is met in full
// unless the archive ends first.
uLong ZCALLBACK SourceRead(voidpf, voidpf handle, void* buf, uLong size) {
    return static_cast<ZipSource*>(handle)->Read(static_cast<unsigned char*>(buf), size);
}

uLong ZCALLBACK SourceWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK SourceTell(voidpf, voidpf handle) { return static_cast<ZipSource*>(handle)->position; }

long ZCALLBACK SourceSeek(voidpf, voidpf handle, ZPOS64_T offset, int origin) {
    auto* src = static_cast<ZipSource*>(handle);
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = src->position; break;
        case ZLIB_FILEFUNC_SEEK_END: try { base = src->stream->GetLength();
            } catch (const std::exception&) {
                // Nothing may propagate through minizip's C code.
                src->failed = true;
                return -1;
            }
            break;
        default: return -1;
    }
    // The offset is signed in effect: minizip steps back from the end.
    const uint64_t target = base + offset;
    if (static_cast<int64_t>(offset) < 0 && target > base) return -1;
    src->position = target;
    return 0;
}

int ZCALLBACK SourceClose(voidpf, voidpf handle) {
    delete static_cast<ZipSource*>(handle);
    return 0;
}

int ZCALLBACK SourceError(voidpf, voidpf handle) { return static_cast<ZipSource*>(handle)->failed ? -1 : 0; }

// ---- helpers --------------------------------------------------------------

uint32_t Le(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// minizip takes an end-of-central-directory record at offset 0 for a missing
// one, so an archive without members (that record alone, perhaps with a
// comment) is recognised here.
bool IsEmptyArchive(const std::string& path) {
    constexpr uint32_t kRecord = 22;
    auto stream = VekFileStreamFactory::GetInstance(path, VEK_OPEN_READ);
    if (!stream) return false;
    uint64_t length = 0;
    try {
        length = stream->GetLength();
    } catch (const std::runtime_error&) {
        return false;
    }
    if (length < kRecord || length > kRecord + 0xFFFF) return false;
    unsigned char r[kRecord];
    if (stream->Read(r, kRecord) != kRecord) return false;
    return Le(r, 4) == 0x06054b50 && Le(r + 4, 2) == 0 && Le(r + 6, 2) == 0 && Le(r + 8, 2) == 0 &&
           Le(r + 10, 2) == 0 && Le(r + 12, 4) == 0 && Le(r + 16, 4) == 0 && Le(r + 20, 2) == length - kRecord;
}

uint64_t MemberCount(unzFile archive) {
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(archive, &info) != UNZ_OK) return UINT64_MAX;
    return info.number_entry;
}

// What the central directory says of the current member.
struct Member {
    std::string name;  // cut after kNameBuffer - 1 bytes
    uint64_t size = 0;
    unsigned long crc = 0;
    unsigned long method = 0;
    unsigned long flag = 0;
    unsigned long made_by = 0;
    unsigned long attributes = 0;

    bool IsFolder() const { return !name.empty() && name.back() == '/'; }
    // Stored and deflated are what the reader decompresses; minizip hands
    // out the raw bytes of anything else (bzip2, say) as if they were the
    // member, and cannot decrypt.
    bool Readable() const { return (method == 0 || method == Z_DEFLATED) && (flag & 1) == 0; }
    // The executable bits of a member made on Unix (host system 3), where
    // the high half of the attributes is the file's mode; only for a plain
    // file (or no type recorded), never for a link or a device.
    uint32_t ExecBits() const {
        const uint32_t mode = static_cast<uint32_t>(attributes >> 16);
        const uint32_t type = mode & 0170000;
        if ((made_by >> 8) != 3 || (type != 0 && type != 0100000)) return 0;
        return mode & 0111;
    }
};

constexpr uint32_t kZip32Limit = 0xFFFFFFFFu;

// The uncompressed size that a zip64 field (id 1) of the central directory
// entry's extra data holds in place of the 0xFFFFFFFF that the entry itself
// shows. This minizip's 64-bit info call leaves the 0xFFFFFFFF there for
// archives of `zip -fz`, so the field is read here.
uint64_t Zip64Size(const unsigned char* extra, size_t length, uint64_t recorded) {
    if (recorded != kZip32Limit) return recorded;
    for (size_t at = 0; at + 4 <= length;) {
        const uint32_t id = Le(extra + at, 2), size = Le(extra + at + 2, 2);
        if (at + 4 + size > length) break;
        if (id == 1 && size >= 8) return Le(extra + at + 4, 4) | static_cast<uint64_t>(Le(extra + at + 8, 4)) << 32;
        at += 4 + size;
    }
    return recorded;
}

bool CurrentMember(unzFile archive, Member& member) {
    char buf[kNameBuffer] = {};
    // An extra field is at most 65535 bytes long.
    thread_local std::vector<unsigned char> extra(0xFFFF);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, buf, kNameBuffer - 1, extra.data(), static_cast<uLong>(extra.size()),
                                nullptr, 0) != UNZ_OK)
        return false;
    // The length, not the first NUL: a NUL inside a name must not shorten
    // it into another name (the name check refuses it).
    member.name.assign(buf, std::min<uLong>(info.size_filename, kNameBuffer - 1));
    member.size = Zip64Size(extra.data(), std::min<size_t>(info.size_file_extra, extra.size()), info.uncompressed_size);
    member.crc = info.crc;
    member.method = info.compression_method;
    member.flag = info.flag;
    member.made_by = info.version;
    member.attributes = info.external_fa;
    return true;
}

bool OpenMember(unzFile archive, const Member& member) {
    return member.Readable() && unzOpenCurrentFile(archive) == UNZ_OK;
}

// How far an operation has come, told to the caller's notify, and whether
// the caller has asked it to stop.
struct Progress {
    IVekZipNotify* notify = nullptr;
    uint64_t total = 0;
    uint64_t done = 0;
    uint32_t member = 0;
    bool stopped = false;

    // False once the caller has answered false; asked no more after that.
    bool Tell() {
        if (notify && !stopped && !notify->OnZipProgress(member, done, total)) stopped = true;
        return !stopped;
    }
};

// Reads the opened member to its end, handing each block to sink. It is
// sound only when every one of its recorded bytes came out and their CRC
// matched. Both are checked here: minizip compares the CRC only once the
// length it took from the entry has been read, so data that ends early, or
// any zip64 member whose length it did not find, would otherwise pass. The
// member is closed either way. A stop asked for through progress ends the
// reading early, which makes the member unsound.
template <typename Sink>
bool DrainMember(unzFile archive, const Member& member, std::vector<char>& block, Progress* progress, Sink sink) {
    uint64_t total = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    bool readOk = true;
    for (;;) {
        int n = unzReadCurrentFile(archive, block.data(), kBlock);
        if (n < 0) {
            readOk = false;
            break;
        }
        if (n == 0) break;
        total += static_cast<uint32_t>(n);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(n));
        sink(block.data(), static_cast<uint32_t>(n));
        if (progress) {
            progress->done += static_cast<uint32_t>(n);
            if (!progress->Tell()) {
                readOk = false;
                break;
            }
        }
    }
    // A member whose bytes were damaged without upsetting the decompressor
    // (a stored member, say) shows only in its CRC.
    const bool closedOk = unzCloseCurrentFile(archive) == UNZ_OK;
    return readOk && closedOk && total == member.size && crc == member.crc;
}

// The sum of the recorded sizes of every member, for progress only.
uint64_t TotalSize(unzFile archive) {
    uint64_t sum = 0;
    Member member;
    for (int r = unzGoToFirstFile(archive); r == UNZ_OK; r = unzGoToNextFile(archive)) {
        if (!CurrentMember(archive, member)) break;
        sum += member.size;
    }
    return sum;
}

// The member named, without regard to ASCII letter case. minizip's own
// lookup compares names cut at 255 bytes, so it is not used.
bool LocateMember(unzFile archive, const std::string& name, Member& member) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (int r = unzGoToFirstFile(archive); r == UNZ_OK; r = unzGoToNextFile(archive)) {
        if (!CurrentMember(archive, member)) return false;
        if (member.name.size() == name.size() && std::equal(name.begin(), name.end(), member.name.begin(),
                                                            [&](char a, char b) { return lower(a) == lower(b); }))
            return true;
    }
    return false;
}

bool WriteAll(vek_io* file, const char* data, uint32_t length) {
    while (length > 0) {
        uint32_t w = 0;
        if (!vek_write(data, length, &w, file) || w == 0) return false;
        data += w;
        length -= w;
    }
    return true;
}

const char* const kOpenError = "Unable to open file within .zip file, or else cannot truncate open target file.";

std::string LinkError(const std::string& name) { return "Link in the way of filename inside .zip file: " + name; }

// Refuses, before anything is created, a name that could place a file
// outside the folder, and a file member that could not be decompressed.
bool CheckMembers(unzFile archive, std::string* error) {
    int r = unzGoToFirstFile(archive);
    Member member;
    while (r == UNZ_OK) {
        if (!CurrentMember(archive, member)) break;
        if (member.name.empty()) {
            *error = "Empty filename inside .zip file";
            return false;
        }
        if (!vek_zip_name_is_safe(member.name)) {
            *error = "Unsafe filename inside .zip file: " + member.name;
            return false;
        }
        if (!member.IsFolder() && !member.Readable()) {
            *error = kOpenError;
            return false;
        }
        r = unzGoToNextFile(archive);
    }
    if (r != UNZ_END_OF_LIST_OF_FILE) {
        *error = kTraverseError;
        return false;
    }
    return true;
}

// First pass: folders are made, and every file is created or opened for
// writing once to show that it can be, then closed again, so that an
// archive of any number of files stays within the open-file limit.
bool PrepareTarget(vek_tree* tree, const std::string& folder, const Member& member, std::string* error) {
    if (member.name == "/") return true;
    if (member.IsFolder()) {
        const vek_tree_result r = tree ? vek_tree_mkdirs(tree, member.name) : VEK_TREE_FAILED;
        if (r == VEK_TREE_LINK) *error = LinkError(member.name);
        if (r == VEK_TREE_FAILED) *error = "MkDir failed";
        return r == VEK_TREE_DONE;
    }
    vek_io* file = nullptr;
    const vek_tree_result r = tree ? vek_tree_open_file(tree, member.name, &file) : VEK_TREE_FAILED;
    vek_close(file);
    if (r == VEK_TREE_LINK) *error = LinkError(member.name);
    if (r == VEK_TREE_FAILED) *error = "Unable to obtain write access to " + vekm::join_path(folder, member.name);
    return r == VEK_TREE_DONE;
}

bool PrepareAll(unzFile archive, vek_tree* tree, const std::string& folder, std::string* error) {
    int r = unzGoToFirstFile(archive);
    Member member;
    while (r == UNZ_OK) {
        if (!CurrentMember(archive, member)) break;
        if (!PrepareTarget(tree, folder, member, error)) return false;
        r = unzGoToNextFile(archive);
    }
    if (r != UNZ_END_OF_LIST_OF_FILE) {
        *error = kTraverseError;
        return false;
    }
    return true;
}

const char* const kStopped = "Extraction stopped";

bool WriteMember(unzFile archive, vek_tree* tree, const std::string& folder, const Member& member,
                 std::vector<char>& block, Progress* progress, std::string* error) {
    vek_io* file = nullptr;
    const vek_tree_result opened = vek_tree_open_file(tree, member.name, &file);
    if (opened != VEK_TREE_DONE) {
        *error = opened == VEK_TREE_LINK ? LinkError(member.name) : kOpenError;
        return false;
    }
    if (!OpenMember(archive, member)) {
        vek_close(file);
        *error = kOpenError;
        return false;
    }
    // The old bytes are written over and only the rest is cut off at the
    // end, so the file holds exactly what was written, as if it had been
    // emptied first. Emptying a file that holds something makes its close
    // start writing it out on some file systems (ext4), which costs more
    // than the whole rest for small files.
    uint64_t size = 0;
    if (!vek_get_size(&size, file)) {
        unzCloseCurrentFile(archive);
        vek_close(file);
        *error = kOpenError;
        return false;
    }
    bool written = true;
    uint64_t total = 0;
    const bool intact = DrainMember(archive, member, block, progress, [&](const char* data, uint32_t n) {
        if (written && !WriteAll(file, data, n)) written = false;
        if (written) total += n;
    });
    if (size > total && !vek_truncate(total, file)) written = false;
    // Ordinary permissions, plus executable bits where a Unix archive
    // records them; a failure to set them leaves the bytes correct.
    if (written) vek_set_exec_bits(file, member.ExecBits());
    vek_close(file);
    if (!written) {
        *error = "Unable to write to file " + vekm::join_path(folder, member.name);
        return false;
    }
    if (!intact) {
        *error = progress->stopped ? kStopped : kCorrupt;
        return false;
    }
    return true;
}

bool WriteAllMembers(unzFile archive, vek_tree* tree, const std::string& folder, Progress* progress,
                     std::string* error) {
    std::vector<char> block(kBlock);
    int r = unzGoToFirstFile(archive);
    Member member;
    for (progress->member = 0; r == UNZ_OK; ++progress->member) {
        if (!CurrentMember(archive, member)) break;
        if (!progress->Tell()) {
            *error = kStopped;
            return false;
        }
        if (!member.IsFolder() && !WriteMember(archive, tree, folder, member, block, progress, error)) return false;
        r = unzGoToNextFile(archive);
    }
    if (r != UNZ_END_OF_LIST_OF_FILE) {
        *error = kTraverseError;
        return false;
    }
    return true;
}

}  // namespace

vek_zip vek_zip_open(const std::string& path) {
    zlib_filefunc64_def funcs{};
    funcs.zopen64_file = SourceOpen;
    funcs.zread_file = SourceRead;
    funcs.zwrite_file = SourceWrite;
    funcs.ztell64_file = SourceTell;
    funcs.zseek64_file = SourceSeek;
    funcs.zclose_file = SourceClose;
    funcs.zerror_file = SourceError;
    funcs.opaque = nullptr;
    unzFile uf = unzOpen2_64(path.c_str(), &funcs);
    if (!uf && !IsEmptyArchive(path)) return nullptr;
    return new vek_zip_archive{uf};
}

int vek_zip_close(vek_zip archive) {
    if (!archive) return 0;
    int r = archive->uf ? unzClose(archive->uf) : 0;
    delete archive;
    return r;
}

bool vek_zip_read_member(vek_zip handle, const std::string& name, vek_buf& out) {
    if (!handle || !handle->uf) return false;
    unzFile archive = handle->uf;
    Member member;
    if (!LocateMember(archive, name, member) || member.size > UINT32_MAX) return false;
    vek_buf bytes;
    if (!bytes.alloc(static_cast<uint32_t>(member.size))) return false;
    std::vector<char> block(kBlock);
    uint64_t got = 0;
    const bool sound =
        OpenMember(archive, member) && DrainMember(archive, member, block, nullptr, [&](const char* data, uint32_t n) {
            // DrainMember never yields more than the recorded size; checked anyway.
            if (got + n <= member.size) std::memcpy(bytes.data() + got, data, n);
            got += n;
        });
    if (!sound) return false;
    out = std::move(bytes);
    return true;
}

bool vek_zip_test_all(vek_zip handle, IVekZipNotify* notify) {
    if (!handle) return false;
    unzFile archive = handle->uf;
    if (!archive || MemberCount(archive) == 0) return true;
    std::vector<char> block(kBlock);
    Progress progress;
    progress.notify = notify;
    if (notify) progress.total = TotalSize(archive);
    bool bad = false;
    int r = unzGoToFirstFile(archive);
    Member member;
    for (; r == UNZ_OK; ++progress.member) {
        if (!CurrentMember(archive, member)) break;
        if (!progress.Tell()) return false;
        // A member that cannot be opened or decompressed at all is as bad
        // as a damaged one: extraction could not write it.
        if (!OpenMember(archive, member) ||
            !DrainMember(archive, member, block, &progress, [](const char*, uint32_t) {}))
            bad = true;
        if (progress.stopped) return false;
        r = unzGoToNextFile(archive);
    }
    return r == UNZ_END_OF_LIST_OF_FILE && !bad;
}

namespace {

// Every target is checked writable before any byte is written, so a target
// that cannot be written stops the extraction before anything is truncated.
// The walk below the folder never follows a link: a drive is outside input.
bool ExtractInto(unzFile archive, vek_tree* tree, const std::string& folder, std::string* error,
                 IVekZipNotify* notify) {
    Progress progress;
    progress.notify = notify;
    if (notify) progress.total = TotalSize(archive);
    return PrepareAll(archive, tree, folder, error) && WriteAllMembers(archive, tree, folder, &progress, error);
}

}  // namespace

bool vek_zip_extract_all(vek_zip handle, const std::string& folder, std::string* error, IVekZipNotify* notify) {
    *error = "(no error)";
    if (!handle) {
        *error = kTraverseError;
        return false;
    }
    unzFile archive = handle->uf;
    uint64_t count = archive ? MemberCount(archive) : 0;
    if (count != 0 && !CheckMembers(archive, error)) return false;
    vek_mkdir(folder);
    if (count == 0) return true;
    std::unique_ptr<vek_tree, void (*)(vek_tree*)> tree(vek_tree_open(folder), vek_tree_close);
    return ExtractInto(archive, tree.get(), folder, error, notify);
}

bool vek_zip_extract_into(vek_zip handle, vek_tree* tree, const std::string& folder, std::string* error,
                          IVekZipNotify* notify) {
    *error = "(no error)";
    if (!handle) {
        *error = kTraverseError;
        return false;
    }
    unzFile archive = handle->uf;
    uint64_t count = archive ? MemberCount(archive) : 0;
    if (count != 0 && !CheckMembers(archive, error)) return false;
    if (count == 0) return true;
    return ExtractInto(archive, tree, folder, error, notify);
}

bool vek_zip_name_is_safe(const std::string& name) {
    if (name == "/") return true;
    if (name.empty() || name[0] == '/') return false;
    // A NUL would end the name early at the platform, naming another file.
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (driveLetter) return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find('/', start);
        size_t len = (end == std::string::npos ? name.size() : end) - start;
        if (len == 2 && name.compare(start, 2, "..") == 0) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

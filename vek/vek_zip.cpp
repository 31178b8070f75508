/*
 * Opens, tests, reads and extracts .zip archives through minizip, whose file access is routed to
 * the program's own streams by the Source callbacks. A handle carries minizip's single cursor over
 * the members, so the functions that use a handle share it, and each positions it before use.
 * Extraction walks the members three times in the same order: names are checked, targets are
 * opened, contents are written. The second and third walks are matched by position alone. A handle
 * with a null uf stands for an archive without members and never reaches minizip.
 */
#include "vek/vek_zip.h"

#include <minizip/ioapi.h>
#include <minizip/unzip.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "vek/IBlockingStream.h"
#include "vek/IVekFileStream.h"
#include "vek/VekFileIO.h"
#include "vek/VekFileStreamFactory.h"
#include "vek/vek_file.h"

// uf is null for an archive without members, which minizip will not open.
struct vek_zip_archive {
    unzFile uf = nullptr;
};

namespace {

// Largest piece asked of minizip in one read; a block handed to DrainMember must hold at least
// this many bytes.
constexpr uint32_t kBlock = 100000;
// The reader cuts longer names here.
constexpr uint16_t kNameBuffer = 512;

const char* const kTraverseError = "Unknown error while traversing .zip file";
const char* const kCorrupt = "Error reading from .zip file. It may be corrupt.";

// ---- minizip's file functions over our own file stream --------------------

struct ZipSource {
    std::shared_ptr<IBlockingStream> stream;
    // Set by SourceTell and never cleared, so SourceError keeps reporting the failure until the
    // source is closed.
    bool failed = false;
};

// Modes other than plain reading are refused, and null tells minizip that the open failed. The
// returned ZipSource belongs to minizip until it calls SourceClose.
voidpf ZCALLBACK SourceOpen(voidpf, const void* filename, int mode) {
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    auto stream = VekFileStreamFactory::GetInstance(std::string(static_cast<const char*>(filename)), VEK_OPEN_READ);
    if (!stream) return nullptr;
    return new ZipSource{stream};
}

// minizip treats a short read as an error, so keep reading until the request
// is met or the stream has nothing more.
uLong ZCALLBACK SourceRead(voidpf, voidpf handle, void* buf, uLong size) {
    auto* src = static_cast<ZipSource*>(handle);
    auto* out = static_cast<unsigned char*>(buf);
    uLong done = 0;
    while (done < size) {
        uLong want = size - done;
        // The stream takes a 32-bit count while uLong has 64 bits on some platforms, so large
        // requests are split: 0x50000000 bytes go as 0x40000000 and then 0x10000000.
        uint32_t chunk = want > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(want);
        uint32_t got = src->stream->Read(out + done, chunk);
        if (got == 0) break;
        done += got;
    }
    return done;
}

// Reports nothing written; SourceOpen has already refused the writing modes.
uLong ZCALLBACK SourceWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK SourceTell(voidpf, voidpf handle) {
    auto* src = static_cast<ZipSource*>(handle);
    try {
        return src->stream->GetPosition();
    } catch (const std::exception&) {
        // Nothing may propagate through minizip's C code.
        src->failed = true;
        return static_cast<ZPOS64_T>(-1);
    }
}

long ZCALLBACK SourceSeek(voidpf, voidpf handle, ZPOS64_T offset, int origin) {
    auto* src = static_cast<ZipSource*>(handle);
    seek_type from = VEK_SEEK_START;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: from = VEK_SEEK_START; break;
        case ZLIB_FILEFUNC_SEEK_CUR: from = VEK_SEEK_CURRENT; break;
        case ZLIB_FILEFUNC_SEEK_END: from = VEK_SEEK_END; break;
        default: return -1;
    }
    // The cast makes an offset that wrapped around in the unsigned type negative again, as a
    // backward move needs. minizip expects 0 for success, the reverse of the stream's bool.
    return src->stream->Seek(static_cast<int64_t>(offset), from) ? 0 : -1;
}

int ZCALLBACK SourceClose(voidpf, voidpf handle) {
    delete static_cast<ZipSource*>(handle);
    return 0;
}

// Covers only a failed position query; a failed read shows in the short count that SourceRead
// returns.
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
    // The comment length is a 16-bit field, so such a file has between 22 and 65557 bytes;
    // anything else is ruled out before reading.
    if (length < kRecord || length > kRecord + 0xFFFF) return false;
    unsigned char r[kRecord];
    if (stream->Read(r, kRecord) != kRecord) return false;
    // After the signature, the disk numbers, entry counts, directory size and directory offset
    // must all be zero. The comment must fill the rest of the file exactly: a 30-byte file needs a
    // comment length of 8.
    return Le(r, 4) == 0x06054b50 && Le(r + 4, 2) == 0 && Le(r + 6, 2) == 0 && Le(r + 8, 2) == 0 &&
           Le(r + 10, 2) == 0 && Le(r + 12, 4) == 0 && Le(r + 16, 4) == 0 && Le(r + 20, 2) == length - kRecord;
}

uint64_t MemberCount(unzFile archive) {
    unz_global_info64 info{};
    // A failed query must not look like an archive without members, which callers treat as
    // success. The huge value sends them on to the traversal, where the error can surface.
    if (unzGetGlobalInfo64(archive, &info) != UNZ_OK) return UINT64_MAX;
    return info.number_entry;
}

bool CurrentName(unzFile archive, std::string& name) {
    char buf[kNameBuffer] = {};
    unz_file_info64 info{};
    // minizip adds no terminator when a name fills the buffer. Offering one byte less than the
    // zeroed array keeps the last byte 0, so at most 511 bytes of a name are kept.
    if (unzGetCurrentFileInfo64(archive, &info, buf, kNameBuffer - 1, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    name = buf;
    return true;
}

// Reads the open member to its end, handing each block to sink. False on a
// read error or a CRC mismatch; the member is closed either way.
template <typename Sink>
bool DrainMember(unzFile archive, std::vector<char>& block, Sink sink) {
    for (;;) {
        int n = unzReadCurrentFile(archive, block.data(), kBlock);
        if (n < 0) {
            unzCloseCurrentFile(archive);
            return false;
        }
        if (n == 0) break;
        // The sink has no way to stop the loop; a caller that has lost interest must ignore the
        // remaining blocks.
        sink(block.data(), static_cast<uint32_t>(n));
    }
    // A member whose bytes were damaged without upsetting the decompressor
    // (a stored member, say) shows only in its CRC.
    return unzCloseCurrentFile(archive) == UNZ_OK;
}

// Write may take fewer bytes than offered, so the rest is offered again; a write that takes
// nothing counts as failure, which also keeps the loop from spinning.
bool WriteAll(IVekFileStream& stream, const char* data, uint32_t length) {
    while (length > 0) {
        uint32_t w = stream.Write(data, length);
        if (w == 0) return false;
        data += w;
        length -= w;
    }
    return true;
}

// Missing folders on the way to a member are made, as any unzip does; a
// failure here shows when the member itself is created.
void MakeParents(const std::string& folder, const std::string& name) {
    // For "a/b/c.txt" this makes "a" and then "a/b". A final slash ends the loop, so "a/b/" makes
    // only "a" here and PrepareTarget makes the folder itself, where an error is reported.
    for (size_t slash = name.find('/'); slash != std::string::npos && slash + 1 < name.size();
         slash = name.find('/', slash + 1)) {
        if (slash > 0) vek_mkdir(folder + "/" + name.substr(0, slash));
    }
}

// One per member, in archive order, folders included. The stream keeps the file open from
// PrepareTarget until the list is destroyed at the end of the extraction.
struct Target {
    std::string path;
    std::shared_ptr<IVekFileStream> stream;  // null for folder entries
};

// Refuses, before anything is created, a name that could place a file
// outside the folder.
bool CheckNames(unzFile archive, std::string* error) {
    int r = unzGoToFirstFile(archive);
    std::string name;
    while (r == UNZ_OK) {
        // Leaving with r still UNZ_OK makes the check after the loop report a traversal error.
        if (!CurrentName(archive, name)) break;
        if (name.empty()) {
            *error = "Empty filename inside .zip file";
            return false;
        }
        if (!vek_zip_name_is_safe(name)) {
            *error = "Unsafe filename inside .zip file: " + name;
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

bool PrepareTarget(const std::string& folder, const std::string& name, Target& target, std::string* error) {
    target.path = folder + "/" + name;
    // This entry names the target folder itself, so there is nothing to create and the stream
    // stays null.
    if (name == "/") return true;
    MakeParents(folder, name);
    // back() needs a non-empty name, which CheckNames has ensured by now.
    if (name.back() == '/') {
        try {
            VekFileIO::MkDir(target.path);
        } catch (const std::runtime_error& e) {
            *error = e.what();
            return false;
        }
        return true;
    }
    // An existing read-only target is made writable so that it can be replaced.
    vek_clear_readonly(target.path);
    try {
        target.stream = VekFileStreamFactory::CreateInstanceFileStream(target.path, VEK_OPEN_READWRITE);
    } catch (const std::runtime_error&) {
        *error = "Unable to obtain write access to " + target.path;
        return false;
    }
    return true;
}

bool PrepareAll(unzFile archive, const std::string& folder, std::vector<Target>& targets, std::string* error) {
    int r = unzGoToFirstFile(archive);
    std::string name;
    while (r == UNZ_OK) {
        if (!CurrentName(archive, name)) break;
        // The slot is added before the kind of entry is known, so that folders take one too and
        // target i stays paired with member i.
        targets.emplace_back();
        if (!PrepareTarget(folder, name, targets.back(), error)) return false;
        r = unzGoToNextFile(archive);
    }
    if (r != UNZ_END_OF_LIST_OF_FILE) {
        *error = kTraverseError;
        return false;
    }
    return true;
}

bool WriteMember(unzFile archive, Target& target, std::vector<char>& block, std::string* error) {
    static const char* const kOpenError =
        "Unable to open file within .zip file, or else cannot truncate open target file.";
    // The member is opened before the target is truncated, so one that cannot be opened leaves the
    // existing file's contents alone.
    if (unzOpenCurrentFile(archive) != UNZ_OK) {
        *error = kOpenError;
        return false;
    }
    try {
        target.stream->Truncate(0);
    } catch (const std::runtime_error&) {
        unzCloseCurrentFile(archive);
        *error = kOpenError;
        return false;
    }
    bool written = true;
    // After a failed write the remaining blocks are dropped, but the member is still read to its
    // end and closed, leaving the archive ready for the next one.
    bool intact = DrainMember(archive, block, [&](const char* data, uint32_t n) {
        if (written && !WriteAll(*target.stream, data, n)) written = false;
    });
    // Tested before intact, so a write failure is the one reported when both occur.
    if (!written) {
        *error = "Unable to write to file " + target.path;
        return false;
    }
    if (!intact) {
        *error = kCorrupt;
        return false;
    }
    return true;
}

bool WriteAllMembers(unzFile archive, std::vector<Target>& targets, std::string* error) {
    std::vector<char> block(kBlock);
    if (unzGoToFirstFile(archive) != UNZ_OK) {
        *error = kTraverseError;
        return false;
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        // A folder has nothing to write, but the cursor must still move past it.
        if (targets[i].stream && !WriteMember(archive, targets[i], block, error)) return false;
        int r = unzGoToNextFile(archive);
        bool last = i + 1 == targets.size();
        // The archive must end exactly with the last target. With three targets, the moves after
        // the first two must give UNZ_OK and the third UNZ_END_OF_LIST_OF_FILE.
        if (last ? r != UNZ_END_OF_LIST_OF_FILE : r != UNZ_OK) {
            *error = kTraverseError;
            return false;
        }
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
    // minizip's refusal is accepted only for an archive without members; any other failure gives
    // the caller null.
    if (!uf && !IsEmptyArchive(path)) return nullptr;
    // The caller owns the handle and gives it back through vek_zip_close.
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
    // 2: without regard to letter case.
    if (unzLocateFile(archive, name.c_str(), 2) != UNZ_OK) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // The buffer size and the counters below are 32-bit, so a larger member is refused before
    // anything is allocated.
    if (info.uncompressed_size > UINT32_MAX) return false;
    const auto size = static_cast<uint32_t>(info.uncompressed_size);
    if (unzOpenCurrentFile(archive) != UNZ_OK) return false;
    out.alloc(size);
    uint32_t got = 0;
    while (got < size) {
        // A member of 250000 bytes is read as 100000, 100000 and 50000.
        uint32_t want = size - got < kBlock ? size - got : kBlock;
        int n = unzReadCurrentFile(archive, out.data() + got, want);
        // An early end and a read error both stop here; the size comparison below turns either
        // into failure, with out perhaps partly filled.
        if (n <= 0) break;
        got += static_cast<uint32_t>(n);
    }
    int closed = unzCloseCurrentFile(archive);
    return got == size && closed == UNZ_OK;
}

bool vek_zip_test_all(vek_zip handle, IVekZipNotify*) {
    if (!handle) return false;
    unzFile archive = handle->uf;
    if (!archive || MemberCount(archive) == 0) return true;
    std::vector<char> block(kBlock);
    bool bad = false;
    int r = unzGoToFirstFile(archive);
    while (r == UNZ_OK) {
        // A member that cannot be opened at all is passed over.
        if (unzOpenCurrentFile(archive) == UNZ_OK && !DrainMember(archive, block, [](const char*, uint32_t) {}))
            bad = true;
        // The walk goes on after a bad member; the result is decided only once the list has ended.
        r = unzGoToNextFile(archive);
    }
    return r == UNZ_END_OF_LIST_OF_FILE && !bad;
}

// error must not be null, since it is written at once; it keeps "(no error)" on success.
bool vek_zip_extract_all(vek_zip handle, const std::string& folder, std::string* error, IVekZipNotify*) {
    *error = "(no error)";
    if (!handle) {
        *error = kTraverseError;
        return false;
    }
    unzFile archive = handle->uf;
    uint64_t count = archive ? MemberCount(archive) : 0;
    // Names are checked before the folder is made, so a refused archive leaves nothing behind on
    // disk.
    if (count != 0 && !CheckNames(archive, error)) return false;
    vek_mkdir(folder);
    if (count == 0) return true;
    // Every target is opened before any byte is written, so a target that
    // cannot be written stops the extraction before anything is truncated.
    std::vector<Target> targets;
    // The order matters: writing starts only if every target was prepared.
    return PrepareAll(archive, folder, targets, error) && WriteAllMembers(archive, targets, error);
}

bool vek_zip_name_is_safe(const std::string& name) {
    // Accepted although it starts with a slash, because PrepareTarget creates nothing for it.
    if (name == "/") return true;
    if (name.empty() || name[0] == '/') return false;
    if (name.find('\\') != std::string::npos) return false;
    bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (driveLetter) return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find('/', start);
        size_t len = (end == std::string::npos ? name.size() : end) - start;
        // Only a whole component equal to ".." is refused: "a/../b" fails at its second component,
        // while "a..b" and ".../x" pass.
        if (len == 2 && name.compare(start, 2, "..") == 0) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

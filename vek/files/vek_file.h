#pragma once
// C-style file access over an opaque open-file record. Every function reports
// by its result only (false, null, -1) and never throws; a record is used by
// one thread at a time. Narrow paths are UTF-8: on POSIX they reach the
// platform unchanged, on Windows they are converted to UTF-16 for the wide
// API, as wide paths are handed to it.
#include <cstdint>
#include <string>
#include <vector>

// How vek_open treats the file; any other value makes the open fail.
enum open_type : int {
    VEK_OPEN_READ = 0,       // read an existing file
    VEK_OPEN_READWRITE = 1,  // read and write, created empty if missing
    VEK_OPEN_WRITE = 2,      // write a new or emptied file
    VEK_OPEN_APPEND = 3,     // write, starting at the end, created if missing
    // Read and write a file made by this very call: fails when anything at
    // all (a file, a folder, a link, even a dangling one) has the name, so
    // nothing is ever written through an entry someone else planted.
    VEK_OPEN_CREATE_NEW = 4,
    // As modes 0 and 1, but only for a file that exists, and failing when
    // the name itself is a link (on Windows any reparse point) rather than
    // following it: for the program's own files, which nobody else should
    // have replaced. Links in the folders on the way are followed.
    VEK_OPEN_READ_NOLINK = 5,
    VEK_OPEN_READWRITE_NOLINK = 6,
};

// Origin of a seek.
enum seek_type : int {
    VEK_SEEK_START = 0,
    VEK_SEEK_CURRENT = 1,
    VEK_SEEK_END = 2,
};

struct vek_io;

// Null on failure, also when the file's size cannot be read after opening.
// Only regular files open: a folder, pipe, socket or device (a link to
// /dev/zero in place of a small file would never end) is refused.
// While a record is open, other openers (in this program or another copy of
// it) may read the file but not write it: an open in any mode but 0 fails
// while anyone holds the file, and mode 2 empties it only once it is ours.
// On Windows this is the system's share mode (FILE_SHARE_READ), so a reader
// also fails while a writer holds the file; on POSIX an advisory lock, which
// readers can always pass.
vek_io* vek_open(const std::string& path, open_type mode);
vek_io* vek_open(const std::wstring& path, open_type mode);

// One platform read or write at the position; the count out may be null.
bool vek_read(void* buffer, uint32_t count, uint32_t* count_read, vek_io* io);
bool vek_write(const void* buffer, uint32_t count, uint32_t* count_written, vek_io* io);
// False when the platform refuses, e.g. a position before the start.
bool vek_seek(int64_t offset, seek_type origin, vek_io* io);
bool vek_tell(uint64_t* position, vek_io* io);
bool vek_get_size(uint64_t* size, vek_io* io);
// Sets the size; afterwards the position is at the start whether it worked or not.
bool vek_truncate(uint64_t length, vek_io* io);
// Closes and frees; null is ignored.
// Hands everything written so far to the storage device, so that a rename
// that follows cannot leave an empty or cut-off file after a power loss.
bool vek_flush(vek_io* io);

void vek_close(vek_io* io);
// Last write time in 100-nanosecond ticks since 1601-01-01 UTC; -1 if unreadable.
int64_t vek_get_time_last_modified(vek_io* io);

// True if the path opens for reading as a file (not a folder) with a readable size.
bool vek_file_exists(const std::string& path);
bool vek_file_exists(const std::wstring& path);
// Creates one folder; an existing folder is success too.
bool vek_mkdir(const std::string& path);
bool vek_mkdir(const std::wstring& path);
// Removes an empty folder.
bool vek_rmdir(const std::string& path);
bool vek_rmdir(const std::wstring& path);
// The current folder; false only if the platform cannot tell.
bool vek_get_curdir(std::wstring& path);
// Bytes free on the folder's volume for the calling user.
bool vek_get_freespace(const std::string& folder, uint64_t* free_bytes);
bool vek_get_freespace(const std::wstring& folder, uint64_t* free_bytes);
// Whether the file system holding folder takes no writes at all (mounted
// read-only, a write-protected medium); false when it cannot be asked.
bool vek_is_read_only_volume(const std::wstring& folder);
// True when the path itself is a symbolic link (dangling or not; on Windows
// any reparse point: a link, a junction, a mount point); the link is not
// followed. False for anything else, also when nothing is there.
bool vek_is_link(const std::wstring& path);
// Deletes one file.
bool vek_delete(const std::string& path);
bool vek_delete(const std::wstring& path);
// Renames or moves one file. Destination first.
bool vek_move(const std::string& new_path, const std::string& existing_path);
bool vek_move(const std::wstring& new_path, const std::wstring& existing_path);
// True when a file moved to path would take its place: nothing is there, or
// a file, or a link (which a move replaces itself). False for a folder or
// anything else that is no file.
bool vek_can_replace(const std::wstring& path);

// Folder listing, the platform half of VekFileFinder. Null when the folder
// cannot be listed.
struct vek_find;
vek_find* vek_find_open(const std::wstring& folder);
// The next entry in the platform's order, "." and ".." included; false when
// there are no more. A link to a folder counts as a folder. Entries whose
// names cannot be held in a wide string are passed over.
bool vek_find_next(vek_find* find, std::wstring& name, bool& is_directory);
// Closes and frees; null is ignored.
void vek_find_close(vek_find* find);

// ---- files below a folder that others may have prepared ----------------
//
// Zip extraction writes below a target folder on a drive, which is outside
// input: a link planted there must never lead a write, a new folder or a
// permission change anywhere else. These calls walk a relative path ("/"
// between names; empty and "." names are skipped, ".." is refused) one
// folder at a time from the opened target and never follow a link on the way.

struct vek_tree;
// Opens folder, which must exist; links in the folder's own path are
// followed, since the caller chose it. Null when it is no folder.
vek_tree* vek_tree_open(const std::string& folder);
// Closes and frees; null is ignored.
void vek_tree_close(vek_tree* tree);

enum vek_tree_result : int {
    VEK_TREE_DONE = 0,
    VEK_TREE_FAILED = 1,
    VEK_TREE_LINK = 2,  // a link stands where a folder or the file would be
};
// Makes the folder relative and every missing folder on the way.
vek_tree_result vek_tree_mkdirs(vek_tree* tree, const std::string& relative);
// Opens the file relative for reading and writing as open mode 1 does,
// making missing folders on the way. An existing read-only file is made
// writable first. Only a regular file opens. On Windows a name the system
// would read as something else (a device such as CON, a stream "a:b", a
// wildcard, a name it would shorten such as "x.") fails.
vek_tree_result vek_tree_open_file(vek_tree* tree, const std::string& relative, vek_io** io);
// Gives an open file the permissions a new file gets, plus those of the
// executable bits (0111) given; never setuid, setgid or sticky. Windows
// keeps no such bits: there it only checks the record.
bool vek_set_exec_bits(vek_io* io, uint32_t exec_bits);

// ---- moving files inside a folder walked by handles ----------------------
//
// An install extracts into a staging folder on a drive and then renames the
// files into place. The drive is outside input and may change underneath:
// every name here is reached from a folder opened once, one folder at a
// time, never through a link, so a folder swapped for a link in the middle
// cannot lead an extraction, a move, a listing or a removal anywhere else.
// Relative paths as above; a link on the way gives VEK_TREE_LINK (or null,
// or VEK_TREE_KIND_LINK), and no folder on the way is made unless said.

// The folder relative below tree as a tree of its own (made, with missing
// folders on the way, when create is set); null when it is a link or no
// folder. Closed with vek_tree_close; tree may be closed first.
vek_tree* vek_tree_open_folder(vek_tree* tree, const std::string& relative, bool create);

enum vek_tree_kind : int {
    VEK_TREE_KIND_NONE = 0,  // nothing has the name
    VEK_TREE_KIND_FILE = 1,
    VEK_TREE_KIND_FOLDER = 2,
    VEK_TREE_KIND_LINK = 3,   // a link (any reparse point on Windows), dangling or not
    VEK_TREE_KIND_OTHER = 4,  // a device, pipe, socket, or what cannot be read
};
// What relative is, without following a link at its name; a link on the way
// there is VEK_TREE_KIND_LINK too.
vek_tree_kind vek_tree_kind_of(vek_tree* tree, const std::string& relative);

struct vek_tree_entry {
    std::string name;  // UTF-8
    vek_tree_kind kind;
};
// The entries of the folder relative (empty: the tree's own folder), without
// "." and "..". False when the folder cannot be listed.
bool vek_tree_list(vek_tree* tree, const std::string& relative, std::vector<vek_tree_entry>& entries);

// Renames from_relative below from to to_relative below to, on one volume;
// a file or link at the destination is replaced, never followed; the
// folders on the way must exist.
vek_tree_result vek_tree_move(vek_tree* to, const std::string& to_relative, vek_tree* from,
                              const std::string& from_relative);
// Removes a file or a link (not what it points to).
vek_tree_result vek_tree_delete(vek_tree* tree, const std::string& relative);
// Removes an empty folder.
vek_tree_result vek_tree_rmdir(vek_tree* tree, const std::string& relative);
// Hands a file's data, or a folder's entries, to the device (see
// vek_sync.h; on Windows a folder answers true as there).
bool vek_tree_flush(vek_tree* tree, const std::string& relative);

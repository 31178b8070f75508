#pragma once
// Locks that the system keeps for an open file and drops by itself when the
// holding process ends, however it ends (a crash, a kill, a pulled plug), so
// a lock can never outlive the program that took it, as a file naming a
// process id can. Used where two programs, or two copies of one, must never
// work on the same thing at once. Never throws; a record is used by one
// thread at a time.
#include <string>

struct vek_lock;

enum vek_lock_result : int {
    VEK_LOCK_TAKEN = 0,   // the lock is ours until vek_lock_release
    VEK_LOCK_HELD = 1,    // another open file, in this process or another, holds it
    VEK_LOCK_FAILED = 2,  // no lock file could be opened (see vek_lock_take)
};

// Opens the lock file at path, creating it when missing (readable and
// writable by the user alone on POSIX), without following a link, and takes
// an exclusive lock without waiting. A link, a folder or anything but a
// regular file at path fails, as does a folder that cannot be written. The
// file's contents are never read. lock receives the record only when TAKEN.
vek_lock_result vek_lock_take(const std::wstring& path, vek_lock** lock);

// Drops the lock and closes the file, which stays; null is ignored.
void vek_lock_release(vek_lock* lock);

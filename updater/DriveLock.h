#pragma once
// Keeps the window program and the command-line program (or two copies of
// either) from working on one Korvid drive at once: a policy save or a board
// software update holds the drive's lock for as long as it writes. The lock
// is the system's lock on the file korvid/.korvid-lock of the drive, so it
// is dropped by the kernel when the holder ends in whatever way; a second
// program is refused at once rather than made to wait, and is told who holds
// the drive from the name the holder writes beside the lock.
//
// Threading: a DriveLock object belongs to one thread at a time; the holder
// name is set once at start-up, before any thread runs.
// Errors: nothing throws apart from std::bad_alloc; Take answers by result.
#include <string>

struct vek_lock;

class DriveLock {
public:
    enum class Result {
        Taken,  // ours until Release or the destructor
        Held,   // another program (or another object) holds it: see Holder
        Failed  // no lock file could be made: a read-only or missing folder
    };

    // The name written for others to read. The window program keeps the
    // default; the command-line program sets its own.
    static constexpr const char* kDefaultHolder = "Korvid Manager";
    static void SetHolderName(const std::string& name);
    static std::string HolderName();

    // "The Korvid drive is in use by <holder>.  Try again once it has finished."
    static std::string HeldMessage(const std::string& holder);

    // The lock file and the holder's name file of a drive root.
    static std::wstring LockPath(const std::wstring& root);
    static std::wstring HolderPath(const std::wstring& root);

    DriveLock() = default;
    ~DriveLock();
    DriveLock(const DriveLock&) = delete;
    DriveLock& operator=(const DriveLock&) = delete;

    // Takes the drive's lock without waiting. A lock already held by this
    // object is released first.
    Result Take(const std::wstring& root);
    // After Held: the name the holder wrote ("Korvid Manager" when it wrote
    // none, as a window of an older build would not).
    const std::string& Holder() const { return holder_; }
    void Release();

private:
    void WriteHolder(const std::wstring& root);
    static std::string ReadHolder(const std::wstring& root);

    vek_lock* lock_ = nullptr;
    std::string holder_;
};

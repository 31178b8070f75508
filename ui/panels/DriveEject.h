#pragma once
// DriveEject: the window's side of ejecting a drive. It refuses while the
// window is writing to that drive (the updater holds it for an update, or its
// policy is being saved), hands the drive to the system's eject, and tells
// the user the outcome: a drive ejected leaves the list at once and the
// drawer says "The Korvid drive at <root> can now be removed."; a drive the
// system would not let go of stays, and the error drawer says which and why.
//
// Threading: user-interface thread only; the eject's answer comes back on it.
// Errors: a refusal or a failed eject is written to the worker's error log;
// nothing throws.
// Ownership: the worker belongs to the application and outlives this. An
// answer that arrives after this object is gone is dropped.
#include <functional>
#include <memory>
#include <set>
#include <string>

class IWorker;

class DriveEject {
public:
    using Done = std::function<void(bool ejected, const std::string& reason)>;
    // The system's eject (ui_eject_drive, or a test's stand-in).
    using EjectFunction = std::function<void(const std::wstring& root, Done done)>;
    // Shows one sentence in the drawer.
    using NoticeFunction = std::function<void(const std::string& text)>;

    DriveEject(IWorker* worker, EjectFunction eject, NoticeFunction notice);
    ~DriveEject();

    DriveEject(const DriveEject&) = delete;
    DriveEject& operator=(const DriveEject&) = delete;

    // Ejects the drive at root unless something the window does keeps it
    // busy; a second request for a drive already being ejected is ignored.
    void Start(const std::wstring& root);
    bool IsEjecting(const std::wstring& root) const { return ejecting_.count(root) != 0; }

    // While one is held, the drive's policy is being written: an eject of it
    // is refused.
    class SaveHold {
    public:
        SaveHold(DriveEject& owner, std::wstring root);
        ~SaveHold();
        SaveHold(const SaveHold&) = delete;
        SaveHold& operator=(const SaveHold&) = delete;

    private:
        DriveEject& owner_;
        std::wstring root_;
    };

    static std::string UpdatingMessage(const std::wstring& root);
    static std::string SavingMessage(const std::wstring& root);
    static std::string EjectingMessage(const std::wstring& root);
    static std::string RemovableMessage(const std::wstring& root);
    static std::string FailedMessage(const std::wstring& root, const std::string& reason);

private:
    void Finish(const std::wstring& root, bool ejected, const std::string& reason);

    IWorker* worker_;
    EjectFunction eject_;
    NoticeFunction notice_;
    std::set<std::wstring> ejecting_;
    std::multiset<std::wstring> saving_;
    // Shared with every pending answer, which checks it before touching this.
    std::shared_ptr<bool> alive_;
};

#include "ui/panels/DriveEject.h"

#include <wx/string.h>

#include <cctype>
#include <exception>
#include <utility>

#include "contracts/IWorker.h"

namespace {

std::string Shown(const std::wstring& root) { return std::string(wxString(root).utf8_str()); }

// The system's words end a sentence of the window's own: a tool's message
// ("umount: /media/x: target is busy.") comes with its own full stop and
// line feed.
std::string AsClause(std::string reason) {
    while (!reason.empty() && (std::isspace(static_cast<unsigned char>(reason.back())) || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason.empty() ? "the system refused" : reason;
}

}  // namespace

DriveEject::DriveEject(IWorker* worker, EjectFunction eject, NoticeFunction notice)
    : worker_(worker), eject_(std::move(eject)), notice_(std::move(notice)), alive_(std::make_shared<bool>(true)) {}

DriveEject::~DriveEject() { *alive_ = false; }

std::string DriveEject::UpdatingMessage(const std::wstring& root) {
    return "The Korvid drive at " + Shown(root) +
           " cannot be ejected while it is being updated.  Eject it once the update has finished.";
}

std::string DriveEject::SavingMessage(const std::wstring& root) {
    return "The Korvid drive at " + Shown(root) +
           " cannot be ejected while its policy is being saved.  Eject it once the save has finished.";
}

std::string DriveEject::EjectingMessage(const std::wstring& root) {
    return "The Korvid drive at " + Shown(root) + " is being ejected.";
}

std::string DriveEject::RemovableMessage(const std::wstring& root) {
    return "The Korvid drive at " + Shown(root) + " can now be removed.";
}

std::string DriveEject::FailedMessage(const std::wstring& root, const std::string& reason) {
    return "The Korvid drive at " + Shown(root) + " could not be ejected: " + AsClause(reason) +
           ".  It stays in the list; close what uses it and eject it again.";
}

void DriveEject::Start(const std::wstring& root) {
    if (IsEjecting(root)) {
        return;
    }
    // The window's own knowledge of what it writes: the updater reserves a
    // drive with the worker for the whole of its update.
    if (worker_->IsDriveReserved(root)) {
        worker_->LogError(UpdatingMessage(root));
        return;
    }
    if (saving_.count(root)) {
        worker_->LogError(SavingMessage(root));
        return;
    }
    ejecting_.insert(root);
    const std::shared_ptr<bool> alive = alive_;
    eject_(root, [this, alive, root](bool ejected, const std::string& reason) {
        if (*alive) {
            Finish(root, ejected, reason);
        }
    });
}

void DriveEject::Finish(const std::wstring& root, bool ejected, const std::string& reason) {
    ejecting_.erase(root);
    if (!ejected) {
        worker_->LogError(FailedMessage(root, reason));
        return;
    }
    // The drive leaves the list now rather than when the worker next looks:
    // its record is dropped, and the scan this asks for no longer finds it.
    try {
        worker_->RefreshDrive(root);
    } catch (const std::exception&) {
        // Already gone: the worker saw the volume go first.
    }
    notice_(RemovableMessage(root));
}

DriveEject::SaveHold::SaveHold(DriveEject& owner, std::wstring root) : owner_(owner), root_(std::move(root)) {
    owner_.saving_.insert(root_);
}

DriveEject::SaveHold::~SaveHold() {
    auto it = owner_.saving_.find(root_);
    if (it != owner_.saving_.end()) {
        owner_.saving_.erase(it);
    }
}

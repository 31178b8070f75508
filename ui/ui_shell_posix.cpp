#include "ui/ui_shell.h"

#include <wx/filefn.h>
#include <wx/process.h>
#include <wx/utils.h>

#include <stdexcept>
#include <utility>

namespace {

std::string FailureMessage(const wxString& folder) {
    return "Unable to open folder: " + std::string(folder.utf8_str().data());
}

// xdg-open's exit status when no program for this kind of item is installed.
constexpr int kNoProgramStatus = 3;

// Runs xdg-open on one argument, never through a shell. missing is added to
// the message when no program to open the target is installed.
void StartOpener(const wxString& target, const std::string& message, const std::string& missing,
                 std::function<void(const std::string&)> onFailure);

// Waits for the opener to finish and reports a failed opening; it deletes
// itself once the opener has ended, as the toolkit expects of a detached
// process object.
class OpenerProcess : public wxProcess {
public:
    OpenerProcess(std::string message, std::string missing, std::function<void(const std::string&)> onFailure)
        : message_(std::move(message)), missing_(std::move(missing)), onFailure_(std::move(onFailure)) {}

    void OnTerminate(int, int status) override {
        if (status != 0 && onFailure_) {
            onFailure_(status == kNoProgramStatus ? message_ + missing_ : message_);
        }
        delete this;
    }

private:
    std::string message_;
    std::string missing_;
    std::function<void(const std::string&)> onFailure_;
};

}  // namespace

// xdg-open hands the folder to whatever file browser the desktop prefers.
// The folder goes over as one argument, never through a shell, so no name
// can change what is run.
void ui_open_folder(const std::wstring& folder, std::function<void(const std::string& message)> onFailure) {
    const wxString path(folder);
    const std::string message = FailureMessage(path);
    // The browser reports nothing useful about a folder that is not there.
    if (!wxDirExists(path)) {
        throw std::runtime_error(message);
    }
    StartOpener(path, message, ": no file manager is installed", std::move(onFailure));
}

namespace {

void StartOpener(const wxString& target, const std::string& message, const std::string& missing,
                 std::function<void(const std::string&)> onFailure) {
    const wxString opener = "xdg-open";
    const wchar_t* argv[] = {opener.wc_str(), target.wc_str(), nullptr};
    auto* process = new OpenerProcess(message, missing, std::move(onFailure));
    if (wxExecute(argv, wxEXEC_ASYNC, process) <= 0) {
        // Not started: the process object is ours to delete.
        delete process;
        throw std::runtime_error(message);
    }
}

}  // namespace

void ui_open_document(const std::wstring& file, std::function<void(const std::string& message)> onFailure) {
    const wxString path(file);
    const std::string message = "Unable to open " + std::string(path.utf8_str().data());
    if (!wxFileExists(path)) {
        throw std::runtime_error(message + " (not installed)");
    }
    StartOpener(path, message, ": no program to show it is installed", std::move(onFailure));
}

// Help viewers (yelp, khelpcenter) show man: addresses; without one the
// terminal's man command shows the same page.
void ui_open_manual_page(std::function<void(const std::string& message)> onFailure) {
    const std::string message =
        "Unable to show the manual page: no help viewer is installed; in a terminal, run: man korvid-manager";
    StartOpener("man:korvid-manager", message, std::string(), [onFailure, message](const std::string&) {
        if (onFailure) onFailure(message);
    });
}

const char* ui_quit_menu_label() { return "&Quit\tCtrl+Q"; }

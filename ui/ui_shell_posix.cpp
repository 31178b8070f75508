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

// Waits for the opener to finish and reports a failed opening; it deletes
// itself once the opener has ended, as the toolkit expects of a detached
// process object.
class OpenerProcess : public wxProcess {
public:
    OpenerProcess(std::string message, std::function<void(const std::string&)> onFailure)
        : message_(std::move(message)), onFailure_(std::move(onFailure)) {}

    void OnTerminate(int, int status) override {
        if (status != 0 && onFailure_) {
            onFailure_(message_);
        }
        delete this;
    }

private:
    std::string message_;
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
    const wxString opener = "xdg-open";
    const wchar_t* argv[] = {opener.wc_str(), path.wc_str(), nullptr};
    auto* process = new OpenerProcess(message, std::move(onFailure));
    if (wxExecute(argv, wxEXEC_ASYNC, process) <= 0) {
        // Not started: the process object is ours to delete.
        delete process;
        throw std::runtime_error(message);
    }
}

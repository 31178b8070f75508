#include "ui/ui_shell.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <stdexcept>

void ui_open_folder(const std::wstring& folder)
{
    const wxString path(folder);
    // The browser is started on its own and reports nothing back, so a
    // folder that is not there is caught here.
    bool started = false;
    if (wxDirExists(path)) {
        // The toolkit reports a failed start through its own log popup; this
        // failure goes to the error drawer instead.
        wxLogNull quiet;
        started = wxLaunchDefaultApplication(path);
    }
    if (!started) {
        throw std::runtime_error("Unable to open folder: " + std::string(path.utf8_str().data()));
    }
}

#include "ui/ui_window_icon.h"

#include <wx/icon.h>
#include <wx/log.h>

bool SetKorvidWindowIcon(wxTopLevelWindow& window) {
    // The resource script carries every size; the toolkit picks the ones the
    // title bar and the task bar need. A program built without the resource
    // keeps the default icon: the toolkit's error popup would only say so.
    wxLogNull quiet;
    const wxIconBundle icons("korvidmanager_icon", nullptr);
    if (icons.IsEmpty()) {
        return false;
    }
    window.SetIcons(icons);
    return true;
}

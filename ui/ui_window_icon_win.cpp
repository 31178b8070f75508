#include "ui/ui_window_icon.h"

#include <wx/icon.h>

bool SetKorvidWindowIcon(wxTopLevelWindow& window)
{
    // The resource script carries every size; the toolkit picks the ones the
    // title bar and the task bar need.
    const wxIconBundle icons("korvidmanager_icon", nullptr);
    if (icons.IsEmpty()) {
        return false;
    }
    window.SetIcons(icons);
    return true;
}

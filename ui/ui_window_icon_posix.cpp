/*
 * Loads the icon bundle by name and leaves the window unchanged when it is empty.
 */
#include "ui/ui_window_icon.h"

bool SetKorvidWindowIcon(wxTopLevelWindow& window) {
    const wxIconBundle icons = LoadKorvidWindowIcons("manager_pics");
    if (icons.IsEmpty()) {
        return false;
    }
    window.SetIcons(icons);
    return true;
}

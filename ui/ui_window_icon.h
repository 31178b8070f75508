#pragma once
// The program's window icon.
//
// Threading: user-interface thread only (toolkit images and windows).
// Errors: nothing here throws; a missing or unreadable icon leaves the
// window with the desktop's default icon.

#include <wx/iconbndl.h>
#include <wx/string.h>
#include <wx/toplevel.h>

// Sets the program icon on a top-level window, at every size that can be
// had. Windows: the icon resource "korvidmanager_icon". Linux: the PNG files
// of LoadKorvidWindowIcons("manager_pics"), relative to the working folder
// (start-up makes that the program's folder). Returns whether an icon was set.
bool SetKorvidWindowIcon(wxTopLevelWindow& window);

// Loads "<picturesFolder>/korvid-manager-<size>.png" for each size the
// program ships (16, 32, 48 and 128 pixels). Answers an empty bundle when
// none can be read; sizes that are missing are left out.
wxIconBundle LoadKorvidWindowIcons(const wxString& picturesFolder);

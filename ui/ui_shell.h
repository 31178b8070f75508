#pragma once
// The desktop shell: showing a folder in the desktop's file browser. The one
// place in the window code that hands something to another program.
//
// Threading: user-interface thread; onFailure is called on it too, from the
// toolkit's event loop.
// Errors: every failure carries the message "Unable to open folder: "
// followed by the folder (UTF-8). When the folder is not there or the opener
// cannot be started, ui_open_folder throws it as std::runtime_error; when
// the opener starts but then fails (no file browser on this desktop, for
// one), it arrives later through onFailure, which may be empty.
#include <functional>
#include <string>

void ui_open_folder(const std::wstring& folder, std::function<void(const std::string& message)> onFailure);

#pragma once
// The desktop shell: showing a folder in the desktop's file browser. The one
// place in the window code that hands something to another program.
//
// Threading: user-interface thread. Errors: std::runtime_error "Unable to
// open folder: " followed by the folder, when it does not exist or no file
// browser can be started; the browser itself runs on its own.
#include <string>

void ui_open_folder(const std::wstring& folder);

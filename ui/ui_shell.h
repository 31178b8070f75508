#pragma once
// The desktop shell: showing a folder in the desktop's file browser, a
// document or the manual page in the desktop's viewer. The one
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

// Opens a document (the README) in the desktop's viewer for it, as
// ui_open_folder does a folder; the message starts "Unable to open ".
void ui_open_document(const std::wstring& file, std::function<void(const std::string& message)> onFailure);

// Shows the program's manual page; on a system without manual pages it
// throws std::runtime_error saying where the same text is.
void ui_open_manual_page(std::function<void(const std::string& message)> onFailure);

// The File menu's quit item with the system's own key for it: Ctrl+Q on
// Linux desktops, Alt+F4 on Windows.
const char* ui_quit_menu_label();

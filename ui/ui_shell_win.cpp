#include "ui/ui_shell.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <wx/string.h>

#include <stdexcept>

namespace {

std::string FailureMessage(const std::wstring& folder) {
    return "Unable to open folder: " + std::string(wxString(folder).utf8_str().data());
}

// The shell's own form of the folder: backslashes only, and one at the end.
// A name ending in a backslash can only be a folder, so even if a file took
// the folder's place after the check below, "open" would not run it.
std::wstring ShellFolderPath(const std::wstring& folder) {
    std::wstring path;
    for (wchar_t c : folder) {
        const wchar_t s = c == L'/' ? L'\\' : c;
        // "E:\" + "disc" may come as E:\/disc: one separator is enough, but
        // a leading \\ (a network share) stays.
        if (s == L'\\' && path.size() > 1 && path.back() == L'\\') {
            continue;
        }
        path.push_back(s);
    }
    if (path.empty() || path.back() != L'\\') {
        path.push_back(L'\\');
    }
    return path;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// The shell shows the folder in the user's file browser. ShellExecuteW
// answers at once whether that worked, so onFailure is never needed here.
void ui_open_folder(const std::wstring& folder, std::function<void(const std::string& message)>) {
    const std::string message = FailureMessage(folder);
    const std::wstring path = ShellFolderPath(folder);
    // The browser reports nothing useful about a folder that is not there.
    if (folder.empty() || !IsFolder(path)) {
        throw std::runtime_error(message);
    }
    // No parameters and no working folder: the folder is the only thing
    // handed over. Results above 32 mean success.
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32) {
        throw std::runtime_error(message);
    }
}

void ui_open_document(const std::wstring& file, std::function<void(const std::string& message)>) {
    const std::string message = "Unable to open " + std::string(wxString(file).utf8_str().data());
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw std::runtime_error(message + " (not installed)");
    }
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32) {
        throw std::runtime_error(message + " (no program to open it is installed)");
    }
}

// Windows has no manual pages; the README installed beside the program
// says the same.
void ui_open_manual_page(std::function<void(const std::string& message)>) {
    throw std::runtime_error("The manual page is for Linux; Help > Read me describes the same");
}

// The system closes any window with Alt+F4; the menu names it.
const char* ui_quit_menu_label() { return "E&xit\tAlt+F4"; }

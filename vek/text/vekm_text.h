#pragma once
// ASCII case and blank handling, popping lines and words off a buffer, and
// path splitting and normalisation.
//
// Threading: stateless, callable from any thread. Errors: nothing throws
// (apart from std::bad_alloc).
#include <string>

namespace vekm {

// Only 'A'-'Z' / 'a'-'z' change; every other byte (UTF-8 included) is kept.
std::string str_tolower(const std::string& s);
std::string str_toupper(const std::string& s);
bool str_case_eq(const std::string& a, const std::string& b);

// Space and tab; unless blanks_only, also the bytes 10 to 13.
bool isspace(char c, bool blanks_only);

// For a text that begins with a space or tab: drops the leading and then the
// trailing run of spaces and tabs. Other texts are left as they are. Line
// breaks are not blanks here.
void trim(std::string& s);
std::string trim(const std::string& s);

// Removes and returns the text before the first LF or CR; then drops every LF
// and CR at the buffer's new start. Without a line break the whole buffer is
// returned and the buffer is emptied.
std::string get_first_line(std::string& buffer);
// Skips blanks (space, 9 to 13) and returns the word after them; the buffer
// keeps the blank that ends the word and what follows. A buffer of blanks only
// gives "" and is left unchanged.
std::string get_first_word(std::string& buffer);

// Every run of '/' or '\' becomes one '/', "./" and ".\" components go, and a
// trailing "/." is removed: "C:\\dir\\\\sub\\.\\x" gives "C:/dir/sub/x".
std::string standardize_path(const std::string& path);
std::wstring standardize_path(const std::wstring& path);

// folder and name joined by exactly one '/': separators at the end of folder
// and at the start of name are not doubled (a drive root such as "/media/k/"
// or "E:\" ends in one). An empty folder gives name as it is.
std::string join_path(const std::string& folder, const std::string& name);
std::wstring join_path(const std::wstring& folder, const std::wstring& name);

// Text after the last '/' or '\', unnormalised; "" when it ends with one.
std::string get_file_from_path(const std::string& path);
// standardize_path, then the text after the last '/'.
std::wstring get_file_from_path(const std::wstring& path);
// standardize_path, then the text before the last '/'; "" without a '/'.
std::wstring get_dir_from_path(const std::wstring& path);

}  // namespace vekm

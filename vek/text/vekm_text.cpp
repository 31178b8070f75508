/*
 * Handles text and paths one code unit at a time, without asking the locale or the file system.
 * get_first_line and get_first_word cut what they return off the front of the caller's buffer, so
 * repeated calls walk through it. The path functions share templates for narrow and wide strings.
 * The wide file and folder getters standardize the path first, whereas the narrow
 * get_file_from_path searches the path as given.
 */
#include "vek/text/vekm_text.h"

namespace vekm {
namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

bool IsTrimBlank(char c) { return c == ' ' || c == '\t'; }

// Space and the control blanks 9 to 13.
bool IsWordBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// One walk for narrow and wide paths; Char is char or wchar_t.
template <typename String>
String Standardize(const String& path) {
    using Char = typename String::value_type;
    const Char slash = static_cast<Char>('/');
    String out;
    out.reserve(path.size());
    const size_t n = path.size();
    size_t i = 0;
    while (i < n) {
        const Char c = path[i];
        if (c == static_cast<Char>('.') && i + 1 < n && IsSeparator(static_cast<wchar_t>(path[i + 1]))) {
            i += 2;
            while (i < n && IsSeparator(static_cast<wchar_t>(path[i]))) ++i;
            continue;
        }
        if (IsSeparator(static_cast<wchar_t>(c))) {
            // Looking at the last character written folds a run of separators of either kind into
            // one slash: "a//b" becomes "a/b".
            if (out.empty() || out.back() != slash) out.push_back(slash);
        } else {
            out.push_back(c);
        }
        ++i;
    }
    // A final dot has no separator after it, so the loop has copied it; "a/b/." is cut to "a/b"
    // here.
    if (out.size() > 1 && out[out.size() - 2] == slash && out.back() == static_cast<Char>('.')) {
        out.resize(out.size() - 2);
    }
    return out;
}

}  // namespace

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string str_tolower(const std::string& s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string str_toupper(const std::string& s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Ignores case for ASCII letters only; all other bytes have to match exactly.
bool str_case_eq(const std::string& a, const std::string& b) { return str_toupper(a) == str_toupper(b); }

bool isspace(char c, bool blanks_only) {
    if (IsTrimBlank(c)) return true;
    // Tab, code 9, was already accepted above, so the range starts at 10.
    return !blanks_only && c >= 10 && c <= 13;
}

void trim(std::string& s) {
    // Only texts that begin with a blank are trimmed: the one caller trims
    // HTTP header values, which always start with the blank after the colon.
    if (s.empty() || !IsTrimBlank(s.front())) return;
    size_t begin = 0;
    while (begin < s.size() && IsTrimBlank(s[begin])) ++begin;
    // The lower bound begin stops this walk when the text is all blanks, which then becomes empty.
    size_t end = s.size();
    while (end > begin && IsTrimBlank(s[end - 1])) --end;
    s = s.substr(begin, end - begin);
}

std::string trim(const std::string& s) {
    std::string out(s);
    // out is not const, so this picks the in-place overload, and its rule about the leading blank
    // holds here too.
    trim(out);
    return out;
}

std::string get_first_line(std::string& buffer) {
    const size_t end = buffer.find_first_of("\r\n");
    if (end == std::string::npos) {
        // Without a line break the whole rest counts as the line and the buffer ends up empty; the
        // swap does this without copying.
        std::string line;
        line.swap(buffer);
        return line;
    }
    std::string line = buffer.substr(0, end);
    // Takes the whole run of breaks: "a\r\n\r\nb" returns "a" and leaves "b", so empty lines in
    // between are not reported. A buffer that begins with a break still returns one empty line.
    size_t next = end;
    while (next < buffer.size() && IsLineBreak(buffer[next])) ++next;
    buffer.erase(0, next);
    return line;
}

std::string get_first_word(std::string& buffer) {
    size_t begin = 0;
    while (begin < buffer.size() && IsWordBlank(buffer[begin])) ++begin;
    // A buffer of nothing but blanks is left as it is, and the empty result tells the caller that
    // no word was found.
    if (begin == buffer.size()) return std::string();
    size_t end = begin;
    while (end < buffer.size() && !IsWordBlank(buffer[end])) ++end;
    std::string word = buffer.substr(begin, end - begin);
    // The blank after the word stays for the next call to skip: "GET /x" returns "GET" and leaves
    // " /x".
    buffer.erase(0, end);
    return word;
}

namespace {

template <typename Str>
Str JoinPath(const Str& folder, const Str& name) {
    // The name comes back unchanged here, leading separators included. Past this point joined has
    // at least one character, which back() below needs.
    if (folder.empty()) return name;
    auto isSeparator = [](typename Str::value_type c) { return c == '/' || c == '\\'; };
    // A folder that ends in separators keeps the first of them, so that a
    // Windows drive root keeps its backslash; one without gets a '/'.
    size_t end = folder.size();
    while (end > 1 && isSeparator(folder[end - 1]) && isSeparator(folder[end - 2])) --end;
    // Separators at the front of the name are dropped so that they do not double the folder's own:
    // "a//" and "/b" give "a/b".
    size_t start = 0;
    while (start < name.size() && isSeparator(name[start])) ++start;
    Str joined = folder.substr(0, end);
    if (!isSeparator(joined.back())) joined.push_back('/');
    joined.append(name, start, Str::npos);
    return joined;
}

}  // namespace

std::string join_path(const std::string& folder, const std::string& name) { return JoinPath(folder, name); }

std::wstring join_path(const std::wstring& folder, const std::wstring& name) { return JoinPath(folder, name); }

std::string standardize_path(const std::string& path) { return Standardize(path); }

std::wstring standardize_path(const std::wstring& path) { return Standardize(path); }

std::string get_file_from_path(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    // A path that ends in a separator gives an empty name.
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Standardizing first changes the answer for some paths: "a/b/." gives "b" here, while the narrow
// overload gives ".".
std::wstring get_file_from_path(const std::wstring& path) {
    const std::wstring std_path = standardize_path(path);
    const size_t sep = std_path.rfind(L'/');
    return sep == std::wstring::npos ? std_path : std_path.substr(sep + 1);
}

std::wstring get_dir_from_path(const std::wstring& path) {
    const std::wstring std_path = standardize_path(path);
    const size_t sep = std_path.rfind(L'/');
    // The separator is left out, so "a/b/c" and "a/b/" both give "a/b"; a path without one has no
    // folder part and gives an empty string.
    return sep == std::wstring::npos ? std::wstring() : std_path.substr(0, sep);
}

}  // namespace vekm

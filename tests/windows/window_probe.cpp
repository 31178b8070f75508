// What a Windows program's window shows, read from outside the program: the
// Windows end-to-end check (tests/windows/e2e_wine.sh) runs the real
// korvid-manager.exe under wine and this probe beside it, as AppDriver reads
// the window of the program in the Linux end-to-end tests.
//
//   korvid-window-probe.exe TITLE_PREFIX
//
// For every visible top-level window whose title starts with TITLE_PREFIX:
// a line "window<TAB><title>", then one line "<class><TAB><text>" for each
// visible control in it that has a text (static texts, buttons, check boxes,
// text boxes), in window order. The toolkit's controls are the system's own
// (STATIC, BUTTON, EDIT), so their texts are what the window draws. A text's
// line breaks come out as "\n". Exit status 0 when a window was found, 1 when
// none was.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring TextOf(HWND w) {
    // WM_GETTEXT through SendMessageTimeout: a busy program does not hang the probe.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 2000,
                             &copied)) {
        return std::wstring();
    }
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::string ClassOf(HWND w) {
    wchar_t name[256];
    const int n = GetClassNameW(w, name, 256);
    return Utf8(std::wstring(name, n > 0 ? static_cast<size_t>(n) : 0));
}

std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            out += "\\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A control's label with the "&" of its keyboard mnemonics taken out ("&&"
// shows one "&").
std::string WithoutMnemonics(const std::string& label) {
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size()) ++i;
        out.push_back(label[i]);
    }
    return out;
}

void PrintChildren(HWND parent) {
    // Direct children in z-order (window order), depth first: the order in
    // which the toolkit created them.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        const std::string cls = ClassOf(child);
        std::string text = Utf8(TextOf(child));
        if (cls == "Static" || cls == "Button" || cls == "STATIC" || cls == "BUTTON") text = WithoutMnemonics(text);
        if (!text.empty()) std::printf("%s\t%s\n", cls.c_str(), OneLine(text).c_str());
        PrintChildren(child);
    }
}

struct Search {
    std::wstring prefix;
    std::vector<HWND> found;
};

BOOL CALLBACK OnTopWindow(HWND w, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(w)) return TRUE;
    const std::wstring title = TextOf(w);
    if (title.compare(0, search->prefix.size(), search->prefix) == 0) search->found.push_back(w);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvid-window-probe.exe TITLE_PREFIX\n");
        return 2;
    }
    Search search;
    search.prefix = argv[1];
    EnumWindows(OnTopWindow, reinterpret_cast<LPARAM>(&search));
    for (HWND w : search.found) {
        std::printf("window\t%s\n", OneLine(Utf8(TextOf(w))).c_str());
        PrintChildren(w);
    }
    std::fflush(stdout);
    return search.found.empty() ? 1 : 0;
}

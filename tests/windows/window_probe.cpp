// What a Windows program's window shows, read from outside the program: the
// Windows end-to-end check (tests/windows/e2e_wine.sh) runs the real
// korvid-manager.exe under wine and this probe beside it, as AppDriver reads
// the window of the program in the Linux end-to-end tests.
//
//   korvid-window-probe.exe TITLE_PREFIX
//   korvid-window-probe.exe TITLE_PREFIX --rect TEXT
//   korvid-window-probe.exe TITLE_PREFIX --press LABEL
//   korvid-window-probe.exe TITLE_PREFIX --close
//
// For every visible top-level window whose title starts with TITLE_PREFIX:
// a line "window<TAB><title>", then one line "<class><TAB><text>" for each
// visible control in it that has a text (static texts, buttons, check boxes,
// text boxes), in window order. The toolkit's controls are the system's own
// (STATIC, BUTTON, EDIT), so their texts are what the window draws. A text's
// line breaks come out as "\n". Exit status 0 when a window was found, 1 when
// none was.
//
// --rect prints where the first control showing exactly TEXT is on the
// screen, "<left> <top> <width> <height>", so that a screenshot can be
// checked for the text really being drawn there. --press presses the button
// labelled LABEL with the left mouse button (down, then up): the window's
// buttons act on the button going down. Both exit with 1 when there is no
// such control. --close asks each window found to close, as its close box
// does.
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

std::string Label(HWND w, const std::string& cls) {
    std::string text = Utf8(TextOf(w));
    if (cls == "Static" || cls == "Button" || cls == "STATIC" || cls == "BUTTON") text = WithoutMnemonics(text);
    return text;
}

// The first visible control below parent, depth first, whose text is text.
HWND FindControl(HWND parent, const std::string& text) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        if (OneLine(Label(child, ClassOf(child))) == text) return child;
        if (HWND found = FindControl(child, text)) return found;
    }
    return nullptr;
}

void PrintChildren(HWND parent) {
    // Direct children in z-order (window order), depth first: the order in
    // which the toolkit created them.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        const std::string cls = ClassOf(child);
        const std::string text = Label(child, cls);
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

int PrintRect(HWND control) {
    RECT r;
    if (!GetWindowRect(control, &r)) return 1;
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
}

// Posted, not sent: the probe does not wait for what the press sets off.
int Press(HWND button) {
    RECT r;
    GetClientRect(button, &r);
    const LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
    if (!PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at)) return 1;
    return PostMessageW(button, WM_LBUTTONUP, 0, at) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 2 ? argv[2] : L"";
    const bool withText = mode == L"--rect" || mode == L"--press";
    if (argc < 2 || argc > 4 || (argc == 4 && !withText) || (argc == 3 && mode != L"--close")) {
        std::fprintf(stderr, "usage: korvid-window-probe.exe TITLE_PREFIX [--rect TEXT | --press LABEL | --close]\n");
        return 2;
    }
    Search search;
    search.prefix = argv[1];
    EnumWindows(OnTopWindow, reinterpret_cast<LPARAM>(&search));
    if (mode == L"--close") {
        for (HWND w : search.found) PostMessageW(w, WM_CLOSE, 0, 0);
        return search.found.empty() ? 1 : 0;
    }
    if (argc == 4) {
        const std::string wanted = Utf8(argv[3]);
        for (HWND w : search.found) {
            if (HWND control = FindControl(w, wanted)) {
                return mode == L"--rect" ? PrintRect(control) : Press(control);
            }
        }
        return 1;
    }
    for (HWND w : search.found) {
        std::printf("window\t%s\n", OneLine(Utf8(TextOf(w))).c_str());
        PrintChildren(w);
    }
    std::fflush(stdout);
    return search.found.empty() ? 1 : 0;
}

/*
 * Creates labels, applies sizers and loads pictures for window code. Both picture functions check
 * that the file exists, decode it quietly, and touch the window only once the bitmap is good. Text
 * conversion repairs piece by piece only when converting the whole fails.
 */
#include "ui/ui_widgets.h"

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/log.h>

#include "vek/files/VekFileIO.h"

namespace {

const char kExpandedPic[] = "manager_pics/expanded.png";
const char kCollapsedPic[] = "manager_pics/collapsed.png";

wxBitmap LoadPicture(const wxString& path) {
    wxLogNull quiet;
    wxBitmap bitmap;
    bitmap.LoadFile(path, wxBITMAP_TYPE_ANY);
    return bitmap;
}

}  // namespace

wxColour SystemColour(wxSystemColour which) { return wxSystemSettings::GetColour(which); }

wxString FromUtf8Lenient(const std::string& text) {
    wxString valid = wxString::FromUTF8(text.data(), text.size());
    // Invalid input converts to an empty string, so an empty result from non-empty text leads to
    // the repair below.
    if (!valid.empty() || text.empty()) {
        return valid;
    }
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length, 0 for a byte that cannot start a character. In 61 E2 82,
        // 61 is kept, E2 wants three bytes where two remain, and 82 is no lead: 'a' and two
        // U+FFFD.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            out.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        const wxString one = wxString::FromUTF8(text.data() + i, length);
        if (one.empty()) {
            out.push_back(L'\uFFFD');
            // Stepping one byte, not length, keeps a good character after a bad lead: C3 41
            // becomes U+FFFD and 'A'.
            ++i;
            continue;
        }
        out += one.ToStdWstring();
        i += length;
    }
    return wxString(out);
}

wxStaticText* NewLabel(wxWindow* parent, wxWindowID id, const wxString& text) {
    auto* label = new wxStaticText(parent, id, wxControl::EscapeMnemonics(text));
    label->Wrap(-1);
    return label;
}

void SetAndFit(wxWindow* window, wxSizer* sizer) {
    window->SetSizer(sizer);
    window->Layout();
    sizer->Fit(window);
}

void ScrollingLayout(wxWindow* panel) {
    panel->FitInside();
    panel->Layout();
}

bool SetImageConditional(wxStaticBitmap* bitmap, const wxString& path) {
    if (!VekFileIO::FileExists(path.ToStdWstring())) {
        return false;
    }
    const wxBitmap picture = LoadPicture(path);
    if (!picture.IsOk()) {
        return false;
    }
    bitmap->SetBitmap(picture);
    return true;
}

wxStaticBitmap* LoadImageConditional(wxWindow* parent, wxWindowID id, const wxString& path) {
    if (!VekFileIO::FileExists(path.ToStdWstring())) {
        return nullptr;
    }
    const wxBitmap picture = LoadPicture(path);
    if (!picture.IsOk()) {
        return nullptr;
    }
    return new wxStaticBitmap(parent, id, picture, wxDefaultPosition, wxDefaultSize, 0);
}

void ShowExpandPicture(wxStaticBitmap* bitmap, bool expanded) {
    // When loading fails, the bitmap keeps the picture it had.
    SetImageConditional(bitmap, expanded ? kExpandedPic : kCollapsedPic);
}

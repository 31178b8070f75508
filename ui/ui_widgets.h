#pragma once
// The small pieces every area of the main window builds with: pictures that
// may be missing, labels that show drive and board text as it is, and the
// layout calls a panel needs after its contents changed.
//
// Threading: user-interface thread only (toolkit windows).
// Errors: nothing here throws beyond std::bad_alloc. A picture that is
// missing or cannot be read is left out, without the toolkit's error box.
#include <wx/colour.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/window.h>

#include <string>

wxColour SystemColour(wxSystemColour which);

// Text from the drives and the boards is UTF-8 but not trusted to be valid:
// a board's log may arrive cut in the middle of a character. Bytes that do
// not form a character show as U+FFFD instead of losing the whole text.
wxString FromUtf8Lenient(const std::string& text);

// A static text showing the text as it is: '&' is not a mnemonic here.
wxStaticText* NewLabel(wxWindow* parent, wxWindowID id, const wxString& text);

// Gives the window its sizer and sizes the window to it, so that the
// parent's sizer starts from the window's real minimum size.
void SetAndFit(wxWindow* window, wxSizer* sizer);

// A scrolled panel sizes its scrolling area to its contents, then places them.
void ScrollingLayout(wxWindow* panel);

// Sets the picture when the file exists and can be read; answers whether it
// did.
bool SetImageConditional(wxStaticBitmap* bitmap, const wxString& path);

// A new picture child of parent when the file exists and can be read; null
// otherwise.
wxStaticBitmap* LoadImageConditional(wxWindow* parent, wxWindowID id, const wxString& path);

// The expanded or collapsed picture of a drawer.
void ShowExpandPicture(wxStaticBitmap* bitmap, bool expanded);

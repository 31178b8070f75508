/*
 * Collects the program's PNG icons into one bundle, passing each file through image, bitmap and
 * icon; a failure at one size does not stop the others.
 */
#include "ui/ui_window_icon.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>

namespace {

const int kIconSizes[] = {16, 32, 48, 128};

// Loading a PNG fails without a registered handler. Looking it up first keeps repeated calls from
// adding another; wxImage owns the handler once added, so it is not deleted here.
void EnsurePngHandler() {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
}

}  // namespace

wxIconBundle LoadKorvidWindowIcons(const wxString& picturesFolder) {
    EnsurePngHandler();
    wxIconBundle bundle;
    for (int size : kIconSizes) {
        wxFileName file(picturesFolder, wxString::Format("korvid-manager-%d.png", size));
        if (!file.FileExists()) {
            continue;
        }
        // A damaged file is skipped like a missing one, without the toolkit's
        // error popup.
        wxLogNull quiet;
        wxImage image;
        if (!image.LoadFile(file.GetFullPath(), wxBITMAP_TYPE_PNG) || !image.IsOk()) {
            continue;
        }
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        if (icon.IsOk()) {
            bundle.AddIcon(icon);
        }
    }
    return bundle;
}

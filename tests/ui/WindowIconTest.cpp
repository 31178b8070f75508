/*
 * Checks that the manager's window icon and pictures load from disk at the expected sizes. The
 * icon tests load a bundle from the source tree or from a temporary folder filled with chosen
 * files, and reduce it to a set of widths to compare. The window test also depends on the working
 * folder, which a scoped object changes and restores. The picture test reads PNG files directly
 * and relies on the image handlers that the shared test environment registers.
 */
#include "ui/ui_window_icon.h"

#include "WxTestEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>

#include <set>
#include <string>

namespace {

const std::string kPictures = std::string(KORVID_SOURCE_DIR) + "/resources/manager_pics";

// A set drops repeats, so two icons of one size count once. The square check is what makes the
// width alone enough to name a size.
std::set<int> IconSizes(const wxIconBundle& bundle) {
    std::set<int> sizes;
    for (size_t i = 0; i < bundle.GetIconCount(); ++i) {
        const wxIcon icon = bundle.GetIconByIndex(i);
        EXPECT_EQ(icon.GetWidth(), icon.GetHeight());
        sizes.insert(icon.GetWidth());
    }
    return sizes;
}

// Runs the test from another working folder and comes back afterwards.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path) : previous_(wxGetCwd()) { wxSetWorkingDirectory(path); }
    ~WorkingFolder() { wxSetWorkingDirectory(previous_); }

private:
    wxString previous_;
};

TEST(WindowIcon, ShippedIconsLoadAtEverySize) {
    EXPECT_EQ(IconSizes(LoadKorvidWindowIcons(kPictures)), (std::set<int>{16, 32, 48, 128}));
}

TEST(WindowIcon, MissingOrDamagedSizesAreLeftOutQuietly) {
    korvid_test::TempDir dir;
    dir.write("korvid-manager-32.png", korvid_test::ReadFileBytes(kPictures + "/korvid-manager-32.png"));
    dir.write("korvid-manager-16.png", "not a picture");

    // The buffer catches whatever the loader logs. Its text is copied out first, because
    // SetActiveTarget(previous) then hands the buffer back to be deleted.
    wxLogBuffer* log = new wxLogBuffer;
    wxLog* previous = wxLog::SetActiveTarget(log);
    const wxIconBundle icons = LoadKorvidWindowIcons(dir.path());
    const wxString logged = log->GetBuffer();
    delete wxLog::SetActiveTarget(previous);

    EXPECT_EQ(IconSizes(icons), (std::set<int>{32}));
    EXPECT_TRUE(logged.empty()) << logged.utf8_str().data();

    korvid_test::TempDir empty;
    EXPECT_TRUE(LoadKorvidWindowIcons(empty.path()).IsEmpty());
}

TEST(WindowIcon, WindowTakesTheIconFromThePicturesFolder) {
    korvid_test::TempDir dir;
    dir.write("manager_pics/korvid-manager-48.png", korvid_test::ReadFileBytes(kPictures + "/korvid-manager-48.png"));
    korvid_test::TempDir empty;

    auto* frame = new wxFrame(nullptr, wxID_ANY, "icon");
    {
        // The empty folder comes first, while the frame has no icon, so the one found later can
        // only come from the second folder. Each block restores the working folder before the
        // temporary one is removed.
        WorkingFolder cwd(empty.path());
        EXPECT_FALSE(SetKorvidWindowIcon(*frame));
        EXPECT_TRUE(frame->GetIcons().IsEmpty());
    }
    {
        WorkingFolder cwd(dir.path());
        EXPECT_TRUE(SetKorvidWindowIcon(*frame));
        EXPECT_EQ(IconSizes(frame->GetIcons()), (std::set<int>{48}));
    }
    delete frame;
}

TEST(WindowPictures, ShippedPicturesLoadAtTheirSizes) {
    struct Picture {
        std::string file;
        int size;
    };
    const Picture pictures[] = {
        {kPictures + "/expanded.png", 20},   {kPictures + "/collapsed.png", 20},
        {kPictures + "/question.png", 16},   {kPictures + "/usb.png", 48},
        {kPictures + "/korvid_pcb.png", 48}, {std::string(KORVID_SOURCE_DIR) + "/resources/korvid-manager.png", 256},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.file);
        wxImage image;
        ASSERT_TRUE(image.LoadFile(p.file, wxBITMAP_TYPE_PNG));
        EXPECT_EQ(image.GetSize(), wxSize(p.size, p.size));
        // Transparent corners let the pictures sit on any background colour.
        EXPECT_TRUE(image.HasAlpha());
        EXPECT_EQ(image.GetAlpha(0, 0), 0);
    }
}

}  // namespace

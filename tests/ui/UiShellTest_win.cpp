// The shell on Windows. Only what can be seen without a file browser
// window opening is tested: a folder that is not there, or a file in its
// place (which "open" would run), is refused before the shell is asked.
#include "ui/ui_shell.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Matchers.h"
#include "support/TempDir.h"
#include "vek/text/vekm_utf8.h"

namespace {

TEST(UiShellWinTest, OnlyAFolderThatIsThereGoesToTheShell) {
    korvid_test::TempDir dir;
    const std::string missing = dir.file("gone/disc");
    const std::string file = dir.write("disc", "a file where the folder should be");
    for (const std::string& path : {missing, file, std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_THROW_MSG(ui_open_folder(vekm::str_conv(path), nullptr), "Unable to open folder: " + path);
    }
}

}  // namespace

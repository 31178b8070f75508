// The whole self-update through the real application, in-process: a local
// server holds a control file signed with a key made here, a launcher archive
// and a newer manager whose archive carries a stand-in relaunch program (a
// script that writes down its command line). The launcher archive arrives by
// itself; "Update all" brings the manager down, the window closes itself once
// it is extracted, and the exit starts the relaunch program.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/init.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cerrno>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/MyApp.h"
#include "support/EnvGuard.h"
#include "support/desktop/FindButton.h"
#include "support/desktop/PumpUntil.h"
#include "support/StaticFileServer.h"
#include "support/TempDir.h"
#include "support/ZipFixture.h"
#include "vek/text/vekm_bytes.h"
#include "worker/EnvelopeFixture.h"

namespace {

using korvid_test::EnvGuard;
using korvid_test::PathExists;
using korvid_test::ReadFileBytes;

// No modal box may wait for a user here: a start-up failure fails the test,
// and the other boxes are noted as caption, then text.
class QuietApp : public MyApp {
public:
    std::vector<std::pair<std::string, std::string>> shownMessages;

protected:
    void ShowStartupException(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
    void ShowMessage(const wxString& text, const wxString& caption) override {
        shownMessages.emplace_back(caption.utf8_string(), text.utf8_string());
    }
};

std::string Sha512Hex(const std::string& bytes) {
    return vekm::bin2hex(korvid_test::Digest(EVP_sha512(), bytes).data(), 64);
}

std::string Section(int major, int minor, int build, const std::string& bytes, const std::string& url) {
    std::ostringstream out;
    out << R"({"ver": {"major": )" << major << R"(, "minor": )" << minor << R"(, "build": )" << build
        << R"(}, "sha512": ")" << Sha512Hex(bytes) << R"(", "length": )" << bytes.size() << R"(, "url": ")" << url
        << R"("})";
    return out.str();
}

using korvid_test::FindButton;

bool PumpUntil(const std::function<bool()>& done, long limitMs = 60000) {
    return korvid_test::PumpUntil(done, limitMs);
}

class SelfUpdateTest : public ::testing::Test {
protected:
    // Publishes the control file and the two archives; the manager's archive
    // carries the relaunch program only when asked to.
    void Publish(bool withRelaunchProgram) {
        const std::string launcher = ReadFileBytes(MakeLauncherArchive());
        const std::string manager = ReadFileBytes(MakeManagerArchive(withRelaunchProgram));
        const std::string base = "http://127.0.0.1:" + std::to_string(server_.port()) + "/files/";
        const std::string channel =
            R"({"manager": {"linux_x86": )" + Section(9, 9, 9, manager, base + "korvid_manager_linux.zip") +
            R"(}, "launcher": {"pi": )" + Section(2, 0, 0, launcher, base + "korvid_launcher.zip") + "}}";
        www_.mkdir("updates");
        korvid_test::EnvelopeRecipe envelope;
        envelope.payload = R"({"v1": {"dev": )" + channel + R"(, "stable": )" + channel + "}}";
        korvid_test::WriteEnvelopeZip(www_.file("updates/control.json.pk3"), "control.json",
                                      korvid_test::MakeEnvelope(envelope));
    }

    std::string MakeLauncherArchive() {
        const std::string path = www_.file("files/korvid_launcher.zip");
        www_.mkdir("files");
        korvid_test::MakeZipPython(path, {{"korvid/launcher.txt", "launcher 2.0.0\n"}});
        return path;
    }

    // The relaunch program writes its own path and then each argument on a
    // line of its own.
    std::string MakeManagerArchive(bool withRelaunchProgram) {
        const std::string path = www_.file("files/korvid_manager_linux.zip");
        www_.mkdir("files");
        korvid_test::ZipMember relaunch{"manager_vistaster.exe", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" +
                                                                     argsFile_ + ".part\"\nmv \"" + argsFile_ +
                                                                     ".part\" \"" + argsFile_ + "\"\n"};
        relaunch.unix_mode = 0755;
        std::vector<korvid_test::ZipMember> members{{"manager_pics/readme.txt", "pictures\n"}};
        if (withRelaunchProgram) members.push_back(relaunch);
        korvid_test::MakeZipPython(path, members);
        return path;
    }

    // Starts the application with -d, waits until "Update all" is offered
    // (the launcher archive comes by itself first; while it downloads the
    // button stays disabled), presses it and waits until the window has
    // closed itself.
    void UpdateUntilTheWindowCloses() {
        static char name[] = "korvid-manager";
        static char dev[] = "-d";
        static char* argv[] = {name, dev, nullptr};
        int argc = 2;
        app_ = new QuietApp();
        wxApp::SetInstance(app_);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        started_ = true;
        ASSERT_TRUE(app_->CallOnInit());
        const wxWeakRef<wxWindow> window(app_->GetTopWindow());
        ASSERT_TRUE(window);

        wxButton* updateAll = FindButton(window, "Update all");
        ASSERT_NE(updateAll, nullptr);
        const std::string launcherManifest = data_.file("KorvidCache/manifest.json.txt");
        ASSERT_TRUE(PumpUntil([&] {
            return PathExists(launcherManifest) && updateAll->IsShownOnScreen() && updateAll->IsEnabled();
        })) << "Update all was never offered";
        EXPECT_EQ(ReadFileBytes(data_.file("KorvidCache/korvid_launcher.zip")),
                  ReadFileBytes(www_.file("files/korvid_launcher.zip")));

        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(updateAll);
        updateAll->HandleWindowEvent(press);
        ASSERT_TRUE(PumpUntil([&] { return !window; })) << "the window did not close itself";
    }

    void TearDown() override {
        if (started_) wxEntryCleanup();
    }

    QuietApp* app_ = nullptr;
    korvid_test::TempDir data_;
    korvid_test::TempDir www_;
    const std::string argsFile_ = data_.file("relaunch-args.txt");
    korvid_test::StaticFileServer server_{www_.path()};
    const std::string keyPath_ = data_.write("keys/update.pem", korvid_test::PublicPem(korvid_test::SigningKey()));
    EnvGuard xdg_{"XDG_DATA_HOME", data_.path()};
    EnvGuard updateServer_{"KORVID_UPDATE_SERVER", server_.Address()};
    EnvGuard updateKey_{"KORVID_UPDATE_KEY", keyPath_};
    bool started_ = false;
};

TEST_F(SelfUpdateTest, UpdateAllBringsTheManagerDownClosesTheWindowAndStartsTheRelaunchProgram) {
    Publish(true);
    ASSERT_NO_FATAL_FAILURE(UpdateUntilTheWindowCloses());

    const std::string folder = wxGetCwd().utf8_string();
    const std::string relaunch = data_.file("KorvidCache/update_manager/manager_vistaster.exe");
    struct stat info {};
    ASSERT_EQ(stat(relaunch.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_FALSE(PathExists(argsFile_));

    app_->OnExit();
    ASSERT_TRUE(PumpUntil([&] { return PathExists(argsFile_); }, 10000)) << "the relaunch program never ran";
    EXPECT_EQ(ReadFileBytes(argsFile_), relaunch + "\n-manager_dir\n" + folder + "\n-relaunch_args\n-d\n");
    EXPECT_TRUE(app_->shownMessages.empty());
}

// An update whose archive lacks the relaunch program: the exit says so in a
// box naming the error number, and goes on.
TEST_F(SelfUpdateTest, ARelaunchProgramThatCannotStartIsShownInAMessageBox) {
    Publish(false);
    ASSERT_NO_FATAL_FAILURE(UpdateUntilTheWindowCloses());
    app_->OnExit();
    const std::string expected = "Updater failed to start.  errno is " + std::to_string(ENOENT);
    EXPECT_EQ(app_->shownMessages, (std::vector<std::pair<std::string, std::string>>{{"Error!", expected}}));
}

}  // namespace

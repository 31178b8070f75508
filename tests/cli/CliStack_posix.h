#pragma once
// What korvid talks to, on loopback, for one test: an update server holding
// board software 2.0.0 and a control file signed with a key made for the
// test (offering a manager one build newer), the disc database, two demo
// drives (one with board software 1.0.0), optionally simulated boards, and
// the environment that points the program at all of it, with its data folder
// in a temporary folder. Undone when the object goes.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "support/EnvGuard.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

namespace korvid_test {

class CliStack {
public:
    // launcherBytes: size of the board software's one big file, for tests
    // that must catch an install under way.
    explicit CliStack(size_t launcherBytes = 1000);
    ~CliStack();
    CliStack(const CliStack&) = delete;
    CliStack& operator=(const CliStack&) = delete;

    const std::string& OldDrive() const { return oldDrive_; }
    const std::string& CurrentDrive() const { return currentDrive_; }
    std::string Root(const std::string& drive) const { return drive + "/"; }
    std::string DriveManifest(const std::string& drive) const;
    std::string PolicyText(const std::string& drive) const;
    const TempDir& Dir() const { return dir_; }

    // The envelope on the server signed again by a key korvid does not trust.
    void TamperEnvelope() const;
    // The update server's address becomes one where nothing listens.
    void SilenceUpdateServer();
    // Two boards, 127.0.0.2 and 127.0.0.3, announcing on the board port.
    void StartBoards();
    // Makes the drive's folder read-only by a read-only bind mount over it
    // (needs a private mount namespace); undone by the destructor.
    void MakeReadOnly(const std::string& drive);

    // True when the test runs in the private network and mount namespace
    // that tests/cli/in_private_network.sh makes.
    static bool InPrivateNamespace();

private:
    std::string Publish(const std::vector<std::string>& args) const;
    void MakeDrives();

    TempDir dir_;
    std::string oldDrive_;
    std::string currentDrive_;
    std::unique_ptr<LocalHttpServer> updates_;
    std::unique_ptr<LocalHttpServer> discdb_;
    std::vector<std::unique_ptr<EnvGuard>> env_;
    std::vector<std::string> mounts_;
    pid_t boards_ = -1;
};

}  // namespace korvid_test

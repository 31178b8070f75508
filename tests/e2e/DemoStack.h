#pragma once
// Everything the manager talks to, on loopback, for one end-to-end test: an
// update server holding a launcher archive, a manager update one build newer
// and a control file signed with a key made for the test; the disc and
// player name database; one simulated board; two drives, one of them with an
// older launcher manifest; and the environment that points the program at
// all of it, with its data folder in a temporary folder. Undone when the
// object goes.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "support/BoardPortLock.h"
#include "support/EnvGuard.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

namespace korvid_test {

struct StackOptions {
    // Publish the newer manager build (else the control file names this one).
    bool offerManager = false;
    // The program the published manager update carries.
    std::string managerProgram = KORVID_MANAGER_NEXT;
};

class DemoStack {
public:
    explicit DemoStack(const StackOptions& options);
    ~DemoStack();
    DemoStack(const DemoStack&) = delete;
    DemoStack& operator=(const DemoStack&) = delete;

    const std::string& OldDrive() const { return oldDrive_; }
    const std::string& CurrentDrive() const { return currentDrive_; }
    std::string CacheFile(const std::string& name) const;
    std::string DriveManifest(const std::string& drive) const;
    // A copy of the running program's folder that a manager update may
    // replace: the program and its pictures.
    std::string MakeUserInstall() const;

    // The envelope on the server, signed again over a changed payload
    // without the key: a forgery the program must refuse.
    void TamperEnvelope() const;
    // The server sends the next request for this served file only half way.
    void CutNextDownload(const std::string& servedName) const;
    // The envelope as it was first published, as a cached copy from an
    // earlier run.
    void CacheGoodEnvelope() const;

    static const char kBoardAddress[];

private:
    std::string Publish(const std::vector<std::string>& args) const;
    void MakeLauncherArchive() const;
    void MakeManagerArchive() const;
    void MakeDrives();
    void StartBoard();

    BoardPortLock boardPort_;
    StackOptions options_;
    TempDir dir_;
    std::string served_;
    std::string oldDrive_;
    std::string currentDrive_;
    std::unique_ptr<LocalHttpServer> updates_;
    std::unique_ptr<LocalHttpServer> discdb_;
    std::vector<std::unique_ptr<EnvGuard>> env_;
    pid_t board_ = -1;
};

}  // namespace korvid_test

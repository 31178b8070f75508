// The disc and player ID database step of a running worker, against Python's
// own file server serving the database's two files from a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DiscImageFixtures.h"
#include "WorkerFixture.h"
#include "support/EnvGuard.h"
#include "support/ScriptedPeer.h"
#include "support/StaticFileServer.h"
#include "support/TempDir.h"
#include "worker/IdDatabaseFetch.h"

namespace korvid_test {
namespace {

const char kDiscPath[] = "/ldimage/discids.php";
const char kInvalidJson[] =
    "Got invalid JSON back from server when querying for disc database.  This is probably a server problem.";

class WorkerIdDatabaseTest : public WorkerFixture {
protected:
    // The worker reads the server setting on its own thread: it stops before
    // the setting is put back.
    void TearDown() override { worker.reset(); }

    // What the database step logged: the log without the update control file
    // step's line, which fails in this fixture for want of a cache folder.
    std::vector<std::string> DatabaseLog() {
        std::vector<std::string> lines;
        for (const std::string& line : Log()) {
            if (line != "Could not create Korvid cache folder") lines.push_back(line);
        }
        return lines;
    }

    // Stops the worker and forgets its drive setting and log, for a table
    // case that starts one of its own.
    void Restart() {
        worker.reset();
        env.reset();
        log.clear();
    }

    // Drives are scanned without waiting for the database and named once
    // its first attempt is over: the record then carries what it brought.
    DriveInfo WaitForDatabaseAndDrive(const std::string& name) {
        EXPECT_TRUE(WaitFor([&] { return worker->DiscAndPlayerIDsSuccessfullyLoaded(); }));
        return WaitForDrive(name);
    }

    // A drive "d" with one image whose disc is 7 and whose players are 1
    // and 2, a worker pointed at server, and the image as scanned.
    DiscInfo ScanWithServer(const std::string& server) {
        MakeDrive("d");
        WriteImageV2(dir.file("d/disc/a.ldimg"), R"({"d_id": "7", "p_ids": ["1", "2"]})");
        serverSetting = std::make_unique<EnvGuard>("KORVID_DISCDB_SERVER", server);
        StartWorker({"d"});
        const DriveInfo drive = WaitForDatabaseAndDrive("d");
        EXPECT_EQ(drive.discImages.size(), 1u);
        return drive.discImages.empty() ? DiscInfo() : drive.discImages.front();
    }

    // The database files in a folder of their own; nullopt leaves one out.
    std::string WriteDatabase(const std::optional<std::string>& discs, const std::optional<std::string>& players) {
        db.mkdir("ldimage");
        if (discs) db.write("ldimage/discids.php", *discs);
        if (players) db.write("ldimage/playerids.php", *players);
        return db.path();
    }

    TempDir db;
    std::unique_ptr<EnvGuard> serverSetting;
};

TEST_F(WorkerIdDatabaseTest, ScannedImagesCarryTheDatabaseNames) {
    struct Case {
        const char* name;
        std::string discs;
        std::string players;
        std::string discName;
        std::list<std::string> playerNames;
    };
    const Case cases[] = {
        {"plain",
         R"({"7": "Disc Seven", "8": "Disc Eight"})",
         R"({"1": "Player One", "2": "Player Two"})",
         "Disc Seven",
         {"Player One", "Player Two"}},
        // "x" reads as 0 and is skipped; "07" is 7 again and, later, wins.
        {"keys without digits and repeated numbers",
         R"({"x": "No Number", "7": "Early", "07": "Late"})",
         R"({"1": "P1", "": "Empty Key", "2": "P2"})",
         "Late",
         {"P1", "P2"}},
        {"numbers the database lacks", R"({})", R"({"2": "Only Two"})", "", {"", "Only Two"}},
        {"names beyond ASCII",
         R"({"7": "Drachenh\u00f6hle \u2013 Teil 2"})",
         R"({"1": "\u30d1\u30a4\u30aa\u30cb\u30a2"})",
         "Drachenh\xc3\xb6hle \xe2\x80\x93 Teil 2",
         {"\xe3\x83\x91\xe3\x82\xa4\xe3\x82\xaa\xe3\x83\x8b\xe3\x82\xa2", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        folder.mkdir("ldimage");
        folder.write("ldimage/discids.php", c.discs);
        folder.write("ldimage/playerids.php", c.players);
        StaticFileServer server(folder.path());
        // A fresh worker, drive folder and log for every case.
        Restart();
        const std::string name = std::to_string(&c - cases);
        MakeDrive(name);
        WriteImageV2(dir.file(name + "/disc/a.ldimg"), R"({"d_id": "7", "p_ids": ["1", "2"]})");
        EnvGuard setting("KORVID_DISCDB_SERVER", server.Address());
        StartWorker({name});
        const DriveInfo drive = WaitForDatabaseAndDrive(name);
        ASSERT_EQ(drive.discImages.size(), 1u);
        EXPECT_EQ(drive.discImages.front().discName, c.discName);
        EXPECT_EQ(drive.discImages.front().playerNames, c.playerNames);
        EXPECT_EQ(DatabaseLog(), std::vector<std::string>());
        worker.reset();
    }
}

// The player file is no newer than the disc file: the disc file's validators
// sent along with the player request would make this server answer 304 with
// no body.
TEST_F(WorkerIdDatabaseTest, PlayerNamesArriveWhenBothFilesShareATimeStamp) {
    const std::string folder = WriteDatabase(R"({"7": "Disc Seven"})", R"({"1": "P1", "2": "P2"})");
    const auto when = std::filesystem::last_write_time(folder + "/ldimage/discids.php");
    std::filesystem::last_write_time(folder + "/ldimage/playerids.php", when);
    StaticFileServer server(folder);
    const DiscInfo disc = ScanWithServer(server.Address());
    EXPECT_EQ(disc.discName, "Disc Seven");
    EXPECT_EQ(disc.playerNames, (std::list<std::string>{"P1", "P2"}));
    EXPECT_EQ(DatabaseLog(), std::vector<std::string>());
}

TEST_F(WorkerIdDatabaseTest, FailuresAreLoggedAndLeaveTheNamesEmpty) {
    struct Case {
        const char* name;
        std::optional<std::string> discs;
        std::optional<std::string> players;
        // With "URL" standing for the server's address.
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"disc file missing: the step stops there",
         std::nullopt,
         R"({"1": "P1"})",
         {"Download failed from: URL/ldimage/discids.php"}},
        {"player file missing",
         R"({"7": "Disc Seven"})",
         std::nullopt,
         {"Download failed from: URL/ldimage/playerids.php"}},
        {"disc file not JSON", "<html>oops</html>", R"({"1": "P1"})", {kInvalidJson}},
        {"player file not JSON", R"({"7": "Disc Seven"})", "{\"1\": ", {kInvalidJson}},
        {"a name that is not a string", R"({"7": 7})", R"({"1": "P1"})", {"Unexpected exception: Invalid JSON cast"}},
        {"a root that is not an object",
         R"({"7": "Disc Seven"})",
         R"(["P1"])",
         {"Unexpected exception: Invalid JSON cast"}},
        // Held in memory, so the server's length must not decide how much;
        // the line says why.
        {"disc file beyond 4 MiB",
         R"({"7": "Disc Seven"})" + std::string(4 << 20, ' '),
         R"({"1": "P1"})",
         {std::string("Download failed from: URL/ldimage/discids.php: ") + IdDatabaseFetch::kTooLarge}},
        {"player file beyond 4 MiB",
         R"({"7": "Disc Seven"})",
         R"({"1": "P1"})" + std::string(5 << 20, ' '),
         {std::string("Download failed from: URL/ldimage/playerids.php: ") + IdDatabaseFetch::kTooLarge}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        folder.mkdir("ldimage");
        if (c.discs) folder.write("ldimage/discids.php", *c.discs);
        if (c.players) folder.write("ldimage/playerids.php", *c.players);
        StaticFileServer server(folder.path());
        Restart();
        const std::string name = std::to_string(&c - cases);
        MakeDrive(name);
        WriteImageV2(dir.file(name + "/disc/a.ldimg"), R"({"d_id": "7", "p_ids": ["1"]})");
        EnvGuard setting("KORVID_DISCDB_SERVER", server.Address());
        StartWorker({name});
        const DriveInfo drive = WaitForDatabaseAndDrive(name);
        ASSERT_EQ(drive.discImages.size(), 1u);
        EXPECT_EQ(drive.discImages.front().discName, "");
        EXPECT_EQ(drive.discImages.front().playerNames, (std::list<std::string>{""}));
        std::vector<std::string> expected;
        for (std::string line : c.log) {
            const size_t at = line.find("URL");
            if (at != std::string::npos) line.replace(at, 3, "http://" + server.Address());
            expected.push_back(line);
        }
        EXPECT_EQ(DatabaseLog(), expected);
        worker.reset();
    }
}

TEST_F(WorkerIdDatabaseTest, AnUnreachableServerLogsTheDiscUrlOnly) {
    RefusingPort refusing;
    const std::string address = "127.0.0.1:" + std::to_string(refusing.port());
    const DiscInfo disc = ScanWithServer(address);
    EXPECT_EQ(disc.discName, "");
    EXPECT_EQ(DatabaseLog(), (std::vector<std::string>{"Download failed from: http://" + address + kDiscPath}));
}

TEST_F(WorkerIdDatabaseTest, AnInvalidServerSettingIsLoggedAndScanningGoesOn) {
    const DiscInfo disc = ScanWithServer("not a host");
    EXPECT_EQ(disc.discName, "");
    EXPECT_EQ(
        DatabaseLog(),
        (std::vector<std::string>{"KORVID_DISCDB_SERVER is not a server address (host or host:port): not a host"}));
}

// The worker thread is joined at exit; a database server that accepts and
// then says nothing must not hold the program open until the stall limit.
TEST_F(WorkerIdDatabaseTest, ClosingDuringTheDownloadDoesNotWaitForASilentServer) {
    ScriptedPeer silent;
    serverSetting = std::make_unique<EnvGuard>("KORVID_DISCDB_SERVER", "127.0.0.1:" + std::to_string(silent.port()));
    StartWorker({});
    ASSERT_TRUE(silent.Accept());
    EXPECT_NE(silent.ReadRequestHead().find("GET /ldimage/discids.php HTTP/1.1\r\n"), std::string::npos);
    const uint32_t start = VekTimerUtil::RefreshTimer();
    worker.reset();
    // Not a speed goal: ending only at the stall limit is the fault.
    EXPECT_LT(VekTimerUtil::GetElapsedMs(start), Worker::kDownloadStallLimitMs);
    EXPECT_TRUE(silent.SeesClose());
}

// A server that trickles its answer a byte at a time never stalls the
// download, so the attempt as a whole has a limit: past it the worker gives
// up and says so. The drive does not wait for any of it.
TEST_F(WorkerIdDatabaseTest, AnAttemptPastItsLimitIsAbandonedAndTheDriveDoesNotWait) {
    ScriptedPeer trickle;
    const std::string address = "127.0.0.1:" + std::to_string(trickle.port());
    serverSetting = std::make_unique<EnvGuard>("KORVID_DISCDB_SERVER", address);
    MakeDrive("d");
    WriteImageV2(dir.file("d/disc/a.ldimg"), R"({"d_id": "7", "p_ids": ["1"]})");
    WorkerTiming timing;
    timing.idDatabaseAttemptMs = 3000;
    env = std::make_unique<EnvGuard>("KORVID_DRIVE_ROOTS", dir.file("d"));
    const uint32_t start = VekTimerUtil::RefreshTimer();
    worker = Worker::GetInstance(nullptr, &fileUtil, policyFactory.get(), nullptr, QuietBoardNetwork(), timing);
    ASSERT_TRUE(trickle.Accept());
    trickle.ReadRequestHead();
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{}";
    size_t sent = 0;
    auto trickleUntil = [&](const std::function<bool()>& condition) {
        return WaitFor([&] {
            if (sent < answer.size() && trickle.Send(answer.substr(sent, 1))) ++sent;
            VekTimerUtil::MakeDelay(100);
            return condition();
        });
    };
    EXPECT_TRUE(trickleUntil([&] { return HasDrive("d"); }));
    EXPECT_FALSE(worker->DiscAndPlayerIDsSuccessfullyLoaded()) << "the drive came before the attempt was over";
    EXPECT_LT(VekTimerUtil::GetElapsedMs(start), timing.idDatabaseAttemptMs);
    EXPECT_EQ(Drives()[Root("d")].discImages.front().discName, "");
    EXPECT_TRUE(trickleUntil([&] { return worker->DiscAndPlayerIDsSuccessfullyLoaded(); }));
    EXPECT_EQ(
        DatabaseLog(),
        (std::vector<std::string>{"The disc database server did not send the disc and player names within 3 seconds; "
                                  "they will be fetched again later: http://" +
                                  address + kDiscPath}));
    EXPECT_TRUE(trickle.SeesClose());
}

// The database was not there at start; once it is, the names reach the
// drives already scanned without a restart, whether the retry comes from
// its timer or from a drive going in. A failure repeated by the retries is
// logged once.
TEST_F(WorkerIdDatabaseTest, ARetryNamesTheDrivesScannedWithoutTheDatabase) {
    struct Case {
        const char* name;
        const char* drive;
        uint32_t firstRetryMs;
        uint32_t retryMs;
        bool addDrive;
    };
    const Case cases[] = {
        {"retried by the timer", "timer", 300, 300, false},
        // The first retries come soon and back off, whatever the longest
        // wait between two.
        {"retried soon, then less often", "soon", 300, 3600000, false},
        {"retried when a drive is added", "added", 3600000, 3600000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        TempDir folder;
        folder.mkdir("ldimage");
        StaticFileServer server(folder.path());
        const std::string first = c.drive;
        MakeDrive(first);
        WriteImageV2(dir.file(first + "/disc/a.ldimg"), R"({"d_id": "7", "p_ids": ["1"]})");
        EnvGuard setting("KORVID_DISCDB_SERVER", server.Address());
        EnvGuard roots("KORVID_DRIVE_ROOTS", dir.file(first) + ":" + dir.file(first + "2"));
        WorkerTiming timing;
        timing.idDatabaseFirstRetryMs = c.firstRetryMs;
        timing.idDatabaseRetryMs = c.retryMs;
        worker = Worker::GetInstance(nullptr, &fileUtil, policyFactory.get(), nullptr, QuietBoardNetwork(), timing);
        EXPECT_EQ(WaitForDrive(first).discImages.front().discName, "");
        // Long enough for a few timer retries, all failing alike.
        VekTimerUtil::MakeDelay(1000);
        // The player file first, and the disc file in one step: a retry in
        // between sees the same failure as before, never half a database.
        folder.write("ldimage/playerids.php", R"({"1": "P1"})");
        folder.write("ldimage/discids.tmp", R"({"7": "Disc Seven"})");
        std::filesystem::rename(folder.file("ldimage/discids.tmp"), folder.file("ldimage/discids.php"));
        if (c.addDrive) {
            MakeDrive(first + "2");
            WriteImageV2(dir.file(first + "2/disc/b.ldimg"), R"({"d_id": "7", "p_ids": ["1"]})");
            // Scanned at once, named as soon as the retry it set off is over.
            WaitForDrive(first + "2");
            EXPECT_TRUE(
                WaitFor([&] { return Drives()[Root(first + "2")].discImages.front().discName == "Disc Seven"; }));
        }
        EXPECT_TRUE(WaitFor([&] { return Drives()[Root(first)].discImages.front().discName == "Disc Seven"; }));
        EXPECT_EQ(Drives()[Root(first)].discImages.front().playerNames, (std::list<std::string>{"P1"}));
        EXPECT_EQ(DatabaseLog(),
                  (std::vector<std::string>{"Download failed from: http://" + server.Address() + kDiscPath}));
        worker.reset();
    }
}

TEST_F(WorkerIdDatabaseTest, TheDemoDatabaseNamesTheDemoDrive) {
    StaticFileServer server(KORVID_SOURCE_DIR "/tools/demo-discdb");
    const std::string demo = dir.file("demo");
    ASSERT_EQ(std::system((std::string(KORVID_MAKE_DEMO_DRIVE) + " '" + demo + "' > /dev/null").c_str()), 0);
    serverSetting = std::make_unique<EnvGuard>("KORVID_DISCDB_SERVER", server.Address());
    StartWorker({"demo"});
    const DriveInfo drive = WaitForDatabaseAndDrive("demo");
    std::map<std::wstring, DiscInfo> byFile;
    for (const DiscInfo& disc : drive.discImages) byFile[disc.fileName] = disc;
    ASSERT_EQ(byFile.size(), 5u);
    EXPECT_EQ(byFile[L"starfall_pursuit.ldimg"].discName, "Starfall Pursuit (demo)");
    EXPECT_EQ(byFile[L"starfall_pursuit.ldimg"].playerNames,
              (std::list<std::string>{"Pioneer LD-V1000", "Sony LDP-1450"}));
    EXPECT_EQ(byFile[L"harbor_run.ldimg"].discName, "Harbor Run (demo)");
    EXPECT_EQ(byFile[L"harbor_run.ldimg"].playerNames, (std::list<std::string>{"Pioneer PR-7820"}));
    for (const auto& entry : byFile) EXPECT_FALSE(entry.second.discName.empty());
    EXPECT_EQ(DatabaseLog(), std::vector<std::string>());
}

}  // namespace
}  // namespace korvid_test

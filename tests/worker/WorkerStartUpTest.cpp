// The worker's start-up against servers that answer, but slowly: neither the
// update server nor the disc database server may keep the drives from
// showing, and each start-up fetch ends by its deadline however steadily the
// bytes arrive.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DiscImageFixtures.h"
#include "EnvelopeFixture.h"
#include "WorkerFixture.h"
#include "support/EnvGuard.h"
#include "support/MemoryConfig.h"
#include "support/RealFileUtil.h"
#include "support/ScriptedPeer.h"
#include "support/TempDir.h"
#include "updater/CtrlFile.h"
#include "vek/text/vekm_utf8.h"
#include "vek/threads/VekTimerUtil.h"
#include "worker/Worker.h"

namespace korvid_test {
namespace {

// Sends a byte of its answer each time it is told to, never quick enough
// to finish and never slow enough to stall.
class TricklingServer {
public:
    std::string Address() const { return "127.0.0.1:" + std::to_string(peer_.port()); }
    bool AcceptRequest() {
        if (!peer_.Accept()) return false;
        request_ = peer_.ReadRequestHead();
        return !request_.empty();
    }
    void SendOneByte() {
        if (sent_ < answer_.size() && peer_.Send(answer_.substr(sent_, 1))) ++sent_;
    }
    bool SeesClose() { return peer_.SeesClose(); }
    const std::string& Request() const { return request_; }

private:
    ScriptedPeer peer_;
    const std::string answer_ = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'x');
    size_t sent_ = 0;
    std::string request_;
};

std::string ControlJson(int64_t serial) {
    return "{\"serial\": " + std::to_string(serial) +
           ", \"v1\": {\"dev\": {\"manager\": {}}, \"stable\": {\"manager\": {}}}}";
}

class WorkerStartUpTest : public WorkerFixture {
protected:
    void TearDown() override { worker.reset(); }

    TempDir cache;
    RealFileUtil cacheFileUtil{vekm::FromUTF8ExW(cache.path())};
    MemoryConfig config;
    const std::string keyPath = dir.write("keys/update.pem", PublicPem(SigningKey()));
    EnvGuard key{"KORVID_UPDATE_KEY", keyPath};
};

// Both servers trickle; the drive is there long before either fetch is
// over, and at the deadlines the cached control file and the retry take
// over.
TEST_F(WorkerStartUpTest, SlowServersDoNotHoldTheDrives) {
    EnvelopeRecipe recipe;
    recipe.payload = ControlJson(5);
    WriteEnvelopeZip(cache.file("control.json.pk3"), "control.json", MakeEnvelope(recipe));
    TricklingServer updates;
    TricklingServer discdb;
    EnvGuard updateSetting("KORVID_UPDATE_SERVER", updates.Address());
    EnvGuard discdbSetting("KORVID_DISCDB_SERVER", discdb.Address());
    MakeDrive("d");
    WriteImageV2(dir.file("d/disc/a.ldimg"), R"({"d_id": "7", "p_ids": ["1"]})");
    env = std::make_unique<EnvGuard>("KORVID_DRIVE_ROOTS", dir.file("d"));
    WorkerTiming timing;
    timing.controlFileDeadlineMs = 4000;
    timing.idDatabaseAttemptMs = 4000;
    const uint32_t start = VekTimerUtil::RefreshTimer();
    worker = Worker::GetInstance(&config, &cacheFileUtil, policyFactory.get(), nullptr, QuietBoardNetwork(), timing);

    ASSERT_TRUE(updates.AcceptRequest());
    EXPECT_NE(updates.Request().find("GET /updates/control.json.pk3 HTTP/1.1\r\n"), std::string::npos);
    ASSERT_TRUE(discdb.AcceptRequest());
    auto trickleUntil = [&](const std::function<bool()>& condition) {
        return WaitFor([&] {
            updates.SendOneByte();
            discdb.SendOneByte();
            VekTimerUtil::MakeDelay(100);
            return condition();
        });
    };
    EXPECT_TRUE(trickleUntil([&] { return HasDrive("d"); }));
    EXPECT_LT(VekTimerUtil::GetElapsedMs(start), timing.controlFileDeadlineMs) << "the drive waited for the network";
    EXPECT_EQ(worker->GetCtrlFileInstance(), nullptr);
    EXPECT_FALSE(worker->DiscAndPlayerIDsSuccessfullyLoaded());

    EXPECT_TRUE(trickleUntil([&] { return worker->DiscAndPlayerIDsSuccessfullyLoaded(); }));
    // Not a speed goal: a fetch that ends only at the stall limit, or never,
    // is the fault.
    EXPECT_LT(VekTimerUtil::GetElapsedMs(start), Worker::kDownloadStallLimitMs);
    ASSERT_NE(worker->GetCtrlFileInstance(), nullptr);
    EXPECT_EQ(static_cast<const CtrlFile*>(worker->GetCtrlFileInstance())->GetStamp().serial, 5);
    const std::vector<std::string>& lines = Log();
    const std::vector<std::string> expected = {
        "The update server did not send the update control file within 4 seconds: http://" + updates.Address() +
            "/updates/control.json.pk3",
        "The disc database server did not send the disc and player names within 4 seconds; they will be fetched "
        "again later: http://" +
            discdb.Address() + "/ldimage/discids.php",
    };
    for (const std::string& line : expected) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << ::testing::PrintToString(lines);
    }
    EXPECT_TRUE(updates.SeesClose());
    EXPECT_TRUE(discdb.SeesClose());
    EXPECT_TRUE(HasDrive("d"));
}

// Closing while the control file trickles in does not wait for it.
TEST_F(WorkerStartUpTest, ClosingDuringASlowControlFileDoesNotWaitForIt) {
    TricklingServer updates;
    EnvGuard updateSetting("KORVID_UPDATE_SERVER", updates.Address());
    EnvGuard discdbSetting("KORVID_DISCDB_SERVER", "127.0.0.1:1");
    worker = Worker::GetInstance(&config, &cacheFileUtil, policyFactory.get(), nullptr, QuietBoardNetwork());
    ASSERT_TRUE(updates.AcceptRequest());
    updates.SendOneByte();
    const uint32_t start = VekTimerUtil::RefreshTimer();
    worker.reset();
    EXPECT_LT(VekTimerUtil::GetElapsedMs(start), Worker::kDownloadStallLimitMs);
    EXPECT_TRUE(updates.SeesClose());
}

}  // namespace
}  // namespace korvid_test

// Boards on the network and the board link, through a running worker on real
// loopback sockets: simulated boards announce themselves from 127.0.0.2 and
// 127.0.0.3 to a broadcast port of the test's own and take the link on a
// port of their own. The worker ages boards by a clock the test steps; every
// read of it is counted, so a test waits for whole discovery passes instead
// of sleeping.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "WorkerFixture.h"
#include "support/BoardPortLock.h"
#include "support/ScriptedPeer.h"
#include "tools/SimulatedBoard.h"

namespace korvid_test {
namespace {

const char kFirst[] = "127.0.0.2";
const char kSecond[] = "127.0.0.3";
// What the worker logs when another program holds the broadcast port.
std::string NoBroadcasts(uint16_t port) {
    return "Unable to start listening for Korvid board broadcasts.  I won't be able to see any Korvid boards on "
           "the network.  Another program holds UDP port " +
           std::to_string(port) +
           " (a second Korvid Manager, perhaps of another user, or other software for Korvid boards).";
}

class WorkerBoardsTest : public WorkerFixture {
protected:
    void Start(const std::vector<std::string>& drives = {}) {
        const uint16_t announcePort = FreeUdpPort();
        first = std::make_unique<SimulatedBoard>(kFirst, 0, announcePort);
        second = std::make_unique<SimulatedBoard>(kSecond, first->LinkPort(), announcePort);
        BoardNetwork network;
        network.broadcastPort = announcePort;
        network.linkPort = first->LinkPort();
        network.clock = [this] {
            // Counted before the value is read: a read counted after a
            // change of the time sees the new time.
            ++clockReads;
            return now.load();
        };
        StartWorker(drives, network);
        // The receiver is open before the first pass; an announcement sent
        // earlier would find no one listening.
        ASSERT_TRUE(WaitFor([&] { return clockReads > 0; })) << "the worker never scanned";
    }

    // Lets `passes` whole discovery passes run with the clock at `time`. The
    // worker reads the clock once per pass, after taking its datagram; the
    // read after the last of them shows that it has finished.
    void PassesAt(uint32_t time, uint32_t passes = 1) {
        now = time;
        const uint32_t seen = clockReads;
        ASSERT_TRUE(WaitFor([&] { return clockReads >= seen + passes + 1; })) << "the discovery passes stopped";
    }

    uint32_t Changes() { return worker->GetKorvidIpAddressesChangeCount(); }

    // Selects the board and takes the link the worker opens to it.
    void Link(SimulatedBoard& board) {
        worker->AttachToKorvidDevice(board.Address());
        ASSERT_TRUE(board.Accept(kWaitMs)) << "the worker never linked to " << board.Address();
    }

    // Board log text collected until it ends with `ending`.
    std::string LogUntil(const std::string& ending) {
        std::string got;
        EXPECT_TRUE(WaitFor([&] {
            got += worker->GetKorvidDeviceLog();
            return got.size() >= ending.size() && got.compare(got.size() - ending.size(), ending.size(), ending) == 0;
        })) << "the log holds only: "
            << got;
        return got;
    }

    std::atomic<uint32_t> now{1000};
    std::atomic<uint32_t> clockReads{0};
    std::unique_ptr<SimulatedBoard> first;
    std::unique_ptr<SimulatedBoard> second;
};

TEST_F(WorkerBoardsTest, TwoAnnouncementsAddOneBoardAndALaterOneOnlyRefreshesIt) {
    Start();
    ASSERT_TRUE(first->Announce());
    ASSERT_TRUE(first->Announce());
    PassesAt(1000);
    EXPECT_EQ(worker->EnumerateKorvidIpAddresses(), (BoardAddressMap{{kFirst, 1000}}));
    EXPECT_EQ(Changes(), 1u);

    ASSERT_TRUE(first->Announce());
    PassesAt(3000);
    EXPECT_EQ(worker->EnumerateKorvidIpAddresses(), (BoardAddressMap{{kFirst, 3000}}));
    EXPECT_EQ(Changes(), 1u);
}

TEST_F(WorkerBoardsTest, OnlyTheExactThirteenByteAnnouncementIsABoard) {
    const std::vector<std::string> wrong = {
        "KorvidWrappe",                      // 12 bytes
        std::string("KorvidWrapper\0", 14),  // with a terminator
        "KorvidWrapper\n",
        "korvidwrapper",
        "",
    };
    Start();
    for (const std::string& payload : wrong) ASSERT_TRUE(second->Announce(payload));
    ASSERT_TRUE(first->Announce());
    PassesAt(1000);
    EXPECT_EQ(worker->EnumerateKorvidIpAddresses(), (BoardAddressMap{{kFirst, 1000}}));
    EXPECT_EQ(Changes(), 1u);
}

TEST_F(WorkerBoardsTest, ABoardSilentFor5000MsStaysAndAt5001MsGoesAlsoAcrossTheClockWrap) {
    Start();
    uint32_t changes = 0;
    for (const uint32_t heard : {1000u, 0xFFFFF000u}) {
        SCOPED_TRACE(heard);
        ASSERT_TRUE(first->Announce());
        PassesAt(heard);
        EXPECT_EQ(worker->EnumerateKorvidIpAddresses(), (BoardAddressMap{{kFirst, heard}}));
        EXPECT_EQ(Changes(), ++changes);

        PassesAt(heard + 5000);
        EXPECT_EQ(worker->EnumerateKorvidIpAddresses().count(kFirst), 1u);
        EXPECT_EQ(Changes(), changes);

        PassesAt(heard + 5001);
        EXPECT_TRUE(worker->EnumerateKorvidIpAddresses().empty());
        EXPECT_EQ(Changes(), ++changes);
    }
}

// Boards announce more often than passes run: what waited in the queue is
// not taken for fresh news of a board that has fallen silent since.
TEST_F(WorkerBoardsTest, AnnouncementsThatPiledUpDoNotKeepASilentBoardAlive) {
    Start();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(first->Announce());
    ASSERT_TRUE(second->Announce());
    PassesAt(1000);
    EXPECT_EQ(worker->EnumerateKorvidIpAddresses(), (BoardAddressMap{{kFirst, 1000}, {kSecond, 1000}}));
    PassesAt(6001);
    EXPECT_TRUE(worker->EnumerateKorvidIpAddresses().empty());
}

TEST_F(WorkerBoardsTest, TheSelectedBoardsTextStreamsIntoTheLogAndReadingEmptiesIt) {
    Start();
    ASSERT_TRUE(first->Announce());
    PassesAt(1000);
    Link(*first);
    ASSERT_TRUE(first->Send("booting\n"));
    // A character cut between two sends arrives whole in the end.
    ASSERT_TRUE(first->Send("disc \xC3"));
    ASSERT_TRUE(first->Send("\xA9tat ok\n"));
    EXPECT_EQ(LogUntil("ok\n"), "booting\ndisc \xC3\xA9tat ok\n");
    EXPECT_EQ(worker->GetKorvidDeviceLog(), "");
}

TEST_F(WorkerBoardsTest, ARequestedBoardIsLinkedOnlyOnceItHasAnnouncedItself) {
    Start();
    worker->AttachToKorvidDevice(kFirst);
    // A whole pass, and the link attempts of every pass in between.
    PassesAt(1000);
    EXPECT_FALSE(first->Accept(0));

    ASSERT_TRUE(first->Announce());
    PassesAt(1000);
    EXPECT_TRUE(first->Accept(kWaitMs));
}

TEST_F(WorkerBoardsTest, TheLinkedBoardAgeingOutDropsTheLinkAndItComesBackWithTheBoard) {
    Start();
    ASSERT_TRUE(first->Announce());
    PassesAt(1000);
    Link(*first);

    PassesAt(6001);
    EXPECT_TRUE(worker->EnumerateKorvidIpAddresses().empty());
    EXPECT_TRUE(first->ViewerLeft(kWaitMs));

    // Linked again only because the link's address was cleared as well.
    ASSERT_TRUE(first->Announce());
    PassesAt(7000);
    EXPECT_TRUE(first->Accept(kWaitMs));
}

TEST_F(WorkerBoardsTest, ALinkTheBoardClosesKeepsItsTextAndComesBackWhenTheBoardAcceptsAgain) {
    Start({"usb"});
    ASSERT_TRUE(first->Announce());
    PassesAt(1000);
    Link(*first);
    ASSERT_TRUE(first->Send("before the close\n"));
    first->StopListening();
    first->CloseLink();
    EXPECT_EQ(LogUntil("close\n"), "before the close\n");

    // The board refuses every new link now; the worker keeps trying without
    // holding drive scanning back.
    MakeDrive("usb");
    WaitForDrive("usb");

    ASSERT_TRUE(first->Listen());
    ASSERT_TRUE(first->Accept(kWaitMs));
    ASSERT_TRUE(first->Send("after\n"));
    EXPECT_EQ(LogUntil("after\n"), "after\n");
}

TEST_F(WorkerBoardsTest, LinkingToAnotherBoardReplacesTheLinkAndEmptiesTheLog) {
    Start();
    ASSERT_TRUE(first->Announce());
    ASSERT_TRUE(second->Announce());
    PassesAt(1000);
    Link(*first);
    ASSERT_TRUE(first->Send("from the first board\n"));

    Link(*second);
    // The connect and the emptying happen in one pass, before the next one.
    PassesAt(1000);
    EXPECT_TRUE(first->ViewerLeft(kWaitMs));
    ASSERT_TRUE(second->Send("from the second board\n"));
    EXPECT_EQ(LogUntil("second board\n"), "from the second board\n");
}

TEST_F(WorkerBoardsTest, ATakenBroadcastPortIsReportedOnceAndDrivesAreStillScanned) {
    HeldUdpPort taken;
    BoardNetwork network;
    network.broadcastPort = taken.port();
    MakeDrive("usb");
    StartWorker({"usb", "later"}, network);
    WaitForDrive("usb");
    // Another scanning pass or more.
    MakeDrive("later");
    WaitForDrive("later");
    EXPECT_EQ(CountLog(NoBroadcasts(taken.port())), 1u);
    EXPECT_TRUE(worker->EnumerateKorvidIpAddresses().empty());
}

TEST(WorkerBoardsDefaultTest, TheProgramListensForBoardsOnUdpPort2023) {
    // Held here, or by someone else already: either way the worker cannot
    // have it.
    BoardPortLock turn;
    HeldUdpPort port2023(2023);
    auto worker = Worker::GetInstance(nullptr, nullptr, nullptr, nullptr);
    // Start-up may log download failures too; this message comes first.
    std::vector<std::string> log;
    EXPECT_TRUE(WaitFor([&] {
        for (std::string& line : worker->GetErrorLog()) log.push_back(line);
        return !log.empty();
    }));
    EXPECT_EQ(log.front(), NoBroadcasts(2023));
}

}  // namespace
}  // namespace korvid_test

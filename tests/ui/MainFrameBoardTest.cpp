// The window over the real worker and selection facade, with simulated
// boards announcing themselves and streaming their log on loopback sockets,
// as a user with boards on the network sees it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "MainFrameFixture.h"
#include "support/EnvGuard.h"
#include "support/ScriptedPeer.h"
#include "support/TempDir.h"
#include "tools/SimulatedBoard.h"
#include "vek/threads/VekTimerUtil.h"
#include "worker/Worker.h"

namespace {

using korvid_test::ClickOn;
using korvid_test::Utf8;

constexpr uint32_t kWaitMs = 15000;

class MainFrameBoardTest : public korvid_test::MainFrameFixture {
protected:
    void SetUp() override {
        MainFrameFixture::SetUp();
        // No drives: candidate roots that do not exist.
        env_ = std::make_unique<korvid_test::EnvGuard>("KORVID_DRIVE_ROOTS", dir_.file("none"));
        const uint16_t announcePort = korvid_test::FreeUdpPort();
        first_ = std::make_unique<SimulatedBoard>("127.0.0.2", 0, announcePort);
        second_ = std::make_unique<SimulatedBoard>("127.0.0.3", first_->LinkPort(), announcePort);
        BoardNetwork network;
        network.broadcastPort = announcePort;
        network.linkPort = first_->LinkPort();
        // Time stands still for the worker's boards: none ages out, however
        // slow the machine.
        network.clock = [this] {
            ++scans_;
            return uint32_t{1000};
        };
        realWorker_ = Worker::GetInstance(nullptr, nullptr, nullptr, nullptr, network);
        realManager_ = Manager::CreateInstance(realWorker_.get());
        workerService_ = realWorker_.get();
        managerService_ = realManager_.get();
        ASSERT_TRUE(Until([&] { return scans_ > 0; })) << "the worker never scanned";
    }

    void TearDown() override {
        // The window goes first, then the facade, then the worker's thread.
        MainFrameFixture::TearDown();
        realManager_.reset();
        realWorker_.reset();
    }

    static bool Until(const std::function<bool()>& condition) {
        const uint32_t start = VekTimerUtil::RefreshTimer();
        while (!condition()) {
            if (VekTimerUtil::GetElapsedMs(start) > kWaitMs) return false;
            VekTimerUtil::MakeDelay(2);
        }
        return true;
    }

    // Polling passes of the window until it shows this board log.
    bool LogShows(const std::string& text) {
        auto& frame = Frame();
        return Until([&] {
            frame.Pass();
            return Utf8(frame.m_deviceLogText->GetValue()) == text;
        });
    }

    korvid_test::TempDir dir_;
    std::unique_ptr<korvid_test::EnvGuard> env_;
    std::atomic<uint32_t> scans_{0};
    std::unique_ptr<SimulatedBoard> first_;
    std::unique_ptr<SimulatedBoard> second_;
    std::shared_ptr<IWorker> realWorker_;
    std::shared_ptr<IManager> realManager_;
};

TEST_F(MainFrameBoardTest, ASimulatedBoardIsListedAndItsLogStreamsIntoTheSelectedPanel) {
    ASSERT_TRUE(first_->Announce());
    ASSERT_TRUE(second_->Announce());
    ASSERT_TRUE(Until([&] { return realManager_->GetKorvidIpInfo().size() == 2; }));
    auto& frame = Frame();
    frame.Pass();
    const auto entries = SideBar();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].texts, std::vector<std::string>{"127.0.0.2"});
    EXPECT_EQ(entries[1].texts, std::vector<std::string>{"127.0.0.3"});

    ClickOn(SideBarPanel(1));
    frame.Pass();
    EXPECT_TRUE(SideBar()[1].highlighted);
    EXPECT_TRUE(frame.m_deviceLogPanel->IsShown());
    ASSERT_TRUE(second_->Accept(kWaitMs)) << "the worker never linked to the selected board";

    // "é" cut between two sends: the window waits for the rest of it.
    ASSERT_TRUE(second_->Send("disc loaded\nstatus: \xC3"));
    EXPECT_TRUE(LogShows("disc loaded\nstatus: "));
    ASSERT_TRUE(second_->Send("\xA9tat pr\xC3\xAAt\n"));
    EXPECT_TRUE(LogShows("disc loaded\nstatus: \xC3\xA9tat pr\xC3\xAAt\n"));
}

}  // namespace

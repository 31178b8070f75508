/*
 * Checks a worker's error log and its destruction, both once start-up has finished and straight
 * after creation, polling for the end of start-up because that runs on the worker's own thread.
 */
#include <gtest/gtest.h>

#include <functional>

#include "vek/threads/VekTimerUtil.h"
#include "worker/Worker.h"

namespace {

// On a free broadcast port of its own: tests run side by side.
std::shared_ptr<IWorker> MakeWorker() {
    BoardNetwork network;
    network.broadcastPort = 0;
    return Worker::GetInstance(nullptr, nullptr, nullptr, nullptr, network);
}

// The condition is tested before the clock, so one that already holds returns true without a
// delay, even with a timeout of 0.
bool WaitFor(const std::function<bool()>& condition, uint32_t timeoutMs = 5000) {
    uint32_t start = VekTimerUtil::RefreshTimer();
    while (!condition()) {
        if (VekTimerUtil::GetElapsedMs(start) > timeoutMs) return false;
        VekTimerUtil::MakeDelay(1);
    }
    return true;
}

TEST(WorkerTest, ErrorLogComesBackInOrderAndIsEmptiedByReading) {
    auto worker = MakeWorker();
    // Start-up may log too, so it must be over before the log is drained, or its lines could mix
    // with the two below.
    ASSERT_TRUE(WaitFor([&] { return worker->DiscAndPlayerIDsSuccessfullyLoaded(); }));
    worker->GetErrorLog();  // whatever start-up logged
    worker->LogError("first");
    worker->LogError("second");
    EXPECT_EQ(worker->GetErrorLog(), (std::list<std::string>{"first", "second"}));
    EXPECT_TRUE(worker->GetErrorLog().empty());
}

TEST(WorkerTest, StartUpStepsFinishAndDestructionJoinsTheThread) {
    auto worker = MakeWorker();
    EXPECT_TRUE(WaitFor([&] { return worker->DiscAndPlayerIDsSuccessfullyLoaded(); }));
    uint32_t start = VekTimerUtil::RefreshTimer();
    worker.reset();
    // The loop sleeps 1 ms per pass, so the join is quick.
    EXPECT_LT(VekTimerUtil::GetElapsedMs(start), 1000u);
}

TEST(WorkerTest, DestroyingAtOnceAfterCreationDoesNotHang) {
    // No wait for start-up here, so destruction can overlap it; repeating varies the timing.
    for (int i = 0; i < 20; ++i) MakeWorker().reset();
}

}  // namespace

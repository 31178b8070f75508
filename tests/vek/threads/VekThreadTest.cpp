/*
 * Exercises the counted mutex with its guard, the thread calls and the millisecond timer helpers.
 * LockCount makes the nesting visible: a guard adds one hold when made and gives it back when it
 * is destroyed or shut down. The thread tests create a thread, sleep briefly and then wait for its
 * handle, while wrap and cut-off of the clock are checked with fixed numbers.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "support/Matchers.h"
#include "vek/threads/VekThreadMutex.h"
#include "vek/threads/VekThreadMutexSafe.h"
#include "vek/threads/VekTimer.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/threads/vek_thread.h"

namespace {

TEST(VekThreadMutexTest, InitTwiceAndShutdownTwiceLeaveStateAlone) {
    auto m = VekThreadMutex::GetInstance();
    // GetInstance hands out a mutex that is already initialised, so Init has nothing to do and
    // returns false; after a shutdown it returns true again.
    EXPECT_FALSE(m->Init());
    EXPECT_TRUE(m->IsInitialised());
    m->Shutdown();
    m->Shutdown();
    EXPECT_FALSE(m->IsInitialised());
    EXPECT_TRUE(m->Init());
}

TEST(VekThreadMutexTest, UnlockWithoutHoldFailsAndExThrows) {
    auto m = VekThreadMutex::GetInstance();
    EXPECT_FALSE(m->Unlock());
    EXPECT_THROW_MSG(m->UnlockEx(), "Mutex unlock failed");
    EXPECT_EQ(m->LockCount(), 0);
}

TEST(VekThreadMutexTest, ShutDownMutexRefusesEveryKindOfLock) {
    auto m = VekThreadMutex::GetInstance();
    m->Shutdown();
    EXPECT_FALSE(m->Lock());
    EXPECT_THROW_MSG(m->LockEx(), "Mutex lock failed");
    EXPECT_EQ(VekThreadMutexSafe::SafeLock(m.get()), nullptr);
    EXPECT_THROW_MSG(VekThreadMutexSafe::SafeLockEx(m.get()), "Safe mutex lock failed");
}

void* TryLockFromOtherThread(void* arg) {
    auto* m = static_cast<VekThreadMutex*>(arg);
    // The guard goes when the function returns, so a finished thread has both taken and released
    // the lock.
    auto guard = VekThreadMutexSafe::SafeLockEx(m);
    return nullptr;
}

TEST(VekThreadMutexTest, NestedGuardsReleaseOnlyWhenBothAreGone) {
    auto m = VekThreadMutex::GetInstance();
    auto outer = VekThreadMutexSafe::SafeLockEx(m.get());
    {
        auto inner = VekThreadMutexSafe::SafeLockEx(m.get());
        EXPECT_EQ(m->LockCount(), 2);
    }
    EXPECT_EQ(m->LockCount(), 1);

    // Another thread blocks while the outer guard lives and gets through once
    // it is dropped.
    vek_thread_handle h{};
    ASSERT_TRUE(vek_create_thread(&h, TryLockFromOtherThread, m.get()));
    // Gives the thread time to reach the lock. If it is late the count is still 1, so a slow
    // machine cannot fail the check below.
    VekTimerUtil::MakeDelay(20);
    EXPECT_EQ(m->LockCount(), 1);
    outer.reset();
    EXPECT_TRUE(vek_wait_thread(h));
    EXPECT_EQ(m->LockCount(), 0);
}

TEST(VekThreadMutexTest, GuardShutdownGivesHoldBackOnce) {
    auto m = VekThreadMutex::GetInstance();
    auto guard = VekThreadMutexSafe::SafeLockEx(m.get());
    guard->Shutdown();
    EXPECT_EQ(m->LockCount(), 0);
    EXPECT_FALSE(guard->HoldsLock());
    // The guard no longer holds anything, so destroying it must not unlock a second time.
    guard.reset();
    EXPECT_EQ(m->LockCount(), 0);
}

void* Nothing(void*) { return nullptr; }

TEST(VekThreadTest, WaitOnFinishedThreadReturnsAtOnce) {
    vek_thread_handle h{};
    ASSERT_TRUE(vek_create_thread(&h, Nothing, nullptr));
    VekTimerUtil::MakeDelay(10);
    EXPECT_TRUE(vek_wait_thread(h));
}

TEST(VekTimerUtilTest, ElapsedIsCorrectAcrossTheWrap) {
    // Unsigned subtraction wraps: 6 steps from 4294967290 to 2^32 and 10 more make 16.
    EXPECT_EQ(VekTimerUtil::ElapsedBetween(4294967290u, 10u), 16u);
    EXPECT_EQ(VekTimerUtil::ElapsedBetween(5u, 5u), 0u);
}

TEST(VekTimerUtilTest, TicksAreCutToTheLowThirtyTwoBits) {
    const double nsFactor = 1000.0 / 1e9;
    // The factor is 1e-6 milliseconds per nanosecond, so this is 1.999999 and is cut, not rounded,
    // to 1.
    EXPECT_EQ(VekTimerUtil::TicksToMs(1999999, nsFactor), 1u);
    // 2^32 ms + 7.5 ms worth of nanoseconds wraps to 7 (the factor is a
    // double, so whole milliseconds may land a hair below).
    EXPECT_EQ(VekTimerUtil::TicksToMs((4294967296LL + 7) * 1000000LL + 500000, nsFactor), 7u);
}

TEST(VekTimerUtilTest, DelayAdvancesTheClock) {
    uint32_t start = VekTimerUtil::RefreshTimer();
    VekTimerUtil::MakeDelay(30);
    uint32_t elapsed = VekTimerUtil::GetElapsedMs(start);
    EXPECT_GE(elapsed, 29u);
    VekTimer t;
    EXPECT_LT(t.GetElapsedMs(t.GetCurValMs()), 1000u);
}

TEST(VekTimerUtilTest, RandomNumbersFollowTheClassicRuntimeRange) {
    EXPECT_LE(VekTimerUtil::GetRandNum32(), 32767u);
    (void)VekTimerUtil::GetRandNum64();
}

}  // namespace

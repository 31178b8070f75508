#pragma once
// What the process tests of every platform do with a child: make the
// process object, wait for the child's end, read what it wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "vek/process/VekProcess.h"
#include "vek/threads/VekTimerUtil.h"

namespace korvid_test {

inline std::shared_ptr<IVekProcess> NewProcess() {
    auto p = VekProcess::GetInstance();
    EXPECT_TRUE(p);
    return p;
}

inline VekProcess* Concrete(const std::shared_ptr<IVekProcess>& p) { return static_cast<VekProcess*>(p.get()); }

// Waits for the child without limit and returns its exit code.
inline uint32_t WaitExit(IVekProcess& p) {
    uint32_t code = 12345;
    EXPECT_EQ(1, p.Wait(&code, VEK_WAIT_INFINITE));
    return code;
}

// Drains standard output until it holds `expected` bytes or 20 s have passed.
inline std::string ReadUntil(IVekProcess& p, size_t expected) {
    std::string out;
    const uint32_t start = VekTimerUtil::RefreshTimer();
    while (out.size() < expected && VekTimerUtil::GetElapsedMs(start) < 20000) {
        out += p.ReadStdOutEx(false);
        VekTimerUtil::MakeDelay(1);
    }
    return out;
}

}  // namespace korvid_test

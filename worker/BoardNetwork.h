#pragma once
// Where the worker hears boards and links to them, and the clock it ages them
// by. The program always uses the defaults: broadcasts on UDP port 2023 and
// the link on TCP port 2023. Tests run side by side, so they give ports of
// their own (a broadcast port of 0 binds any free port, for tests that want
// no boards at all), and a clock they step instead of waiting seconds for a
// board to fall silent.
#include <cstdint>
#include <functional>

struct BoardNetwork {
    uint32_t broadcastPort = 2023;
    int32_t linkPort = 2023;
    // Read from the worker thread once per discovery pass; empty means the
    // program's clock, VekTimerUtil::RefreshTimer.
    std::function<uint32_t()> clock;
};

#pragma once
// Window tests run inside one toolkit application that lives for the whole
// test program: WxTestEnvironment.cpp registers a gtest environment that
// starts it before the first test and ends it after the last. Toolkit
// assertion failures become test failures. Needs a display (xvfb-run -a).
#include <functional>

namespace korvid_test {

// Handles the toolkit events that are waiting now.
void PumpEvents();

// Handles toolkit events until done() holds or limitMs milliseconds have
// passed; returns done(). The limit is only a safety net for a lost event.
bool PumpEventsUntil(const std::function<bool()>& done, int limitMs = 5000);

}  // namespace korvid_test

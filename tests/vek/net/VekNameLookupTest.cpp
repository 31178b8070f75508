// The name lookup that runs beside its caller: no name here leaves the
// machine (a dotted address, localhost from the hosts file, and a name too
// long for DNS, which fails before any query).
#include <gtest/gtest.h>

#include <string>

#include "vek/net/VekNameLookup.h"
#include "vek/threads/VekTimerUtil.h"

namespace {

// Polls until the lookup has answered, or a generous limit has passed.
VekNameLookupState Await(VekNameLookup& lookup, std::string& address) {
    const uint32_t start = VekTimerUtil::RefreshTimer();
    VekNameLookupState state = lookup.Poll(address);
    while (state == VEK_LOOKUP_PENDING && VekTimerUtil::GetElapsedMs(start) < 15000) {
        VekTimerUtil::MakeDelay(1);
        state = lookup.Poll(address);
    }
    return state;
}

TEST(VekNameLookupTest, ADottedAddressIsAnsweredAtOnce) {
    auto lookup = VekNameLookup::CreateInstance("127.0.0.5");
    std::string address;
    EXPECT_EQ(lookup->Poll(address), VEK_LOOKUP_DONE);
    EXPECT_EQ(address, "127.0.0.5");
}

TEST(VekNameLookupTest, NamesAreAnsweredByPolling) {
    struct Case {
        std::string name;
        VekNameLookupState state;
        std::string address;
    };
    const Case cases[] = {
        {"localhost", VEK_LOOKUP_DONE, "127.0.0.1"},
        {std::string(300, 'a') + ".invalid", VEK_LOOKUP_FAILED, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        auto lookup = VekNameLookup::CreateInstance(c.name);
        std::string address = "untouched";
        EXPECT_EQ(Await(*lookup, address), c.state);
        EXPECT_EQ(address, c.address);
    }
}

// The owner may let go while the lookup still runs; the lookup's thread
// finishes on its own and touches nothing of the owner's.
TEST(VekNameLookupTest, ALookupLetGoOfEarlyEndsQuietly) {
    for (int i = 0; i < 20; ++i) VekNameLookup::CreateInstance("localhost");
    auto last = VekNameLookup::CreateInstance("localhost");
    std::string address;
    EXPECT_EQ(Await(*last, address), VEK_LOOKUP_DONE);
}

}  // namespace

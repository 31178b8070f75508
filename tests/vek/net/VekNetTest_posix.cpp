// The sockets layer's POSIX words: on this platform its errors are errno
// values and its text says "Socket error". The Windows side ("Winsock
// error") is in VekNetTest_win.cpp.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "vek/net/vek_net.h"

namespace {

TEST(VekNetTest, LastErrorTextNamesCodeAndPlatformText) {
    net_SetLastError(ECONNREFUSED);
    EXPECT_EQ(net_GetLastError(), ECONNREFUSED);
    EXPECT_EQ(net_GetLastErrorStr(), "Socket error " + std::to_string(ECONNREFUSED) + ": Connection refused");
}

}  // namespace

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/EnvGuard.h"
#include "support/Matchers.h"
#include "worker/ServerAddress.h"

namespace {

TEST(ServerAddressTest, ParsesHostAndOptionalPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint32_t port;
        const char* url;
    };
    const Case cases[] = {
        {"discdb.korvid.example", true, "discdb.korvid.example", 80, "http://discdb.korvid.example/p"},
        {"127.0.0.1:8080", true, "127.0.0.1", 8080, "http://127.0.0.1:8080/p"},
        {"host_name-1:80", true, "host_name-1", 80, "http://host_name-1/p"},
        {"h:65535", true, "h", 65535, "http://h:65535/p"},
        {"", false, "", 0, ""},
        {":80", false, "", 0, ""},
        {"host:", false, "", 0, ""},
        {"host:0", false, "", 0, ""},
        {"host:65536", false, "", 0, ""},
        {"host:8o", false, "", 0, ""},
        {"host:80:81", false, "", 0, ""},
        {"host/path", false, "", 0, ""},
        {"user@host", false, "", 0, ""},
        {"http://host", false, "", 0, ""},
        {"host\r\nX-Evil: 1", false, "", 0, ""},
        {"two words", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ServerAddress address;
        ASSERT_EQ(ServerAddress::Parse(c.text, address), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(address.Host(), c.host);
        EXPECT_EQ(address.Port(), c.port);
        EXPECT_EQ(address.Url("/p"), c.url);
    }
}

TEST(ServerAddressTest, TheEnvironmentOverridesTheBuiltInDefault) {
    struct Case {
        const char* name;
        std::optional<std::string> value;
        const char* url;
    };
    const Case cases[] = {
        {"unset", std::nullopt, "http://built.in.example/x"},
        {"empty", std::string(), "http://built.in.example/x"},
        {"set", std::string("127.0.0.1:9000"), "http://127.0.0.1:9000/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        korvid_test::EnvGuard env("KORVID_TEST_SERVER", c.value);
        EXPECT_EQ(ServerAddress::FromSetting("KORVID_TEST_SERVER", "built.in.example").Url("/x"), c.url);
    }
}

TEST(ServerAddressTest, AnInvalidSettingThrowsNamingTheVariable) {
    korvid_test::EnvGuard env("KORVID_TEST_SERVER", std::string("bad host"));
    EXPECT_THROW_MSG(ServerAddress::FromSetting("KORVID_TEST_SERVER", "built.in.example"),
                     "KORVID_TEST_SERVER is not a server address (host or host:port): bad host");
}

TEST(ServerAddressTest, BothServersReadTheirVariables) {
    korvid_test::EnvGuard update("KORVID_UPDATE_SERVER", std::string("127.0.0.1:1001"));
    korvid_test::EnvGuard discdb("KORVID_DISCDB_SERVER", std::string("127.0.0.1:1002"));
    EXPECT_EQ(ServerAddress::UpdateServer().Url("/updates/control.json"), "http://127.0.0.1:1001/updates/control.json");
    EXPECT_EQ(ServerAddress::DiscDatabaseServer().Url("/ldimage/discids.php"),
              "http://127.0.0.1:1002/ldimage/discids.php");
}

TEST(ServerAddressTest, BuiltInDefaultsAreValidAddresses) {
    korvid_test::EnvGuard update("KORVID_UPDATE_SERVER", std::nullopt);
    korvid_test::EnvGuard discdb("KORVID_DISCDB_SERVER", std::nullopt);
    EXPECT_FALSE(ServerAddress::UpdateServer().Host().empty());
    EXPECT_FALSE(ServerAddress::DiscDatabaseServer().Host().empty());
}

}  // namespace

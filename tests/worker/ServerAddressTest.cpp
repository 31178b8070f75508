/*
 * Checks how a server address is parsed from text, turned into a URL and chosen between an
 * environment variable and a built-in default. Parse reports bad text by its return value, while
 * the factories that read a setting throw with a message naming the variable. FromSetting accepts
 * any valid default; FromDeploymentSetting also refuses a placeholder default when the variable
 * gives no address. Each variable is put in place before the factory is called, since that call
 * reads it.
 */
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
        // What a failed Parse leaves in the address is not laid down here, so callers should not
        // use it.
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
    // A variable that is set but empty counts as unset: both give the default.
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
    // The space makes the value invalid. It must not fall back quietly to the valid default, or a
    // mistyped setting would go unnoticed.
    korvid_test::EnvGuard env("KORVID_TEST_SERVER", std::string("bad host"));
    EXPECT_THROW_MSG(ServerAddress::FromSetting("KORVID_TEST_SERVER", "built.in.example"),
                     "KORVID_TEST_SERVER is not a server address (host or host:port): bad host");
}

TEST(ServerAddressTest, BothServersReadTheirVariables) {
    korvid_test::EnvGuard update("KORVID_UPDATE_SERVER", std::string("127.0.0.1:1001"));
    // The ports differ, 1001 and 1002, so that a factory reading the other one's variable would
    // fail.
    korvid_test::EnvGuard discdb("KORVID_DISCDB_SERVER", std::string("127.0.0.1:1002"));
    EXPECT_EQ(ServerAddress::UpdateServer().Url("/updates/control.json"), "http://127.0.0.1:1001/updates/control.json");
    EXPECT_EQ(ServerAddress::DiscDatabaseServer().Url("/ldimage/discids.php"),
              "http://127.0.0.1:1002/ldimage/discids.php");
}

// A build keeps the placeholder defaults until its deployment names real
// servers: then the factories say which setting to set instead of answering
// an address nobody serves.
TEST(ServerAddressTest, BuiltInDefaultsAreValidAddressesOrNamedPlaceholders) {
    // Both variables are cleared, so that settings in the tester's own environment can't hide the
    // built-in defaults.
    korvid_test::EnvGuard update("KORVID_UPDATE_SERVER", std::nullopt);
    korvid_test::EnvGuard discdb("KORVID_DISCDB_SERVER", std::nullopt);
    for (auto factory : {&ServerAddress::UpdateServer, &ServerAddress::DiscDatabaseServer}) {
        // Which branch runs depends on the defaults compiled in, and either one passes. An
        // exception of another type is not caught and fails the test.
        try {
            const ServerAddress address = factory();
            EXPECT_FALSE(address.Host().empty());
            EXPECT_FALSE(ServerAddress::IsPlaceholderHost(address.Host()));
        } catch (const std::runtime_error& e) {
            // The text stops at KORVID_ because the two variable names differ after that.
            EXPECT_NE(std::string(e.what()).find("is a placeholder. Set KORVID_"), std::string::npos) << e.what();
        }
    }
}

TEST(ServerAddressTest, APlaceholderDefaultIsRefusedNamingTheSetting) {
    struct Case {
        const char* name;
        std::optional<std::string> value;
        const char* builtIn;
        const char* url;  // empty: refused
    };
    // A default is a placeholder when its last label is "example", whatever the case, a final dot
    // or a port: "Example." is refused, but updates.example.org and myexample are not. The rule
    // covers the default alone, so test.example:9000 from the variable is accepted.
    const Case cases[] = {
        {"placeholder default", std::nullopt, "updates.korvid.example", ""},
        {"placeholder default, empty variable", std::string(), "updates.korvid.example:8080", ""},
        {"bare reserved name", std::nullopt, "Example.", ""},
        {"placeholder named on purpose", std::string("test.example:9000"), "updates.korvid.example",
         "http://test.example:9000/x"},
        {"server set", std::string("127.0.0.1:9000"), "updates.korvid.example", "http://127.0.0.1:9000/x"},
        {"real default", std::nullopt, "updates.example.org", "http://updates.example.org/x"},
        {"lookalike default", std::nullopt, "myexample", "http://myexample/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        korvid_test::EnvGuard env("KORVID_TEST_SERVER", c.value);
        // An empty url marks a row that must be refused.
        if (*c.url) {
            EXPECT_EQ(ServerAddress::FromDeploymentSetting("KORVID_TEST_SERVER", "test server", c.builtIn).Url("/x"),
                      c.url);
        } else {
            // The message repeats the default as written, port included, and offers both remedies:
            // the variable at run time or the definition at build time.
            EXPECT_THROW_MSG(ServerAddress::FromDeploymentSetting("KORVID_TEST_SERVER", "test server", c.builtIn),
                             std::string("No test server is set: this build's default, ") + c.builtIn +
                                 ", is a placeholder. Set KORVID_TEST_SERVER=host:port, or build with "
                                 "-DKORVID_TEST_SERVER=host:port.");
        }
    }
}

}  // namespace

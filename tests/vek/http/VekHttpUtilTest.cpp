/*
 * Checks the URL and header helpers with tables of inputs and expected results, without a
 * connection. The helpers escape text, build a request path from segments and a query, split a URL
 * into host, port and path, and read a Content-Range value. The parsers return whether they
 * succeeded and give their results through reference arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vek/http/VekHttpUtil.h"

namespace {

TEST(VekHttpUtilTest, EscapeKeepsOnlyAsciiLettersAndDigits) {
    struct Case {
        std::string in, out;
    };
    // The hex digits are in lower case, and "-" and "~" are escaped although URLs allow them as
    // they are. The two-byte input needs its explicit length, since a plain literal would end at
    // its zero byte.
    const Case cases[] = {
        {"A-~", "A%2d%7e"}, {"a b/c", "a%20b%2fc"}, {"Zz09", "Zz09"}, {std::string("\x00\xff", 2), "%00%ff"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(VekHttpUtil::Escape(c.in.data(), c.in.size()), c.out);
    }
}

TEST(VekHttpUtilTest, MakeUriJoinsEscapedSegmentsAndQuery) {
    const std::vector<std::string> segments = {"x y", "b"};
    const std::vector<std::string> none;
    // Each segment is escaped and gets a slash in front, while the query is added as it is, so its
    // "=" stays.
    EXPECT_EQ(VekHttpUtil::MakeURI(&segments, "k=1"), "/x%20y/b?k=1");
    EXPECT_EQ(VekHttpUtil::MakeURI(&segments, ""), "/x%20y/b");
    EXPECT_EQ(VekHttpUtil::MakeURI(&none, ""), "");
    EXPECT_EQ(VekHttpUtil::MakeURI(&none, "q"), "?q");
    // A null list gives an empty result even with a query, unlike the empty list above.
    EXPECT_EQ(VekHttpUtil::MakeURI(nullptr, "k=1"), "");
}

TEST(VekHttpUtilTest, ParseUrlSplitsHostPortAndPath) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        uint32_t port;
        const char* path;
    };
    // A colon counts as a port separator only after at least one host character and before the
    // first slash, so ":81" stays a host and "/x:y" a path. An empty port means 80.
    const Case cases[] = {
        {"http://host/a/b", true, "host", 80, "/a/b"},
        {"http://host:81/p", true, "host", 81, "/p"},
        {"http://host:8080", true, "host", 8080, "/"},
        {"http://host:", true, "host", 80, "/"},
        {"http://host/x:y", true, "host", 80, "/x:y"},
        {"http://host/q?a=1&b=/", true, "host", 80, "/q?a=1&b=/"},
        {"http://", true, "", 80, "/"},
        {"http://:81/x", true, ":81", 80, "/x"},
        {"https://host", false, "before", 80, "/"},
        {"HTTP://host/", false, "before", 80, "/"},
        {"http:/", false, "before", 80, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string host = "before", path = "before";
        // The start values show what a refused URL changes: host and path keep "before", but the
        // port still goes from 1 to 80.
        uint32_t port = 1;
        EXPECT_EQ(net_parse_url(c.url, host, port, path), c.ok);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(path, c.path);
    }
}

TEST(VekHttpUtilTest, ParseContentRangeTakesOnlyWholeByteRanges) {
    struct Case {
        const char* value;
        bool ok;
        uint64_t first, last, total;
    };
    // The last position counts from zero and must be below the total, so 299 fits 300 but 9 does
    // not fit 9. An unknown total "*" is accepted and given as 0. The twenty nines do not fit in
    // 64 bits and are refused, not wrapped.
    const Case cases[] = {
        {"bytes 100-299/300", true, 100, 299, 300},
        {"Bytes 0-0/1", true, 0, 0, 1},
        {"bytes 5-9/*", true, 5, 9, 0},
        {"bytes 10-4/20", false, 0, 0, 0},
        {"bytes 5-9/9", false, 0, 0, 0},
        {"bytes */300", false, 0, 0, 0},
        {"bytes 1x-9/10", false, 0, 0, 0},
        {"bytes -5-9/10", false, 0, 0, 0},
        {"items 0-1/2", false, 0, 0, 0},
        {"bytes 0-1/2 extra", false, 0, 0, 0},
        {"bytes 0-99999999999999999999/1", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        uint64_t first = 0, last = 0, total = 0;
        EXPECT_EQ(VekHttpUtil::ParseContentRange(c.value, first, last, total), c.ok);
        // After a refusal the outputs are not checked, so callers should not rely on them.
        if (!c.ok) continue;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(total, c.total);
    }
}

}  // namespace

/*
 * Runs the HTTP client mostly over loopback connections, first against a real test server and then
 * against a peer whose bytes each test scripts. An Exchange connects, takes the stream and builds
 * the HTTP object on it; a test then starts a request, reads the headers and lastly the body.
 * TIMEOUT means the same call may be repeated, CLOSED that a body is complete or the connection
 * ended, and ERROR that the exchange failed. A response that failed leaves its object broken, so
 * tests that loop over such cases call SetUp again for a new connection.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/LocalHttpServerTest.h"
#include "support/ScriptedPeer.h"
#include "vek/net/IVekClient.h"
#include "vek/http/IVekHttp.h"
#include "vek/streams/NonblockingStreamTester.h"
#include "vek/net/VekClientFactory.h"
#include "vek/http/VekHttpFactory.h"
#include "vek/http/vek_http.h"

namespace {

using korvid_test::LocalHttpServerTest;
using korvid_test::ScriptedPeer;

// The bytes the test server's sized, chunked and unsized routes send.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // The period of 251 does not divide the usual power-of-two block sizes, so a lost or repeated
    // block shows. Byte 251 is 0 again, while byte 256 is 5.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

// One request on a fresh connection, as every user of the client makes it.
struct Exchange {
    // Members are destroyed in reverse order, so the HTTP object goes before the stream whose raw
    // pointer it was given.
    std::shared_ptr<IVekClient> client = VekClientFactory::CreateInstance();
    std::shared_ptr<INonblockingStream> stream;
    std::shared_ptr<IVekHttp> http;

    explicit Exchange(uint16_t port) {
        // It throws because a fatal gtest assertion cannot be used in a constructor.
        if (client->connect_and_wait("127.0.0.1", port) != 0) throw std::runtime_error("connect failed");
        stream = client->get_stream();
        http = VekHttpFactory::CreateInstance(stream.get(), "KorvidManager");
    }

    StreamMsg Headers() {
        StreamMsg m = STREAM_MSG_TIMEOUT;
        // Only a time-out is tried again, up to 30 waits of one second, so a silent server ends
        // the test instead of hanging it.
        for (int i = 0; i < 30 && m == STREAM_MSG_TIMEOUT; ++i) m = http->GetHeaders(1000);
        return m;
    }

    // Receives until the body ends or fails; returns that last status.
    StreamMsg Body(std::string& body, uint32_t block = 1024) {
        std::string buffer(block, '\0');
        // The bound on rounds keeps a body that never ends from looping for good; the caller then
        // sees TIMEOUT.
        for (int i = 0; i < 100000; ++i) {
            uint32_t got = 0;
            const StreamMsg m = http->Receive(&buffer[0], block, &got, 1000);
            // Bytes are taken only from a DONE call. Whatever a failing call had already put in
            // the buffer is dropped, and some expected bodies below depend on that.
            if (m == STREAM_MSG_DONE) body.append(buffer, 0, got);
            if (m != STREAM_MSG_DONE && m != STREAM_MSG_TIMEOUT) return m;
        }
        return STREAM_MSG_TIMEOUT;
    }
};

// --- Against a real HTTP server ---

class VekHttpServerTest : public LocalHttpServerTest {
protected:
    static StreamMsg Get(Exchange& x, const std::string& path) {
        // The true asks for "Connection: close", and the two empty strings leave out the
        // If-Modified-Since and If-None-Match lines.
        return x.http->StartGet("127.0.0.1", path, true, 5000, std::string(), std::string());
    }
};

TEST_F(VekHttpServerTest, StatusCodesAndLengthsAreRead) {
    for (int code : {200, 201, 404, 500}) {
        SCOPED_TRACE(code);
        Exchange x(server->port());
        ASSERT_EQ(Get(x, "/status/" + std::to_string(code)), STREAM_MSG_DONE);
        ASSERT_EQ(x.Headers(), STREAM_MSG_DONE);
        EXPECT_EQ(x.http->GetResultCode(), code);
        const std::string expected = "status " + std::to_string(code);
        // The length comes from the expected text, for example 10 for "status 200".
        EXPECT_EQ(x.http->GetContentLength(), expected.size());
        std::string body;
        EXPECT_EQ(x.Body(body), STREAM_MSG_CLOSED);
        EXPECT_EQ(body, expected);
    }
}

TEST_F(VekHttpServerTest, SizedBodyComesInCallerSizedBlocks) {
    Exchange x(server->port());
    ASSERT_EQ(Get(x, "/bytes/10"), STREAM_MSG_DONE);
    ASSERT_EQ(x.Headers(), STREAM_MSG_DONE);
    ASSERT_EQ(x.http->GetContentLength(), 10u);
    std::string body;
    char buffer[4];
    // Ten bytes through a buffer of four come as 4, 4 and 2. The short last block is still DONE,
    // and the end is reported by a call of its own.
    for (uint32_t expected : {4u, 4u, 2u}) {
        uint32_t got = 0;
        StreamMsg m;
        do {
            m = x.http->Receive(buffer, sizeof(buffer), &got, 1000);
        } while (m == STREAM_MSG_TIMEOUT);
        ASSERT_EQ(m, STREAM_MSG_DONE);
        EXPECT_EQ(got, expected);
        body.append(buffer, got);
    }
    // The count pointer may be null. The second call shows that the end of the body is reported
    // again and does not turn into an error.
    EXPECT_EQ(x.http->Receive(buffer, sizeof(buffer), nullptr, 1000), STREAM_MSG_CLOSED);
    EXPECT_EQ(x.http->Receive(buffer, sizeof(buffer), nullptr, 1000), STREAM_MSG_CLOSED);
    EXPECT_EQ(body, Pattern(10));
}

TEST_F(VekHttpServerTest, BodiesOfEveryKindArriveWhole) {
    struct Case {
        const char* path;
        size_t size;
    };
    const Case cases[] = {
        {"/bytes/100000", 100000}, {"/chunked/5000/700", 5000}, {"/chunked/70000/65536", 70000},
        {"/chunked/0/1", 0},       {"/unsized/3000", 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Exchange x(server->port());
        ASSERT_EQ(Get(x, c.path), STREAM_MSG_DONE);
        ASSERT_EQ(x.Headers(), STREAM_MSG_DONE);
        EXPECT_EQ(x.http->GetResultCode(), 200);
        std::string body;
        StreamMsg m;
        do {
            // The same string is passed after a time-out, since FillBuf adds to what the earlier
            // calls put there.
            m = x.http->FillBuf(body, 1000);
        } while (m == STREAM_MSG_TIMEOUT);
        EXPECT_EQ(m, STREAM_MSG_CLOSED);
        EXPECT_EQ(body, Pattern(c.size));
    }
}

TEST_F(VekHttpServerTest, ValidatorsAreKeptAndAnsweredWithNotModified) {
    std::string lastModified, etag;
    {
        Exchange x(server->port());
        ASSERT_EQ(Get(x, "/cond"), STREAM_MSG_DONE);
        ASSERT_EQ(x.Headers(), STREAM_MSG_DONE);
        EXPECT_EQ(x.http->GetResultCode(), 200);
        // Both values are copied out before this Exchange goes, as the requests below run on new
        // connections.
        lastModified = x.http->GetLastModified();
        etag = x.http->GetETag();
        EXPECT_EQ(lastModified, "Wed, 21 Oct 2015 07:28:00 GMT");
        // The quotes are part of the value, and it has to be sent back with them.
        EXPECT_EQ(etag, "\"v1-cond\"");
    }
    struct Case {
        const char* name;
        std::string lastModified, etag;
    };
    // Either validator alone must be enough for a 304, so each is sent by itself before both are
    // sent together.
    const Case cases[] = {{"etag", "", etag}, {"last modified", lastModified, ""}, {"both", lastModified, etag}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange x(server->port());
        ASSERT_EQ(x.http->StartGet("127.0.0.1", "/cond", true, 5000, c.lastModified, c.etag), STREAM_MSG_DONE);
        ASSERT_EQ(x.Headers(), STREAM_MSG_DONE);
        EXPECT_EQ(x.http->GetResultCode(), 304);
        EXPECT_EQ(x.http->GetContentLength(), 0u);
        EXPECT_EQ(x.http->GetETag(), etag);
    }
}

TEST_F(VekHttpServerTest, HeadGivesHeadersOnly) {
    Exchange x(server->port());
    ASSERT_EQ(x.http->StartHead("127.0.0.1", "/bytes/10", true, 5000, "", ""), STREAM_MSG_DONE);
    ASSERT_EQ(x.Headers(), STREAM_MSG_DONE);
    EXPECT_EQ(x.http->GetResultCode(), 200);
    // The length describes the body a GET would bring. None follows a HEAD, so the test does not
    // try to read one.
    EXPECT_EQ(x.http->GetContentLength(), 10u);
}

TEST_F(VekHttpServerTest, PostSendsTheAnnouncedBody) {
    Exchange x(server->port());
    ASSERT_EQ(x.http->StartPost("127.0.0.1", "/echo", 5, 5000, {}), STREAM_MSG_DONE);
    // Five bytes were announced and fourteen are offered, so only "hello" may go out. CLOSED here
    // means that the announced body is complete, not that the connection is gone.
    EXPECT_EQ(x.http->SendBuf("hello and more", 5000), STREAM_MSG_CLOSED);
    // With the announced length used up, a further byte is turned away with the same status.
    EXPECT_EQ(x.http->Send("x", 1, nullptr, 5000), STREAM_MSG_CLOSED);
    ASSERT_EQ(x.Headers(), STREAM_MSG_DONE);
    std::string body;
    EXPECT_EQ(x.http->FillBuf(body, 5000), STREAM_MSG_CLOSED);
    EXPECT_EQ(body, "got hello");
}

// --- Against scripted bytes ---

class VekHttpScriptedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The connect can finish before Accept runs because the system queues it on the listening
        // socket, so one thread is enough. When a test calls SetUp again, this assignment also
        // drops the previous client.
        x_ = std::make_unique<Exchange>(peer_.port());
        ASSERT_TRUE(peer_.Accept());
    }

    // Sends a GET, reads it on the far side, and answers with `response`.
    void Respond(const std::string& response) {
        ASSERT_EQ(x_->http->StartGet("h", "/", 5000, {}), STREAM_MSG_DONE);
        // The request is read to its end before the answer goes out, so the peer's next read does
        // not find leftovers of it.
        ASSERT_NE(peer_.ReadRequestHead(), "");
        ASSERT_TRUE(peer_.Send(response));
    }

    IVekHttp& http() { return *x_->http; }

    // The peer is declared before the client, so the client is destroyed first.
    ScriptedPeer peer_;
    std::unique_ptr<Exchange> x_;
};

TEST_F(VekHttpScriptedTest, ConditionalGetWritesTheExactRequest) {
    ASSERT_EQ(
        http().StartGet("example.org", "/updates/control.json", true, 5000, "Wed, 21 Oct 2015 07:28:00 GMT", "\"abc\""),
        STREAM_MSG_DONE);
    // Comparing the whole text also fixes the order of the lines and shows that "Cache-Control:
    // no-cache" is sent even along with validators.
    EXPECT_EQ(peer_.ReadRequestHead(),
              "GET /updates/control.json HTTP/1.1\r\n"
              "Host: example.org\r\n"
              "User-Agent: KorvidManager\r\n"
              "Cache-Control: no-cache\r\n"
              "Connection: close\r\n"
              "If-Modified-Since: Wed, 21 Oct 2015 07:28:00 GMT\r\n"
              "If-None-Match: \"abc\"\r\n"
              "\r\n");
}

TEST_F(VekHttpScriptedTest, PostWritesLengthAndHeadersInByteOrder) {
    // Names that differ only in case are separate entries, so both "A" and "a" are sent. In byte
    // order capitals come before small letters, which puts "X-Key" ahead of "a".
    const vek_http_headers headers = {{"b", "2"}, {"a", "3"}, {"A", "1"}, {"X-Key", "v w"}};
    ASSERT_EQ(http().StartPost("h", "/p?q=1", 3, 5000, headers), STREAM_MSG_DONE);
    EXPECT_EQ(http().SendBuf("abc", 5000), STREAM_MSG_CLOSED);
    EXPECT_EQ(peer_.ReadRequestHead(),
              "POST /p?q=1 HTTP/1.1\r\n"
              "Host: h\r\n"
              "User-Agent: KorvidManager\r\n"
              "Content-Length: 3\r\n"
              "A: 1\r\n"
              "X-Key: v w\r\n"
              "a: 3\r\n"
              "b: 2\r\n"
              "\r\n");
    // The head was read only up to its blank line, so the three body bytes are still waiting.
    EXPECT_EQ(peer_.ReadBytes(3), "abc");
}

TEST_F(VekHttpScriptedTest, HeadWithoutValidatorsSendsOnlyCacheControl) {
    // The false leaves out the "Connection: close" line that the conditional GET above has.
    ASSERT_EQ(http().StartHead("h", "/x", false, 5000, "", ""), STREAM_MSG_DONE);
    EXPECT_EQ(peer_.ReadRequestHead(),
              "HEAD /x HTTP/1.1\r\nHost: h\r\nUser-Agent: KorvidManager\r\nCache-Control: no-cache\r\n\r\n");
}

TEST_F(VekHttpScriptedTest, LineBreaksInRequestPartsAreRefusedUnwritten) {
    // The three calls put a CR LF pair in the path, a lone LF in the host and a lone CR in a
    // header value; each is enough for a refusal.
    EXPECT_EQ(http().StartGet("h", "/a\r\nX-Injected: 1", 5000, {}), STREAM_MSG_ERROR);
    EXPECT_EQ(http().StartGet("h\n", "/", 5000, {}), STREAM_MSG_ERROR);
    EXPECT_EQ(http().StartGet("h", "/", 5000, {{"K", "v\r"}}), STREAM_MSG_ERROR);
    // Nothing arrives within the short wait, so the check comes before the first byte is written
    // and no half request is left on the connection.
    EXPECT_EQ(peer_.ReadBytes(1, 20), "");
}

TEST_F(VekHttpScriptedTest, TextShorterThanAnnouncedBodyFails) {
    ASSERT_EQ(http().StartPost("h", "/", 6, 5000, {}), STREAM_MSG_DONE);
    // Three of six bytes are sent before the text runs out. The result has to be ERROR, because
    // the server still waits for the other three.
    EXPECT_EQ(http().SendBuf("abc", 5000), STREAM_MSG_ERROR);
    ASSERT_NE(peer_.ReadRequestHead(), "");
    EXPECT_EQ(peer_.ReadBytes(6, 20), "abc");
}

// The socket buffers fill up long before 32 MiB, so SendBuf times out many
// times; each later call must go on where the previous one stopped.
TEST_F(VekHttpScriptedTest, SendBufResumesAfterTimeOut) {
    std::string text(32 << 20, '\0');
    // i * 7 alone repeats every 256 bytes; i / 4096 shifts it for each block of 4096. Byte 0 is 0
    // and byte 4096 is 1, so a skipped or repeated block shows.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
    ASSERT_EQ(http().StartPost("h", "/", static_cast<uint32_t>(text.size()), 5000, {}), STREAM_MSG_DONE);
    ASSERT_NE(peer_.ReadRequestHead(), "");
    std::string received;
    int timeouts = 0;
    StreamMsg m = STREAM_MSG_TIMEOUT;
    for (int i = 0; i < 100000 && m == STREAM_MSG_TIMEOUT; ++i) {
        // The whole text is passed each time, and the HTTP object itself remembers how much of it
        // has gone out.
        m = http().SendBuf(text, 5);
        if (m == STREAM_MSG_TIMEOUT) ++timeouts;
        // Reading here empties the socket buffers, without which the next SendBuf could make no
        // progress.
        received += peer_.ReadBytes(text.size() - received.size(), 5);
    }
    EXPECT_EQ(m, STREAM_MSG_CLOSED);
    received += peer_.ReadBytes(text.size() - received.size());
    // Without at least one time-out the test would not have shown that sending resumes.
    EXPECT_GT(timeouts, 0);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of 32 MiB.
    EXPECT_TRUE(received == text) << "received " << received.size() << " bytes";
}

TEST_F(VekHttpScriptedTest, HeaderLinesAreReadByPrefixAndFixedOffset) {
    struct Case {
        const char* name;
        std::string head;
        StreamMsg status;
        int32_t code;
        uint32_t length;
        std::string lastModified, etag;
        // The default lets the cases without a range leave this field out.
        std::string contentRange = "";
    };
    // The filler alone has the length of the line limit, so with its name the line is certainly
    // over it.
    const std::string longLine = "X-Long: " + std::string(vek_http::kMaxLineLength, 'a') + "\r\n";
    // A value starts at a fixed place, one character after the colon. In "Content-Length:10" that
    // skips the 1 and leaves "0", hence the length 0, while further blanks are passed over, so two
    // spaces before 7 still give 7. Without a status line the code stays 0. Codings other than
    // plain "chunked" are refused, even "identity".
    const Case cases[] = {
        {"not modified", "HTTP/1.1 304 Not Modified\r\n\r\n", STREAM_MSG_DONE, 304, 0, "", ""},
        {"lower case name", "HTTP/1.1 200 OK\r\ncontent-length: 10\r\n\r\n", STREAM_MSG_DONE, 200, 10, "", ""},
        {"no space after colon", "HTTP/1.1 200 OK\r\nContent-Length:10\r\n\r\n", STREAM_MSG_DONE, 200, 0, "", ""},
        {"two spaces", "HTTP/1.1 200 OK\r\nContent-Length:  7\r\n\r\n", STREAM_MSG_DONE, 200, 7, "", ""},
        {"line feeds only", "HTTP/1.0 202 Accepted\nContent-Length: 3\n\n", STREAM_MSG_DONE, 202, 3, "", ""},
        {"validators verbatim", "HTTP/1.1 200 OK\r\nLAST-MODIFIED: Mon, 1 Jan\r\netag: W/\"x y\"\r\n\r\n",
         STREAM_MSG_DONE, 200, 0, "Mon, 1 Jan", "W/\"x y\""},
        {"no status line", "Content-Length: 3\r\n\r\n", STREAM_MSG_DONE, 0, 3, "", ""},
        {"status line later", "Server: x\r\nHTTP/1.1 201 Created\r\n\r\n", STREAM_MSG_DONE, 201, 0, "", ""},
        {"chunked with blanks", "HTTP/1.1 200 OK\r\nTransfer-Encoding:  Chunked \t\r\n\r\n", STREAM_MSG_DONE, 200, 0,
         "", ""},
        {"chunked with a trailing blank", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked \r\n\r\n", STREAM_MSG_DONE,
         200, 0, "", ""},
        {"gzip then chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", STREAM_MSG_ERROR, 200, 0,
         "", ""},
        {"identity coding", "HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\n\r\n", STREAM_MSG_ERROR, 200, 0, "", ""},
        {"overlong line", "HTTP/1.1 200 OK\r\n" + longLine + "\r\n", STREAM_MSG_ERROR, 200, 0, "", ""},
        {"partial content", "HTTP/1.1 206 Partial Content\r\ncontent-range: bytes 5-9/10\r\nContent-Length: 5\r\n\r\n",
         STREAM_MSG_DONE, 206, 5, "", "", "bytes 5-9/10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Respond(c.head);
        EXPECT_EQ(x_->Headers(), c.status);
        // What was read before a refusal stays readable, so the refused cases still expect code
        // 200.
        EXPECT_EQ(http().GetResultCode(), c.code);
        EXPECT_EQ(http().GetContentLength(), c.length);
        EXPECT_EQ(http().GetLastModified(), c.lastModified);
        EXPECT_EQ(http().GetETag(), c.etag);
        EXPECT_EQ(http().GetContentRange(), c.contentRange);
        if (c.status != STREAM_MSG_DONE) {
            // A refused response stays refused.
            uint32_t got = 77;
            char b;
            EXPECT_EQ(http().Receive(&b, 1, &got, 0), STREAM_MSG_ERROR);
            // 77 is a marker: an ERROR from a refused response leaves the count alone, so a caller
            // must not use it then.
            EXPECT_EQ(got, 77u);
            EXPECT_EQ(http().GetHeaders(0), STREAM_MSG_ERROR);
        }
    }
}

TEST_F(VekHttpScriptedTest, HeaderTooShortForItsValueThrows) {
    // Each line ends before the place where its value should start. "ETag:" has 5 characters and
    // its value is read from position 6, which is past the end of the string.
    for (const char* line : {"HTTP/1.", "Transfer-Encoding:", "Content-Length:", "Last-Modified:", "ETag:"}) {
        SCOPED_TRACE(line);
        SetUp();
        Respond(std::string(line) + "\r\n\r\n");
        EXPECT_THROW(x_->Headers(), std::out_of_range);
        char b;
        // The exception also leaves the object broken, and later calls report that by status
        // instead of throwing again.
        EXPECT_EQ(http().Receive(&b, 1, nullptr, 0), STREAM_MSG_ERROR);
    }
}

TEST_F(VekHttpScriptedTest, HeaderTimeOutKeepsThePartialLine) {
    Respond("HTTP/1.1 2");
    EXPECT_EQ(http().GetHeaders(20), STREAM_MSG_TIMEOUT);
    // This completes the status line begun above, "HTTP/1.1 2" plus "00 OK". The body comes in the
    // same send, so bytes read along with the headers must be kept for FillBuf.
    ASSERT_TRUE(peer_.Send("00 OK\r\nContent-Length: 2\r\n\r\nok"));
    ASSERT_EQ(x_->Headers(), STREAM_MSG_DONE);
    EXPECT_EQ(http().GetResultCode(), 200);
    std::string body;
    EXPECT_EQ(http().FillBuf(body, 5000), STREAM_MSG_CLOSED);
    EXPECT_EQ(body, "ok");
}

TEST_F(VekHttpScriptedTest, CloseDuringHeadersBreaksTheObject) {
    Respond("HTTP/1.1 200 OK\r\nContent-");
    peer_.CloseConnection();
    // The call that meets the close reports CLOSED; the calls after it report ERROR.
    EXPECT_EQ(x_->Headers(), STREAM_MSG_CLOSED);
    char b;
    EXPECT_EQ(http().Receive(&b, 1, nullptr, 0), STREAM_MSG_ERROR);
}

TEST_F(VekHttpScriptedTest, CloseInTheMiddleOfASizedBodyFails) {
    Respond("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd");
    ASSERT_EQ(x_->Headers(), STREAM_MSG_DONE);
    char buffer[16];
    uint32_t got = 0;
    // Receive returns the four bytes it has and does not wait to fill the buffer.
    ASSERT_EQ(http().Receive(buffer, sizeof(buffer), &got, 5000), STREAM_MSG_DONE);
    EXPECT_EQ(std::string(buffer, got), "abcd");
    peer_.CloseConnection();
    // Six of the ten announced bytes are missing, so this close must not pass for the end of the
    // body. The repeated call shows that the failure lasts.
    EXPECT_EQ(http().Receive(buffer, sizeof(buffer), &got, 5000), STREAM_MSG_ERROR);
    EXPECT_EQ(http().Receive(buffer, sizeof(buffer), &got, 5000), STREAM_MSG_ERROR);
}

TEST_F(VekHttpScriptedTest, UnsizedBodyEndsWhenTheServerCloses) {
    Respond("HTTP/1.1 200 OK\r\n\r\nuntil the end");
    ASSERT_EQ(x_->Headers(), STREAM_MSG_DONE);
    std::string body;
    // With neither a length nor chunks only the close marks the end, so until then the call can
    // just time out. The text read so far stays in the string.
    EXPECT_EQ(http().FillBuf(body, 20), STREAM_MSG_TIMEOUT);
    peer_.CloseConnection();
    EXPECT_EQ(http().FillBuf(body, 5000), STREAM_MSG_CLOSED);
    EXPECT_EQ(body, "until the end");
}

// A fixed source reports its end together with its last bytes; those bytes
// still belong to the body.
TEST(VekHttpFixedSourceTest, LastBytesOfAFixedSourceAreKept) {
    struct Case {
        const char* name;
        std::string response;
    };
    const Case cases[] = {
        {"sized", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
        {"unsized", "HTTP/1.1 200 OK\r\n\r\nhello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = NonblockingStreamTester::GetInstance(c.response.data(), c.response.size());
        auto http = VekHttpFactory::CreateInstance(stream.get(), "KorvidManager");
        // A zero wait is enough because the whole response is already in memory.
        ASSERT_EQ(http->GetHeaders(0), STREAM_MSG_DONE);
        std::string body;
        EXPECT_EQ(http->FillBuf(body, 0), STREAM_MSG_CLOSED);
        EXPECT_EQ(body, "hello");
    }
}

TEST_F(VekHttpScriptedTest, ChunkedBodyInSmallBuffers) {
    Respond("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    ASSERT_EQ(x_->Headers(), STREAM_MSG_DONE);
    char buffer[3];
    uint32_t got = 0;
    ASSERT_EQ(http().Receive(buffer, 3, &got, 5000), STREAM_MSG_DONE);
    EXPECT_EQ(std::string(buffer, got), "hel");
    // The chunk's last two bytes are returned as DONE, and the end comes in the next call with a
    // count of 0.
    ASSERT_EQ(http().Receive(buffer, 3, &got, 5000), STREAM_MSG_DONE);
    EXPECT_EQ(std::string(buffer, got), "lo");
    EXPECT_EQ(http().Receive(buffer, 3, &got, 5000), STREAM_MSG_CLOSED);
    EXPECT_EQ(got, 0u);
}

TEST_F(VekHttpScriptedTest, ChunkedBodyVariants) {
    struct Case {
        const char* name;
        std::string body;
        StreamMsg last;
        std::string expected;
    };
    // Sizes are hexadecimal, so "A" announces ten bytes. In the unclosed case a two-byte buffer
    // first takes "ab"; the next call reads "c", meets X where CR belongs and fails, so "c" is
    // lost. The overlong size line has the value 0 and is refused for its length alone.
    const Case cases[] = {
        {"extension", "5;name=abc\r\nhello\r\n0\r\n\r\n", STREAM_MSG_CLOSED, "hello"},
        {"upper-case size", "A\r\n0123456789\r\n0\r\n\r\n", STREAM_MSG_CLOSED, "0123456789"},
        {"trailers", "3\r\nabc\r\n0\r\nX-Sum: 1\r\nX-Other: 2\r\n\r\n", STREAM_MSG_CLOSED, "abc"},
        {"data not closed by CR LF", "3\r\nabcX\r\n0\r\n\r\n", STREAM_MSG_ERROR, "ab"},
        {"overlong size line", std::string(vek_http::kMaxLineLength + 1, '0') + "\r\n", STREAM_MSG_ERROR, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Respond("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + c.body);
        ASSERT_EQ(x_->Headers(), STREAM_MSG_DONE);
        std::string body;
        EXPECT_EQ(x_->Body(body, 2), c.last);
        EXPECT_EQ(body, c.expected);
    }
}

// Bytes that arrived before a time-out in the same call reach the caller, and
// a time-out between a chunk's data and its CR LF is no failure.
TEST_F(VekHttpScriptedTest, ChunkedTimeOutsKeepDataAndPosition) {
    Respond("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello");
    ASSERT_EQ(x_->Headers(), STREAM_MSG_DONE);
    char buffer[64];
    uint32_t got = 0;
    ASSERT_EQ(http().Receive(buffer, sizeof(buffer), &got, 20), STREAM_MSG_DONE);
    EXPECT_EQ(std::string(buffer, got), "hello");
    EXPECT_EQ(http().Receive(buffer, sizeof(buffer), &got, 0), STREAM_MSG_TIMEOUT);
    EXPECT_EQ(got, 0u);
    // Now CR and LF arrive in separate calls, and then the next size is cut as well: "1" is kept
    // and the "0" sent later makes it "10", which is sixteen bytes in hexadecimal.
    ASSERT_TRUE(peer_.Send("\r"));
    EXPECT_EQ(http().Receive(buffer, sizeof(buffer), &got, 20), STREAM_MSG_TIMEOUT);
    ASSERT_TRUE(peer_.Send("\n1"));
    EXPECT_EQ(http().Receive(buffer, sizeof(buffer), &got, 20), STREAM_MSG_TIMEOUT);
    ASSERT_TRUE(peer_.Send("0\r\n0123456789abcdef\r\n0\r\n\r\n"));
    std::string body;
    EXPECT_EQ(x_->Body(body), STREAM_MSG_CLOSED);
    EXPECT_EQ(body, "0123456789abcdef");
}

TEST_F(VekHttpScriptedTest, FillBufKeepsWhatCameBeforeATimeOut) {
    Respond("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nabcd");
    ASSERT_EQ(x_->Headers(), STREAM_MSG_DONE);
    std::string text = "old";
    EXPECT_EQ(http().FillBuf(text, 20), STREAM_MSG_TIMEOUT);
    // The first FillBuf of a body drops what the string held before.
    EXPECT_EQ(text, "abcd");
    ASSERT_TRUE(peer_.Send("efgh"));
    // After a time-out the string is not cleared, so the caller must pass it back unchanged to get
    // the whole body.
    EXPECT_EQ(http().FillBuf(text, 5000), STREAM_MSG_CLOSED);
    EXPECT_EQ(text, "abcdefgh");
    text = "again";
    // Once the body has ended, a further call starts from an empty string again and finds nothing
    // to add.
    EXPECT_EQ(http().FillBuf(text, 5000), STREAM_MSG_CLOSED);
    EXPECT_EQ(text, "");
}

TEST_F(VekHttpScriptedTest, NewRequestResetsResponseButNotBroken) {
    Respond("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n");
    ASSERT_EQ(x_->Headers(), STREAM_MSG_ERROR);
    // Starting a request on a broken object succeeds and clears the old code, but its response can
    // no longer be read; only a new object helps.
    ASSERT_EQ(http().StartGet("h", "/", 5000, {}), STREAM_MSG_DONE);
    EXPECT_EQ(http().GetResultCode(), 0);
    char b;
    EXPECT_EQ(http().Receive(&b, 1, nullptr, 0), STREAM_MSG_ERROR);
}

// --- Hostile servers ---

// Numbers beyond 32 bits would wrap: a Content-Length of 2^32 + 1 read as 1
// takes a cut body for whole, a chunk size of 2^32 read as 0 ends the body.
TEST_F(VekHttpScriptedTest, SizesBeyondThirtyTwoBitsFailTheResponse) {
    // The two status columns tell where a case fails. 4294967295 is 2^32 - 1 and still fits, so
    // its headers pass and the cut body fails; 4294967297 already fails in the headers. The chunk
    // size 100000000 is hexadecimal for 2^32.
    const struct {
        const char* name;
        std::string response;
        StreamMsg headers;
        StreamMsg body;
    } cases[] = {
        {"largest Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 4294967295\r\n\r\n", STREAM_MSG_DONE,
         STREAM_MSG_ERROR},
        {"Content-Length 2^32 + 1", "HTTP/1.1 200 OK\r\nContent-Length: 4294967297\r\n\r\nx", STREAM_MSG_ERROR,
         STREAM_MSG_ERROR},
        {"chunk size 2^32", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000000\r\nabc\r\n0\r\n\r\n",
         STREAM_MSG_DONE, STREAM_MSG_ERROR},
        {"largest chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffff\r\nabc", STREAM_MSG_DONE,
         STREAM_MSG_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Respond(c.response);
        ASSERT_EQ(x_->Headers(), c.headers);
        // A largest size is taken; the server then closes short of it.
        peer_.CloseConnection();
        std::string body;
        EXPECT_EQ(x_->Body(body), c.body);
    }
}

// Keeps sending `unit` from a thread of its own until the client goes away:
// a server whose headers, trailer or body never end. The client's connection
// is dropped first when the object goes, so the thread always ends.
class EndlessSender {
public:
    EndlessSender(ScriptedPeer& peer, std::unique_ptr<Exchange>& client, std::string unit)
        : client_(client), thread_([&peer, unit] {
              while (peer.Send(unit)) {}
          }) {}
    ~EndlessSender() {
        // This empties the test's own pointer, so http() must not be used after the sender is
        // gone. Joining first could wait forever, since the thread stops only when a send fails.
        client_.reset();
        thread_.join();
    }

private:
    std::unique_ptr<Exchange>& client_;
    // The thread is declared last because it starts running as soon as it is constructed.
    std::thread thread_;
};

TEST_F(VekHttpScriptedTest, EndlessHeaderLinesFailTheResponse) {
    Respond("HTTP/1.1 200 OK\r\n");
    EndlessSender sender(peer_, x_, "X-Filler: " + std::string(1000, 'a') + "\r\n");
    // Each call reads at most the header block bound, so the loop is short.
    StreamMsg m = STREAM_MSG_TIMEOUT;
    for (int i = 0; i < 100 && m == STREAM_MSG_TIMEOUT; ++i) m = http().GetHeaders(5000);
    EXPECT_EQ(m, STREAM_MSG_ERROR);
    char b;
    EXPECT_EQ(http().Receive(&b, 1, nullptr, 0), STREAM_MSG_ERROR);
}

TEST_F(VekHttpScriptedTest, EndlessTrailerFailsTheResponse) {
    // The last chunk is sent without the blank line that would end the body, so whatever follows
    // counts as trailer.
    Respond("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n");
    ASSERT_EQ(x_->Headers(), STREAM_MSG_DONE);
    EndlessSender sender(peer_, x_, "X-Trailer: " + std::string(1000, 't') + "\r\n");
    std::string body;
    // A buffer of three is filled by the data alone, so "abc" is handed over before the trailer is
    // read.
    EXPECT_EQ(x_->Body(body, 3), STREAM_MSG_ERROR);
    EXPECT_EQ(body, "abc");
}

TEST_F(VekHttpScriptedTest, FillBufOnAnEndlessBodyStopsAtItsBound) {
    Respond("HTTP/1.1 200 OK\r\n\r\n");
    ASSERT_EQ(x_->Headers(), STREAM_MSG_DONE);
    EndlessSender sender(peer_, x_, std::string(64 * 1024, 'b'));
    std::string text;
    StreamMsg m = STREAM_MSG_TIMEOUT;
    for (int i = 0; i < 1000 && m == STREAM_MSG_TIMEOUT; ++i) m = http().FillBuf(text, 5000);
    EXPECT_EQ(m, STREAM_MSG_ERROR);
    EXPECT_GT(text.size(), vek_http::kMaxFillBufBytes);
    // The bound is checked after a block has been added, so the text may pass it by up to 1024
    // bytes.
    EXPECT_LE(text.size(), vek_http::kMaxFillBufBytes + 1024);
}

// One byte per chunk, each behind a long size line: a call ends once its
// framing passes the line bound instead of filling the whole buffer.
TEST_F(VekHttpScriptedTest, TinyChunksWithLongSizeLinesEndTheCallEarly) {
    Respond("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    ASSERT_EQ(x_->Headers(), STREAM_MSG_DONE);
    EndlessSender sender(peer_, x_, "1;" + std::string(1000, 'e') + "\r\nz\r\n");
    // The buffer is far larger than the expected result, so it is not a full buffer that ends the
    // call.
    std::vector<char> buffer(1 << 20);
    uint32_t got = 0;
    StreamMsg m = STREAM_MSG_TIMEOUT;
    for (int i = 0; i < 100 && m == STREAM_MSG_TIMEOUT; ++i) {
        m = http().Receive(buffer.data(), uint32_t(buffer.size()), &got, 5000);
    }
    EXPECT_EQ(m, STREAM_MSG_DONE);
    EXPECT_GT(got, 0u);
    // Each data byte costs more than 1000 bytes of framing. With a bound of 8000, for example,
    // eight chunks would pass it, and the limit here would be 9.
    EXPECT_LE(got, vek_http::kMaxLineLength / 1000 + 1);
    EXPECT_EQ(std::string(buffer.data(), got), std::string(got, 'z'));
}

}  // namespace

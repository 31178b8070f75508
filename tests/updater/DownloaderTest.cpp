// The step-by-step Downloader against a real HTTP server and against a peer
// driven byte by byte from the test's own thread (the Downloader never
// blocks, so both sides take turns here).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/LocalHttpServerTest.h"
#include "support/Matchers.h"
#include "support/ScriptedPeer.h"
#include "support/RecordingStream.h"
#include "updater/Downloader.h"
#include "updater/DownloaderFactory.h"
#include "updater/DownloadRefused.h"
#include "support/TempDir.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/text/vekm_bytes.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/net/VekClientFactory.h"
#include "vek/streams/VekMemStreamFactory.h"
#include "vek/threads/VekTimerUtil.h"

namespace {

using korvid_test::Pattern;
using korvid_test::RecordingStream;

using korvid_test::LocalHttpServerTest;
using korvid_test::ScriptedPeer;

// Drives a Downloader one Think at a time and checks its state number, its byte counters and the
// bytes that reach the output. The states run from 0 before connecting, 1 while connecting and 2
// when connected, to 3 when the request is out, 4 inside the body and 5 when finished. A failure
// leaves Think as an exception and the state stays at the step that failed. The local server
// covers whole transfers; the scripted peer gives control over single answers and silences, and
// needs OpenRequest before it can send one. The resume tests write to a real file, since the bytes
// already held matter there.
int32_t State(const std::shared_ptr<IDownloader>& d) { return dynamic_cast<Downloader&>(*d).GetState(); }

// Thinks until the condition holds; false if it does not within a generous
// time. Exceptions from Think pass through.
bool ThinkUntil(const std::shared_ptr<IDownloader>& d, const std::function<bool()>& condition) {
    const uint32_t start = VekTimerUtil::RefreshTimer();
    while (!condition()) {
        // Far above the 200 ms stall limit that some tests set, so a stall surfaces as an
        // exception before this gives up.
        if (VekTimerUtil::GetElapsedMs(start) > 15000) return false;
        d->Think();
    }
    return true;
}

// Compares for equality, so a download already past the given state runs into the time limit and
// yields false.
bool ThinkToState(const std::shared_ptr<IDownloader>& d, int32_t state) {
    return ThinkUntil(d, [&] { return State(d) == state; });
}

// Thinks until Think throws; the message, or "" if it never threw.
std::string ThinkUntilThrow(const std::shared_ptr<IDownloader>& d) {
    try {
        // The condition never holds, so only an exception or the time limit ends the loop.
        // Reaching state 5 does not end it either, and a download that succeeds costs the full 15
        // seconds.
        ThinkUntil(d, [] { return false; });
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return std::string();
}

// The path /f comes back in the request heads that the tests compare.
std::string PeerUrl(const ScriptedPeer& peer) { return "http://127.0.0.1:" + std::to_string(peer.port()) + "/f"; }

// Connects to the peer and sends the request; returns the request head.
std::string OpenRequest(const std::shared_ptr<IDownloader>& d, ScriptedPeer& peer) {
    // Accepts any state from 2 on. The connection must be there before Accept, since both sides
    // run on this one thread.
    EXPECT_TRUE(ThinkUntil(d, [&] { return State(d) >= 2; }));
    EXPECT_TRUE(peer.Accept());
    // This step sends the request. Without it ReadRequestHead would have nothing to read.
    d->Think();
    EXPECT_EQ(State(d), 3);
    return peer.ReadRequestHead();
}

class DownloaderTest : public LocalHttpServerTest {
protected:
    // Serves tests with a single download. Tests that loop over cases make their own stream, so
    // that bytes of one case do not add to the next.
    RecordingStream out;
};

TEST_F(DownloaderTest, EachThinkDoesOneStepAndABodyStepMovesAllThatHasArrived) {
    ScriptedPeer peer;
    auto d = Downloader::CreateInstance(&out, PeerUrl(peer), "KorvidManager");
    EXPECT_EQ(State(d), 0);
    EXPECT_EQ(OpenRequest(d, peer),
              "GET /f HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: KorvidManager\r\nCache-Control: no-cache\r\n"
              "Connection: close\r\n\r\n");
    ASSERT_TRUE(peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + Pattern(10000)));
    // The answer has been sent, but no Think has run since, so the length is still unknown.
    EXPECT_EQ(d->GetTotalByteCount(), 0u);

    ASSERT_TRUE(ThinkToState(d, 4));
    EXPECT_EQ(d->GetTotalByteCount(), 10000u);
    // The step that reads the headers writes no body bytes, although they have already arrived.
    EXPECT_EQ(d->GetReceivedByteCount(), 0u);
    // The whole answer is waiting, so one body step takes all of it.
    d->Think();
    EXPECT_EQ(d->GetReceivedByteCount(), 10000u);
    EXPECT_EQ(State(d), 4);
    // Finishing is a step of its own: with all 10000 bytes received the state was still 4.
    d->Think();
    EXPECT_EQ(State(d), 5);
    // Thinking on after the end is allowed and changes nothing.
    d->Think();
    EXPECT_EQ(State(d), 5);
    EXPECT_EQ(out.writes, (std::vector<uint32_t>{10000}));
    EXPECT_EQ(out.Text(), Pattern(10000));
}

TEST_F(DownloaderTest, DownloadsFromARealServer) {
    // Goes through the factory, unlike the other tests, which call Downloader::CreateInstance
    // directly.
    auto d = DownloaderFactory::CreateInstance()->CreateDownloaderInstance(&out, server->Url("/bytes/100000"),
                                                                           "KorvidManager");
    ASSERT_TRUE(ThinkToState(d, 5));
    EXPECT_EQ(d->GetTotalByteCount(), 100000u);
    EXPECT_EQ(d->GetReceivedByteCount(), 100000u);
    EXPECT_EQ(out.Text(), Pattern(100000));
    // How the bytes split into writes depends on their arrival, so only the upper limit of one
    // write is checked.
    for (uint32_t size : out.writes) EXPECT_LE(size, Downloader::kBlockSize);
}

// The name is looked up on a thread of its own; the steps only ask how it
// stands, and the download goes on once it has answered.
TEST_F(DownloaderTest, AHostNameIsLookedUpAndDownloadedFrom) {
    const std::string url = "http://localhost:" + std::to_string(server->port()) + "/bytes/1000";
    auto d = Downloader::CreateInstance(&out, url, "KorvidManager");
    ASSERT_TRUE(ThinkToState(d, 5));
    EXPECT_EQ(out.Text(), Pattern(1000));
}

TEST_F(DownloaderTest, AnswersWithoutALengthCompleteEmpty) {
    // The Downloader takes a body only as far as Content-Length announces it. Without that header
    // the total is 0 and the download ends as a success with nothing written, so a caller that
    // expects data has to check the length.
    const std::string cases[] = {"/chunked/100/10", "/unsized/100"};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        RecordingStream o;
        auto d = Downloader::CreateInstance(&o, server->Url(path), "KorvidManager");
        ASSERT_TRUE(ThinkToState(d, 5));
        EXPECT_EQ(d->GetTotalByteCount(), 0u);
        EXPECT_EQ(d->GetReceivedByteCount(), 0u);
        EXPECT_EQ(o.GetLength(), 0u);
    }
    ScriptedPeer peer;
    auto d = Downloader::CreateInstance(&out, PeerUrl(peer), "KorvidManager");
    OpenRequest(d, peer);
    // The peer keeps the connection open, so an announced length of 0 must be enough to finish.
    ASSERT_TRUE(peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    ASSERT_TRUE(ThinkToState(d, 5));
    EXPECT_EQ(out.GetLength(), 0u);
}

TEST_F(DownloaderTest, AnHttpsUrlStaysInStateZeroWithoutError) {
    auto d = Downloader::CreateInstance(&out, "https://127.0.0.1/x", "KorvidManager");
    // Repeated steps show that neither an error nor progress is merely late. A caller gets no
    // exception here and can tell only by the state not moving.
    for (int i = 0; i < 100; ++i) EXPECT_NO_THROW(d->Think());
    EXPECT_EQ(State(d), 0);
    EXPECT_EQ(d->GetTotalByteCount(), 0u);
    EXPECT_EQ(d->GetReceivedByteCount(), 0u);
}

TEST_F(DownloaderTest, AHostThatDoesNotResolveFailsInStateZero) {
    // Longer than a DNS name may be, so the lookup fails without a query
    // leaving the machine.
    const std::string host = std::string(300, 'a') + ".invalid";
    auto d = Downloader::CreateInstance(&out, "http://" + host + "/x", "KorvidManager");
    // The message carries the bare host, without the port or the path.
    EXPECT_EQ(ThinkUntilThrow(d), "Error connecting to host : " + host);
    EXPECT_EQ(State(d), 0);
}

TEST_F(DownloaderTest, ANotFoundAnswerNamesTheCodeAndTheUrl) {
    const std::string url = server->Url("/status/404");
    auto d = Downloader::CreateInstance(&out, url, "KorvidManager");
    EXPECT_EQ(ThinkUntilThrow(d), "Got HTTP result code 404 when trying to GET from URL: " + url);
    // The code is judged while the headers are read, so state 4 is never reached and no byte of
    // the error page gets to the output.
    EXPECT_EQ(State(d), 3);
    EXPECT_EQ(out.GetLength(), 0u);
}

TEST_F(DownloaderTest, ScriptedAnswersThatFail) {
    struct Case {
        const char* name;
        std::string answer;
        // The state in which the exception leaves the download, which tells a failure in the
        // headers from one in the body.
        int32_t state;
        const char* message;
    };
    // In the second row 10 bytes are announced and 3 arrive, so the close comes 7 bytes early and
    // must not pass for the end of the file.
    const Case cases[] = {
        {"closed before the headers end", "HTTP/1.1 200 OK\r\n", 3, "Error trying to get HTTP headers"},
        {"closed inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 4,
         "Error when receiving HTTP stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        RecordingStream o;
        auto d = Downloader::CreateInstance(&o, PeerUrl(peer), "KorvidManager");
        OpenRequest(d, peer);
        ASSERT_TRUE(peer.Send(c.answer));
        peer.CloseConnection();
        EXPECT_EQ(ThinkUntilThrow(d), c.message);
        EXPECT_EQ(State(d), c.state);
    }
}

TEST_F(DownloaderTest, AnOutputThatTakesNothingFailsTheDownload) {
    // Makes the stream take no bytes at all.
    out.full = true;
    auto d = Downloader::CreateInstance(&out, server->Url("/bytes/100"), "KorvidManager");
    EXPECT_EQ(ThinkUntilThrow(d), "Unable to write the downloaded data");
    // Bytes count as received only once the output has taken them.
    EXPECT_EQ(d->GetReceivedByteCount(), 0u);
}

TEST_F(DownloaderTest, ASilentServerEndsInTheStallFailure) {
    struct Case {
        const char* name;
        std::string answer;
        int32_t state;
    };
    const Case cases[] = {
        {"silent after the request", "", 3},
        {"silent inside the headers", "HTTP/1.1 200 OK\r\n", 3},
        {"silent inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        RecordingStream o;
        // The last argument is the stall limit in milliseconds, kept short so that each case fails
        // quickly.
        auto d = Downloader::CreateInstance(&o, PeerUrl(peer), "KorvidManager", 200);
        OpenRequest(d, peer);
        // The first row sends nothing. The peer stays open in all rows, so only the stall limit
        // can end the download.
        if (!c.answer.empty()) {
            ASSERT_TRUE(peer.Send(c.answer));
        }
        EXPECT_EQ(ThinkUntilThrow(d), Downloader::kStalled);
        EXPECT_EQ(State(d), c.state);
    }
}

// A listener whose accept queue is full drops further connection requests,
// so a connect to it stays under way.
TEST_F(DownloaderTest, ConnectingThatNeverCompletesEndsInTheStallFailure) {
    ScriptedPeer full(0);
    // Kept until the end of the test, so that the connections filling the queue are not released
    // while the Downloader tries to connect.
    std::vector<std::shared_ptr<IVekClient>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(VekClientFactory::CreateInstance());
        fillers.back()->connect_to_host("127.0.0.1", full.port(), 50);
    }
    auto d = Downloader::CreateInstance(&out, PeerUrl(full), "KorvidManager", 200);
    d->Think();
    // Makes sure the connect is really pending; otherwise the stall below would be that of another
    // step.
    ASSERT_EQ(State(d), 1);
    EXPECT_EQ(ThinkUntilThrow(d), Downloader::kStalled);
    EXPECT_EQ(State(d), 1);
}

// Resuming against a real server that serves files with ETag and
// Last-Modified and answers ranges (tests/support/http_test_server.py), into
// a real file that holds the first part of the download.
class DownloaderResumeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder and its file come first because the server is started on that path. Both are
        // shared by the whole suite, while each test has its own folder for the partial file.
        served = new korvid_test::TempDir();
        served->write("archive.bin", Pattern(kFileSize));
        server = new korvid_test::LocalHttpServer(served->path());
    }
    static void TearDownTestSuite() {
        // The server goes before the folder it serves from.
        delete server;
        delete served;
        server = nullptr;
        served = nullptr;
    }

    // The first `held` bytes of the file, in a real file opened at its end.
    std::shared_ptr<IBlockingStream> Partial(uint64_t held) {
        const std::string path = dir.write("partial.bin", Pattern(kFileSize).substr(0, held));
        auto file = VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READWRITE);
        // New bytes must land behind the held ones, so the stream has to stand at the end before
        // the download starts.
        file->Seek(0, VEK_SEEK_END);
        return file;
    }
    // Reads the file from disk, so the stream writing it has to be closed first.
    std::string Held() { return korvid_test::ReadFileBytes(dir.file("partial.bin")); }
    static std::string ETagOfFile() { return "\"" + Md5Hex(Pattern(kFileSize)) + "\""; }
    static std::string Md5Hex(const std::string& bytes);

    static constexpr uint64_t kFileSize = 300000;
    static inline korvid_test::TempDir* served = nullptr;
    static inline korvid_test::LocalHttpServer* server = nullptr;
    korvid_test::TempDir dir;
};

std::string DownloaderResumeTest::Md5Hex(const std::string& bytes) {
    return vekm::compute_md5(bytes.data(), bytes.size());
}

TEST_F(DownloaderResumeTest, AnInterruptedDownloadGoesOnOrStartsOverAsTheServerAnswers) {
    struct Case {
        const char* name;
        const char* query;
        uint64_t held;
        std::string validator;
        // Where the body the server sent starts: what was held, or 0 when
        // the whole file came again.
        uint64_t bodyOffset;
    };
    // In the last row the range would start at 300000, just past the final byte at 299999. No rest
    // can be sent, so the file is fetched again from the start. A rest that begins at the wrong
    // offset is likewise not appended.
    const Case cases[] = {
        {"the server sends the rest", "", 100000, ETagOfFile(), 100000},
        {"the server ignores ranges", "?norange", 100000, ETagOfFile(), 0},
        {"the file changed on the server", "", 100000, "\"an older file\"", 0},
        {"the range starts elsewhere", "?badrange", 100000, ETagOfFile(), 0},
        {"nothing is left to send", "", kFileSize, ETagOfFile(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadOptions options;
        options.resumeFrom = c.held;
        options.validator = c.validator;
        auto file = Partial(c.held);
        auto d = Downloader::CreateInstance(file.get(), server->Url(std::string("/files/archive.bin") + c.query),
                                            "KorvidManager", options);
        ASSERT_TRUE(ThinkToState(d, 5));
        EXPECT_EQ(dynamic_cast<Downloader&>(*d).GetBodyOffset(), c.bodyOffset);
        // Both counters cover the whole file and not just this answer: in the first row 100000
        // bytes were held and 200000 are sent, which makes 300000.
        EXPECT_EQ(d->GetTotalByteCount(), kFileSize);
        EXPECT_EQ(d->GetReceivedByteCount(), kFileSize);
        // The validator reported is the one the server sends now, even where the request carried
        // an older one.
        EXPECT_EQ(d->GetValidator(), ETagOfFile());
        // Closes the file so that Held sees everything that was written.
        file.reset();
        EXPECT_TRUE(Held() == Pattern(kFileSize)) << "the file holds " << Held().size() << " bytes";
    }
}

TEST_F(DownloaderResumeTest, TheRequestAsksForTheRestGuardedByTheValidator) {
    ScriptedPeer peer;
    DownloadOptions options;
    options.resumeFrom = 1234;
    options.validator = "\"v7\"";
    // The stream is empty although the options speak of 1234 held bytes: the request is built from
    // the options alone.
    RecordingStream sink;
    auto d = Downloader::CreateInstance(&sink, PeerUrl(peer), "KorvidManager", options);
    // Bytes 0 to 1233 are held, so the range opens at 1234 and has no end. If-Range has the server
    // send the whole file instead when its validator differs, which keeps parts of two versions
    // from being joined.
    EXPECT_EQ(OpenRequest(d, peer),
              "GET /f HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: KorvidManager\r\nCache-Control: no-cache\r\n"
              "Connection: close\r\nIf-Range: \"v7\"\r\nRange: bytes=1234-\r\n\r\n");
}

TEST_F(DownloaderResumeTest, WithoutAValidatorNoRangeIsAskedFor) {
    ScriptedPeer peer;
    DownloadOptions options;
    // An offset without a validator cannot be guarded against a changed file, so it is ignored and
    // the body counts from 0.
    options.resumeFrom = 1234;
    RecordingStream sink;
    auto d = Downloader::CreateInstance(&sink, PeerUrl(peer), "KorvidManager", options);
    EXPECT_EQ(OpenRequest(d, peer),
              "GET /f HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: KorvidManager\r\nCache-Control: no-cache\r\n"
              "Connection: close\r\n\r\n");
    EXPECT_EQ(dynamic_cast<Downloader&>(*d).GetBodyOffset(), 0u);
}

// The bound is what the signed control file declares: a larger announced
// length is refused before a byte is written, and bytes beyond an announced
// length are never read.
TEST_F(DownloaderResumeTest, NothingBeyondTheBoundIsWritten) {
    struct Case {
        const char* name;
        std::string path;
        uint64_t held;
        // Bounds the whole file, held bytes included.
        uint64_t maxBytes;
        const char* error;
        // The size of the file afterwards, with the held bytes counted in.
        uint64_t written;
    };
    // The resumed row holds 100000 bytes and is offered 200000 more. Together that is 300000, one
    // above the bound of 299999, so it is refused and the held part stays as it was. The last row
    // shows that a length equal to the bound passes.
    const Case cases[] = {
        {"a larger announced length", "/big/268435456", 0, 1000, Downloader::kTooLarge, 0},
        {"a resumed range that runs past the bound", "/files/archive.bin", 100000, kFileSize - 1, Downloader::kTooLarge,
         100000},
        {"more bytes than announced", "/overlong/1000/1000000", 0, 1000, "", 1000},
        {"exactly the bound", "/files/archive.bin", 0, kFileSize, "", kFileSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadOptions options;
        options.resumeFrom = c.held;
        options.validator = ETagOfFile();
        options.maxBytes = c.maxBytes;
        auto file = Partial(c.held);
        auto d = Downloader::CreateInstance(file.get(), server->Url(c.path), "KorvidManager", options);
        std::string error;
        // Only DownloadRefused is expected; an exception of another type escapes and fails the
        // test. In the rows that succeed the error stays empty.
        try {
            ThinkToState(d, 5);
        } catch (const DownloadRefused& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        file.reset();
        EXPECT_EQ(Held().size(), c.written);
    }
}

}  // namespace

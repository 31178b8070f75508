// Worker::DownloadFileToStream against a real HTTP server and against a peer
// that puts exact bytes on the wire.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/LocalHttpServerTest.h"
#include "support/Matchers.h"
#include "support/ScriptedPeer.h"
#include "support/RecordingStream.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/net/VekClientFactory.h"
#include "vek/streams/VekMemStreamFactory.h"
#include "worker/Worker.h"

namespace {

using korvid_test::Pattern;
using korvid_test::RecordingStream;

using korvid_test::LocalHttpServerTest;
using korvid_test::ScriptedPeer;

// Plays one scripted exchange on its own thread while the test blocks in the
// download: accept, read the request head, send the answer, then close (or
// stay silent until the test is over).
class Exchange {
public:
    // The lambda copies answer, because the constructor's parameter is gone while the thread still
    // needs it. With closeAfter false the connection stays open until done_ is set, so the client
    // sees silence and not a close.
    Exchange(std::string answer, bool closeAfter = true)
        : thread_([this, answer, closeAfter] {
              if (!peer.Accept(10000)) return;
              head = peer.ReadRequestHead();
              // Set after head is written: the atomic store publishes head, so a thread that has
              // seen gotRequest true may read it without joining.
              gotRequest = true;
              // An empty answer sends nothing at all, which plays a server that takes the request
              // and then says nothing.
              if (!answer.empty()) peer.Send(answer);
              if (closeAfter) {
                  peer.CloseConnection();
              } else {
                  while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    // Joining here matters on early exits too: destroying a std::thread that is still joinable
    // ends the whole process.
    ~Exchange() { Finish(); }

    // Waits for the peer's side to end; the request head can be read after.
    void Finish() {
        // Releases the silent loop before the join, which would otherwise wait for ever. After the
        // first join the thread is no longer joinable, so the destructor may call this again.
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::string Url(const std::string& path = "/f") const {
        return "http://127.0.0.1:" + std::to_string(peer.port()) + path;
    }

    ScriptedPeer peer;
    // Read it after Finish, or once gotRequest is set.
    std::string head;
    std::atomic<bool> gotRequest{false};

private:
    std::atomic<bool> done_{false};
    // Declared last, since members are built in declaration order: the thread starts at once and
    // uses peer, head, gotRequest and done_, which must exist by then.
    std::thread thread_;
};

// Both an input and an output of a download: sent as the request's conditions, then replaced by
// what a 200 answer carries or left alone on 304.
struct Validators {
    std::string lastModified;
    std::string etag;
};

// The strings of v are passed on directly, so a test sees in v what the download made of them. By
// default there is no quit flag and the worker's own stall limit applies.
void Download(IBlockingStream* out, const std::string& url, Validators& v, const std::atomic<bool>* quit = nullptr,
              uint32_t stallMs = Worker::kDownloadStallLimitMs) {
    Worker::DownloadFileToStream(out, url, v.lastModified, v.etag, quit, stallMs);
}

class DownloadFileToStreamTest : public LocalHttpServerTest {
protected:
    RecordingStream out;
    Validators v;
};

TEST_F(DownloadFileToStreamTest, OkAnswerWritesTheBodyAndTakesTheServersValidators) {
    v = {"old date", "\"old\""};
    Download(&out, server->Url("/cond"), v);
    EXPECT_EQ(out.Text(), "conditional body");
    EXPECT_EQ(v.etag, "\"v1-cond\"");
    EXPECT_EQ(v.lastModified, "Wed, 21 Oct 2015 07:28:00 GMT");
}

// Just the ETag is given, so the empty date also shows that a 304 fills in no validator that the
// caller lacked.
TEST_F(DownloadFileToStreamTest, NotModifiedWritesNothingAndKeepsTheCallersValidators) {
    v = {"", "\"v1-cond\""};
    Download(&out, server->Url("/cond"), v);
    EXPECT_EQ(out.GetLength(), 0u);
    EXPECT_EQ(v.etag, "\"v1-cond\"");
    EXPECT_EQ(v.lastModified, "");
}

TEST_F(DownloadFileToStreamTest, NotModifiedWithOtherValidatorsStillKeepsTheCallers) {
    Exchange x("HTTP/1.1 304 Not Modified\r\nETag: \"new\"\r\nLast-Modified: new date\r\n\r\n");
    v = {"Tue, 01 Jan 2019 00:00:00 GMT", "\"mine\""};
    Download(&out, x.Url(), v);
    // Joins the peer's thread, so that x.head is complete and can be compared below.
    x.Finish();
    EXPECT_EQ(out.GetLength(), 0u);
    EXPECT_EQ(v.etag, "\"mine\"");
    EXPECT_EQ(v.lastModified, "Tue, 01 Jan 2019 00:00:00 GMT");
    // The validators went out as a conditional request, with the user agent.
    EXPECT_EQ(x.head,
              "GET /f HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: KorvidManager\r\nCache-Control: no-cache\r\n"
              "Connection: close\r\nIf-Modified-Since: Tue, 01 Jan 2019 00:00:00 GMT\r\nIf-None-Match: \"mine\"\r\n"
              "\r\n");
}

// Validators kept from before would describe a body that has just been replaced, so an answer
// without them must clear both.
TEST_F(DownloadFileToStreamTest, OkWithoutValidatorsEmptiesTheCallers) {
    Exchange x("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
    v = {"old date", "\"old\""};
    Download(&out, x.Url(), v);
    EXPECT_EQ(out.Text(), "hi");
    EXPECT_EQ(v.etag, "");
    EXPECT_EQ(v.lastModified, "");
}

TEST_F(DownloadFileToStreamTest, BodyArrivesWholeInBlocksOfAtMost64KiB) {
    Download(&out, server->Url("/bytes/300000"), v);
    EXPECT_EQ(out.Text(), Pattern(300000));
    // 300000 bytes do not fit in four blocks of 65536 (262144), so at least five writes are needed
    // when no block is larger.
    ASSERT_GE(out.writes.size(), 5u);
    for (uint32_t size : out.writes) EXPECT_LE(size, 65536u);
}

TEST_F(DownloadFileToStreamTest, BodiesWithoutALengthAreEmptyDownloads) {
    struct Case {
        const char* name;
        std::function<std::string()> url;
        std::string answer;
    };
    // Plays a single exchange, which is enough because just one row of the table asks for its URL.
    Exchange zero("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    const Case cases[] = {
        {"content length 0", [&] { return zero.Url(); }, ""},
        {"chunked", [] { return server->Url("/chunked/100/10"); }, ""},
        {"unsized", [] { return server->Url("/unsized/100"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStream o;
        Validators none;
        // The download succeeds with nothing written; a caller has to tell an empty result from a
        // full one by the length of the output.
        EXPECT_NO_THROW(Download(&o, c.url(), none));
        EXPECT_EQ(o.GetLength(), 0u);
    }
}

TEST_F(DownloadFileToStreamTest, FailuresThrowTheirMessages) {
    ScriptedPeer refusingAfterClose;
    const uint16_t closedPort = refusingAfterClose.port();
    // The port number is read while the listener is open; closing it then leaves a port on which a
    // connection is refused.
    refusingAfterClose.CloseListener();
    // Longer than a DNS name may be, so the lookup fails without a query
    // leaving the machine.
    const std::string unresolvable = std::string(300, 'a') + ".invalid";
    struct Case {
        const char* name;
        std::string url;
        std::string message;
    };
    const Case cases[] = {
        {"not found", server->Url("/status/404"), "HTTP GET error.  Expected result 200, but got 404"},
        {"server error", server->Url("/status/500"), "HTTP GET error.  Expected result 200, but got 500"},
        {"https", "https://127.0.0.1/x", "Connection failed: https://127.0.0.1/x is not an http:// address"},
        {"not a url", "ftp://127.0.0.1/x", "Connection failed: ftp://127.0.0.1/x is not an http:// address"},
        {"host does not resolve", "http://" + unresolvable + "/x",
         "Connection failed: " + unresolvable +
             ":80 did not answer (an address from the update server's control file)"},
        {"connection refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/x",
         "Connection failed: 127.0.0.1:" + std::to_string(closedPort) +
             " did not answer (an address from the update server's control file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStream o;
        Validators none;
        EXPECT_THROW_MSG(Download(&o, c.url, none), c.message);
    }
}

TEST_F(DownloadFileToStreamTest, ScriptedAnswersThatFail) {
    struct Case {
        const char* name;
        std::string answer;
        const char* message;
    };
    const Case cases[] = {
        {"no status line", "\r\n", "HTTP GET error.  Expected result 200, but got 0"},
        {"closed before the headers end", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n",
         "Error trying to get headers via HTTP GET"},
        {"closed inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
         "Error receiving stream over HTTP"},
        {"content coding", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc",
         "Error trying to get headers via HTTP GET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The connection closes right after the answer, so what ends the download is the cut-off
        // or unusable answer and not the stall limit. An Exchange serves one connection, hence a
        // new one for each row.
        Exchange x(c.answer);
        RecordingStream o;
        Validators none;
        EXPECT_THROW_MSG(Download(&o, x.Url(), none), c.message);
    }
}

TEST_F(DownloadFileToStreamTest, AnOutputThatTakesNothingFailsTheDownload) {
    // The server's answer is good here, so the failure can come from the output alone.
    out.full = true;
    EXPECT_THROW_MSG(Download(&out, server->Url("/bytes/100"), v), "Unable to write the downloaded data");
}

TEST_F(DownloadFileToStreamTest, SilentServerEndsInTheStallFailure) {
    struct Case {
        const char* name;
        std::string answer;
    };
    const Case cases[] = {
        {"silent after accepting", ""},
        {"silent inside the headers", "HTTP/1.1 200 OK\r\n"},
        {"silent inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With closeAfter false the peer holds the connection open. A close would give the errors
        // of ScriptedAnswersThatFail instead of the stall.
        Exchange x(c.answer, false);
        RecordingStream o;
        Validators none;
        // A limit of 300 in place of the worker's default keeps the wait short. The same message
        // is expected wherever in the answer the silence falls.
        EXPECT_THROW_MSG(Download(&o, x.Url(), none, nullptr, 300), Worker::kDownloadStalled);
    }
}

// A listener whose accept queue is full drops further connection requests,
// so a connect to it stays under way.
TEST_F(DownloadFileToStreamTest, ConnectingThatNeverCompletesEndsInTheStallFailure) {
    ScriptedPeer full(0);
    // Kept alive to the end of the test, so that the fillers go on holding their places in the
    // queue while the download tries to connect.
    std::vector<std::shared_ptr<IVekClient>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(VekClientFactory::CreateInstance());
        // The result is ignored on purpose: some of these connects fill the queue and the later
        // ones may themselves run out of time.
        fillers.back()->connect_to_host("127.0.0.1", full.port(), 50);
    }
    EXPECT_THROW_MSG(Download(&out, "http://127.0.0.1:" + std::to_string(full.port()) + "/f", v, nullptr, 300),
                     Worker::kDownloadStalled);
}

TEST_F(DownloadFileToStreamTest, AskingToQuitEndsAWaitingDownload) {
    Exchange x("", false);
    std::atomic<bool> quit{false};
    std::string message;
    // Download blocks, so it runs on a thread of its own. The exception must be caught inside it,
    // since one that leaves a thread's function ends the process.
    std::thread download([&] {
        try {
            Download(&out, x.Url(), v, &quit);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
    });
    // Once the request has arrived the download is waiting for the answer.
    while (!x.gotRequest) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    quit = true;
    // After the join, message can be read without a lock, as its writer has finished.
    download.join();
    EXPECT_EQ(message, Worker::kDownloadCancelled);
}

// The server would have answered with ten bytes, so the empty output shows that the flag is looked
// at before any data is taken.
TEST_F(DownloadFileToStreamTest, AQuitAlreadyAskedForStartsNothing) {
    std::atomic<bool> quit{true};
    EXPECT_THROW_MSG(Download(&out, server->Url("/bytes/10"), v, &quit), Worker::kDownloadCancelled);
    EXPECT_EQ(out.GetLength(), 0u);
}

}  // namespace

/*
 * Checks blocking memory and file streams, the helpers that read them into strings, and transfers
 * over non-blocking streams. The blocking tests seek, read and write through one interface, then
 * usually rewind and collect the content with StreamToString. The transfer tests run StreamFull
 * over NonblockingStreamTester, which serves a fixed block of bytes, or over ScriptedPeer, whose
 * steps decide how much each call moves and which message follows it. Each test builds its own
 * streams, so no state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/Matchers.h"
#include "support/RecordingStream.h"
#include "support/TempDir.h"
#include "vek/streams/NonblockingStreamCallbacks.h"
#include "vek/streams/NonblockingStreamTester.h"
#include "vek/streams/StreamFull.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekFileStream.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/streams/VekMemoryStream.h"

namespace {

using korvid_test::PathExists;
using korvid_test::ReadFileBytes;
using korvid_test::TempDir;

// Widens char by char without decoding, so it suits ASCII only. A test that needs another
// character appends it as a wide literal.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Reads from the current position, not from the start, and leaves the stream at its end. Tests
// that want the whole content must seek to 0 first.
std::string ReadAll(IBlockingStream& s) { return StreamHelpers::StreamToString(&s); }

// --- memory streams ---

TEST(VekMemStreamTest, EmptyStreamSeekAndWriteBeyondTheEndLeavesZeroGap) {
    // Seeking past the end is allowed but does not grow the stream; the write does. From position
    // 5, two bytes give length 7, and the five skipped bytes read back as zeros.
    auto s = VekMemStreamFactory::CreateInstance();
    char b;
    EXPECT_EQ(s->Read(&b, 1), 0u);
    EXPECT_FALSE(s->Seek(-1, VEK_SEEK_START));
    EXPECT_TRUE(s->Seek(5, VEK_SEEK_START));
    EXPECT_EQ(s->GetLength(), 0u);
    EXPECT_EQ(s->Read(&b, 1), 0u);
    EXPECT_EQ(s->Write("ab", 2), 2u);
    EXPECT_EQ(s->GetLength(), 7u);
    EXPECT_EQ(s->GetPosition(), 7u);
    ASSERT_TRUE(s->Seek(0, VEK_SEEK_START));
    EXPECT_EQ(ReadAll(*s), std::string(5, '\0') + "ab");
}

TEST(VekMemStreamTest, EmptyWritePastTheEndStillFillsTheGap) {
    auto s = VekMemStream::CreateInstance("abc", 3);
    ASSERT_TRUE(s->Seek(6, VEK_SEEK_START));
    // The position, not the byte count, decides the new length: with 3 bytes of data and the
    // position at 6, writing nothing still adds three zeros.
    EXPECT_EQ(s->Write("", 0), 0u);
    EXPECT_EQ(s->GetLength(), 6u);
    EXPECT_EQ(s->GetPosition(), 6u);
    // Inside the data an empty write changes nothing.
    ASSERT_TRUE(s->Seek(1, VEK_SEEK_START));
    // A null source is accepted here because the count is 0.
    EXPECT_EQ(s->Write(nullptr, 0), 0u);
    ASSERT_TRUE(s->Seek(0, VEK_SEEK_START));
    EXPECT_EQ(ReadAll(*s), std::string("abc") + std::string(3, '\0'));
}

// The first write turns "hello" into "hEYlo" and leaves the position at 3. The second covers the
// last two old bytes and adds five more, so the length becomes 3 + 7 = 10.
TEST(VekMemStreamTest, WriteInsideOverwritesAndAcrossTheEndExtends) {
    auto s = VekMemStream::CreateInstance("hello", 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetPosition(), 0u);
    ASSERT_TRUE(s->Seek(1, VEK_SEEK_START));
    EXPECT_EQ(s->Write("EY", 2), 2u);
    EXPECT_EQ(s->GetLength(), 5u);
    EXPECT_EQ(s->GetPosition(), 3u);
    EXPECT_EQ(s->Write("LOWORLD", 7), 7u);
    EXPECT_EQ(s->GetLength(), 10u);
    ASSERT_TRUE(s->Seek(0, VEK_SEEK_START));
    EXPECT_EQ(ReadAll(*s), "hEYLOWORLD");
    EXPECT_EQ(s->GetPosition(), 10u);
    EXPECT_TRUE(s->CanRead() && s->CanWrite() && s->CanSeek());
}

TEST(VekMemStreamTest, SeeksRelativeToCurrentAndEnd) {
    // All rows run on this one stream, so each starts from the position the row before it left.
    // Reordering or inserting rows changes the expected positions.
    auto s = VekMemStreamFactory::GetInstance("0123456789", 10);
    ASSERT_TRUE(s->Seek(4, VEK_SEEK_START));
    const struct {
        int64_t offset;
        seek_type origin;
        bool ok;
        uint64_t position;
    } cases[] = {
        {-5, VEK_SEEK_CURRENT, false, 4},
        {-4, VEK_SEEK_CURRENT, true, 0},
        {-10, VEK_SEEK_END, true, 0},
        {-11, VEK_SEEK_END, false, 0},
        {3, VEK_SEEK_END, true, 13},
        {INT64_MIN, VEK_SEEK_END, false, 13},
        {-13, static_cast<seek_type>(7), true, 0},
    };
    // A refused seek must leave the position alone: -5 from 4 fails and stays at 4. With 10 bytes,
    // +3 from the end gives 13. The last row passes an origin outside the named ones; 13 - 13 = 0
    // shows that it counts as relative to the current position.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
        EXPECT_EQ(s->Seek(c.offset, c.origin), c.ok);
        EXPECT_EQ(s->GetPosition(), c.position);
    }
}

// A read past the end is cut to what is left, 1 byte of the 8 asked for, and further reads return
// 0 instead of failing.
TEST(VekMemStreamTest, ReadsStopAtTheEnd) {
    auto s = VekMemStreamFactory::CreateInstance("abc", 3);
    char buf[8] = {};
    EXPECT_EQ(s->Read(buf, 2), 2u);
    EXPECT_EQ(s->Read(buf + 2, 8), 1u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(s->Read(buf, 8), 0u);
    EXPECT_EQ(s->Read(buf, 0), 0u);
}

// Null with a non-zero length gives no stream at all, while null with length 0 gives a usable
// empty one. Callers have to tell these two results apart.
TEST(VekMemStreamTest, CopyFactoriesRejectAMissingSource) {
    EXPECT_EQ(VekMemStreamFactory::CreateInstance(nullptr, 3), nullptr);
    auto empty = VekMemStreamFactory::CreateInstance(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetLength(), 0u);
}

// Grows the stream one byte at a time, so the old content has to survive every enlargement. The
// cycling letters make a lost or shifted byte show up in the comparison.
TEST(VekMemStreamTest, ManySmallAppendsKeepEveryByte) {
    auto s = VekMemStreamFactory::CreateInstance();
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        ASSERT_EQ(s->Write(&c, 1), 1u);
        expected += c;
    }
    ASSERT_TRUE(s->Seek(0, VEK_SEEK_START));
    EXPECT_EQ(ReadAll(*s), expected);
}

// --- StreamToString ---

// Counts the reads made on a memory stream.
using CountingStream = korvid_test::RecordingStream;

TEST(StreamHelpersTest, StreamToStringReadsBlocksUntilOneComesBackShort) {
    // The size is exactly two blocks of 4096. Neither block comes back short, so a third read
    // returning 0 is needed to find the end. The pattern runs through all 256 byte values, zero
    // included, so the result cannot depend on a terminator.
    std::string bytes(8192, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    CountingStream s(bytes);
    EXPECT_EQ(StreamHelpers::StreamToString(&s), bytes);
    EXPECT_EQ(s.reads, (std::vector<uint32_t>{4096, 4096, 0}));

    CountingStream middle("0123456789");
    // The position is respected: from 6, only the last four of ten bytes are returned.
    ASSERT_TRUE(middle.Seek(6, VEK_SEEK_START));
    EXPECT_EQ(StreamHelpers::StreamToString(&middle), "6789");
    EXPECT_EQ(StreamHelpers::StreamToString(nullptr), "");
}

// The one extra byte is how an overrun is noticed: with limit 10, a stream of 10 bytes fits, and
// reading an 11th proves that it does not. A stream of 1 MiB with limit 10000 is therefore left
// after 10001 bytes.
TEST(StreamHelpersTest, LimitedReadTakesAtMostOneByteBeyondTheLimit) {
    const struct {
        const char* name;
        size_t size;
        size_t limit;
        bool fits;
        size_t bytesRead;
    } cases[] = {
        {"empty", 0, 10, true, 0},
        {"under the limit", 9, 10, true, 9},
        {"exactly the limit", 10, 10, true, 10},
        {"one byte over", 11, 10, false, 11},
        {"far over", 1 << 20, 10000, false, 10001},
        {"limit of whole blocks", 3 * 4096, 2 * 4096, false, 2 * 4096 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes(c.size, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
        CountingStream s(bytes);
        // Starting from old text shows that the output is replaced on success and emptied on
        // failure, so no partial text is handed out.
        std::string text = "stale";
        EXPECT_EQ(StreamHelpers::StreamToStringLimited(&s, c.limit, text), c.fits);
        EXPECT_EQ(text, c.fits ? bytes : std::string());
        size_t total = 0;
        for (uint32_t got : s.reads) total += got;
        EXPECT_EQ(total, c.bytesRead);
    }
    // A null stream counts as an empty one: the call succeeds and still clears the output.
    std::string text = "stale";
    EXPECT_TRUE(StreamHelpers::StreamToStringLimited(nullptr, 10, text));
    EXPECT_EQ(text, "");
}

// --- file streams ---

TEST(VekFileStreamTest, FactoriesAnswerEmptyOrThrowThePath) {
    // GetInstance and GetInstanceFileStream answer a failed open with null, while the
    // CreateInstance forms throw a message that holds the path. Code that swaps one family for the
    // other must change its error handling too.
    TempDir dir;
    const std::string missing = dir.file("missing.json.txt");
    EXPECT_EQ(VekFileStreamFactory::GetInstance(missing, VEK_OPEN_READ), nullptr);
    EXPECT_EQ(VekFileStreamFactory::GetInstance(Wide(missing), VEK_OPEN_READ), nullptr);
    EXPECT_EQ(VekFileStream::GetInstanceFileStream(missing, VEK_OPEN_READ), nullptr);
    EXPECT_THROW_MSG(VekFileStreamFactory::CreateInstance(missing, VEK_OPEN_READ), missing + " could not be opened");
    EXPECT_THROW_MSG(VekFileStreamFactory::CreateInstanceFileStream(missing, VEK_OPEN_READ),
                     missing + " could not be opened");
    // The wide path holds U+00E9, and the message must carry it as the UTF-8 bytes C3 A9.
    const std::wstring wide = Wide(dir.path()) + L"/\u00e9.txt";
    const std::string utf8 = dir.path() + "/\xC3\xA9.txt";
    EXPECT_THROW_MSG(VekFileStreamFactory::CreateInstance(wide, VEK_OPEN_READ), utf8 + " could not be opened");
    EXPECT_THROW_MSG(VekFileStreamFactory::CreateInstanceFileStream(wide, VEK_OPEN_READ),
                     utf8 + " could not be opened");
    // A failed open for reading must not leave a new file behind.
    EXPECT_FALSE(PathExists(utf8));
}

TEST(VekFileStreamTest, ReadWriteSeekOnARealFile) {
    TempDir dir;
    const std::wstring path = Wide(dir.file("policy.json.txt"));
    {
        // The file does not exist yet, so read-write mode has to create it. The inner block
        // destroys the stream before the bytes are checked through a separate read of the file.
        auto s = VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READWRITE);
        EXPECT_EQ(s->Write("hello world", 11), 11u);
        EXPECT_EQ(s->GetLength(), 11u);
        EXPECT_EQ(s->GetPosition(), 11u);
        // 11 - 12 would be before the start, so the seek is refused. The next one goes to 11 - 5 =
        // 6, where "world" begins.
        EXPECT_FALSE(s->Seek(-12, VEK_SEEK_CURRENT));
        ASSERT_TRUE(s->Seek(-5, VEK_SEEK_END));
        EXPECT_EQ(ReadAll(*s), "world");
        ASSERT_TRUE(s->Seek(0, VEK_SEEK_START));
        // Overwrites a single byte in place; the other ten stay, which gives "Jello world".
        EXPECT_EQ(s->Write("J", 1), 1u);
    }
    EXPECT_EQ(ReadFileBytes(dir.file("policy.json.txt")), "Jello world");

    // Every mode claims all three abilities; what the mode forbids moves 0 bytes.
    auto ro = VekFileStreamFactory::GetInstance(path, VEK_OPEN_READ);
    ASSERT_NE(ro, nullptr);
    EXPECT_TRUE(ro->CanRead() && ro->CanWrite() && ro->CanSeek());
    EXPECT_EQ(ro->Write("x", 1), 0u);
    auto wo = VekFileStreamFactory::GetInstance(dir.file("out"), VEK_OPEN_WRITE);
    char b;
    EXPECT_EQ(wo->Read(&b, 1), 0u);
}

TEST(VekFileStreamTest, TruncateSetsSizeRewindsAndThrowsWhenRefused) {
    TempDir dir;
    const std::string path = dir.write("f", "0123456789");
    auto s = VekFileStreamFactory::CreateInstanceFileStream(path, VEK_OPEN_READWRITE);
    // Moves away from the start first, so that the position of 0 below can only come from
    // Truncate.
    ASSERT_TRUE(s->Seek(8, VEK_SEEK_START));
    s->Truncate(0);
    EXPECT_EQ(s->GetLength(), 0u);
    EXPECT_EQ(s->GetPosition(), 0u);

    auto ro = VekFileStreamFactory::CreateInstanceFileStream(dir.write("g", "abc"), VEK_OPEN_READ);
    EXPECT_THROW_MSG(ro->Truncate(1), "Truncate failed");
    EXPECT_EQ(ro->GetPosition(), 0u);
}

// --- non-blocking test streams ---

TEST(NonblockingStreamTesterTest, ServesTheBytesThenReportsClosed) {
    // The length is passed as 6, so the literal's terminator is not served. The message stays DONE
    // while bytes remain and turns to CLOSED once the last has been read; a stream made with 0
    // bytes is closed from the outset.
    const char data[] = "abcdef";
    auto s = NonblockingStreamTester::GetInstance(data, 6);
    char buf[8] = {};
    EXPECT_TRUE(s->IsReadByteWaiting());
    EXPECT_EQ(s->Read(buf, 4, 0), 4u);
    EXPECT_EQ(s->GetLastMsg(), STREAM_MSG_DONE);
    // Writing is refused with 0 and does not disturb the reading side: the next read still gets
    // the remaining two bytes.
    EXPECT_EQ(s->Write("zz", 2, 100), 0u);
    EXPECT_EQ(s->Read(buf + 4, 8, 1000), 2u);
    EXPECT_EQ(std::string(buf, 6), "abcdef");
    EXPECT_FALSE(s->IsReadByteWaiting());
    EXPECT_EQ(s->GetLastMsg(), STREAM_MSG_CLOSED);
    EXPECT_EQ(s->Read(buf, 8, 0), 0u);
    EXPECT_EQ(NonblockingStreamTester::GetInstance(data, 0)->GetLastMsg(), STREAM_MSG_CLOSED);
}

TEST(NonblockingStreamCallbacksTest, PassesCallsThroughUnchanged) {
    std::vector<std::string> calls;
    // The lambdas refer to the local list, so it must live as long as the stream. Returning n - 1
    // shows that the callback's own count comes back, not the count asked for.
    auto s = NonblockingStreamCallbacks::GetInstance(
        [&](void* d, uint32_t n, uint32_t t) {
            calls.push_back("read " + std::to_string(n) + " " + std::to_string(t));
            std::memcpy(d, "xy", 2);
            return 2u;
        },
        [&](const void* src, uint32_t n, uint32_t t) {
            calls.push_back("write " + std::string(static_cast<const char*>(src), n) + " " + std::to_string(t));
            return n - 1;
        },
        [&] { return STREAM_MSG_TIMEOUT; });
    char buf[4];
    EXPECT_EQ(s->Read(buf, 4, 17), 2u);
    EXPECT_EQ(s->Write("abc", 3, 9), 2u);
    EXPECT_EQ(s->GetLastMsg(), STREAM_MSG_TIMEOUT);
    // No callback supplies this answer; a stream built from callbacks reports a waiting byte by
    // itself.
    EXPECT_TRUE(s->IsReadByteWaiting());
    EXPECT_EQ(calls, (std::vector<std::string>{"read 4 17", "write abc 9"}));
}

// --- full transfers ---

// A scripted peer: each read or write call takes the next step's byte count
// and message.
struct Step {
    // An upper bound: it is clipped to the bytes asked for and, when reading, to the incoming
    // bytes left.
    uint32_t count;
    StreamMsg msg;
};

// Plays the far end of a connection from a list of steps, shared by reads and writes in call
// order. The stream's callbacks hold this object's address, so it must outlive the stream and must
// not be moved or copied while the stream is in use.
class ScriptedPeer {
public:
    ScriptedPeer(std::string incoming, std::vector<Step> steps)
        : incoming_(std::move(incoming)), steps_(std::move(steps)) {}

    std::shared_ptr<INonblockingStream> Stream() {
        return NonblockingStreamCallbacks::GetInstance(
            [this](void* d, uint32_t n, uint32_t t) { return OnRead(d, n, t); },
            [this](const void* s, uint32_t n, uint32_t t) { return OnWrite(s, n, t); }, [this] { return msg_; });
    }

    std::string sent;
    // One entry for each call, which lets a test see the time-out that StreamFull passed on.
    std::vector<uint32_t> timeouts;
    // Counts the calls made and is also the index of the next step.
    size_t calls = 0;

private:
    Step Next(uint32_t asked, uint32_t timeout) {
        timeouts.push_back(timeout);
        // Once the script runs out, the peer answers with 0 bytes and CLOSED, so a caller that
        // keeps trying meets an end.
        Step step = calls < steps_.size() ? steps_[calls] : Step{0, STREAM_MSG_CLOSED};
        ++calls;
        if (step.count > asked) step.count = asked;
        msg_ = step.msg;
        return step;
    }
    uint32_t OnRead(void* d, uint32_t n, uint32_t t) {
        Step step = Next(n, t);
        // The message is already set at this point, so a step marked DONE can still deliver 0
        // bytes once the incoming text is used up.
        step.count = std::min<uint32_t>(step.count, incoming_.size() - read_);
        std::memcpy(d, incoming_.data() + read_, step.count);
        read_ += step.count;
        return step.count;
    }
    uint32_t OnWrite(const void* s, uint32_t n, uint32_t t) {
        const Step step = Next(n, t);
        sent.append(static_cast<const char*>(s), step.count);
        return step.count;
    }

    std::string incoming_;
    std::vector<Step> steps_;
    size_t read_ = 0;
    // What the stream reports before the first read or write.
    StreamMsg msg_ = STREAM_MSG_ERROR;
};

TEST(StreamFullTest, ReadCollectsAcrossShortReadsAndTimeOuts) {
    // The transfer is 3 + 0 + 7 bytes. The empty TIMEOUT step in the middle must not end it, since
    // the overall time is not used up.
    ScriptedPeer peer("0123456789", {{3, STREAM_MSG_DONE}, {0, STREAM_MSG_TIMEOUT}, {7, STREAM_MSG_DONE}});
    auto s = peer.Stream();
    char buf[10];
    uint32_t got = 0;
    EXPECT_EQ(StreamFull::Read(s.get(), buf, 10, got, 5000), STREAM_MSG_DONE);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    // Each attempt is given the whole time-out, not what is left of it.
    EXPECT_EQ(peer.timeouts, (std::vector<uint32_t>{5000, 5000, 5000}));
}

TEST(StreamFullTest, ReadReportsPartialTransfersAsDoneWithTheCount) {
    const char four[] = "abcd";
    char buf[10];
    // The odd start value shows that the count is set by the call and not added to.
    uint32_t got = 99;
    EXPECT_EQ(StreamFull::Read(NonblockingStreamTester::GetInstance(four, 4).get(), buf, 10, got, 1000),
              STREAM_MSG_DONE);
    EXPECT_EQ(got, 4u);
    // The overload without a count cannot tell the caller about a short transfer, so 4 of 10 bytes
    // become an error. Asking for exactly 4 succeeds.
    EXPECT_EQ(StreamFull::Read(NonblockingStreamTester::GetInstance(four, 4).get(), buf, 10, 1000), STREAM_MSG_ERROR);
    EXPECT_EQ(StreamFull::Read(NonblockingStreamTester::GetInstance(four, 4).get(), buf, 4, 1000), STREAM_MSG_DONE);
}

// ERROR and CLOSED are passed on, while TIMEOUT and DONE without bytes end as TIMEOUT.
TEST(StreamFullTest, ReadWithNothingArrivingReportsTheStreamsVerdict) {
    const struct {
        StreamMsg peer;
        uint32_t timeout;
        StreamMsg result;
    } cases[] = {{STREAM_MSG_ERROR, 1000, STREAM_MSG_ERROR},
                 {STREAM_MSG_CLOSED, 1000, STREAM_MSG_CLOSED},
                 {STREAM_MSG_TIMEOUT, 20, STREAM_MSG_TIMEOUT},
                 {STREAM_MSG_DONE, 0, STREAM_MSG_TIMEOUT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer);
        // The steps move no bytes although the peer holds some. The list is long so that repeated
        // attempts within the time-out do not run off its end and see CLOSED instead.
        ScriptedPeer peer("xyz", std::vector<Step>(100000, Step{0, c.peer}));
        auto s = peer.Stream();
        char buf[3];
        uint32_t got = 7;
        EXPECT_EQ(StreamFull::Read(s.get(), buf, 3, got, c.timeout), c.result);
        EXPECT_EQ(got, 0u);
    }
}

TEST(StreamFullTest, WriteSendsEverythingOrReportsWhyNot) {
    {
        // The third step offers 9 but only 4 bytes are still unsent, so the peer takes 4 and the
        // total is 6.
        ScriptedPeer peer("", {{2, STREAM_MSG_DONE}, {0, STREAM_MSG_TIMEOUT}, {9, STREAM_MSG_DONE}});
        auto s = peer.Stream();
        EXPECT_EQ(StreamFull::Write(s.get(), "abcdef", 6, 5000), STREAM_MSG_DONE);
        EXPECT_EQ(peer.sent, "abcdef");
    }
    {
        // Unlike Read, a failure after a partial send is reported as such.
        ScriptedPeer peer("", {{2, STREAM_MSG_DONE}, {0, STREAM_MSG_CLOSED}});
        auto s = peer.Stream();
        EXPECT_EQ(StreamFull::Write(s.get(), "abcdef", 6, 5000), STREAM_MSG_CLOSED);
        EXPECT_EQ(peer.sent, "ab");
    }
    {
        ScriptedPeer peer("", {{6, STREAM_MSG_DONE}});
        auto s = peer.Stream();
        // With a time-out of 0 the write gives up before it calls the stream, even though the peer
        // would take all six bytes.
        EXPECT_EQ(StreamFull::Write(s.get(), "abcdef", 6, 0), STREAM_MSG_TIMEOUT);
        EXPECT_EQ(peer.calls, 0u);
    }
}

TEST(StreamFullTest, WriteCRLFAppendsTheLineEndOnlyAfterTheData) {
    {
        // The line end may itself be split: the last two steps take CR and LF one at a time.
        ScriptedPeer peer("", {{3, STREAM_MSG_DONE}, {1, STREAM_MSG_DONE}, {1, STREAM_MSG_DONE}});
        auto s = peer.Stream();
        EXPECT_EQ(StreamFull::WriteCRLF(s.get(), "GET", 3, 5000), STREAM_MSG_DONE);
        EXPECT_EQ(peer.sent, "GET\r\n");
    }
    {
        // The error comes after one byte of data, so no line end may follow; otherwise the peer
        // would take "G" for a complete line.
        ScriptedPeer peer("", {{1, STREAM_MSG_DONE}, {0, STREAM_MSG_ERROR}});
        auto s = peer.Stream();
        EXPECT_EQ(StreamFull::WriteCRLF(s.get(), "GET", 3, 5000), STREAM_MSG_ERROR);
        EXPECT_EQ(peer.sent, "G");
    }
}

// LF ends a line and a CR directly before it is dropped, while a CR elsewhere stays in the text.
// If the stream closes first, the result is CLOSED and the line holds what had arrived. Old
// content is replaced even when nothing arrives.
TEST(StreamFullTest, ReadUntilCRLFSplitsLinesAtLF) {
    const struct {
        const char* name;
        std::string bytes;
        StreamMsg result;
        std::string line;
    } cases[] = {
        {"crlf", "abc\r\n", STREAM_MSG_DONE, "abc"},
        {"lf", "abc\n", STREAM_MSG_DONE, "abc"},
        {"lone cr stays", "a\rb\r\n", STREAM_MSG_DONE, std::string("a\rb")},
        {"empty line", "\r\nrest", STREAM_MSG_DONE, ""},
        {"closed mid-line", "ab", STREAM_MSG_CLOSED, "ab"},
        {"nothing", "", STREAM_MSG_CLOSED, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = NonblockingStreamTester::GetInstance(c.bytes.data(), c.bytes.size());
        std::string line = "stale";
        EXPECT_EQ(StreamFull::ReadUntilCRLF(s.get(), line, 1000), c.result);
        EXPECT_EQ(line, c.line);
    }
}

TEST(StreamFullTest, ReadUntilCRLFReadsSuccessiveLinesAndStopsOnTimeOut) {
    const std::string text = "HTTP/1.1 200 OK\r\nHost: x\n\r\n";
    auto s = NonblockingStreamTester::GetInstance(text.data(), text.size());
    std::string line;
    // Each call must consume its own line and no more, or the next call would start in the wrong
    // place. Unlike StreamFull::Write, a time-out of 0 does not prevent success here, as the bytes
    // are already waiting.
    ASSERT_EQ(StreamFull::ReadUntilCRLF(s.get(), line, 0), STREAM_MSG_DONE);
    EXPECT_EQ(line, "HTTP/1.1 200 OK");
    ASSERT_EQ(StreamFull::ReadUntilCRLF(s.get(), line, 0), STREAM_MSG_DONE);
    EXPECT_EQ(line, "Host: x");
    ASSERT_EQ(StreamFull::ReadUntilCRLF(s.get(), line, 0), STREAM_MSG_DONE);
    EXPECT_EQ(line, "");

    // Unlike StreamFull::Read, the first read that times out ends the call. The part already read
    // is kept in the line, and the old text is gone.
    ScriptedPeer peer("ab", {{1, STREAM_MSG_DONE}, {0, STREAM_MSG_TIMEOUT}});
    auto slow = peer.Stream();
    EXPECT_EQ(StreamFull::ReadUntilCRLF(slow.get(), line, 10), STREAM_MSG_TIMEOUT);
    EXPECT_EQ(line, "a");
}

}  // namespace

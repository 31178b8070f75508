// Processes and pipes on POSIX, with the system's own programs (sh, cat,
// sleep, head) as children. The Windows side is in VekProcessTest_win.cpp.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "support/Matchers.h"
#include "support/TempDir.h"
#include "vek/process/VekProcess.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/process/vek_process.h"

namespace {

using Args = std::vector<std::string>;

using korvid_test::Concrete;
using korvid_test::NewProcess;
using korvid_test::ReadUntil;
using korvid_test::WaitExit;

TEST(VekProcess, ArgumentsReachTheChildAsTheyAre) {
    // The "sh" after the script fills $0, so "$@" starts at "a b". printf repeats its format for
    // each argument, which is why the empty last one still adds a bar.
    auto p = NewProcess();
    // No shell sits between us and the program, and no quoting is applied.
    ASSERT_TRUE(p->Launch(Args{"/bin/sh", "-c", "printf '%s|' \"$@\"", "sh", "a b", "\"q\"", "$HOME", ";", ""}, true,
                          false, false));
    // The wait has to come first: a final read, with true, throws while the process still counts
    // as running.
    EXPECT_EQ(0u, WaitExit(*p));
    EXPECT_EQ("a b|\"q\"|$HOME|;||", p->ReadStdOutEx(true));
}

TEST(VekProcess, WideArgumentsArriveAsUtf8) {
    auto p = NewProcess();
    // U+00E9 takes two bytes in UTF-8 and U+20AC three, which gives the five bytes expected below.
    ASSERT_TRUE(p->Launch(std::vector<std::wstring>{L"/bin/sh", L"-c", L"printf '%s' \"$1\"", L"sh", L"\u00e9\u20ac"},
                          true, false, false));
    EXPECT_EQ(0u, WaitExit(*p));
    EXPECT_EQ("\xC3\xA9\xE2\x82\xAC", p->ReadStdOutEx(true));
}

TEST(VekProcess, ExitCodesAndBothOutputStreams) {
    // A child ended by a signal reports 128 plus the signal number, so SIGTERM, 15, gives 143.
    struct Case {
        const char* script;
        uint32_t code;
        const char* out;
        const char* err;
    } cases[] = {
        {"echo hello", 0, "hello\n", ""},
        {"echo out; echo err >&2; exit 7", 7, "out\n", "err\n"},
        {"exit 255", 255, "", ""},
        {"kill -TERM $$", 128 + 15, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto p = NewProcess();
        // The three flags ask for pipes on standard output, input and error, in that order.
        ASSERT_TRUE(p->Launch(Args{"/bin/sh", "-c", c.script}, true, false, true));
        EXPECT_EQ(c.code, WaitExit(*p));
        EXPECT_EQ(c.out, p->ReadStdOutEx(true));
        EXPECT_EQ(c.err, p->ReadStdErrEx(true));
    }
}

TEST(VekProcess, FedInputComesBackThroughCat) {
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(Args{"/bin/cat"}, true, true, false));
    // Far more than a pipe holds: the reader must drain while we write.
    std::string data;
    for (int i = 0; data.size() < 1048576; ++i) data += "line " + std::to_string(i) + "\n";
    // Nothing reads from the object until this call returns, so its own reader must collect what
    // cat sends back. Otherwise both pipes would fill and the two sides would block each other.
    p->WriteStdInEx(data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(data, ReadUntil(*p, data.size()));

    // Closing the input gives cat its end of file, so the wait below can finish. Until that wait
    // has collected the exit, a write complains about the closed pipe, and only afterwards about
    // the process.
    p->CloseStdIOThreads();
    EXPECT_THROW_MSG(p->WriteStdInEx("x", 1), "StdIn pipe is closed.");
    EXPECT_EQ(0u, WaitExit(*p));
    EXPECT_THROW_MSG(p->WriteStdInEx("x", 1), "Process isn't running.");
}

TEST(VekProcess, WaitReportsRunningThenEndedThenNothing) {
    auto p = NewProcess();
    uint32_t code = 0;
    EXPECT_EQ(0, p->Wait(&code, 0));  // nothing launched yet
    // The child blocks in read until a whole line arrives, which keeps it running for the checks
    // below. The newline in "go\n" is what lets it go on to exit 4.
    ASSERT_TRUE(p->Launch(Args{"/bin/sh", "-c", "read x; exit 4"}, false, true, false));
    EXPECT_EQ(2, p->Wait(&code, 0));
    EXPECT_EQ(2, p->Wait(nullptr, 20));
    EXPECT_THROW_MSG(p->ReadStdOutEx(true), "ReadStdOut with bFinal true was called while process was still running.");
    EXPECT_THROW_MSG(p->ReadStdErrEx(true), "ReadStdErr with bFinal true was called while process was still running.");
    p->WriteStdInEx("go\n", 3);
    EXPECT_EQ(4u, WaitExit(*p));
    // An end is reported once: WaitExit received the 1, so the object is back to 0, as before any
    // launch.
    EXPECT_EQ(0, p->Wait(&code, 0));
    EXPECT_EQ("", p->ReadStdOutEx(true));
}

TEST(VekProcess, WriteStdInRequiresAFedInput) {
    auto p = NewProcess();
    EXPECT_THROW_MSG(p->WriteStdInEx("x", 1), "Process isn't running.");
    ASSERT_TRUE(p->Launch(Args{"/bin/sh", "-c", "exit 0"}, false, false, false));
    // The child may already be gone here, but its exit hasn't been collected, so the missing input
    // pipe is what gets reported.
    EXPECT_THROW_MSG(p->WriteStdInEx("x", 1), "StdIn pipe is closed.");
    EXPECT_EQ(0u, WaitExit(*p));
}

TEST(VekProcess, WritingToAChildThatClosedItsInputThrowsInsteadOfSignalling) {
    auto p = NewProcess();
    // The shell closes its input before it prints "ready", so once that line is read no write can
    // still land in the pipe. The second exec replaces the shell with sleep, which keeps the
    // process alive with its input closed.
    ASSERT_TRUE(p->Launch(Args{"/bin/sh", "-c", "exec 0<&-; echo ready; exec sleep 60"}, true, true, false));
    ASSERT_EQ("ready\n", ReadUntil(*p, 6));
    // 32 is EPIPE. Without protection from SIGPIPE this write would end the test program itself.
    // The failure also closes the input, hence the different message on the second try.
    EXPECT_THROW_MSG(p->WriteStdInEx("x", 1), "WriteFile got error 32");
    EXPECT_THROW_MSG(p->WriteStdInEx("x", 1), "StdIn pipe is closed.");
    EXPECT_TRUE(p->RequestShutdown(false));
}

TEST(VekProcess, ChildThatNeverEndsIsEndedOnRequest) {
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(Args{"/bin/sleep", "1000"}, true, false, true));
    EXPECT_EQ(2, p->Wait(nullptr, 30));
    // With true the request leaves this child running and returns false; with false it ends the
    // child.
    EXPECT_FALSE(p->RequestShutdown(true));
    EXPECT_EQ(2, p->Wait(nullptr, 0));
    EXPECT_TRUE(p->RequestShutdown(false));
    // RequestShutdown(false) also collected the exit, so Wait finds nothing left and the final
    // reads are allowed.
    EXPECT_EQ(0, p->Wait(nullptr, 0));
    EXPECT_EQ("", p->ReadStdOutEx(true));
    EXPECT_EQ("", p->ReadStdErrEx(true));
    EXPECT_FALSE(p->RequestShutdown(false));
}

TEST(VekProcess, KilledChildReportsTerminatedExitCode) {
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(Args{"/bin/sleep", "1000"}, false, false, false));
    // Unlike RequestShutdown, Kill leaves the exit for Wait to collect. The code is a fixed value
    // outside the 0 to 255 of a normal exit, not 128 plus a signal.
    EXPECT_TRUE(Concrete(p)->Kill());
    EXPECT_EQ(VEK_EXIT_TERMINATED, WaitExit(*p));
    EXPECT_EQ(4294967295u, VEK_EXIT_TERMINATED);
}

TEST(VekProcess, ShutdownDoesNotWaitForASilentChild) {
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(Args{"/bin/sleep", "1000"}, true, true, true));
    uint32_t start = VekTimerUtil::RefreshTimer();
    Concrete(p)->Shutdown();
    // Generous bound: a reader stuck in its read would hold this for 1000 s.
    EXPECT_LT(VekTimerUtil::GetElapsedMs(start), 60000u);
    // Shutdown lets go of the pipes but not of the child, which still runs and has to be ended
    // separately.
    EXPECT_EQ(2, p->Wait(nullptr, 0));
    EXPECT_TRUE(p->RequestShutdown(false));
}

TEST(VekProcess, LaunchFailureKeepsTheReason) {
    auto p = NewProcess();
    EXPECT_FALSE(p->Launch(Args{"/nonexistent/korvid-no-such-program"}, true, true, true));
    // 2 is ENOENT: a program that can't be started fails in Launch itself instead of appearing as
    // a child with an odd exit code. The empty list below gives 22, EINVAL.
    EXPECT_EQ("CreateProcess failed with code: 2", Concrete(p)->GetError());
    EXPECT_EQ(0, p->Wait(nullptr, 0));
    EXPECT_FALSE(p->Launch(Args{}, false, false, false));
    EXPECT_EQ("CreateProcess failed with code: 22", Concrete(p)->GetError());
}

TEST(VekProcess, RelaunchOnTheSameObject) {
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(Args{"/bin/echo", "one"}, true, false, false));
    EXPECT_EQ(0u, WaitExit(*p));
    EXPECT_EQ("one\n", p->ReadStdOutEx(true));
    ASSERT_TRUE(p->Launch(Args{"/bin/echo", "two"}, true, false, false));
    EXPECT_EQ(0u, WaitExit(*p));
    // An exact match shows that no text of the first run is left over in the second.
    EXPECT_EQ("two\n", p->ReadStdOutEx(true));
}

TEST(VekProcess, ChildInheritsOnlyTheStandardStreams) {
    korvid_test::TempDir dir;
    // Opened without close-on-exec, as much third-party code does.
    std::ofstream leaky(dir.file("open.txt"));
    ASSERT_TRUE(leaky.is_open());
    auto p = NewProcess();
    // $$ is the shell's own process number, so the listing shows what the launched child
    // inherited. It needs the /proc layout of Linux.
    ASSERT_TRUE(p->Launch(Args{"/bin/sh", "-c", "ls -l /proc/$$/fd"}, true, false, false));
    EXPECT_EQ(0u, WaitExit(*p));
    std::string listing = p->ReadStdOutEx(true);
    EXPECT_EQ(std::string::npos, listing.find("open.txt")) << listing;
    // Streams without a pipe are not left closed, where a later open would take their place.
    EXPECT_NE(std::string::npos, listing.find(" 0 -> /dev/null")) << listing;
    // Only output has a pipe here, so descriptors 0 and 2 must both lead to /dev/null. The leading
    // blank keeps a number such as 12 from matching.
    EXPECT_NE(std::string::npos, listing.find(" 2 -> /dev/null")) << listing;
}

TEST(VekProcess, UndrainedOutputHoldsTheChildUntilRead) {
    constexpr size_t kTotal = 12u << 20;
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(Args{"/usr/bin/head", "-c", std::to_string(kTotal), "/dev/zero"}, true, false, false));
    // 10 MiB in the text plus a pipe's worth cannot hold 12 MiB.
    EXPECT_EQ(2, p->Wait(nullptr, 1000));
    // Each read takes text away and makes room, so the reader resumes and the child can write on.
    // The last read collects what arrived between the final pass and the child's end.
    std::string out;
    while (p->Wait(nullptr, 5) == 2) out += p->ReadStdOutEx(false);
    out += p->ReadStdOutEx(true);
    EXPECT_EQ(kTotal, out.size());
}

TEST(VekProcess, CloseStdIOThreadsReleasesABlockedWriter) {
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(Args{"/usr/bin/head", "-c", std::to_string(12u << 20), "/dev/zero"}, true, false, false));
    EXPECT_EQ(2, p->Wait(nullptr, 300));
    // Nothing more than this call: the reader lets go of the pipe, so the
    // writer fails and ends.
    p->CloseStdIOThreads();
    // The child can't finish its 12 MiB, so it ends by a signal or a write error, and neither
    // gives 0.
    EXPECT_NE(0u, WaitExit(*p));
    EXPECT_LE(p->ReadStdOutEx(true).size(), size_t{12u << 20});
}

TEST(VekProcess, FinalReadDrainsAReaderParkedOnAFullText) {
    // Just over the limit: the child can end while its reader waits for the
    // caller, and the final read must still deliver every byte.
    const size_t total = 10485760 + 30000;
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(Args{"/usr/bin/head", "-c", std::to_string(total), "/dev/zero"}, true, false, false));
    EXPECT_EQ(0u, WaitExit(*p));
    EXPECT_EQ(total, p->ReadStdOutEx(true).size());
}

TEST(VekSpawnExecutable, SpawnAndWait) {
    vek_process_handle h = nullptr;
    ASSERT_TRUE(spawn_executable(Args{"/bin/sh", "-c", "exit 5"}, &h));
    uint32_t code = 0;
    EXPECT_EQ(1, wait_executable(h, &code, VEK_WAIT_INFINITE));
    EXPECT_EQ(5u, code);

    // The sleep is long enough for the zero wait to find the child running, and short enough to
    // wait out.
    ASSERT_TRUE(spawn_executable(Args{"/bin/sleep", "0.3"}, &h));
    EXPECT_EQ(2, wait_executable(h, &code, 0));
    EXPECT_EQ(1, wait_executable(h, nullptr, VEK_WAIT_INFINITE));

    // The handle still has its value from the previous child, so the null below shows that a
    // failed spawn resets it.
    EXPECT_FALSE(spawn_executable(Args{"/nonexistent/korvid-no-such-program"}, &h));
    EXPECT_EQ(nullptr, h);
}

TEST(VekProcess, ErrorCodesAreCalledByTheirPosixName) { EXPECT_STREQ("errno", vek_error_code_name()); }

}  // namespace

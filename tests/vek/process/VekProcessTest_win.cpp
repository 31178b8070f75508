// Processes and pipes on Windows, with the child program built beside the
// test program (tests/tools/vek_test_child_win.cpp), since there is no shell
// to lean on. The escaping helpers themselves are tested in the portable
// file; here the question is what a child really receives.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "support/Matchers.h"
#include "vek/process/VekProcess.h"
#include "vek/process/vek_process.h"
#include "vek/text/vekm_utf8.h"
#include "vek/threads/VekTimerUtil.h"

namespace {

using Args = std::vector<std::string>;

std::string Child() {
    wchar_t self[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"vek_test_child.exe";
    return vekm::str_conv(path);
}

Args ChildArgs(std::initializer_list<std::string> rest) {
    Args args{Child()};
    args.insert(args.end(), rest);
    return args;
}

using korvid_test::Concrete;
using korvid_test::NewProcess;
using korvid_test::ReadUntil;
using korvid_test::WaitExit;

// Whatever an argument holds, the child's runtime splits the command line
// back into exactly the list given: blanks, quotes, backslashes before a
// quote or at the end, tabs, empty arguments, characters beyond ASCII.
TEST(VekProcessWin, ArgumentsReachTheChildAsTheyAre) {
    const Args tricky = {"a b",    "\"q\"", "C:\\with space\\", "back\\\\\"slash", "tab\there", "",
                         "%PATH%", "&|<>^", "caf\xC3\xA9"};
    Args args = {Child(), "args"};
    args.insert(args.end(), tricky.begin(), tricky.end());
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(args, true, false, false)) << Concrete(p)->GetError();
    EXPECT_EQ(0u, WaitExit(*p));
    std::string expected;
    for (const std::string& a : tricky) expected += a + "|";
    EXPECT_EQ(expected, p->ReadStdOutEx(true));
}

TEST(VekProcessWin, WideArgumentsAndAProgramPathWithForwardSlashes) {
    std::wstring program = vekm::str_conv(Child());
    for (wchar_t& c : program) {
        if (c == L'\\') c = L'/';
    }
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(std::vector<std::wstring>{program, L"args", L"\u00e9\u20ac"}, true, false, false))
        << Concrete(p)->GetError();
    EXPECT_EQ(0u, WaitExit(*p));
    EXPECT_EQ("\xC3\xA9\xE2\x82\xAC|", p->ReadStdOutEx(true));
}

TEST(VekProcessWin, ExitCodesAndBothOutputStreams) {
    struct Case {
        const char* out;
        const char* err;
        const char* code;
        uint32_t expected;
    } cases[] = {{"hello\n", "", "0", 0}, {"out\n", "err\n", "7", 7}, {"", "", "255", 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto p = NewProcess();
        ASSERT_TRUE(p->Launch(ChildArgs({"say", c.out, c.err, c.code}), true, false, true));
        EXPECT_EQ(c.expected, WaitExit(*p));
        EXPECT_EQ(c.out, p->ReadStdOutEx(true));
        EXPECT_EQ(c.err, p->ReadStdErrEx(true));
    }
}

TEST(VekProcessWin, FedInputComesBackThroughCat) {
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(ChildArgs({"cat"}), true, true, false));
    // Far more than a pipe holds: the reader must drain while we write.
    std::string data;
    for (int i = 0; data.size() < 1048576; ++i) data += "line " + std::to_string(i) + "\n";
    p->WriteStdInEx(data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(data, ReadUntil(*p, data.size()));
    p->CloseStdIOThreads();
    EXPECT_THROW_MSG(p->WriteStdInEx("x", 1), "StdIn pipe is closed.");
    EXPECT_EQ(0u, WaitExit(*p));
    EXPECT_THROW_MSG(p->WriteStdInEx("x", 1), "Process isn't running.");
}

TEST(VekProcessWin, WaitReportsRunningThenEndedThenNothing) {
    auto p = NewProcess();
    uint32_t code = 0;
    EXPECT_EQ(0, p->Wait(&code, 0));
    ASSERT_TRUE(p->Launch(ChildArgs({"readexit", "4"}), false, true, false));
    EXPECT_EQ(2, p->Wait(&code, 0));
    EXPECT_EQ(2, p->Wait(nullptr, 20));
    EXPECT_THROW_MSG(p->ReadStdOutEx(true), "ReadStdOut with bFinal true was called while process was still running.");
    p->WriteStdInEx("g", 1);
    EXPECT_EQ(4u, WaitExit(*p));
    EXPECT_EQ(0, p->Wait(&code, 0));
}

// The reader has gone (the child ended without reading): the write fails
// with the system's code for a closed pipe (ERROR_NO_DATA, 232) instead of
// blocking, and the input is closed. Writes before the child is gone may
// still land in the pipe, so the test writes until the failure comes.
TEST(VekProcessWin, WritingToAChildThatHasGoneThrows) {
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(ChildArgs({"say", "ready\n", "", "0"}), true, true, false));
    ASSERT_EQ("ready\n", ReadUntil(*p, 6));
    std::string message;
    const uint32_t start = VekTimerUtil::RefreshTimer();
    while (message.empty() && VekTimerUtil::GetElapsedMs(start) < 20000) {
        try {
            p->WriteStdInEx("x", 1);
            VekTimerUtil::MakeDelay(1);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
    }
    EXPECT_EQ("WriteFile got error 232", message);
    EXPECT_THROW_MSG(p->WriteStdInEx("x", 1), "StdIn pipe is closed.");
    EXPECT_EQ(0u, WaitExit(*p));
}

TEST(VekProcessWin, KilledChildReportsTerminatedExitCode) {
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(ChildArgs({"sleep", "100000"}), true, false, true));
    EXPECT_EQ(2, p->Wait(nullptr, 30));
    EXPECT_FALSE(p->RequestShutdown(true));
    EXPECT_TRUE(Concrete(p)->Kill());
    EXPECT_EQ(VEK_EXIT_TERMINATED, WaitExit(*p));
    EXPECT_EQ("", p->ReadStdOutEx(true));
}

TEST(VekProcessWin, LaunchFailureKeepsTheSystemsCode) {
    auto p = NewProcess();
    EXPECT_FALSE(p->Launch(Args{"C:\\korvid-no-such-folder\\no-such-program.exe"}, true, true, true));
    EXPECT_EQ("CreateProcess failed with code: 3", Concrete(p)->GetError());
    EXPECT_FALSE(p->Launch(Args{}, false, false, false));
    EXPECT_EQ("CreateProcess failed with code: 87", Concrete(p)->GetError());
    // Only the program named runs: no search of the folders in PATH.
    EXPECT_FALSE(p->Launch(Args{"cmd.exe", "/c", "exit 0"}, false, false, false));
    EXPECT_EQ(0, p->Wait(nullptr, 0));
}

TEST(VekProcessWin, UndrainedOutputHoldsTheChildUntilRead) {
    constexpr size_t kTotal = 12u << 20;
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(ChildArgs({"zeros", std::to_string(kTotal)}), true, false, false));
    EXPECT_EQ(2, p->Wait(nullptr, 1000));
    std::string out;
    while (p->Wait(nullptr, 5) == 2) out += p->ReadStdOutEx(false);
    out += p->ReadStdOutEx(true);
    EXPECT_EQ(kTotal, out.size());
}

TEST(VekProcessWin, CloseStdIOThreadsReleasesABlockedWriter) {
    auto p = NewProcess();
    ASSERT_TRUE(p->Launch(ChildArgs({"zeros", std::to_string(12u << 20)}), true, false, false));
    EXPECT_EQ(2, p->Wait(nullptr, 300));
    p->CloseStdIOThreads();
    EXPECT_NE(0u, WaitExit(*p));
}

TEST(VekSpawnExecutableWin, SpawnAndWait) {
    vek_process_handle h = nullptr;
    ASSERT_TRUE(spawn_executable(ChildArgs({"say", "", "", "5"}), &h));
    uint32_t code = 0;
    EXPECT_EQ(1, wait_executable(h, &code, VEK_WAIT_INFINITE));
    EXPECT_EQ(5u, code);
    ASSERT_TRUE(spawn_executable(ChildArgs({"sleep", "300"}), &h));
    EXPECT_EQ(2, wait_executable(h, &code, 0));
    EXPECT_EQ(1, wait_executable(h, nullptr, VEK_WAIT_INFINITE));
    EXPECT_FALSE(spawn_executable(Args{"C:\\korvid-no-such-program.exe"}, &h));
    EXPECT_EQ(nullptr, h);
}

TEST(VekProcessWin, ErrorCodesAreCalledByTheirWindowsName) { EXPECT_STREQ("GetLastError()", vek_error_code_name()); }

}  // namespace

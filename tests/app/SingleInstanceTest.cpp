// One manager per user: what a start finds in the cache folder. Two real
// managers are started by the end-to-end tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/utils.h>

#include <cstdio>
#include <string>

#include "app/SingleInstance.h"
#include "support/TempDir.h"

namespace {

using korvid_test::PathExists;

// A manager that takes the lock and dies without letting it go.
void CrashWhileRunning(const std::string& folder) {
    pid_t child = fork();
    if (child == 0) {
        new SingleInstance(folder);
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}

// A manager that crashed leaves its lock and maybe an untaken request; the
// next start must not be blocked by either.
TEST(SingleInstanceTest, WhatACrashedManagerLeftDoesNotBlockTheNextStart) {
    korvid_test::TempDir cache;
    CrashWhileRunning(cache.path());
    cache.write("korvid-manager.show", "");
    SingleInstance instance(cache.path());
    EXPECT_FALSE(instance.AnotherIsRunning());
    EXPECT_FALSE(PathExists(cache.file("korvid-manager.show"))) << "an old request would raise the window";
    EXPECT_FALSE(instance.TakeShowRequest());
}

// The running manager takes a request once; a start whose request nobody
// takes removes it again.
TEST(SingleInstanceTest, ARequestToShowIsTakenOnceOrRemovedByItsMaker) {
    korvid_test::TempDir cache;
    SingleInstance running(cache.path());
    ASSERT_FALSE(running.AnotherIsRunning());
    cache.write("korvid-manager.show", "");
    EXPECT_TRUE(running.TakeShowRequest());
    EXPECT_FALSE(running.TakeShowRequest());

    running.Release();
    SingleInstance asking(cache.path());
    EXPECT_FALSE(asking.AskToShow(100)) << "nobody took it";
    EXPECT_FALSE(PathExists(cache.file("korvid-manager.show")));
}

// What a manager started now in another process would find.
bool AnotherProcessSeesOneRunning(const std::string& folder) {
    pid_t child = fork();
    if (child == 0) {
        SingleInstance later(folder);
        _exit(later.AnotherIsRunning() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

std::string LockFile(const korvid_test::TempDir& cache) {
    return cache.file("korvid-manager-" + wxGetUserId().ToStdString() + ".lock");
}

// What a lock file holds means nothing: a crash may leave anything there,
// or another program may have put it there. A running manager alone keeps
// the next one out, and only while it runs.
TEST(SingleInstanceTest, OnlyARunningManagerKeepsTheNextOneOut) {
    struct Case {
        const char* what;
        void (*plant)(const korvid_test::TempDir& cache, const std::string& lock);
    };
    const Case cases[] = {
        {"garbage",
         [](const korvid_test::TempDir& c, const std::string&) {
             c.write("korvid-manager-" + wxGetUserId().ToStdString() + ".lock", "\x01not a number\xff\n");
         }},
        {"empty", [](const korvid_test::TempDir& c,
                     const std::string&) { c.write("korvid-manager-" + wxGetUserId().ToStdString() + ".lock", ""); }},
        {"100 MB",
         [](const korvid_test::TempDir&, const std::string& lock) {
             FILE* f = std::fopen(lock.c_str(), "wb");
             ASSERT_NE(f, nullptr);
             ASSERT_EQ(ftruncate(fileno(f), 100 << 20), 0);
             std::fclose(f);
         }},
        {"a dangling link",
         [](const korvid_test::TempDir& c, const std::string& lock) {
             ASSERT_EQ(symlink(c.file("nowhere/at/all").c_str(), lock.c_str()), 0);
         }},
        {"the id of a live unrelated process",
         [](const korvid_test::TempDir& c, const std::string&) {
             c.write("korvid-manager-" + wxGetUserId().ToStdString() + ".lock", std::to_string(getppid()) + "\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        korvid_test::TempDir cache;
        c.plant(cache, LockFile(cache));
        SingleInstance first(cache.path());
        EXPECT_FALSE(first.AnotherIsRunning()) << "what the file holds kept the first manager out";
        EXPECT_TRUE(AnotherProcessSeesOneRunning(cache.path())) << "two managers would run";
        {
            SingleInstance second(cache.path());
            EXPECT_TRUE(second.AnotherIsRunning()) << "two managers would run in one process";
        }
        first.Release();
        EXPECT_FALSE(AnotherProcessSeesOneRunning(cache.path())) << "a released lock still kept the next start out";
    }
}

// A link planted at the lock's name is replaced, and what it points to is
// neither written nor locked.
TEST(SingleInstanceTest, ALinkAtTheLockIsReplacedNotFollowed) {
    korvid_test::TempDir cache;
    korvid_test::TempDir outside;
    const std::string target = outside.write("precious", "keep me");
    ASSERT_EQ(symlink(target.c_str(), LockFile(cache).c_str()), 0);
    SingleInstance first(cache.path());
    EXPECT_FALSE(first.AnotherIsRunning());
    EXPECT_TRUE(AnotherProcessSeesOneRunning(cache.path()));
    EXPECT_EQ(korvid_test::ReadFileBytes(target), "keep me");
    struct stat st;
    ASSERT_EQ(lstat(LockFile(cache).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// A manager in another process holds the lock until it dies, even by
// SIGKILL; a read-only cache folder with the old lock file in it does not
// block the start after.
TEST(SingleInstanceTest, AKilledManagerInAReadOnlyFolderLetsTheNextStart) {
    korvid_test::TempDir cache;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        SingleInstance running(cache.path());
        const char byte = running.AnotherIsRunning() ? 'n' : 'y';
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        for (;;) pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    {
        SingleInstance second(cache.path());
        EXPECT_TRUE(second.AnotherIsRunning());
    }
    ASSERT_EQ(chmod(cache.path().c_str(), 0555), 0);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    SingleInstance next(cache.path());
    EXPECT_FALSE(next.AnotherIsRunning());
    chmod(cache.path().c_str(), 0755);
}

// The request that raises the window is never written through a link.
TEST(SingleInstanceTest, TheRequestIsNotWrittenThroughALink) {
    korvid_test::TempDir cache;
    korvid_test::TempDir outside;
    const std::string target = outside.write("precious", "keep me");
    SingleInstance running(cache.path());
    ASSERT_EQ(symlink(target.c_str(), cache.file("korvid-manager.show").c_str()), 0);
    SingleInstance asking(cache.path());
    ASSERT_TRUE(asking.AnotherIsRunning());
    EXPECT_FALSE(asking.AskToShow(100));
    EXPECT_EQ(korvid_test::ReadFileBytes(target), "keep me");
    EXPECT_FALSE(PathExists(cache.file("korvid-manager.show")));
}

}  // namespace

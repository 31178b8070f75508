// One manager per user: what a start finds in the cache folder. Two real
// managers are started by the end-to-end tests.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

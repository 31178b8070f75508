#pragma once
// Base for test suites that talk to one LocalHttpServer: started once for the
// suite, as starting Python for every test would dominate the run.
#include <gtest/gtest.h>

#include "support/LocalHttpServer.h"

namespace korvid_test {

class LocalHttpServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new LocalHttpServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static inline LocalHttpServer* server = nullptr;
};

}  // namespace korvid_test

#pragma once
// Assertions on the exact error a call promises, not merely that it failed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// EXPECT_THROW_MSG(statement, "exact message"): the statement throws a
// std::runtime_error (or a subclass) whose what() is exactly the message.
#define EXPECT_THROW_MSG(statement, message)                                \
    do {                                                                    \
        bool korvid_thrown_ = false;                                        \
        try {                                                               \
            statement;                                                      \
        } catch (const std::runtime_error& korvid_e_) {                     \
            korvid_thrown_ = true;                                          \
            EXPECT_EQ(std::string(korvid_e_.what()), std::string(message)); \
        }                                                                   \
        EXPECT_TRUE(korvid_thrown_) << #statement " did not throw";         \
    } while (0)

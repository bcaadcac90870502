// Checks that a statement throws the given exception type with exactly the given message.
#pragma once

#include <gtest/gtest.h>

#define EXPECT_THROW_MSG(statement, exception, expected_message)                                   \
    do {                                                                                           \
        std::string gtest_caught;                                                                  \
        try {                                                                                      \
            statement;                                                                             \
        } catch (const exception& e) {                                                             \
            gtest_caught = e.what();                                                               \
        } catch (...) {                                                                            \
            gtest_caught = "<other exception>";                                                    \
        }                                                                                          \
        EXPECT_EQ(gtest_caught, expected_message) << #statement;                                   \
    } while (false)

// Checks that a statement throws the given exception type with exactly the given message, and
// says which went wrong when it does not: another message, another type, or nothing thrown.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <typeinfo>

template <typename Exception, typename Statement>
testing::AssertionResult throws_with_message(const Statement& statement,
                                             const std::string& expected) {
    try {
        statement();
    } catch (const Exception& e) {
        if (e.what() == expected)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "threw another message:\n  " << e.what() << "\nexpected:\n  " << expected;
    } catch (const std::exception& e) {
        return testing::AssertionFailure()
               << "threw another type, " << typeid(e).name() << ": " << e.what();
    } catch (...) {
        return testing::AssertionFailure() << "threw something that is no std::exception";
    }
    return testing::AssertionFailure() << "threw nothing; expected: " << expected;
}

#define EXPECT_THROW_MSG(statement, exception, expected_message)                                   \
    EXPECT_TRUE(throws_with_message<exception>([&] { statement; }, expected_message)) << #statement

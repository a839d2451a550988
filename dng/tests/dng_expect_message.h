// Test helper: asserts that a call throws a dng_exception with a given code
// and message text (the form "dng_error: <code>: <message>").

#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"

namespace dng_test
{

/// Expects exactly "dng_error: <code>: <message>", or just the code when
/// message is null.
inline void ExpectDngMessage(const std::function<void()>& call, dng_error_code code,
                             const char* message = nullptr)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected " << code;
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), code);
        std::string expected = "dng_error: " + std::to_string(code);
        if (message)
            expected += std::string(": ") + message;
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

} // namespace dng_test

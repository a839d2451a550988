// Test helpers: assert that a call throws a dng_exception with a given code
// and exactly the text Throw_dng_error builds from a message or a detail.

#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"

namespace dng_test
{

/// Expects a dng_exception with `code` whose text is exactly what a throw
/// with that message and detail (either may be null) produces.
inline void ExpectDngException(const std::function<void()>& call, dng_error_code code,
                               const char* message, const char* detail)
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
        if (detail)
            expected += std::string(" (") + detail + ")";
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

/// Expects exactly "dng_error: <code> (<detail>)", or just the code when
/// detail is null.
inline void ExpectDngError(const std::function<void()>& call, dng_error_code code,
                           const char* detail = nullptr)
{
    ExpectDngException(call, code, nullptr, detail);
}

/// Expects exactly "dng_error: <code>: <message>", or just the code when
/// message is null.
inline void ExpectDngMessage(const std::function<void()>& call, dng_error_code code,
                             const char* message = nullptr)
{
    ExpectDngException(call, code, message, nullptr);
}

} // namespace dng_test

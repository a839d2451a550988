// Test helper: asserts that a call throws a dng_exception with a given code
// and detail text (and no message).

#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"

namespace dng_test
{

/// Expects exactly "dng_error: <code> (<detail>)", or just the code when
/// detail is null.
inline void ExpectDngError(const std::function<void()>& call, dng_error_code code,
                           const char* detail = nullptr)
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
        if (detail)
            expected += std::string(" (") + detail + ")";
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

} // namespace dng_test

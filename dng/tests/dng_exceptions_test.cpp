#include "dng/dng_exceptions.h"

#include <gtest/gtest.h>

namespace
{

struct MessageCase
{
    dng_error_code code;
    const char* message;
    const char* detail;
    const char* expected;
};

class ExceptionMessage : public testing::TestWithParam<MessageCase>
{
};

TEST_P(ExceptionMessage, IsBuiltFromCodeMessageAndDetail)
{
    const auto& c = GetParam();
    try
    {
        Throw_dng_error(c.code, c.message, c.detail);
        FAIL() << "Throw_dng_error returned";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), c.code);
        EXPECT_STREQ(e.what(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ExceptionMessage,
    testing::Values(MessageCase{100000, nullptr, nullptr, "dng_error: 100000"},
                    MessageCase{100000, nullptr, "Division by zero",
                                "dng_error: 100000 (Division by zero)"},
                    MessageCase{100018, "JXL decoder", "JxlDecoderSetInput",
                                "dng_error: 100018: JXL decoder (JxlDecoderSetInput)"},
                    MessageCase{-42, "m", nullptr, "dng_error: -42: m"},
                    MessageCase{200001, nullptr, "", "dng_error: 200001 ()"}));

TEST(DngException, CatchableAsStdException)
{
    EXPECT_THROW(ThrowBadFormat("x"), std::exception);
}

TEST(DngErrorCodeName, NamesEveryLayerCodeAndNothingElse)
{
    EXPECT_STREQ(dng_error_code_name(dng_error_overflow), "dng_error_overflow");
    EXPECT_STREQ(dng_error_code_name(100001), "dng_error_not_yet_implemented");
    for (dng_error_code c = 100000; c <= 100018; ++c)
        EXPECT_NE(dng_error_code_name(c), nullptr) << c;
    EXPECT_EQ(dng_error_code_name(100019), nullptr);
    EXPECT_EQ(dng_error_code_name(200000), nullptr);
}

} // namespace

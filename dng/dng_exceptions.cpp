#include "dng/dng_exceptions.h"

#include <charconv>

dng_exception::dng_exception(dng_error_code code, const char* message, const char* detail)
    : fErrorCode(code)
{
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof(digits), code).ptr;
    fMessage = "dng_error: ";
    fMessage.append(digits, end);
    if (message)
    {
        fMessage += ": ";
        fMessage += message;
    }
    if (detail)
    {
        fMessage += " (";
        fMessage += detail;
        fMessage += ")";
    }
}

dng_exception::~dng_exception() = default;

[[gnu::cold, gnu::noinline]] void Throw_dng_error(dng_error_code code, const char* message,
                                                   const char* detail)
{
    throw dng_exception(code, message, detail);
}

const char* dng_error_code_name(dng_error_code code)
{
    switch (code)
    {
#define VV_ERR(name)                                                                               \
    case name:                                                                                     \
        return #name;
        VV_ERR(dng_error_none)
        VV_ERR(dng_error_unknown)
        VV_ERR(dng_error_not_yet_implemented)
        VV_ERR(dng_error_silent)
        VV_ERR(dng_error_user_canceled)
        VV_ERR(dng_error_host_insufficient)
        VV_ERR(dng_error_memory)
        VV_ERR(dng_error_bad_format)
        VV_ERR(dng_error_matrix_math)
        VV_ERR(dng_error_open_file)
        VV_ERR(dng_error_read_file)
        VV_ERR(dng_error_write_file)
        VV_ERR(dng_error_end_of_file)
        VV_ERR(dng_error_file_is_damaged)
        VV_ERR(dng_error_image_too_big_dng)
        VV_ERR(dng_error_image_too_big_tiff)
        VV_ERR(dng_error_unsupported_dng)
        VV_ERR(dng_error_overflow)
        VV_ERR(dng_error_jxl_encoder)
        VV_ERR(dng_error_jxl_decoder)
#undef VV_ERR
    }
    return nullptr;
}

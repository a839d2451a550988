// The single exception type of the DNG layer and its one throw function.

#pragma once

#include <exception>
#include <string>

#include "dng/dng_errors.h"

/// Failure of a DNG-layer or engine operation: a numeric code and a message
/// "dng_error: <code>[: <message>][ (<detail>)]" built once at construction.
/// Thrown by value through Throw_dng_error only; caught by reference.
class dng_exception : public std::exception
{
public:
    /// Either text may be null; both are copied.
    dng_exception(dng_error_code code, const char* message = nullptr, const char* detail = nullptr);

    ~dng_exception() override;

    dng_error_code ErrorCode() const noexcept { return fErrorCode; }

    const char* what() const noexcept override { return fMessage.c_str(); }

private:
    dng_error_code fErrorCode;
    std::string fMessage;
};

/// Builds and throws a dng_exception. The only place the layer throws one:
/// kept out of line and cold so call sites stay small.
[[noreturn]] void Throw_dng_error(dng_error_code code, const char* message = nullptr,
                                  const char* detail = nullptr);

/// Shorthands for the common codes; each passes only the detail.
[[noreturn]] inline void ThrowProgramError(const char* detail = nullptr)
{
    Throw_dng_error(dng_error_unknown, nullptr, detail);
}
[[noreturn]] inline void ThrowNotYetImplemented(const char* detail = nullptr)
{
    Throw_dng_error(dng_error_not_yet_implemented, nullptr, detail);
}
[[noreturn]] inline void ThrowUserCanceled() { Throw_dng_error(dng_error_user_canceled); }
[[noreturn]] inline void ThrowMemoryFull(const char* detail = nullptr)
{
    Throw_dng_error(dng_error_memory, nullptr, detail);
}
[[noreturn]] inline void ThrowBadFormat(const char* detail = nullptr)
{
    Throw_dng_error(dng_error_bad_format, nullptr, detail);
}
[[noreturn]] inline void ThrowEndOfFile(const char* detail = nullptr)
{
    Throw_dng_error(dng_error_end_of_file, nullptr, detail);
}
[[noreturn]] inline void ThrowOverflow(const char* detail = nullptr)
{
    Throw_dng_error(dng_error_overflow, nullptr, detail);
}
[[noreturn]] inline void ThrowMatrixMath(const char* detail = nullptr)
{
    Throw_dng_error(dng_error_matrix_math, nullptr, detail);
}

// SPDX-License-Identifier: LicenseRef-Velvane
// Helpers shared by the common layer's tests.

#ifndef VV_XMP_COMMON_TEST_SUPPORT_H
#define VV_XMP_COMMON_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xmp/toolkit/XMPCommon/Interfaces/IError.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IErrorNotifier_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String.h"

namespace vv_xmp_test {

using namespace OvexaXMPCommon;

inline std::string Text(const spcIUTF8String& s) { return s ? std::string(s->CStr(), s->Size()) : "<none>"; }
inline std::string Text(pcIUTF8String_base s) { return s ? std::string(s->CStr(), s->Size()) : "<none>"; }

inline std::vector<std::string> Parameters(const IError_v1& error) {
    std::vector<std::string> out;
    for (sizet i = 0; i < error.GetParametersCount(); ++i) out.push_back(Text(error.GetParameter(i)));
    return out;
}

/// Library-side notifier that records what it is shown and answers as told.
class RecordingNotifier : public OvexaXMPCore_Int::IErrorNotifier_I {
public:
    bool Notify(const spcIError& error) override {
        fSeen.push_back(error);
        return fAnswer;
    }
    std::vector<spcIError> fSeen;
    bool fAnswer = false;
};

/// Installs a RecordingNotifier for the test's length.
class NotifierFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fPrevious = OvexaXMPCore_Int::gErrorNotifier;
        OvexaXMPCore_Int::gErrorNotifier = &fNotifier;
    }
    void TearDown() override { OvexaXMPCore_Int::gErrorNotifier = fPrevious; }

    RecordingNotifier fNotifier;
    IErrorNotifier_v1* fPrevious = nullptr;
};

/// Runs `body`, which must throw a shared pointer to a const IError_v1, and
/// returns that error (null if it threw nothing or something else).
template <typename Body>
spcIError CatchError(Body&& body) {
    try {
        body();
    } catch (const spcIError& error) {
        return error;
    } catch (...) {
        ADD_FAILURE() << "threw something other than an error object";
        return spcIError();
    }
    ADD_FAILURE() << "did not throw";
    return spcIError();
}

/// Releases the pending reference of an error handed out by a twin.
inline void Drop(pcIError_base error) {
    if (error) {
        error->Acquire();  // a receiver takes the pending reference over
        error->Release();
    }
}

}  // namespace vv_xmp_test

#endif

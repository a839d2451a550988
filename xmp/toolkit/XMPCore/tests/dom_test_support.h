// SPDX-License-Identifier: LicenseRef-Velvane
// Helpers shared by the DOM interface and proxy tests.

#ifndef VV_XMP_DOM_TEST_SUPPORT_H
#define VV_XMP_DOM_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IError.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IErrorNotifier_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String.h"

namespace vv_dom_test {

using namespace OvexaXMPCommon;

inline std::string Text(const spcIUTF8String& s) { return s ? std::string(s->CStr(), s->Size()) : "<none>"; }
inline std::string Text(pcIUTF8String_base s) { return s ? std::string(s->CStr(), s->Size()) : "<none>"; }

inline std::vector<std::string> Parameters(const IError_v1& error) {
    std::vector<std::string> out;
    for (sizet i = 0; i < error.GetParametersCount(); ++i) out.push_back(Text(error.GetParameter(i)));
    return out;
}

/// Reference counts of a library object: {held, pending}.
struct Counts {
    uint64 held;
    uint64 pending;
    bool operator==(const Counts&) const = default;
};

inline Counts CountsOf(const ISharedObject* object) {
    const auto* impl = dynamic_cast<const OvexaXMPCore_Int::SharedObjectImpl*>(object);
    if (impl == nullptr) {
        ADD_FAILURE() << "not a library shared object";
        return {0, 0};
    }
    return {impl->GetRefCount(), impl->GetInternalRefCount()};
}

inline std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "{held " << c.held << ", pending " << c.pending << "}";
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

/// The same for errors thrown in their library-side form (lookup errors).
template <typename Body>
OvexaXMPCore_Int::spIError_I CatchInternalError(Body&& body) {
    try {
        body();
    } catch (const OvexaXMPCore_Int::spIError_I& error) {
        return error;
    } catch (...) {
        ADD_FAILURE() << "threw something other than an internal error object";
        return OvexaXMPCore_Int::spIError_I();
    }
    ADD_FAILURE() << "did not throw";
    return OvexaXMPCore_Int::spIError_I();
}

/// Ends the pending reference of an object handed out by a twin.
inline void Drop(const ISharedObject* object) {
    if (object) {
        object->Acquire();  // a receiver takes the pending reference over
        object->Release();
    }
}

}  // namespace vv_dom_test

#endif

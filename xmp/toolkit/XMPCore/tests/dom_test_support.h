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
#include "xmp/toolkit/XMPCommon/tests/CommonTestSupport.h"

namespace vv_dom_test {

using namespace OvexaXMPCommon;

// The common layer's helpers serve the DOM tests unchanged.
using vv_xmp_test::CatchError;
using vv_xmp_test::NotifierFixture;
using vv_xmp_test::Parameters;
using vv_xmp_test::RecordingNotifier;
using vv_xmp_test::Text;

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

/// Like CatchError, for errors thrown in their library-side form (lookup errors).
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

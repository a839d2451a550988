// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

#include <string>

namespace OvexaXMPCore_Int {

void ThrowNotImplemented(const char* operation, const char* file, uint64 line) {
    std::string message = "not implemented: ";
    message += operation;
    spIError_I error = MakeError(kDomainGeneral, kGECNotImplemented, kSeverityError, file, line, message.c_str());
    error->AppendParameter(operation, kNPos);
    NotifyAndThrow(error);
}

}  // namespace OvexaXMPCore_Int

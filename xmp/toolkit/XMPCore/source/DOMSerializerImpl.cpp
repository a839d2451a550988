// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/DOMSerializerImpl.h"

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedMutexImpl.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/DOMSerializerImpl";
}

DOMSerializerImpl::DOMSerializerImpl() : fSharedMutex(CreateSharedMutex()) {}

spIDOMSerializer DOMSerializerImpl::Clone() const {
    DOMSerializerImpl* fresh = CreateEmpty();
    spIDOMSerializer_I clone = CreateSharedPointer<IDOMSerializer_I>(fresh, kFile, __LINE__);
    CopyConfigurationTo(*fresh);
    return clone;
}

spISharedMutex DOMSerializerImpl::GetMutex() const { return fSharedMutex; }

}  // namespace OvexaXMPCore_Int

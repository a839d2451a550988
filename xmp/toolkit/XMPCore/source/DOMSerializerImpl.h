// SPDX-License-Identifier: LicenseRef-Velvane
// What every DOM serializer shares: its configuration mutex and cloning.

#ifndef VV_XMP_DOM_SERIALIZER_IMPL_H
#define VV_XMP_DOM_SERIALIZER_IMPL_H

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMSerializer_I.h"
#include "xmp/toolkit/XMPCore/source/RecordedConfigurableImpl.h"

namespace OvexaXMPCore_Int {

/// The serialise operations take no lock of their own; the mutex guards
/// the configuration only.
class DOMSerializerImpl : public virtual IDOMSerializer_I,
                          public virtual RecordedConfigurableImpl,
                          public virtual SharedObjectImpl,
                          public MemoryManagedObject {
public:
    DOMSerializerImpl();

    /// A new serializer of this kind with a copy of this one's configuration.
    spIDOMSerializer Clone() const override;

    spISharedMutex GetMutex() const override;

    /// A new, unconfigured serializer of the same kind (null when none can
    /// be made).
    virtual DOMSerializerImpl* CreateEmpty() const = 0;

protected:
    ~DOMSerializerImpl() noexcept override = default;

    spISharedMutex fSharedMutex;
};

}  // namespace OvexaXMPCore_Int

#endif

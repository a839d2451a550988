// SPDX-License-Identifier: LicenseRef-Velvane
// The UTF-8 string object.

#ifndef VV_XMP_UTF8STRING_IMPL_H
#define VV_XMP_UTF8STRING_IMPL_H

#include <memory>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"

namespace OvexaXMPCore_Int {

class UTF8StringImpl : public virtual IUTF8String_I,
                       public virtual SharedObjectImpl,
                       public MemoryManagedObject,
                       public std::enable_shared_from_this<UTF8StringImpl> {
public:
    UTF8StringImpl() noexcept = default;

    spIUTF8String Append(const char* buf, sizet count) override;
    spIUTF8String Append(const spcIUTF8String& src, sizet srcPos = 0, sizet count = kNPos) override;
    spIUTF8String Assign(const char* buf, sizet count) override;
    spIUTF8String Assign(const spcIUTF8String& src, sizet srcPos = 0, sizet count = kNPos) override;
    spIUTF8String Insert(sizet pos, const char* buf, sizet count) override;
    spIUTF8String Insert(sizet pos, const spcIUTF8String& src, sizet srcPos = 0, sizet count = kNPos) override;
    spIUTF8String Erase(sizet pos = 0, sizet count = kNPos) override;
    void Resize(sizet size) override;
    spIUTF8String Replace(sizet pos, sizet count, const char* buf, sizet srcCount) override;
    spIUTF8String Replace(sizet pos, sizet count, const spcIUTF8String& src, sizet srcPos = 0,
                          sizet srcCount = kNPos) override;
    sizet Copy(char* buf, sizet len, sizet pos = 0) const override;
    sizet Find(const char* buf, sizet pos, sizet count) const override;
    sizet Find(const spcIUTF8String& src, sizet pos = 0, sizet count = kNPos) const override;
    sizet RFind(const char* buf, sizet pos, sizet count) const override;
    sizet RFind(const spcIUTF8String& src, sizet pos = kNPos, sizet count = kNPos) const override;
    int32 Compare(sizet pos, sizet len, const char* buf, sizet count) const override;
    int32 Compare(sizet pos, sizet len, const spcIUTF8String& src, sizet srcPos, sizet srcCount) const override;
    spIUTF8String Substr(sizet pos = 0, sizet count = kNPos) const override;
    bool Empty() const override;
    const char* CStr() const noexcept override;
    void Clear() noexcept override;
    sizet Size() const noexcept override;

protected:
    ~UTF8StringImpl() noexcept override = default;

private:
    // The string's own shared pointer for chaining: the live shared-from-this
    // link, or, when only raw references across the boundary hold the
    // string, a fresh one that counts a reference of its own. Empty for a
    // string that nothing holds.
    spIUTF8String Self();

    tstring fText;
};

}  // namespace OvexaXMPCore_Int

#endif

// SPDX-License-Identifier: LicenseRef-Velvane
// A parameter store that remembers how it was restricted (key case,
// changing value types, allowed keys and value types), so that parsers and
// serializers can hand a clone the whole configuration, not just the values.

#ifndef VV_XMP_RECORDED_CONFIGURABLE_IMPL_H
#define VV_XMP_RECORDED_CONFIGURABLE_IMPL_H

#include <vector>

#include "xmp/toolkit/XMPCommon/ImplHeaders/ConfigurableImpl.h"

namespace OvexaXMPCore_Int {

class RecordedConfigurableImpl : public virtual ConfigurableImpl {
public:
    void TreatKeyAsCaseInsensitive(bool flag) override;
    void AllowDifferentValueTypesForExistingEntries(bool flag) override;
    void SetAllowedKeys(const uint64* keys, sizet count) override;
    void SetAllowedValueTypesForKeys(const KeyValueTypePair* pairs, sizet count) override;

    /// Gives `target` (fresh, unconfigured) this object's restrictions and a
    /// copy of every parameter (pointer and text values copied as pointers),
    /// holding this object's mutex shared meanwhile. Errors of the target's
    /// store pass through.
    void CopyConfigurationTo(RecordedConfigurableImpl& target) const;

protected:
    RecordedConfigurableImpl() = default;
    ~RecordedConfigurableImpl() noexcept override = default;

private:
    bool fCaseInsensitive = false;
    bool fDifferentValueTypes = false;
    bool fHasAllowedKeys = false;
    bool fHasAllowedValueTypes = false;
    std::vector<uint64> fAllowedKeys;
    std::vector<KeyValueTypePair> fAllowedValueTypes;
};

}  // namespace OvexaXMPCore_Int

#endif

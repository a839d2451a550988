// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/RecordedConfigurableImpl.h"

#include "xmp/toolkit/XMPCommon/ImplHeaders/AutoSharedLock.h"

namespace OvexaXMPCore_Int {

void RecordedConfigurableImpl::TreatKeyAsCaseInsensitive(bool flag) {
    ConfigurableImpl::TreatKeyAsCaseInsensitive(flag);
    fCaseInsensitive = flag;
}

void RecordedConfigurableImpl::AllowDifferentValueTypesForExistingEntries(bool flag) {
    ConfigurableImpl::AllowDifferentValueTypesForExistingEntries(flag);
    fDifferentValueTypes = flag;
}

void RecordedConfigurableImpl::SetAllowedKeys(const uint64* keys, sizet count) {
    ConfigurableImpl::SetAllowedKeys(keys, count);
    fHasAllowedKeys = keys != nullptr && count != 0;
    fAllowedKeys.assign(keys, fHasAllowedKeys ? keys + count : keys);
}

void RecordedConfigurableImpl::SetAllowedValueTypesForKeys(const KeyValueTypePair* pairs, sizet count) {
    ConfigurableImpl::SetAllowedValueTypesForKeys(pairs, count);
    fHasAllowedValueTypes = pairs != nullptr && count != 0;
    fAllowedValueTypes.assign(pairs, fHasAllowedValueTypes ? pairs + count : pairs);
}

void RecordedConfigurableImpl::CopyConfigurationTo(RecordedConfigurableImpl& target) const {
    // The store's own reads take the same mutex shared again; reader locks
    // nest, and no writer can slip in between the reads of the snapshot.
    AutoSharedLock lock(GetMutex(), false);
    target.TreatKeyAsCaseInsensitive(fCaseInsensitive);
    target.AllowDifferentValueTypesForExistingEntries(fDifferentValueTypes);
    if (fHasAllowedKeys) target.SetAllowedKeys(fAllowedKeys.data(), fAllowedKeys.size());
    if (fHasAllowedValueTypes) target.SetAllowedValueTypesForKeys(fAllowedValueTypes.data(), fAllowedValueTypes.size());
    for (uint64 key : GetAllParameters()) {
        const eDataType type = GetDataType(key);
        CombinedDataValue value{};
        if (GetParameter(key, type, value)) target.SetParameter(key, type, value);
    }
}

}  // namespace OvexaXMPCore_Int

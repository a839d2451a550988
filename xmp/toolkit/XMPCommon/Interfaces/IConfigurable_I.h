// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of a configurable object: the hooks through which a
// concrete class narrows keys and values, and the restrictions it may set.

#ifndef VV_XMP_ICONFIGURABLE_I_H
#define VV_XMP_ICONFIGURABLE_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurable.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedMutex.h"

namespace OvexaXMPCore_Int {

/// One entry of SetAllowedValueTypesForKeys.
struct KeyValueTypePair {
    uint64 key;
    eDataType type;
};

class IConfigurable_I : public virtual IConfigurable {
public:
    using IConfigurable::GetParameter;
    using IConfigurable::SetParameter;

    // The typed forms put their value into a cell (or take it from one) and
    // call the cell forms below.
    void SetParameter(const uint64& key, bool value) override;
    void SetParameter(const uint64& key, uint64 value) override;
    void SetParameter(const uint64& key, int64 value) override;
    void SetParameter(const uint64& key, double value) override;
    void SetParameter(const uint64& key, char value) override;
    void SetParameter(const uint64& key, const void* value) override;
    void SetParameter(const uint64& key, const char* value) override;
    bool GetParameter(const uint64& key, bool& value) const override;
    bool GetParameter(const uint64& key, uint64& value) const override;
    bool GetParameter(const uint64& key, int64& value) const override;
    bool GetParameter(const uint64& key, double& value) const override;
    bool GetParameter(const uint64& key, char& value) const override;
    bool GetParameter(const uint64& key, const void*& value) const override;
    bool GetParameter(const uint64& key, const char*& value) const override;

    void SetParameterSafe(const uint64& key, eDataType type, const CombinedDataValue* value,
                          pcIError_base& error) noexcept override;
    uint32 RemoveParameterSafe(const uint64& key, pcIError_base& error) noexcept override;
    uint32 GetParameterSafe(const uint64& key, eDataType type, CombinedDataValue* value,
                            pcIError_base& error) const noexcept override;
    void GetAllParametersSafe(uint64* array) const noexcept override;
    eDataType GetDataTypeSafe(const uint64& key, pcIError_base& error) const noexcept override;

protected:
    ~IConfigurable_I() noexcept override = default;

public:
    /// Hook: 0 for a valid (already normalised) key, else the error code to
    /// report. Runs before the store's lock is taken.
    virtual uint32 ValidateKey(const uint64& key) const = 0;
    /// Hook: the key to use instead of `key` (before case folding).
    virtual uint64 ModifyKey(const uint64& key) const = 0;
    /// Hook: 0 for a valid value, else the error code. Runs under the
    /// store's exclusive lock.
    virtual uint32 ValidateValue(const uint64& key, eDataType type, const CombinedDataValue& value) const = 0;
    /// With true, ASCII capitals in the key's eight bytes are folded to
    /// small letters before every use; stored keys are not renormalised.
    virtual void TreatKeyAsCaseInsensitive(bool flag) = 0;
    /// With true, an existing key may be set with another type.
    virtual void AllowDifferentValueTypesForExistingEntries(bool flag) = 0;
    /// Only these keys may be set from now on; null or 0 lifts the limit.
    virtual void SetAllowedKeys(const uint64* keys, sizet count) = 0;
    /// Each listed key may only take its listed type (a later pair for the
    /// same key wins); null or 0 lifts the limit.
    virtual void SetAllowedValueTypesForKeys(const KeyValueTypePair* pairs, sizet count) = 0;
    /// The mutex guarding the store (may be empty: no locking).
    virtual spISharedMutex GetMutex() const = 0;
    /// Stores one value cell (see the error list of IConfigurable).
    virtual void SetParameter(const uint64& key, eDataType type, const CombinedDataValue& value) = 0;
    /// Copies the cell out when present with `type`; false and `value`
    /// untouched when absent; throws code 4 for another stored type.
    virtual bool GetParameter(const uint64& key, eDataType type, CombinedDataValue& value) const = 0;
};

}  // namespace OvexaXMPCore_Int

#endif

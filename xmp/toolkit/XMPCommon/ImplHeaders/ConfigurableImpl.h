// SPDX-License-Identifier: LicenseRef-Velvane
// The typed parameter store of configurable objects; concrete classes
// supply GetMutex and may narrow keys and values through the hooks.

#ifndef VV_XMP_CONFIGURABLE_IMPL_H
#define VV_XMP_CONFIGURABLE_IMPL_H

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <utility>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurable_I.h"

namespace OvexaXMPCore_Int {

class ConfigurableImpl : public virtual IConfigurable_I {
public:
    using IConfigurable_I::GetParameter;
    using IConfigurable_I::SetParameter;

    bool RemoveParameter(const uint64& key) override;
    std::vector<uint64> GetAllParameters() const override;
    sizet Size() const override;
    eDataType GetDataType(const uint64& key) const override;

    uint32 ValidateKey(const uint64& key) const override;
    uint64 ModifyKey(const uint64& key) const override;
    uint32 ValidateValue(const uint64& key, eDataType type, const CombinedDataValue& value) const override;
    void TreatKeyAsCaseInsensitive(bool flag) override;
    void AllowDifferentValueTypesForExistingEntries(bool flag) override;
    void SetAllowedKeys(const uint64* keys, sizet count) override;
    void SetAllowedValueTypesForKeys(const KeyValueTypePair* pairs, sizet count) override;
    void SetParameter(const uint64& key, eDataType type, const CombinedDataValue& value) override;
    bool GetParameter(const uint64& key, eDataType type, CombinedDataValue& value) const override;

protected:
    ConfigurableImpl() = default;
    ~ConfigurableImpl() noexcept override = default;

private:
    typedef std::pair<eDataType, CombinedDataValue> TypeValuePair;
    typedef std::map<uint64, TypeValuePair, std::less<uint64>,
                     TAllocator<std::pair<const uint64, TypeValuePair>>> ParameterMap;
    typedef std::set<uint64, std::less<uint64>, TAllocator<uint64>> KeySet;
    typedef std::map<uint64, eDataType, std::less<uint64>, TAllocator<std::pair<const uint64, eDataType>>>
        ValueTypeMap;

    uint64 NormalizeKey(const uint64& key) const;
    [[noreturn]] void ReportConfigurableError(const char* message, uint32 code, const uint64& key,
                                              eDataType newType, const CombinedDataValue& newValue,
                                              eDataType storedType, const CombinedDataValue& storedValue) const;

    ParameterMap fParameterMap;
    std::optional<KeySet> fAllowedKeys;
    std::optional<ValueTypeMap> fAllowedValueTypes;
    // Written without the lock while others may read them: atomic bytes.
    std::atomic<bool> fTreatKeyAsCaseInsensitive{false};
    std::atomic<bool> fAllowDifferentValueTypes{false};
};

}  // namespace OvexaXMPCore_Int

#endif

// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/ImplHeaders/ConfigurableImpl.h"

#include <charconv>
#include <cstring>

#include "xmp/toolkit/XMPCommon/ImplHeaders/AutoSharedLock.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/ErrorImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCommon/source/ConfigurableImpl";
constexpr uint64 kReportLine = 43;
constexpr uint64 kTypeMismatchLine = 189;

// Codes the store itself reports; the hooks may answer others.
constexpr uint32 kKeyNotSupported = 1;
constexpr uint32 kValueTypeNotAllowed = 2;
constexpr uint32 kValueTypeChangeNotAllowed = 3;
constexpr uint32 kTypeMismatch = 4;

bool CellBool(const CombinedDataValue& cell) noexcept {
    unsigned char first = 0;
    std::memcpy(&first, &cell, 1);
    return first != 0;
}

void AppendValueParameter(const spIError_I& error, eDataType type, const CombinedDataValue& value) {
    switch (type) {
        case kDataTypeBool:
            error->AppendParameter(CellBool(value));
            break;
        case kDataTypeUint64:
            error->AppendParameter(value.uint64Value);
            break;
        case kDataTypeInt64:
            error->AppendParameter(value.int64Value);
            break;
        case kDataTypeChar:
            error->AppendParameter(&value.charValue, 1);
            break;
        case kDataTypeDouble:
            error->AppendParameter(value.doubleValue);
            break;
        default:
            error->AppendParameter(value.constVoidPtrValue);
            break;
    }
}
}  // namespace

uint64 ConfigurableImpl::NormalizeKey(const uint64& key) const {
    uint64 result = ModifyKey(key);
    if (!fTreatKeyAsCaseInsensitive.load(std::memory_order_relaxed)) return result;
    for (int shift = 0; shift < 64; shift += 8) {
        uint64 byte = (result >> shift) & 0xFF;
        if (byte >= 'A' && byte <= 'Z') result += static_cast<uint64>(32) << shift;
    }
    return result;
}

void ConfigurableImpl::ReportConfigurableError(const char* message, uint32 code, const uint64& key,
                                               eDataType newType, const CombinedDataValue& newValue,
                                               eDataType storedType, const CombinedDataValue& storedValue) const {
    spIError_I error = MakeError(kDomainConfigurable, code, kSeverityError, kFile, kReportLine, message);
    error->AppendParameter(key);
    if (newType != kDataTypeNone) error->AppendParameter(static_cast<uint64>(newType));
    if (storedType != kDataTypeNone) error->AppendParameter(static_cast<uint64>(storedType));
    if (newType != kDataTypeNone) AppendValueParameter(error, newType, newValue);
    if (storedType != kDataTypeNone) AppendValueParameter(error, storedType, storedValue);
    NotifyAndThrow(error);
}

void ConfigurableImpl::SetParameter(const uint64& rawKey, eDataType type, const CombinedDataValue& rawValue) {
    CombinedDataValue value = rawValue;
    if (type == kDataTypeBool) {
        bool flag = CellBool(rawValue);
        value.uint64Value = 0;
        value.boolValue = flag;
    }
    const CombinedDataValue noValue{};
    uint64 key = NormalizeKey(rawKey);
    if (uint32 code = ValidateKey(key); code != 0)
        ReportConfigurableError("Key is not valid", code, key, type, value, kDataTypeNone, noValue);

    AutoSharedLock lock(GetMutex(), true);
    if (fAllowedKeys && fAllowedKeys->count(key) == 0)
        ReportConfigurableError("Key is not supported", kKeyNotSupported, key, type, value, kDataTypeNone, noValue);

    auto existing = fParameterMap.find(key);
    uint32 code = ValidateValue(key, type, value);
    if (code == 0 && fAllowedValueTypes) {
        auto allowed = fAllowedValueTypes->find(key);
        if (allowed != fAllowedValueTypes->end() && allowed->second != type) code = kValueTypeNotAllowed;
    }
    if (code == 0 && !fAllowDifferentValueTypes.load(std::memory_order_relaxed) && existing != fParameterMap.end() &&
        existing->second.first != type)
        code = kValueTypeChangeNotAllowed;
    if (code != 0) {
        bool stored = existing != fParameterMap.end();
        ReportConfigurableError("Validation failed for the parameter, type and value combination", code, key, type,
                                value, stored ? existing->second.first : kDataTypeNone,
                                stored ? existing->second.second : noValue);
    }
    if (existing != fParameterMap.end())
        existing->second = TypeValuePair(type, value);
    else
        fParameterMap.emplace(key, TypeValuePair(type, value));
}

bool ConfigurableImpl::GetParameter(const uint64& rawKey, eDataType type, CombinedDataValue& value) const {
    uint64 key = NormalizeKey(rawKey);
    AutoSharedLock lock(GetMutex(), false);
    auto entry = fParameterMap.find(key);
    if (entry == fParameterMap.end()) return false;
    if (entry->second.first == type) {
        value = entry->second.second;
        return true;
    }
    spIError_I error = MakeError(kDomainConfigurable, kTypeMismatch, kSeverityError, kFile, kTypeMismatchLine,
                                 "Type mismatch for a parameter");
    error->AppendParameter(key);
    error->AppendParameter(static_cast<uint64>(entry->second.first));
    error->AppendParameter(static_cast<uint64>(type));
    NotifyAndThrow(error);
}

bool ConfigurableImpl::RemoveParameter(const uint64& rawKey) {
    uint64 key = NormalizeKey(rawKey);
    AutoSharedLock lock(GetMutex(), true);
    return fParameterMap.erase(key) != 0;
}

eDataType ConfigurableImpl::GetDataType(const uint64& rawKey) const {
    uint64 key = NormalizeKey(rawKey);
    AutoSharedLock lock(GetMutex(), false);
    auto entry = fParameterMap.find(key);
    return entry == fParameterMap.end() ? kDataTypeNone : entry->second.first;
}

sizet ConfigurableImpl::Size() const {
    AutoSharedLock lock(GetMutex(), false);
    return fParameterMap.size();
}

std::vector<uint64> ConfigurableImpl::GetAllParameters() const {
    AutoSharedLock lock(GetMutex(), false);
    std::vector<uint64> keys;
    keys.reserve(fParameterMap.size());
    for (const auto& entry : fParameterMap) keys.push_back(entry.first);
    return keys;
}

void ConfigurableImpl::SetAllowedKeys(const uint64* keys, sizet count) {
    AutoSharedLock lock(GetMutex(), true);
    fAllowedKeys.reset();
    if (keys == nullptr || count == 0) return;
    KeySet allowed;
    for (sizet i = 0; i < count; ++i) allowed.insert(NormalizeKey(keys[i]));
    fAllowedKeys.emplace(std::move(allowed));
}

void ConfigurableImpl::SetAllowedValueTypesForKeys(const KeyValueTypePair* pairs, sizet count) {
    AutoSharedLock lock(GetMutex(), true);
    fAllowedValueTypes.reset();
    if (pairs == nullptr || count == 0) return;
    ValueTypeMap allowed;
    for (sizet i = 0; i < count; ++i) allowed[NormalizeKey(pairs[i].key)] = pairs[i].type;
    fAllowedValueTypes.emplace(std::move(allowed));
}

void ConfigurableImpl::TreatKeyAsCaseInsensitive(bool flag) {
    fTreatKeyAsCaseInsensitive.store(flag, std::memory_order_relaxed);
}

void ConfigurableImpl::AllowDifferentValueTypesForExistingEntries(bool flag) {
    fAllowDifferentValueTypes.store(flag, std::memory_order_relaxed);
}

uint32 ConfigurableImpl::ValidateKey(const uint64&) const { return 0; }
uint64 ConfigurableImpl::ModifyKey(const uint64& key) const { return key; }
uint32 ConfigurableImpl::ValidateValue(const uint64&, eDataType, const CombinedDataValue&) const { return 0; }

}  // namespace OvexaXMPCore_Int

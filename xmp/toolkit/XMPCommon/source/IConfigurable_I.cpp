// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurable_I.h"

#include <algorithm>
#include <stdexcept>

#include "xmp/toolkit/XMPCommon/Interfaces/SafeCall.h"

namespace OvexaXMPCore_Int {

namespace {
// Positions that errors raised here carry; clients match on them.
constexpr const char* kFile = "xmp/toolkit/XMPCommon/source/IConfigurable_I";
constexpr uint64 kSetParameterSafeLine = 65;
constexpr uint64 kGetParameterSafeLine = 119;
constexpr uint64 kRemoveParameterSafeLine = 127;
constexpr uint64 kGetDataTypeSafeLine = 140;

template <typename T>
CombinedDataValue Cell(T CombinedDataValue::*member, T value) noexcept {
    CombinedDataValue cell;
    cell.uint64Value = 0;
    cell.*member = value;
    return cell;
}

template <typename T>
bool ReadCell(const IConfigurable_I& store, const uint64& key, eDataType type, T CombinedDataValue::*member,
              T& value) {
    CombinedDataValue cell;
    cell.uint64Value = 0;
    if (!store.GetParameter(key, type, cell)) return false;
    value = cell.*member;
    return true;
}

void RequireCell(const void* cell) {
    if (cell == nullptr) throw std::invalid_argument("no value cell given");
}
}  // namespace

void IConfigurable_I::SetParameter(const uint64& key, bool value) {
    SetParameter(key, kDataTypeBool, Cell(&CombinedDataValue::boolValue, value));
}
void IConfigurable_I::SetParameter(const uint64& key, uint64 value) {
    SetParameter(key, kDataTypeUint64, Cell(&CombinedDataValue::uint64Value, value));
}
void IConfigurable_I::SetParameter(const uint64& key, int64 value) {
    SetParameter(key, kDataTypeInt64, Cell(&CombinedDataValue::int64Value, value));
}
void IConfigurable_I::SetParameter(const uint64& key, double value) {
    SetParameter(key, kDataTypeDouble, Cell(&CombinedDataValue::doubleValue, value));
}
void IConfigurable_I::SetParameter(const uint64& key, char value) {
    SetParameter(key, kDataTypeChar, Cell(&CombinedDataValue::charValue, value));
}
void IConfigurable_I::SetParameter(const uint64& key, const void* value) {
    SetParameter(key, kDataTypePointer, Cell(&CombinedDataValue::constVoidPtrValue, value));
}
void IConfigurable_I::SetParameter(const uint64& key, const char* value) {
    SetParameter(key, kDataTypeConstCharBuffer, Cell(&CombinedDataValue::constCharPtrValue, value));
}

bool IConfigurable_I::GetParameter(const uint64& key, bool& value) const {
    return ReadCell(*this, key, kDataTypeBool, &CombinedDataValue::boolValue, value);
}
bool IConfigurable_I::GetParameter(const uint64& key, uint64& value) const {
    return ReadCell(*this, key, kDataTypeUint64, &CombinedDataValue::uint64Value, value);
}
bool IConfigurable_I::GetParameter(const uint64& key, int64& value) const {
    return ReadCell(*this, key, kDataTypeInt64, &CombinedDataValue::int64Value, value);
}
bool IConfigurable_I::GetParameter(const uint64& key, double& value) const {
    return ReadCell(*this, key, kDataTypeDouble, &CombinedDataValue::doubleValue, value);
}
bool IConfigurable_I::GetParameter(const uint64& key, char& value) const {
    return ReadCell(*this, key, kDataTypeChar, &CombinedDataValue::charValue, value);
}
bool IConfigurable_I::GetParameter(const uint64& key, const void*& value) const {
    return ReadCell(*this, key, kDataTypePointer, &CombinedDataValue::constVoidPtrValue, value);
}
bool IConfigurable_I::GetParameter(const uint64& key, const char*& value) const {
    return ReadCell(*this, key, kDataTypeConstCharBuffer, &CombinedDataValue::constCharPtrValue, value);
}

void IConfigurable_I::SetParameterSafe(const uint64& key, eDataType type, const CombinedDataValue* value,
                                       pcIError_base& error) noexcept {
    CallSafeVoid(error, kFile, kSetParameterSafeLine, [&] {
        RequireCell(value);
        CombinedDataValue cell = *value;
        if (type == kDataTypeBool) cell = Cell(&CombinedDataValue::boolValue, value->uint32Value != 0);
        SetParameter(key, type, cell);
    });
}

uint32 IConfigurable_I::RemoveParameterSafe(const uint64& key, pcIError_base& error) noexcept {
    return CallSafeBool(error, kFile, kRemoveParameterSafeLine, [&] { return RemoveParameter(key); });
}

uint32 IConfigurable_I::GetParameterSafe(const uint64& key, eDataType type, CombinedDataValue* value,
                                         pcIError_base& error) const noexcept {
    return CallSafeBool(error, kFile, kGetParameterSafeLine, [&] {
        RequireCell(value);
        CombinedDataValue cell = *value;
        if (!GetParameter(key, type, cell)) return false;
        if (type == kDataTypeBool) {
            bool flag = cell.boolValue;
            cell.uint64Value = 0;
            cell.uint32Value = flag ? 1 : 0;
        }
        *value = cell;
        return true;
    });
}

void IConfigurable_I::GetAllParametersSafe(uint64* array) const noexcept {
    if (array == nullptr) return;
    try {
        sizet count = Size();
        std::vector<uint64> keys = GetAllParameters();
        std::copy_n(keys.begin(), std::min(count, keys.size()), array);
    } catch (...) {
        // The twin has no way to report; the caller's array stays as it was.
    }
}

eDataType IConfigurable_I::GetDataTypeSafe(const uint64& key, pcIError_base& error) const noexcept {
    return CallSafe<eDataType>(error, kDataTypeNone, kFile, kGetDataTypeSafeLine, [&] { return GetDataType(key); });
}

}  // namespace OvexaXMPCore_Int

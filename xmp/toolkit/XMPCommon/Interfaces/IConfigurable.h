// SPDX-License-Identifier: LicenseRef-Velvane
// A store of typed parameters addressed by 64-bit keys, by which clients
// steer an object (the DOM parsers and serializers). The object offering it
// supplies the shared-object and version bases. Declaration order is the slot
// order clients are built against.
//
// Errors (domain 3, severity 2, notified, then thrown as a shared pointer to
// a const IError_v1; the store is unchanged):
//   code 1  the key is not among the allowed keys;
//   code 2  the key's allowed value type differs from the one given;
//   code 3  the key is stored with another type and type changes are off;
//   code 4  GetParameter asked for another type than the stored one;
//   others  the code answered by the concrete class's validation hooks.
// Thread rule: the store locks itself (shared for reading, exclusive for
// changing); pointer values are not copied, the caller keeps them alive.

#ifndef VV_XMP_ICONFIGURABLE_H
#define VV_XMP_ICONFIGURABLE_H

#include <vector>

#include "xmp/toolkit/XMPCommon/Interfaces/XMPCommonFwdDeclarations.h"

namespace OvexaXMPCommon {

typedef uint32 eDataType;
inline constexpr eDataType kDataTypeNone = 0;
inline constexpr eDataType kDataTypeBool = 1;
inline constexpr eDataType kDataTypeUint64 = 2;
inline constexpr eDataType kDataTypeInt64 = 4;
inline constexpr eDataType kDataTypeChar = 8;
inline constexpr eDataType kDataTypeDouble = 16;
/// Pointer to constant data.
inline constexpr eDataType kDataTypePointer = 32;
/// Pointer to a constant character buffer.
inline constexpr eDataType kDataTypeConstCharBuffer = 64;

/// One 8-byte value cell whose meaning follows its type. A bool is 0 or 1
/// in the first byte with the other bytes 0 (across the safe twins: an
/// unsigned 32-bit number, non-zero meaning true).
union CombinedDataValue {
    uint64 uint64Value;
    int64 int64Value;
    uint32 uint32Value;
    bool boolValue;
    char charValue;
    double doubleValue;
    const void* constVoidPtrValue;
    const char* constCharPtrValue;
};
static_assert(sizeof(CombinedDataValue) == 8);

class IConfigurable {
public:
    /// Store `value` under `key` (typed forms of SetParameter(key, type, cell)).
    virtual void SetParameter(const uint64& key, bool value) = 0;
    virtual void SetParameter(const uint64& key, uint64 value) = 0;
    virtual void SetParameter(const uint64& key, int64 value) = 0;
    virtual void SetParameter(const uint64& key, double value) = 0;
    virtual void SetParameter(const uint64& key, char value) = 0;
    virtual void SetParameter(const uint64& key, const void* value) = 0;
    virtual void SetParameter(const uint64& key, const char* value) = 0;

    /// True when the key was present (and is now gone).
    virtual bool RemoveParameter(const uint64& key) = 0;

    /// True and `value` filled when the key is present; false and `value`
    /// untouched when absent; throws code 4 when stored with another type.
    virtual bool GetParameter(const uint64& key, bool& value) const = 0;
    virtual bool GetParameter(const uint64& key, uint64& value) const = 0;
    virtual bool GetParameter(const uint64& key, int64& value) const = 0;
    virtual bool GetParameter(const uint64& key, double& value) const = 0;
    virtual bool GetParameter(const uint64& key, char& value) const = 0;
    virtual bool GetParameter(const uint64& key, const void*& value) const = 0;
    virtual bool GetParameter(const uint64& key, const char*& value) const = 0;

    /// All stored keys, ascending.
    virtual std::vector<uint64> GetAllParameters() const = 0;
    virtual sizet Size() const = 0;
    /// The key's stored type, kDataTypeNone when absent.
    virtual eDataType GetDataType(const uint64& key) const = 0;

    // Safe twins. GetAllParametersSafe copies Size() keys into `array`,
    // which must hold them.
    virtual void SetParameterSafe(const uint64& key, eDataType type, const CombinedDataValue* value,
                                  pcIError_base& error) noexcept = 0;
    virtual uint32 RemoveParameterSafe(const uint64& key, pcIError_base& error) noexcept = 0;
    virtual uint32 GetParameterSafe(const uint64& key, eDataType type, CombinedDataValue* value,
                                    pcIError_base& error) const noexcept = 0;
    virtual void GetAllParametersSafe(uint64* array) const noexcept = 0;
    virtual eDataType GetDataTypeSafe(const uint64& key, pcIError_base& error) const noexcept = 0;

protected:
    virtual ~IConfigurable() noexcept = default;
};

}  // namespace OvexaXMPCommon

#endif

// SPDX-License-Identifier: LicenseRef-Velvane
// The typed parameter store of configurable objects.

#include <gtest/gtest.h>

#include "xmp/toolkit/XMPCommon/ImplHeaders/ConfigurableImpl.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedMutexImpl.h"
#include "xmp/toolkit/XMPCommon/tests/CommonTestSupport.h"

using namespace OvexaXMPCore_Int;
using namespace vv_xmp_test;

namespace {

constexpr uint64 kKeyA = MakeInterfaceID("KeyA    ");
constexpr uint64 kKeyB = MakeInterfaceID("keyB    ");
constexpr uint64 kKeyC = MakeInterfaceID("keyC    ");

// A concrete store with its own mutex and scriptable hooks.
class Store : public ConfigurableImpl {
public:
    spISharedMutex GetMutex() const override { return fMutex; }
    uint32 ValidateKey(const uint64& key) const override { return key == fBadKey ? fKeyCode : 0; }
    uint32 ValidateValue(const uint64&, eDataType type, const CombinedDataValue&) const override {
        return type == fBadType ? fValueCode : 0;
    }
    ~Store() noexcept override = default;

    spISharedMutex fMutex = CreateSharedMutex();
    uint64 fBadKey = 0;
    uint32 fKeyCode = 0;
    eDataType fBadType = kDataTypeNone;
    uint32 fValueCode = 0;
};

class Configurable : public NotifierFixture {
protected:
    // Sets the key and returns the error raised (null when none).
    template <typename Value>
    spcIError SetFails(uint64 key, Value value) {
        try {
            fStore.SetParameter(key, value);
        } catch (const spcIError& error) {
            return error;
        }
        return spcIError();
    }
    Store fStore;
};

TEST_F(Configurable, EachTypeRoundTrips) {
    const char* text = "text";
    int marker = 0;
    fStore.SetParameter(1, true);
    fStore.SetParameter(2, static_cast<uint64>(18446744073709551615ULL));
    fStore.SetParameter(3, static_cast<int64>(-9));
    fStore.SetParameter(4, 2.5);
    fStore.SetParameter(5, 'q');
    fStore.SetParameter(6, static_cast<const void*>(&marker));
    fStore.SetParameter(7, text);

    bool b = false;
    uint64 u = 0;
    int64 i = 0;
    double d = 0;
    char c = 0;
    const void* p = nullptr;
    const char* t = nullptr;
    EXPECT_TRUE(fStore.GetParameter(1, b) && b);
    EXPECT_TRUE(fStore.GetParameter(2, u) && u == 18446744073709551615ULL);
    EXPECT_TRUE(fStore.GetParameter(3, i) && i == -9);
    EXPECT_TRUE(fStore.GetParameter(4, d) && d == 2.5);
    EXPECT_TRUE(fStore.GetParameter(5, c) && c == 'q');
    EXPECT_TRUE(fStore.GetParameter(6, p) && p == &marker);
    EXPECT_TRUE(fStore.GetParameter(7, t) && t == text);

    const eDataType types[] = {kDataTypeBool, kDataTypeUint64, kDataTypeInt64, kDataTypeDouble,
                               kDataTypeChar, kDataTypePointer, kDataTypeConstCharBuffer};
    for (uint64 key = 1; key <= 7; ++key) EXPECT_EQ(fStore.GetDataType(key), types[key - 1]) << key;
    EXPECT_EQ(fStore.Size(), 7u);
}

TEST_F(Configurable, AbsentKeysAndOrder) {
    fStore.SetParameter(30, static_cast<uint64>(1));
    fStore.SetParameter(10, static_cast<uint64>(1));
    fStore.SetParameter(20, static_cast<uint64>(1));
    EXPECT_EQ(fStore.GetAllParameters(), (std::vector<uint64>{10, 20, 30}));
    uint64 keys[3] = {};
    fStore.GetAllParametersSafe(keys);
    EXPECT_EQ(std::vector<uint64>(keys, keys + 3), (std::vector<uint64>{10, 20, 30}));

    int64 untouched = 77;
    EXPECT_FALSE(fStore.GetParameter(99, untouched));
    EXPECT_EQ(untouched, 77);
    EXPECT_EQ(fStore.GetDataType(99), kDataTypeNone);
    EXPECT_FALSE(fStore.RemoveParameter(99));
    EXPECT_TRUE(fStore.RemoveParameter(20));
    EXPECT_EQ(fStore.Size(), 2u);
}

TEST_F(Configurable, CaseFoldingMergesKeysOnlyWhenSet) {
    const uint64 upper = MakeInterfaceID("ABCD1234");
    const uint64 lower = MakeInterfaceID("abcd1234");
    fStore.SetParameter(upper, static_cast<uint64>(1));
    fStore.SetParameter(lower, static_cast<uint64>(2));
    EXPECT_EQ(fStore.Size(), 2u);

    fStore.RemoveParameter(upper);
    fStore.RemoveParameter(lower);
    fStore.TreatKeyAsCaseInsensitive(true);
    fStore.SetParameter(upper, static_cast<uint64>(1));
    fStore.SetParameter(lower, static_cast<uint64>(2));
    EXPECT_EQ(fStore.Size(), 1u);
    uint64 value = 0;
    EXPECT_TRUE(fStore.GetParameter(MakeInterfaceID("AbCd1234"), value));
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(fStore.GetAllParameters(), std::vector<uint64>{lower});
}

TEST_F(Configurable, TypeChangesOfStoredKeys) {
    fStore.SetParameter(kKeyA, static_cast<uint64>(5));
    spcIError error = SetFails(kKeyA, static_cast<int64>(-1));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetDomain(), kDomainConfigurable);
    EXPECT_EQ(error->GetCode(), 3u);
    EXPECT_EQ(Text(error->GetMessage()), "Validation failed for the parameter, type and value combination");
    EXPECT_EQ(Text(error->GetLocation()), "xmp/toolkit/XMPCommon/source/ConfigurableImpl:43");
    EXPECT_EQ(Parameters(*error), (std::vector<std::string>{std::to_string(kKeyA), "4", "2", "-1", "5"}));
    ASSERT_EQ(fNotifier.fSeen.size(), 1u);
    EXPECT_EQ(fStore.GetDataType(kKeyA), kDataTypeUint64);

    fStore.AllowDifferentValueTypesForExistingEntries(true);
    EXPECT_FALSE(SetFails(kKeyA, static_cast<int64>(-1)));
    EXPECT_EQ(fStore.GetDataType(kKeyA), kDataTypeInt64);

    uint64 wrongType = 0;
    spcIError mismatch = CatchError([&] { fStore.GetParameter(kKeyA, wrongType); });
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->GetCode(), 4u);
    EXPECT_EQ(Text(mismatch->GetMessage()), "Type mismatch for a parameter");
    EXPECT_EQ(Text(mismatch->GetLocation()), "xmp/toolkit/XMPCommon/source/ConfigurableImpl:189");
    EXPECT_EQ(Parameters(*mismatch), (std::vector<std::string>{std::to_string(kKeyA), "4", "2"}));
}

TEST_F(Configurable, AllowedTypesWinOverTheFlags) {
    const KeyValueTypePair pairs[] = {{kKeyB, kDataTypeInt64}, {kKeyB, kDataTypeUint64}};
    fStore.SetAllowedValueTypesForKeys(pairs, 2);  // the later pair wins
    fStore.AllowDifferentValueTypesForExistingEntries(true);
    spcIError error = SetFails(kKeyB, static_cast<int64>(3));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetCode(), 2u);
    EXPECT_EQ(Parameters(*error), (std::vector<std::string>{std::to_string(kKeyB), "4", "3"}));
    EXPECT_FALSE(SetFails(kKeyB, static_cast<uint64>(3)));
    EXPECT_FALSE(SetFails(kKeyC, 'x'));  // unlisted keys take any type

    fStore.SetAllowedValueTypesForKeys(nullptr, 0);
    EXPECT_FALSE(SetFails(kKeyB, static_cast<int64>(3)));
}

TEST_F(Configurable, AllowedKeysRefuseOthersUntilLifted) {
    const uint64 allowed[] = {kKeyA, kKeyB, kKeyA};
    fStore.SetAllowedKeys(allowed, 3);
    EXPECT_FALSE(SetFails(kKeyA, true));
    spcIError error = SetFails(kKeyC, 'z');
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetCode(), 1u);
    EXPECT_EQ(Text(error->GetMessage()), "Key is not supported");
    EXPECT_EQ(Parameters(*error), (std::vector<std::string>{std::to_string(kKeyC), "8", "z"}));

    fStore.SetAllowedKeys(nullptr, 0);
    EXPECT_FALSE(SetFails(kKeyC, 'z'));
}

TEST_F(Configurable, HookAnswersBecomeTheReportedCode) {
    fStore.fBadKey = kKeyA;
    fStore.fKeyCode = 41;
    spcIError keyError = SetFails(kKeyA, 1.5);
    ASSERT_TRUE(keyError);
    EXPECT_EQ(keyError->GetCode(), 41u);
    EXPECT_EQ(Text(keyError->GetMessage()), "Key is not valid");
    EXPECT_EQ(Parameters(*keyError), (std::vector<std::string>{std::to_string(kKeyA), "16", "1.500000"}));

    // A failing value check on an unstored key names only the new value.
    fStore.fBadType = kDataTypeBool;
    fStore.fValueCode = 42;
    spcIError valueError = SetFails(kKeyB, false);
    ASSERT_TRUE(valueError);
    EXPECT_EQ(valueError->GetCode(), 42u);
    EXPECT_EQ(Parameters(*valueError), (std::vector<std::string>{std::to_string(kKeyB), "1", "false"}));
    EXPECT_EQ(fStore.Size(), 0u);
}

TEST_F(Configurable, TwinsCarryBoolsAsNumbersAndReturnErrors) {
    CombinedDataValue cell;
    cell.uint64Value = 0;
    cell.uint32Value = 0x100;  // non-zero, with the first byte clear
    pcIError_base error = nullptr;
    fStore.SetParameterSafe(kKeyA, kDataTypeBool, &cell, error);
    ASSERT_EQ(error, nullptr);
    bool flag = false;
    EXPECT_TRUE(fStore.GetParameter(kKeyA, flag));
    EXPECT_TRUE(flag);

    CombinedDataValue out;
    out.uint64Value = 0xFFFFFFFFFFFFFFFFULL;
    EXPECT_EQ(fStore.GetParameterSafe(kKeyA, kDataTypeBool, &out, error), 1u);
    EXPECT_EQ(out.uint32Value, 1u);
    EXPECT_EQ(fStore.GetDataTypeSafe(kKeyA, error), kDataTypeBool);
    EXPECT_EQ(fStore.GetParameterSafe(kKeyB, kDataTypeBool, &out, error), 0u);
    EXPECT_EQ(error, nullptr);

    EXPECT_EQ(fStore.GetParameterSafe(kKeyA, kDataTypeChar, &out, error), 0u);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 4u);
    Drop(error);

    fStore.SetParameterSafe(kKeyA, kDataTypeBool, nullptr, error);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 200u);
    EXPECT_EQ(Text(error->GetLocation()), "xmp/toolkit/XMPCommon/source/IConfigurable_I:65");
    Drop(error);

    EXPECT_EQ(fStore.RemoveParameterSafe(kKeyA, error), 1u);
    EXPECT_EQ(fStore.RemoveParameterSafe(kKeyA, error), 0u);
    EXPECT_EQ(error, nullptr);
}

}  // namespace

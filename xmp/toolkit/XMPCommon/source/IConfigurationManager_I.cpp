// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurationManager_I.h"

#include <memory>
#include <mutex>
#include <vector>

#include "xmp/toolkit/XMPCommon/ImplHeaders/ErrorNotifierImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/SafeCall.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCommon/source/IConfigurationManager_I";
constexpr uint64 kRegisterMemoryAllocatorSafeLine = 23;
constexpr uint64 kRegisterErrorNotifierSafeLine = 29;
constexpr uint64 kDisableMultiThreadingSafeLine = 34;
constexpr uint64 kIsMultiThreadedSafeLine = 39;
constexpr uint64 kFindInterfaceSafeLine = 50;
constexpr uint64 kVersionUnavailableLine = 66;
constexpr uint64 kInterfaceUnavailableLine = 72;

// Wrappers made for client notifiers. A replaced wrapper may still be in use
// by a thread that read gErrorNotifier just before the change, so none is
// freed before the process ends.
struct WrapperKeeper {
    std::mutex fLock;
    std::vector<std::unique_ptr<ErrorNotifierWrapperImpl_v1>> fWrappers;

    ErrorNotifierWrapperImpl_v1* Keep(pIErrorNotifier_base client) {
        std::lock_guard<std::mutex> guard(fLock);
        fWrappers.push_back(std::make_unique<ErrorNotifierWrapperImpl_v1>(client));
        return fWrappers.back().get();
    }

    ~WrapperKeeper() {
        for (auto& wrapper : fWrappers)
            if (gErrorNotifier == wrapper.get()) gErrorNotifier = GetDefaultErrorNotifier();
    }
};

WrapperKeeper& Wrappers() {
    static WrapperKeeper sKeeper;
    return sKeeper;
}
}  // namespace

void* IConfigurationManager_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* IConfigurationManager_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion,
                                                 pcIError_base& error) noexcept {
    return CallSafe<void*>(error, nullptr, kFile, kFindInterfaceSafeLine,
                           [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* IConfigurationManager_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion,
                                                     bool isTopLevel) {
    if (interfaceID == kIConfigurationManagerID) {
        if (interfaceVersion == kInternalInterfaceVersion) return static_cast<IConfigurationManager_I*>(this);
        if (interfaceVersion == 1) return static_cast<IConfigurationManager_v1*>(this);
        throw MakeInterfaceVersionNotAvailableError(kIConfigurationManagerID, interfaceVersion, kFile,
                                                    kVersionUnavailableLine);
    }
    if (isTopLevel)
        throw MakeInterfaceNotAvailableError(kIConfigurationManagerID, interfaceID, kFile, kInterfaceUnavailableLine);
    return nullptr;
}

pIConfigurationManager_base IConfigurationManager_I::GetUnderlyingConfigurationManager() noexcept { return this; }

uint32 IConfigurationManager_I::RegisterMemoryAllocatorSafe(pIMemoryAllocator_base allocator,
                                                            pcIError_base& error) noexcept {
    return CallSafeBool(error, kFile, kRegisterMemoryAllocatorSafeLine,
                        [&] { return RegisterMemoryAllocator(allocator); });
}

uint32 IConfigurationManager_I::RegisterErrorNotifierSafe(pIErrorNotifier_base notifier,
                                                          pcIError_base& error) noexcept {
    return CallSafeBool(error, kFile, kRegisterErrorNotifierSafeLine, [&] {
        pIErrorNotifier_base libraryNotifier = notifier ? Wrappers().Keep(notifier) : nullptr;
        return RegisterErrorNotifier(libraryNotifier);
    });
}

uint32 IConfigurationManager_I::DisableMultiThreadingSafe(pcIError_base& error) noexcept {
    return CallSafeBool(error, kFile, kDisableMultiThreadingSafeLine, [&] { return DisableMultiThreading(); });
}

uint32 IConfigurationManager_I::IsMultiThreadedSafe(pcIError_base& error) const noexcept {
    return CallSafeBool(error, kFile, kIsMultiThreadedSafeLine, [&] { return IsMultiThreaded(); });
}

}  // namespace OvexaXMPCore_Int

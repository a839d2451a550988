// SPDX-License-Identifier: LicenseRef-Velvane
// Basic types, interface identifiers and forward declarations of the XMP
// toolkit's common layer. Everything that crosses the toolkit's binary
// boundary is spelled with the fixed-width types below.

#ifndef VV_XMP_COMMON_FWD_DECLARATIONS_H
#define VV_XMP_COMMON_FWD_DECLARATIONS_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace OvexaXMPCommon {

typedef std::uint8_t uint8;
typedef std::uint32_t uint32;
typedef std::uint64_t uint64;
typedef std::int32_t int32;
typedef std::int64_t int64;
typedef std::size_t sizet;

static_assert(sizeof(sizet) == 8, "positions and sizes cross the boundary as 64-bit numbers");

/// As a count of a caller's buffer: the buffer ends at its first NUL byte.
/// As a count of characters to take: all that remain. As a search result:
/// nothing was found.
inline constexpr sizet kNPos = static_cast<sizet>(-1);

/// Version number that names the internal (library-side) face of an interface.
inline constexpr uint32 kInternalInterfaceVersion = 0xFFFFFFFFu;

/// Builds an interface identifier or configuration key from eight ASCII
/// characters, the first one in the most significant byte.
constexpr uint64 MakeInterfaceID(const char (&text)[9]) noexcept {
    uint64 v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<uint8>(text[i]);
    return v;
}

// Identifiers of the common layer begin with "n", those of the DOM core with "c".
inline constexpr uint64 kIErrorID = MakeInterfaceID("nError  ");
inline constexpr uint64 kIUTF8StringID = MakeInterfaceID("nUTF8Str");
inline constexpr uint64 kIConfigurationManagerID = MakeInterfaceID("nConfMgr");
inline constexpr uint64 kIObjectFactoryID = MakeInterfaceID("nObjFact");
inline constexpr uint64 kICoreConfigurationManagerID = MakeInterfaceID("cConfMgr");
inline constexpr uint64 kICoreObjectFactoryID = MakeInterfaceID("cObjFact");
inline constexpr uint64 kINodeID = MakeInterfaceID("cNode   ");
inline constexpr uint64 kISimpleNodeID = MakeInterfaceID("cSmlNode");
inline constexpr uint64 kICompositeNodeID = MakeInterfaceID("cCmpNode");
inline constexpr uint64 kIArrayNodeID = MakeInterfaceID("cArrNode");
inline constexpr uint64 kIStructureNodeID = MakeInterfaceID("cStrNode");
inline constexpr uint64 kIMetadataID = MakeInterfaceID("cMetadat");
inline constexpr uint64 kINodeIteratorID = MakeInterfaceID("cNodeIt ");
inline constexpr uint64 kINameSpacePrefixMapID = MakeInterfaceID("cNSPrMap");
inline constexpr uint64 kIPathID = MakeInterfaceID("cPath   ");
inline constexpr uint64 kIPathSegmentID = MakeInterfaceID("cPathSeg");
inline constexpr uint64 kIDOMParserID = MakeInterfaceID("cDOMPrsr");
inline constexpr uint64 kIDOMSerializerID = MakeInterfaceID("cDOMSrlz");
inline constexpr uint64 kIDOMImplementationRegistryID = MakeInterfaceID("cDOMRgst");

static_assert(kIErrorID == 0x6E4572726F722020ULL);
static_assert(kIUTF8StringID == 0x6E55544638537472ULL);
static_assert(kIDOMImplementationRegistryID == 0x63444F4D52677374ULL);

class ISharedObject;
class IVersionable;
class IThreadSafe;
class IMemoryAllocator_v1;
class IError_v1;
class IErrorNotifier_v1;
class IUTF8String_v1;
class IConfigurationManager_v1;
class IConfigurable;

typedef IError_v1 IError;
typedef IUTF8String_v1 IUTF8String;
typedef IErrorNotifier_v1 IErrorNotifier;
typedef IMemoryAllocator_v1 IMemoryAllocator;
typedef IConfigurationManager_v1 IConfigurationManager;

typedef IError_v1* pIError_base;
typedef const IError_v1* pcIError_base;
typedef IUTF8String_v1* pIUTF8String_base;
typedef const IUTF8String_v1* pcIUTF8String_base;
typedef IErrorNotifier_v1* pIErrorNotifier_base;
typedef IMemoryAllocator_v1* pIMemoryAllocator_base;
typedef IConfigurationManager_v1* pIConfigurationManager_base;

typedef std::shared_ptr<IError_v1> spIError;
typedef std::shared_ptr<const IError_v1> spcIError;
typedef std::shared_ptr<IUTF8String_v1> spIUTF8String;
typedef std::shared_ptr<const IUTF8String_v1> spcIUTF8String;
typedef std::shared_ptr<IConfigurationManager_v1> spIConfigurationManager;

}  // namespace OvexaXMPCommon

namespace OvexaXMPCommon_Int {
class ISharedObject_I;
class IThreadSafe_I;
typedef ISharedObject_I* pISharedObject_I;
typedef IThreadSafe_I* pIThreadSafe_I;
}  // namespace OvexaXMPCommon_Int

namespace OvexaXMPCore_Int {
using namespace OvexaXMPCommon;

class ISharedMutex;
class IError_I;
class IErrorNotifier_I;
class IUTF8String_I;
class IConfigurationManager_I;
class IConfigurable_I;

typedef std::shared_ptr<ISharedMutex> spISharedMutex;
typedef std::shared_ptr<IError_I> spIError_I;
typedef std::shared_ptr<const IError_I> spcIError_I;
typedef std::shared_ptr<IUTF8String_I> spIUTF8String_I;
typedef std::shared_ptr<const IUTF8String_I> spcIUTF8String_I;
typedef std::shared_ptr<IConfigurationManager_I> spIConfigurationManager_I;
typedef IError_I* pIError_I;
typedef IUTF8String_I* pIUTF8String_I;
}  // namespace OvexaXMPCore_Int

#endif

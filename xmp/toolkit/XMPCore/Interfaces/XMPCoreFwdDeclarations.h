// SPDX-License-Identifier: LicenseRef-Velvane
// Basic types and forward declarations of the DOM-style interface of the XMP
// toolkit: node kinds, array forms and the handle types of every interface.

#ifndef VV_XMP_CORE_FWD_DECLARATIONS_H
#define VV_XMP_CORE_FWD_DECLARATIONS_H

#include "xmp/toolkit/XMPCommon/Interfaces/XMPCommonFwdDeclarations.h"

namespace OvexaXMPCore {
using namespace OvexaXMPCommon;

/// Kind of a node. kNTAll is what an empty array reports for its items.
typedef uint32 eNodeType;
inline constexpr eNodeType kNTNone = 0;
inline constexpr eNodeType kNTSimple = 1;
inline constexpr eNodeType kNTArray = 2;
inline constexpr eNodeType kNTStructure = 4;
inline constexpr eNodeType kNTAll = 0xFFFFFFFFu;

/// Form of an array, fixed when the array is made.
typedef uint32 eArrayForm;
inline constexpr eArrayForm kAFNone = 0;
inline constexpr eArrayForm kAFUnordered = 1;
inline constexpr eArrayForm kAFOrdered = 2;
inline constexpr eArrayForm kAFAlternative = 4;

/// Kind of a path segment (its values belong to the path component).
typedef uint32 eSegmentType;

/// What a parser does with the nodes it reads into a context node.
typedef uint32 eActionType;

#define VV_XMP_DECLARE_INTERFACE(name)                       \
    class name##_v1;                                         \
    typedef name##_v1 name;                                  \
    typedef name##_v1* p##name##_base;                       \
    typedef const name##_v1* pc##name##_base;                \
    typedef std::shared_ptr<name##_v1> sp##name;             \
    typedef std::shared_ptr<const name##_v1> spc##name;

VV_XMP_DECLARE_INTERFACE(INode)
VV_XMP_DECLARE_INTERFACE(ISimpleNode)
VV_XMP_DECLARE_INTERFACE(ICompositeNode)
VV_XMP_DECLARE_INTERFACE(IArrayNode)
VV_XMP_DECLARE_INTERFACE(IStructureNode)
VV_XMP_DECLARE_INTERFACE(IMetadata)
VV_XMP_DECLARE_INTERFACE(INodeIterator)
VV_XMP_DECLARE_INTERFACE(INameSpacePrefixMap)
VV_XMP_DECLARE_INTERFACE(IPath)
VV_XMP_DECLARE_INTERFACE(IPathSegment)
VV_XMP_DECLARE_INTERFACE(IDOMParser)
VV_XMP_DECLARE_INTERFACE(IDOMSerializer)
VV_XMP_DECLARE_INTERFACE(IDOMImplementationRegistry)
VV_XMP_DECLARE_INTERFACE(ICoreObjectFactory)
VV_XMP_DECLARE_INTERFACE(ICoreConfigurationManager)

#undef VV_XMP_DECLARE_INTERFACE

// Parsers and serializers supplied by clients (registered through the
// registry, which wraps them).
class IClientDOMParser_v1;
class IClientDOMSerializer_v1;
typedef IClientDOMParser_v1 IClientDOMParser;
typedef IClientDOMSerializer_v1 IClientDOMSerializer;
typedef IClientDOMParser_v1* pIClientDOMParser_base;
typedef IClientDOMSerializer_v1* pIClientDOMSerializer_base;

/// The procedure through which client parsers and serializers report a
/// problem: it makes an error of `domain`, `code` and `severity` with
/// `message` and shows it to the error notifier. Answers 1 when the client
/// may go on (error null); otherwise 0 with the error, carrying one
/// reference for the client, in `error`.
typedef uint32 (*ReportErrorAndContinueFunction)(uint32 domain, uint32 code, uint32 severity, const char* message,
                                                 pcIError_base& error);

}  // namespace OvexaXMPCore

// The classic metadata object, which the factory converts to and from.
class XMPMeta;

namespace OvexaXMPCommon {
class IObjectFactory_v1;
typedef IObjectFactory_v1* pIObjectFactory_base;
}  // namespace OvexaXMPCommon

namespace OvexaXMPCore_Int {
using namespace OvexaXMPCore;

#define VV_XMP_DECLARE_INTERNAL(name)                        \
    class name##_I;                                          \
    typedef name##_I* p##name##_I;                           \
    typedef const name##_I* pc##name##_I;                    \
    typedef std::shared_ptr<name##_I> sp##name##_I;          \
    typedef std::shared_ptr<const name##_I> spc##name##_I;

VV_XMP_DECLARE_INTERNAL(INode)
VV_XMP_DECLARE_INTERNAL(ISimpleNode)
VV_XMP_DECLARE_INTERNAL(ICompositeNode)
VV_XMP_DECLARE_INTERNAL(IArrayNode)
VV_XMP_DECLARE_INTERNAL(IStructureNode)
VV_XMP_DECLARE_INTERNAL(IMetadata)
VV_XMP_DECLARE_INTERNAL(INodeIterator)
VV_XMP_DECLARE_INTERNAL(INameSpacePrefixMap)
VV_XMP_DECLARE_INTERNAL(IPath)
VV_XMP_DECLARE_INTERNAL(IPathSegment)
VV_XMP_DECLARE_INTERNAL(IDOMParser)
VV_XMP_DECLARE_INTERNAL(IDOMSerializer)
VV_XMP_DECLARE_INTERNAL(IDOMImplementationRegistry)
VV_XMP_DECLARE_INTERNAL(ICoreObjectFactory)
VV_XMP_DECLARE_INTERNAL(ICoreConfigurationManager)

#undef VV_XMP_DECLARE_INTERNAL

}  // namespace OvexaXMPCore_Int

#endif

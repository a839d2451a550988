// SPDX-License-Identifier: LicenseRef-Velvane
// One immutable step of a DOM path and the functions that make steps.

#ifndef VV_XMP_PATH_SEGMENT_IMPL_H
#define VV_XMP_PATH_SEGMENT_IMPL_H

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPathSegment_I.h"

namespace OvexaXMPCore_Int {

/// Kinds of a path segment, one bit each.
typedef uint32 PathSegmentKind;
inline constexpr PathSegmentKind kPathSegmentProperty = 1;
inline constexpr PathSegmentKind kPathSegmentArrayIndex = 2;
inline constexpr PathSegmentKind kPathSegmentQualifier = 4;
inline constexpr PathSegmentKind kPathSegmentQualifierSelector = 8;

/// A segment never changes after creation, so it may be shared between paths
/// and threads without locking.
class PathSegmentImpl : public virtual IPathSegment_I, public virtual SharedObjectImpl, public MemoryManagedObject {
public:
    /// Takes the strings as given; callers hand over strings nobody else
    /// changes. Null strings are stored as empty ones.
    PathSegmentImpl(const spcIUTF8String& nameSpace, const spcIUTF8String& name, const spcIUTF8String& value,
                    PathSegmentKind kind, sizet index);

    spcIUTF8String GetNameSpace() const override { return fNameSpace; }
    spcIUTF8String GetName() const override { return fName; }
    eSegmentType GetType() const override { return fKind; }
    /// The index as given for an array-index segment; kNPos for other kinds.
    sizet GetIndex() const noexcept override { return fIndex; }
    spcIUTF8String GetValue() const override { return fValue; }
    /// A new segment with fresh copies of the three strings.
    spIPathSegment Clone() const override;

protected:
    ~PathSegmentImpl() noexcept override = default;

private:
    spcIUTF8String fNameSpace;
    spcIUTF8String fName;
    spcIUTF8String fValue;
    PathSegmentKind fKind;
    sizet fIndex;
};

// Public makers. A length of kNPos means the text is NUL-terminated. Every
// pointer must be non-null and every resolved length non-zero; otherwise a
// domain 1 code 1 error ("Parameters to <Function>() are not as expected") is
// shown to the error notifier and thrown whatever its answer. The array index
// is taken unchanged (0 included). Thread-safe.

/// Property or structure field step; index kNPos, empty value.
spIPathSegment CreatePropertyPathSegment(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                         sizet nameLength);
/// Array item step; empty name and value.
spIPathSegment CreateArrayIndexPathSegment(const char* nameSpace, sizet nameSpaceLength, sizet index);
/// Qualifier step; index kNPos, empty value.
spIPathSegment CreateQualifierPathSegment(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                          sizet nameLength);
/// Step to the array item whose qualifier (nameSpace, name) has `value`.
spIPathSegment CreateQualifierSelectorPathSegment(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                                  sizet nameLength, const char* value, sizet valueLength);

// Internal makers for nodes describing themselves: no argument checks; the
// strings are copied so later renames of the node do not reach the segment.
spIPathSegment CreatePropertyPathSegment(const spcIUTF8String& nameSpace, const spcIUTF8String& name);
spIPathSegment CreateArrayIndexPathSegment(const spcIUTF8String& nameSpace, sizet index);
spIPathSegment CreateQualifierPathSegment(const spcIUTF8String& nameSpace, const spcIUTF8String& name);

}  // namespace OvexaXMPCore_Int

#endif

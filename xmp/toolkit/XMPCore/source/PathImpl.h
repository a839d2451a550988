// SPDX-License-Identifier: LicenseRef-Velvane
// A DOM path: an ordered list of shared segments plus an optional private
// prefix map used when writing the path out as text.

#ifndef VV_XMP_PATH_IMPL_H
#define VV_XMP_PATH_IMPL_H

#include <vector>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPathSegment_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPath_I.h"

namespace OvexaXMPCore_Int {

/// Takes no locks: one thread may change a path while no other uses it.
/// Errors are shown to the error notifier and thrown whatever its answer;
/// a failing operation leaves the path unchanged.
class PathImpl : public virtual IPath_I, public virtual SharedObjectImpl, public MemoryManagedObject {
public:
    PathImpl() = default;

    /// Stores a clone of `map` as the path's own map and returns the one held
    /// before (may be empty). An empty `map` throws domain 1 code 1.
    spcINameSpacePrefixMap SetNameSpacePrefixMap(const spcINameSpacePrefixMap& map) override;
    /// The path as text ("dc:title[2]/@xml:lang"). Prefixes come from `map`,
    /// then from the own map; with neither, the namespace URI stands in for
    /// the prefix. A namespace found in neither throws domain 100 code 1.
    spIUTF8String Serialize(const spcINameSpacePrefixMap& map = spcINameSpacePrefixMap()) const override;
    /// An empty `segment` throws domain 1 code 1.
    void AppendPathSegment(const spcIPathSegment& segment) override;
    /// 1-based; outside 1..Size throws domain 1 code 5.
    spcIPathSegment RemovePathSegment(sizet index) override;
    /// 1-based; outside 1..Size throws domain 1 code 5.
    spcIPathSegment GetPathSegment(sizet index) const override;
    sizet Size() const noexcept override { return fSegments.size(); }
    /// Drops every segment; the own map stays.
    void Clear() noexcept override { fSegments.clear(); }
    /// A new path sharing at most `countOfSegments` segments from
    /// `startingIndex` (1-based, must be within 1..Size or domain 1 code 5 is
    /// thrown) and holding its own copy of this path's map.
    spIPath Clone(sizet startingIndex = 1, sizet countOfSegments = kNPos) const override;

protected:
    ~PathImpl() noexcept override = default;

private:
    [[noreturn]] void ThrowIndexOutOfBounds(const char* message, sizet index, uint64 line) const;

    std::vector<spcIPathSegment, TAllocator<spcIPathSegment>> fSegments;
    spINameSpacePrefixMap fOwnMap;
};

/// A new empty path without an own map.
spIPath CreatePath();

/// Reading paths from text is not offered: always throws domain 1 code 10000
/// ("API is not implemented") after showing it to the error notifier.
[[noreturn]] spIPath ParsePath(const char* path, sizet pathLength, const spcINameSpacePrefixMap& map);

}  // namespace OvexaXMPCore_Int

#endif

// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/PathImpl.h"

#include <charconv>

#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/source/PathSegmentImpl.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/PathImpl";

spcIUTF8String LookUpPrefix(const spcINameSpacePrefixMap& map, const spcIUTF8String& nameSpace) {
    // The map is only read; the internal view is what offers the string-object lookup.
    return const_cast<INameSpacePrefixMap_v1*>(map.get())->GetInternalNameSpacePrefixMap()->GetPrefix(nameSpace);
}

void AppendString(const spIUTF8String& text, const spcIUTF8String& part) {
    if (part) text->Append(part, 0, kNPos);
}

}  // namespace

spcINameSpacePrefixMap PathImpl::SetNameSpacePrefixMap(const spcINameSpacePrefixMap& map) {
    if (!map) {
        spIError_I error = MakeError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityError, kFile, __LINE__,
                                     "Parameters to PathImpl::SetNameSpacePrefixMap are not as expected");
        error->AppendParameter(static_cast<const void*>(map.get()));
        NotifyAndThrow(error);
    }
    // A private copy, so later changes to the caller's map cannot alter how
    // this path is written.
    spINameSpacePrefixMap copy = map->Clone();
    spcINameSpacePrefixMap previous = fOwnMap;
    fOwnMap = copy;
    return previous;
}

spIUTF8String PathImpl::Serialize(const spcINameSpacePrefixMap& map) const {
    spIUTF8String text = CreateUTF8String();
    bool first = true;
    for (const spcIPathSegment& segment : fSegments) {
        spcIUTF8String nameSpace = segment->GetNameSpace();
        if (!nameSpace) nameSpace = CreateUTF8String();
        spcIUTF8String prefix;
        if (map) {
            prefix = LookUpPrefix(map, nameSpace);
        } else if (!fOwnMap) {
            prefix = nameSpace;
        }
        if (!prefix && fOwnMap) prefix = LookUpPrefix(fOwnMap, nameSpace);
        if (!prefix) {
            NotifyAndThrow(MakeError(kDomainDataModel, kGECParametersNotAsExpected, kSeverityError, kFile, __LINE__,
                                     "A required entry missing in the provided mapping table"));
        }

        switch (segment->GetType()) {
            case kPathSegmentProperty:
                if (!first) text->Append("/", 1);
                AppendString(text, prefix);
                text->Append(":", 1);
                AppendString(text, segment->GetName());
                break;
            case kPathSegmentArrayIndex: {
                char digits[24];
                const auto result = std::to_chars(digits, digits + sizeof(digits), segment->GetIndex());
                text->Append("[", 1);
                text->Append(digits, static_cast<sizet>(result.ptr - digits));
                text->Append("]", 1);
                break;
            }
            case kPathSegmentQualifier:
                if (!first) text->Append("/", 1);
                text->Append("@", 1);
                AppendString(text, prefix);
                text->Append(":", 1);
                AppendString(text, segment->GetName());
                break;
            case kPathSegmentQualifierSelector:
                text->Append("[?", 2);
                AppendString(text, segment->GetName());
                text->Append("=\"", 2);
                AppendString(text, segment->GetValue());
                text->Append("\"]", 2);
                break;
            default:
                break;
        }
        first = false;
    }
    return text;
}

void PathImpl::AppendPathSegment(const spcIPathSegment& segment) {
    if (!segment) {
        spIError_I error = MakeError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityError, kFile, __LINE__,
                                     "Parameters to PathImpl::AppendPathSegment are not as expected");
        error->AppendParameter(static_cast<const void*>(segment.get()));
        NotifyAndThrow(error);
    }
    fSegments.push_back(segment);
}

void PathImpl::ThrowIndexOutOfBounds(const char* message, sizet index, uint64 line) const {
    spIError_I error = MakeError(kDomainGeneral, kGECIndexOutOfBounds, kSeverityError, kFile, line, message);
    error->AppendParameter(static_cast<uint64>(fSegments.size()));
    error->AppendParameter(static_cast<uint64>(index));
    NotifyAndThrow(error);
}

spcIPathSegment PathImpl::RemovePathSegment(sizet index) {
    if (index == 0 || index > fSegments.size()) {
        ThrowIndexOutOfBounds("Requested Index to PathImpl::RemovePathSegment is out of bounds", index, __LINE__);
    }
    spcIPathSegment removed = fSegments[index - 1];
    fSegments.erase(fSegments.begin() + static_cast<std::ptrdiff_t>(index - 1));
    return removed;
}

spcIPathSegment PathImpl::GetPathSegment(sizet index) const {
    if (index == 0 || index > fSegments.size()) {
        ThrowIndexOutOfBounds("Requested Index to PathImpl::GetPathSegment is out of bounds", index, __LINE__);
    }
    return fSegments[index - 1];
}

spIPath PathImpl::Clone(sizet startingIndex, sizet countOfSegments) const {
    if (startingIndex == 0 || startingIndex > fSegments.size()) {
        ThrowIndexOutOfBounds("Requested startIndex to PathImpl::Clone is out of bounds", startingIndex, __LINE__);
    }
    spIPath copy = CreatePath();
    const sizet available = fSegments.size() - (startingIndex - 1);
    const sizet count = countOfSegments < available ? countOfSegments : available;
    for (sizet i = 0; i < count; ++i) copy->AppendPathSegment(fSegments[startingIndex - 1 + i]);
    if (fOwnMap) copy->SetNameSpacePrefixMap(fOwnMap);
    return copy;
}

spIPath CreatePath() { return CreateSharedPointer<IPath_v1>(new PathImpl(), kFile, __LINE__); }

spIPath ParsePath(const char*, sizet, const spcINameSpacePrefixMap&) {
    spIError_I error =
        MakeError(kDomainGeneral, kGECNotImplemented, kSeverityError, kFile, __LINE__, "API is not implemented");
    error->AppendParameter("ParsePath", kNPos);
    NotifyAndThrow(error);
}

}  // namespace OvexaXMPCore_Int

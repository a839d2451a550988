// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/PathSegmentImpl.h"

#include <cstring>

#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/PathSegmentImpl";

spcIUTF8String CopyOf(const spcIUTF8String& text) {
    return text ? CreateUTF8String(text->CStr(), text->Size()) : CreateUTF8String();
}

// A null pointer keeps its kNPos length: there is no text to measure.
sizet ResolvedLength(const char* text, sizet length) {
    return (text != nullptr && length == kNPos) ? std::strlen(text) : length;
}

bool TextUsable(const char* text, sizet length) { return text != nullptr && length != 0; }

spIError_I MakeParameterError(const char* message, uint64 line) {
    return MakeError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityError, kFile, line, message);
}

void AppendTextIfPresent(const spIError_I& error, const char* text, sizet length) {
    if (text != nullptr) error->AppendParameter(text, length);
}

// Property and qualifier steps share their checks and error layout.
void CheckNamedStep(const char* message, uint64 line, const char* nameSpace, sizet& nameSpaceLength,
                    const char* name, sizet& nameLength) {
    nameSpaceLength = ResolvedLength(nameSpace, nameSpaceLength);
    nameLength = ResolvedLength(name, nameLength);
    if (TextUsable(nameSpace, nameSpaceLength) && TextUsable(name, nameLength)) return;
    spIError_I error = MakeParameterError(message, line);
    error->AppendParameter(static_cast<const void*>(nameSpace));
    error->AppendParameter(static_cast<const void*>(name));
    error->AppendParameter(static_cast<uint64>(nameSpaceLength));
    error->AppendParameter(static_cast<uint64>(nameLength));
    AppendTextIfPresent(error, nameSpace, nameSpaceLength);
    AppendTextIfPresent(error, name, nameLength);
    NotifyAndThrow(error);
}

spIPathSegment MakeSegment(const spcIUTF8String& nameSpace, const spcIUTF8String& name, const spcIUTF8String& value,
                           PathSegmentKind kind, sizet index, uint64 line) {
    return CreateSharedPointer<IPathSegment_v1>(new PathSegmentImpl(nameSpace, name, value, kind, index), kFile,
                                                line);
}

}  // namespace

PathSegmentImpl::PathSegmentImpl(const spcIUTF8String& nameSpace, const spcIUTF8String& name,
                                 const spcIUTF8String& value, PathSegmentKind kind, sizet index)
    : fNameSpace(nameSpace ? nameSpace : CreateUTF8String()),
      fName(name ? name : CreateUTF8String()),
      fValue(value ? value : CreateUTF8String()),
      fKind(kind),
      fIndex(index) {}

spIPathSegment PathSegmentImpl::Clone() const {
    return MakeSegment(CopyOf(fNameSpace), CopyOf(fName), CopyOf(fValue), fKind, fIndex, __LINE__);
}

spIPathSegment CreatePropertyPathSegment(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                         sizet nameLength) {
    CheckNamedStep("Parameters to CreatePropertyPathSegment() are not as expected", __LINE__, nameSpace,
                   nameSpaceLength, name, nameLength);
    return MakeSegment(CreateUTF8String(nameSpace, nameSpaceLength), CreateUTF8String(name, nameLength),
                       CreateUTF8String(), kPathSegmentProperty, kNPos, __LINE__);
}

spIPathSegment CreateArrayIndexPathSegment(const char* nameSpace, sizet nameSpaceLength, sizet index) {
    nameSpaceLength = ResolvedLength(nameSpace, nameSpaceLength);
    if (!TextUsable(nameSpace, nameSpaceLength)) {
        spIError_I error =
            MakeParameterError("Parameters to CreateArrayIndexPathSegment() are not as expected", __LINE__);
        error->AppendParameter(static_cast<const void*>(nameSpace));
        error->AppendParameter(static_cast<uint64>(nameSpaceLength));
        AppendTextIfPresent(error, nameSpace, nameSpaceLength);
        NotifyAndThrow(error);
    }
    return MakeSegment(CreateUTF8String(nameSpace, nameSpaceLength), CreateUTF8String(), CreateUTF8String(),
                       kPathSegmentArrayIndex, index, __LINE__);
}

spIPathSegment CreateQualifierPathSegment(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                          sizet nameLength) {
    CheckNamedStep("Parameters to CreateQualifierPathSegment() are not as expected", __LINE__, nameSpace,
                   nameSpaceLength, name, nameLength);
    return MakeSegment(CreateUTF8String(nameSpace, nameSpaceLength), CreateUTF8String(name, nameLength),
                       CreateUTF8String(), kPathSegmentQualifier, kNPos, __LINE__);
}

spIPathSegment CreateQualifierSelectorPathSegment(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                                  sizet nameLength, const char* value, sizet valueLength) {
    nameSpaceLength = ResolvedLength(nameSpace, nameSpaceLength);
    nameLength = ResolvedLength(name, nameLength);
    valueLength = ResolvedLength(value, valueLength);
    if (!TextUsable(nameSpace, nameSpaceLength) || !TextUsable(name, nameLength) || !TextUsable(value, valueLength)) {
        spIError_I error =
            MakeParameterError("Parameters to CreateQualifierSelectorPathSegment() are not as expected", __LINE__);
        error->AppendParameter(static_cast<const void*>(nameSpace));
        error->AppendParameter(static_cast<const void*>(name));
        error->AppendParameter(static_cast<const void*>(value));
        error->AppendParameter(static_cast<uint64>(nameSpaceLength));
        error->AppendParameter(static_cast<uint64>(nameLength));
        error->AppendParameter(static_cast<uint64>(valueLength));
        NotifyAndThrow(error);
    }
    return MakeSegment(CreateUTF8String(nameSpace, nameSpaceLength), CreateUTF8String(name, nameLength),
                       CreateUTF8String(value, valueLength), kPathSegmentQualifierSelector, kNPos, __LINE__);
}

spIPathSegment CreatePropertyPathSegment(const spcIUTF8String& nameSpace, const spcIUTF8String& name) {
    return MakeSegment(CopyOf(nameSpace), CopyOf(name), CreateUTF8String(), kPathSegmentProperty, kNPos, __LINE__);
}

spIPathSegment CreateArrayIndexPathSegment(const spcIUTF8String& nameSpace, sizet index) {
    return MakeSegment(CopyOf(nameSpace), CreateUTF8String(), CreateUTF8String(), kPathSegmentArrayIndex, index,
                       __LINE__);
}

spIPathSegment CreateQualifierPathSegment(const spcIUTF8String& nameSpace, const spcIUTF8String& name) {
    return MakeSegment(CopyOf(nameSpace), CopyOf(name), CreateUTF8String(), kPathSegmentQualifier, kNPos, __LINE__);
}

}  // namespace OvexaXMPCore_Int

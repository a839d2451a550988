// SPDX-License-Identifier: LicenseRef-Velvane
// What every DOM parser shares: turning the kind-specific parse result into
// a metadata root, placing a parse result at a node of an existing tree, and
// cloning with the configuration.

#ifndef VV_XMP_DOM_PARSER_IMPL_H
#define VV_XMP_DOM_PARSER_IMPL_H

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMParser_I.h"
#include "xmp/toolkit/XMPCore/source/RecordedConfigurableImpl.h"

namespace OvexaXMPCore_Int {

/// Values of the action argument of ParseWithAction (only its low 8 bits
/// count).
enum ParseAction : eActionType {
    kActionAppendChildren = 0,
    kActionReplaceChildren = 1,
    kActionAppendOrReplaceChildren = 2,
    kActionInsertBefore = 3,
    kActionInsertAfter = 4,
    kActionReplace = 5,
};

/// Errors are shown to the error notifier and then thrown as shared
/// pointers to a const IError_v1. The parse takes no lock of its own; the
/// mutex guards the configuration only.
class DOMParserImpl : public virtual IDOMParser_I,
                      public virtual RecordedConfigurableImpl,
                      public virtual SharedObjectImpl,
                      public MemoryManagedObject {
public:
    DOMParserImpl();

    /// The parse result as a metadata root: a root result itself, any other
    /// simple, array or structure node appended to a new root; empty when
    /// the parse gave nothing. Another node kind throws domain 1 code 6
    /// "Unhandled situation occured".
    spIMetadata Parse(const char* buffer, sizet bufferLength) override;

    /// Places the parse result relative to `node` by the low 8 bits of
    /// `actionType` (append, replace or merge children; insert before or
    /// after an array item; replace the handle itself with action 5). A root
    /// result places its children one by one, in iterator order. Nothing
    /// happens for an empty result. Errors: domain 101 codes 4 (no context
    /// node), 5 (context not composite, parameter: its kind), 6 (context not
    /// an array item); domain 100 code 6 (action 5, item of another kind);
    /// domain 1 code 10000 (unknown action, parameter: the action). A node
    /// the context refuses raises that node's error; nodes placed before it
    /// stay placed.
    void ParseWithAction(const char* buffer, sizet bufferLength, eActionType actionType,
                         spINode& node) override;

    /// A new parser of this kind with a copy of this one's configuration.
    spIDOMParser Clone() const override;

    /// Stores the record (nothing in the base reads it).
    void SetErrorCallbackInfo(void* errorCallbackInfo) override;

    spISharedMutex GetMutex() const override;

    /// A new, unconfigured parser of the same kind (null when none can be
    /// made).
    virtual DOMParserImpl* CreateEmpty() const = 0;

protected:
    ~DOMParserImpl() noexcept override = default;

    spISharedMutex fSharedMutex;
    void* fErrorCallbackInfo = nullptr;
};

}  // namespace OvexaXMPCore_Int

#endif

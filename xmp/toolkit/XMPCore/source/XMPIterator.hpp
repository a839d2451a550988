// SPDX-License-Identifier: LicenseRef-Velvane
// Walking the properties of a classic metadata object.

#ifndef VV_XMPITERATOR_HPP
#define VV_XMPITERATOR_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPIterator.hpp"

class XMPMeta;

enum : std::uint8_t {
  kIterStage_Pending = 0,
  kIterStage_Delivered = 1,
  kIterStage_InQualifiers = 2,
  kIterStage_InChildren = 3
};

/// One listed node of a walk. Entries keep paths, not node pointers, so that
/// nodes deleted between steps are simply passed over. `hint` is where the
/// node stood in its parent's list (children or qualifiers; for a schema
/// entry, among the schemas) when it was listed: the walk looks there first
/// and searches by name only when the list has changed since.
struct IterEntry {
  std::uint32_t options = 0;
  std::string fullPath;
  std::size_t leafOffset = 0;
  std::vector<IterEntry> children;
  std::vector<IterEntry> qualifiers;
  std::uint8_t visitStage = kIterStage_Pending;
  std::uint32_t hint = 0;

  IterEntry() = default;
  IterEntry(std::uint32_t opts, std::string path, std::size_t leaf, std::size_t position = 0)
      : options(opts), fullPath(std::move(path)), leafOffset(leaf), hint(static_cast<std::uint32_t>(position)) {}
};

using IterOffspring = std::vector<IterEntry>;
using IterPos = IterOffspring::iterator;

/// One step of a depth-first walk: moves `pos` to the next entry to
/// deliver (an entry, then its qualifiers, then its children, then its next
/// sibling), dropping the lists of finished entries; `currSchema` follows
/// the schema entries passed. Shared by the node-tree and DOM iterators.
void AdvanceIterWalk(IterPos& pos, IterPos& end, std::vector<std::pair<IterPos, IterPos>>& ancestors,
                     std::string& currSchema);

/// Depth-first walk over a metadata object: an entry, its qualifiers, its
/// children, then its next sibling.
///
/// Thread rules: callers hold `lock` for writing around Next and Skip and the
/// metadata object's lock for reading around construction and Next. The
/// metadata object must outlive the iterator and may change between steps.
class XMPIterator {
 public:
  /// Lists the top level of the walk: the whole object (empty schema and
  /// property), one schema, or one property. Throws 103 "Unsupported
  /// iteration kind" for kind bits, and path errors of the property.
  XMPIterator(const XMPMeta& xmpObj, const char* schemaNS, const char* propName,
              std::uint32_t options);
  virtual ~XMPIterator();
  XMPIterator(const XMPIterator&) = delete;
  XMPIterator& operator=(const XMPIterator&) = delete;

  /// Hands out the next node: its schema URI, path, value (empty for
  /// composites and schema entries) and options. The texts stay valid until
  /// the next call on the iterator or a change of the metadata object. False
  /// once the walk is over (and from then on).
  virtual bool Next(const char** schemaNS, std::uint32_t* nsSize, const char** propPath,
                    std::uint32_t* pathSize, const char** propValue, std::uint32_t* valueSize,
                    std::uint32_t* propOptions);
  /// Passes over the subtree of the last delivered entry or its remaining
  /// siblings. Throws 103 "Must specify what to skip", 103 "Undefined options".
  virtual void Skip(std::uint32_t options);

  /// Makes and frees the placeholder schema delivered for vanished schemas.
  static bool Initialize();
  static void Terminate();

  /// The metadata object walked (not owned).
  const XMPMeta* Meta() const { return info_; }

  std::int32_t clientRefs = 0;
  XMP_SharedLock lock;

 private:
  /// One step from the schema to the starting property of a property walk,
  /// as it was found when the walk was made.
  struct RootStep {
    bool qualifier;
    bool arrayItem;
    std::uint32_t position;
    std::string name;
  };

  void ListOffspring(const XMP_Node* node, IterEntry* entry) const;
  const XMP_Node* FindCurrentNode();
  /// The node the entry at the current position stands for now, or null
  /// when it is gone. Resolves the chain of listed entries from the top of
  /// the walk down, each step in constant time while the tree is unchanged:
  /// a walk is linear in the size of what it walks.
  const XMP_Node* LocateCurrentEntry();
  const XMP_Node* LocateSchema(const std::string& nsURI, std::uint32_t hint) const;
  const XMP_Node* LocateStartingProperty() const;
  void Advance();

  std::uint32_t options_;
  const XMPMeta* info_;
  std::string currSchema_;
  IterPos pos_;
  IterPos end_;
  std::vector<std::pair<IterPos, IterPos>> ancestors_;
  IterEntry root_;
  // The starting property of a property walk: the steps from its schema to
  // it, or (for paths through aliases or item selectors) a look-up by path.
  std::uint32_t startSchemaHint_ = 0;
  std::vector<RootStep> startSteps_;
  bool startByPath_ = false;
  // The entries from the top of the walk to the current one (reused).
  std::vector<const IterEntry*> chain_;
};

#endif  // VV_XMPITERATOR_HPP

// SPDX-License-Identifier: LicenseRef-Velvane
// Walking the properties of a DOM-backed metadata object.

#ifndef VV_XMPITERATOR2_HPP
#define VV_XMPITERATOR2_HPP

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "xmp/toolkit/XMPCore/source/XMPIterator.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta2.hpp"

/// The iterator of an XMPMeta2: the same walk, stages, paths, options and
/// messages as XMPIterator, over the DOM. Schemas are not nodes in the DOM:
/// a whole-object walk lists one schema entry per namespace of the top-level
/// properties, in byte order of the URIs.
///
/// Thread rules: as XMPIterator.
class XMPIterator2 : public XMPIterator {
 public:
  /// Throws 103 "Unsupported iteration kind" for kind bits and whenever the
  /// DOM-backed class switch is off; std::bad_cast when `xmpObj` is not an
  /// XMPMeta2; path errors of the property.
  XMPIterator2(const XMPMeta& xmpObj, const char* schemaNS, const char* propName, std::uint32_t options);
  ~XMPIterator2() override;

  bool Next(const char** schemaNS, std::uint32_t* nsSize, const char** propPath, std::uint32_t* pathSize,
            const char** propValue, std::uint32_t* valueSize, std::uint32_t* propOptions) override;
  void Skip(std::uint32_t options) override;

 private:
  void ListOffspring(const DomNode& node, IterEntry* entry) const;
  void ListSchema(const std::string& nameSpace, IterEntry* entry) const;
  bool FindCurrentNode(DomNode* node, bool* isSchema);
  void Advance();

  std::uint32_t options_;
  OvexaXMPCore::spIMetadata metadata_;
  std::string currSchema_;
  std::string leafSchema_;
  OvexaXMPCommon::spcIUTF8String currValue_;
  IterPos pos_;
  IterPos end_;
  std::vector<std::pair<IterPos, IterPos>> ancestors_;
  IterEntry root_;
};

#endif  // VV_XMPITERATOR2_HPP

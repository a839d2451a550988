// Depth data kept with the settings for lens blur: the depth source and three
// image tables (raw depth, layered depth, highlight guide), each with the
// digest of the inputs it was computed from and the computation's version.
// Shared between copies of settings and replaced, never changed, once shared.

#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "dng/dng_fingerprint.h"
#include "dng/dng_image_table.h"
#include "dng/dng_types.h"

class dng_image;
class dng_stream;
class vx_params_reader;
class vx_params_writer;
class vx_structured_reader;
class vx_structured_writer;

/// Kinds under which settings list the big tables they refer to.
enum : uint32
{
    kDigestKindDepthMap = 0,
    kDigestKindLookTable = 1,
    kDigestKindMaskImage = 2,
    kDigestKindRGBTable = 3,
    kDigestKindRetouch = 4,
    kDigestKindFilterImages = 5,
    kDigestKindLargeFilterSettings = 6,
    kDigestKindAILook = 7
};

/// The digests of big tables a settings record refers to, each once with the
/// kind it was first listed under; those naming image tables are also kept
/// apart.
class vx_big_table_digest_set
{
  public:
    /// Nothing for a null digest or one already listed.
    void Add(const dng_fingerprint& print, uint32 kind);
    bool Contains(const dng_fingerprint& print) const;

    /// The kind a listed digest was added with; -1 when it is not listed.
    int64 Kind(const dng_fingerprint& print) const;

    bool IsImageTable(const dng_fingerprint& print) const;

    uint32 Count() const { return (uint32)fDigests.size(); }

    /// In the order they were added.
    const std::vector<dng_fingerprint>& Digests() const { return fDigests; }
    const std::set<dng_fingerprint>& ImageTableDigests() const { return fImageTables; }

  private:
    std::vector<dng_fingerprint> fDigests;
    std::map<dng_fingerprint, uint32> fKinds;
    std::set<dng_fingerprint> fImageTables;
};

class vx_depth_map_info
{
  public:
    enum table_index : uint32
    {
        kRawDepth = 0,
        kLayeredDepth = 1,
        kHighlightGuide = 2,
        kTableCount = 3
    };

    struct depth_table
    {
        dng_image_table fTable;
        dng_fingerprint fRememberedDigest;
        dng_fingerprint fInputDigest;
        uint32 fVersion = 0;

        /// Holds an image and knows what it was computed from.
        bool IsPresent() const { return fTable.IsValid() && !fInputDigest.IsNull(); }
    };

    uint32 fKind = 0;
    depth_table fTables[kTableCount];

    explicit vx_depth_map_info(uint32 kind = 0) : fKind(kind) {}

    /// Kind and, per table, fingerprint, missing flag, input digest and
    /// version; remembered digests do not count.
    bool operator==(const vx_depth_map_info& o) const;
    bool operator!=(const vx_depth_map_info& o) const { return !(*this == o); }

    /// With an image: the table takes it, forgets a remembered digest and
    /// keeps the larger version. Without: the table is emptied.
    void SetTableImage(uint32 table, std::unique_ptr<dng_image> image,
                       const dng_fingerprint& inputDigest, uint32 version);

    /// SetTableImage with a copy of `source` (its Clone); errors of Clone
    /// pass on and leave the table as it was.
    void SetTableImageFrom(uint32 table, const dng_image& source,
                           const dng_fingerprint& inputDigest, uint32 version);

    const std::shared_ptr<const dng_image>& TableImage(uint32 table) const
    {
        return fTables[table].fTable.Image();
    }
    const dng_image* TableImagePointer(uint32 table) const { return TableImage(table).get(); }
    bool HasRememberedDigest(uint32 table) const
    {
        return !fTables[table].fRememberedDigest.IsNull();
    }

    /// The flat keys ("DepthSource", "BaseRawDepthTable", ...). False when
    /// the source is not 1 or 2.
    bool ReadFromSettings(const vx_params_reader& reader);
    bool ReadLegacyFromSettings(const vx_params_reader& reader);

    /// The "DepthMapInfo" structure; true when some table is present.
    bool ReadFromStructure(vx_structured_reader& reader);

    /// Nothing for kind 0 (false). Tables go through the XMP writer's big
    /// table form; other writers cannot take them yet.
    bool WriteToSettings(vx_params_writer& writer) const;
    bool WriteToStructure(vx_structured_writer& writer) const;

    /// Kind, then per valid table its fingerprint, input digest and version.
    void AddToCacheRequest(dng_stream& stream) const;
    void AddTableToCacheRequest(uint32 table, dng_stream& stream) const;

    void CollectDigests(vx_big_table_digest_set& set) const;

  private:
    bool ReadTables(const vx_params_reader& reader, bool legacy);
};

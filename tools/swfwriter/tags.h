#pragma once
// Typed tag builders. Each returns a TTag ready for TTagList::Add; ids, depths and coordinates
// (twips) are the caller's. Display tags: shapes, morph shapes, bitmaps, sprites, placing and
// removing, labels and the small control tags.

#include <optional>
#include <string>
#include <vector>

#include "tools/swfwriter/filters.h"
#include "tools/swfwriter/shape_builder.h"
#include "tools/swfwriter/tag_list.h"

namespace sonavel::swfwriter {

// ---- control tags
TTag ShowFrameTag();
TTag EndTag();
TTag SetBackgroundColor(TColor c);
TTag FrameLabel(const std::string& label, bool namedAnchor = false);
enum TFileAttributeFlag : uint32_t {
    faUseNetwork = 0x01,
    faActionScript3 = 0x08,
    faHasMetadata = 0x10,
    faUseGpu = 0x20,
    faUseDirectBlit = 0x40,
};
TTag FileAttributes(uint32_t flags);
TTag Metadata(const std::string& xml);
TTag ScriptLimits(uint16_t maxRecursion, uint16_t timeoutSeconds);
TTag Protect(const std::string& md5Password = {});
TTag EnableDebugger2(const std::string& md5Password = {});
TTag ExportAssets(const std::vector<std::pair<uint16_t, std::string>>& assets);
// ImportAssets (version 1) or ImportAssets2 (2) from the movie at `url`.
TTag ImportAssets(const std::string& url, const std::vector<std::pair<uint16_t, std::string>>& assets,
                  int version = 2);
TTag DefineScalingGrid(uint16_t characterId, const TSwfRect& splitter);
TTag DefineSceneAndFrameLabelData(const std::vector<std::pair<uint32_t, std::string>>& scenes,
                                  const std::vector<std::pair<uint32_t, std::string>>& labels);

// ---- shapes
// DefineShape (1), DefineShape2 (2), DefineShape3 (3, RGBA colours), DefineShape4 (4, LINESTYLE2,
// edge bounds and the winding and stroke-scaling flags).
struct TShape4Flags {
    bool UsesFillWindingRule = false;
    bool UsesNonScalingStrokes = false;
    bool UsesScalingStrokes = false;
};
TTag DefineShape(uint16_t id, const TShapeBuilder& shape, int version = 3, TShape4Flags flags = {});

// DefineMorphShape (1) / DefineMorphShape2 (2). Styles come as start/end pairs; `start` gives the
// records with style selections, `end` the matching edges (its styles are ignored).
struct TMorphFill {
    TFill Start, End; // same type; gradients with the same number of stops
};
struct TMorphLine {
    TLine Start, End; // widths and colours (or fills) morph; caps, joins and flags come from Start
};
TTag DefineMorphShape(uint16_t id, const std::vector<TMorphFill>& fills, const std::vector<TMorphLine>& lines,
                      const TShapeBuilder& start, const TShapeBuilder& end, int version = 1,
                      TShape4Flags flags = {});

// ---- bitmaps
enum class TLosslessFormat : uint8_t { lfColormap8 = 3, lfRgb15 = 4, lfRgb32 = 5 };
// `rgba` holds width*height pixels, 4 bytes each, straight (not premultiplied) alpha. Version 1
// drops alpha; version 2 stores premultiplied ARGB. Colormapped images take their palette in
// first-use order (at most 256 colours).
TTag DefineBitsLossless(uint16_t id, int width, int height, std::span<const uint8_t> rgba, int version = 2,
                        TLosslessFormat format = TLosslessFormat::lfRgb32);
TTag JpegTables(std::span<const uint8_t> tables);
TTag DefineBits(uint16_t id, std::span<const uint8_t> jpegWithoutTables);
TTag DefineBitsJpeg2(uint16_t id, std::span<const uint8_t> imageData);
// The alpha plane (width*height bytes) is zlib-compressed here.
TTag DefineBitsJpeg3(uint16_t id, std::span<const uint8_t> imageData, std::span<const uint8_t> alpha);
TTag DefineBitsJpeg4(uint16_t id, std::span<const uint8_t> imageData, std::span<const uint8_t> alpha,
                     double deblocking);

// ---- sprites
// The sprite's frame count is its list's ShowFrame count unless given.
TTag DefineSprite(uint16_t id, const TTagList& timeline, std::optional<uint16_t> frameCount = {});

// ---- placing
enum class TBlendMode : uint8_t {
    bmNormal = 1,
    bmLayer = 2,
    bmMultiply = 3,
    bmScreen = 4,
    bmLighten = 5,
    bmDarken = 6,
    bmDifference = 7,
    bmAdd = 8,
    bmSubtract = 9,
    bmInvert = 10,
    bmAlpha = 11,
    bmErase = 12,
    bmOverlay = 13,
    bmHardLight = 14,
};

struct TClipAction {
    uint32_t Events = 0; // CLIPEVENTFLAGS as a little-endian word (SWF 6+: 32 bits)
    uint8_t KeyCode = 0; // for the key-press event
    TBytes Actions;      // action bytes with their closing 0
};
// Event bits of TClipAction::Events (byte 0 in the low bits).
enum TClipEvent : uint32_t {
    ceKeyUp = 0x80,
    ceKeyDown = 0x40,
    ceMouseUp = 0x20,
    ceMouseDown = 0x10,
    ceMouseMove = 0x08,
    ceUnload = 0x04,
    ceEnterFrame = 0x02,
    ceLoad = 0x01,
    ceDragOver = 0x8000,
    ceRollOut = 0x4000,
    ceRollOver = 0x2000,
    ceReleaseOutside = 0x1000,
    ceRelease = 0x0800,
    cePress = 0x0400,
    ceInitialize = 0x0200,
    ceData = 0x0100,
    ceConstruct = 0x040000,
    ceKeyPress = 0x020000,
    ceDragOut = 0x010000,
};

struct TPlace {
    uint16_t Depth = 1;
    std::optional<uint16_t> CharacterId;
    bool Move = false; // modify the object at Depth
    std::optional<TSwfMatrix> Matrix;
    std::optional<TCxform> Cxform;
    std::optional<uint16_t> Ratio;
    std::optional<std::string> Name;
    std::optional<uint16_t> ClipDepth;
    std::vector<TClipAction> ClipActions;
    // PlaceObject3:
    std::optional<std::string> ClassName;
    std::optional<std::vector<TFilter>> Filters;
    std::optional<TBlendMode> Blend;
    std::optional<uint8_t> CacheAsBitmap;
    std::optional<uint8_t> Visible;
    std::optional<TColor> OpaqueBackground;
    bool HasImage = false; // PlaceObject3's image flag
};
TTag PlaceObject(uint16_t characterId, uint16_t depth, const TSwfMatrix& m = {},
                 std::optional<TCxform> cxform = {});
// PlaceObject2; `swfVersion` sets the width of clip-event flags (16 bits before SWF 6).
TTag PlaceObject2(const TPlace& p, int swfVersion = 10);
TTag PlaceObject3(const TPlace& p, int swfVersion = 10);
TTag RemoveObject(uint16_t characterId, uint16_t depth);
TTag RemoveObject2(uint16_t depth);

} // namespace sonavel::swfwriter

#pragma once
// The tags that change a timeline's display list: PlaceObject 1-3 and RemoveObject 1-2, parsed
// into plain structs. Spans point into the movie's bytes, which outlive every parsed tag.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/geom.h"
#include "engine/base/result.h"
#include "engine/swf/filter_list.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::swf {

// One CLIPACTIONRECORD: the events it handles and its action bytes (not interpreted here).
struct TClipActionRecord {
    uint32_t Events = 0; // CLIPEVENTFLAGS in the 32-bit layout (16-bit files widened)
    uint8_t KeyCode = 0; // for the key-press event
    std::span<const uint8_t> Actions;
    size_t Offset = 0;   // of Actions in the whole file
};

// CLIPEVENTFLAGS bits (32-bit layout, first byte of the file in the low bits).
enum TClipEventFlag : uint32_t {
    ceLoad = 0x01, ceEnterFrame = 0x02, ceUnload = 0x04, ceMouseMove = 0x08,
    ceMouseDown = 0x10, ceMouseUp = 0x20, ceKeyDown = 0x40, ceKeyUp = 0x80,
    ceData = 0x0100, ceInitialize = 0x0200, cePress = 0x0400, ceRelease = 0x0800,
    ceReleaseOutside = 0x1000, ceRollOver = 0x2000, ceRollOut = 0x4000, ceDragOver = 0x8000,
    ceDragOut = 0x010000, ceKeyPress = 0x020000, ceConstruct = 0x040000,
};

struct TPlaceObject {
    uint8_t Version = 2;   // 1, 2 or 3
    uint16_t Depth = 0;
    bool Move = false;     // modifies the object already at Depth
    std::optional<uint16_t> CharacterId;
    std::optional<TMatrix> Matrix;
    std::optional<TColorTransform> ColorTransform;
    std::optional<uint16_t> Ratio;
    std::optional<std::string> Name;
    std::optional<uint16_t> ClipDepth;
    // PlaceObject3
    std::optional<std::string> ClassName;
    std::optional<std::vector<TFilterData>> Filters;
    std::optional<uint8_t> BlendMode; // as stored (0 and 1 both normal)
    std::optional<bool> CacheAsBitmap;
    std::optional<bool> Visible;
    std::optional<TRgba> OpaqueBackground;
    bool HasImage = false;
    // Clip actions (PlaceObject2/3 of sprites)
    uint32_t AllEvents = 0;
    std::vector<TClipActionRecord> ClipActions;
};

struct TRemoveObject {
    uint16_t Depth = 0;
    std::optional<uint16_t> CharacterId; // RemoveObject (1) names the character too
};

// `swfVersion` decides the width of clip-event flags (16 bits before SWF 6). Errors carry the
// tag's code and offset. A PlaceObject whose optional tail is cut short keeps what was read.
TResult<TPlaceObject> ParsePlaceObject(const TTag& tag, uint8_t swfVersion);
TResult<TRemoveObject> ParseRemoveObject(const TTag& tag);

} // namespace sonavel::swf

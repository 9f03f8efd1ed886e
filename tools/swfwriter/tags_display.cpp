/*
 * Builds the control, shape, morph, sprite and placement tags. Each public function fills a local
 * TBitWriter in the exact field order of its tag and hands the bytes over with the tag code;
 * ShowFrameTag and EndTag have no body and skip the writer. Nothing is shared between calls, and
 * the caller adds the returned tag to a list. The variable layouts depend on flags or counts
 * written ahead of the fields they describe, so both sides must be changed together.
 */
#include <algorithm>

#include "tools/swfwriter/tags.h"

namespace sonavel::swfwriter {

static TTag Make(uint16_t code, TBitWriter& w, bool longHeader = false) {
    return TTag{code, w.Take(), longHeader};
}

TTag ShowFrameTag() {
    return {1, {}};
}
TTag EndTag() {
    return {0, {}};
}

TTag SetBackgroundColor(TColor c) {
    TBitWriter w;
    w.Rgb(c);
    return Make(9, w);
}

TTag FrameLabel(const std::string& label, bool namedAnchor) {
    TBitWriter w;
    w.String(label);
    // The anchor is marked by an extra byte after the label; without it the body ends at the
    // string.
    if (namedAnchor) w.U8(1);
    return Make(43, w);
}

TTag FileAttributes(uint32_t flags) {
    TBitWriter w;
    w.U32(flags);
    return Make(69, w);
}

TTag Metadata(const std::string& xml) {
    TBitWriter w;
    w.String(xml);
    return Make(77, w);
}

TTag ScriptLimits(uint16_t maxRecursion, uint16_t timeoutSeconds) {
    TBitWriter w;
    w.U16(maxRecursion);
    w.U16(timeoutSeconds);
    return Make(65, w);
}

TTag Protect(const std::string& md5Password) {
    TBitWriter w;
    // With no password the body stays empty, unlike EnableDebugger2, which writes both of its
    // fields in either case.
    if (!md5Password.empty()) {
        w.U16(0);
        w.String(md5Password);
    }
    return Make(24, w);
}

TTag EnableDebugger2(const std::string& md5Password) {
    TBitWriter w;
    w.U16(0);
    w.String(md5Password);
    return Make(64, w);
}

TTag ExportAssets(const std::vector<std::pair<uint16_t, std::string>>& assets) {
    TBitWriter w;
    w.U16(uint16_t(assets.size()));
    for (const auto& [id, name] : assets) {
        w.U16(id);
        w.String(name);
    }
    return Make(56, w);
}

TTag ImportAssets(const std::string& url, const std::vector<std::pair<uint16_t, std::string>>& assets,
                  int version) {
    TBitWriter w;
    w.String(url);
    // The newer tag has two extra bytes between the URL and the count, so this test must agree
    // with the one that picks the tag code below.
    if (version >= 2) {
        w.U8(1);
        w.U8(0);
    }
    w.U16(uint16_t(assets.size()));
    for (const auto& [id, name] : assets) {
        w.U16(id);
        w.String(name);
    }
    return Make(uint16_t(version >= 2 ? 71 : 57), w);
}

TTag DefineScalingGrid(uint16_t characterId, const TSwfRect& splitter) {
    TBitWriter w;
    w.U16(characterId);
    w.Rect(splitter);
    return Make(78, w);
}

TTag DefineSceneAndFrameLabelData(const std::vector<std::pair<uint32_t, std::string>>& scenes,
                                  const std::vector<std::pair<uint32_t, std::string>>& labels) {
    TBitWriter w;
    w.EncodedU32(uint32_t(scenes.size()));
    for (const auto& [offset, name] : scenes) {
        w.EncodedU32(offset);
        w.String(name);
    }
    w.EncodedU32(uint32_t(labels.size()));
    for (const auto& [frame, name] : labels) {
        w.EncodedU32(frame);
        w.String(name);
    }
    return Make(86, w);
}

TTag DefineShape(uint16_t id, const TShapeBuilder& shape, int version, TShape4Flags flags) {
    // Indexed directly by version; entry 0 is only a filler, since the clamp keeps the index
    // between 1 and 4. A version of 0 is written as 1, and 9 as 4.
    static constexpr uint16_t kCodes[] = {2, 2, 22, 32, 83};
    version = std::clamp(version, 1, 4);
    TBitWriter w;
    w.U16(id);
    w.Rect(shape.Bounds());
    if (version == 4) {
        w.Rect(shape.EdgeBounds());
        // Five zero bits and the three flags make up one whole byte.
        w.UBits(0, 5);
        w.Bit(flags.UsesFillWindingRule);
        w.Bit(flags.UsesNonScalingStrokes);
        w.Bit(flags.UsesScalingStrokes);
    }
    shape.Encode(w, version);
    return Make(kCodes[version], w);
}

// Writes start and end values side by side. The type, spread, interpolation and bitmap id come
// from the start fill alone, so both fills must be of the same type; a differing end type would
// have its unrelated fields written without notice.
static void MorphColourOrFill(TBitWriter& w, const TFill& s, const TFill& e) {
    w.U8(uint8_t(s.Type));
    switch (s.Type) {
    case TFillType::ftSolid:
        w.Rgba(s.Color);
        w.Rgba(e.Color);
        break;
    case TFillType::ftLinear:
    case TFillType::ftRadial:
    case TFillType::ftFocal: {
        w.Matrix(s.Matrix);
        w.Matrix(e.Matrix);
        // The count has four bits, so it stops at 15, and it never exceeds the shorter list, which
        // keeps both index accesses in range. With 4 start stops and 6 end stops, 4 pairs are
        // written.
        size_t n = std::min({s.Stops.size(), e.Stops.size(), size_t(15)});
        w.UBits(uint8_t(s.Spread), 2);
        w.UBits(uint8_t(s.Interpolation), 2);
        w.UBits(uint32_t(n), 4);
        for (size_t i = 0; i < n; ++i) {
            w.U8(s.Stops[i].Ratio);
            w.Rgba(s.Stops[i].Color);
            w.U8(e.Stops[i].Ratio);
            w.Rgba(e.Stops[i].Color);
        }
        if (s.Type == TFillType::ftFocal) {
            w.S16(s.FocalPoint);
            w.S16(e.FocalPoint);
        }
        break;
    }
    default:
        w.U16(s.BitmapId);
        w.Matrix(s.Matrix);
        w.Matrix(e.Matrix);
        break;
    }
}

// Widens the rectangle on all four sides. The initialiser order is XMin, XMax, YMin, YMax, not
// corner by corner.
static TSwfRect Grow(TSwfRect r, int32_t by) {
    return {r.XMin - by, r.XMax + by, r.YMin - by, r.YMax + by};
}

TTag DefineMorphShape(uint16_t id, const std::vector<TMorphFill>& fills, const std::vector<TMorphLine>& lines,
                      const TShapeBuilder& start, const TShapeBuilder& end, int version, TShape4Flags flags) {
    version = std::clamp(version, 1, 2);
    // The bounds precede the styles in the tag, so the widest line of each state has to be found
    // first. A widest line of 40 twips grows the edge bounds by 20 on each side.
    uint16_t startWidth = 0, endWidth = 0;
    for (const auto& l : lines) {
        startWidth = std::max(startWidth, l.Start.Width);
        endWidth = std::max(endWidth, l.End.Width);
    }
    TBitWriter w;
    w.U16(id);
    w.Rect(Grow(start.EdgeBounds(), startWidth / 2));
    w.Rect(Grow(end.EdgeBounds(), endWidth / 2));
    if (version == 2) {
        w.Rect(start.EdgeBounds());
        w.Rect(end.EdgeBounds());
        w.UBits(0, 6);
        w.Bit(flags.UsesNonScalingStrokes);
        w.Bit(flags.UsesScalingStrokes);
    }
    // Placeholder for the distance to the end edges, which is known only after the styles and
    // start records are written.
    size_t offsetAt = w.Size();
    w.U32(0);
    // Counts up to 254 take one byte. From 255 on, an 0xFF byte comes first and a 16-bit count
    // follows, so 255 itself needs the long form.
    auto count = [&](size_t n) {
        if (n >= 0xFF) {
            w.U8(0xFF);
            w.U16(uint16_t(n));
        } else {
            w.U8(uint8_t(n));
        }
    };
    count(fills.size());
    for (const auto& f : fills)
        MorphColourOrFill(w, f.Start, f.End);
    count(lines.size());
    for (const auto& l : lines) {
        w.U16(l.Start.Width);
        w.U16(l.End.Width);
        // Version 1 lines carry only widths and colours; caps, joins, flags and fills are left
        // out.
        if (version == 1) {
            w.Rgba(l.Start.Color);
            w.Rgba(l.End.Color);
            continue;
        }
        // A fill is used only when both ends have one; otherwise both plain colours are written,
        // so the flag and the data below agree.
        bool hasFill = l.Start.Fill && l.End.Fill;
        w.UBits(uint8_t(l.Start.StartCap), 2);
        w.UBits(uint8_t(l.Start.Join), 2);
        w.Bit(hasFill);
        w.Bit(l.Start.NoHScale);
        w.Bit(l.Start.NoVScale);
        w.Bit(l.Start.PixelHinting);
        w.UBits(0, 5);
        w.Bit(l.Start.NoClose);
        w.UBits(uint8_t(l.Start.EndCap), 2);
        // The limit is present only for miter joins; a reader learns this from the join bits
        // above.
        if (l.Start.Join == TJoin::jnMiter) w.S16(l.Start.MiterLimit);
        if (hasFill) {
            MorphColourOrFill(w, *l.Start.Fill, *l.End.Fill);
        } else {
            w.Rgba(l.Start.Color);
            w.Rgba(l.End.Color);
        }
    }
    // The index widths come from the style counts, so the largest index, equal to the count, still
    // fits.
    int fillBits = UBitCount(uint32_t(fills.size())), lineBits = UBitCount(uint32_t(lines.size()));
    start.EncodeRecords(w, 1, fillBits, lineBits);
    // Pads to a whole byte before measuring, so that the offset lands exactly on the first byte of
    // the end edges.
    w.Align();
    // The distance is measured from just after the 4-byte field: a field at 30 and a size of 130
    // give 96.
    w.PatchU32(offsetAt, uint32_t(w.Size() - offsetAt - 4));
    // The end shape goes in with zero index bits, as its styles play no part; its edges must match
    // those of the start.
    end.EncodeRecords(w, 1, 0, 0, true, true);
    return Make(version == 2 ? 84 : 46, w);
}

TTag DefineSprite(uint16_t id, const TTagList& timeline, std::optional<uint16_t> frameCount) {
    TBitWriter w;
    w.U16(id);
    w.U16(frameCount ? *frameCount : uint16_t(timeline.FrameCount()));
    // Encode closes the nested list with an End tag if it has none, without changing the caller's
    // timeline. The count above covers only frames added through Add or ShowFrame, not those
    // inside raw bytes.
    w.Bytes(timeline.Encode());
    return Make(39, w);
}

TTag PlaceObject(uint16_t characterId, uint16_t depth, const TSwfMatrix& m, std::optional<TCxform> cxform) {
    TBitWriter w;
    w.U16(characterId);
    w.U16(depth);
    w.Matrix(m);
    // No flag announces the colour transform; only the remaining length of the tag shows that it
    // is there.
    if (cxform) w.Cxform(*cxform, false);
    return Make(4, w);
}

// Writes the union of all events, then one record per action, and closes with an all-zero flag
// word. Because zero ends the list, an action with no events would read as its end. For example, a
// load action (0x01) and an enter-frame action (0x02) give a union of 0x03.
static void ClipActions(TBitWriter& w, const std::vector<TClipAction>& actions, int swfVersion) {
    auto flags = [&](uint32_t f) {
        if (swfVersion >= 6)
            w.U32(f);
        else
            w.U16(uint16_t(f));
    };
    uint32_t all = 0;
    for (const auto& a : actions)
        all |= a.Events;
    w.U16(0);
    flags(all);
    for (const auto& a : actions) {
        flags(a.Events);
        bool key = (a.Events & ceKeyPress) != 0;
        // The key code counts towards the record size: 10 action bytes with a key press give 11.
        w.U32(uint32_t(a.Actions.size() + (key ? 1 : 0)));
        if (key) w.U8(a.KeyCode);
        w.Bytes(a.Actions);
    }
    flags(0);
}

// Shared by PlaceObject2 and PlaceObject3. The flag bytes say which optional fields follow, so
// each bit must be set by the same condition that later writes its field. A character id with a
// matrix gives 0x06. When third is false, the fields meant for PlaceObject3 are dropped without an
// error.
static void PlaceBody(TBitWriter& w, const TPlace& p, bool third, int swfVersion) {
    uint8_t flags = 0;
    if (!p.ClipActions.empty()) flags |= 0x80;
    if (p.ClipDepth) flags |= 0x40;
    if (p.Name) flags |= 0x20;
    if (p.Ratio) flags |= 0x10;
    if (p.Cxform) flags |= 0x08;
    if (p.Matrix) flags |= 0x04;
    if (p.CharacterId) flags |= 0x02;
    if (p.Move) flags |= 0x01;
    w.U8(flags);
    if (third) {
        uint8_t flags2 = 0;
        if (p.OpaqueBackground) flags2 |= 0x40;
        if (p.Visible) flags2 |= 0x20;
        if (p.HasImage) flags2 |= 0x10;
        if (p.ClassName) flags2 |= 0x08;
        if (p.CacheAsBitmap) flags2 |= 0x04;
        if (p.Blend) flags2 |= 0x02;
        if (p.Filters) flags2 |= 0x01;
        w.U8(flags2);
    }
    // From here on the order is fixed by the format and does not follow the bit order above, so
    // fields cannot be regrouped to match the flags.
    w.U16(p.Depth);
    if (third && p.ClassName) w.String(*p.ClassName);
    if (p.CharacterId) w.U16(*p.CharacterId);
    if (p.Matrix) w.Matrix(*p.Matrix);
    if (p.Cxform) w.Cxform(*p.Cxform, true);
    if (p.Ratio) w.U16(*p.Ratio);
    if (p.Name) w.String(*p.Name);
    if (p.ClipDepth) w.U16(*p.ClipDepth);
    if (third) {
        if (p.Filters) EncodeFilterList(w, *p.Filters);
        if (p.Blend) w.U8(uint8_t(*p.Blend));
        if (p.CacheAsBitmap) w.U8(*p.CacheAsBitmap);
        // The flag bit tells that a value is given, not what it is: a Visible of 0 still sets the
        // bit and writes the 0.
        if (p.Visible) w.U8(*p.Visible);
        if (p.OpaqueBackground) w.Rgba(*p.OpaqueBackground);
    }
    if (!p.ClipActions.empty()) ClipActions(w, p.ClipActions, swfVersion);
}

TTag PlaceObject2(const TPlace& p, int swfVersion) {
    TBitWriter w;
    PlaceBody(w, p, false, swfVersion);
    return Make(26, w);
}

TTag PlaceObject3(const TPlace& p, int swfVersion) {
    TBitWriter w;
    PlaceBody(w, p, true, swfVersion);
    return Make(70, w);
}

TTag RemoveObject(uint16_t characterId, uint16_t depth) {
    TBitWriter w;
    w.U16(characterId);
    w.U16(depth);
    return Make(5, w);
}

TTag RemoveObject2(uint16_t depth) {
    TBitWriter w;
    w.U16(depth);
    return Make(28, w);
}

} // namespace sonavel::swfwriter

/*
 * Turns the bodies of three button tags into plain structs. Both button parsers read the id, pass
 * the same reader to ReadRecords for the record list, then collect action blocks as spans into the
 * tag body, so the movie's bytes must outlive the result. Single reads go unchecked; a later look
 * at Failed() turns a short body into an error.
 */
#include "engine/swf/button_tags.h"

namespace sonavel::swf {

namespace {

// Records end with a zero flags byte. `v2` records carry a colour transform and, with the flags,
// a filter list and blend mode.
bool ReadRecords(TBitReader& r, bool v2, std::vector<TButtonRecord>& out) {
    // A body that ends without the zero byte still succeeds, as long as no read ran past it.
    while (!r.AtEnd() && !r.Failed()) {
        uint8_t flags = r.U8();
        if (flags == 0) return true;
        TButtonRecord rec;
        bool hasBlend = flags & 0x20, hasFilters = flags & 0x10;
        rec.States = flags & 0x0f;
        rec.CharacterId = r.U16();
        rec.Depth = r.U16();
        rec.Matrix = r.Matrix();
        r.Align();
        if (v2) {
            rec.ColorTransform = r.ColorTransform(true);
            r.Align();
            if (hasFilters) rec.Filters = ReadFilterList(r);
            if (hasBlend) rec.BlendMode = r.U8();
        }
        if (r.Failed()) return false;
        out.push_back(std::move(rec));
    }
    return !r.Failed();
}

} // namespace

TResult<TButtonDefinition> ParseDefineButton(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TButtonDefinition b;
    b.Id = r.U16();
    b.Version = 1;
    if (!ReadRecords(r, false, b.Records)) return TagError(tag, Corrupt("button records run past the tag"));
    // The rest is one action list that runs on release.
    TButtonCondAction a;
    a.Conditions = bcOverDownToOverUp;
    a.Offset = r.Offset();
    a.Actions = r.Rest();
    if (!a.Actions.empty()) b.Actions.push_back(a);
    return b;
}

TResult<TButtonDefinition> ParseDefineButton2(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TButtonDefinition b;
    b.Id = r.U16();
    b.Version = 2;
    b.TrackAsMenu = (r.U8() & 1) != 0;
    // The stored offset counts from its own field, so the position is taken before reading it: the
    // field sits at byte 3, and a stored 20 puts the first action record at byte 23.
    size_t actionStart = r.Position();
    uint16_t actionOffset = r.U16();
    if (!ReadRecords(r, true, b.Records)) return TagError(tag, Corrupt("button records run past the tag"));
    if (actionOffset == 0) return b;
    size_t pos = actionStart + actionOffset;
    const size_t size = tag.Body.size();
    // Each BUTTONCONDACTION: size of this record (0 for the last), conditions, actions.
    while (pos + 4 <= size) {
        TBitReader c(tag.Body.subspan(pos), tag.BodyOffset + pos);
        uint16_t recordSize = c.U16();
        uint16_t conditions = c.U16();
        TButtonCondAction a;
        // The low nine bits are conditions and the top seven the key: 0x1A08 gives 0x0008
        // (release) and key 13.
        a.Conditions = uint16_t(conditions & 0x01ff);
        a.KeyCode = uint8_t(conditions >> 9);
        size_t bodyStart = pos + 4;
        size_t bodyEnd = recordSize == 0 ? size : std::min(size, pos + recordSize);
        // Sizes 1 to 3 end inside the record's own four-byte header. Stopping on them means pos
        // grows by at least 4 per pass.
        if (bodyEnd < bodyStart) break;
        a.Offset = tag.BodyOffset + bodyStart;
        a.Actions = tag.Body.subspan(bodyStart, bodyEnd - bodyStart);
        b.Actions.push_back(a);
        if (recordSize == 0) break;
        pos += recordSize;
    }
    return b;
}

TResult<TButtonCxform> ParseDefineButtonCxform(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TButtonCxform c;
    c.ButtonId = r.U16();
    c.ColorTransform = r.ColorTransform(false);
    if (r.Failed()) return TagError(tag, Corrupt("colour transform runs past the tag"));
    return c;
}

} // namespace sonavel::swf

/*
 * Parses the tags that place, change and remove objects on the display list. ParsePlaceObject
 * reads the flag bytes first, then the optional fields in stored order, each present only if its
 * bit is set; filters come from ReadFilterList and clip actions from ReadClipActions. Since no
 * field carries its own position, reading one wrongly or out of order shifts all that follow.
 * Fields that were absent stay unset in the result.
 */
#include "engine/swf/display_tags.h"

#include "engine/swf/bit_reader.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::swf {

namespace {

// CLIPACTIONS: reserved word, all-events flags, records up to a zero flags word.
void ReadClipActions(TBitReader& r, TPlaceObject& p, uint8_t swfVersion) {
    // Before SWF 6 the event words are 16 bits wide, so the key-press bit (0x020000) cannot occur
    // there.
    bool wide = swfVersion >= 6;
    r.U16();
    p.AllEvents = wide ? r.U32() : r.U16();
    while (!r.Failed() && !r.AtEnd()) {
        uint32_t events = wide ? r.U32() : r.U16();
        if (events == 0 || r.Failed()) break;
        TClipActionRecord rec;
        rec.Events = events;
        uint32_t size = r.U32();
        if (r.Failed()) break;
        if (size > r.Remaining()) size = uint32_t(r.Remaining()); // cut short: keep what is there
        if ((events & ceKeyPress) && size > 0) {
            // The stored size includes the key code, so it is taken off: a size of 10 leaves 9
            // action bytes.
            rec.KeyCode = r.U8();
            --size;
        }
        rec.Offset = r.Offset();
        rec.Actions = r.Bytes(size);
        p.ClipActions.push_back(rec);
    }
}

} // namespace

TResult<TPlaceObject> ParsePlaceObject(const TTag& tag, uint8_t swfVersion) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TPlaceObject p;
    if (tag.Code == tcPlaceObject) {
        p.Version = 1;
        p.CharacterId = r.U16();
        p.Depth = r.U16();
        p.Matrix = r.Matrix();
        if (r.Failed()) return TagError(tag, Corrupt("PlaceObject cut short"));
        // The colour transform is optional in version 1; if it is cut short, the object is kept
        // without it.
        if (!r.AtEnd()) {
            TColorTransform c = r.ColorTransform(false);
            if (!r.Failed()) p.ColorTransform = c;
        }
        return p;
    }
    if (tag.Code != tcPlaceObject2 && tag.Code != tcPlaceObject3)
        return TagError(tag, Corrupt("not a PlaceObject tag"));
    p.Version = tag.Code == tcPlaceObject2 ? 2 : 3;
    uint8_t flags = r.U8();
    // Version 2 has no second flag byte; zero here switches off the version 3 fields below.
    uint8_t flags2 = p.Version == 3 ? r.U8() : 0;
    p.Depth = r.U16();
    if (r.Failed()) return TagError(tag, Corrupt("PlaceObject header cut short"));
    p.Move = flags & 0x01;
    bool hasCharacter = flags & 0x02;
    p.HasImage = flags2 & 0x10;
    // The class name comes before the character id in the tag, so this must stay ahead of the next
    // read.
    if ((flags2 & 0x08) || (p.HasImage && hasCharacter)) p.ClassName = r.String();
    if (hasCharacter) p.CharacterId = r.U16();
    if (flags & 0x04) p.Matrix = r.Matrix();
    if (flags & 0x08) p.ColorTransform = r.ColorTransform(true);
    if (flags & 0x10) p.Ratio = r.U16();
    if (flags & 0x20) p.Name = r.String();
    if (flags & 0x40) p.ClipDepth = r.U16();
    if (r.Failed()) {
        // A tag cut inside its required fields is useless if even the character is missing.
        if (hasCharacter && (!p.CharacterId || r.Position() <= 5))
            return TagError(tag, Corrupt("PlaceObject cut short"));
        return p;
    }
    // Flash Player tolerates a tail cut short here: keep what was read.
    if (flags2 & 0x01) {
        auto filters = ReadFilterList(r);
        // A list cut short is dropped whole, and the fields after it stay unset because their
        // start is unknown.
        if (!r.Failed()) p.Filters = std::move(filters);
        else return p;
    }
    if (flags2 & 0x02) {
        uint8_t b = r.U8();
        if (r.Failed()) return p;
        p.BlendMode = b;
    }
    if (flags2 & 0x04) {
        uint8_t b = r.U8();
        // Some writers set the flag and leave out the byte; Flash Player then caches.
        p.CacheAsBitmap = r.Failed() ? true : b != 0;
        if (r.Failed()) return p;
    }
    if (flags2 & 0x20) {
        uint8_t b = r.U8();
        if (r.Failed()) return p;
        p.Visible = b != 0;
    }
    if (flags2 & 0x40) {
        TRgba c = r.Rgba();
        if (r.Failed()) return p;
        p.OpaqueBackground = c;
    }
    // Clip actions come last in the tag, so a return above leaves ClipActions empty.
    if (flags & 0x80) ReadClipActions(r, p, swfVersion);
    return p;
}

TResult<TRemoveObject> ParseRemoveObject(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TRemoveObject rm;
    // Only the first version stores a character id, and it stands before the depth.
    if (tag.Code == tcRemoveObject) rm.CharacterId = r.U16();
    rm.Depth = r.U16();
    if (r.Failed()) return TagError(tag, Corrupt("RemoveObject cut short"));
    return rm;
}

} // namespace sonavel::swf

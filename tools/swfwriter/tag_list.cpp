/*
 * Serialises tags as they are added: the list keeps only encoded bytes, a frame counter and an end
 * flag, and Encode returns a closed copy.
 */
#include "tools/swfwriter/tag_list.h"

namespace sonavel::swfwriter {

TBytes EncodeTag(const TTag& tag) {
    TBitWriter w;
    size_t length = tag.Body.size();
    // A low six-bit value of 63 marks the long form, so a body of exactly 63 bytes needs it too.
    // Code 9 with 3 bytes gives 0x0243.
    if (length >= 0x3F || tag.LongHeader) {
        w.U16(uint16_t((tag.Code << 6) | 0x3F));
        w.U32(uint32_t(length));
    } else {
        w.U16(uint16_t((tag.Code << 6) | length));
    }
    w.Bytes(tag.Body);
    return w.Take();
}

void TTagList::Add(TTag tag) {
    if (tag.Code == 1) ++FFrames;
    if (tag.Code == 0) FEnded = true;
    TBytes b = EncodeTag(tag);
    FBytes.insert(FBytes.end(), b.begin(), b.end());
}

// The bytes are not parsed: a ShowFrame or End inside them changes neither FFrames nor FEnded.
void TTagList::AddRaw(TBytes bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
}

void TTagList::ShowFrame() {
    Add(1, {});
}
void TTagList::End() {
    Add(0, {});
}

TBytes TTagList::Encode() const {
    TBytes out = FBytes;
    if (!FEnded) out.insert(out.end(), {0, 0});
    return out;
}

} // namespace sonavel::swfwriter

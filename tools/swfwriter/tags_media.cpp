/*
 * Builds the action, button, sound and video tags. As in the display tags, each function fills its
 * own TBitWriter and returns a finished TTag; sound settings and button records go through shared
 * helpers, so the related tags stay in step. Media payloads are copied as given, without checks
 * against the format fields written beside them. Tags that carry sound or video data ask for the
 * long header.
 */
#include "tools/swfwriter/tags_media.h"

namespace sonavel::swfwriter {

TTag DoAction(const TActionWriter& actions) {
    return TTag{12, actions.Bytes(true)};
}
// Takes the bytes exactly as they are, so the caller supplies any terminator; the other overload
// gets its bytes from the action writer.
TTag DoAction(const TBytes& actionBytes) {
    return TTag{12, actionBytes};
}

TTag DoInitAction(uint16_t spriteId, const TActionWriter& actions) {
    TBitWriter w;
    w.U16(spriteId);
    w.Bytes(actions.Bytes(true));
    return TTag{59, w.Take()};
}

// The first byte holds the filter and blend bits and the four states. The list ends with a zero
// byte, so a record needs at least one of these bits set or it would read as the end. With second
// false, filters, blend mode and colour transform are left out.
static void ButtonRecord(TBitWriter& w, const TButtonRecord& r, bool second) {
    bool hasFilters = second && !r.Filters.empty();
    bool hasBlend = second && r.Blend.has_value();
    w.UBits(0, 2);
    w.Bit(hasBlend);
    w.Bit(hasFilters);
    w.UBits(r.States & 0x0F, 4); // hit test, down, over, up
    w.U16(r.CharacterId);
    w.U16(r.Depth);
    w.Matrix(r.Matrix);
    if (second) {
        w.Cxform(r.Cxform, true);
        if (hasFilters) EncodeFilterList(w, r.Filters);
        if (hasBlend) w.U8(uint8_t(*r.Blend));
    }
}

TTag DefineButton(uint16_t id, const std::vector<TButtonRecord>& records, const TActionWriter& actions) {
    TBitWriter w;
    w.U16(id);
    for (const auto& r : records)
        ButtonRecord(w, r, false);
    w.U8(0);
    w.Bytes(actions.Bytes(true));
    return TTag{7, w.Take()};
}

TTag DefineButton2(uint16_t id, const std::vector<TButtonRecord>& records,
                   const std::vector<TButtonAction>& actions, bool trackAsMenu) {
    TBitWriter w;
    w.U16(id);
    w.UBits(0, 7);
    w.Bit(trackAsMenu);
    // Reserves the offset to the actions; it stays 0 when there are none.
    size_t offsetAt = w.Size();
    w.U16(0);
    for (const auto& r : records)
        ButtonRecord(w, r, true);
    w.U8(0);
    // Measured from the start of the offset field itself, not from its end: a field at 3 and a
    // size of 40 give 37. It must be patched before any action is written.
    if (!actions.empty()) w.PatchU16(offsetAt, uint16_t(w.Size() - offsetAt));
    for (size_t i = 0; i < actions.size(); ++i) {
        TBytes code = actions[i].Actions.Bytes(true);
        bool last = i + 1 == actions.size();
        // The size spans the whole record, with 2 bytes for itself and 2 for the conditions, so 10
        // bytes of code give 14 and lead to the next record. The last record has 0 instead, which
        // marks the end.
        w.U16(last ? 0 : uint16_t(4 + code.size()));
        w.U16(actions[i].Conditions);
        w.Bytes(code);
    }
    return TTag{34, w.Take()};
}

TTag DefineButtonCxform(uint16_t id, const TCxform& c) {
    TBitWriter w;
    w.U16(id);
    w.Cxform(c, false);
    return TTag{23, w.Take()};
}

// One byte of flags comes first, then only the fields it announces. The flags run from envelope
// down to in point while the fields run the other way, starting with the in point.
void EncodeSoundInfo(TBitWriter& w, const TSoundInfo& info) {
    w.UBits(0, 2);
    w.Bit(info.SyncStop);
    w.Bit(info.SyncNoMultiple);
    w.Bit(!info.Envelope.empty());
    w.Bit(info.Loops.has_value());
    w.Bit(info.OutPoint.has_value());
    w.Bit(info.InPoint.has_value());
    if (info.InPoint) w.U32(*info.InPoint);
    if (info.OutPoint) w.U32(*info.OutPoint);
    if (info.Loops) w.U16(*info.Loops);
    if (!info.Envelope.empty()) {
        // The count is a single byte, so an envelope can hold at most 255 points; an empty one
        // writes neither a count nor points.
        w.U8(uint8_t(info.Envelope.size()));
        for (const auto& p : info.Envelope) {
            w.U32(p.Pos44);
            w.U16(p.Left);
            w.U16(p.Right);
        }
    }
}

// Takes 8 bits with the format and 4 without it; callers must fill up the byte in the second case.
static void FormatBits(TBitWriter& w, const TSoundFormatInfo& f, bool withFormat) {
    if (withFormat) w.UBits(uint8_t(f.Format), 4);
    w.UBits(uint8_t(f.Rate), 2);
    w.Bit(f.Is16Bit);
    w.Bit(f.Stereo);
}

TTag DefineSound(uint16_t id, const TSoundFormatInfo& format, uint32_t sampleCount,
                 std::span<const uint8_t> data) {
    TBitWriter w;
    w.U16(id);
    FormatBits(w, format, true);
    w.U32(sampleCount);
    w.Bytes(data);
    return TTag{14, w.Take(), true};
}

TTag StartSound(uint16_t soundId, const TSoundInfo& info) {
    TBitWriter w;
    w.U16(soundId);
    EncodeSoundInfo(w, info);
    return TTag{15, w.Take()};
}

TTag StartSound2(const std::string& className, const TSoundInfo& info) {
    TBitWriter w;
    w.String(className);
    EncodeSoundInfo(w, info);
    return TTag{89, w.Take()};
}

TTag DefineButtonSound(uint16_t buttonId, const TButtonSound& a, const TButtonSound& b, const TButtonSound& c,
                       const TButtonSound& d) {
    TBitWriter w;
    w.U16(buttonId);
    for (const TButtonSound* s : {&a, &b, &c, &d}) {
        w.U16(s->SoundId);
        // Sound id 0 means no sound for this slot: the id is still written to keep the four slots
        // in order, but no sound info follows.
        if (s->SoundId) EncodeSoundInfo(w, s->Info);
    }
    return TTag{17, w.Take()};
}

TTag SoundStreamHead(const TSoundFormatInfo& playback, const TSoundFormatInfo& stream,
                     uint16_t samplesPerFrame, int version, int16_t latencySeek) {
    TBitWriter w;
    // These 4 zero bits and the 4 playback bits form one byte, and the stream format fills the
    // next.
    w.UBits(0, 4);
    FormatBits(w, playback, false);
    FormatBits(w, stream, true);
    w.U16(samplesPerFrame);
    // The latency field exists only for MP3 streams; for other formats the argument is ignored.
    if (stream.Format == TSoundFormat::sfMp3) w.S16(latencySeek);
    return TTag{uint16_t(version == 1 ? 18 : 45), w.Take()};
}

TTag SoundStreamBlock(std::span<const uint8_t> data) {
    TBitWriter w;
    w.Bytes(data);
    return TTag{19, w.Take(), true};
}

TTag DefineVideoStream(uint16_t id, uint16_t frames, uint16_t width, uint16_t height, uint8_t codec,
                       uint8_t deblocking, bool smoothing) {
    TBitWriter w;
    w.U16(id);
    w.U16(frames);
    w.U16(width);
    w.U16(height);
    w.UBits(0, 4);
    // Only the low three bits are kept, so 9 is written as 1; with the padding and the smoothing
    // bit this fills one byte.
    w.UBits(deblocking & 7, 3);
    w.Bit(smoothing);
    w.U8(codec);
    return TTag{60, w.Take()};
}

TTag VideoFrame(uint16_t streamId, uint16_t frame, std::span<const uint8_t> data) {
    TBitWriter w;
    w.U16(streamId);
    w.U16(frame);
    w.Bytes(data);
    return TTag{61, w.Take(), true};
}

} // namespace sonavel::swfwriter

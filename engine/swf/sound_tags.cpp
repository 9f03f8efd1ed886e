/*
 * Reads the bodies of the sound tags into plain structs. Each parser reads its fields in stream
 * order, and two helpers serve several of them: ReadFormat for the packed rate, size and channel
 * bits, ReadSoundInfo for the playback record that StartSound and button sounds share. Reads come
 * in groups with one Failed() check after them, so a field must not be relied on before that
 * check. Stream blocks need the codec from their stream's head, so the head has to be parsed
 * first.
 */
#include "engine/swf/sound_tags.h"

#include "engine/swf/tag_codes.h"

namespace sonavel::swf {

const char* SoundCodecName(TSoundCodec codec) {
    switch (codec) {
    case TSoundCodec::scPcmNative: return "uncompressed PCM";
    case TSoundCodec::scAdpcm: return "ADPCM";
    case TSoundCodec::scMp3: return "MP3";
    case TSoundCodec::scPcmLittle: return "little-endian PCM";
    case TSoundCodec::scNellymoser16k: return "Nellymoser 16 kHz";
    case TSoundCodec::scNellymoser8k: return "Nellymoser 8 kHz";
    case TSoundCodec::scNellymoser: return "Nellymoser";
    case TSoundCodec::scAlaw: return "G.711 A-law";
    case TSoundCodec::scMulaw: return "G.711 mu-law";
    case TSoundCodec::scAac: return "AAC";
    case TSoundCodec::scSpeex: return "Speex";
    }
    return "unknown codec";
}

uint32_t TSoundFormat::DecodedRate() const {
    // With a stored Rate of 44100, Nellymoser 8k still gives 8000, while ADPCM gives 44100.
    switch (Codec) {
    case TSoundCodec::scNellymoser8k: return 8000;
    case TSoundCodec::scNellymoser16k: return 16000;
    case TSoundCodec::scSpeex: return 16000;
    case TSoundCodec::scAlaw:
    case TSoundCodec::scMulaw: return Rate;
    default: return Rate;
    }
}

namespace {

// Indexed by a two-bit field, so the index stays within 0..3; 2 gives 22050.
constexpr uint32_t KRates[4] = {5512, 11025, 22050, 44100};

// With the codec this takes 4+2+1+1 bits, one whole byte: 0x2F reads as MP3, 44100, 16-bit,
// stereo. Without it just the low half is read, and the caller must have consumed the upper four
// bits.
TSoundFormat ReadFormat(TBitReader& r, bool withCodec) {
    TSoundFormat f;
    // The cast is unchecked: a value with no enumerator, such as 9, is kept and SoundCodecName
    // answers "unknown codec".
    if (withCodec) f.Codec = TSoundCodec(r.UBits(4));
    f.Rate = KRates[r.UBits(2)];
    f.Is16Bit = r.Bit();
    f.Stereo = r.Bit();
    return f;
}

TError Cut(const TTag& tag, const char* what) { return TagError(tag, Corrupt(std::string(what) + " cut short")); }

} // namespace

TSoundInfo ReadSoundInfo(TBitReader& r) {
    TSoundInfo info;
    // Two unused bits, which with the six flags fill one byte.
    r.UBits(2);
    info.SyncStop = r.Bit();
    info.SyncNoMultiple = r.Bit();
    bool hasEnvelope = r.Bit();
    bool hasLoops = r.Bit();
    bool hasOut = r.Bit();
    bool hasIn = r.Bit();
    // The fields follow in the reverse order of their flags: in point, out point, loops, envelope.
    if (hasIn) info.InPoint = r.U32();
    if (hasOut) info.OutPoint = r.U32();
    if (hasLoops) info.Loops = r.U16();
    if (info.Loops == 0) info.Loops = 1;
    if (hasEnvelope) {
        uint8_t count = r.U8();
        // Bounded by the byte count: each point takes 8 bytes.
        for (int i = 0; i < count && !r.Failed(); ++i) {
            TSoundEnvelopePoint p;
            p.Pos44 = r.U32();
            p.Left = r.U16();
            p.Right = r.U16();
            // A point cut short is dropped; the caller learns of it through Failed().
            if (!r.Failed()) info.Envelope.push_back(p);
        }
    }
    return info;
}

TResult<TDefineSound> ParseDefineSound(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TDefineSound s;
    s.Id = r.U16();
    s.Format = ReadFormat(r, true);
    s.SampleCount = r.U32();
    if (r.Failed()) return Cut(tag, "sound header");
    // Comes after the header check and tests the length itself, so a body without the seek value
    // keeps 0 instead of failing.
    if (s.Format.Codec == TSoundCodec::scMp3 && r.Remaining() >= 2) s.Mp3SeekSamples = r.S16();
    s.Data = r.Rest();
    return s;
}

TResult<TStartSound> ParseStartSound(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TStartSound s;
    if (tag.Code == tcStartSound2)
        s.ClassName = r.String();
    else
        s.SoundId = r.U16();
    s.Info = ReadSoundInfo(r);
    if (r.Failed()) return Cut(tag, "sound info");
    return s;
}

TResult<TSoundStreamHead> ParseSoundStreamHead(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TSoundStreamHead h;
    h.Version = tag.Code == tcSoundStreamHead2 ? 2 : 1;
    r.UBits(4);
    h.Playback = ReadFormat(r, false);
    h.Stream = ReadFormat(r, true);
    // The playback half carries no codec bits, so it takes the stream's.
    h.Playback.Codec = h.Stream.Codec;
    h.SamplesPerFrame = r.U16();
    if (r.Failed()) return Cut(tag, "stream head");
    // Some writers leave the latency out; it is optional in practice.
    if (h.Stream.Codec == TSoundCodec::scMp3 && r.Remaining() >= 2) h.LatencySeek = r.S16();
    return h;
}

TResult<TSoundStreamBlock> ParseSoundStreamBlock(std::span<const uint8_t> body, TSoundCodec codec) {
    TSoundStreamBlock b;
    if (codec == TSoundCodec::scMp3) {
        TBitReader r(body);
        b.Mp3SampleCount = r.U16();
        b.Mp3SeekSamples = r.S16();
        if (r.Failed()) return Corrupt("SoundStreamBlock shorter than its MP3 prefix");
        b.Data = r.Rest();
    } else {
        b.Data = body;
    }
    return b;
}

TResult<TDefineButtonSound> ParseDefineButtonSound(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TDefineButtonSound s;
    s.ButtonId = r.U16();
    for (auto& entry : s.Sounds) {
        if (r.AtEnd()) break; // trailing transitions left out: no sound
        entry.SoundId = r.U16();
        // An id of 0 has no SOUNDINFO after it; reading one would swallow the next entry's id.
        if (entry.SoundId != 0) entry.Info = ReadSoundInfo(r);
    }
    if (r.Failed()) return Cut(tag, "button sounds");
    return s;
}

} // namespace sonavel::swf

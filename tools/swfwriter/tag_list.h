#pragma once
// A tag and a list of tags: the main timeline of a file or the timeline inside a DefineSprite.

#include <cstdint>
#include <vector>

#include "tools/swfwriter/bit_writer.h"

namespace sonavel::swfwriter {

struct TTag {
    uint16_t Code = 0;
    TBytes Body;
    bool LongHeader = false; // write the 6-byte header even for a body under 63 bytes
};

// The record header (short, or long for 63 bytes and more) followed by the body.
TBytes EncodeTag(const TTag& tag);

class TTagList {
public:
    void Add(TTag tag);
    void Add(uint16_t code, TBytes body, bool longHeader = false) {
        Add(TTag{code, std::move(body), longHeader});
    }
    // Bytes that go into the list as they are (already a full tag record, or deliberately broken).
    void AddRaw(TBytes bytes);
    void ShowFrame();
    void End();

    int FrameCount() const { return FFrames; } // ShowFrame tags so far
    bool Ended() const { return FEnded; }
    // Every tag in order; an End tag is appended if none was added.
    TBytes Encode() const;

private:
    TBytes FBytes;
    int FFrames = 0;
    bool FEnded = false;
};

} // namespace sonavel::swfwriter

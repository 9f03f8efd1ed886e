#pragma once
// Walks a tag stream (the movie's, or a sprite's inner one): code, offset and body of each tag.
// A tag whose declared length runs past the stream is trimmed to what is there and reported;
// nothing past the stream is ever read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/base/result.h"
#include "engine/swf/bit_reader.h"

namespace sonavel::swf {

struct TTag {
    uint16_t Code = 0;
    size_t Offset = 0;     // of the tag header, in the whole uncompressed file
    size_t BodyOffset = 0; // of the first body byte, in the whole uncompressed file
    std::span<const uint8_t> Body;
    bool Trimmed = false; // the declared length ran past the stream
    uint32_t DeclaredLength = 0;
};

// "DefineShape (tag 2) at 0x1f0" for messages.
std::string TagContext(uint16_t code, size_t offset);
const char* TagName(uint16_t code); // "tag 123" style names are built by TagContext for unknown ones

// Prefixes `error` with the tag's name, code and offset.
TError TagError(const TTag& tag, const TError& error);

class TTagReader {
public:
    // `stream` starts at a tag header; `baseOffset` is its offset in the whole file.
    TTagReader(std::span<const uint8_t> stream, size_t baseOffset) : FStream(stream), FBase(baseOffset) {}

    // The next tag; false at the End tag or when the stream is used up. An End tag is not returned.
    bool Next(TTag& tag);

    bool SawEnd() const { return FSawEnd; }          // stopped at an End tag (not just ran out)
    bool Trimmed() const { return FTrimmed; }        // some tag was cut short
    bool HeaderCut() const { return FHeaderCut; }    // the stream ended inside a tag header
    size_t Position() const { return FPos; }

private:
    std::span<const uint8_t> FStream;
    size_t FBase;
    size_t FPos = 0;
    bool FSawEnd = false, FTrimmed = false, FHeaderCut = false;
};

} // namespace sonavel::swf

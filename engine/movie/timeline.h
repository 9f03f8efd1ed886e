#pragma once
// A timeline (the main movie's or a sprite's) as loaded: per frame the display changes, the
// scripts and sounds due, and the labels. Built once at load and shared by every instance.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/swf/display_tags.h"

namespace sonavel::movie {

// A control tag kept as it was found; its bytes live in the movie's buffer.
struct TFrameTag {
    uint16_t Code = 0;
    size_t Offset = 0; // of the tag header in the whole uncompressed file
    std::span<const uint8_t> Body;
};

using TDisplayCommand = std::variant<swf::TPlaceObject, swf::TRemoveObject>;

struct TFrame {
    std::vector<TDisplayCommand> Display;  // in tag order
    std::vector<TFrameTag> Actions;        // DoAction
    size_t DisplayBeforeActions = 0;       // display commands that come before the first DoAction
    std::vector<TFrameTag> InitActions;    // DoInitAction (main timeline)
    std::vector<TFrameTag> Sounds;         // StartSound, StartSound2, SoundStreamBlock, in tag order
    std::vector<TFrameTag> Others;         // any other control tag, in tag order
    std::vector<std::string> Labels;       // FrameLabel names of this frame
};

struct TTimeline {
    std::vector<TFrame> Frames;                           // at least one after loading
    std::vector<std::pair<std::string, uint16_t>> Labels; // name -> 1-based frame, in file order
    std::optional<TFrameTag> StreamHead;                  // SoundStreamHead(2) of this timeline
    uint16_t DeclaredFrames = 0;                          // as the header or DefineSprite says
    // The tags stop without an End tag (a file cut short: it reads as still loading), or the last
    // frame is made of tags after the last ShowFrame. Either way the timeline does not loop.
    bool Unended = false;
    bool OpenLastFrame = false;

    uint16_t FrameCount() const { return uint16_t(Frames.size()); }
    // The 1-based frame of `label` (compared without regard to ASCII case, as Flash Player does
    // for SWF 6 and earlier; `caseSensitive` for later files); nothing when there is no such label.
    std::optional<uint16_t> FindLabel(std::string_view label, bool caseSensitive = false) const;
};

} // namespace sonavel::movie

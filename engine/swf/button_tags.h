#pragma once
// DefineButton, DefineButton2 and DefineButtonCxform: the button's records (which character at
// which depth shows in the up, over, down and hit states) and its condition actions. Action bytes
// are spans into the movie's buffer; they are not interpreted here.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/base/geom.h"
#include "engine/base/result.h"
#include "engine/swf/filter_list.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::swf {

enum TButtonState : uint8_t { bsUp = 0x01, bsOver = 0x02, bsDown = 0x04, bsHit = 0x08 };

struct TButtonRecord {
    uint8_t States = 0; // TButtonState bits
    uint16_t CharacterId = 0;
    uint16_t Depth = 0;
    TMatrix Matrix;
    TColorTransform ColorTransform;
    std::vector<TFilterData> Filters;
    uint8_t BlendMode = 0;
};

// ButtonCondAction condition bits, as the little-endian word stores them.
enum TButtonCondition : uint16_t {
    bcIdleToOverUp = 0x0001,     // roll over
    bcOverUpToIdle = 0x0002,     // roll out
    bcOverUpToOverDown = 0x0004, // press
    bcOverDownToOverUp = 0x0008, // release
    bcOverDownToOutDown = 0x0010, // drag out
    bcOutDownToOverDown = 0x0020, // drag over
    bcOutDownToIdle = 0x0040,    // release outside
    bcIdleToOverDown = 0x0080,   // drag over (menu)
    bcOverDownToIdle = 0x0100,   // drag out (menu)
};

struct TButtonCondAction {
    uint16_t Conditions = 0; // TButtonCondition bits
    uint8_t KeyCode = 0;     // key press condition (0: none): Flash key codes 1-6, 8, 13-19, or ASCII
    std::span<const uint8_t> Actions;
    size_t Offset = 0; // of Actions in the whole file
};

struct TButtonDefinition {
    uint16_t Id = 0;
    uint8_t Version = 1; // 1: DefineButton, 2: DefineButton2
    bool TrackAsMenu = false;
    std::vector<TButtonRecord> Records;
    std::vector<TButtonCondAction> Actions;
};

TResult<TButtonDefinition> ParseDefineButton(const TTag& tag);
TResult<TButtonDefinition> ParseDefineButton2(const TTag& tag);

struct TButtonCxform {
    uint16_t ButtonId = 0;
    TColorTransform ColorTransform;
};
TResult<TButtonCxform> ParseDefineButtonCxform(const TTag& tag);

} // namespace sonavel::swf

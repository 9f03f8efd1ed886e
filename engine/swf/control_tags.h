#pragma once
// The small tags of a movie: background colour, frame labels, file attributes, metadata, script
// limits, protection, debugger, exports, product info, scaling grids, scenes and labels, and the
// header of DefineSprite. Errors carry the tag code and offset.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/geom.h"
#include "engine/base/result.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::swf {

struct TFrameLabel {
    std::string Name;
    bool NamedAnchor = false;
};

enum TFileAttributeFlags : uint32_t {
    faUseDirectBlit = 0x40,
    faUseGpu = 0x20,
    faHasMetadata = 0x10,
    faActionScript3 = 0x08,
    faUseNetwork = 0x01,
};

struct TScriptLimits {
    uint16_t MaxRecursionDepth = 256;
    uint16_t ScriptTimeoutSeconds = 15;
};

struct TExportAssets {
    std::vector<std::pair<uint16_t, std::string>> Assets;
};

struct TProductInfo {
    uint32_t ProductId = 0, Edition = 0;
    uint8_t MajorVersion = 0, MinorVersion = 0;
    uint64_t Build = 0, CompileDate = 0;
};

struct TScalingGrid {
    uint16_t CharacterId = 0;
    TRect Splitter;
};

struct TSceneAndFrameLabels {
    std::vector<std::pair<uint32_t, std::string>> Scenes; // frame offset, name
    std::vector<std::pair<uint32_t, std::string>> Labels; // frame number, label
};

struct TSpriteHeader {
    uint16_t CharacterId = 0;
    uint16_t FrameCount = 0;
    std::span<const uint8_t> Tags; // the inner tag stream
    size_t TagsOffset = 0;         // its offset in the whole file
};

TResult<TRgba> ParseSetBackgroundColor(const TTag& tag);
TResult<TFrameLabel> ParseFrameLabel(const TTag& tag);
TResult<uint32_t> ParseFileAttributes(const TTag& tag);
TResult<std::string> ParseMetadata(const TTag& tag);
TResult<TScriptLimits> ParseScriptLimits(const TTag& tag);
// Protect, EnableDebugger and EnableDebugger2: the MD5 password, empty when none.
TResult<std::string> ParsePassword(const TTag& tag);
TResult<TExportAssets> ParseExportAssets(const TTag& tag);
TResult<TProductInfo> ParseProductInfo(const TTag& tag);
TResult<TScalingGrid> ParseDefineScalingGrid(const TTag& tag);
TResult<TSceneAndFrameLabels> ParseSceneAndFrameLabelData(const TTag& tag);
TResult<TSpriteHeader> ParseDefineSpriteHeader(const TTag& tag);

} // namespace sonavel::swf

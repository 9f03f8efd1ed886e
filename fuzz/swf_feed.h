#pragma once
// Feeds arbitrary bytes through the SWF container and every tag parser, the way a loader walks a
// movie: each tag to its parse function, sprites into their inner tag streams. Shared by the
// libFuzzer target and the regression test that replays kept inputs, so both exercise one path.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/swf/bitmap_tags.h"
#include "engine/swf/container.h"
#include "engine/swf/control_tags.h"
#include "engine/swf/display_tags.h"
#include "engine/swf/font_tags.h"
#include "engine/swf/shape_tags.h"
#include "engine/swf/sound_tags.h"
#include "engine/swf/tag_codes.h"
#include "engine/swf/tag_reader.h"
#include "engine/swf/text_tags.h"
#include "engine/swf/video_tags.h"

namespace sonavel::fuzz {

// Uncompressed size cap while fuzzing: large enough for every real movie in the seeds, small
// enough that a declared gigabyte is refused quickly.
constexpr size_t kFuzzMaxMovieBytes = 16u * 1024u * 1024u;

// Parses one tag by its code; sprites recurse up to `depthLeft` levels.
inline void FeedTag(const swf::TTag& tag, uint8_t version, int depthLeft) {
    using namespace swf;
    switch (tag.Code) {
    case tcDefineShape: case tcDefineShape2: case tcDefineShape3: case tcDefineShape4:
        (void)ParseDefineShape(tag); break;
    case tcDefineMorphShape: case tcDefineMorphShape2: (void)ParseDefineMorphShape(tag); break;
    case tcPlaceObject: case tcPlaceObject2: case tcPlaceObject3: (void)ParsePlaceObject(tag, version); break;
    case tcRemoveObject: case tcRemoveObject2: (void)ParseRemoveObject(tag); break;
    case tcDefineBits: case tcDefineBitsJpeg2: case tcDefineBitsJpeg3: case tcDefineBitsJpeg4:
    case tcDefineBitsLossless: case tcDefineBitsLossless2: (void)ParseDefineBitmap(tag); break;
    case tcSetBackgroundColor: (void)ParseSetBackgroundColor(tag); break;
    case tcFrameLabel: (void)ParseFrameLabel(tag); break;
    case tcFileAttributes: (void)ParseFileAttributes(tag); break;
    case tcMetadata: (void)ParseMetadata(tag); break;
    case tcScriptLimits: (void)ParseScriptLimits(tag); break;
    case tcProtect: case tcEnableDebugger: case tcEnableDebugger2: (void)ParsePassword(tag); break;
    case tcExportAssets: (void)ParseExportAssets(tag); break;
    case tcProductInfo: (void)ParseProductInfo(tag); break;
    case tcDefineScalingGrid: (void)ParseDefineScalingGrid(tag); break;
    case tcDefineSceneAndFrameLabelData: (void)ParseSceneAndFrameLabelData(tag); break;
    case tcDefineFont: (void)ParseDefineFont(tag); break;
    case tcDefineFont2: case tcDefineFont3: (void)ParseDefineFont2(tag); break;
    case tcDefineFontInfo: case tcDefineFontInfo2: (void)ParseDefineFontInfo(tag); break;
    case tcDefineFontName: (void)ParseDefineFontName(tag); break;
    case tcDefineFontAlignZones: (void)ParseDefineFontAlignZones(tag); break;
    case tcCsmTextSettings: (void)ParseCsmTextSettings(tag); break;
    case tcDefineText: case tcDefineText2: (void)ParseDefineText(tag); break;
    case tcDefineEditText: (void)ParseDefineEditText(tag); break;
    case tcDefineSound: (void)ParseDefineSound(tag); break;
    case tcStartSound: case tcStartSound2: (void)ParseStartSound(tag); break;
    case tcSoundStreamHead: case tcSoundStreamHead2: {
        auto head = ParseSoundStreamHead(tag);
        (void)head;
        break;
    }
    case tcSoundStreamBlock:
        (void)ParseSoundStreamBlock(tag.Body, TSoundCodec::scMp3);
        (void)ParseSoundStreamBlock(tag.Body, TSoundCodec::scAdpcm);
        break;
    case tcDefineButtonSound: (void)ParseDefineButtonSound(tag); break;
    case tcDefineVideoStream: (void)ParseDefineVideoStream(tag); break;
    case tcVideoFrame: (void)ParseVideoFrame(tag); break;
    case tcDefineSprite: {
        auto sprite = ParseDefineSpriteHeader(tag);
        if (!sprite || depthLeft <= 0) break;
        TTagReader inner(sprite->Tags, sprite->TagsOffset);
        TTag child;
        while (inner.Next(child)) FeedTag(child, version, depthLeft - 1);
        break;
    }
    default: break;
    }
}

// One whole file: container, then every tag of the main timeline.
inline void FeedSwf(std::span<const uint8_t> file) {
    auto movie = swf::DecodeContainer(file, kFuzzMaxMovieBytes);
    if (!movie) return;
    std::span<const uint8_t> bytes(movie->Bytes);
    if (movie->TagsOffset > bytes.size()) return;
    swf::TTagReader reader(bytes.subspan(movie->TagsOffset), movie->TagsOffset);
    swf::TTag tag;
    while (reader.Next(tag)) FeedTag(tag, movie->Header.Version, 8);
}

// One tag without a container: two bytes of tag code, one of SWF version, then the body.
// Reaches every parser quickly from small inputs.
inline void FeedSingleTag(std::span<const uint8_t> data) {
    if (data.size() < 3) return;
    swf::TTag tag;
    tag.Code = uint16_t(data[0] | data[1] << 8) % 96;
    tag.Offset = 0;
    tag.BodyOffset = 3;
    tag.Body = data.subspan(3);
    tag.DeclaredLength = uint32_t(tag.Body.size());
    FeedTag(tag, data[2], 4);
}

} // namespace sonavel::fuzz

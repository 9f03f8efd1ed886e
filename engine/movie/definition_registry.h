#pragma once
// Definition tags by code: each character family registers a handler that parses its tag and adds
// a character to the library (or records whatever the tag defines). The loader calls the handler
// for every tag with a registered code, wherever it appears; tags with no handler that are not
// timeline control tags are kept in their frame's Others list and otherwise skipped.
//
// The standard registry is built once from RegisterStandardDefinitions (definition_families.cpp),
// which calls one registration function per family; a new family adds its call there.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>

#include "engine/base/result.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::movie {

struct TMovieDefinition;
struct TTimeline;

class TDefinitionRegistry;

struct TLoadContext {
    TMovieDefinition& Movie;
    const TDefinitionRegistry& Registry;
    TTimeline& Timeline;   // the timeline being read (the main one, or a sprite's)
    uint16_t FrameIndex;   // 0-based frame of that timeline the tag sits in
    int SpriteDepth;       // 0 in the main timeline; nesting of DefineSprite
    uint8_t Version() const;
    // Records a problem (already carrying the tag context) and goes on.
    void Problem(const swf::TTag& tag, const TError& error);
};

// Parses `tag` into the movie. An error is recorded with the tag's code and offset and loading
// goes on. UI or loader thread, never both at once.
using TDefinitionHandler = std::function<TResult<void>(const swf::TTag& tag, TLoadContext& context)>;

class TDefinitionRegistry {
public:
    void Register(uint16_t code, TDefinitionHandler handler) { FHandlers[code] = std::move(handler); }
    const TDefinitionHandler* Find(uint16_t code) const {
        auto it = FHandlers.find(code);
        return it == FHandlers.end() ? nullptr : &it->second;
    }
    // The registry with every family the engine has (built once; thread-safe).
    static const TDefinitionRegistry& Standard();

private:
    std::unordered_map<uint16_t, TDefinitionHandler> FHandlers;
};

// Reads a tag stream (a sprite's inner tags) into `timeline`, with the same registry; the loader
// and the DefineSprite handler use it. Nesting beyond a few levels is refused as a problem.
void ReadTimelineTags(std::span<const uint8_t> stream, size_t baseOffset, TTimeline& timeline,
                      TMovieDefinition& movie, const TDefinitionRegistry& registry, int spriteDepth);

// Shapes, morph shapes, bitmaps, sprites, export names, scaling grids, JPEG tables.
void RegisterDisplayDefinitions(TDefinitionRegistry& registry);
// Every family: display, and the others as they exist.
void RegisterStandardDefinitions(TDefinitionRegistry& registry);

} // namespace sonavel::movie

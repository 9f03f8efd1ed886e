#pragma once
// The levels above _level0: movies loaded with loadMovieNum, each the root clip of its own movie.
// They run after _level0 and are drawn above it, in level order; the pointer finds the topmost.
// _level0 itself is the stage's root and is not kept here. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/base/geom.h"
#include "engine/movie/movie_definition.h"

namespace sonavel::render {
class TRenderContext;
}

namespace sonavel::movie {

class TStage;
class TMovieClip;
class TDisplayObject;

// Highest level number a movie may load into (Flash Player's levels are 16-bit).
constexpr int kMaxLevel = 0x7fff;
// Levels above _level0 that may hold a movie at once (each holds a whole parsed file).
constexpr size_t kMaxLoadedLevels = 256;

class TLevels {
public:
    explicit TLevels(TStage& stage) : FStage(stage) {}
    ~TLevels();
    TLevels(const TLevels&) = delete;
    TLevels& operator=(const TLevels&) = delete;

    // The root clip at `level` (1..kMaxLevel), or null.
    TMovieClip* At(int level) const;
    // The level a root clip sits at, or -1 when it is not one of these roots.
    int LevelOf(const TDisplayObject& root) const;
    // Puts a fresh root clip playing `movie` at `level`, removing what was there. The new movie
    // enters its first frame when the next frame runs. Null when `level` is out of range or a
    // new level would pass kMaxLoadedLevels.
    TMovieClip* Load(int level, std::shared_ptr<const TMovieDefinition> movie);
    // Removes the movie at `level` (its unload events are raised); no-op when empty.
    void Unload(int level);
    // Every root, lowest level first.
    std::vector<std::shared_ptr<TMovieClip>> Roots() const;
    bool Empty() const { return FLevels.empty(); }
    void Clear();

    // The frame loop of every level, lowest first.
    void RunFrames();
    void Render(render::TRenderContext& ctx);
    // The topmost object under `stage` (twips) that handles the mouse, or null.
    TDisplayObject* MouseTarget(TPoint stage);

private:
    TStage& FStage;
    std::map<int, std::shared_ptr<TMovieClip>> FLevels;
};

} // namespace sonavel::movie

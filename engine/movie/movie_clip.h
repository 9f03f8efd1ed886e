#pragma once
// A movie clip: a sprite instance or the main movie. Owns its display list and plays its
// timeline: play, stop, next and previous frame, goto by number or label. A goto rebuilds the
// display list as Flash Player does: forward by applying the skipped frames' changes without
// their scripts or sounds, backward by replaying from the first frame while keeping the
// instances that exist at the target frame too. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/movie/display_list.h"
#include "engine/movie/drawing.h"
#include "engine/movie/display_object.h"
#include "engine/movie/movie_definition.h"
#include "engine/movie/timeline.h"

namespace sonavel::movie {

// Depths the timeline uses run below this; scripts' depths are counted from it (their depth 0).
constexpr int32_t kScriptDepthBase = 16384;

class TMovieClip : public TDisplayObject {
public:
    // `character` is the sprite (null for the main movie).
    TMovieClip(TStage& stage, std::shared_ptr<const TCharacter> character, std::shared_ptr<const TTimeline> timeline);
    ~TMovieClip() override;

    TDisplayKind Kind() const override { return TDisplayKind::dkMovieClip; }
    bool IsRoot() const { return Parent() == nullptr; }

    // Timeline control, as scripts and the player use it. Frames are 1-based.
    void Play();
    void Stop();
    bool Playing() const { return FPlaying; }
    void NextFrame();     // goes to the next frame and stops
    void PrevFrame();     // goes to the previous frame and stops
    // Jumps to `frame` (clamped to 1..TotalFrames) and plays or stops there.
    void GotoFrame(uint16_t frame, bool play);
    // A script's frame number as Flash Player takes it: number - 1 wraps to 16 bits, then the
    // frame is clamped to the last (so 0 and huge negative numbers go to the end).
    void GotoFrameNumber(int32_t number, bool play);
    // Jumps to a label; false (and nothing happens) when there is no such label.
    bool GotoLabel(std::string_view label, bool play);
    // Back to frame 1 of a fresh display list (as if the clip had just been placed), stopped.
    void Rewind();
    // Replaces the clip's content with a movie loaded into it: the display list is emptied and the
    // clip plays the movie's main timeline, entering its frame 1 when the next frame runs. The
    // clip keeps its name, depth and transform. Null empties the clip (unloadMovie).
    void ReplaceContent(std::shared_ptr<const TMovieDefinition> movie);
    const TMovieDefinition* LoadedMovie() const override { return FLoadedMovie.get(); }
    // A clip of a sprite imported from another movie: that movie owns its characters and scripts.
    void SetSourceMovie(std::shared_ptr<const TMovieDefinition> movie) { FLoadedMovie = std::move(movie); }
    // The clip shows an image loaded into it (set after ReplaceContent, which clears it).
    bool HoldsLoadedImage() const { return FHoldsLoadedImage; }
    void SetHoldsLoadedImage(bool v) { FHoldsLoadedImage = v; }
    // Emptied by unloadMovie (content replaced by nothing, no image shown): scripts see no
    // frames at all until something is loaded again.
    bool Unloaded() const { return !FLoadedMovie && FContentReplaced && !FHoldsLoadedImage; }
    uint16_t CurrentFrame() const { return FCurrentFrame; }
    uint16_t TotalFrames() const { return FTimeline->FrameCount(); }
    uint16_t FramesLoaded() const { return TotalFrames(); }
    // The frame count the file states (header or DefineSprite); may differ from the frames there.
    uint16_t DeclaredFrames() const { return FTimeline->DeclaredFrames; }
    const TTimeline& Timeline() const { return *FTimeline; }
    // The label of the current frame or the last one before it, if any.
    std::optional<std::string> CurrentLabel() const;

    // Display list.
    const TDisplayList& Children() const { return FChildren; }
    TDisplayObject* ChildAtDepth(int32_t depth) const;
    // The child with instance name `name` (lowest depth first), or null.
    TDisplayObject* ChildByName(std::string_view name, bool caseSensitive = false) const;
    // Puts `child` at `depth`, removing whatever was there; calls OnAdded. For scripts too.
    void AddChild(int32_t depth, std::shared_ptr<TDisplayObject> child);
    // Removes the child at `depth` (OnRemoved is called); no-op when empty.
    void RemoveChild(int32_t depth);
    // Exchanges the children at two depths (either may be empty).
    void SwapDepths(int32_t a, int32_t b);

    // The frame loop: advances the timeline if playing, then runs the children's frames.
    void RunFrame() override;
    void OnAdded() override;
    // Set before the clip is added: it stays at frame 0 until the next frame runs, then enters
    // frame 1 (clips scripts create empty start this way).
    void SetDeferFirstFrame(bool defer) { FDeferFirstFrame = defer; }
    void OnRemoved() override;

    // What the clip's drawing methods drew, beneath its children; made on first use.
    TDrawing& Drawing();
    const TDrawing* DrawingIfAny() const { return FDrawing.get(); }
    void SetDrawing(const TDrawing& drawing) { FDrawing = std::make_unique<TDrawing>(drawing); }

    // Gathered child by child through the nested matrices (see BoundsUnder).
    TBounds LocalBounds() const override;
    TBounds BoundsUnder(const TMatrix& m) const override;
    bool HitTestLocal(TPoint local, bool shapeFlag) const override;
    TDisplayObject* MouseTarget(TPoint pointInParent) override;

    // _lockroot: the clip is _root for the code inside it.
    bool LockRoot() const { return FLockRoot; }
    void SetLockRoot(bool lock) { FLockRoot = lock; }

    // Scripts mark clips that have mouse handlers (onPress, onRelease...).
    bool HandlesMouse() const override { return FHandlesMouse; }
    void SetHandlesMouse(bool v) { FHandlesMouse = v; }
    void MouseEvent(TMouseEventKind kind) override;

protected:
    void RenderSelf(render::TRenderContext& ctx) override;

private:
    struct TGotoEntry;
    // Runs frame FCurrentFrame's tags as a normal frame entry: display changes, scripts, sounds.
    void EnterFrame(bool fromGoto);
    void ApplyPlace(const swf::TPlaceObject& place, uint16_t frame);
    void ApplyRemove(const swf::TRemoveObject& remove);
    void QueueFrameScripts(uint16_t frame, bool gotoTarget);
    void StartFrameSounds(uint16_t frame, bool streamToo);
    // `jump`: a goto (not the loop back to frame 1), whose target's scripts the host may order apart.
    void GotoInternal(uint16_t frame, bool jump, bool scripts = true);
    std::shared_ptr<TDisplayObject> Instantiate(uint16_t characterId);
    void InitialiseFromPlace(TDisplayObject& object, const swf::TPlaceObject& place, bool fresh);
    std::vector<bool> MaskedAt(TPoint local) const;

    std::shared_ptr<const TTimeline> FTimeline;
    std::shared_ptr<const TMovieDefinition> FLoadedMovie;
    TDisplayList FChildren;
    std::unique_ptr<TDrawing> FDrawing;
    uint16_t FCurrentFrame = 0; // 0 until the first frame has been entered
    bool FPlaying = true;
    bool FHandlesMouse = false;
    bool FLockRoot = false;
    bool FHoldsLoadedImage = false;
    bool FContentReplaced = false;
    bool FInitialised = false;
    bool FDeferFirstFrame = false;
};

} // namespace sonavel::movie

#pragma once
// The base of everything on a display list: placement (depth, matrix, colour transform, name,
// clip depth, ratio), look (blend mode, filters, visibility, cache as bitmap, opaque background)
// and the virtual drawing, bounds and hit testing each family provides.
//
// Depths are the file's (1..65535 for timeline objects); scripts that create objects use other
// depths. All of it runs on the UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/geom.h"
#include "engine/movie/character.h"
#include "engine/render/filter.h"
#include "engine/render/paint.h"

namespace sonavel::render {
class TRenderContext;
}

namespace sonavel::movie {

class TMovieClip;
class TStage;
struct TMovieDefinition;

enum class TDisplayKind : uint8_t { dkShape, dkMorphShape, dkBitmap, dkMovieClip, dkButton, dkText, dkEditText, dkVideo, dkOther };

// Mouse events the stage sends to the object under the pointer (buttons, clips with handlers).
enum class TMouseEventKind : uint8_t { meRollOver, meRollOut, mePress, meRelease, meReleaseOutside, meDragOver, meDragOut };

// A matrix as Flash Player keeps it: scale and skew in 16.16 fixed point, translation in
// whole twips.
TMatrix FixedPointMatrix(const TMatrix& m);
// Bounds rounded to whole twips.
TBounds RoundedBounds(const TBounds& b);

class TDisplayObject : public std::enable_shared_from_this<TDisplayObject> {
public:
    TDisplayObject(TStage& stage, std::shared_ptr<const TCharacter> character);
    virtual ~TDisplayObject();
    TDisplayObject(const TDisplayObject&) = delete;
    TDisplayObject& operator=(const TDisplayObject&) = delete;

    virtual TDisplayKind Kind() const = 0;
    TMovieClip* AsMovieClip();
    // The movie this object's characters and scripts come from: the nearest movie loaded into a
    // clip above it (or into itself), else the stage's own.
    const TMovieDefinition& OwnerMovie() const;
    // A clip holding a movie loaded into it answers that movie; everything else null.
    virtual const TMovieDefinition* LoadedMovie() const { return nullptr; }

    TStage& Stage() const { return FStage; }
    const TCharacter* Character() const { return FCharacter.get(); }
    uint16_t CharacterId() const { return FCharacter ? FCharacter->Id() : 0; }
    // Unique per stage, in order of creation (scripts name unnamed instances after it).
    uint32_t InstanceId() const { return FInstanceId; }

    // Placement.
    int32_t Depth() const { return FDepth; }
    void SetDepth(int32_t depth) { FDepth = depth; }
    TMovieClip* Parent() const { return FParent; }
    void SetParent(TMovieClip* parent) { FParent = parent; }
    // The object that holds this one: its clip, or the button whose state shows it (buttons
    // hold their state objects without being clips). Geometry, the owning movie and scripts'
    // paths go through this.
    TDisplayObject* Container() const;
    void SetButtonOwner(TDisplayObject* button) { FButtonOwner = button; }
    const TMatrix& Matrix() const { return FMatrix; }
    void SetMatrix(const TMatrix& m) { FMatrix = m; }
    const TColorTransform& ColorTransform() const { return FColor; }
    void SetColorTransform(const TColorTransform& c) { FColor = c; }
    const std::string& Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }
    uint16_t ClipDepth() const { return FClipDepth; } // 0: not a mask
    void SetClipDepth(uint16_t d) { FClipDepth = d; }
    uint16_t Ratio() const { return FRatio; }
    virtual void SetRatio(uint16_t r) { FRatio = r; }

    // Look.
    render::TBlendMode BlendMode() const { return FBlend; }
    void SetBlendMode(render::TBlendMode b) { FBlend = b; }
    const std::vector<render::TFilter>& Filters() const { return FFilters; }
    void SetFilters(std::vector<render::TFilter> f) { FFilters = std::move(f); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    bool CacheAsBitmap() const { return FCacheAsBitmap; }
    void SetCacheAsBitmap(bool v) { FCacheAsBitmap = v; }
    const std::optional<TRgba>& OpaqueBackground() const { return FOpaqueBackground; }
    void SetOpaqueBackground(std::optional<TRgba> c) { FOpaqueBackground = c; }
    // A scroll rectangle (local twips): only that part of the object shows, its corner at the origin.
    const std::optional<TBounds>& ScrollRect() const { return FScrollRect; }
    void SetScrollRect(std::optional<TBounds> r) { FScrollRect = r; }
    // A script has set this object's matrix or colour: the timeline stops animating it.
    bool TransformedByScript() const { return FTransformedByScript; }
    void SetTransformedByScript(bool v) { FTransformedByScript = v; }
    // Placed by a timeline (as opposed to created by a script); such objects obey the timeline.
    bool PlacedByTimeline() const { return FPlacedByTimeline; }
    void SetPlacedByTimeline(bool v) { FPlacedByTimeline = v; }
    // The object is some mask's mask (setMask) or is used as one by clip depth.
    bool IsMask() const { return FClipDepth != 0; }
    // The parent's frame at which its timeline placed this object (0: not placed by a timeline).
    uint16_t PlaceFrame() const { return FPlaceFrame; }
    void SetPlaceFrame(uint16_t frame) { FPlaceFrame = frame; }
    bool Removed() const { return FRemoved; }

    // Draws the object with its matrix, colour transform, layer (blend, filters, cache as
    // bitmap) and visibility into `ctx`. Masks are drawn by the parent (see TMovieClip).
    void Render(render::TRenderContext& ctx);
    // Draws as a mask: visibility, blend and filters do not apply.
    void RenderAsMask(render::TRenderContext& ctx);

    // setMask: the object shows only where `mask` (anywhere on the display list) covers it, and
    // the mask itself is not drawn. Null removes the mask. Held weakly both ways.
    void SetScriptMask(TDisplayObject* mask);
    // The object's mask from a script, while it is on the display list; else null.
    TDisplayObject* ScriptMask() const;
    // Whether this object is some shown object's mask from a script.
    bool IsScriptMask() const;

    // The object's own bounds in its local coordinates (twips, before its matrix).
    virtual TBounds LocalBounds() const = 0;
    // What drawing the object may cover, for layers (a text field's border reaches one pixel
    // past its box).
    virtual TBounds RenderBounds() const { return LocalBounds(); }
    // The bounds under `m` (local twips to some other space) as a clip gathers its own: a
    // shape's box transformed; a clip's drawing and each child under `m` and the child's
    // matrix, so that rotations nested inside a clip do not widen it.
    // Flash Player keeps these in whole twips.
    virtual TBounds BoundsUnder(const TMatrix& m) const;
    // Bounds in the parent's coordinates: the local box transformed.
    TBounds BoundsInParent() const { return FMatrix.Apply(LocalBounds()); }
    // Whether `point` (parent coordinates, twips) hits the object: its shape when `shapeFlag`,
    // else its bounds. Invisible objects still answer (callers decide).
    bool HitTest(TPoint pointInParent, bool shapeFlag) const;
    // The same with the point already in local coordinates.
    virtual bool HitTestLocal(TPoint local, bool shapeFlag) const;

    // The full matrix from local twips to stage twips.
    TMatrix ConcatenatedMatrix() const;
    // The same as Flash Player keeps it for scripts' geometry: each step in fixed point.
    TMatrix FixedConcatenatedMatrix() const;
    TColorTransform ConcatenatedColorTransform() const;

    // Timeline hooks. Called once per frame on every object of the display list, parents first.
    virtual void RunFrame() {}
    // The object joined a display list (after its placement fields were set).
    virtual void OnAdded() {}
    // The object leaves the display list for good; the clip unloads its children and sounds.
    virtual void OnRemoved();

    // Mouse: whether the object takes the pointer (buttons; clips that scripts gave mouse handlers).
    virtual bool HandlesMouse() const { return false; }
    virtual void MouseEvent(TMouseEventKind kind) {}
    // The topmost object under `pointInParent` that handles the mouse (this or a descendant).
    virtual TDisplayObject* MouseTarget(TPoint pointInParent);

    // Keyboard focus (text fields): keys while the object has the stage's focus, and the
    // moments it gains or loses it.
    virtual void KeyInput(bool down, uint32_t keyCode, uint32_t charCode) {}
    virtual void FocusChanged(bool focused) {}
    // Whether Tab may move the focus here (input text fields).
    virtual bool TabStop() const { return false; }

    // Scripting: the interpreter's object for this display object (owned by the script host).
    void* ScriptObject() const { return FScriptObject; }
    void SetScriptObject(void* object) { FScriptObject = object; }

protected:
    // Render without the script mask.
    void RenderUnmasked(render::TRenderContext& ctx);
    // Draws the object's own content in its local coordinates; transforms are already pushed.
    virtual void RenderSelf(render::TRenderContext& ctx) = 0;
    void MarkRemoved() { FRemoved = true; }

private:
    TStage& FStage;
    std::shared_ptr<const TCharacter> FCharacter;
    uint32_t FInstanceId;
    int32_t FDepth = 0;
    TMovieClip* FParent = nullptr;
    TDisplayObject* FButtonOwner = nullptr;
    TMatrix FMatrix;
    TColorTransform FColor;
    std::string FName;
    uint16_t FClipDepth = 0;
    uint16_t FRatio = 0;
    render::TBlendMode FBlend = render::TBlendMode::bmNormal;
    std::vector<render::TFilter> FFilters;
    bool FVisible = true;
    bool FCacheAsBitmap = false;
    std::optional<TRgba> FOpaqueBackground;
    std::optional<TBounds> FScrollRect;
    bool FTransformedByScript = false;
    bool FPlacedByTimeline = false;
    bool FRemoved = false;
    uint16_t FPlaceFrame = 0;
    void* FScriptObject = nullptr;
    std::weak_ptr<TDisplayObject> FScriptMask, FMaskedBy;
};

} // namespace sonavel::movie

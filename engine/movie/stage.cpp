/*
 * Runs one movie: it owns the root clip, steps the timelines, draws them and turns pointer input
 * into events on display objects. Start enters the first frame; later AdvanceFrame calls run the
 * root, then the levels, then the queued scripts. Frame and pointer entry points release retired
 * objects as their last step, so an object retired by a handler stays alive until that call is
 * finished. Hovered, pressed and focused objects are held weakly and must be locked before use.
 */
#include "engine/movie/stage.h"

#include <algorithm>

#include "engine/movie/button_object.h"
#include "engine/movie/movie_clip.h"
#include "engine/render/render_context.h"

namespace sonavel::movie {

TStage::TStage(std::shared_ptr<TMovieDefinition> movie, TStageServices services)
    : FMovie(std::move(movie)), FServices(services),
      FScripts(services.Scripts ? services.Scripts : &FNullScripts),
      FSounds(services.Sounds ? services.Sounds : &FNullSounds) {
    FMovie->Library.SetImageDecoder(services.Images);
    // Made in the body because the clip receives this stage, and members declared after FRoot,
    // such as the instance counter, must be initialised first.
    FRoot = std::make_shared<TMovieClip>(*this, nullptr, FMovie->Root);
}

TStage::~TStage() {
    // Children refer back to the stage; let them go while it still exists.
    FRetired.clear();
    FLevels.Clear();
    FRoot.reset();
    // Dropping the levels and the root may have retired more objects.
    FRetired.clear();
}

void TStage::Retire(std::shared_ptr<TDisplayObject> object) {
    if (object) FRetired.push_back(std::move(object));
}

void TStage::ReleaseRetired() {
    // Releasing may retire more (a clip's children); take the list first.
    while (!FRetired.empty()) {
        std::vector<std::shared_ptr<TDisplayObject>> batch;
        // The batch is destroyed at the end of each pass; whatever that retires lands in the
        // emptied FRetired and is taken by the next pass.
        batch.swap(FRetired);
    }
}

void TStage::SetScriptHost(TScriptHost* host) { FScripts = host ? host : &FNullScripts; }
void TStage::SetSoundHost(TSoundHost* host) { FSounds = host ? host : &FNullSounds; }

void TStage::Start() {
    if (FStarted) return;
    // Set before any script can run, so a nested Start returns at once.
    FStarted = true;
    FRoot->OnAdded();
    FScripts->RunQueuedActions();
    FFramesRun = 1;
    UpdateHover(false);
    ReleaseRetired();
}

void TStage::AdvanceFrame(double elapsedMs) {
    if (!FStarted) {
        Start();
        return;
    }
    FScripts->FrameStarting(elapsedMs);
    // Keep the root alive even if a script replaces it while its frame runs.
    std::shared_ptr<TMovieClip> root = FRoot;
    root->RunFrame();
    FLevels.RunFrames();
    FScripts->RunQueuedActions();
    ++FFramesRun;
    // Dragging may move an object under or away from the pointer, so it comes before the hover
    // test.
    UpdateDrag();
    UpdateHover(false);
    ReleaseRetired();
}

void TStage::Rewind() {
    if (!FStarted) return;
    FSounds->StopAll();
    FRoot->GotoFrame(1, false);
    FScripts->RunQueuedActions();
    ReleaseRetired();
}

TRgba TStage::Background() const {
    TRgba c = FMovie->Background.value_or(TRgba{255, 255, 255, 255});
    c.A = 255;
    return c;
}

TMatrix TStage::StageToDevice(int32_t width, int32_t height, TScaleMode mode) const {
    TRect r = FMovie->Stage();
    // An empty stage rectangle counts as 1 twip, which keeps the scale divisions below from
    // dividing by zero.
    double sw = std::max(1, r.Width()) / kTwipsPerPixel, sh = std::max(1, r.Height()) / kTwipsPerPixel;
    double sx = 1, sy = 1;
    switch (mode) {
    case TScaleMode::smNoScale: break;
    case TScaleMode::smExactFit:
        sx = width / sw;
        sy = height / sh;
        break;
    case TScaleMode::smShowAll: sx = sy = std::min(width / sw, height / sh); break;
    }
    // Half the space left over goes on each side: a 550 x 400 pixel stage shown in 1100 x 1000
    // scales by min(2, 2.5) = 2, so ox = 0 and oy = (1000 - 800) / 2 = 100.
    double ox = (width - sw * sx) / 2, oy = (height - sh * sy) / 2;
    if (mode == TScaleMode::smNoScale) ox = oy = 0;
    return TMatrix{sx / kTwipsPerPixel, 0, 0, sy / kTwipsPerPixel, ox - r.XMin * sx / kTwipsPerPixel,
                   oy - r.YMin * sy / kTwipsPerPixel};
}

void TStage::Render(render::TDrawBackend& backend, int32_t width, int32_t height, TScaleMode mode,
                    const render::TFrameOptions& options) {
    backend.BeginFrame(width, height, Background(), options);
    if (FStarted) {
        render::TRenderContext ctx(backend, &FMovie->Library, StageToDevice(width, height, mode), width, height);
        // The root's own matrix and colour are identity unless a script changed them.
        FRoot->Render(ctx);
        FLevels.Render(ctx);
        DrawFocusHighlight(backend, StageToDevice(width, height, mode));
    }
    backend.EndFrame();
}

void TStage::UpdateHover(bool fromPointer) {
    // Before the pointer has been anywhere over the player nothing is under it.
    if (!FStarted || !FMouseKnown) return;
    // Levels are drawn over the root, so they get the first claim on the pointer.
    TDisplayObject* target = FLevels.MouseTarget(FMouse);
    if (!target) {
        // The movie's root never acts as a button itself, whatever handlers scripts give it.
        bool handles = FRoot->HandlesMouse();
        FRoot->SetHandlesMouse(false);
        target = FRoot->MouseTarget(FMouse);
        FRoot->SetHandlesMouse(handles);
    }
    auto hover = FHover.lock();
    if (target == hover.get()) return;
    // A button disabled under a resting pointer stays where it was until the pointer acts.
    if (!fromPointer && hover && !hover->Removed() && hover->Kind() == TDisplayKind::dkButton &&
        !static_cast<TButtonObject&>(*hover).Enabled())
        return;
    auto pressed = FPressed.lock();
    // While the button is held only the pressed object hears the pointer come and go.
    if (hover && !hover->Removed()) {
        if (!FMouseDown) hover->MouseEvent(TMouseEventKind::meRollOut);
        else if (pressed == hover) hover->MouseEvent(TMouseEventKind::meDragOut);
    }
    FHover.reset();
    if (target) {
        auto t = target->shared_from_this();
        FHover = t;
        if (!FMouseDown) t->MouseEvent(TMouseEventKind::meRollOver);
        else if (pressed == t) t->MouseEvent(TMouseEventKind::meDragOver);
    }
}

void TStage::MouseMove(TPoint stage) {
    FMouse = stage;
    FMouseKnown = true;
    FKeysToFocus = false;
    ++FPointerMoves;
    UpdateDrag();
    UpdateHover();
    FScripts->RunQueuedActions();
    ReleaseRetired();
}

void TStage::MouseDown(TPoint stage) {
    FMouse = stage;
    FMouseKnown = true;
    // Runs before FMouseDown is set, so an object newly under the pointer gets its roll-over
    // before the press.
    UpdateHover();
    FMouseDown = true;
    FToggled[1] = !FToggled[1];
    FHeld[1] = true;
    auto hover = FHover.lock();
    FPressed = hover;
    if (auto focus = FFocus.lock(); focus && focus != hover) SetFocus(nullptr);
    if (hover) hover->MouseEvent(TMouseEventKind::mePress);
    FScripts->RunQueuedActions();
    ReleaseRetired();
}

void TStage::MouseUp(TPoint stage) {
    FMouse = stage;
    FMouseKnown = true;
    FMouseDown = false;
    FHeld[1] = false;
    auto pressed = FPressed.lock();
    // Kept in a local and cleared first, so the handlers below run with no object held as pressed.
    FPressed.reset();
    UpdateHover();
    auto hover = FHover.lock();
    if (pressed && !pressed->Removed()) {
        // Pressed on A and let go over A is a release; let go anywhere else, A still hears of it
        // as a release outside.
        if (pressed == hover) pressed->MouseEvent(TMouseEventKind::meRelease);
        else pressed->MouseEvent(TMouseEventKind::meReleaseOutside);
    }
    FScripts->RunQueuedActions();
    ReleaseRetired();
}

void TStage::MouseButton(uint8_t code, bool down) {
    if (code == 0 || code >= FHeld.size()) return;
    // Only a change from up to down flips the toggle, so a repeated down report counts once. Codes
    // from 8 up have no slot in FHeld and were turned away above.
    if (down && !FHeld[code]) FToggled[code] = !FToggled[code];
    FHeld[code] = down;
    UpdateHover();
    FScripts->RunQueuedActions();
    ReleaseRetired();
}

} // namespace sonavel::movie

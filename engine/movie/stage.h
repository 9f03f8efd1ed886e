#pragma once
// The running movie: the main clip over a loaded definition, the hosts the timeline calls, the
// frame loop, drawing onto a back end, and the pointer and keys. One stage per loaded movie;
// everything runs on the UI thread.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/geom.h"
#include "engine/movie/levels.h"
#include "engine/movie/movie_definition.h"
#include "engine/movie/script_host.h"
#include "engine/movie/sound_host.h"
#include "engine/render/draw_backend.h"

namespace sonavel::text {
class TDeviceFonts;
class TClipboard;
}

namespace sonavel::movie {

class TMovieClip;
class TDisplayObject;

// The outside pieces a stage works with; any may be null (then nothing of that kind happens).
struct TStageServices {
    TScriptHost* Scripts = nullptr;
    TSoundHost* Sounds = nullptr;
    render::TImageDecoder* Images = nullptr;
    text::TDeviceFonts* Fonts = nullptr;
    text::TClipboard* Clipboard = nullptr;
};

// How the stage is fitted into the device area.
enum class TScaleMode : uint8_t { smShowAll, smNoScale, smExactFit };

class TStage {
public:
    TStage(std::shared_ptr<TMovieDefinition> movie, TStageServices services);
    ~TStage();
    TStage(const TStage&) = delete;
    TStage& operator=(const TStage&) = delete;

    const TMovieDefinition& Movie() const { return *FMovie; }
    std::shared_ptr<TMovieDefinition> MoviePtr() const { return FMovie; }
    TLibrary& Library() { return FMovie->Library; }
    TMovieClip& Root() { return *FRoot; }
    // The movies loaded into levels above _level0.
    TLevels& Levels() { return FLevels; }
    TScriptHost& Scripts() { return *FScripts; }
    TSoundHost& Sounds() { return *FSounds; }
    const TStageServices& Services() const { return FServices; }
    // Swaps in the hosts (the script bridge is made after the stage). Null restores the default.
    void SetScriptHost(TScriptHost* host);
    void SetSoundHost(TSoundHost* host);

    // Enters the first frame (once, before anything else; the constructor leaves it to the caller
    // so that hosts can be attached first).
    void Start();
    bool Started() const { return FStarted; }
    // One frame: every timeline advances, then queued scripts run.
    void AdvanceFrame(double elapsedMs = 0);
    uint64_t FramesRun() const { return FFramesRun; }
    // Back to frame 1 with a fresh display list, stopped (the player's Rewind).
    void Rewind();

    // Draws the stage into a device area of `width` x `height` pixels.
    void Render(render::TDrawBackend& backend, int32_t width, int32_t height, TScaleMode mode,
                const render::TFrameOptions& options);
    // Stage twips to device pixels for that area (letterboxed and centred for ShowAll).
    TMatrix StageToDevice(int32_t width, int32_t height, TScaleMode mode) const;
    TRgba Background() const;

    // Pointer in stage twips; buttons and clips with handlers get their events.
    void MouseMove(TPoint stage);
    void MouseDown(TPoint stage);
    void MouseUp(TPoint stage);
    TPoint MousePosition() const { return FMouse; }
    // How many moves the pointer has reported (a move to where it was counts).
    uint64_t PointerMoves() const { return FPointerMoves; }
    bool MouseIsDown() const { return FMouseDown; }
    void KeyDown(uint32_t keyCode, uint32_t charCode);
    void KeyUp(uint32_t keyCode, uint32_t charCode);
    // An editing key for the focused text field alone (no key events for scripts).
    void TextControl(uint32_t keyCode, uint32_t charCode);
    // A mouse button other than the main one (key codes 2 right, 4 middle) went down or up: no
    // press, but Key.isDown and Key.isToggled see it.
    void MouseButton(uint8_t code, bool down);
    // Whether mouse button `code` (1 main, 2 right, 4 middle) is held.
    bool MouseButtonHeld(uint8_t code) const { return code < FHeld.size() && FHeld[code]; }
    // The player's window lost the keyboard: nothing keeps the focus.
    void WindowFocusLost() { SetFocus(nullptr); FScripts->RunQueuedActions(); }
    // Whether `keyCode` (1: the mouse button) has gone down an odd number of times.
    bool KeyToggled(uint8_t keyCode) const { return FToggled[keyCode]; }

    // Keyboard focus: the object typed keys go to (null: none). A press elsewhere clears it;
    // Tab moves it between tab stops in reading order.
    TDisplayObject* Focus() const { return FFocus.lock().get(); }
    void SetFocus(TDisplayObject* object);
    // The movie's _focusrect: whether what Tab focuses is framed (and clicks with Enter or Space).
    bool FocusRectShown() const { return FFocusRect; }
    void SetFocusRectShown(bool shown) { FFocusRect = shown; }
    // The objects Tab visits, in order (scripts' tabIndex first, else reading order).
    std::vector<TDisplayObject*> TabOrder();

    // startDrag: `object` follows the pointer (its registration point on it when `lockCenter`,
    // else keeping its offset), kept inside `constraint` (parent twips) when given. One object
    // drags at a time; a new drag replaces the old.
    void StartDrag(TDisplayObject& object, bool lockCenter, const TBounds* constraint);
    // stopDrag: whatever is dragged stays where it is.
    void StopDrag();
    TDisplayObject* Dragged() const { return FDrag.Object.lock().get(); }
    // The topmost clip (or button) under the pointer when `object` was last dragged (null: none).
    TDisplayObject* DropTarget(const TDisplayObject& object) const;

    // A fresh instance id (display objects take one each).
    uint32_t NextInstanceId() { return ++FInstanceCounter; }
    // The name Flash Player gives the next clip, button or text field placed without one
    // ("instance1", "instance2"...).
    std::string NextInstanceName() { return "instance" + std::to_string(++FNameCounter); }
    // Keeps an object that left the display list alive until the current frame or event has been
    // handled, so that anything still pointing at it meanwhile finds it marked Removed().
    void Retire(std::shared_ptr<TDisplayObject> object);

private:
    // `fromPointer`: the pointer moved or a button changed (else a frame ran).
    void UpdateHover(bool fromPointer = true);

    std::shared_ptr<TMovieDefinition> FMovie;
    TStageServices FServices;
    TScriptHost FNullScripts;
    TSoundHost FNullSounds;
    TScriptHost* FScripts;
    TSoundHost* FSounds;
    std::shared_ptr<TMovieClip> FRoot;
    TLevels FLevels{*this};
    bool FStarted = false;
    uint64_t FFramesRun = 0;
    uint32_t FInstanceCounter = 0;
    uint32_t FNameCounter = 0;
    TPoint FMouse;
    bool FMouseDown = false;
    bool FMouseKnown = false;
    uint64_t FPointerMoves = 0;
    void ReleaseRetired();
    std::vector<std::shared_ptr<TDisplayObject>> FRetired;
    std::weak_ptr<TDisplayObject> FHover, FPressed, FFocus;
    void MoveFocusByTab(bool backwards);
    struct TTabStop {
        TDisplayObject* Object;
        bool HasIndex;
        double Index;
    };
    // Whether `object`, focused, shows the focus rectangle.
    bool FocusFramed(TDisplayObject& object);
    bool TabStopDefault(TDisplayObject& object, const TTabSettings& settings) const;
    void CollectTabStops(TDisplayObject& object, std::vector<TTabStop>& out);
    // Fires the key-press conditions for `code` on every button (or, with `onlyAsk`, tells
    // whether a visible one has such a condition).
    bool FireKeyPress(uint8_t code, bool onlyAsk);
    // Moves the dragged object to the pointer and notes what lies under it.
    void UpdateDrag();
    struct TDrag {
        std::weak_ptr<TDisplayObject> Object;
        TPoint Offset;          // object position minus pointer, parent twips
        bool Constrained = false;
        TBounds Constraint;
    } FDrag;
    std::weak_ptr<TDisplayObject> FDropOwner, FDropTarget;
    bool FShift = false;
    // Keys reach a focused button or clip (and Enter and Space click it) until the mouse moves.
    bool FKeysToFocus = false;
    bool FFocusRect = true;
    // Tab framed the focused button or clip; the frame shows until the focus moves otherwise.
    bool FHighlight = false;
    void DrawFocusHighlight(render::TDrawBackend& backend, const TMatrix& stageToDevice);
    std::array<bool, 256> FToggled{};
    std::array<bool, 8> FHeld{}; // mouse buttons by key code
};

} // namespace sonavel::movie

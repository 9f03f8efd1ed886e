#pragma once
// What the timeline asks of the script engine. The movie calls these hooks; the ActionScript
// bridge implements them. The default does nothing, so movies play without scripts in tests.
// Every hook runs on the UI thread and returns without blocking; scripts that the hooks queue
// run in RunQueuedActions, after every timeline of the frame has advanced.

#include <cstdint>
#include <span>

#include "engine/movie/timeline.h"
#include "engine/swf/display_tags.h"

namespace sonavel::movie {

class TDisplayObject;
class TMovieClip;

// What scripts said about an object's place in the Tab order.
struct TTabSettings {
    int8_t Enabled = -1;  // tabEnabled: 1 yes, 0 no, -1 not set (each kind's default)
    bool Children = true; // tabChildren
    bool HasIndex = false;
    double Index = 0;     // tabIndex when HasIndex
    bool ButtonMode = false; // a clip with a button handler (onPress, onRelease...), even undefined
    int8_t FocusRect = -1;   // the object's own _focusrect: 1 shown, 0 not, -1 as the movie says
};

class TScriptHost {
public:
    virtual ~TScriptHost() = default;

    // `clip` entered a frame whose DoAction tags are due (already in tag order). Queue them.
    virtual void QueueFrameActions(TMovieClip& clip, std::span<const TFrameTag> actions) {}
    // The same for a frame whose DoAction tags come after all of its display tags: the objects
    // those placed have queued their first frames before these scripts, and run first.
    virtual void QueueFrameActionsAfterPlacing(TMovieClip& clip, std::span<const TFrameTag> actions) {
        QueueFrameActions(clip, actions);
    }
    // The same for the target frame of a goto: objects the jump placed
    // have queued their first frames already, and Flash Player runs those first. By default the
    // same as QueueFrameActions.
    virtual void QueueGotoFrameActions(TMovieClip& clip, std::span<const TFrameTag> actions) {
        QueueFrameActions(clip, actions);
    }
    // DoInitAction for sprite `spriteId`, met in the main timeline's frame; runs once per movie,
    // before that frame's DoAction tags.
    virtual void QueueInitActions(TMovieClip& root, uint16_t spriteId, const TFrameTag& tag) {}
    // The timeline placed `object` (its fields are set, it is on the display list); `place` holds
    // its clip actions. Scripts may also call this for objects they create, with `place` null.
    virtual void ObjectPlaced(TDisplayObject& object, const swf::TPlaceObject* place) {}
    // A clip event (swf::TClipEventFlag bits, one at a time) happened to `object`.
    virtual void ClipEvent(TDisplayObject& object, uint32_t event) {}
    // `object` leaves the display list for good (before its children do).
    virtual void ObjectRemoved(TDisplayObject& object) {}
    // `object` is about to be removed from its parent. True when the host keeps it a while (it
    // or something in it has unload handlers that must run first): the parent then moves it to
    // `holdDepth` and the host removes it from there once those handlers have run.
    virtual bool HoldForUnload(TDisplayObject& object, int32_t holdDepth) { return false; }
    // A button's condition fired; its action bytes are handed over to queue.
    virtual void QueueButtonActions(TDisplayObject& button, std::span<const uint8_t> actions, size_t offset) {}
    // A key went down or up (Flash key code, character code or 0).
    virtual void KeyEvent(bool down, uint32_t keyCode, uint32_t charCode) {}
    // Tab order settings of `object` (nothing set by default).
    virtual TTabSettings TabSettings(TDisplayObject& object) { return {}; }
    // The keyboard focus moved (either may be null): kill-focus and set-focus handlers and
    // Selection's listeners are queued.
    virtual void FocusMoved(TDisplayObject* from, TDisplayObject* to) {}
    // A key went down or up while `object` has the focus: its onKeyDown or onKeyUp is queued.
    virtual void FocusKeyEvent(TDisplayObject& object, bool down) {}
    // Runs everything queued so far, in order, including what those scripts queue in turn.
    virtual void RunQueuedActions() {}
    // A new frame starts (before any timeline advances): timers and intervals.
    virtual void FrameStarting(double elapsedMs) {}
};

} // namespace sonavel::movie

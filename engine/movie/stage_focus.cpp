// Keyboard focus and keys: what has the focus, how Tab moves it, and where a key goes (the
// focused object, key-press buttons, the script host's listeners).
#include <algorithm>
#include <cmath>

#include "engine/movie/button_object.h"
#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"
#include "engine/render/draw_backend.h"

namespace sonavel::movie {

namespace {

// Flash key codes to the codes of button key-press conditions; 0 for keys that have none of
// their own (characters arrive as typed text).
uint8_t ButtonSpecialKey(uint32_t keyCode) {
    switch (keyCode) {
    case 37: return 1;
    case 39: return 2;
    case 36: return 3;
    case 35: return 4;
    case 45: return 5;
    case 46: return 6;
    case 8: return 8;
    case 13: return 13;
    case 38: return 14;
    case 40: return 15;
    case 33: return 16;
    case 34: return 17;
    case 9: return 18;
    case 27: return 19;
    default: return 0;
    }
}

bool Printable(uint32_t charCode) { return charCode >= 32 && charCode != 127; }

void CollectButtons(TDisplayObject& object, std::vector<std::shared_ptr<TButtonObject>>& out) {
    if (object.Kind() == TDisplayKind::dkButton)
        out.push_back(std::static_pointer_cast<TButtonObject>(object.shared_from_this()));
    if (TMovieClip* clip = object.AsMovieClip())
        for (auto& [depth, child] : clip->Children()) CollectButtons(*child, out);
}

bool ShownOnStage(const TDisplayObject& o) {
    for (const TDisplayObject* p = &o; p; p = p->Parent())
        if (!p->Visible()) return false;
    return true;
}

// Buttons and clips acting as buttons answer Enter and Space as a click when focused.
bool ClicksOnKey(const TDisplayObject& o) {
    if (o.Kind() == TDisplayKind::dkButton) return static_cast<const TButtonObject&>(o).Enabled();
    return o.Kind() == TDisplayKind::dkMovieClip && o.HandlesMouse();
}

} // namespace

void TStage::SetFocus(TDisplayObject* object) {
    auto old = FFocus.lock();
    // A focused button or clip acting as one is shown as if the pointer were over it: it rolls
    // out when the focus leaves, and over when the focus arrives (again).
    auto rollOut = [](TDisplayObject* o) {
        if (o && !o->Removed() && ClicksOnKey(*o)) o->MouseEvent(TMouseEventKind::meRollOut);
    };
    auto rollOver = [](TDisplayObject* o) {
        if (o && !o->Removed() && ClicksOnKey(*o)) o->MouseEvent(TMouseEventKind::meRollOver);
    };
    if (old.get() == object) {
        rollOut(object);
        rollOver(object);
        return;
    }
    FFocus.reset();
    rollOut(old.get());
    if (object && !object->Removed()) FFocus = object->shared_from_this();
    TDisplayObject* now = FFocus.lock().get();
    FHighlight = false;
    rollOver(now);
    FKeysToFocus = now != nullptr;
    // Scripts hear of the move before the objects' own reactions queue anything.
    FScripts->FocusMoved(old && !old->Removed() ? old.get() : nullptr, now);
    if (old && !old->Removed()) old->FocusChanged(false);
    if (now) now->FocusChanged(true);
}

bool TStage::TabStopDefault(TDisplayObject& object, const TTabSettings& settings) const {
    switch (object.Kind()) {
    case TDisplayKind::dkButton: return static_cast<TButtonObject&>(object).Enabled();
    // Clips: those with button handlers (as they are now), or a place in a scripted order.
    case TDisplayKind::dkMovieClip: return settings.ButtonMode || settings.HasIndex;
    default: return object.TabStop();
    }
}

void TStage::CollectTabStops(TDisplayObject& object, std::vector<TTabStop>& out) {
    if (!object.Visible() || object.Removed()) return;
    TTabSettings settings = FScripts->TabSettings(object);
    bool stop = settings.Enabled == 1 || (settings.Enabled == -1 && TabStopDefault(object, settings));
    // A text field takes the focus from Tab only while it takes input.
    if (object.Kind() == TDisplayKind::dkEditText) stop = stop && object.TabStop();
    if (stop) out.push_back({&object, settings.HasIndex, settings.Index});
    if (TMovieClip* clip = object.AsMovieClip(); clip && settings.Children)
        for (auto& [depth, child] : clip->Children()) CollectTabStops(*child, out);
}

std::vector<TDisplayObject*> TStage::TabOrder() {
    std::vector<TTabStop> stops;
    if (FStarted) CollectTabStops(*FRoot, stops);
    std::vector<TDisplayObject*> order;
    bool custom = std::any_of(stops.begin(), stops.end(), [](const TTabStop& s) { return s.HasIndex; });
    if (custom) {
        // Once any object has a tabIndex, only those with one take part, by index.
        std::vector<TTabStop> indexed;
        for (auto& s : stops)
            if (s.HasIndex) indexed.push_back(s);
        std::stable_sort(indexed.begin(), indexed.end(), [](const TTabStop& a, const TTabStop& b) { return a.Index < b.Index; });
        for (auto& s : indexed) order.push_back(s.Object);
        return order;
    }
    // Reading order: top to bottom, then left to right, by each stop's top-left corner on stage.
    auto corner = [](TDisplayObject* o) {
        TBounds b = o->ConcatenatedMatrix().Apply(o->LocalBounds());
        if (!b.Valid()) {
            TMatrix m = o->ConcatenatedMatrix();
            return std::make_pair(m.Ty, m.Tx);
        }
        return std::make_pair(b.YMin, b.XMin);
    };
    for (auto& s : stops) order.push_back(s.Object);
    std::stable_sort(order.begin(), order.end(), [&](TDisplayObject* a, TDisplayObject* b) { return corner(a) < corner(b); });
    return order;
}

bool TStage::FocusFramed(TDisplayObject& object) {
    int8_t own = FScripts->TabSettings(object).FocusRect;
    return own == -1 ? FFocusRect : own == 1;
}

void TStage::MoveFocusByTab(bool backwards) {
    std::vector<TDisplayObject*> stops = TabOrder();
    if (stops.empty()) return;
    auto it = std::find(stops.begin(), stops.end(), Focus());
    size_t n = stops.size(), i;
    if (it == stops.end()) i = backwards ? n - 1 : 0;
    else i = (size_t(it - stops.begin()) + (backwards ? n - 1 : 1)) % n;
    SetFocus(stops[i]);
    TDisplayObject* now = Focus();
    FHighlight = now && now->Kind() != TDisplayKind::dkEditText && FocusFramed(*now);
}

void TStage::DrawFocusHighlight(render::TDrawBackend& backend, const TMatrix& stageToDevice) {
    auto focus = FFocus.lock();
    if (!FHighlight || !focus || focus->Removed() || !ShownOnStage(*focus)) return;
    // A button is framed by its hit area.
    TBounds local = focus->Kind() == TDisplayKind::dkButton ? static_cast<TButtonObject&>(*focus).HitBounds()
                                                            : focus->LocalBounds();
    TBounds b = (stageToDevice * focus->ConcatenatedMatrix()).Apply(local);
    if (!b.Valid()) return;
    // Flash Player's frame: three yellow pixels wide, just inside the object's bounds.
    auto px = [](double v) { return int32_t(std::floor(std::clamp(v, -1e6, 1e6) + 0.5)); };
    int32_t x0 = px(b.XMin), y0 = px(b.YMin), x1 = px(b.XMax), y1 = px(b.YMax);
    int32_t w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    constexpr int32_t kWidth = 3;
    const TRgba yellow{255, 255, 0, 255};
    int32_t t = std::min(kWidth, h), s = std::min(kWidth, w);
    backend.FillDeviceRect({x0, y0, w, t}, yellow);
    if (h > t) backend.FillDeviceRect({x0, y1 - std::min(t, h - t), w, std::min(t, h - t)}, yellow);
    int32_t innerTop = y0 + t, innerHeight = h - 2 * t;
    if (innerHeight > 0) {
        backend.FillDeviceRect({x0, innerTop, s, innerHeight}, yellow);
        if (w > s) backend.FillDeviceRect({x1 - std::min(s, w - s), innerTop, std::min(s, w - s), innerHeight}, yellow);
    }
}

bool TStage::FireKeyPress(uint8_t code, bool onlyAsk) {
    if (!code || !FStarted) return false;
    std::vector<std::shared_ptr<TButtonObject>> buttons;
    CollectButtons(*FRoot, buttons);
    bool any = false;
    for (auto& b : buttons) {
        if (b->Removed() || !ShownOnStage(*b)) continue;
        if (onlyAsk) {
            if (b->HasKeyPress(code)) return true;
            continue;
        }
        // One button answers a key: the first that has a condition for it.
        if (b->KeyPress(code)) return true;
    }
    return any;
}

void TStage::KeyDown(uint32_t keyCode, uint32_t charCode) {
    if (keyCode == 16) FShift = true;
    if (keyCode && keyCode < FToggled.size()) FToggled[keyCode] = !FToggled[keyCode];
    if (keyCode == 0) {
        // Typed text: the focused field takes it, key-press buttons for the character fire.
        if (auto focus = FFocus.lock(); focus && !focus->Removed()) focus->KeyInput(true, 0, charCode);
        if (Printable(charCode) && charCode < 128) FireKeyPress(uint8_t(charCode), false);
        FScripts->RunQueuedActions();
        ReleaseRetired();
        return;
    }
    auto focus = FFocus.lock();
    if (focus && focus->Removed()) focus.reset();
    if (focus) {
        focus->KeyInput(true, keyCode, charCode);
        if (focus->Kind() != TDisplayKind::dkEditText && FKeysToFocus) FScripts->FocusKeyEvent(*focus, true);
    }
    FScripts->KeyEvent(true, keyCode, charCode);
    // Tab moves the focus once the key's handlers are queued, unless a button answers Tab itself.
    if (keyCode == 9 && !FireKeyPress(ButtonSpecialKey(9), true)) MoveFocusByTab(FShift);
    bool taken = FireKeyPress(ButtonSpecialKey(keyCode), false);
    if (Printable(charCode) && charCode < 128) taken |= FireKeyPress(uint8_t(charCode), false);
    // Space arrives as typed text too; a button that answers it takes it then.
    if (keyCode == 32) taken |= FireKeyPress(32, true);
    // Enter and Space click the focused object while its focus is framed and no button took the
    // key, until the mouse moves.
    if (focus && FKeysToFocus && !taken && (keyCode == 13 || keyCode == 32) && ClicksOnKey(*focus) &&
        FocusFramed(*focus)) {
        focus->MouseEvent(TMouseEventKind::mePress);
        if (!focus->Removed()) focus->MouseEvent(TMouseEventKind::meRelease);
    }
    FScripts->RunQueuedActions();
    ReleaseRetired();
}

void TStage::TextControl(uint32_t keyCode, uint32_t charCode) {
    auto focus = FFocus.lock();
    if (!focus || focus->Removed() || focus->Kind() != TDisplayKind::dkEditText) return;
    focus->KeyInput(true, keyCode, charCode);
    focus->KeyInput(false, keyCode, charCode);
    FScripts->RunQueuedActions();
    ReleaseRetired();
}

void TStage::KeyUp(uint32_t keyCode, uint32_t charCode) {
    if (keyCode == 16) FShift = false;
    if (auto focus = FFocus.lock(); focus && !focus->Removed()) {
        focus->KeyInput(false, keyCode, charCode);
        if (focus->Kind() != TDisplayKind::dkEditText && FKeysToFocus) FScripts->FocusKeyEvent(*focus, false);
    }
    FScripts->KeyEvent(false, keyCode, charCode);
    FScripts->RunQueuedActions();
    ReleaseRetired();
}

} // namespace sonavel::movie

/*
 * Builds buttons from their parsed records and runs their states. Adding a button to the stage
 * makes the hit objects once and then the up state; before that it has nothing to draw or hit.
 * Pointer events then go through MouseEvent, which swaps the shown children, hands matching
 * actions to the stage's script host and, for four of the transitions, plays a sound. Shown and
 * hit objects live in two maps keyed by depth, placed in the button's own coordinates, and each
 * points back to the button until it is dropped.
 */
#include "engine/movie/button_object.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/movie/definition_registry.h"
#include "engine/movie/filter_convert.h"
#include "engine/movie/movie_definition.h"
#include "engine/movie/stage.h"
#include "engine/render/render_context.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::movie {

TButtonCharacter::TButtonCharacter(swf::TButtonDefinition definition)
    : TCharacter(definition.Id), FDefinition(std::move(definition)) {}

std::shared_ptr<TDisplayObject> TButtonCharacter::Instantiate(TStage& stage) const {
    return std::make_shared<TButtonObject>(stage, std::static_pointer_cast<const TButtonCharacter>(shared_from_this()));
}

// Replaces the transform of each record instead of combining with it.
void TButtonCharacter::SetColorTransform(const TColorTransform& c) {
    for (auto& rec : FDefinition.Records) rec.ColorTransform = c;
}

// The base class is initialised before the members, so it gets the pointer before std::move
// empties the parameter.
TButtonObject::TButtonObject(TStage& stage, std::shared_ptr<const TButtonCharacter> button)
    : TDisplayObject(stage, button), FButton(std::move(button)) {}

TButtonObject::~TButtonObject() {
    // A state object a script still holds must not point back at a button that is gone.
    for (auto& [depth, child] : FChildren) child->SetButtonOwner(nullptr);
    for (auto& [depth, child] : FHit) child->SetButtonOwner(nullptr);
}

TDisplayObject* TButtonObject::ChildByName(std::string_view name, bool caseSensitive) const {
    for (const auto& [depth, child] : FChildren) {
        const std::string& n = child->Name();
        // std::equal below gets no end for name and reads n.size() characters from it, so the
        // lengths must match first.
        if (n.size() != name.size()) continue;
        // Taking unsigned char matters: a negative char passed to std::tolower is undefined
        // behaviour.
        bool same = caseSensitive ? n == name : std::equal(n.begin(), n.end(), name.begin(), [](unsigned char a, unsigned char b) {
            return std::tolower(a) == std::tolower(b);
        });
        if (same) return child.get();
    }
    return nullptr;
}

// Makes and places the object of one record but does not call OnAdded; SetVisual does that for
// shown objects, and hit objects go without it. Null means the record is skipped: it names this
// button, an unknown character, or one that cannot be placed.
std::shared_ptr<TDisplayObject> TButtonObject::Make(const swf::TButtonRecord& rec) {
    // A button never shows itself inside itself.
    if (rec.CharacterId == FButton->Id()) return nullptr;
    auto character = OwnerMovie().Library.Get(rec.CharacterId);
    if (!character) return nullptr;
    auto object = character->Instantiate(Stage());
    if (!object) return nullptr;
    object->SetMatrix(rec.Matrix);
    object->SetColorTransform(rec.ColorTransform);
    object->SetDepth(rec.Depth);
    object->SetButtonOwner(this);
    if (!rec.Filters.empty()) object->SetFilters(ToRenderFilters(rec.Filters));
    if (rec.BlendMode) object->SetBlendMode(render::BlendModeFromFile(rec.BlendMode));
    return object;
}

void TButtonObject::OnAdded() {
    for (const auto& rec : FButton->Definition().Records)
        if (rec.States & swf::bsHit)
            if (auto o = Make(rec)) FHit[rec.Depth] = o;
    // FVisual starts as bvUp, and SetVisual returns early when the state is unchanged, so without
    // this the up state would not be built.
    FVisual = TButtonVisual::bvOver; // forces the first build
    SetVisual(TButtonVisual::bvUp);
}

// Only shown children are told, since hit objects were never given OnAdded.
void TButtonObject::OnRemoved() {
    for (auto& [depth, child] : FChildren) child->OnRemoved();
    TDisplayObject::OnRemoved();
}

// Builds the new state in next, moving over what can be reused, so that FChildren ends up holding
// just what must go. If up has character 5 at depth 1 and 6 at depth 2, and over has 5 at 1 and 7
// at 2, then 5 is kept with its new matrix and colour, 7 is made and 6 is removed.
void TButtonObject::SetVisual(TButtonVisual v) {
    if (v == FVisual) return;
    FVisual = v;
    uint8_t bit = v == TButtonVisual::bvUp ? swf::bsUp : v == TButtonVisual::bvOver ? swf::bsOver : swf::bsDown;
    std::map<int32_t, std::shared_ptr<TDisplayObject>> next;
    for (const auto& rec : FButton->Definition().Records) {
        if (!(rec.States & bit)) continue;
        auto it = FChildren.find(rec.Depth);
        // A character shown in both states stays the same instance.
        if (it != FChildren.end() && it->second->CharacterId() == rec.CharacterId) {
            it->second->SetMatrix(rec.Matrix);
            it->second->SetColorTransform(rec.ColorTransform);
            next[rec.Depth] = it->second;
            // Taken out of the old map so that the removal loop below does not call OnRemoved on
            // an object that stays.
            FChildren.erase(it);
            continue;
        }
        if (auto o = Make(rec)) {
            next[rec.Depth] = o;
            o->OnAdded();
        }
    }
    // The owner is cleared as well because a script may keep one of these objects after it leaves
    // the button.
    for (auto& [depth, child] : FChildren) {
        child->OnRemoved();
        child->SetButtonOwner(nullptr);
    }
    FChildren = std::move(next);
}

// Covers the shown state only, so it changes with the state and can differ from HitBounds. With no
// children, or only empty ones, the result is an invalid TBounds.
TBounds TButtonObject::LocalBounds() const {
    TBounds b;
    for (const auto& [depth, child] : FChildren) {
        TBounds cb = child->BoundsInParent();
        if (cb.Valid()) {
            b.Include(cb.XMin, cb.YMin);
            b.Include(cb.XMax, cb.YMax);
        }
    }
    return b;
}

TBounds TButtonObject::HitBounds() const {
    TBounds b;
    for (const auto& [depth, child] : FHit) b.Include(child->BoundsInParent());
    return b;
}

// The button's local space is the parent space of its hit objects, so the point is passed on
// unchanged. One hit is enough, and a button without hit records is never hit.
bool TButtonObject::HitTestLocal(TPoint local, bool shapeFlag) const {
    for (const auto& [depth, child] : FHit)
        if (child->HitTest(local, shapeFlag)) return true;
    return false;
}

TDisplayObject* TButtonObject::MouseTarget(TPoint pointInParent) {
    if (!Visible()) return nullptr;
    // Children expect the point in button space. With a scale of 2 and Tx of 200, a parent x of
    // 300 becomes 300 * 0.5 - 100 = 50.
    TPoint local = Matrix().Inverted().Apply(pointInParent);
    // Runs from the highest depth down, the reverse of the drawing order, so the topmost child is
    // asked first.
    for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it)
        if (TDisplayObject* t = it->second->MouseTarget(local)) return t;
    // A disabled button does not take the pointer itself, though its children were still asked
    // above.
    return HandlesMouse() && HitTestLocal(local, true) ? this : nullptr;
}

void TButtonObject::RenderSelf(render::TRenderContext& ctx) {
    for (auto& [depth, child] : FChildren) child->Render(ctx);
}

void TButtonObject::RunFrame() {
    // The state's objects were made in depth order; Flash Player runs the newest first.
    std::vector<std::shared_ptr<TDisplayObject>> shown;
    // The copied pointers keep the children alive and the loop valid even if running one changes
    // FChildren; the Removed test then skips any that have left meanwhile.
    for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it) shown.push_back(it->second);
    for (auto& child : shown)
        if (!child->Removed()) child->RunFrame();
}

// Each action entry sharing a bit with conditions is queued, in definition order, so one
// transition can queue several. The clip event is sent after them, whether or not one matched.
void TButtonObject::Fire(uint16_t conditions, uint32_t clipEvent) {
    for (const auto& a : FButton->Definition().Actions)
        if ((a.Conditions & conditions) && !a.Actions.empty())
            Stage().Scripts().QueueButtonActions(*this, a.Actions, a.Offset);
    if (clipEvent) Stage().Scripts().ClipEvent(*this, clipEvent);
}

// 0 OverUpToIdle, 1 IdleToOverUp, 2 OverUpToOverDown, 3 OverDownToOverUp.
void TButtonObject::PlaySound(int transition) {
    // The transition indexes the sound array directly and must be 0 to 3; a sound id of 0 plays
    // nothing.
    const auto& entry = FButton->Sounds().Sounds[transition];
    if (entry.SoundId) Stage().Sounds().ButtonSound(*this, entry.SoundId, entry.Info);
}

// The state is switched before the actions are queued, so ShownChildren and ChildByName already
// give the new state's objects by then. The sound comes last.
void TButtonObject::MouseEvent(TMouseEventKind kind) {
    // A disabled button ignores events entirely and keeps the state it was showing.
    if (!FEnabled) return;
    bool menu = TrackAsMenu();
    switch (kind) {
    case TMouseEventKind::meRollOver:
        SetVisual(TButtonVisual::bvOver);
        Fire(swf::bcIdleToOverUp, swf::ceRollOver);
        PlaySound(1);
        break;
    case TMouseEventKind::meRollOut:
        SetVisual(TButtonVisual::bvUp);
        Fire(swf::bcOverUpToIdle, swf::ceRollOut);
        PlaySound(0);
        break;
    case TMouseEventKind::mePress:
        SetVisual(TButtonVisual::bvDown);
        Fire(swf::bcOverUpToOverDown, swf::cePress);
        PlaySound(2);
        break;
    case TMouseEventKind::meRelease:
        SetVisual(TButtonVisual::bvOver);
        Fire(swf::bcOverDownToOverUp, swf::ceRelease);
        PlaySound(3);
        break;
    case TMouseEventKind::meReleaseOutside:
        SetVisual(TButtonVisual::bvUp);
        Fire(menu ? swf::bcOverDownToIdle : swf::bcOutDownToIdle, swf::ceReleaseOutside);
        break;
    case TMouseEventKind::meDragOut:
        // A menu button goes straight back to idle and shows up. Otherwise the move is from
        // over-down to out-down, which is drawn with the over state.
        SetVisual(menu ? TButtonVisual::bvUp : TButtonVisual::bvOver);
        Fire(menu ? swf::bcOverDownToIdle : swf::bcOverDownToOutDown, swf::ceDragOut);
        break;
    case TMouseEventKind::meDragOver:
        SetVisual(TButtonVisual::bvDown);
        Fire(menu ? swf::bcIdleToOverDown : swf::bcOutDownToOverDown, swf::ceDragOver);
        break;
    }
}

// Code 0 is turned away first, so entries whose KeyCode is 0 cannot match here.
bool TButtonObject::KeyPress(uint8_t keyCode) {
    if (!FEnabled || keyCode == 0) return false;
    bool fired = false;
    for (const auto& a : FButton->Definition().Actions)
        if (a.KeyCode == keyCode && !a.Actions.empty()) {
            Stage().Scripts().QueueButtonActions(*this, a.Actions, a.Offset);
            fired = true;
        }
    return fired;
}

// Entries with empty actions count here but not in KeyPress, so true does not promise that
// KeyPress will fire.
bool TButtonObject::HasKeyPress(uint8_t keyCode) const {
    if (!FEnabled || keyCode == 0) return false;
    for (const auto& a : FButton->Definition().Actions)
        if (a.KeyCode == keyCode) return true;
    return false;
}

namespace {

// Shared tail of both button tags: a parse error is passed on as it is, and Library.Add refuses an
// id that is already taken.
TResult<void> AddButton(const swf::TTag& tag, TLoadContext& ctx, TResult<swf::TButtonDefinition> parsed) {
    if (!parsed) return parsed.Error();
    if (!ctx.Movie.Library.Add(std::make_shared<TButtonCharacter>(std::move(parsed.Value()))))
        return TagError(tag, Corrupt("character id already defined; the first definition stays"));
    return {};
}

TResult<void> DefineButton(const swf::TTag& tag, TLoadContext& ctx) { return AddButton(tag, ctx, swf::ParseDefineButton(tag)); }
TResult<void> DefineButton2(const swf::TTag& tag, TLoadContext& ctx) { return AddButton(tag, ctx, swf::ParseDefineButton2(tag)); }

TResult<void> DefineButtonCxform(const swf::TTag& tag, TLoadContext& ctx) {
    auto c = swf::ParseDefineButtonCxform(tag);
    if (!c) return c.Error();
    auto character = ctx.Movie.Library.GetMutable(c->ButtonId);
    // The tag changes a button already in the library, so it must come after the definition; with
    // no such button it does nothing and still succeeds. The kind test is what makes the
    // static_cast below valid.
    if (!character || character->Kind() != TCharacterKind::ckButton) return {};
    static_cast<TButtonCharacter&>(*character).SetColorTransform(c->ColorTransform);
    return {};
}

} // namespace

void RegisterButtonDefinitions(TDefinitionRegistry& registry) {
    registry.Register(swf::tcDefineButton, DefineButton);
    registry.Register(swf::tcDefineButton2, DefineButton2);
    registry.Register(swf::tcDefineButtonCxform, DefineButtonCxform);
}

} // namespace sonavel::movie

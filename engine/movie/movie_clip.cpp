#include "engine/movie/movie_clip.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/base/diagnostics.h"
#include "engine/movie/filter_convert.h"
#include "engine/movie/stage.h"
#include "engine/render/render_context.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::movie {

namespace {

constexpr int kMaxNesting = 1024;

std::shared_ptr<const TTimeline> EmptyTimeline() {
    static auto empty = [] {
        auto t = std::make_shared<TTimeline>();
        t->Frames.resize(1);
        return t;
    }();
    return empty;
}

bool IsGraphic(TDisplayKind k) {
    return k == TDisplayKind::dkShape || k == TDisplayKind::dkMorphShape || k == TDisplayKind::dkBitmap ||
           k == TDisplayKind::dkText;
}

// Folds a later PlaceObject that modifies a depth into an earlier one for the same depth. Name,
// clip depth and clip actions stay those of the earlier tag: only the tag that makes an object
// sets them.
void MergePlace(swf::TPlaceObject& into, const swf::TPlaceObject& p) {
    if (p.CharacterId) into.CharacterId = p.CharacterId;
    if (p.Matrix) into.Matrix = p.Matrix;
    if (p.ColorTransform) into.ColorTransform = p.ColorTransform;
    if (p.Ratio) into.Ratio = p.Ratio;
    if (p.Filters) into.Filters = p.Filters;
    if (p.BlendMode) into.BlendMode = p.BlendMode;
    if (p.CacheAsBitmap) into.CacheAsBitmap = p.CacheAsBitmap;
    if (p.Visible) into.Visible = p.Visible;
    if (p.OpaqueBackground) into.OpaqueBackground = p.OpaqueBackground;
}

} // namespace

struct TMovieClip::TGotoEntry {
    swf::TPlaceObject Place;
    uint16_t Frame = 0;
};

TMovieClip::TMovieClip(TStage& stage, std::shared_ptr<const TCharacter> character,
                       std::shared_ptr<const TTimeline> timeline)
    : TDisplayObject(stage, std::move(character)), FTimeline(timeline ? std::move(timeline) : EmptyTimeline()) {
    if (FTimeline->Frames.empty()) FTimeline = EmptyTimeline();
}

TMovieClip::~TMovieClip() {
    for (auto& [depth, child] : FChildren) child->SetParent(nullptr);
}

// ---- display list

TDisplayObject* TMovieClip::ChildAtDepth(int32_t depth) const {
    auto it = FChildren.find(depth);
    return it == FChildren.end() ? nullptr : it->second.get();
}

TDisplayObject* TMovieClip::ChildByName(std::string_view name, bool caseSensitive) const {
    for (const auto& [depth, child] : FChildren) {
        const std::string& n = child->Name();
        if (n.size() != name.size()) continue;
        if (caseSensitive) {
            if (n == name) return child.get();
            continue;
        }
        bool same = std::equal(n.begin(), n.end(), name.begin(), [](unsigned char a, unsigned char b) {
            return std::tolower(a) == std::tolower(b);
        });
        if (same) return child.get();
    }
    return nullptr;
}

void TMovieClip::AddChild(int32_t depth, std::shared_ptr<TDisplayObject> child) {
    if (!child) return;
    // Entering, drawing and hit-testing walk the tree recursively; a movie nesting sprites tens of
    // thousands deep would exhaust the stack, so objects below kMaxNesting levels are left out.
    int levels = 1;
    for (const TMovieClip* up = this; up; up = up->Parent())
        if (++levels > kMaxNesting) {
            ReportOnce("movie-nesting-limit", "objects nested more than " + std::to_string(kMaxNesting) +
                                                  " levels deep are not shown");
            return;
        }
    RemoveChild(depth);
    child->SetDepth(depth);
    child->SetParent(this);
    FChildren[depth] = child;
    child->OnAdded();
}

void TMovieClip::RemoveChild(int32_t depth) {
    auto it = FChildren.find(depth);
    if (it == FChildren.end()) return;
    // A clip with unload handlers stays reachable, below every depth in use, until they have run.
    // (Depths above 2^30 would overflow the sum: those clips are held at the lowest depth.)
    const int32_t holdDepth = int32_t(std::max<int64_t>(-int64_t(depth) - 0x40000000, INT32_MIN));
    if (depth >= 0 && !FChildren.count(holdDepth) && Stage().Scripts().HoldForUnload(*it->second, holdDepth)) {
        std::shared_ptr<TDisplayObject> held = std::move(it->second);
        FChildren.erase(it);
        held->SetDepth(holdDepth);
        FChildren[holdDepth] = std::move(held);
        return;
    }
    std::shared_ptr<TDisplayObject> child = std::move(it->second);
    FChildren.erase(it);
    child->OnRemoved();
    child->SetParent(nullptr);
    Stage().Retire(std::move(child));
}

void TMovieClip::SwapDepths(int32_t a, int32_t b) {
    if (a == b) return;
    auto ia = FChildren.find(a), ib = FChildren.find(b);
    std::shared_ptr<TDisplayObject> oa = ia != FChildren.end() ? ia->second : nullptr;
    std::shared_ptr<TDisplayObject> ob = ib != FChildren.end() ? ib->second : nullptr;
    FChildren.erase(a);
    FChildren.erase(b);
    if (oa) {
        oa->SetDepth(b);
        FChildren[b] = oa;
    }
    if (ob) {
        ob->SetDepth(a);
        FChildren[a] = ob;
    }
}

std::shared_ptr<TDisplayObject> TMovieClip::Instantiate(uint16_t characterId) {
    auto character = OwnerMovie().Library.Get(characterId);
    if (!character) return nullptr;
    return character->Instantiate(Stage());
}

void TMovieClip::InitialiseFromPlace(TDisplayObject& object, const swf::TPlaceObject& p, bool fresh) {
    // Once a script has moved or recoloured an object, the timeline leaves those alone.
    bool keepTransform = !fresh && object.TransformedByScript();
    if (p.Matrix && !keepTransform) object.SetMatrix(*p.Matrix);
    if (p.ColorTransform && !keepTransform) object.SetColorTransform(*p.ColorTransform);
    if (p.Ratio) object.SetRatio(*p.Ratio);
    // The name and the clip depth are given when an object is made; later tags cannot change them.
    if (p.Name && fresh) object.SetName(*p.Name);
    if (p.ClipDepth && fresh) object.SetClipDepth(*p.ClipDepth);
    if (p.Filters) object.SetFilters(ToRenderFilters(*p.Filters));
    if (p.BlendMode) object.SetBlendMode(render::BlendModeFromFile(*p.BlendMode));
    if (p.CacheAsBitmap) object.SetCacheAsBitmap(*p.CacheAsBitmap);
    if (p.Visible) object.SetVisible(*p.Visible);
    if (p.OpaqueBackground) object.SetOpaqueBackground(*p.OpaqueBackground);
}

// ---- frame execution

void TMovieClip::ApplyPlace(const swf::TPlaceObject& p, uint16_t frame) {
    auto it = FChildren.find(p.Depth);
    TDisplayObject* existing = it != FChildren.end() ? it->second.get() : nullptr;
    if (p.CharacterId && !p.Move) {
        // A new object at a depth that is taken is not placed at all: Flash Player keeps what is
        // there and ignores the tag.
        if (existing) return;
        auto object = Instantiate(*p.CharacterId);
        if (!object) return;
        InitialiseFromPlace(*object, p, true);
        // Unnamed objects scripts can address are named as they are made, before their own
        // children are placed.
        TDisplayKind kind = object->Kind();
        if (object->Name().empty() &&
            (kind == TDisplayKind::dkMovieClip || kind == TDisplayKind::dkButton || kind == TDisplayKind::dkEditText))
            object->SetName(Stage().NextInstanceName());
        object->SetPlaceFrame(frame);
        object->SetPlacedByTimeline(true);
        AddChild(p.Depth, object);
        if (object->Parent() != this) return; // refused (nested too deep): nothing to announce
        Stage().Scripts().ObjectPlaced(*object, &p);
        return;
    }
    if (!existing) return;
    if (p.CharacterId && *p.CharacterId != existing->CharacterId() && IsGraphic(existing->Kind())) {
        // Replace: a graphic takes another character and keeps its placement.
        auto object = Instantiate(*p.CharacterId);
        if (object && IsGraphic(object->Kind())) {
            object->SetMatrix(existing->Matrix());
            object->SetColorTransform(existing->ColorTransform());
            object->SetName(existing->Name());
            object->SetClipDepth(existing->ClipDepth());
            object->SetRatio(existing->Ratio());
            object->SetBlendMode(existing->BlendMode());
            object->SetFilters(existing->Filters());
            object->SetVisible(existing->Visible());
            object->SetPlaceFrame(existing->PlaceFrame());
            object->SetPlacedByTimeline(true);
            InitialiseFromPlace(*object, p, false);
            std::shared_ptr<TDisplayObject> old = it->second;
            it->second = object;
            object->SetDepth(p.Depth);
            object->SetParent(this);
            old->OnRemoved();
            old->SetParent(nullptr);
            Stage().Retire(std::move(old));
            object->OnAdded();
            return;
        }
    }
    InitialiseFromPlace(*existing, p, false);
}

void TMovieClip::ApplyRemove(const swf::TRemoveObject& r) { RemoveChild(r.Depth); }

void TMovieClip::QueueFrameScripts(uint16_t frame, bool gotoTarget) {
    const TFrame& f = FTimeline->Frames[frame - 1];
    for (const TFrameTag& init : f.InitActions) {
        swf::TBitReader r(init.Body);
        uint16_t spriteId = r.U16();
        Stage().Scripts().QueueInitActions(*this, spriteId, init);
    }
    if (f.Actions.empty()) return;
    if (gotoTarget) Stage().Scripts().QueueGotoFrameActions(*this, f.Actions);
    else if (!f.Display.empty() && f.DisplayBeforeActions == f.Display.size())
        Stage().Scripts().QueueFrameActionsAfterPlacing(*this, f.Actions);
    else Stage().Scripts().QueueFrameActions(*this, f.Actions);
}

void TMovieClip::StartFrameSounds(uint16_t frame, bool streamToo) {
    const TFrame& f = FTimeline->Frames[frame - 1];
    for (const TFrameTag& tag : f.Sounds) {
        if (tag.Code == swf::tcSoundStreamBlock) {
            if (streamToo && FTimeline->StreamHead)
                Stage().Sounds().StreamBlock(*this, *FTimeline->StreamHead, tag, frame);
        } else {
            Stage().Sounds().StartSound(*this, tag);
        }
    }
}

void TMovieClip::EnterFrame(bool fromGoto) {
    uint16_t frame = FCurrentFrame;
    const TFrame& f = FTimeline->Frames[frame - 1];
    for (const TDisplayCommand& cmd : f.Display) {
        if (auto* p = std::get_if<swf::TPlaceObject>(&cmd)) ApplyPlace(*p, frame);
        else ApplyRemove(std::get<swf::TRemoveObject>(cmd));
        if (Removed()) return; // a child's script cannot reach us here, but stay safe
    }
    QueueFrameScripts(frame, false);
    StartFrameSounds(frame, !fromGoto);
}

void TMovieClip::GotoInternal(uint16_t target, bool jump, bool scripts) {
    bool rewind = target < FCurrentFrame;
    uint16_t from = uint16_t(FCurrentFrame + 1);
    if (rewind) {
        // Objects the timeline placed after the target frame cannot exist there; nor can objects
        // scripts put at the timeline's own depths (below kScriptDepthBase), which the replay owns.
        std::vector<int32_t> gone;
        for (const auto& [depth, child] : FChildren) {
            bool timelineDepth = depth >= 0 && depth < kScriptDepthBase;
            if (child->PlacedByTimeline() ? child->PlaceFrame() > target : timelineDepth) gone.push_back(depth);
        }
        for (int32_t d : gone) RemoveChild(d);
        from = 1;
    }

    // The skipped frames' changes, folded per depth in first-seen order; objects that would be
    // made and removed in between are never made.
    std::vector<TGotoEntry> queue;
    std::unordered_map<int32_t, size_t> index;
    auto drop = [&](int32_t depth) {
        auto it = index.find(depth);
        if (it == index.end()) return;
        queue[it->second].Frame = 0; // tombstone: keeps the order of the others
        index.erase(it);
    };
    for (uint16_t f = from; f <= target; ++f) {
        for (const TDisplayCommand& cmd : FTimeline->Frames[f - 1].Display) {
            if (auto* r = std::get_if<swf::TRemoveObject>(&cmd)) {
                drop(r->Depth);
                TDisplayObject* child = ChildAtDepth(r->Depth);
                // While rewinding, a removal met on the way refers to an older instance than one
                // placed in that frame or later (a frame removes before it places).
                if (child && (!rewind || !child->PlacedByTimeline() || child->PlaceFrame() < f))
                    RemoveChild(r->Depth);
                continue;
            }
            const auto& p = std::get<swf::TPlaceObject>(cmd);
            auto it = index.find(p.Depth);
            if (p.CharacterId && !p.Move) {
                // A depth taken by a queued object, or (going forward) by one already there,
                // ignores the new one, as a frame played normally would.
                if (it != index.end() || (!rewind && ChildAtDepth(p.Depth))) continue;
                index[p.Depth] = queue.size();
                queue.push_back({p, f});
            } else if (it != index.end()) {
                MergePlace(queue[it->second].Place, p);
            } else {
                index[p.Depth] = queue.size();
                queue.push_back({p, f});
            }
        }
    }

    FCurrentFrame = target;
    for (TGotoEntry& e : queue) {
        if (e.Frame == 0) continue;
        const swf::TPlaceObject& p = e.Place;
        TDisplayObject* existing = ChildAtDepth(p.Depth);
        if (rewind && existing && existing->PlacedByTimeline() && p.CharacterId && !p.Move &&
            existing->CharacterId() == *p.CharacterId) {
            // Kept across the rewind: its state becomes what the replayed frames say.
            if (!existing->TransformedByScript()) {
                existing->SetMatrix(p.Matrix.value_or(TMatrix{}));
                existing->SetColorTransform(p.ColorTransform.value_or(TColorTransform{}));
            }
            existing->SetRatio(p.Ratio.value_or(0));
            InitialiseFromPlace(*existing, p, false);
            continue;
        }
        if (rewind && existing && p.CharacterId && !p.Move && existing->CharacterId() != *p.CharacterId) RemoveChild(p.Depth);
        ApplyPlace(p, e.Frame);
    }
    if (scripts) QueueFrameScripts(target, jump);
    StartFrameSounds(target, false);
    Stage().Sounds().StreamSeek(*this, target);
}

// ---- timeline control

void TMovieClip::Play() { FPlaying = true; }

void TMovieClip::Stop() {
    if (FPlaying) Stage().Sounds().ClipStopped(*this);
    FPlaying = false;
}

void TMovieClip::GotoFrame(uint16_t frame, bool play) {
    // A jump past the end lands on the last frame without running that frame's scripts.
    bool pastEnd = frame > TotalFrames();
    frame = std::clamp<uint16_t>(frame, 1, TotalFrames());
    if (!play) Stop();
    else FPlaying = true;
    if (FCurrentFrame == 0) return; // not entered yet: OnAdded will enter frame 1
    if (frame == FCurrentFrame) return;
    GotoInternal(frame, true, !pastEnd);
}

void TMovieClip::GotoFrameNumber(int32_t number, bool play) {
    uint32_t index = uint16_t(uint32_t(number) - 1u);
    GotoFrame(uint16_t(std::min<uint32_t>(index + 1, TotalFrames())), play);
}

bool TMovieClip::GotoLabel(std::string_view label, bool play) {
    auto frame = FTimeline->FindLabel(label);
    if (!frame) return false;
    GotoFrame(*frame, play);
    return true;
}

void TMovieClip::NextFrame() {
    if (FCurrentFrame < TotalFrames()) GotoFrame(uint16_t(FCurrentFrame + 1), false);
    else Stop();
}

void TMovieClip::PrevFrame() {
    if (FCurrentFrame > 1) GotoFrame(uint16_t(FCurrentFrame - 1), false);
    else Stop();
}

void TMovieClip::Rewind() {
    std::vector<int32_t> depths;
    for (const auto& [depth, child] : FChildren) depths.push_back(depth);
    for (int32_t d : depths) RemoveChild(d);
    FDrawing.reset();
    FCurrentFrame = 1;
    FPlaying = false;
    EnterFrame(false);
}

void TMovieClip::ReplaceContent(std::shared_ptr<const TMovieDefinition> movie) {
    std::vector<int32_t> depths;
    for (const auto& [depth, child] : FChildren) depths.push_back(depth);
    for (int32_t d : depths) RemoveChild(d);
    Stage().Sounds().ClipRemoved(*this);
    FDrawing.reset();
    FHoldsLoadedImage = false;
    FContentReplaced = true;
    FTimeline = movie && movie->Root ? std::shared_ptr<const TTimeline>(movie->Root) : EmptyTimeline();
    if (FTimeline->Frames.empty()) FTimeline = EmptyTimeline();
    FLoadedMovie = std::move(movie);
    FCurrentFrame = 0;
    FPlaying = true;
    // RunFrame enters frame 1 of an initialised clip at frame 0.
    FInitialised = true;
}

std::optional<std::string> TMovieClip::CurrentLabel() const {
    std::optional<std::string> best;
    uint16_t bestFrame = 0;
    for (const auto& [name, frame] : FTimeline->Labels)
        if (frame <= FCurrentFrame && frame >= bestFrame && !(best && frame == bestFrame)) {
            best = name;
            bestFrame = frame;
        }
    return best;
}

void TMovieClip::OnAdded() {
    if (FInitialised) return;
    FInitialised = true;
    if (FDeferFirstFrame) return;
    FCurrentFrame = 1;
    EnterFrame(false);
}

void TMovieClip::OnRemoved() {
    TDisplayObject::OnRemoved();
    Stage().Sounds().ClipRemoved(*this);
    std::vector<int32_t> depths;
    for (const auto& [depth, child] : FChildren) depths.push_back(depth);
    for (auto it = depths.rbegin(); it != depths.rend(); ++it) {
        auto c = FChildren.find(*it);
        if (c != FChildren.end()) c->second->OnRemoved();
    }
}

void TMovieClip::RunFrame() {
    std::vector<std::shared_ptr<TDisplayObject>> before;
    before.reserve(FChildren.size());
    for (const auto& [depth, child] : FChildren) before.push_back(child);

    Stage().Scripts().ClipEvent(*this, swf::ceEnterFrame);
    if (FCurrentFrame == 0 && FInitialised) {
        FCurrentFrame = 1;
        EnterFrame(false);
    } else if (FPlaying && FCurrentFrame != 0 && TotalFrames() > 1) {
        if (FCurrentFrame < TotalFrames()) {
            ++FCurrentFrame;
            EnterFrame(false);
        } else if ((!IsRoot() || FTimeline->DeclaredFrames <= TotalFrames()) && !FTimeline->Unended &&
                   !FTimeline->OpenLastFrame) {
            // Looping is a jump back to frame 1, keeping what frame 1 has too.
            GotoInternal(1, false);
        }
        // Otherwise the header promises frames the file does not hold: like a movie still
        // loading, the main timeline waits on its last frame instead of looping.
    }
    // Children that were there before this frame advance; new ones entered their first frame.
    for (const auto& child : before)
        if (!child->Removed() && child->Parent() == this && child->Depth() >= 0) child->RunFrame(); // not held for unload
}

// ---- drawing and hit testing

TDrawing& TMovieClip::Drawing() {
    if (!FDrawing) FDrawing = std::make_unique<TDrawing>();
    return *FDrawing;
}

void TMovieClip::RenderSelf(render::TRenderContext& ctx) {
    // A movie loaded here fills with the bitmaps of its own library.
    const render::TBitmapProvider* outer = FLoadedMovie ? ctx.SwapBitmaps(&FLoadedMovie->Library) : nullptr;
    if (FDrawing && !FDrawing->Empty()) {
        // Bitmap fills of the drawing find the script's pixels first.
        TDrawingBitmaps bitmaps(*FDrawing);
        bool own = !FDrawing->FillBitmaps().empty();
        if (own) bitmaps.Outer = ctx.SwapBitmaps(&bitmaps);
        ctx.DrawShape(FDrawing->Shape());
        if (own) ctx.SwapBitmaps(bitmaps.Outer);
    }
    std::vector<int32_t> masks; // clip depths of the open masks, innermost last
    for (const auto& [depth, child] : FChildren) {
        while (!masks.empty() && depth > masks.back()) {
            ctx.PopMask();
            masks.pop_back();
        }
        if (child->ClipDepth() > 0) {
            int32_t until = child->ClipDepth();
            if (!masks.empty()) until = std::min(until, masks.back());
            ctx.PushMask();
            child->RenderAsMask(ctx);
            ctx.BeginMaskedContent();
            masks.push_back(until);
        } else {
            child->Render(ctx);
        }
    }
    while (!masks.empty()) {
        ctx.PopMask();
        masks.pop_back();
    }
    if (FLoadedMovie) ctx.SwapBitmaps(outer);
}

TBounds TMovieClip::LocalBounds() const { return BoundsUnder(TMatrix{}); }

// Whether `local` lies inside the clip-depth masks covering each child: a point the mask hides
// reaches nothing beneath it. Returns, per child in depth order, false where a mask hides it.
std::vector<bool> TMovieClip::MaskedAt(TPoint local) const {
    std::vector<bool> open;
    open.reserve(FChildren.size());
    struct TMask {
        int32_t Until;
        bool Inside;
    };
    std::vector<TMask> masks;
    for (const auto& [depth, child] : FChildren) {
        while (!masks.empty() && depth > masks.back().Until) masks.pop_back();
        bool inside = true;
        for (const TMask& m : masks) inside = inside && m.Inside;
        open.push_back(inside);
        if (child->ClipDepth() > 0) {
            int32_t until = child->ClipDepth();
            if (!masks.empty()) until = std::min(until, masks.back().Until);
            masks.push_back({until, child->HitTest(local, true)});
        }
    }
    return open;
}

TBounds TMovieClip::BoundsUnder(const TMatrix& m) const {
    TBounds b;
    if (FDrawing) b.Include(RoundedBounds(m.Apply(FDrawing->Bounds())));
    for (const auto& [depth, child] : FChildren) b.Include(child->BoundsUnder(m * child->Matrix()));
    return b;
}

bool TMovieClip::HitTestLocal(TPoint local, bool shapeFlag) const {
    if (!shapeFlag) return TDisplayObject::HitTestLocal(local, false);
    if (FDrawing && FDrawing->Contains(local)) return true;
    std::vector<bool> open = MaskedAt(local);
    size_t i = 0;
    for (const auto& [depth, child] : FChildren) {
        bool reachable = open[i++];
        if (child->ClipDepth() == 0 && reachable && child->HitTest(local, true)) return true;
    }
    return false;
}

TDisplayObject* TMovieClip::MouseTarget(TPoint pointInParent) {
    if (!Visible()) return nullptr;
    TPoint local = Matrix().Inverted().Apply(pointInParent);
    // A clip with mouse handlers takes the pointer for everything inside it.
    if (FHandlesMouse) return HitTestLocal(local, true) ? this : nullptr;
    std::vector<bool> open = MaskedAt(local);
    size_t i = FChildren.size();
    for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it) {
        bool reachable = open[--i];
        if (it->second->ClipDepth() != 0 || !reachable) continue;
        if (TDisplayObject* t = it->second->MouseTarget(local)) return t;
    }
    return nullptr;
}

void TMovieClip::MouseEvent(TMouseEventKind kind) {
    // Clips with mouse handlers hear the same events as buttons; the script host calls them.
    static const uint32_t events[] = {swf::ceRollOver, swf::ceRollOut, swf::cePress, swf::ceRelease,
                                      swf::ceReleaseOutside, swf::ceDragOver, swf::ceDragOut};
    Stage().Scripts().ClipEvent(*this, events[size_t(kind)]);
}

} // namespace sonavel::movie

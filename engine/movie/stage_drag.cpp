// Dragging: the object startDrag picked follows the pointer, and the clip under it becomes its
// drop target.
#include <algorithm>

#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"

namespace sonavel::movie {

namespace {

// Object positions are kept in the parent's space, so the pointer must pass through the parent's
// inverse matrix; an object without a parent is placed in stage space already.
TPoint PointerInParent(const TDisplayObject& object, TPoint stage) {
    TMovieClip* parent = object.Parent();
    return parent ? parent->ConcatenatedMatrix().Inverted().Apply(stage) : stage;
}

// The deepest clip or button under `pointInParent` whose content is hit, skipping `skip` and
// everything inside it. A shape or text hit answers the clip holding it.
TDisplayObject* DropCandidate(TDisplayObject& object, TPoint pointInParent, const TDisplayObject* skip) {
    if (&object == skip || !object.Visible() || object.IsMask()) return nullptr;
    TMovieClip* clip = object.AsMovieClip();
    if (!clip) {
        if (object.Kind() == TDisplayKind::dkButton || object.Kind() == TDisplayKind::dkEditText)
            return object.HitTest(pointInParent, true) ? &object : nullptr;
        return nullptr;
    }
    TPoint local = object.Matrix().Inverted().Apply(pointInParent);
    // Children are walked from the last to the first, so the topmost hit wins; a child clip that
    // yields nothing lets the search go on to those below it.
    for (auto it = clip->Children().rbegin(); it != clip->Children().rend(); ++it) {
        TDisplayObject& child = *it->second;
        if (child.IsMask() || &child == skip) continue;
        if (child.AsMovieClip() || child.Kind() == TDisplayKind::dkButton || child.Kind() == TDisplayKind::dkEditText) {
            if (TDisplayObject* t = DropCandidate(child, local, skip)) return t;
        } else if (child.Visible() && child.HitTest(local, true)) {
            return &object;
        }
    }
    return nullptr;
}

} // namespace

void TStage::StartDrag(TDisplayObject& object, bool lockCenter, const TBounds* constraint) {
    if (object.Removed()) return;
    FDrag = TDrag{};
    FDrag.Object = object.shared_from_this();
    TPoint pointer = PointerInParent(object, FMouse);
    // With the object at 500 and the pointer at 460 the offset is 40, so a pointer at 600 puts the
    // object at 640.
    if (!lockCenter) FDrag.Offset = TPoint{object.Matrix().Tx - pointer.X, object.Matrix().Ty - pointer.Y};
    if (constraint) {
        // Either corner may come first.
        FDrag.Constrained = true;
        // std::clamp in UpdateDrag needs the lower bound first; reversed bounds are undefined
        // behaviour.
        FDrag.Constraint.XMin = std::min(constraint->XMin, constraint->XMax);
        FDrag.Constraint.XMax = std::max(constraint->XMin, constraint->XMax);
        FDrag.Constraint.YMin = std::min(constraint->YMin, constraint->YMax);
        FDrag.Constraint.YMax = std::max(constraint->YMin, constraint->YMax);
    }
    // Held apart from FDrag, so DropTarget can still answer for this object after StopDrag has
    // cleared the drag.
    FDropOwner = FDrag.Object;
    FDropTarget.reset();
    UpdateDrag();
}

void TStage::StopDrag() {
    // One last update brings position and drop target up to the current pointer.
    UpdateDrag();
    FDrag = TDrag{};
}

TDisplayObject* TStage::DropTarget(const TDisplayObject& object) const {
    auto owner = FDropOwner.lock();
    if (owner.get() != &object) return nullptr;
    auto target = FDropTarget.lock();
    return target && !target->Removed() ? target.get() : nullptr;
}

void TStage::UpdateDrag() {
    auto object = FDrag.Object.lock();
    if (!object) return;
    if (object->Removed()) {
        FDrag = TDrag{};
        return;
    }
    TPoint p = PointerInParent(*object, FMouse);
    double x = p.X + FDrag.Offset.X, y = p.Y + FDrag.Offset.Y;
    if (FDrag.Constrained) {
        x = std::clamp(x, FDrag.Constraint.XMin, FDrag.Constraint.XMax);
        y = std::clamp(y, FDrag.Constraint.YMin, FDrag.Constraint.YMax);
    }
    TMatrix m = object->Matrix();
    // Writing only on a change keeps a resting pointer from marking the object as transformed by
    // script.
    if (m.Tx != x || m.Ty != y) {
        m.Tx = x;
        m.Ty = y;
        object->SetMatrix(m);
        object->SetTransformedByScript(true);
    }
    // The dragged object is skipped, since it usually lies under the pointer itself and would hide
    // what is beneath.
    TDisplayObject* target = DropCandidate(*FRoot, FMouse, object.get());
    // A hit on a shape lying directly on the root answers the root, which counts as no target.
    if (target == FRoot.get()) target = nullptr;
    if (target) FDropTarget = target->shared_from_this();
    else FDropTarget.reset();
}

} // namespace sonavel::movie

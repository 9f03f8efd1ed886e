#pragma once
// What scripts reach of the pointer and keyboard beyond the VM's host interface: dragging and
// drop targets. UI thread only.

#include <string>
#include <vector>

#include "engine/avm1/host.h"
#include "engine/avm1/value.h"
#include "engine/swf/display_tags.h"

namespace sonavel::movie {
class TDisplayObject;
}

namespace sonavel::player {

class TAvm1Bridge;

// A clip whose clip actions answer button events (on(press), on(release)...) takes the pointer
// as a button does.
void NoteButtonClipActions(movie::TDisplayObject& object, const std::vector<swf::TClipActionRecord>& actions);

// _focusrect: the whole movie's setting for a root (and for everything before SWF 6, as 1 or 0),
// else the object's own (null until set).
avm1::TValue FocusRectProperty(TAvm1Bridge& bridge, movie::TDisplayObject& object);
void SetFocusRectFromScript(TAvm1Bridge& bridge, movie::TDisplayObject& object, const avm1::TValue& value);

// Selection.setFocus: before SWF 7 only text fields take the focus from a script.
bool ScriptMayFocus(TAvm1Bridge& bridge, movie::TDisplayObject* object);

// startDrag on `object`: the constraint (pixels in the parent's space) as script gave it.
void StartDragFromScript(TAvm1Bridge& bridge, movie::TDisplayObject& object, bool lockCenter,
                         const avm1::TClipBounds* constraint);
// _droptarget: the slash path ("/a/b") of what `object` was last dropped on or is over, or "".
std::string DropTargetPath(TAvm1Bridge& bridge, movie::TDisplayObject& object);

} // namespace sonavel::player

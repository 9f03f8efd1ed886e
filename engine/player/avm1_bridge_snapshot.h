#pragma once
// TextSnapshot's methods over a movie clip's static text: the characters of the clip's own
// static text objects, lowest depth first. UI thread only.

#include <string_view>
#include <vector>

#include "engine/avm1/vm.h"

namespace sonavel::movie {
class TDisplayObject;
}

namespace sonavel::player {

// Runs TextSnapshot.`method` (getText, findText, ...) with the script's arguments on `target`'s
// static text; undefined for a wrong number of arguments or a target that is not a clip.
avm1::TValue TextSnapshotCall(avm1::TVm& vm, movie::TDisplayObject* target, std::string_view method,
                              std::vector<avm1::TValue>& args);

} // namespace sonavel::player

#pragma once
// Loading of local files for XML, LoadVars and MovieClipLoader: the file is read through the host
// (which allows only files inside the movie's folder) and handed to the object's onData on a
// later frame, as Flash Player delivers downloads.

#include <string>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

enum TLoadKind : uint8_t { lkXml, lkVars };

// Starts loading `url` for `target`: its byte counts become 0 and unknown now, and on the next
// frame `target.onData(text)` runs (undefined when the file was refused or missing).
// Returns false for an empty address.
bool StartLocalLoad(TVm& vm, TObject* target, const std::string& url, TLoadKind kind);

// Delivers the files whose loading was started before this call (each target's onData runs).
// Called by the player once the scripts of a frame or event have run; true when any ran.
bool RunPendingLoads(TVm& vm);

// getBytesLoaded / getBytesTotal of a loading object.
TValue LoadGetBytesLoaded(TVm& vm, TObject* self, std::vector<TValue>& a, TObject* callee);
TValue LoadGetBytesTotal(TVm& vm, TObject* self, std::vector<TValue>& a, TObject* callee);

} // namespace sonavel::avm1

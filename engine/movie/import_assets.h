#pragma once
// ImportAssets and ImportAssets2: characters another movie exports, registered in the importing
// movie's library under the ids it gives them. The other file is read only from the importing
// movie's own folder (no addresses, no absolute paths, nothing outside it), imports nest a few
// files deep at most, and what cannot be imported is left out with a problem noted. Any thread;
// blocks while the other file is read.

#include "engine/movie/movie_definition.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::movie {

void ImportAssets(const swf::TTag& tag, TMovieDefinition& movie, const TDefinitionRegistry& registry);

} // namespace sonavel::movie

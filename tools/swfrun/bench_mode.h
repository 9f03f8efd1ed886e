#pragma once
// swfrun --bench: how fast a movie comes up and plays, as the player widget would run it.

namespace sonavel::swfrun {

// Handles `swfrun --bench MOVIE.swf [--frames N] [--size WxH]` and returns its exit code; returns
// -1 when the arguments do not ask for a benchmark (main goes on as usual). Needs the Qt
// application object. Blocks until the run is over.
int MaybeRunBench(int argc, char** argv);

} // namespace sonavel::swfrun

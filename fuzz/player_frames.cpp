// libFuzzer entry: a movie file played by the whole player for a few frames.
#include "fuzz/player_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sonavel::fuzz::FeedPlayer({data, size});
    return 0;
}

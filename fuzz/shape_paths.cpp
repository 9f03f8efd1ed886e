// libFuzzer entry: a shape, morph or font body (kind in the first byte) parsed and turned into paths.
#include "fuzz/shape_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sonavel::fuzz::FeedShapePaths({data, size});
    return 0;
}

// libFuzzer entry: a whole SWF file through the container and every tag parser.
#include "fuzz/swf_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sonavel::fuzz::FeedSwf({data, size});
    return 0;
}

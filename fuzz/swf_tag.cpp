// libFuzzer entry: one tag body (code and SWF version in the first three bytes) to its parser.
#include "fuzz/swf_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sonavel::fuzz::FeedSingleTag({data, size});
    return 0;
}

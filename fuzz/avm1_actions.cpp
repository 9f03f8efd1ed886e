// libFuzzer entry: action bytes (SWF version in the first byte) run by the AVM1 interpreter.
#include "fuzz/avm1_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sonavel::fuzz::FeedActions({data, size});
    return 0;
}

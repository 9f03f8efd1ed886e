// Every input a fuzz target once crashed, hung or ran out of memory on is kept in
// tests/fuzz_regressions/<target>/ and replayed here through the same entry the fuzzer uses.
// Under scripts/sanitize.sh the replay runs with ASan and UBSan, like the fuzzer did.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/shape_feed.h"
#include "fuzz/swf_feed.h"
#if __has_include("fuzz/avm1_feed.h")
#include "fuzz/avm1_feed.h"
// Set only when the header was found, so Feeds() names a target only if its function is there to
// compile.
#define SONAVEL_HAVE_AVM1_FEED 1
#endif
#if __has_include("fuzz/player_feed.h")
#include "fuzz/player_feed.h"
#define SONAVEL_HAVE_PLAYER_FEED 1
#endif

namespace fs = std::filesystem;

namespace {

using TFeed = std::function<void(std::span<const uint8_t>)>;

// Keys must equal the folder names under tests/fuzz_regressions, because the test looks its entry
// up by folder name.
const std::map<std::string, TFeed>& Feeds() {
    static const std::map<std::string, TFeed> feeds = {
        {"swf_container", sonavel::fuzz::FeedSwf},
        {"swf_tag", sonavel::fuzz::FeedSingleTag},
        {"shape_paths", sonavel::fuzz::FeedShapePaths},
#ifdef SONAVEL_HAVE_AVM1_FEED
        {"avm1_actions", sonavel::fuzz::FeedActions},
#endif
#ifdef SONAVEL_HAVE_PLAYER_FEED
        {"player_frames", [](std::span<const uint8_t> d) { sonavel::fuzz::FeedPlayer(d); }},
#endif
    };
    return feeds;
}

struct TCase {
    std::string Target;
    fs::path File;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TCase.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Target << "/" << c.File.filename().string(); }

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    fs::path root = fs::path(SONAVEL_SOURCE_DIR) / "tests" / "fuzz_regressions";
    // Iterating a missing directory would throw while the tests are being registered; an empty
    // list leaves the suite without tests instead.
    if (!fs::is_directory(root)) return cases;
    for (const auto& dir : fs::directory_iterator(root)) {
        if (!dir.is_directory()) continue;
        for (const auto& file : fs::directory_iterator(dir.path()))
            if (file.is_regular_file()) cases.push_back({dir.path().filename().string(), file.path()});
    }
    // Directory iteration order is unspecified; sorting by path keeps the test order the same
    // between runs.
    std::sort(cases.begin(), cases.end(), [](const TCase& a, const TCase& b) { return a.File < b.File; });
    return cases;
}

class FuzzRegression : public ::testing::TestWithParam<TCase> {};

// Nothing is checked after the call: returning from the feed is the pass.
TEST_P(FuzzRegression, ReplaysWithoutFault) {
    const TCase& c = GetParam();
    auto feed = Feeds().find(c.Target);
    // Must be fatal, since the end iterator is dereferenced below.
    ASSERT_NE(feed, Feeds().end()) << "no replay entry for fuzz target folder " << c.Target;
    std::ifstream in(c.File, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes, and an empty file gives an empty input.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    feed->second(bytes);
}

// GoogleTest accepts only letters, digits and underscores here, and no duplicates: "swf_tag" with
// "cut-1.bin" becomes "swf_tag_cut_1_bin", so "cut_1.bin" beside it would clash.
std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
    std::string name = info.param.Target + "_" + info.param.File.filename().string();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Without this, an empty case list would be reported as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);
INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, ::testing::ValuesIn(Cases()), CaseName);

} // namespace

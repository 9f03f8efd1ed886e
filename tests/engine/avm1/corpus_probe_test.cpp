// Runs corpus cases through the player with the ActionScript bridge and compares trace output.
// A measuring aid: it only runs when SONAVEL_AVM1_CORPUS names a folder of cases (or a file
// listing case folders); SONAVEL_AVM1_CORPUS_OUT receives the passing case paths.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/player/avm1_bridge.h"
#include "engine/player/player.h"

namespace fs = std::filesystem;
using namespace sonavel;

namespace {

// Holds what one case traces and whether it asked to quit. The test makes a fresh one per case and
// hands it over as both sinks, checks Quit before each frame, and compares Out with the expected
// text after the last frame.
class TCollect : public player::TTraceSink, public player::TFsCommandSink {
public:
    // The line end is added here because the comparison is exact, so expected text must end its
    // last line too.
    void Trace(const std::string& line) override { Out += line + "\n"; }
    void FsCommand(const std::string& command, const std::string&) override {
        if (command == "quit") Quit = true;
    }
    std::string Out;
    bool Quit = false;
};

// Reads in binary and drops a CR only right before an LF, so "a\r\nb\rc" becomes "a\nb\rc". A file
// that can't be opened gives empty text.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str(), out;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

// Searches the text instead of parsing TOML: "num_frames = 12" gives 12, and num_ticks is tried
// only when num_frames yields nothing. A value that doesn't start with a number gives 0, so no
// frame runs.
int FramesOf(const fs::path& toml) {
    std::string t = ReadText(toml);
    for (const char* key : {"num_frames", "num_ticks"}) {
        size_t k = t.find(key);
        if (k == std::string::npos) continue;
        size_t eq = t.find('=', k);
        if (eq != std::string::npos) return std::atoi(t.c_str() + eq + 1);
    }
    return 1;
}

} // namespace

TEST(Avm1CorpusProbe, Run) {
    const char* env = std::getenv("SONAVEL_AVM1_CORPUS");
    if (!env) GTEST_SKIP() << "set SONAVEL_AVM1_CORPUS to run";
    std::vector<fs::path> cases;
    fs::path root(env);
    if (fs::is_regular_file(root)) {
        std::ifstream in(root);
        std::string line;
        // Listed paths are relative to the corpus folder, as are those in the pass list, so a pass
        // list can serve as the next run's input.
        while (std::getline(in, line))
            if (!line.empty()) cases.push_back(fs::path(SONAVEL_CORPUS_DIR) / line);
    } else if (fs::exists(root / "test.swf")) {
        cases.push_back(root);
    } else {
        for (auto& e : fs::directory_iterator(root))
            if (fs::exists(e.path() / "test.swf") && fs::exists(e.path() / "output.txt")) cases.push_back(e.path());
        // Directory iteration has no set order; sorting keeps runs comparable.
        std::sort(cases.begin(), cases.end());
    }
    const char* outPath = std::getenv("SONAVEL_AVM1_CORPUS_OUT");
    std::ofstream passList;
    if (outPath) passList.open(outPath);
    bool verbose = std::getenv("SONAVEL_AVM1_CORPUS_VERBOSE") != nullptr;
    int pass = 0;
    for (auto& c : cases) {
        if (verbose) {
            std::printf("RUN %s\n", c.filename().c_str());
            // Flushed before the case runs, so a crash or hang still shows which case caused it.
            std::fflush(stdout);
        }
        // Declared before the player, which holds pointers to it through the services, so it is
        // destroyed after the player.
        TCollect sink;
        player::TPlayerServices services;
        services.Trace = &sink;
        services.FsCommands = &sink;
        services.MakeScriptHost = player::Avm1ScriptHostFactory();
        player::TPlayer p(services);
        auto r = p.LoadFile((c / "test.swf").string());
        int frames = FramesOf(c / "test.toml");
        if (r.Ok())
            for (int i = 0; i < frames && !sink.Quit; ++i) p.AdvanceFrame();
        std::string expected = ReadText(c / "output.txt");
        bool ok = sink.Out == expected;
        if (ok) {
            pass++;
            if (passList) passList << fs::relative(c, SONAVEL_CORPUS_DIR).string() << "\n";
        }
        if (verbose || cases.size() == 1) {
            std::printf("%s %s\n", ok ? "PASS" : "FAIL", c.filename().c_str());
            if (!ok && cases.size() == 1) {
                // The temporary stream closes at the end of this statement, so the file is
                // complete before the message names it.
                std::ofstream(std::string("/tmp/avm1_got.txt")) << sink.Out;
                std::printf("got %zu bytes, expected %zu (diff /tmp/avm1_got.txt)\n", sink.Out.size(), expected.size());
            }
        }
    }
    // The count is only printed: no expectation depends on it, so failing cases don't fail the
    // test.
    std::printf("corpus probe: %d / %zu pass\n", pass, cases.size());
}

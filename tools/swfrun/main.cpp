// swfrun: plays a SWF movie without a window.
//   swfrun MOVIE.swf --frames N [--png FILE] [--trace FILE]
//   swfrun --case DIR [--out DIR]
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/swfrun/bench_mode.h"
#include "tools/swfrun/case_runner.h"
#include "tools/swfrun/headless.h"

namespace {

// Returns 2 so that a bad command line can be told apart from a failed run, which gives 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: swfrun MOVIE.swf --frames N [--png FILE] [--trace FILE]\n"
                 "       swfrun --case DIR [--out DIR]\n");
    return 2;
}

int RunMovie(const std::string& movie, long frames, const std::string& png, const std::string& tracePath) {
    sonavel::swfrun::THeadlessPlayer headless;
    auto& p = headless.Player();
    auto loaded = p.LoadFile(movie);
    if (!loaded) {
        std::fprintf(stderr, "swfrun: %s\n", loaded.Error().Message.c_str());
        return 1;
    }
    // A quit request takes effect after the frame that made it has finished, and the picture and
    // trace are still written. With 0 frames the movie is drawn as loaded.
    for (long i = 0; i < frames; ++i) {
        p.AdvanceFrame();
        if (headless.FsCommands().QuitRequested) break;
    }
    if (!png.empty()) {
        // A stage beyond any real screen (a broken header) is drawn at a bounded size instead.
        constexpr int kMaxSide = 8192;
        // The lower bound matters too: a side of 0 is raised to 1. A 20000x600 stage is drawn at
        // 8192x600.
        int w = std::clamp(p.StageWidth(), 1, kMaxSide), h = std::clamp(p.StageHeight(), 1, kMaxSide);
        if (w != p.StageWidth() || h != p.StageHeight())
            std::fprintf(stderr, "swfrun: stage %dx%d drawn at %dx%d\n", p.StageWidth(), p.StageHeight(), w, h);
        QImage image = headless.Snapshot(w, h, true);
        if (!image.save(QString::fromStdString(png), "PNG")) {
            std::fprintf(stderr, "swfrun: cannot write %s\n", png.c_str());
            return 1;
        }
    }
    if (!tracePath.empty()) {
        std::ofstream out(tracePath, std::ios::binary);
        for (const auto& line : headless.Trace().Lines) out << line << "\n";
        // A file that could not be opened is also caught here, since the stream has been in a
        // failed state from the start.
        if (!out) {
            std::fprintf(stderr, "swfrun: cannot write %s\n", tracePath.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the QGuiApplication below, which picks its platform plugin while being
    // constructed. A value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        setenv("XDG_RUNTIME_DIR", "/tmp/sonavel-runtime", 1);
        std::system("mkdir -p -m 700 /tmp/sonavel-runtime");
    }
    QGuiApplication app(argc, argv);
    // A negative result means that no bench run was asked for, and the normal arguments are read.
    // Zero or more is the finished bench's exit code.
    if (int benchExit = sonavel::swfrun::MaybeRunBench(argc, argv); benchExit >= 0) return benchExit;

    std::string movie, caseDir, outDir, png, trace;
    // Stays -1 unless --frames is given, which lets the check before RunMovie tell a missing count
    // from 0.
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after an option and moves i onto it, so the loop does not read it as
        // an option itself. Returns false when the option is the last argument.
        auto next = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string value;
        if (a == "--frames") {
            if (!next(value)) return Usage();
            frames = std::strtol(value.c_str(), nullptr, 10);
        } else if (a == "--png") {
            if (!next(png)) return Usage();
        } else if (a == "--trace") {
            if (!next(trace)) return Usage();
        } else if (a == "--case") {
            if (!next(caseDir)) return Usage();
        } else if (a == "--out") {
            if (!next(outDir)) return Usage();
        } else if (!a.empty() && a[0] != '-' && movie.empty()) {
            movie = a;
        } else {
            return Usage();
        }
    }
    // A case folder takes precedence: a movie, frame count, picture or trace path given along with
    // it is ignored.
    if (!caseDir.empty()) {
        if (outDir.empty()) outDir = sonavel::swfrun::DefaultOutDir(caseDir, argv[0]);
        auto outcome = sonavel::swfrun::RunCase(caseDir, outDir);
        if (outcome.Pass) std::printf("PASS %s\n", caseDir.c_str());
        else {
            // One line per case: line breaks in a reason (a multi-line trace) are shown escaped.
            std::string why;
            for (char c : outcome.Why) why += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
            std::printf("FAIL %s: %s\n", caseDir.c_str(), why.c_str());
        }
        std::fflush(stdout);
        // The exit code repeats the verdict, so a script need not read the printed line.
        return outcome.Pass ? 0 : 1;
    }
    // Playing a movie needs both its path and a frame count of 0 or more.
    if (movie.empty() || frames < 0) return Usage();
    return RunMovie(movie, frames, png, trace);
}

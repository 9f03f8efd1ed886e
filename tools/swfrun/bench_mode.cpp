/*
 * Measures how quickly a movie loads, draws its first frame and then keeps playing, and prints the
 * figures with memory use. It loads the movie repeatedly in new players that share one set of
 * services, keeps the last player, and runs that one on for the requested number of frames. Each
 * playing step is timed as advance plus draw, without waiting for the movie's frame rate.
 */
#include "tools/swfrun/bench_mode.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/player/player.h"
#include "platform/gui/qpainter_backend.h"
#include "platform/gui/qt_device_fonts.h"
#include "platform/gui/qt_image_decoder.h"

namespace sonavel::swfrun {

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// Linux gives ru_maxrss in kilobytes, so one division yields megabytes.
double PeakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The second field of statm counts resident pages. With 4096-byte pages, 2560 of them are 10240
// KB, or 10 MB.
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024.0) / 1024.0;
}

// Counts trace lines and drops their text, so printing or storing them adds nothing to the
// measured times.
class TDiscardTrace final : public player::TTraceSink {
public:
    void Trace(const std::string&) override { ++Lines; }
    long Lines = 0;
};

int Usage() {
    std::fprintf(stderr, "usage: swfrun --bench MOVIE.swf [--frames N] [--size WxH] [--repeat R]\n");
    return 2;
}

} // namespace

int MaybeRunBench(int argc, char** argv) {
    std::string movie;
    long frames = 300;
    int width = 535, height = 443;
    long repeat = 5;
    bool bench = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--bench") {
            bench = true;
            // The movie may follow --bench directly or stand elsewhere by itself. A word starting
            // with '-' is left for the next turn as an option.
            if (hasValue && argv[i + 1][0] != '-') movie = argv[++i];
        } else if (a == "--frames" && hasValue) {
            frames = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--repeat" && hasValue) {
            repeat = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return Usage();
        } else if (!a.empty() && a[0] != '-' && movie.empty()) {
            movie = a;
        }
    }
    // Tested before the value checks, so an ordinary command line without a movie is passed back
    // to the caller instead of getting the benchmark's usage text.
    if (!bench) return -1;
    if (movie.empty() || frames < 1 || width < 1 || height < 1 || repeat < 1) return Usage();

    // The services hold plain pointers to these objects, so they are declared before the players
    // and destroyed after them.
    platform::TQtImageDecoder images;
    platform::TQtDeviceFonts fonts;
    platform::TQPainterBackend backend;
    TDiscardTrace trace;
    player::TPlayerServices services;
    services.Images = &images;
    services.Fonts = &fonts;
    services.Trace = &trace;
    render::TFrameOptions options; // quality "High": antialiased, smoothed bitmaps
    double residentBefore = ResidentMb();

    // The first frame as a person sees it: read and parse the file, enter frame 1, draw it. The
    // first time in a fresh process (fonts, image plug-ins and caches still cold), then again
    // `repeat` times as a lesson switch in a running program would.
    std::vector<double> firsts;
    double loadMs = 0;
    std::unique_ptr<player::TPlayer> kept;
    // Runs repeat + 1 times: with 5, one cold load and five warm ones. As repeat is at least 1,
    // the warm list is never empty.
    for (long r = 0; r <= repeat; ++r) {
        auto start = TClock::now();
        auto p = std::make_unique<player::TPlayer>(services);
        auto loaded = p->LoadFile(movie);
        if (!loaded) {
            std::fprintf(stderr, "swfrun: %s\n", loaded.Error().Message.c_str());
            return 1;
        }
        if (r == 0) loadMs = MsSince(start);
        p->AdvanceFrame();
        p->Render(backend, width, height, movie::TScaleMode::smShowAll, options);
        firsts.push_back(MsSince(start));
        // Replacing the previous player happens after the time was taken, so its destruction is
        // not counted.
        kept = std::move(p);
    }
    player::TPlayer& p = *kept;
    double coldMs = firsts.front();
    std::vector<double> warm(firsts.begin() + 1, firsts.end());
    std::sort(warm.begin(), warm.end());

    // Then frame after frame as the widget's timer would run them: advance, draw.
    std::vector<double> times;
    times.reserve(size_t(frames));
    for (long i = 0; i < frames; ++i) {
        auto t = TClock::now();
        p.AdvanceFrame();
        p.Render(backend, width, height, movie::TScaleMode::smShowAll, options);
        times.push_back(MsSince(t));
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // For 300 frames this is entry 150 and the 95th percentile is entry 285, counting from 0. An
    // even count takes the upper of the two middle values.
    double median = sorted[sorted.size() / 2];
    double p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    double worst = sorted.back();
    double total = 0;
    for (double t : times) total += t;

    std::printf("movie: %s\n", movie.c_str());
    std::printf("stage: %dx%d px, %.2f fps, drawn at %dx%d\n", p.StageWidth(), p.StageHeight(),
                p.Movie() ? p.Movie()->FrameRate() : 0.0, width, height);
    std::printf("first frame: %.2f ms cold (load %.2f ms); again: median %.2f ms, worst %.2f ms of %ld\n", coldMs,
                loadMs, warm[warm.size() / 2], warm.back(), repeat);
    std::printf("frames: %ld, median %.3f ms, 95th percentile %.3f ms, worst %.3f ms, mean %.3f ms\n", frames,
                median, p95, worst, total / double(frames));
    // Milliseconds per frame times frames per second is busy milliseconds per second, and dividing
    // by 10 makes that a percentage: 4 ms at 25 fps is 100 ms, or 10%.
    std::printf("cpu at the movie's rate: %.1f%% of one core (mean frame time x frame rate)\n",
                p.Movie() ? total / double(frames) * p.Movie()->FrameRate() / 10.0 : 0.0);
    std::printf("peak resident: %.1f MB (%.1f MB before loading, %.1f MB now)\n", PeakResidentMb(), residentBefore,
                ResidentMb());
    std::fflush(stdout);
    return 0;
}

} // namespace sonavel::swfrun

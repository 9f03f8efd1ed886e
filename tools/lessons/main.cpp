// lesson_builder: writes the sample course's fifteen lesson movies into a lesson folder.
//   lesson_builder --out DIR [--cache DIR] [--espeak PATH] [--latin-font FILE] [--chinese-font FILE]
// The same inputs give the same bytes on every run.

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "tools/lessons/course_text.h"
#include "tools/lessons/lesson_movie.h"

using namespace sonavel::lessons;

// Runs in a fixed order: options, environment, Qt, speech for the whole course, then one movie
// file per lesson. Exit status is 2 for bad usage, 1 for an unreadable Latin font or a failed
// write, and 0 otherwise. Prepare's result is not tested, so a missing espeak-ng does not stop the
// build.
int main(int argc, char** argv) {
    std::string out, cache, espeak = "/usr/bin/espeak-ng";
    TFontFiles fonts{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                     "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--out")
            out = v;
        else if (a == "--cache")
            cache = v;
        else if (a == "--espeak")
            espeak = v;
        else if (a == "--latin-font")
            fonts.Latin = v;
        else if (a == "--chinese-font")
            fonts.Chinese = v;
        else {
            std::fprintf(stderr, "lesson_builder: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr,
                     "usage: lesson_builder --out DIR [--cache DIR] [--espeak PATH] [--latin-font FILE] "
                     "[--chinese-font FILE]\n");
        return 2;
    }
    // The default cache sits beside the output folder: "--out build/lessons" gives
    // build/speech-cache.
    if (cache.empty()) cache = out + "/../speech-cache";
    // Qt picks its platform plug-in when the application object is built, so this must come first.
    // "offscreen" needs no display, and a value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifndef _WIN32
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder; a build has none, so the builder makes its own.
        std::filesystem::path runtime =
            std::filesystem::temp_directory_path() / ("lesson-builder-runtime-" + std::to_string(getuid()));
        // The error_code overloads report failure without throwing, so a folder that cannot be
        // made or restricted does not end the build here.
        std::error_code error;
        std::filesystem::create_directories(runtime, error);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, error);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    }
#endif
    QGuiApplication app(argc, argv); // QRawFont needs the platform's font support

    auto start = std::chrono::steady_clock::now();
    // Comes before TSpeech, whose constructor creates the cache folder: the default cache path
    // runs through the output folder and "..".
    std::filesystem::create_directories(out);
    TSpeech speech(espeak, cache);
    // The texts of all lessons go to Prepare in one call so that it can run them side by side.
    // Repeats between lessons do no harm, since Prepare drops them.
    std::vector<std::string> texts;
    for (const auto& l : Course()) {
        auto t = SpokenTexts(l);
        texts.insert(texts.end(), t.begin(), t.end());
    }
    speech.Prepare(texts);

    size_t total = 0;
    for (const auto& lesson : Course()) {
        TEmbeddedFont probe(fonts.Latin, "");
        if (!probe.Valid()) {
            std::fprintf(stderr, "lesson_builder: cannot read the font %s\n", fonts.Latin.c_str());
            return 1;
        }
        sonavel::swfwriter::TBytes bytes = BuildLessonMovie(lesson, speech, fonts);
        std::string path = out + "/" + lesson.FileName;
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A failed open leaves the stream in a failed state too, so this one test covers both
        // opening and writing.
        if (!f) {
            std::fprintf(stderr, "lesson_builder: cannot write %s\n", path.c_str());
            return 1;
        }
        total += bytes.size();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("lesson_builder: %zu lessons, %zu bytes, %.1f s\n", Course().size(), total, seconds);
    return 0;
}

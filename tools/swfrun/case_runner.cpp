/*
 * Runs one recorded case: plays its test.swf without a window as test.toml directs, and compares
 * pictures and trace output with the files stored beside it. RunCase hands the work to TCaseRun,
 * which sets up fonts and options, loads the movie, then steps through it, feeding input and
 * taking pictures as their triggers come up. Setup errors end the case at once, while mismatches
 * are collected and reported together at the end. Actual and expected results are written to the
 * output folder for inspection.
 */
#include "tools/swfrun/case_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/swfrun/headless.h"
#include "tools/swfrun/image_compare.h"
#include "tools/swfrun/toml_lite.h"
#include "tools/swfrun/trace_compare.h"

namespace sonavel::swfrun {

namespace {

// A case that asks for more than this is cut short (a broken test.toml must not hang the run).
constexpr long kMaxSteps = 100000;

// One picture to check and the moment to take it. Done is set when the picture is taken, whether
// or not it matches, so each is taken at most once.
struct TComparison {
    std::string Name;
    enum { trLastFrame, trFrame, trFsCommand } Trigger = trLastFrame;
    long Frame = 0;
    std::vector<TImageCheck> Checks;
    bool Done = false;
};

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// The case's own fonts ([fonts.*]: files beside test.swf) and the faces [default_fonts] names
// for "sans", "serif" and "typewriter".
void UseCaseFonts(const std::string& dir, const TTomlValue& root, platform::TQtDeviceFonts& fonts) {
    if (const TTomlValue* files = root.Get("fonts"); files && files->Kind == TTomlValue::tkTable)
        for (const auto& [key, font] : files->Table)
            if (auto path = font.StringAt("path"); path && path->find("..") == std::string::npos)
                fonts.AddFontFile(dir + "/" + *path);
    if (const TTomlValue* d = root.Get("default_fonts"); d && d->Kind == TTomlValue::tkTable)
        for (const auto& [generic, list] : d->Table)
            if (list.Kind == TTomlValue::tkArray && !list.Array.empty() && list.Array[0].Kind == TTomlValue::tkString)
                fonts.SetGenericFamily(generic, list.Array[0].String);
    // A case recorded with the player's default font (with_default_font, no faces of its own)
    // was drawn in Noto Sans: every device face stands for it when it is installed.
    const TTomlValue* options = root.Get("player_options");
    if (options && options->BoolAt("with_default_font").value_or(false) && !root.Get("default_fonts") &&
        fonts.HasFamily("Noto Sans"))
        for (const char* generic : {"sans", "serif", "typewriter"}) fonts.SetGenericFamily(generic, "Noto Sans");
}

// Without an [image_comparisons] table the list is empty and the case rests on its trace. A number
// as trigger means that step, "fs_command" means a capture asked for by the movie, and anything
// else means the last frame.
std::vector<TComparison> ReadComparisons(const TTomlValue& root) {
    std::vector<TComparison> out;
    const TTomlValue* table = root.Get("image_comparisons");
    if (!table || table->Kind != TTomlValue::tkTable) return out;
    for (const auto& [name, spec] : table->Table) {
        TComparison c;
        c.Name = name;
        if (const TTomlValue* t = spec.Get("trigger")) {
            if (t->Kind == TTomlValue::tkNumber) {
                c.Trigger = TComparison::trFrame;
                c.Frame = long(t->Number);
            } else if (t->Kind == TTomlValue::tkString && t->String == "fs_command") {
                c.Trigger = TComparison::trFsCommand;
            }
        }
        // The limits written directly on the comparison apply only when it has no usable list of
        // checks. Entries in a list do not inherit them: a tolerance left out there is 0.
        TImageCheck base;
        base.Tolerance = int(spec.NumberAt("tolerance").value_or(0));
        base.MaxOutliers = long(spec.NumberAt("max_outliers").value_or(0));
        const TTomlValue* checks = spec.Get("checks");
        if (checks && checks->Kind == TTomlValue::tkArray && !checks->Array.empty()) {
            for (const TTomlValue& ch : checks->Array) {
                TImageCheck k;
                k.Tolerance = int(ch.NumberAt("tolerance").value_or(0));
                k.MaxOutliers = long(ch.NumberAt("max_outliers").value_or(0));
                c.Checks.push_back(k);
            }
        } else {
            c.Checks.push_back(base);
        }
        out.push_back(std::move(c));
    }
    return out;
}

// Meant for a single Run, since FProblems gathers over the object's life and is not cleared.
class TCaseRun {
public:
    TCaseRun(const std::string& dir, const std::string& out) : FDir(dir), FOut(out) {}

    TCaseOutcome Run() {
        std::string text, error;
        if (!ReadText(FDir + "/test.toml", text)) return Fail("no test.toml");
        TTomlValue root;
        if (!ParseToml(text, root, error)) return Fail("test.toml: " + error);
        QDir().mkpath(QString::fromStdString(FOut));

        const TTomlValue* options = root.Get("player_options");
        int version = 32;
        bool antialias = true;
        int viewW = 0, viewH = 0;
        if (options) {
            version = int(options->NumberAt("version").value_or(32));
            if (const TTomlValue* r = options->Get("with_renderer"))
                if (auto q = r->StringAt("quality")) antialias = *q != "low";
            if (const TTomlValue* v = options->Get("viewport_dimensions")) {
                viewW = int(v->NumberAt("width").value_or(0));
                viewH = int(v->NumberAt("height").value_or(0));
            }
        }
        auto ticks = root.NumberAt("num_ticks");
        auto frames = root.NumberAt("num_frames");
        // num_ticks wins over num_frames, and with neither the movie runs one step. The clamp also
        // turns a 0 into one step.
        long steps = long(ticks ? *ticks : frames ? *frames : 1);
        steps = std::clamp(steps, 1L, kMaxSteps);

        THeadlessPlayer headless(version);
        // Fonts and fetch logging are set before LoadFile so that they are in place from the start
        // of the movie.
        UseCaseFonts(FDir, root, headless.Fonts());
        headless.Urls().Logging = root.BoolAt("log_fetch").value_or(false);
        player::TPlayer& p = headless.Player();
        auto loaded = p.LoadFile(FDir + "/test.swf");
        if (!loaded) return Fail("cannot load test.swf: " + loaded.Error().Message);
        // The fallback is the movie's own frame interval, which is why this is read after loading.
        double tickMs = root.NumberAt("tick_rate").value_or(p.FrameIntervalMs());
        // A viewport size counts only if positive, each side by itself, and otherwise the stage
        // size is used. The clamp keeps a snapshot between 1 and 8192 pixels a side.
        int width = viewW > 0 ? viewW : p.StageWidth();
        int height = viewH > 0 ? viewH : p.StageHeight();
        width = std::clamp(width, 1, 8192);
        height = std::clamp(height, 1, 8192);

        std::vector<TComparison> comparisons = ReadComparisons(root);
        auto feeder = MakeInputFeeder(FDir, width, height);
        for (long step = 1; step <= steps; ++step) {
            // With num_ticks the player is given elapsed time and works from that; with num_frames
            // each step advances by frame.
            if (ticks) p.Tick(tickMs);
            else p.AdvanceFrame();
            // Input goes in after the frame and before the pictures, so a picture for step 5 is
            // taken with the input of step 5 already delivered.
            feeder->AfterFrame(uint32_t(step), p);
            for (auto& c : comparisons)
                if (!c.Done && c.Trigger == TComparison::trFrame && c.Frame == step) Compare(c, headless, width, height, antialias);
            auto& fs = headless.FsCommands();
            // A capture is matched to a comparison by name. The list is emptied after each step so
            // that a request is not looked at again in the next one.
            for (const std::string& name : fs.Captures)
                for (auto& c : comparisons)
                    if (!c.Done && c.Trigger == TComparison::trFsCommand && c.Name == name)
                        Compare(c, headless, width, height, antialias);
            fs.Captures.clear();
            // Quitting ends the steps but not the checks: last-frame pictures are still taken,
            // from the state at that point.
            if (fs.QuitRequested) break;
        }
        for (auto& c : comparisons)
            if (!c.Done && c.Trigger == TComparison::trLastFrame) Compare(c, headless, width, height, antialias);
        // Catches a comparison whose moment did not come, such as a trigger of 50 in a run of 30
        // steps. Without this it would pass unnoticed.
        for (auto& c : comparisons)
            if (!c.Done) Problem(c.Name + ": never triggered");

        // Trace.
        std::ofstream(FOut + "/trace.txt", std::ios::binary) << Join(headless.Trace().Lines);
        std::string expectedTrace;
        // A case without output.txt is judged by its pictures alone.
        if (ReadText(FDir + "/output.txt", expectedTrace)) {
            std::ofstream(FOut + "/output.expected.txt", std::ios::binary) << expectedTrace;
            // Joining and splitting again makes a trace entry that contains line breaks count as
            // several lines, just as it does in the expected file.
            std::string diff = CompareTrace(SplitLines(Join(headless.Trace().Lines)), SplitLines(expectedTrace), root.Get("approximations"));
            if (!diff.empty()) Problem(diff);
        }
        // Shows the first problem and counts the others: three problems give the first text
        // followed by "(and 2 more)".
        if (!FProblems.empty()) return Fail(FProblems.front() + (FProblems.size() > 1 ? " (and " + std::to_string(FProblems.size() - 1) + " more)" : ""));
        return {true, {}};
    }

private:
    static std::string Join(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
    TCaseOutcome Fail(const std::string& why) { return {false, why}; }
    void Problem(const std::string& p) { FProblems.push_back(p); }

    void Compare(TComparison& c, THeadlessPlayer& headless, int width, int height, bool antialias) {
        // Set before anything can fail, so a missing expected picture is reported once and not
        // again as never triggered.
        c.Done = true;
        QImage actual = headless.Snapshot(width, height, antialias);
        QString base = QString::fromStdString(FOut + "/" + c.Name);
        // Saved before the expected picture is looked for, so a case that lacks one still leaves
        // its result behind.
        actual.save(base + ".actual.png");
        QString expectedPath = QString::fromStdString(FDir + "/" + c.Name + ".expected.png");
        QImage expected(expectedPath);
        if (expected.isNull()) {
            Problem(c.Name + ": no expected picture");
            return;
        }
        // QFile::copy does not overwrite, so a copy from an earlier run has to be removed first.
        QFile::remove(base + ".expected.png");
        QFile::copy(expectedPath, base + ".expected.png");
        // Every check must pass. The first that fails ends the comparison, and the difference
        // picture is drawn with that check's tolerance.
        for (const TImageCheck& check : c.Checks) {
            TCompareResult r = CompareImages(actual, expected, check);
            if (!r.Pass) {
                DifferenceImage(actual, expected, check.Tolerance).save(base + ".difference.png");
                Problem(c.Name + ": " + r.Why);
                return;
            }
        }
    }

    std::string FDir, FOut;
    std::vector<std::string> FProblems;
};

} // namespace

// Slashes at the end are dropped, so "cases/a/" is run as "cases/a", while a lone "/" is kept.
TCaseOutcome RunCase(const std::string& caseDir, const std::string& outDir) {
    std::string dir = caseDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return TCaseRun(dir, outDir).Run();
}

// Mirrors the case's place below the last "/corpus/" in its path (8 characters, hence the offset),
// or uses just the folder name if there is none. A "bin" folder around the executable is stepped
// out of: /src/corpus/text/a with /build/bin/swfrun gives /build/corpus-out/text/a.
std::string DefaultOutDir(const std::string& caseDir, const std::string& executablePath) {
    QString dir = QFileInfo(QString::fromStdString(caseDir)).absoluteFilePath();
    QString name = QFileInfo(dir).fileName();
    int at = dir.lastIndexOf("/corpus/");
    if (at >= 0) name = dir.mid(at + 8);
    QString build = QFileInfo(QString::fromStdString(executablePath)).absoluteDir().absolutePath();
    if (QFileInfo(build).fileName() == "bin") build = QFileInfo(build).absolutePath();
    return (build + "/corpus-out/" + name).toStdString();
}

} // namespace sonavel::swfrun

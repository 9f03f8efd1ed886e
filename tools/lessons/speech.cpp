/*
 * Turns each text into a WAV file by running espeak-ng, then reads it back as trimmed, levelled
 * samples for a movie. The two halves meet through the cache folder: Prepare writes files under a
 * name hashed from the text, and Samples works out the same name, so a new text needs Prepare
 * first. A text with no readable file yields a tone instead of an error. Samples also keeps what
 * it has loaded in memory for later calls.
 */
#include "tools/lessons/speech.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace sonavel::lessons {

namespace {

// Works byte by byte and depends on nothing but the string, so a text keeps its cache name from
// run to run. The unsigned char stops UTF-8 bytes above 127 from being sign-extended, and the
// 64-bit product simply wraps.
uint64_t Fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Voice and speed are part of the cache name as well as the command line, so changing either one
// makes new files instead of reusing old speech.
const char* kVoice = "en-us";
const char* kWordsPerMinute = "135";

// 16-bit PCM from a RIFF WAV file, first channel only; empty if the file is not such a WAV.
std::vector<int16_t> ReadWav(const std::string& path, int& rate) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return out;
    auto u32 = [&](size_t at) {
        return uint32_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24));
    };
    auto u16 = [&](size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); };
    int channels = 1, bits = 16;
    size_t at = 12;
    // Requiring the 8 header bytes to be present also keeps body within the buffer, so the
    // subtraction that limits size cannot wrap below zero.
    while (at + 8 <= b.size()) {
        std::string id(b.begin() + at, b.begin() + at + 4);
        size_t size = u32(at + 4);
        size_t body = at + 8;
        // espeak-ng writing to a pipe leaves the sizes at their maximum; take what is there.
        size = std::min(size, b.size() - body);
        // The format has to be read before the data chunk, because the loop stops at the data.
        // Without it the defaults stand: one channel, 16 bits and the caller's rate.
        if (id == "fmt " && size >= 16) {
            channels = std::max<int>(1, u16(body + 2));
            rate = int(u32(body + 4));
            bits = u16(body + 14);
        } else if (id == "data" && bits == 16) {
            // Steps one whole frame at a time: 4 bytes for stereo, of which the first 2 are kept.
            // An incomplete frame at the end is left out.
            for (size_t i = body; i + 2 * channels <= body + size; i += 2 * channels)
                out.push_back(int16_t(u16(i)));
            break;
        }
        // RIFF chunks are padded to an even length, so a 5-byte body is followed by one filler
        // byte.
        at = body + size + (size & 1);
    }
    return out;
}

// At either end the missing neighbour is replaced by the sample itself. For example {0, 100, 200,
// 100} becomes {25, 150}: (0 + 0 + 100) / 4 and (100 + 400 + 100) / 4.
std::vector<int16_t> Halve(const std::vector<int16_t>& in) {
    // A [1 2 1] low-pass before dropping every other sample keeps the upper band from folding back.
    std::vector<int16_t> out;
    out.reserve(in.size() / 2 + 1);
    for (size_t i = 0; i < in.size(); i += 2) {
        int a = i > 0 ? in[i - 1] : in[i], c = i + 1 < in.size() ? in[i + 1] : in[i];
        out.push_back(int16_t((a + 2 * in[i] + c) / 4));
    }
    return out;
}

// Keeps 220 samples (11025 / 50) around the loud part so soft starts and endings are not clipped:
// sound from 1000 to 5000 is cut to 780 to 5220. If nothing reaches the threshold, up to the last
// 220 samples remain.
std::vector<int16_t> Trim(std::vector<int16_t> s) {
    const int threshold = 300;
    size_t first = 0, last = s.size();
    while (first < s.size() && std::abs(s[first]) < threshold)
        ++first;
    while (last > first && std::abs(s[last - 1]) < threshold)
        --last;
    size_t margin = kSpeechRate / 50; // 20 ms
    first = first > margin ? first - margin : 0;
    last = std::min(s.size(), last + margin);
    return std::vector<int16_t>(s.begin() + long(first), s.begin() + long(last));
}

std::vector<int16_t> Normalise(std::vector<int16_t> s) {
    // Starting at 1 avoids a division by zero on pure silence. Peaks are brought to 26000 from
    // both sides: 13000 is doubled, 32767 is lowered.
    int peak = 1;
    for (int16_t v : s)
        peak = std::max(peak, std::abs(int(v)));
    const int target = 26000;
    for (auto& v : s)
        v = int16_t(std::clamp(int(int64_t(v) * target / peak), -32768, 32767));
    return s;
}

std::vector<int16_t> Tone() {
    std::vector<int16_t> s(kSpeechRate / 3);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(8000 * std::sin(2 * 3.14159265358979 * 660 * i / kSpeechRate));
    return s;
}

} // namespace

TSpeech::TSpeech(std::string espeakPath, std::string cacheDir)
    : FEspeak(std::move(espeakPath)), FCache(std::move(cacheDir)) {
    std::filesystem::create_directories(FCache);
}

std::string TSpeech::WavPath(const std::string& text) const {
    char name[40];
    std::snprintf(name, sizeof name, "%016llx.wav",
                  (unsigned long long)Fnv1a(std::string(kVoice) + "/" + kWordsPerMinute + "/" + text));
    return FCache + "/" + name;
}

bool TSpeech::Prepare(const std::vector<std::string>& texts) {
    // The set drops repeated texts, so no two processes write the same ".part" file.
    std::set<std::string> todo;
    for (const auto& t : texts)
        if (!std::filesystem::exists(WavPath(t))) todo.insert(t);
    auto finish = [&](const std::string& text, bool ok) {
        std::error_code error;
        // The final name appears only after a successful run. A half-written file under that name
        // would pass the exists test above and be reused on later runs.
        if (ok) std::filesystem::rename(WavPath(text) + ".part", WavPath(text), error);
        if (!ok || error) FAvailable = false;
    };
    auto arguments = [&](const std::string& text) {
        return std::vector<std::string>{
            FEspeak, "-v", kVoice, "-s", kWordsPerMinute, "-w", WavPath(text) + ".part", text};
    };
#ifdef _WIN32
    // One at a time through the shell; the texts hold no quotes.
    for (const auto& text : todo) {
        std::string command;
        for (const auto& a : arguments(text))
            command += "\"" + a + "\" ";
        // cmd strips the outermost pair of quotes from such a line, so the whole command gets an
        // extra pair to keep those around each argument.
        finish(text, std::system(("\"" + command + "\"").c_str()) == 0);
        if (!FAvailable) break;
    }
#else
    // Several at a time: each run is a separate process writing its own file.
    std::map<pid_t, std::string> running;
    auto reap = [&]() {
        int status = 0;
        pid_t pid = waitpid(-1, &status, 0);
        if (pid <= 0) { // no child left to wait for: what is still listed never finished
            for (const auto& [p, text] : running)
                finish(text, false);
            running.clear();
            return;
        }
        auto it = running.find(pid);
        // waitpid(-1) reports any child of the process, so one that was not started here is
        // ignored.
        if (it == running.end()) return;
        finish(it->second, WIFEXITED(status) && WEXITSTATUS(status) == 0);
        running.erase(it);
    };
    for (const auto& text : todo) {
        while (running.size() >= 8)
            reap();
        std::vector<std::string> args = arguments(text);
        // These pointers lead into args, which must stay alive and unchanged until posix_spawn
        // returns.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        // posix_spawn does not search PATH, so FEspeak must be a path. A failure stops further
        // starts, but the loop below still collects the processes already running.
        if (posix_spawn(&pid, FEspeak.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            FAvailable = false;
            break;
        }
        running[pid] = text;
    }
    while (!running.empty())
        reap();
#endif
    if (!FAvailable)
        std::fprintf(
            stderr,
            "lesson_builder: could not run espeak-ng (%s); the lessons get a tone instead of speech\n",
            FEspeak.c_str());
    return FAvailable;
}

std::vector<int16_t> TSpeech::Samples(const std::string& text) {
    auto it = FLoaded.find(text);
    if (it != FLoaded.end()) return it->second;
    int rate = 22050;
    std::vector<int16_t> s = ReadWav(WavPath(text), rate);
    // The tone is chosen text by text from what the file holds, without asking FAvailable, so
    // speech already cached is still used after a failed Prepare.
    if (s.empty()) {
        s = Tone();
    } else {
        // The limit is 16537, so 44100 is halved twice and 22050 once, both ending at 11025.
        while (rate > kSpeechRate * 3 / 2) {
            s = Halve(s);
            rate /= 2;
        }
        s = Normalise(Trim(std::move(s)));
    }
    FLoaded[text] = s;
    return s;
}

} // namespace sonavel::lessons

#pragma once
// Speech for the lessons: espeak-ng (an American English voice) writes a WAV per text into a
// cache folder; the builder reads it back as 11025 Hz mono 16-bit samples with the silence at both
// ends trimmed. espeak-ng's output depends only on its input, so the movies stay the same from
// run to run.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sonavel::lessons {

constexpr int kSpeechRate = 11025;

class TSpeech {
public:
    TSpeech(std::string espeakPath, std::string cacheDir);

    // Runs espeak-ng for every text not yet in the cache, several at a time. Returns false (with
    // a message on stderr) if espeak-ng could not be run; Samples() then gives a short tone.
    bool Prepare(const std::vector<std::string>& texts);
    // The samples of one prepared text.
    std::vector<int16_t> Samples(const std::string& text);

private:
    std::string WavPath(const std::string& text) const;
    std::string FEspeak, FCache;
    bool FAvailable = true;
    std::map<std::string, std::vector<int16_t>> FLoaded;
};

} // namespace sonavel::lessons

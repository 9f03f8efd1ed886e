/*
 * Synthesizes short sounds as 16-bit mono samples by summing decaying sine notes and, for the
 * click, a burst of decaying noise. Each public function is just a table of notes handed to one
 * renderer, which works sample by sample and keeps no state between calls.
 */
#include "platform/cue_sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonavel {

namespace {

constexpr int Rate = 44100;

// Start counts from the beginning of the sound, and notes may overlap, in which case they add up.
struct TNote {
    double Start, Length, Frequency, Level, Decay; // seconds, seconds, Hz, 0-1, 1/s
};

TPcmSound Render(double seconds, std::initializer_list<TNote> notes, double noiseLevel = 0,
                 double noiseDecay = 0) {
    TPcmSound sound;
    sound.Format = sfS16;
    sound.Rate = Rate;
    sound.Channels = 1;
    const int frames = static_cast<int>(seconds * Rate);
    sound.Data.resize(static_cast<size_t>(frames) * 2);
    // The fixed seed makes the noise identical on every call.
    uint32_t noise = 0x12345678u;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / Rate;
        double v = 0;
        for (const TNote& n : notes) {
            // Time within the note drives phase and decay, so each note starts at a zero crossing
            // and at full level.
            const double local = t - n.Start;
            if (local < 0 || local >= n.Length) continue;
            // A 3 ms ramp at both ends keeps the edges from clicking.
            const double ramp = std::min({1.0, local / 0.003, (n.Length - local) / 0.003});
            v += n.Level * ramp * std::exp(-n.Decay * local) *
                 std::sin(2 * std::numbers::pi * n.Frequency * local);
        }
        if (noiseLevel > 0) {
            noise = noise * 1664525u + 1013904223u;
            const double white = double(noise >> 8) / double(1u << 24) * 2 - 1;
            const double ramp = std::min(1.0, (seconds - t) / 0.003);
            v += noiseLevel * ramp * std::exp(-noiseDecay * t) * white;
        }
        // Clamping first makes loud sums clip rather than wrap around. A value of 0.5 becomes
        // 16000, stored low byte first as 80 3E hex.
        const auto s = static_cast<int16_t>(std::clamp(v, -1.0, 1.0) * 32000);
        sound.Data[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(s & 0xFF);
        sound.Data[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
    return sound;
}

} // namespace

TPcmSound DefaultAlertSound() {
    return Render(0.2, {{0, 0.09, 880, 0.35, 8}, {0.1, 0.1, 660, 0.35, 8}});
}

TPcmSound ClickSound() {
    // The levels sum to 1.15, so the clamp bounds any peak above 1.
    return Render(0.06, {{0, 0.06, 1800, 0.5, 90}, {0, 0.06, 600, 0.3, 60}}, 0.35, 120);
}

TPcmSound ClosingChime() {
    return Render(0.7, {{0, 0.35, 987.77, 0.4, 6},
                        {0, 0.35, 1975.5, 0.1, 10},
                        {0.3, 0.4, 659.25, 0.45, 5},
                        {0.3, 0.4, 1318.5, 0.1, 9}});
}

} // namespace sonavel

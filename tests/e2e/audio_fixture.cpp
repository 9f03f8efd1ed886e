// Writes the lesson movie of the sound end-to-end test:
//   audio_fixture <out.swf> <stream.mp3> <event.raw> [frames-with-stream [frames]]
// An MP3 stream sound (the frames of `stream.mp3`, 44.1 kHz, spread over the first 60 frames as
// a stream is) and, at frame 30, an event sound made of `event.raw` (44.1 kHz stereo s16le).
// The movie runs at 12 frames per second for 84 frames and then stops, so nothing repeats; its
// rectangle moves 2 pixels to the right each frame, so a screenshot tells how far it has got.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/swfwriter/swfwriter.h"

using namespace sonavel::swfwriter;

namespace {

constexpr int KRate = 44100, KFps = 12, KSamplesPerFrame = KRate / KFps;
// What an MP3 encoder and decoder delay the sound by (576 + 529 samples).
constexpr int KLatency = 1105;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The MPEG-1 layer III frames of a file (without ID3 or other leading bytes).
std::vector<std::vector<uint8_t>> Mp3Frames(const std::vector<uint8_t>& file) {
    static const int bitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    std::vector<std::vector<uint8_t>> frames;
    size_t at = 0;
    while (at + 4 <= file.size()) {
        const uint8_t* h = &file[at];
        bool sync = h[0] == 0xFF && (h[1] & 0xFE) == 0xFA; // MPEG-1, layer III
        int bitrate = bitrates[h[2] >> 4], rate = rates[(h[2] >> 2) & 3];
        if (!sync || !bitrate || !rate) {
            ++at;
            continue;
        }
        size_t length = size_t(144 * bitrate * 1000 / rate + ((h[2] >> 1) & 1));
        if (at + length > file.size()) break;
        frames.emplace_back(file.begin() + long(at), file.begin() + long(at + length));
        at += length;
    }
    return frames;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: audio_fixture <out.swf> <stream.mp3> <event.raw> [stream-frames [frames]]\n");
        return 2;
    }
    const int streamFrames = argc > 4 ? std::stoi(argv[4]) : 60;
    const int totalFrames = argc > 5 ? std::stoi(argv[5]) : 84;
    auto mp3 = Mp3Frames(ReadAll(argv[2]));
    auto event = ReadAll(argv[3]);
    if (mp3.empty() || event.size() < 4) {
        std::fprintf(stderr, "audio_fixture: no MP3 frames or no event sound\n");
        return 1;
    }

    TSwfWriter swf(8, 535, 443, KFps);
    swf.SetBackground(TColor::Rgb(0x284878));
    TShapeBuilder shape;
    shape.SetFill0(shape.AddFill(TFill::Solid(TColor::Rgb(0xD7B787))));
    shape.Rectangle(Px(100), Px(100), Px(335), Px(243));
    const uint16_t shapeId = swf.NextId();
    swf.Add(DefineShape(shapeId, shape, 1));
    TPlace place;
    place.Depth = 1;
    place.CharacterId = shapeId;
    swf.Add(PlaceObject2(place));

    const uint16_t soundId = swf.NextId();
    TSoundFormatInfo pcm{TSoundFormat::sfPcmLittle, TSoundRate::sr44100, true, true};
    swf.Add(DefineSound(soundId, pcm, uint32_t(event.size() / 4), event));

    TSoundFormatInfo stream{TSoundFormat::sfMp3, TSoundRate::sr44100, true, true};
    swf.Add(SoundStreamHead(stream, stream, KSamplesPerFrame, 2, KLatency));

    size_t next = 0;
    long decoded = 0; // samples in the blocks written so far
    for (int frame = 1; frame <= totalFrames; ++frame) {
        if (frame <= streamFrames && next < mp3.size()) {
            // Enough MP3 frames that the sound reaches the end of this frame (after the delay).
            const long target = long(frame) * KSamplesPerFrame + KLatency;
            const long frameStart = long(frame - 1) * KSamplesPerFrame + KLatency;
            TBytes block;
            const int16_t seek = int16_t(frame == 1 ? KLatency : frameStart - decoded);
            uint16_t count = 0;
            block.resize(4);
            while (decoded < target && next < mp3.size()) {
                block.insert(block.end(), mp3[next].begin(), mp3[next].end());
                decoded += 1152;
                count += 1152;
                ++next;
            }
            block[0] = uint8_t(count);
            block[1] = uint8_t(count >> 8);
            block[2] = uint8_t(uint16_t(seek));
            block[3] = uint8_t(uint16_t(seek) >> 8);
            swf.Add(SoundStreamBlock(block));
        }
        if (frame > 1) {
            TPlace move;
            move.Depth = 1;
            move.Move = true;
            move.Matrix = TSwfMatrix::Translate(Px(2 * (frame - 1)), 0);
            swf.Add(PlaceObject2(move));
        }
        if (frame == 30) swf.Add(StartSound(soundId));
        if (frame == totalFrames) swf.Add(DoAction(TActionWriter().Stop()));
        swf.ShowFrame();
    }
    swf.End();
    return swf.WriteFile(argv[1]) ? 0 : 1;
}

// The mixer by table: one sound with each kind of sound info and the frames that must come out,
// then the rules between instances (sync stop, no-multiple, owners), summing, and streams.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "engine/audio/mixer.h"

namespace sonavel::audio {
namespace {

// A sound whose left sample i is `left(i)` and right sample `right(i)`.
std::shared_ptr<const TSoundBuffer> MakeSound(size_t frames, std::function<int16_t(size_t)> left,
                                              std::function<int16_t(size_t)> right = nullptr) {
    auto b = std::make_shared<TSoundBuffer>();
    for (size_t i = 0; i < frames; ++i) {
        b->Samples.push_back(left(i));
        // Without a `right` function both sides carry the same value, so a test that gives one
        // function can check the left samples and know the right ones match.
        b->Samples.push_back(right ? right(i) : left(i));
    }
    return b;
}

// Each call moves the mixer forward by `frames`, so successive calls return successive stretches
// of the output. Samples are interleaved: frame i has its left sample at 2 * i and its right one
// at 2 * i + 1.
std::vector<int16_t> Pull(TMixer& mixer, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    mixer.MixS16(out.data(), frames);
    return out;
}

TEST(Mixer, OneSoundWithEachKindOfSoundInfo) {
    // The sound: 100 frames, left = 100 * i, right = -100 * i.
    auto sound = MakeSound(100, [](size_t i) { return int16_t(100 * i); }, [](size_t i) { return int16_t(-100 * int(i)); });
    auto ramp = [](size_t i) { return int(100 * i); };
    struct TCase {
        const char* Name;
        swf::TSoundInfo Info;
        std::function<int(size_t)> Left;  // expected left at output frame i (0 after the end)
        std::function<int(size_t)> Right;
    };
    swf::TSoundInfo loops;
    loops.Loops = 3;
    // The out point is exclusive: 20 to 50 plays source frames 20 through 49, so the output lasts
    // 30 frames, from 2000 on the left up to 4900.
    swf::TSoundInfo inOut;
    inOut.InPoint = 20;
    inOut.OutPoint = 50;
    // Every pass restarts at the in point, not at frame 0. Output frame 29 is source frame 49,
    // frame 30 is source frame 20 again, and silence begins at frame 60.
    swf::TSoundInfo inOutLoops = inOut;
    inOutLoops.Loops = 2;
    swf::TSoundInfo outPastEnd;
    outPastEnd.OutPoint = 5000;
    // A point holds a frame, a left level and a right level, with 32768 as full volume, and levels
    // between points are interpolated. At frame 25 both levels are one half, so the left sample
    // 2500 comes out as 1250 and the right one as -1250.
    swf::TSoundInfo envelope;
    envelope.Envelope = {{0, 32768, 0}, {50, 0, 32768}};
    swf::TSoundInfo envelopeLate;
    envelopeLate.Envelope = {{40, 16384, 16384}, {60, 16384, 32768}};
    const TCase cases[] = {
        {"plain", {}, [&](size_t i) { return i < 100 ? ramp(i) : 0; }, [&](size_t i) { return i < 100 ? -ramp(i) : 0; }},
        {"three loops", loops, [&](size_t i) { return i < 300 ? ramp(i % 100) : 0; },
         [&](size_t i) { return i < 300 ? -ramp(i % 100) : 0; }},
        {"in and out points", inOut, [&](size_t i) { return i < 30 ? ramp(20 + i) : 0; },
         [&](size_t i) { return i < 30 ? -ramp(20 + i) : 0; }},
        {"in and out points, looped", inOutLoops, [&](size_t i) { return i < 60 ? ramp(20 + i % 30) : 0; },
         [&](size_t i) { return i < 60 ? -ramp(20 + i % 30) : 0; }},
        {"out point past the end", outPastEnd, [&](size_t i) { return i < 100 ? ramp(i) : 0; },
         [&](size_t i) { return i < 100 ? -ramp(i) : 0; }},
        // Left fades out over 50 frames while right fades in, then holds.
        {"envelope", envelope,
         [&](size_t i) { return i < 50 ? int(std::lrint(ramp(i) * (50 - double(i)) / 50)) : 0; },
         [&](size_t i) { return i >= 100 ? 0 : i < 50 ? int(std::lrint(-ramp(i) * double(i) / 50)) : -ramp(i); }},
        // Before the first point its level holds.
        {"envelope starting late", envelopeLate,
         [&](size_t i) { return i < 100 ? int(std::lrint(ramp(i) * 0.5)) : 0; },
         [&](size_t i) {
             // Right holds 0.5 up to frame 40, climbs to 1.0 at frame 60 and stays there. At frame
             // 50 the level is 0.75, which turns -5000 into -3750.
             double level = i <= 40 ? 0.5 : i >= 60 ? 1.0 : 0.5 + 0.5 * (double(i) - 40) / 20;
             return i < 100 ? int(std::lrint(-ramp(i) * level)) : 0;
         }},
    };
    for (const TCase& c : cases) {
        TMixer mixer;
        ASSERT_NE(mixer.StartSound(sound, c.Info), 0u) << c.Name;
        // 350 frames outlast the longest case, three loops of 100, so the check also covers the
        // silence after the end and the removal of the finished instance.
        auto out = Pull(mixer, 350);
        for (size_t i = 0; i < 350; ++i) {
            ASSERT_NEAR(out[2 * i], c.Left(i), 1) << c.Name << " left at " << i;
            ASSERT_NEAR(out[2 * i + 1], c.Right(i), 1) << c.Name << " right at " << i;
        }
        EXPECT_EQ(mixer.PlayingCount(), 0u) << c.Name;
    }
}

// The chunks add up to 2100 frames, 100 more than the two passes of 1000. The chunk of 1000 covers
// frames 513 to 1512, so the loop seam at 1000 falls inside a chunk and not on its edge. Position
// and envelope state must therefore carry over between calls exactly.
TEST(Mixer, OutputIsTheSameWhateverTheChunkSize) {
    auto sound = MakeSound(1000, [](size_t i) { return int16_t(i * 31); });
    swf::TSoundInfo info;
    info.Loops = 2;
    info.Envelope = {{0, 0, 32768}, {1500, 32768, 0}};
    TMixer whole, pieces;
    whole.StartSound(sound, info);
    pieces.StartSound(sound, info);
    auto expected = Pull(whole, 2100);
    std::vector<int16_t> got;
    for (size_t chunk : {1, 7, 64, 441, 1000, 587}) {
        auto part = Pull(pieces, chunk);
        got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(got, expected);
}

// The first two chunks end at frame 612, wholly inside the delay of 700. The third must begin with
// 88 silent frames and then the sound. Samples start at 1, so the first audible frame can be told
// from silence.
TEST(Mixer, ADelayedSoundStartsAfterItsSilenceWhateverTheChunks) {
    auto sound = MakeSound(300, [](size_t i) { return int16_t(1 + i); });
    TMixer mixer;
    mixer.StartSound(sound, {}, 0, 700);
    std::vector<int16_t> got;
    for (size_t chunk : {512, 100, 512}) {
        auto part = Pull(mixer, chunk);
        got.insert(got.end(), part.begin(), part.end());
    }
    for (size_t i = 0; i < 1124; ++i) {
        int expected = i < 700 || i >= 1000 ? 0 : int(1 + i - 700);
        ASSERT_EQ(got[2 * i], expected) << "frame " << i;
    }
}

TEST(Mixer, OwnerAndGlobalChannelMixes) {
    auto sound = MakeSound(10, [](size_t) { return int16_t(1000); }, [](size_t) { return int16_t(-2000); });
    using TMix = TMixer::TChannelMix;
    // The first and third weights keep a channel on its own side, the second and fourth carry it
    // across. The owner's mix is applied before the global one: swapping turns (1000, -2000) into
    // (-2000, 1000), and halving then gives (-1000, 500). With all weights at 0.5 each side is 500
    // - 1000 = -500.
    const struct {
        const char* Name;
        TMix Owner, Global;
        int Left, Right;
    } cases[] = {
        {"as authored", {}, {}, 1000, -2000},
        {"channels swapped", {0, 1, 0, 1}, {}, -2000, 1000},
        {"swapped, then halved for all", {0, 1, 0, 1}, {0.5f, 0, 0.5f, 0}, -1000, 500},
        {"both inputs on both sides", {0.5f, 0.5f, 0.5f, 0.5f}, {}, -500, -500},
        {"left only for all", {}, {1, 0, 0, 0}, 1000, 0},
    };
    for (const auto& c : cases) {
        TMixer mixer;
        mixer.SetOwnerTransform(7, c.Owner);
        mixer.SetGlobalTransform(c.Global);
        mixer.StartSound(sound, {}, 7);
        auto out = Pull(mixer, 1);
        EXPECT_EQ(out[0], c.Left) << c.Name;
        EXPECT_EQ(out[1], c.Right) << c.Name;
    }
    TMixer mixer;
    mixer.SetOwnerTransform(7, {0, 0, 0, 0});
    mixer.StopAll();
    mixer.StartSound(sound, {}, 7);
    EXPECT_EQ(Pull(mixer, 1)[0], 0) << "stopping sounds keeps the owner's mix";
    mixer.ResetTransforms();
    // The muted instance still has nine frames to play. If it were left running after the reset,
    // it would add its own 1000 to the sample read below.
    mixer.StopAll();
    mixer.StartSound(sound, {}, 7);
    EXPECT_EQ(Pull(mixer, 1)[0], 1000);
}

TEST(Mixer, SyncStopAndNoMultiple) {
    // The two levels differ so that a sum shows which instances are playing: 12288 is one of each,
    // 20480 is two of `a` and one of `b`, and 4096 is `b` alone.
    auto a = MakeSound(100, [](size_t) { return int16_t(8192); });
    auto b = MakeSound(100, [](size_t) { return int16_t(4096); });
    swf::TSoundInfo plain, noMultiple, stop;
    noMultiple.SyncNoMultiple = true;
    stop.SyncStop = true;

    TMixer mixer;
    EXPECT_NE(mixer.StartSound(a, plain), 0u);
    EXPECT_EQ(mixer.StartSound(a, noMultiple), 0u) << "already playing";
    EXPECT_NE(mixer.StartSound(b, noMultiple), 0u) << "another sound is not this one";
    EXPECT_EQ(Pull(mixer, 1)[0], 8192 + 4096);
    EXPECT_NE(mixer.StartSound(a, plain), 0u) << "without the flag, a second instance";
    EXPECT_EQ(Pull(mixer, 1)[0], 2 * 8192 + 4096);
    // One sync stop ends both instances of `a`, since it goes by the sound and not by the
    // instance. The id 0 here means nothing was started, as it does for a refused no-multiple
    // start.
    EXPECT_EQ(mixer.StartSound(a, stop), 0u) << "sync stop starts nothing";
    EXPECT_FALSE(mixer.IsPlaying(a.get()));
    EXPECT_TRUE(mixer.IsPlaying(b.get()));
    EXPECT_EQ(Pull(mixer, 1)[0], 4096);
    // Three frames of `b` have been pulled so far, so 200 more run well past its remaining 97.
    Pull(mixer, 200);
    EXPECT_NE(mixer.StartSound(b, noMultiple), 0u) << "once it has ended it may start again";
}

TEST(Mixer, SoundsSumExactlyAndSaturateInsteadOfWrapping) {
    auto quarter = MakeSound(10, [](size_t) { return int16_t(8192); });
    auto half = MakeSound(10, [](size_t) { return int16_t(16384); }, [](size_t) { return int16_t(-16384); });
    auto loud = MakeSound(10, [](size_t) { return int16_t(24576); }, [](size_t) { return int16_t(-24576); });
    TMixer sum;
    sum.StartSound(quarter, {});
    sum.StartSound(half, {});
    auto out = Pull(sum, 10);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(out[2 * i], 24576);
        EXPECT_EQ(out[2 * i + 1], 8192 - 16384);
    }
    // Two loud sounds add up to 49152 on the left and -49152 on the right. A sum cut to 16 bits
    // would wrap and change sign; the limits must come out instead. The float output below is held
    // to the range -1 to 1 in the same way.
    TMixer over;
    over.StartSound(loud, {});
    over.StartSound(loud, {});
    out = Pull(over, 10);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(out[2 * i], 32767);
        EXPECT_EQ(out[2 * i + 1], -32768);
    }
    std::vector<float> f(20);
    TMixer overFloat;
    overFloat.StartSound(loud, {});
    overFloat.StartSound(loud, {});
    overFloat.Mix(f.data(), 10);
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[1], -1.0f);
}

TEST(Mixer, OwnersStopTheirOwnSoundsOnly) {
    auto a = MakeSound(100, [](size_t) { return int16_t(1000); });
    auto b = MakeSound(100, [](size_t) { return int16_t(2000); });
    TMixer mixer;
    mixer.StartSound(a, {}, 1);
    mixer.StartSound(b, {}, 2);
    uint32_t stream = mixer.OpenStream(1);
    std::vector<int16_t> block(200, 300);
    mixer.QueueStream(stream, block);
    EXPECT_EQ(Pull(mixer, 1)[0], 3300);
    // Stopping owner 1 must end its sound and also close its stream. Of 1000 + 2000 + 300 only the
    // 2000 of owner 2 remains.
    mixer.StopOwner(1);
    EXPECT_FALSE(mixer.StreamOpen(stream));
    EXPECT_EQ(Pull(mixer, 1)[0], 2000);
    // The gain reaches an instance that is already playing: 2000 * 0.5 on the left and nothing on
    // the right.
    mixer.SetOwnerGain(2, 0.5f, 0.0f);
    auto out = Pull(mixer, 1);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 0);
    mixer.StopAll();
    EXPECT_EQ(mixer.PlayingCount(), 0u);
}

TEST(Mixer, StreamsWaitForTheirPrerollAndCountWhatWasPulled) {
    TMixer mixer;
    // The preroll is 100 frames. One block of 60 is too little to start, and the silence pulled
    // meanwhile must not count as stream time. The second block makes 120, so playback begins.
    uint32_t s = mixer.OpenStream(7, 100);
    std::vector<int16_t> block(60 * 2, 500);
    mixer.QueueStream(s, block);
    EXPECT_EQ(Pull(mixer, 10)[0], 0) << "silent until the preroll is queued";
    EXPECT_EQ(mixer.StreamPulledFrames(s), 0u);
    mixer.QueueStream(s, block);
    auto out = Pull(mixer, 100);
    EXPECT_EQ(out[0], 500);
    EXPECT_EQ(out[199], 500);
    EXPECT_EQ(mixer.StreamPulledFrames(s), 100u);
    EXPECT_EQ(mixer.StreamQueuedFrames(s), 20u);
    // Underrun: silence, and the clock stops with the sound.
    out = Pull(mixer, 50);
    EXPECT_EQ(out[2 * 19], 500);
    EXPECT_EQ(out[2 * 20], 0);
    EXPECT_EQ(mixer.StreamPulledFrames(s), 120u);
    EXPECT_TRUE(mixer.StreamOpen(s));
    // Only 60 frames are queued here, fewer than the preroll. EndStream says no more will come, so
    // the stream must drain and close and not wait for a full preroll.
    mixer.QueueStream(s, block);
    mixer.EndStream(s);
    Pull(mixer, 100);
    EXPECT_FALSE(mixer.StreamOpen(s)) << "an ended stream closes once played out";
}

TEST(Mixer, AStreamNobodyPullsIsBounded) {
    TMixer mixer;
    uint32_t s = mixer.OpenStream(1);
    std::vector<int16_t> second(KMixRate * 2, 1);
    // Nothing is pulled, so without a limit the queue would grow to 15 * KMixRate frames.
    for (int i = 0; i < 15; ++i) mixer.QueueStream(s, second);
    EXPECT_EQ(mixer.StreamQueuedFrames(s), TMixer::KMaxStreamQueue);
}

// The threading contract: the UI thread starts and stops while the audio thread pulls.
TEST(Mixer, StartsAndStopsWhileAnotherThreadPulls) {
    TMixer mixer;
    auto sound = MakeSound(500, [](size_t i) { return int16_t(i); });
    // The audio thread uses `mixer` and `done` by reference, so it has to be joined before either
    // goes out of scope.
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<int16_t> out(256 * 2);
        while (!done) mixer.MixS16(out.data(), 256);
    });
    for (int i = 0; i < 3000; ++i) {
        uint32_t id = mixer.StartSound(sound, {}, uint64_t(i % 5));
        if (i % 3 == 0) mixer.StopInstance(id);
        if (i % 7 == 0) mixer.StopOwner(uint64_t(i % 5));
        // Streams opened on even rounds are never closed here, so open ones pile up while the
        // other thread mixes.
        uint32_t s = mixer.OpenStream(9);
        std::vector<int16_t> block(64, 3);
        mixer.QueueStream(s, block);
        if (i % 2) mixer.CloseStream(s);
    }
    done = true;
    audio.join();
    // How many sounds have ended depends on how far the audio thread got, so only an upper limit
    // can be checked. The 3000 matches the one stream opened in each round.
    EXPECT_LE(mixer.PlayingCount(), TMixer::KMaxInstances + 3000);
}

} // namespace
} // namespace sonavel::audio

#pragma once
// Movies for the timeline tests, built with the project's SWF writer, and hosts that record what
// the timeline asked of them.

#include <memory>
#include <string>
#include <vector>

#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"
#include "tools/swfwriter/tags_media.h"

namespace sonavel::movie::test {

namespace sw = sonavel::swfwriter;

// A solid square of `size` twips at the origin.
inline sw::TTag Square(uint16_t id, uint32_t rgb, int32_t size = 400) {
    sw::TShapeBuilder b;
    b.SetFill1(b.AddFill(sw::TFill::Solid(sw::TColor::Rgb(rgb))));
    b.Rectangle(0, 0, size, size);
    return sw::DefineShape(id, b, 3);
}

inline sw::TTag Place(uint16_t id, uint16_t depth, int32_t x = 0, int32_t y = 0, const char* name = nullptr) {
    sw::TPlace p;
    p.CharacterId = id;
    p.Depth = depth;
    p.Matrix = sw::TSwfMatrix::Translate(x, y);
    if (name) p.Name = name;
    return sw::PlaceObject2(p);
}

inline sw::TTag Move(uint16_t depth, int32_t x, int32_t y) {
    sw::TPlace p;
    p.Depth = depth;
    p.Move = true;
    p.Matrix = sw::TSwfMatrix::Translate(x, y);
    return sw::PlaceObject2(p);
}

// A DoAction whose single byte tells the tests which frame queued it.
inline sw::TTag Marker(uint8_t n) { return sw::DoAction(sw::TBytes{0x96, 0x02, 0x00, 0x07, n, 0x00}); }

class TRecordingScripts : public TScriptHost {
public:
    void QueueFrameActions(TMovieClip& clip, std::span<const TFrameTag> actions) override {
        for (const auto& a : actions) Frames.push_back(a.Body.size() > 4 ? a.Body[4] : -1);
    }
    void ObjectPlaced(TDisplayObject& object, const swf::TPlaceObject*) override { ++Placed; }
    void ObjectRemoved(TDisplayObject&) override { ++Removed; }
    std::vector<int> Frames; // marker numbers, in queue order
    int Placed = 0, Removed = 0;
};

class TRecordingSounds : public TSoundHost {
public:
    void StartSound(TMovieClip&, const TFrameTag& tag) override { Started.push_back(tag.Offset); }
    void StreamSeek(TMovieClip&, uint16_t frame) override { Seeks.push_back(frame); }
    std::vector<size_t> Started;
    std::vector<uint16_t> Seeks;
};

struct TLoaded {
    std::shared_ptr<TMovieDefinition> Movie;
    std::unique_ptr<TStage> Stage;
};

inline TLoaded LoadBytes(const sw::TBytes& bytes, TScriptHost* scripts = nullptr, TSoundHost* sounds = nullptr) {
    TLoaded l;
    auto m = LoadMovie(bytes, "test.swf");
    if (!m) return l;
    l.Movie = m.Value();
    TStageServices services;
    services.Scripts = scripts;
    services.Sounds = sounds;
    l.Stage = std::make_unique<TStage>(l.Movie, services);
    return l;
}

// "depth:character@x" for every child, lowest depth first; x in twips.
inline std::string Layout(const TMovieClip& clip) {
    std::string s;
    for (const auto& [depth, child] : clip.Children()) {
        if (!s.empty()) s += " ";
        s += std::to_string(depth) + ":" + std::to_string(child->CharacterId()) + "@" +
             std::to_string(int(child->Matrix().Tx));
    }
    return s;
}

} // namespace sonavel::movie::test

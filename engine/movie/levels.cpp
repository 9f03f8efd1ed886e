#include "engine/movie/levels.h"

#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"

namespace sonavel::movie {

TLevels::~TLevels() { Clear(); }

TMovieClip* TLevels::At(int level) const {
    auto it = FLevels.find(level);
    return it == FLevels.end() ? nullptr : it->second.get();
}

int TLevels::LevelOf(const TDisplayObject& root) const {
    if (root.Parent()) return -1;
    for (const auto& [level, clip] : FLevels)
        if (clip.get() == &root) return level;
    return -1;
}

TMovieClip* TLevels::Load(int level, std::shared_ptr<const TMovieDefinition> movie) {
    if (level < 1 || level > kMaxLevel || !movie) return nullptr;
    if (!FLevels.count(level) && FLevels.size() >= kMaxLoadedLevels) return nullptr;
    Unload(level);
    auto root = std::make_shared<TMovieClip>(FStage, nullptr, movie->Root);
    root->SetDepth(level);
    // Frame 1 is entered by the next frame's run, as for any movie loaded into a clip.
    root->ReplaceContent(std::move(movie));
    FLevels[level] = root;
    return root.get();
}

void TLevels::Unload(int level) {
    auto it = FLevels.find(level);
    if (it == FLevels.end()) return;
    std::shared_ptr<TMovieClip> root = std::move(it->second);
    FLevels.erase(it);
    root->OnRemoved();
    // Scripts may still hold it for the rest of this frame; they find it removed.
    FStage.Retire(std::move(root));
}

std::vector<std::shared_ptr<TMovieClip>> TLevels::Roots() const {
    std::vector<std::shared_ptr<TMovieClip>> out;
    out.reserve(FLevels.size());
    for (const auto& [level, clip] : FLevels) out.push_back(clip);
    return out;
}

void TLevels::Clear() {
    // Quietly: the stage is going away or starting over, no script hears of it.
    FLevels.clear();
}

void TLevels::RunFrames() {
    // A script run by one level's frame may load or unload another: work on a copy.
    for (auto& root : Roots())
        if (!root->Removed()) root->RunFrame();
}

void TLevels::Render(render::TRenderContext& ctx) {
    for (auto& root : Roots()) root->Render(ctx);
}

TDisplayObject* TLevels::MouseTarget(TPoint stage) {
    for (auto it = FLevels.rbegin(); it != FLevels.rend(); ++it)
        if (TDisplayObject* t = it->second->MouseTarget(stage)) return t;
    return nullptr;
}

} // namespace sonavel::movie

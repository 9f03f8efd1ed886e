#pragma once
// DefineSprite: a timeline of its own; every placement makes a new TMovieClip.

#include <memory>

#include "engine/movie/character.h"
#include "engine/movie/timeline.h"

namespace sonavel::movie {

class TSpriteCharacter final : public TCharacter {
public:
    TSpriteCharacter(uint16_t id, std::shared_ptr<TTimeline> timeline) : TCharacter(id), FTimeline(std::move(timeline)) {}
    TCharacterKind Kind() const override { return TCharacterKind::ckSprite; }
    std::shared_ptr<TDisplayObject> Instantiate(TStage& stage) const override;
    const std::shared_ptr<TTimeline>& Timeline() const { return FTimeline; }

private:
    std::shared_ptr<TTimeline> FTimeline;
};

} // namespace sonavel::movie

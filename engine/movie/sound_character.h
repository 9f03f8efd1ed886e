#pragma once
// DefineSound as a library character.

#include <memory>

#include "engine/movie/character.h"
#include "engine/swf/sound_tags.h"

namespace sonavel::movie {

class TDefinitionRegistry;

class TSoundCharacter final : public TCharacter {
public:
    explicit TSoundCharacter(const swf::TDefineSound& sound) : TCharacter(sound.Id), FSound(sound) {}
    TCharacterKind Kind() const override { return TCharacterKind::ckSound; }
    // Its data points into the movie's bytes.
    const swf::TDefineSound& Sound() const { return FSound; }

private:
    swf::TDefineSound FSound;
};

// DefineSound, and DefineButtonSound (kept on the button character it names).
void RegisterSoundDefinitions(TDefinitionRegistry& registry);

} // namespace sonavel::movie

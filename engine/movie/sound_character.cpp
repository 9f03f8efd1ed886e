/*
 * Registers the handlers that bring sounds into a movie while its tags are read. One adds a sound
 * character to the library; the other looks up an existing button there and attaches its sounds,
 * so the button's definition must come first in the file.
 */
#include "engine/movie/sound_character.h"

#include "engine/movie/button_object.h"
#include "engine/movie/definition_registry.h"
#include "engine/movie/movie_definition.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::movie {

void RegisterSoundDefinitions(TDefinitionRegistry& registry) {
    registry.Register(swf::tcDefineSound, [](const swf::TTag& tag, TLoadContext& context) -> TResult<void> {
        auto sound = swf::ParseDefineSound(tag);
        if (!sound) return sound.Error();
        context.Movie.Library.Add(std::make_shared<TSoundCharacter>(*sound));
        return {};
    });
    // The sounds of a button defined before; kept on the button's character.
    registry.Register(swf::tcDefineButtonSound, [](const swf::TTag& tag, TLoadContext& context) -> TResult<void> {
        auto sounds = swf::ParseDefineButtonSound(tag);
        if (!sounds) return sounds.Error();
        auto character = context.Movie.Library.GetMutable(sounds->ButtonId);
        if (!character || character->Kind() != TCharacterKind::ckButton)
            return TagError(tag, Corrupt("sounds for a button that is not defined"));
        // The kind check above is what makes this cast valid, so it must stay ahead of it.
        static_cast<TButtonCharacter&>(*character).SetSounds(*sounds);
        return {};
    });
}

} // namespace sonavel::movie

#include "engine/movie/sound_character.h"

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
}

} // namespace sonavel::movie

/*
 * Fills the standard registry by calling the family registration functions in turn. Register
 * overwrites, so if two families claimed one tag code, the later call would win.
 */
#include "engine/movie/button_object.h"
#include "engine/movie/definition_registry.h"
#include "engine/movie/static_text_object.h"
#include "engine/movie/sound_character.h"
#include "engine/movie/video_object.h"

namespace sonavel::movie {

void RegisterStandardDefinitions(TDefinitionRegistry& registry) {
    RegisterDisplayDefinitions(registry);
    RegisterTextDefinitions(registry);
    RegisterSoundDefinitions(registry);
    RegisterVideoDefinitions(registry);
    RegisterButtonDefinitions(registry);
    // Further families (sounds and video, fonts and text, buttons) register here.
}

const TDefinitionRegistry& TDefinitionRegistry::Standard() {
    // Built on the first call, once even with concurrent callers, and const from then on.
    static const TDefinitionRegistry registry = [] {
        TDefinitionRegistry r;
        RegisterStandardDefinitions(r);
        return r;
    }();
    return registry;
}

} // namespace sonavel::movie

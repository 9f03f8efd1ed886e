/*
 * Keeps a movie's characters by id and its export names by lower-cased text, so a name leads to an
 * id and the id to a definition or bitmap; the first entry under a key wins.
 */
#include "engine/movie/library.h"

#include <algorithm>

#include "engine/movie/bitmap_object.h"

namespace sonavel::movie {

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values, which
    // is undefined.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}
} // namespace

bool TLibrary::Add(std::shared_ptr<TCharacter> character) {
    if (!character) return false;
    // The pointer is emptied only inside emplace, after Id() has been read.
    return FCharacters.emplace(character->Id(), std::move(character)).second;
}

const TCharacter* TLibrary::Find(uint16_t id) const {
    auto it = FCharacters.find(id);
    return it == FCharacters.end() ? nullptr : it->second.get();
}

std::shared_ptr<const TCharacter> TLibrary::Get(uint16_t id) const {
    auto it = FCharacters.find(id);
    return it == FCharacters.end() ? nullptr : it->second;
}

std::shared_ptr<TCharacter> TLibrary::GetMutable(uint16_t id) const {
    auto it = FCharacters.find(id);
    return it == FCharacters.end() ? nullptr : it->second;
}

// After "Ball" is exported as 5, exporting "ball" as 9 leaves 5.
void TLibrary::Export(uint16_t id, const std::string& name) { FExports.emplace(Lower(name), id); }

std::optional<uint16_t> TLibrary::FindExport(std::string_view name) const {
    auto it = FExports.find(Lower(name));
    if (it == FExports.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<const render::TBitmap> TLibrary::FindBitmap(uint16_t id) const {
    const TCharacter* c = Find(id);
    // This kind check makes the downcast below valid.
    if (!c || c->Kind() != TCharacterKind::ckBitmap) return nullptr;
    return static_cast<const TBitmapCharacter*>(c)->Decoded(FJpegTables, FDecoder);
}

} // namespace sonavel::movie

#pragma once
// The character library of one movie: id -> definition, the exported names, the JPEG tables,
// and the decoded bitmaps (decoded on first use, kept while the movie lives). UI thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/movie/character.h"
#include "engine/render/bitmap.h"
#include "engine/render/image_decoder.h"

namespace sonavel::movie {

class TLibrary final : public render::TBitmapProvider {
public:
    // Adds a character; false (and the old one stays, as Flash Player keeps the first) when the id
    // is taken.
    bool Add(std::shared_ptr<TCharacter> character);
    const TCharacter* Find(uint16_t id) const;
    std::shared_ptr<const TCharacter> Get(uint16_t id) const;
    std::shared_ptr<TCharacter> GetMutable(uint16_t id) const;
    size_t Size() const { return FCharacters.size(); }
    // Calls f(const TCharacter&) for every character, in no particular order.
    template <typename F> void ForEachCharacter(F&& f) const {
        for (const auto& [id, c] : FCharacters) f(*c);
    }

    // ExportAssets names (linkage ids for attachMovie). Lookup ignores ASCII case.
    void Export(uint16_t id, const std::string& name);
    std::optional<uint16_t> FindExport(std::string_view name) const;

    // JPEGTables payload shared by DefineBits tags.
    const std::vector<uint8_t>& JpegTables() const { return FJpegTables; }
    void SetJpegTables(std::vector<uint8_t> tables) { FJpegTables = std::move(tables); }

    // The decoder bitmaps are decoded with (the platform's; null decodes nothing).
    void SetImageDecoder(render::TImageDecoder* decoder) { FDecoder = decoder; }
    render::TImageDecoder* ImageDecoder() const { return FDecoder; }

    // render::TBitmapProvider: the decoded bitmap of a bitmap character, decoded once.
    std::shared_ptr<const render::TBitmap> FindBitmap(uint16_t id) const override;

private:
    std::unordered_map<uint16_t, std::shared_ptr<TCharacter>> FCharacters;
    std::map<std::string, uint16_t> FExports; // lower-cased names
    std::vector<uint8_t> FJpegTables;
    render::TImageDecoder* FDecoder = nullptr;
};

} // namespace sonavel::movie

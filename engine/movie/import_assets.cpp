/*
 * Brings characters exported by another movie file into the importing movie's library.
 * ImportAssets reads the tag into id and name pairs, turns the address into a path inside the
 * movie's folder, loads that file and adds a wrapper for each name found. The importing library
 * changes only in that last step, so an early return leaves it as it was.
 */
#include "engine/movie/import_assets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "engine/base/diagnostics.h"
#include "engine/movie/display_object.h"
#include "engine/movie/movie_clip.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::movie {

namespace {

// Files an import may read, and how deep imports of imports go.
constexpr std::streamoff kMaxImportedFileBytes = 64 << 20;
constexpr int kMaxImportDepth = 4;
// Counted per thread, so loads running side by side don't add up. The count goes 0 to 3 for
// allowed loads and an import met at 4 is refused, which also ends a ring of movies importing each
// other.
thread_local int tImportDepth = 0;

// A character of another movie under an id of this one. Its display objects belong to that
// movie: their children, scripts and bitmaps come from its library.
class TImportedCharacter final : public TCharacter {
public:
    // Holding the source movie keeps its library alive for as long as this character exists.
    TImportedCharacter(uint16_t id, std::shared_ptr<const TMovieDefinition> source, std::shared_ptr<const TCharacter> character)
        : TCharacter(id), FSource(std::move(source)), FCharacter(std::move(character)) {}
    TCharacterKind Kind() const override { return FCharacter->Kind(); }
    std::shared_ptr<TDisplayObject> Instantiate(TStage& stage) const override {
        auto object = FCharacter->Instantiate(stage);
        if (object && object->Kind() == TDisplayKind::dkMovieClip)
            static_cast<TMovieClip&>(*object).SetSourceMovie(FSource);
        return object;
    }

private:
    std::shared_ptr<const TMovieDefinition> FSource;
    std::shared_ptr<const TCharacter> FCharacter;
};

// Failed is never reset, and a failed read returns an empty value without moving Pos, so callers
// must test Failed before using what they read.
struct TReader {
    std::span<const uint8_t> Data;
    size_t Pos = 0;
    bool Failed = false;
    std::string Str() {
        size_t end = Pos;
        while (end < Data.size() && Data[end] != 0) ++end;
        // The closing zero byte is required: text that runs to the end of the data counts as a
        // failure.
        if (end >= Data.size()) {
            Failed = true;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(Data.data() + Pos), end - Pos);
        Pos = end + 1;
        return s;
    }
    uint16_t U16() {
        if (Pos + 2 > Data.size()) {
            Failed = true;
            return 0;
        }
        // Low byte first: 0x34 0x12 reads as 0x1234.
        uint16_t v = uint16_t(Data[Pos] | Data[Pos + 1] << 8);
        Pos += 2;
        return v;
    }
};

// The file `url` names beside `moviePath`, or "" when it is not a plain relative path inside
// that folder.
std::string LocalFile(const std::string& moviePath, const std::string& url) {
    if (moviePath.empty() || url.empty() || url[0] == '/' || url[0] == '\\') return "";
    if (url.find(':') != std::string::npos) return ""; // a scheme or a drive
    std::string rel = url.substr(0, url.find_first_of("?#"));
    std::error_code ec;
    // Both paths are made canonical so that ".." and symbolic links are resolved before the
    // comparison below.
    auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(moviePath, ec), ec).parent_path();
    if (ec) return "";
    auto full = std::filesystem::weakly_canonical(folder / rel, ec);
    if (ec) return "";
    std::string f = full.string(), b = folder.string();
    // A shared prefix is not enough: with folder /a/movies, /a/movies2/x.swf also starts with it,
    // but the next character is "2", not a separator.
    if (f.size() <= b.size() || f.compare(0, b.size(), b) != 0 || (f[b.size()] != '/' && f[b.size()] != '\\')) return "";
    return f;
}

} // namespace

void ImportAssets(const swf::TTag& tag, TMovieDefinition& movie, const TDefinitionRegistry& registry) {
    TReader r{tag.Body};
    std::string url = r.Str();
    if (tag.Code == swf::tcImportAssets2) r.U16(); // reserved
    uint16_t count = r.U16();
    std::vector<std::pair<uint16_t, std::string>> wanted;
    // A tag cut short ends the loop, and the complete pairs read before that are still imported.
    for (uint16_t i = 0; i < count && !r.Failed; ++i) {
        uint16_t id = r.U16();
        std::string name = r.Str();
        if (!r.Failed) wanted.emplace_back(id, std::move(name));
    }
    if (wanted.empty()) return;
    std::string path = LocalFile(movie.Path, url);
    if (path.empty()) {
        ReportOnce("import:" + url.substr(0, 64), "movie: assets not imported (only files beside the movie): " + url.substr(0, 200));
        return;
    }
    if (tImportDepth >= kMaxImportDepth) {
        ReportOnce("import:depth", "movie: assets not imported: imports nest too deep: " + url.substr(0, 200));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // Checked before the buffer is allocated; a failed tellg gives -1 and stops here too.
    if (size <= 0 || size > kMaxImportedFileBytes) return;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return;
    ++tImportDepth;
    auto source = LoadMovie(bytes, path, registry);
    --tImportDepth;
    if (!source) {
        ReportOnce("import:" + url.substr(0, 64), "movie: assets not imported, not a movie: " + url.substr(0, 200));
        return;
    }
    std::shared_ptr<const TMovieDefinition> from = std::move(*source);
    for (auto& [id, name] : wanted) {
        // A name the other movie does not export is skipped, and the rest are still added.
        auto exported = from->Library.FindExport(name);
        auto character = exported ? from->Library.Get(*exported) : nullptr;
        if (character) movie.Library.Add(std::make_shared<TImportedCharacter>(id, from, std::move(character)));
    }
}

} // namespace sonavel::movie

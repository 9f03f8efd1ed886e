// The bridge's reach outside the movie: getURL (web addresses only, through the host's opener),
// files read from the lesson folder, and movies loaded into levels and clips.
#include "engine/player/avm1_bridge.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "engine/avm1/builtins_loading.h"
#include "engine/base/diagnostics.h"
#include "engine/movie/movie_clip.h"
#include "engine/movie/script_bitmap_object.h"
#include "engine/movie/stage.h"
#include "engine/render/image_decoder.h"
#include "engine/player/url_variables.h"

namespace sonavel::player {

using avm1::TValue;

namespace {

// The cast to unsigned char matters because tolower is undefined for negative values, which bytes
// above 0x7F become where char is signed.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

} // namespace

// Method 2 posts the variables as a form through the host. Any other value is treated as GET and
// ends in GetUrl, so that function's address check applies there too.
void TAvm1Bridge::GetUrlWithVariables(const std::string& url, const std::string& target, int method,
                                      const std::vector<std::pair<std::string, std::string>>& variables) {
    if (method != 2) {
        // GET: the variables join the address's query.
        std::string full = url;
        for (auto& [name, value] : variables) {
            // The search runs again for each pair, so only the first one can add the question
            // mark: "page" with x=1 and y=2 grows to "page?x=1" and then "page?x=1&y=2". An
            // address that already has a query gets "&" from the start.
            full += full.find('?') == std::string::npos ? '?' : '&';
            full += UrlEncodeComponent(name) + "=" + UrlEncodeComponent(value);
        }
        GetUrl(full, target);
        return;
    }
    std::string l = Lower(url);
    if (l.rfind("http://", 0) != 0 && l.rfind("https://", 0) != 0) {
        GetUrl(url, target); // refused (or a mailto address, opened as it is)
        return;
    }
    std::string window = Lower(target) == "blank" || Lower(target) == "_blank" ? std::string("_blank") : target;
    if (FServices.Urls) FServices.Urls->OpenForm(url, window, variables);
}

void TAvm1Bridge::GetUrl(const std::string& url, const std::string& target) {
    // The prefixes are compared on a lowered copy, while the opener gets the address as written,
    // because paths and queries can be case-sensitive.
    std::string l = Lower(url);
    bool web = l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0 || l.rfind("mailto:", 0) == 0;
    if (!web) {
        ReportOnce("avm1:geturl:" + url.substr(0, 64), "getURL refused (only http, https and mailto open): " + url.substr(0, 200));
        return;
    }
    // "blank" in any case, with or without its underscore, is the new window "_blank".
    std::string window = Lower(target) == "blank" || Lower(target) == "_blank" ? std::string("_blank") : target;
    if (FServices.Urls) FServices.Urls->OpenUrl(url, window);
}

void TAvm1Bridge::FsCommand(const std::string& command, const std::string& args) {
    if (FServices.FsCommands) FServices.FsCommands->FsCommand(command, args);
}

// Turns a relative address into a full path below the lesson folder. An empty result means
// refusal, and ReadLocalFile reports it as such.
std::string TAvm1Bridge::LocalPath(const std::string& url) const {
    std::string l = Lower(url);
    if (url.empty() || FBaseFolder.empty()) return "";
    if (l.find("://") != std::string::npos || l.rfind("mailto:", 0) == 0 || l.rfind("javascript:", 0) == 0 ||
        l.rfind("file:", 0) == 0 || url[0] == '/' || url[0] == '\\')
        return "";
    std::string rel = url;
    // The query and fragment are not part of the file name: "a.swf?x=1" looks for "a.swf". The
    // loaders take the query from the address separately.
    size_t q = rel.find_first_of("?#");
    if (q != std::string::npos) rel = rel.substr(0, q);
    std::error_code ec;
    auto base = std::filesystem::weakly_canonical(FBaseFolder, ec);
    // This resolves ".." steps and links before the comparison below, and accepts a file that does
    // not exist. If rel turns out to be absolute, the join drops base, and the comparison then
    // decides.
    auto full = std::filesystem::weakly_canonical(base / rel, ec);
    if (ec) return "";
    auto b = base.string(), f = full.string();
    // The character after the shared prefix must be a separator. With base "/lesson", the path
    // "/lesson2/a.swf" shares all seven characters but has '2' next, so it is refused; the folder
    // itself is refused by its length.
    if (f.size() <= b.size() || f.compare(0, b.size(), b) != 0 || (f[b.size()] != '/' && f[b.size()] != '\\')) return "";
    return f;
}

// Fills bytes with the whole file. A refused address is reported, while a missing, oversized or
// unreadable file only returns false. An empty file counts as read.
bool TAvm1Bridge::ReadLocalFile(const std::string& url, std::string& bytes) {
    std::string path = LocalPath(url);
    if (path.empty()) {
        ReportOnce("avm1:load:" + url.substr(0, 64), "load refused (only files inside the lesson folder): " + url.substr(0, 200));
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    // The size is checked before the buffer is allocated: at most 64 MiB, and a failed tellg gives
    // -1.
    if (size < 0 || size > std::streamoff(64 << 20)) return false;
    in.seekg(0);
    bytes.resize(size_t(size));
    in.read(bytes.data(), size);
    // A read that comes up short sets the stream's fail bit, so a partly filled buffer returns
    // false.
    return bool(in);
}

// Level 0 is the root clip and goes through LoadInto. Other levels are only queued here; the stage
// changes when ApplyContentSwaps runs.
void TAvm1Bridge::LoadMovieNum(const std::string& url, int level) {
    if (level < 0 || level > movie::kMaxLevel) return;
    if (level == 0) {
        LoadInto(FStage.Root(), url);
        return;
    }
    if (url.empty()) {
        UnloadMovieNum(level);
        return;
    }
    std::string bytes;
    if (!ReadLocalFile(url, bytes)) return;
    auto data = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    auto movie = movie::LoadMovie(data, LocalPath(url));
    if (!movie) {
        ReportOnce("avm1:load:" + url.substr(0, 64), "loadMovieNum: not a movie that can be shown: " + url.substr(0, 200));
        return;
    }
    TContentSwap swap;
    swap.Movie = std::move(*movie);
    swap.Level = level;
    swap.Query = std::string(UrlQuery(url));
    FContentSwaps.push_back(std::move(swap));
}

void TAvm1Bridge::UnloadMovieNum(int level) {
    if (level == 0) {
        LoadInto(FStage.Root(), "");
        return;
    }
    if (level < 0 || level > movie::kMaxLevel) return;
    // A level swap without a movie is what ApplyContentSwaps takes as an unload.
    TContentSwap swap;
    swap.Level = level;
    FContentSwaps.push_back(std::move(swap));
}

namespace {
// Largest image loadMovie decodes (pixels).
constexpr uint64_t kMaxLoadedImagePixels = 16u * 1024u * 1024u;
// Movies loaded into clips of movies loaded into clips, at most.
constexpr int kMaxLoadedNesting = 16;
// The pixels of an image loaded into a clip; they never change.
struct TLoadedImage final : avm1::IBitmapPixels {
    // Data holds W * H pixels row by row without padding, each 0xAARRGGBB with premultiplied
    // colour.
    int W = 0, H = 0;
    std::vector<uint32_t> Data;
    int Width() const override { return W; }
    int Height() const override { return H; }
    const uint32_t* Argb() const override { return Data.data(); }
    uint64_t Version() const override { return 1; }
};
} // namespace

// Queues new content for a clip and returns true once it is queued, not once it is shown. An empty
// address queues an unload. The swap holds the clip weakly, so waiting in the queue does not keep
// it alive.
bool TAvm1Bridge::LoadInto(movie::TMovieClip& clip, const std::string& url) {
    if (url.empty()) {
        FContentSwaps.push_back({clip.weak_from_this(), nullptr, nullptr});
        return true;
    }
    // A movie that loads itself into a clip of its own would nest without end.
    int nesting = 0;
    // The count includes the clip itself, so a clip that already holds the sixteenth nested movie
    // cannot load a replacement.
    for (const movie::TDisplayObject* o = &clip; o; o = o->Parent())
        if (o->LoadedMovie()) ++nesting;
    if (nesting >= kMaxLoadedNesting) {
        ReportOnce("avm1:load:nesting", "loadMovie refused: movies loaded into movies nest too deep: " + url.substr(0, 200));
        return false;
    }
    std::string bytes;
    if (!ReadLocalFile(url, bytes)) return false;
    auto data = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The kind is told from the leading bytes, not the file extension: FF D8 starts a JPEG, and
    // "GIF8" covers both GIF87a and GIF89a. Everything else is tried as a movie.
    bool image = (bytes.size() > 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8) ||
                 bytes.rfind("\x89PNG", 0) == 0 || bytes.rfind("GIF8", 0) == 0;
    if (image) {
        render::TImageDecoder* decoder = FStage.Services().Images;
        auto bitmap = decoder ? decoder->Decode(data.data(), data.size(), kMaxLoadedImagePixels)
                              : TResult<render::TBitmap>(Unsupported("no image decoder"));
        if (!bitmap || bitmap->Empty()) {
            ReportOnce("avm1:load:" + url.substr(0, 64), "loadMovie: the image cannot be read: " + url.substr(0, 200));
            return false;
        }
        bitmap->Premultiply();
        auto pixels = std::make_shared<TLoadedImage>();
        pixels->W = bitmap->Width;
        pixels->H = bitmap->Height;
        pixels->Data.resize(size_t(pixels->W) * size_t(pixels->H));
        // Repacks R, G, B, A bytes into one word: 10 20 30 FF (hex) becomes 0xFF102030. Asking for
        // each row's start keeps this independent of the bitmap's row stride.
        for (int32_t y = 0; y < pixels->H; ++y) {
            const uint8_t* in = bitmap->Row(y);
            for (int32_t x = 0; x < pixels->W; ++x, in += 4)
                pixels->Data[size_t(y) * size_t(pixels->W) + size_t(x)] =
                    uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        }
        FContentSwaps.push_back({clip.weak_from_this(), nullptr, std::move(pixels)});
        return true;
    }
    auto movie = movie::LoadMovie(data, LocalPath(url));
    if (!movie) {
        ReportOnce("avm1:load:" + url.substr(0, 64), "loadMovie: not a movie that can be shown: " + url.substr(0, 200));
        return false;
    }
    TContentSwap swap{clip.weak_from_this(), std::move(*movie), nullptr};
    swap.Query = std::string(UrlQuery(url));
    FContentSwaps.push_back(std::move(swap));
    return true;
}

void TAvm1Bridge::ApplyContentSwaps() {
    // The queue is taken out first because unload handlers run below and may queue further loads.
    // Those land in the emptied member and wait for the next call instead of disturbing this loop.
    std::vector<TContentSwap> swaps = std::move(FContentSwaps);
    FContentSwaps.clear();
    // What a new movie replaces goes at once (its unload handlers still run).
    FHolding = false;
    // Sets the flag back to true on every way out, exceptions included.
    struct TRestore {
        bool& Flag;
        ~TRestore() { Flag = true; }
    } restore{FHolding};
    for (auto& s : swaps) {
        if (s.Level > 0) {
            if (!s.Movie) FStage.Levels().Unload(s.Level);
            else if (movie::TMovieClip* root = FStage.Levels().Load(s.Level, std::move(s.Movie)))
                SetQueryVariables(*root, s.Query);
            else
                ReportOnce("avm1:load:levels", "loadMovieNum refused: too many levels hold movies at once");
            continue;
        }
        // The clip may have been destroyed or taken off the stage since the swap was queued; such
        // a swap is dropped silently.
        auto o = s.Clip.lock();
        movie::TMovieClip* clip = o && !o->Removed() ? o->AsMovieClip() : nullptr;
        if (!clip) continue;
        // unloadMovie: the clip stays, but its unload handlers run as if it had gone.
        if (!s.Movie && !s.Image) ObjectRemoved(*clip);
        // The move leaves s.Movie null, so the unload test above has to come first, or every movie
        // load would look like an unload. The image is added afterwards, into the replaced
        // content.
        clip->ReplaceContent(std::move(s.Movie));
        clip->SetHoldsLoadedImage(s.Image != nullptr);
        if (s.Image) clip->AddChild(0, std::make_shared<movie::TScriptBitmapObject>(FStage, std::move(s.Image), false));
        // Its new first frame runs as a newborn clip's does.
        if (auto* a = static_cast<TClipAdapter*>(clip->ScriptObject())) {
            a->EnteredOnce = false;
            a->LastQueuedFrame = 0;
        }
        // Image and unload swaps carry no query, so this does nothing for them.
        SetQueryVariables(*clip, s.Query);
    }
}

void TAvm1Bridge::SetQueryVariables(movie::TMovieClip& clip, const std::string& query) {
    // "movie.swf?a=1&b=2": the loaded movie finds a and b on its root before its first frame.
    if (query.empty()) return;
    avm1::TObject* o = Adapter(clip)->Object();
    // Pairs with an empty name, as in "?=5", are skipped.
    for (auto& [name, value] : ParseUrlVariables(query))
        if (!name.empty()) FVm->SetMember(o, name, TValue(value));
}

} // namespace sonavel::player

/*
 * Turns the bytes of a SWF file into a movie definition. LoadMovie decodes the container, gives
 * the uncompressed bytes to the movie and then has ReadTimelineTags walk the tags once. Each tag
 * goes first to the handler registered for its code, if there is one, and then through a switch
 * that fills the current frame, the timeline or the movie. Errors inside tags collect in the
 * movie's problem list up to a limit, and reading goes on with the next tag.
 */
#include <algorithm>

#include "engine/base/diagnostics.h"
#include "engine/movie/definition_registry.h"
#include "engine/movie/import_assets.h"
#include "engine/movie/movie_definition.h"
#include "engine/swf/control_tags.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::movie {

namespace {

// More problems than this in one movie are counted, not kept.
constexpr size_t kMaxProblems = 200;

// Keeps only the code, the offset and the body, which still points into the movie's bytes, so a
// frame tag is valid only while those bytes live.
TFrameTag FrameTagOf(const swf::TTag& tag) { return {tag.Code, tag.Offset, tag.Body}; }

// Being listed here only silences the report in ReadTimelineTags. The tag is still stored in the
// frame's Others when no handler is registered for it.
bool IsKnownIgnorable(uint16_t code) {
    switch (code) {
    case 63: // DebugID: a build identifier for debuggers
    case swf::tcEnableTelemetry:
    case swf::tcDefineFontAlignZones: // kept by the text family when it registers
    case swf::tcSymbolClass:
    case swf::tcDoAbc:
    case swf::tcDoAbcOld:
        return true;
    default: return false;
    }
}

} // namespace

uint8_t TLoadContext::Version() const { return Movie.Header.Version; }

void TLoadContext::Problem(const swf::TTag& tag, const TError& error) {
    if (Movie.Problems.size() < kMaxProblems) Movie.Problems.push_back(error);
}

// Rebuilds the frames of `timeline` from `stream`, while movie-wide settings and problems go to
// `movie`. The stream must lie in memory that outlives the timeline, because the stored frame tags
// refer to it. `baseOffset` is the stream's position in the whole file, and `spriteDepth` is only
// passed on to the handlers.
void ReadTimelineTags(std::span<const uint8_t> stream, size_t baseOffset, TTimeline& timeline, TMovieDefinition& movie,
                      const TDefinitionRegistry& registry, int spriteDepth) {
    swf::TTagReader reader(stream, baseOffset);
    swf::TTag tag;
    timeline.Frames.clear();
    // There is always one open frame to receive tags, even before the first ShowFrame, so
    // Frames.back() is valid throughout the loop.
    timeline.Frames.emplace_back();
    size_t shownFrames = 0;
    auto problem = [&](const swf::TTag& t, const TError& e) {
        // An error whose message already contains " (tag " is kept as it is; others get the tag's
        // details added here, so the details do not appear twice.
        if (movie.Problems.size() < kMaxProblems) movie.Problems.push_back(e.Message.find(" (tag ") == std::string::npos
                                                                                ? swf::TagError(t, e)
                                                                                : e);
    };
    while (reader.Next(tag)) {
        if (tag.Trimmed) problem(tag, Corrupt("declared length runs past the end of the data; trimmed"));
        // Fetched again for every tag, because ShowFrame may grow the vector and move the frames.
        // No case uses `frame` after adding a new one.
        TFrame& frame = timeline.Frames.back();
        // The frame index given to handlers counts from 0, unlike the label numbers below, which
        // count from 1.
        TLoadContext ctx{movie, registry, timeline, uint16_t(std::min<size_t>(timeline.Frames.size() - 1, 65535)),
                         spriteDepth};
        const TDefinitionHandler* handler = registry.Find(tag.Code);
        if (handler) {
            // A handler does not replace the switch: a tag with both a handler and a case gets
            // both. A failing handler is recorded and the switch still runs.
            TResult<void> r = (*handler)(tag, ctx);
            if (!r) problem(tag, r.Error());
        }
        switch (tag.Code) {
        case swf::tcShowFrame:
            // Counts every ShowFrame, including those past the frame limit, for the OpenLastFrame
            // test at the end.
            ++shownFrames;
            // Past 65535 frames nothing can address the rest; keep the tags in the last frame.
            if (timeline.Frames.size() < 65535) timeline.Frames.emplace_back();
            break;
        case swf::tcPlaceObject:
        case swf::tcPlaceObject2:
        case swf::tcPlaceObject3: {
            // The parser is given the version from the file header, also when the timeline belongs
            // to a sprite.
            auto p = swf::ParsePlaceObject(tag, movie.Header.Version);
            if (p) frame.Display.emplace_back(std::move(p).Value());
            else problem(tag, p.Error());
            break;
        }
        case swf::tcRemoveObject:
        case swf::tcRemoveObject2: {
            auto r = swf::ParseRemoveObject(tag);
            if (r) frame.Display.emplace_back(std::move(r).Value());
            else problem(tag, r.Error());
            break;
        }
        case swf::tcDoAction:
            // Remembers how many display changes came before the first DoAction. For place, place,
            // DoAction, place it is 2 while Display ends with 3 entries; later DoAction tags in
            // the frame leave it alone.
            if (frame.Actions.empty()) frame.DisplayBeforeActions = frame.Display.size();
            frame.Actions.push_back(FrameTagOf(tag));
            break;
        case swf::tcDoInitAction: frame.InitActions.push_back(FrameTagOf(tag)); break;
        case swf::tcStartSound:
        case swf::tcStartSound2:
        case swf::tcSoundStreamBlock: frame.Sounds.push_back(FrameTagOf(tag)); break;
        case swf::tcSoundStreamHead:
        case swf::tcSoundStreamHead2:
            // The first stream head wins; later ones on the same timeline are ignored.
            if (!timeline.StreamHead) timeline.StreamHead = FrameTagOf(tag);
            break;
        case swf::tcFrameLabel: {
            auto l = swf::ParseFrameLabel(tag);
            if (!l) {
                problem(tag, l.Error());
                break;
            }
            // Frame numbers of labels count from 1: a label met before the first ShowFrame gets 1.
            // The frame limit keeps the size within 16 bits, so the cast loses nothing.
            uint16_t number = uint16_t(timeline.Frames.size());
            frame.Labels.push_back(l->Name);
            // The frame lists each of its labels, but the timeline's table keeps the first entry
            // for a name, so a duplicate further on does not redirect it.
            if (!timeline.FindLabel(l->Name, true)) timeline.Labels.emplace_back(l->Name, number);
            break;
        }
        case swf::tcSetBackgroundColor: {
            auto c = swf::ParseSetBackgroundColor(tag);
            // The first valid colour stays. A later valid one is dropped silently, and one that
            // does not parse is recorded either way.
            if (c && !movie.Background) movie.Background = *c;
            else if (!c) problem(tag, c.Error());
            break;
        }
        case swf::tcFileAttributes: {
            auto f = swf::ParseFileAttributes(tag);
            if (f) movie.FileAttributes = *f;
            break;
        }
        case swf::tcMetadata: {
            auto m = swf::ParseMetadata(tag);
            if (m) movie.Metadata = *m;
            break;
        }
        case swf::tcScriptLimits: {
            auto l = swf::ParseScriptLimits(tag);
            // The last valid tag wins. If none parses, the defaults of 256 levels and 15 seconds
            // remain.
            if (l) {
                movie.MaxRecursion = l->MaxRecursionDepth;
                movie.ScriptTimeoutSeconds = l->ScriptTimeoutSeconds;
            } else {
                problem(tag, l.Error());
            }
            break;
        }
        case swf::tcProtect: movie.Protected = true; break;
        case swf::tcImportAssets:
        case swf::tcImportAssets2: ImportAssets(tag, movie, registry); break;
        case swf::tcEnableDebugger:
        case swf::tcEnableDebugger2:
        case swf::tcProductInfo:
        case swf::tcDefineSceneAndFrameLabelData:
            // Read for completeness; nothing in playback depends on them.
            break;
        default:
            // A tag with a handler was already dealt with above, so only unhandled ones are kept
            // in Others. The report key holds just the code, so repeats of one unsupported tag
            // share a single report.
            if (!handler) {
                frame.Others.push_back(FrameTagOf(tag));
                if (!IsKnownIgnorable(tag.Code))
                    ReportOnce("tag-skipped:" + std::to_string(tag.Code),
                               std::string("movie: ") + swf::TagName(tag.Code) + " (tag " + std::to_string(tag.Code) +
                                   ") is not supported and was skipped");
            }
            break;
        }
    }
    if (reader.HeaderCut()) {
        if (movie.Problems.size() < kMaxProblems)
            movie.Problems.push_back(Corrupt("tag header cut short at the end of the data"));
    }
    // The tags after the last ShowFrame form no frame of their own unless they show something.
    const TFrame& last = timeline.Frames.back();
    // With two ShowFrames followed directly by the end, Frames holds 3 entries and the empty third
    // is removed. The size test keeps the only frame of a timeline that never had a ShowFrame.
    if (timeline.Frames.size() > 1 && last.Display.empty() && last.Actions.empty() && last.Sounds.empty() &&
        last.InitActions.empty())
        timeline.Frames.pop_back();
    timeline.Unended = !reader.SawEnd();
    // Must follow the removal above, or an empty trailing frame would count as open. Two
    // ShowFrames and then a PlaceObject give 3 frames against 2 shown, so the last is open;
    // without the PlaceObject it is 2 against 2.
    timeline.OpenLastFrame = timeline.Frames.size() > shownFrames;
}

TResult<std::shared_ptr<TMovieDefinition>> LoadMovie(std::span<const uint8_t> file, const std::string& path,
                                                     const TDefinitionRegistry& registry) {
    // The one step that can make loading fail; from here on a movie is always returned.
    auto container = swf::DecodeContainer(file);
    if (!container) return container.Error();
    auto movie = std::make_shared<TMovieDefinition>();
    movie->Header = container->Header;
    movie->Path = path;
    movie->FileLength = file.size();
    // The buffer is moved, not copied, and must be in the movie before tags are read: tag bodies
    // point into it, so it must neither be resized nor replaced afterwards.
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(container->Bytes));
    movie->Bytes = bytes;
    if (container->Truncated) movie->Problems.push_back(Corrupt("the file is shorter than its header says"));
    movie->Root = std::make_shared<TTimeline>();
    // What the header claims, kept apart from the number of frames actually read.
    movie->Root->DeclaredFrames = movie->Header.FrameCount;
    size_t offset = container->TagsOffset;
    std::span<const uint8_t> tags(bytes->data() + offset, bytes->size() - offset);
    // Passing `offset` as the base makes tag offsets count from the start of the uncompressed
    // file. Depth 0 stands for the main timeline.
    ReadTimelineTags(tags, offset, *movie->Root, *movie, registry, 0);
    return movie;
}

TResult<std::shared_ptr<TMovieDefinition>> LoadMovie(std::span<const uint8_t> file, const std::string& path) {
    return LoadMovie(file, path, TDefinitionRegistry::Standard());
}

} // namespace sonavel::movie

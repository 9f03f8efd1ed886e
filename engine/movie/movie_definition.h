#pragma once
// A loaded movie: the container header, the uncompressed bytes every parsed tag points into, the
// character library, the main timeline and the file's attributes. Loading never fails for a
// broken body: what could be parsed is kept and the problems are listed.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/result.h"
#include "engine/movie/library.h"
#include "engine/movie/timeline.h"
#include "engine/swf/container.h"

namespace sonavel::movie {

class TDefinitionRegistry;

struct TMovieDefinition {
    swf::THeader Header;
    std::shared_ptr<const std::vector<uint8_t>> Bytes; // the whole uncompressed file
    std::string Path;                                  // where it was loaded from (may be empty)
    size_t FileLength = 0;                             // of the file as read (compressed or not)
    TLibrary Library;
    std::shared_ptr<TTimeline> Root;
    std::optional<TRgba> Background;  // SetBackgroundColor
    uint32_t FileAttributes = 0;      // FileAttributes flags (0 when absent)
    std::string Metadata;             // Metadata XML
    uint16_t MaxRecursion = 256, ScriptTimeoutSeconds = 15; // ScriptLimits
    bool Protected = false;           // Protect
    std::vector<TError> Problems;     // what was skipped or cut short, with tag and offset

    uint8_t Version() const { return Header.Version; }
    double FrameRate() const { return Header.FrameRate(); }
    TRect Stage() const { return Header.FrameRect; }
};

// Parses a whole SWF file. Fails only when the container itself cannot be read (not a SWF, too
// big, header cut short); a broken tag is recorded in Problems and skipped. Any thread; blocks.
TResult<std::shared_ptr<TMovieDefinition>> LoadMovie(std::span<const uint8_t> file, const std::string& path,
                                                     const TDefinitionRegistry& registry);
TResult<std::shared_ptr<TMovieDefinition>> LoadMovie(std::span<const uint8_t> file, const std::string& path);

} // namespace sonavel::movie

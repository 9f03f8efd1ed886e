/*
 * Finds the frame a label names by scanning the labels in file order, so the first match wins when
 * a name is repeated.
 */
#include "engine/movie/timeline.h"

namespace sonavel::movie {

namespace {
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        // Only A to Z are folded; bytes outside ASCII must match exactly.
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}
} // namespace

std::optional<uint16_t> TTimeline::FindLabel(std::string_view label, bool caseSensitive) const {
    for (const auto& [name, frame] : Labels)
        if (caseSensitive ? name == label : EqualsIgnoringCase(name, label)) return frame;
    return std::nullopt;
}

} // namespace sonavel::movie

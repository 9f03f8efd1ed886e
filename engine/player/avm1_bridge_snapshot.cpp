/*
 * Answers each call by flattening the clip's static text into one list of characters and working
 * on positions in that list. Characters() gathers the list, Range() turns a script's start and end
 * into positions, and TextSnapshotCall() picks the branch by method name. The list is rebuilt on
 * each call, so positions follow the clip's present children; selection and highlight colour live
 * in the text objects and last between calls. Geometry is in twips inside and is converted to or
 * from pixels at the script boundary.
 */
#include "engine/player/avm1_bridge_snapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/movie/movie_clip.h"
#include "engine/movie/static_text_object.h"
#include "engine/text/text_decode.h"

namespace sonavel::player {

using avm1::TValue;

namespace {

// One character of the flattened list. Object is a borrowed pointer into the clip's children, so
// an entry must not outlive the call that built it.
struct TSnapshotChar {
    movie::TStaticTextObject* Object;
    size_t Index; // in the object's Layout().Chars()
    bool FirstOfObject;
    const text::TTextChar& Char() const { return Object->Layout().Chars()[Index]; }
};

// Looks at the clip's direct children only; text inside nested clips is not collected. A null or
// non-clip target gives an empty list.
std::vector<TSnapshotChar> Characters(movie::TDisplayObject* target) {
    std::vector<TSnapshotChar> out;
    movie::TMovieClip* clip = target ? target->AsMovieClip() : nullptr;
    if (!clip) return out;
    for (const auto& [depth, child] : clip->Children()) {
        if (!child || child->Kind() != movie::TDisplayKind::dkText) continue;
        auto* st = static_cast<movie::TStaticTextObject*>(child.get());
        const auto& chars = st->Layout().Chars();
        for (size_t i = 0; i < chars.size(); ++i) out.push_back({st, i, i == 0});
    }
    return out;
}

// Whole numbers as the methods read them (NaN is 0).
double Whole(avm1::TVm& vm, const TValue& v) {
    // Infinities pass through unchanged so that the clamps in Range() can bring them to an end of
    // the text.
    double d = vm.ToNumber(v);
    if (!std::isfinite(d)) return std::isnan(d) ? 0 : d;
    return std::trunc(d);
}

// The range [begin, end) a start and end give: the start inside the text, the end past it and
// at most the count. Empty only for an empty text.
std::pair<size_t, size_t> Range(avm1::TVm& vm, const TValue& a, const TValue& b, size_t count) {
    // Must come first: with a count of 0, `count - 1` would wrap to a huge number. The arguments
    // are not converted at all in this case.
    if (count == 0) return {0, 0};
    // With a count of 10, start 3 and end 3 give [3, 4), and start 20 with end 5 gives [9, 10).
    // Clamping the start to count - 1 keeps `begin + 1` within the upper bound of the next clamp.
    double begin = std::clamp(Whole(vm, a), 0.0, double(count - 1));
    double end = std::clamp(Whole(vm, b), begin + 1, double(count));
    return {size_t(begin), size_t(end)};
}

// Joins the characters of [begin, end) as UTF-8, leaving out unselected ones when selectedOnly is
// set.
std::string Text(const std::vector<TSnapshotChar>& chars, size_t begin, size_t end, bool lineEndings,
                 bool selectedOnly) {
    std::u32string out;
    bool any = false;
    for (size_t i = begin; i < end; ++i) {
        const TSnapshotChar& c = chars[i];
        if (selectedOnly && !c.Object->Selected(c.Index)) continue;
        // `any` holds the break back until something has been written, so the result never starts
        // with a line ending.
        if (lineEndings && any && (c.FirstOfObject || c.Char().NewLine)) out.push_back(U'\n');
        out.push_back(c.Char().Code);
        any = true;
    }
    return text::Utf32ToUtf8(out);
}

// Simple case folding for ASCII and Latin-1 capitals, which lie 32 below their small letters. 0xD7
// is the multiplication sign and has no small form; other scripts compare as they are.
char32_t Fold(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    return c;
}

// The character's box in the clip's space (twips): origin on the baseline, advance wide, the
// font's height tall above it.
TMatrix CharMatrix(const TSnapshotChar& c) {
    // Applied from right to left: the character's place in the layout, then the layout's matrix,
    // then the object's own.
    const text::TTextChar& ch = c.Char();
    return c.Object->Matrix() * c.Object->Layout().Matrix() * TMatrix::Translate(ch.X, ch.Y);
}

} // namespace

TValue TextSnapshotCall(avm1::TVm& vm, movie::TDisplayObject* target, std::string_view method,
                        std::vector<TValue>& a) {
    // Separates a target that is no clip (undefined) from a clip without static text, which goes
    // on and reports a count of 0.
    if (!target || !target->AsMovieClip()) return TValue();
    std::vector<TSnapshotChar> chars = Characters(target);
    size_t n = chars.size();
    if (method == "getCount") return double(n);
    if (method == "getText") {
        if (a.size() < 2 || a.size() > 3) return TValue();
        auto [begin, end] = Range(vm, a[0], a[1], n);
        return Text(chars, begin, end, a.size() == 3 && vm.ToBoolean(a[2]), false);
    }
    if (method == "getSelectedText") {
        if (a.size() > 1) return TValue();
        return Text(chars, 0, n, !a.empty() && vm.ToBoolean(a[0]), true);
    }
    if (method == "getSelected") {
        if (a.size() != 2) return TValue();
        auto [begin, end] = Range(vm, a[0], a[1], n);
        for (size_t i = begin; i < end; ++i)
            if (chars[i].Object->Selected(chars[i].Index)) return true;
        return false;
    }
    if (method == "setSelected") {
        if (a.size() != 3) return TValue();
        auto [begin, end] = Range(vm, a[0], a[1], n);
        bool select = vm.ToBoolean(a[2]);
        // One character at a time, because neighbours in the list may belong to different objects,
        // each with its own indices.
        for (size_t i = begin; i < end; ++i) chars[i].Object->SetSelected(chars[i].Index, chars[i].Index + 1, select);
        return TValue();
    }
    if (method == "findText") {
        if (a.size() != 3) return TValue();
        double start = Whole(vm, a[0]);
        std::u32string needle = text::Utf8ToUtf32(vm.ToString(a[1]));
        bool caseSensitive = vm.ToBoolean(a[2]);
        // Ruling out negative and too large starts here, infinities included, makes the cast to
        // size_t below well defined.
        if (needle.empty() || start < 0 || start >= double(n) || needle.size() > n) return -1.0;
        for (size_t i = size_t(start); i + needle.size() <= n; ++i) {
            bool match = true;
            for (size_t k = 0; k < needle.size() && match; ++k) {
                // The comparison runs over the flattened list, so a match may span two text
                // objects; no line ending is expected between them.
                char32_t x = chars[i + k].Char().Code, y = needle[k];
                match = caseSensitive ? x == y : Fold(x) == Fold(y);
            }
            if (match) return double(i);
        }
        return -1.0;
    }
    if (method == "setSelectColor") {
        if (a.size() != 1) return TValue();
        uint32_t rgb = avm1::ToUint32(vm.ToNumber(a[0])) & 0xFFFFFF;
        // The colour belongs to the whole object, so it is set once, through the object's first
        // character.
        for (const TSnapshotChar& c : chars)
            if (c.FirstOfObject) c.Object->SetSelectColor(rgb);
        return TValue();
    }
    if (method == "hitTestTextNearPos") {
        if (a.size() < 2 || a.size() > 3) return TValue();
        TPoint p{vm.ToNumber(a[0]) * kTwipsPerPixel, vm.ToNumber(a[1]) * kTwipsPerPixel};
        double close = a.size() == 3 ? vm.ToNumber(a[2]) * kTwipsPerPixel : 0;
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return -1.0;
        double best = std::numeric_limits<double>::infinity();
        size_t found = n;
        for (size_t i = 0; i < n; ++i) {
            const text::TTextChar& ch = chars[i].Char();
            // The distance is measured after undoing the character's matrix, so scaling counts: in
            // text drawn at twice its size, 40 twips in the clip are 20 here.
            TPoint q = CharMatrix(chars[i]).Inverted().Apply(p); // in the glyph's own space
            double dx = q.X < 0 ? -q.X : q.X > ch.Advance ? q.X - ch.Advance : 0;
            double dy = q.Y > 0 ? q.Y : q.Y < -ch.Height ? -ch.Height - q.Y : 0;
            double d = std::hypot(dx, dy);
            // The strict comparison keeps the earliest character when two are equally near.
            if (d < best) {
                best = d;
                found = i;
            }
        }
        // Without a third argument `close` is 0, so only a point inside or on the edge of a box
        // hits. A NaN distance fails the comparison and gives -1.
        return found < n && best <= close ? double(found) : -1.0;
    }
    if (method == "getTextRunInfo") {
        if (a.size() != 2) return TValue();
        auto [begin, end] = Range(vm, a[0], a[1], n);
        std::vector<TValue> runs;
        for (size_t i = begin; i < end; ++i) {
            const TSnapshotChar& c = chars[i];
            const text::TTextChar& ch = c.Char();
            TMatrix m = CharMatrix(c);
            avm1::TObject* o = vm.NewObject();
            auto put = [&](const char* name, TValue v) { vm.SetMember(o, name, v); };
            // Holds the position in the whole snapshot, and each character gets an entry of its
            // own.
            put("indexInRun", double(i));
            put("selected", c.Object->Selected(c.Index));
            put("font", ch.Font ? TValue(ch.Font->FamilyName()) : TValue());
            put("color", double(uint32_t(ch.Color.R) << 16 | uint32_t(ch.Color.G) << 8 | ch.Color.B));
            put("height", ch.Height / kTwipsPerPixel);
            put("matrix_a", m.A);
            put("matrix_b", m.B);
            put("matrix_c", m.C);
            put("matrix_d", m.D);
            // Only the translation is a length that needs converting; a to d are plain factors.
            put("matrix_tx", m.Tx / kTwipsPerPixel);
            put("matrix_ty", m.Ty / kTwipsPerPixel);
            // From the baseline's left end to its right end, then top right and top left. Y grows
            // downwards, so the top is at minus the height.
            TPoint corners[4] = {{0, 0}, {ch.Advance, 0}, {ch.Advance, -ch.Height}, {0, -ch.Height}};
            for (int k = 0; k < 4; ++k) {
                TPoint q = m.Apply(corners[k]);
                put(("corner" + std::to_string(k) + "x").c_str(), q.X / kTwipsPerPixel);
                put(("corner" + std::to_string(k) + "y").c_str(), q.Y / kTwipsPerPixel);
            }
            runs.push_back(TValue(o));
        }
        return TValue(vm.NewArray(runs));
    }
    return TValue();
}

} // namespace sonavel::player

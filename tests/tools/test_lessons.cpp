// The sample lessons teach what the catalogue says: every unit shows each of its symbols as
// "[symbol]" twice (a button on the title page and the symbol's own page) and names its group on
// the band. Read back from the movies' static texts and embedded fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/swf/container.h"
#include "engine/swf/font_tags.h"
#include "engine/swf/tag_reader.h"
#include "engine/swf/text_tags.h"

namespace swf = sonavel::swf;

namespace {

// Turns each 16-bit glyph code into one to three UTF-8 bytes, so texts can be compared with the
// literals below. U+026A, for example, becomes C9 AA.
std::string Utf8(const std::vector<uint16_t>& codes) {
    std::string out;
    for (uint16_t c : codes) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Every line of static text in the movie, spelled out through its font's code table.
std::vector<std::string> StaticTexts(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    auto movie = swf::DecodeContainer(bytes);
    // An empty list stands for a movie that does not decode; the unit test asserts on it before it
    // counts anything.
    if (!movie.Ok()) return out;
    std::span<const uint8_t> all(movie->Bytes);
    swf::TTagReader reader(all.subspan(movie->TagsOffset), movie->TagsOffset);
    // Maps a font id to the character codes in glyph order. It fills as the tags go by, so a font
    // has to come before the texts that use it.
    std::map<uint16_t, std::vector<uint16_t>> fonts;
    swf::TTag tag;
    while (reader.Next(tag)) {
        if (tag.Code == 75 || tag.Code == 48) {
            auto font = swf::ParseDefineFont2(tag);
            if (!font.Ok()) continue;
            for (const auto& g : font->Glyphs)
                fonts[font->Id].push_back(g.Code);
        } else if (tag.Code == 11 || tag.Code == 33) {
            auto text = swf::ParseDefineText(tag);
            if (!text.Ok()) continue;
            // A record without a font keeps the one from the record before it, so this lives
            // outside the record loop and starts anew with each text tag.
            uint16_t fontId = 0;
            for (const auto& r : text->Records) {
                if (r.FontId) fontId = *r.FontId;
                std::vector<uint16_t> codes;
                // Glyph indexes beyond the font's table are dropped. A font id not seen yet gives
                // an empty table, so its text comes out as an empty string.
                for (const auto& g : r.Glyphs)
                    if (g.Index < fonts[fontId].size()) codes.push_back(fonts[fontId][g.Index]);
                // One string per record, not per tag: a caller that compares whole strings relies
                // on the text being a single record.
                out.push_back(Utf8(codes));
            }
        }
    }
    return out;
}

// The table is in unit order, so unit n uses row n - 1, and the array size must match the loop
// bound of 13.
TEST(SampleLessons, UnitsShowTheCatalogueSymbolsAndGroup) {
    struct {
        const char* Group;
        std::vector<std::string> Symbols;
    } units[13] = {
        {"单元音", {"i", "ɪ", "ɛ", "æ"}},   {"单元音", {"ɑr", "ɑ", "ɔ"}},
        {"单元音", {"ɔr", "ʊ", "u", "ʌ"}},  {"单元音", {"ɝ", "ə", "ɚ"}},
        {"双元音", {"e", "aɪ", "aʊ", "o"}}, {"双元音", {"ɔɪ", "ɪr", "ɛr", "ʊr"}},
        {"辅音", {"p", "b", "t", "d"}},     {"辅音", {"k", "g", "tʃ", "dʒ"}},
        {"辅音", {"f", "v", "θ", "ð"}},     {"辅音", {"s", "z", "ʃ", "ʒ"}},
        {"辅音", {"h", "m", "n", "ŋ"}},     {"辅音", {"l", "r"}},
        {"辅音", {"j", "w", "hw"}},
    };
    std::filesystem::path dir = std::filesystem::path(SONAVEL_BINARY_DIR) / "program" / "tavo";
    // Only unit1.swf is probed. If it exists, any other lesson that is absent fails the test
    // instead of skipping it.
    if (!std::filesystem::exists(dir / "unit1.swf")) GTEST_SKIP() << "the lessons are not built in " << dir;
    for (int n = 1; n <= 13; ++n) {
        std::string name = "unit" + std::to_string(n) + ".swf";
        auto texts = StaticTexts(dir / name);
        ASSERT_FALSE(texts.empty()) << name;
        // Compares whole records, so a symbol that is part of a longer text does not count, and
        // neither more nor fewer than two will pass.
        for (const auto& s : units[n - 1].Symbols)
            EXPECT_EQ(std::count(texts.begin(), texts.end(), "[" + s + "]"), 2) << name << " [" << s << "]";
        // The group and the word for unit must occur in the same record; a group name somewhere
        // else in the movie is not enough.
        bool groupOnBand = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find(units[n - 1].Group) != std::string::npos && t.find("单元") != std::string::npos;
        });
        EXPECT_TRUE(groupOnBand) << name;
    }
    // The two rule movies have no symbol table, so only their title is looked for, as a complete
    // record and at least once.
    for (const char* rule : {"pron.swf", "stress.swf"}) {
        auto texts = StaticTexts(dir / rule);
        std::string title = std::string(rule) == "pron.swf" ? "英语音标发音规则" : "英语音标重音规则";
        EXPECT_GE(std::count(texts.begin(), texts.end(), title), 1) << rule;
    }
}

} // namespace

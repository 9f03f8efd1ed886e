/*
 * Compares the lesson catalogue with a hand-written table, then tests its lookups and the helpers
 * that build folder and file paths. Lookups are compared by address, so two routes to a lesson
 * must reach the very same row, not an equal copy. The path tests pin down exact strings, doubled
 * separators included, and the replacement of malformed UTF-8.
 */
#include <gtest/gtest.h>

#include "course/course_paths.h"
#include "course/lesson_catalog.h"

namespace sonavel {
namespace {

// Puts a space between parts and none at the ends, so the symbols "l" and "r" compare as "l r".
std::string Joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts)
        s += (s.empty() ? "" : " ") + p;
    return s;
}

// Keeps the order of the controls, so a row opened by im1 and rb3 must list them as "im1,rb3", not
// the other way round.
std::string Names(const std::vector<TMenuControl>& controls) {
    std::string s;
    for (auto c : controls)
        s += (s.empty() ? "" : ",") + MenuControlName(c);
    return s;
}

// CaptionOrSymbols holds the caption for a rule lesson and the joined symbols for a unit; the test
// picks the meaning through IsUnit.
struct TRow {
    TLessonGroup Group;
    int Unit;
    const char* FileName;
    const char* CaptionOrSymbols;
    const char* GroupButton;
    const char* OpenedBy;
};

TEST(LessonCatalog, HoldsTheFifteenRowsInMenuOrder) {
    const TRow expected[] = {
        {lgRules, 0, "pron.swf", "英语音标发音规则", "rb1", "rb1"},
        {lgRules, 0, "stress.swf", "英语音标重音规则", "rb2", "rb2"},
        {lgMonophthongs, 1, "unit1.swf", "i ɪ ɛ æ", "rb3", "im1,rb3"},
        {lgMonophthongs, 2, "unit2.swf", "ɑr ɑ ɔ", "rb3", "im2"},
        {lgMonophthongs, 3, "unit3.swf", "ɔr ʊ u ʌ", "rb3", "im3"},
        {lgMonophthongs, 4, "unit4.swf", "ɝ ə ɚ", "rb3", "im4"},
        {lgDiphthongs, 5, "unit5.swf", "e aɪ aʊ o", "rb4", "im5,rb4"},
        {lgDiphthongs, 6, "unit6.swf", "ɔɪ ɪr ɛr ʊr", "rb4", "im6"},
        {lgConsonants, 7, "unit7.swf", "p b t d", "rb5", "im7,rb5"},
        {lgConsonants, 8, "unit8.swf", "k g tʃ dʒ", "rb5", "im8"},
        {lgConsonants, 9, "unit9.swf", "f v θ ð", "rb5", "im9"},
        {lgConsonants, 10, "unit10.swf", "s z ʃ ʒ", "rb5", "im10"},
        {lgConsonants, 11, "unit11.swf", "h m n ŋ", "rb5", "im11"},
        {lgConsonants, 12, "unit12.swf", "l r", "rb5", "im12"},
        {lgConsonants, 13, "unit13.swf", "j w hw", "rb5", "im13"},
    };
    auto rows = TLessonCatalog::Instance().Rows();
    // Must stop the test on a wrong count, because the loop below indexes 15 rows without
    // checking.
    ASSERT_EQ(rows.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const TLesson& row = rows[i];
        EXPECT_EQ(row.Group, expected[i].Group);
        EXPECT_EQ(row.Unit, expected[i].Unit);
        EXPECT_EQ(row.FileName, expected[i].FileName);
        // Whichever of caption and symbols a row does not use has to be empty.
        if (row.IsUnit()) {
            EXPECT_EQ(row.Caption, "");
            EXPECT_EQ(Joined(row.Symbols), expected[i].CaptionOrSymbols);
        } else {
            EXPECT_EQ(row.Caption, expected[i].CaptionOrSymbols);
            EXPECT_TRUE(row.Symbols.empty());
        }
        EXPECT_EQ(MenuControlName(row.GroupButton), expected[i].GroupButton);
        EXPECT_EQ(Names(row.OpenedBy), expected[i].OpenedBy);
    }
}

TEST(LessonCatalog, LooksUpUnitsRuleLessonsAndControls) {
    const auto& catalog = TLessonCatalog::Instance();
    for (int n = 1; n <= 13; ++n) {
        EXPECT_EQ(catalog.Unit(n).Unit, n);
        EXPECT_EQ(&catalog.OpenedBy(UnitImage(n)), &catalog.Unit(n));
    }
    EXPECT_EQ(catalog.RuleLesson(1).FileName, "pron.swf");
    EXPECT_EQ(catalog.RuleLesson(2).FileName, "stress.swf");
    // A group button leads to the first unit of its group: units 5 and 6 share rb4, and rb4 opens
    // 5.
    EXPECT_EQ(&catalog.OpenedBy(mcRb3), &catalog.Unit(1));
    EXPECT_EQ(&catalog.OpenedBy(mcRb4), &catalog.Unit(5));
    EXPECT_EQ(&catalog.OpenedBy(mcRb5), &catalog.Unit(7));
    // Numbers just outside 1 to 13 for units, and above 2 for rule lessons, must throw rather than
    // return some row.
    EXPECT_THROW(catalog.Unit(0), std::logic_error);
    EXPECT_THROW(catalog.Unit(14), std::logic_error);
    EXPECT_THROW(catalog.RuleLesson(3), std::logic_error);
}

TEST(CoursePaths, FolderRulesConcatenateWithoutNormalising) {
    struct TCase {
        const char* WindowsFolder;
        char Separator;
        const char* LessonFolder;
    } cases[] = {
        {"C:\\WINDOWS", '\\', "C:\\WINDOWS\\tavo\\"},
        {"C:\\", '\\', "C:\\\\tavo\\"}, // a drive root keeps its own backslash
        {"D:\\WinNT\\", '\\', "D:\\WinNT\\\\tavo\\"},
        {"/opt/sonavel", '/', "/opt/sonavel/tavo/"},
        {"/", '/', "//tavo/"},
    };
    // The separator is passed in, so both path styles are tested on every system. It is added even
    // after an existing one: "/" gives "/" + "/" + "tavo" + "/".
    for (const auto& c : cases)
        EXPECT_EQ(MakeLessonFolder(c.WindowsFolder, c.Separator), c.LessonFolder);
#ifndef _WIN32
    // Without a separator argument the forward slash is expected only off Windows.
    EXPECT_EQ(MakeLessonFolder("/opt/sonavel"), "/opt/sonavel/tavo/");
#endif
    // The sound folder comes back unchanged, with no second backslash; the file names below are
    // appended directly to it.
    EXPECT_EQ(MakeSoundFolder("C:\\Program Files\\Sonavel\\"), "C:\\Program Files\\Sonavel\\");

    const auto& catalog = TLessonCatalog::Instance();
    EXPECT_EQ(MoviePath("C:\\\\tavo\\", catalog.Unit(10)), "C:\\\\tavo\\unit10.swf");
    EXPECT_EQ(CueSoundPath("/opt/sonavel/"), "/opt/sonavel/click.wav");
    EXPECT_EQ(ClosingSoundPath("/opt/sonavel/"), "/opt/sonavel/Dead.wav");
}

TEST(CoursePaths, NarrowPathsBecomeUtf16) {
    EXPECT_EQ(NarrowToWide("/home/学生/tavo/pron.swf"), u"/home/学生/tavo/pron.swf");
    // Four UTF-8 bytes form one character above U+FFFF, which takes two UTF-16 units, D83C and
    // DFB5.
    EXPECT_EQ(NarrowToWide("\xF0\x9F\x8E\xB5"), u"\U0001F3B5");
    // Broken bytes never vanish silently and never swallow the next character.
    EXPECT_EQ(NarrowToWide("a\xFF"
                           "b\xE4\xB8"),
              u"a\uFFFDb\uFFFD\uFFFD");
    // Each of the two bytes becomes its own U+FFFD; decoding them leniently would yield a path
    // separator.
    EXPECT_EQ(NarrowToWide("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong '/'
}

} // namespace
} // namespace sonavel

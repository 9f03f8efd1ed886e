#pragma once
// What the sample course says: the fifteen lessons, their symbols, example words, explanations
// and rules, and how espeak-ng is asked to speak each one.

#include <string>
#include <vector>

namespace sonavel::lessons {

struct TSpoken {
    std::string Shown;  // what the page shows (UTF-8)
    std::string Speech; // espeak-ng input: a word, or [[phonemes]]
};

struct TSymbolPage {
    TSpoken Symbol;
    std::string Explanation; // Chinese, how the sound is made
    std::vector<TSpoken> Words;
};

struct TRulePage {
    std::string Heading;           // Chinese
    std::string Text;              // Chinese, the rule
    std::vector<TSpoken> Examples; // English, spoken
};

struct TLessonText {
    std::string FileName;    // "unit1.swf"
    int Unit = 0;            // 1..13; 0 for the rule lessons
    std::string Title;       // "第一单元" or the rule lesson's name
    std::string Group;       // "单元音", "双元音", "辅音"; empty for the rule lessons
    std::string TitleSpeech; // spoken when a rule lesson opens (units speak their symbols)
    std::vector<TSymbolPage> Symbols;
    std::vector<TRulePage> Rules;
    unsigned BandColor = 0; // 0xRRGGBB, one per lesson
};

// The fifteen lessons in menu order: pron, stress, unit1 .. unit13.
const std::vector<TLessonText>& Course();

} // namespace sonavel::lessons

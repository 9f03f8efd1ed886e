/*
 * Builds the text of the whole course as plain structs, without drawing or speaking anything
 * itself. Build() fills the two rule lessons by hand, because they carry rules and a spoken title,
 * and runs the numbered units through Unit() and Sym(), which fill the fields those lessons share.
 * The text a learner sees and the text espeak-ng gets are kept as separate strings throughout, so
 * either can change without the other. Course() builds the list on first use and then hands out
 * that same list, in the order Build() appended it.
 */
#include "tools/lessons/course_text.h"

namespace sonavel::lessons {

namespace {

// The phonemes are given bare and wrapped here, since espeak-ng reads text inside double square
// brackets as phoneme codes and not as spelling. Sym("i", "i:", ...) shows "i" and speaks
// "[[i:]]".
TSymbolPage Sym(const char* shown, const char* phonemes, const char* explanation,
                std::initializer_list<const char*> words) {
    TSymbolPage p;
    p.Symbol = {shown, std::string("[[") + phonemes + "]]"};
    p.Explanation = explanation;
    // An example word is spoken from its own spelling, so the same string serves as both Shown and
    // Speech. A word that has to look different on the page needs its pair written out, as the
    // stress lesson does.
    for (const char* w : words)
        p.Words.push_back({w, w});
    return p;
}

// Examples come as full shown/spoken pairs, unlike the words of Sym(), because a rule may show
// marks that must not reach the speech engine.
TRulePage Rule(const char* heading, const char* text, std::initializer_list<TSpoken> examples) {
    return {heading, text, examples};
}

// The number gives both the file name and the Unit field, so 7 yields "unit7.swf" and Unit 7.
// TitleSpeech and Rules stay empty: the title page of a unit speaks its symbols in place of a
// title, and SpokenTexts() leaves out an empty title.
TLessonText Unit(int n, const char* title, const char* group, unsigned color,
                 std::vector<TSymbolPage> pages) {
    TLessonText l;
    l.FileName = "unit" + std::to_string(n) + ".swf";
    l.Unit = n;
    l.Title = title;
    l.Group = group;
    l.Symbols = std::move(pages);
    l.BandColor = color;
    return l;
}

std::vector<TLessonText> Build() {
    std::vector<TLessonText> c;

    // Unit keeps its default of 0, which is what TitlePage() tests to choose the rule lesson
    // layout. It also compares FileName with "pron.swf" to pick the hint text, so renaming this
    // file here alone would change that hint.
    TLessonText pron;
    pron.FileName = "pron.swf";
    pron.Title = "英语音标发音规则";
    pron.TitleSpeech = "pronunciation rules";
    pron.BandColor = 0xC0392B;
    // Heading is drawn with the embedded Chinese font and the shown examples with the Latin one,
    // while the rule text goes into a field that uses a device font. A new character in a heading
    // or example therefore needs a glyph in the matching font file.
    pron.Rules = {
        Rule("开音节", "元音字母在重读开音节里读它的字母音：a 读 [e]，i 读 [aɪ]，o 读 [o]，u 读 [ju]。",
             {{"name", "name"}, {"five", "five"}, {"go", "go"}}),
        Rule("闭音节", "元音字母在重读闭音节里读短元音：a 读 [æ]，e 读 [ɛ]，i 读 [ɪ]，o 读 [ɑ]，u 读 [ʌ]。",
             {{"cat", "cat"}, {"bed", "bed"}, {"sit", "sit"}, {"cup", "cup"}}),
        Rule("字母组合", "ee 读 [i]，oo 读 [u] 或 [ʊ]，sh 读 [ʃ]，ch 读 [tʃ]，th 读 [θ] 或 [ð]。",
             {{"see", "see"}, {"moon", "moon"}, {"she", "she"}, {"chair", "chair"}}),
        Rule("r 音节", "ar 读 [ɑr]，or 读 [ɔr]，er、ir、ur 在重读音节里读 [ɝ]，在非重读音节里读 [ɚ]。",
             {{"car", "car"}, {"horse", "horse"}, {"bird", "bird"}, {"teacher", "teacher"}}),
    };
    c.push_back(pron);

    TLessonText stress;
    stress.FileName = "stress.swf";
    stress.Title = "英语音标重音规则";
    stress.TitleSpeech = "word stress";
    stress.BandColor = 0x8E44AD;
    // The shown form carries the stress mark and the spoken form is the plain spelling: "beˈgin"
    // appears on the button while "begin" goes to espeak-ng, which places the stress by itself.
    stress.Rules = {
        Rule("重音符号", "重音符号 ˈ 标在重读音节的前面。重读音节要读得响一些、长一些。",
             {{"ˈwater", "water"}, {"ˈhappy", "happy"}}),
        Rule("双音节名词", "双音节的名词和形容词，重音多半在第一个音节。",
             {{"ˈteacher", "teacher"}, {"ˈpencil", "pencil"}, {"ˈyellow", "yellow"}}),
        Rule("双音节动词", "双音节的动词，重音多半在第二个音节。",
             {{"beˈgin", "begin"}, {"reˈturn", "return"}, {"forˈget", "forget"}}),
        Rule("词尾与重音", "以 -tion、-sion、-ic 结尾的词，重音在这个词尾前面的音节上。",
             {{"eduˈcation", "education"}, {"teleˈvision", "television"}, {"ecoˈnomic", "economic"}}),
    };
    c.push_back(stress);

    // The symbols of a unit share one row on its title page, and each also gets a page of its own
    // in the order given here. More symbols in a unit mean narrower spacing and possibly smaller
    // letters in that row.
    c.push_back(Unit(
        1, "第一单元", "单元音", 0xE67E22,
        {
            Sym("i", "i:", "长元音。舌尖抵住下齿，舌前部向硬腭抬高，嘴角向两边展开，像微笑。",
                {"see", "tea", "feet"}),
            Sym("ɪ", "I", "短元音。舌位比 [i] 稍低，口形放松，发音短促。", {"sit", "big", "fish"}),
            Sym("ɛ", "E", "短元音。舌尖抵下齿，嘴张开约两指，嘴角略向两边。", {"bed", "pen", "red"}),
            Sym("æ", "a", "短元音。嘴张大，舌尖抵下齿，舌前部压低，嘴角向两边拉开。", {"cat", "bag", "hat"}),
        }));
    c.push_back(
        Unit(2, "第二单元", "单元音", 0xD4AC0D,
             {
                 Sym("ɑr", "A@", "先发 [ɑ]，舌尖随即向上卷起，带出卷舌的 r 音。", {"car", "star", "park"}),
                 Sym("ɑ", "A:", "嘴张大，舌身压低并后缩，声音从喉部发出，像看病时说“啊”。",
                     {"hot", "father", "box"}),
                 Sym("ɔ", "O:", "双唇稍圆并向前突出，舌身后缩，嘴张得比 [ɑ] 小。", {"dog", "law", "saw"}),
             }));
    c.push_back(
        Unit(3, "第三单元", "单元音", 0x27AE60,
             {
                 Sym("ɔr", "o@", "先发 [ɔ]，舌尖随即卷起，带出 r 音。", {"door", "horse", "more"}),
                 Sym("ʊ", "U", "短元音。双唇收圆，稍向前突，舌身后缩，发音短促。", {"book", "good", "foot"}),
                 Sym("u", "u:", "长元音。双唇收得小而圆，向前突出，舌后部抬高。", {"moon", "food", "blue"}),
                 Sym("ʌ", "V", "短元音。嘴半开，舌身平放略后缩，发音短而有力。", {"cup", "bus", "sun"}),
             }));
    c.push_back(Unit(
        4, "第四单元", "单元音", 0x16A085,
        {
            Sym("ɝ", "3:", "重读的卷舌元音。舌尖向上卷起，嘴唇稍圆，声音拉长。", {"bird", "girl", "nurse"}),
            Sym("ə", "@", "非重读的央元音。口形自然放松，发音轻而短。", {"about", "sofa", "ago"}),
            Sym("ɚ", "3", "非重读的卷舌元音。像 [ə] 一样轻短，同时舌尖卷起。",
                {"teacher", "butter", "doctor"}),
        }));
    // The shown symbol can be simpler than the sound asked for: "e" is spoken as "eI" and "o" as
    // "oU", so the second argument and not the first decides what is heard.
    c.push_back(
        Unit(5, "第五单元", "双元音", 0x2980B9,
             {
                 Sym("e", "eI", "由 [ɛ] 滑向 [ɪ]，前重后轻，嘴形由半开到稍合。", {"day", "cake", "name"}),
                 Sym("aɪ", "aI", "由 [a] 滑向 [ɪ]，嘴先张大，再逐渐合拢。", {"five", "my", "bike"}),
                 Sym("aʊ", "aU", "由 [a] 滑向 [ʊ]，嘴由大张逐渐收圆。", {"house", "cow", "now"}),
                 Sym("o", "oU", "由 [o] 滑向 [ʊ]，双唇由圆逐渐收小。", {"go", "boat", "home"}),
             }));
    c.push_back(Unit(6, "第六单元", "双元音", 0x3949AB,
                     {
                         Sym("ɔɪ", "OI", "由 [ɔ] 滑向 [ɪ]，双唇由圆到扁。", {"boy", "toy", "coin"}),
                         Sym("ɪr", "i@3", "由 [ɪ] 滑向卷舌的 r 音，舌尖逐渐卷起。", {"ear", "beer", "near"}),
                         Sym("ɛr", "e@", "由 [ɛ] 滑向卷舌的 r 音。", {"hair", "bear", "chair"}),
                         Sym("ʊr", "U@", "由 [ʊ] 滑向卷舌的 r 音，双唇先圆后松。", {"tour", "poor", "sure"}),
                     }));
    // These consonants are followed by "@", the code the ə entry uses, because a stop can hardly
    // be heard without a vowel after it. "p@" thus gives a short syllable and not a bare release.
    c.push_back(Unit(
        7, "第七单元", "辅音", 0x7D3C98,
        {
            Sym("p", "p@", "清辅音。双唇紧闭，然后突然张开，让气流冲出，声带不振动。", {"pen", "pig", "cup"}),
            Sym("b", "b@", "浊辅音。口形和 [p] 相同，但声带振动。", {"bag", "bed", "job"}),
            Sym("t", "t@", "清辅音。舌尖抵上齿龈，突然放开，气流冲出。", {"ten", "tea", "cat"}),
            Sym("d", "d@", "浊辅音。口形和 [t] 相同，但声带振动。", {"dog", "dad", "bed"}),
        }));
    c.push_back(
        Unit(8, "第八单元", "辅音", 0xAD1457,
             {
                 Sym("k", "k@", "清辅音。舌后部抵住软腭，然后突然放开，气流冲出。", {"cake", "key", "book"}),
                 Sym("g", "g@", "浊辅音。口形和 [k] 相同，但声带振动。", {"go", "bag", "dog"}),
                 Sym("tʃ", "tS@", "清辅音。舌尖抵上齿龈，气流冲开一条窄缝摩擦而出。",
                     {"chair", "teacher", "watch"}),
                 Sym("dʒ", "dZ@", "浊辅音。口形和 [tʃ] 相同，但声带振动。", {"job", "jam", "orange"}),
             }));
    // Sounds that can be held, like these, are given without the helping "@", so the learner hears
    // the consonant alone.
    c.push_back(Unit(
        9, "第九单元", "辅音", 0x6D4C41,
        {
            Sym("f", "f", "清辅音。上齿轻触下唇，气流从唇齿间摩擦而出。", {"fish", "five", "leaf"}),
            Sym("v", "v", "浊辅音。口形和 [f] 相同，但声带振动。", {"van", "five", "very"}),
            Sym("θ", "T", "清辅音。舌尖轻放在上下齿之间，气流从舌齿间摩擦而出。", {"think", "three", "bath"}),
            Sym("ð", "D", "浊辅音。口形和 [θ] 相同，但声带振动。", {"this", "mother", "that"}),
        }));
    c.push_back(
        Unit(10, "第十单元", "辅音", 0x00838F,
             {
                 Sym("s", "s", "清辅音。舌尖接近上齿龈，气流从窄缝中摩擦而出。", {"sun", "bus", "see"}),
                 Sym("z", "z", "浊辅音。口形和 [s] 相同，但声带振动。", {"zoo", "nose", "rose"}),
                 Sym("ʃ", "S", "清辅音。双唇稍向前突，舌端接近硬腭，气流摩擦而出。", {"she", "fish", "shop"}),
                 Sym("ʒ", "Z", "浊辅音。口形和 [ʃ] 相同，但声带振动。", {"usually", "measure", "television"}),
             }));
    // Only the h takes the helping vowel in this unit; the three nasals can be held by themselves.
    c.push_back(Unit(
        11, "第十一单元", "辅音", 0x558B2F,
        {
            Sym("h", "h@", "清辅音。口形随后面的元音而定，气流从声门轻轻呼出。", {"hat", "house", "home"}),
            Sym("m", "m", "鼻辅音。双唇紧闭，气流从鼻腔出来，声带振动。", {"man", "moon", "home"}),
            Sym("n", "n", "鼻辅音。舌尖抵上齿龈，气流从鼻腔出来。", {"nose", "ten", "sun"}),
            Sym("ŋ", "N", "鼻辅音。舌后部抵住软腭，气流从鼻腔出来。", {"sing", "king", "long"}),
        }));
    c.push_back(
        Unit(12, "第十二单元", "辅音", 0xEF6C00,
             {
                 Sym("l", "l@", "舌边音。舌尖抵上齿龈，气流从舌的两侧出来。", {"leg", "look", "ball"}),
                 Sym("r", "r@", "卷舌音。舌尖向上卷起，不碰上腭，双唇稍圆。", {"red", "run", "car"}),
             }));
    c.push_back(Unit(
        13, "第十三单元", "辅音", 0x5D6D7E,
        {
            Sym("j", "j@", "半元音。舌前部向硬腭抬高，然后滑向后面的元音。", {"yes", "you", "yellow"}),
            Sym("w", "w@", "半元音。双唇收圆并向前突出，然后滑向后面的元音。", {"we", "window", "water"}),
            Sym("hw", "hw@", "先轻轻送出 [h] 的气流，随即发 [w]。", {"what", "white", "why"}),
        }));
    return c;
}

} // namespace

// The function-local static is built on the first call, and C++ makes that initialization happen
// once even if threads race for it. The reference stays valid until the program shuts down, so a
// caller may keep references to single lessons.
const std::vector<TLessonText>& Course() {
    static const std::vector<TLessonText> course = Build();
    return course;
}

} // namespace sonavel::lessons

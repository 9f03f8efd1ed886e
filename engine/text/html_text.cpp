#include "engine/text/html_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/text/text_decode.h"

namespace sonavel::text {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(uint8_t(c)));
    return out;
}

struct TTag {
    std::string Name; // lower case
    bool Closing = false, SelfClosing = false;
    std::map<std::string, std::string> Attributes; // lower-cased names
};

// Reads a tag starting after '<'; `i` ends past '>'. False when this is not a tag at all.
bool ReadTag(std::string_view s, size_t& i, TTag& tag) {
    size_t p = i;
    if (p < s.size() && s[p] == '/') {
        tag.Closing = true;
        ++p;
    }
    size_t nameStart = p;
    while (p < s.size() && (std::isalnum(uint8_t(s[p])) || s[p] == '_' || s[p] == '-' || s[p] == ':')) ++p;
    if (p == nameStart) return false;
    tag.Name = Lower(s.substr(nameStart, p - nameStart));
    while (p < s.size() && s[p] != '>') {
        if (std::isspace(uint8_t(s[p]))) {
            ++p;
            continue;
        }
        if (s[p] == '/') {
            tag.SelfClosing = true;
            ++p;
            continue;
        }
        size_t an = p;
        while (p < s.size() && !std::isspace(uint8_t(s[p])) && s[p] != '=' && s[p] != '>' && s[p] != '/') ++p;
        std::string name = Lower(s.substr(an, p - an));
        while (p < s.size() && std::isspace(uint8_t(s[p]))) ++p;
        std::string value;
        if (p < s.size() && s[p] == '=') {
            ++p;
            while (p < s.size() && std::isspace(uint8_t(s[p]))) ++p;
            if (p < s.size() && (s[p] == '"' || s[p] == '\'')) {
                char q = s[p++];
                size_t vs = p;
                while (p < s.size() && s[p] != q) ++p;
                value = std::string(s.substr(vs, p - vs));
                if (p < s.size()) ++p;
            } else {
                size_t vs = p;
                while (p < s.size() && !std::isspace(uint8_t(s[p])) && s[p] != '>') ++p;
                value = std::string(s.substr(vs, p - vs));
            }
        }
        if (name.empty()) {
            if (p < s.size() && s[p] != '>') ++p; // a stray character: step over it
            continue;
        }
        tag.Attributes[name] = value;
    }
    i = p < s.size() ? p + 1 : p;
    return true;
}

std::u32string DecodeEntities(std::string_view s) {
    std::u32string raw = Utf8ToUtf32(s), out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != U'&') {
            out.push_back(raw[i]);
            continue;
        }
        size_t semi = raw.find(U';', i);
        if (semi == std::u32string::npos || semi - i > 10) {
            out.push_back(raw[i]);
            continue;
        }
        std::string name;
        for (size_t k = i + 1; k < semi; ++k) name.push_back(raw[k] < 0x80 ? char(raw[k]) : '?');
        char32_t c = 0;
        if (name == "lt") c = U'<';
        else if (name == "gt") c = U'>';
        else if (name == "amp") c = U'&';
        else if (name == "quot") c = U'"';
        else if (name == "apos") c = U'\'';
        else if (name == "nbsp") c = 0xA0;
        else if (name.size() > 1 && name[0] == '#') {
            unsigned long v = (name[1] == 'x' || name[1] == 'X') ? std::strtoul(name.c_str() + 2, nullptr, 16)
                                                                  : std::strtoul(name.c_str() + 1, nullptr, 10);
            if (v > 0 && v <= 0x10FFFF) c = char32_t(v);
        }
        if (c == 0) {
            out.push_back(raw[i]);
            continue;
        }
        out.push_back(c);
        i = semi;
    }
    return out;
}

// "#rrggbb": the hex digits after '#' up to the first other character, of which the last six
// count (Flash Player reads longer values that way); anything else is ignored.
bool ParseHexColor(const std::string& v, TRgba& c) {
    if (v.empty() || v[0] != '#') return false;
    uint32_t n = 0;
    size_t digits = 0;
    size_t start = 1;
    while (start < v.size() && (v[start] == ' ' || v[start] == '\t')) ++start; // "# 234567" reads too
    for (size_t i = start; i < v.size() && std::isxdigit(uint8_t(v[i])); ++i, ++digits) {
        char ch = char(std::tolower(uint8_t(v[i])));
        n = ((n << 4) | uint32_t(ch <= '9' ? ch - '0' : ch - 'a' + 10)) & 0xFFFFFF;
    }
    if (digits == 0) return false;
    c = {uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 255};
    return true;
}

double Px(const std::string& v) { return std::atof(v.c_str()) * kTwipsPerPixel; }

class THtmlParser {
public:
    THtmlParser(const TCharFormat& base, const THtmlOptions& options, TFormattedText& out)
        : FOptions(options), FOut(out) {
        FFormat = base;
        FTail = base;
    }

    void Run(std::string_view s) {
        size_t i = 0, textStart = 0;
        while (i < s.size()) {
            if (s[i] != '<') {
                ++i;
                continue;
            }
            size_t after = i + 1;
            TTag tag;
            if (s.compare(i, 4, "<!--") == 0) {
                size_t end = s.find("-->", i + 4);
                Text(s.substr(textStart, i - textStart));
                i = textStart = end == std::string_view::npos ? s.size() : end + 3;
                continue;
            }
            if (!ReadTag(s, after, tag)) {
                ++i;
                continue;
            }
            Text(s.substr(textStart, i - textStart));
            i = textStart = after;
            if (tag.Closing)
                Close(tag.Name);
            else
                Open(tag);
        }
        Text(s.substr(textStart));
    }

private:
    struct TOpen {
        std::string Name;
        TCharFormat Saved;
        bool Block = false;
        size_t TextAtOpen = 0;
    };

    void Emit(std::u32string_view text) {
        if (text.empty()) return;
        FOut.Append(text, FFormat);
        if (!FTailFromEmpty) {
            // Breaks take the text's look but not its link.
            std::string url = std::move(FTail.Url), target = std::move(FTail.Target);
            FTail = FFormat;
            FTail.Url = std::move(url);
            FTail.Target = std::move(target);
        }
        ++FTextRuns;
    }

    // The paragraph fields (those the first character of a paragraph decides) of `from`.
    static void TakeParagraph(TCharFormat& to, const TCharFormat& from) {
        to.Align = from.Align;
        to.LeftMargin = from.LeftMargin;
        to.RightMargin = from.RightMargin;
        to.Indent = from.Indent;
        to.BlockIndent = from.BlockIndent;
        to.Leading = from.Leading;
        to.Bullet = from.Bullet;
        to.TabStops = from.TabStops;
    }

    // A paragraph ends at a closing block tag (multiline fields only). A list item's break looks
    // like the text around the tag; a paragraph's break takes the look of the last empty element
    // closed, else of the text before it, with this paragraph's layout.
    void EndBlock(bool listItem) {
        if (!FOptions.Multiline) return;
        TCharFormat f = listItem ? FFormat : FTail;
        TakeParagraph(f, FFormat);
        if (!listItem) {
            if (FListParagraphEnded) f.Bullet = true;
            FListParagraphEnded = false;
        }
        FOut.Append(U"\r", f);
    }

    void Text(std::string_view raw) {
        if (raw.empty()) return;
        if (FOptions.DropBlankRuns &&
            std::all_of(raw.begin(), raw.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }))
            return;
        std::u32string t = DecodeEntities(raw), out;
        for (size_t i = 0; i < t.size(); ++i) {
            char32_t c = t[i];
            if (FOptions.CondenseWhite) {
                bool space = c == U' ' || c == U'\t' || c == U'\r' || c == U'\n';
                if (space) {
                    bool atStart = out.empty() ? (FOut.Empty() || FOut.Text().back() == U'\r' ||
                                                  FOut.Text().back() == U' ')
                                               : out.back() == U' ';
                    if (!atStart) out.push_back(U' ');
                    continue;
                }
                out.push_back(c);
            } else if (c == U'\r' || c == U'\n') {
                // Newlines in the source break lines, in single-line fields too.
                if (c == U'\r' && i + 1 < t.size() && t[i + 1] == U'\n') ++i;
                out.push_back(U'\r');
            } else {
                out.push_back(c);
            }
        }
        Emit(out);
    }

    void ApplyStyle(std::string_view selector, TOpen& open) {
        if (!FOptions.StyleSheet) return;
        const TStyle* st = FOptions.StyleSheet->Find(selector);
        if (!st) return;
        st->Format.ApplyTo(FFormat);
        if (st->HasDisplay && st->Display == TStyle::dsBlock) open.Block = true;
    }

    void Open(const TTag& tag) {
        const std::string& n = tag.Name;
        auto attr = [&](const char* name) -> const std::string* {
            auto it = tag.Attributes.find(name);
            return it == tag.Attributes.end() ? nullptr : &it->second;
        };
        if (n == "br" || n == "sbr") {
            if (FOptions.Multiline) FOut.Append(U"\r", FFormat);
            return;
        }
        if (n == "img") return; // pictures in text are not drawn
        TOpen open{n, FFormat, false, FTextRuns};
        if (n == "p") {
            // Paragraphs do not nest: a <p> inside an open one (list items between them or not)
            // is ignored, and so is its </p> unless it closes the outer one.
            if (std::any_of(FStack.begin(), FStack.end(), [](const TOpen& o) { return o.Name == "p"; })) return;
            open.Block = true;
            ApplyStyle("p", open);
            if (auto* a = attr("align")) {
                std::string v = Lower(*a);
                FFormat.Align = v == "right" ? TTextAlign::taRight : v == "center" ? TTextAlign::taCenter
                                : v == "justify"                     ? TTextAlign::taJustify
                                                                     : TTextAlign::taLeft;
            }
        } else if (n == "li") {
            open.Block = true;
            // A list item starts on a line of its own (a paragraph does not).
            if (FOptions.Multiline && !FOut.Empty() && FOut.Text().back() != U'\r') FOut.Append(U"\r", FFormat);
            ApplyStyle("li", open);
            FFormat.Bullet = true;
        } else if (n == "b") {
            FFormat.Bold = true;
        } else if (n == "i") {
            FFormat.Italic = true;
        } else if (n == "u") {
            FFormat.Underline = true;
        } else if (n == "font") {
            if (auto* a = attr("face")) FFormat.Font = *a;
            if (auto* a = attr("size")) {
                std::string v = *a;
                char* end = nullptr;
                double px = std::strtod(v.c_str(), &end);
                if (end != v.c_str()) {
                // Whole pixels from 1 to 127; relative sizes count from the size in force.
                double size = (!v.empty() && (v[0] == '+' || v[0] == '-')) ? FFormat.Size / kTwipsPerPixel + px : px;
                FFormat.Size = std::clamp(std::trunc(size), 1.0, 127.0) * kTwipsPerPixel;
                }
            }
            if (auto* a = attr("color")) ParseHexColor(*a, FFormat.Color);
            if (auto* a = attr("letterspacing")) FFormat.LetterSpacing = Px(*a);
            if (auto* a = attr("kerning"); a && FOptions.ReadKerning) FFormat.Kerning = std::atoi(a->c_str()) != 0;
        } else if (n == "a") {
            ApplyStyle("a", open);
            if (auto* a = attr("href")) FFormat.Url = *a;
            if (auto* a = attr("target")) FFormat.Target = *a;
        } else if (n == "textformat") {
            if (auto* a = attr("blockindent")) FFormat.BlockIndent = Px(*a);
            if (auto* a = attr("indent")) FFormat.Indent = Px(*a);
            if (auto* a = attr("leading")) FFormat.Leading = Px(*a);
            if (auto* a = attr("leftmargin")) FFormat.LeftMargin = Px(*a);
            if (auto* a = attr("rightmargin")) FFormat.RightMargin = Px(*a);
            if (auto* a = attr("tabstops")) {
                std::vector<double> stops;
                const char* p = a->c_str();
                while (*p) {
                    char* end = nullptr;
                    double v = std::strtod(p, &end);
                    if (end == p) {
                        ++p;
                        continue;
                    }
                    stops.push_back(v * kTwipsPerPixel);
                    p = end;
                }
                FFormat.TabStops = stops;
            }
        } else if (n != "span") {
            ApplyStyle(n, open); // a tag of the style sheet's own
        }
        if (auto* c = attr("class")) ApplyStyle("." + *c, open);
        if (tag.SelfClosing) {
            if (open.Block) EndBlock(n == "li");
            FFormat = open.Saved;
            return;
        }
        FStack.push_back(std::move(open));
    }

    // A closing tag ends the innermost open element only; one that does not match it is ignored.
    void Close(const std::string& name) {
        if (FStack.empty() || FStack.back().Name != name) {
            // The </p> of a paragraph ignored inside a list item makes the next paragraph's
            // break a list item too.
            if (name == "p" && !FStack.empty() && FStack.back().Name == "li") FListParagraphEnded = true;
            return;
        }
        TOpen& open = FStack.back();
        if (open.Block) EndBlock(open.Name == "li");
        // An element other than a block without text lends its look to the paragraph breaks
        // that follow, though not its bold, italic, underline or link; from then on text no
        // longer does.
        if (!open.Block && FTextRuns == open.TextAtOpen) {
            const TCharFormat& outer = open.Saved;
            FTail = FFormat;
            FTail.Bold = outer.Bold;
            FTail.Italic = outer.Italic;
            FTail.Underline = outer.Underline;
            FTail.Url = outer.Url;
            FTail.Target = outer.Target;
            FTailFromEmpty = true;
        }
        FFormat = open.Saved;
        FStack.pop_back();
    }

    const THtmlOptions& FOptions;
    TFormattedText& FOut;
    TCharFormat FFormat;
    TCharFormat FTail;     // the look a paragraph break takes: the last empty element's, else the last text's
    bool FTailFromEmpty = false;
    bool FListParagraphEnded = false;
    size_t FTextRuns = 0;  // runs of text emitted so far
    std::vector<TOpen> FStack;
};

std::string Num(double twips) {
    double px = twips / kTwipsPerPixel;
    char buf[32];
    if (px == std::floor(px))
        std::snprintf(buf, sizeof buf, "%.0f", px);
    else
        std::snprintf(buf, sizeof buf, "%g", px);
    return buf;
}

const char* AlignName(TTextAlign a) {
    switch (a) {
    case TTextAlign::taRight: return "RIGHT";
    case TTextAlign::taCenter: return "CENTER";
    case TTextAlign::taJustify: return "JUSTIFY";
    default: return "LEFT";
    }
}

} // namespace

void ParseHtml(std::string_view html, const TCharFormat& base, const THtmlOptions& options, TFormattedText& out) {
    THtmlParser parser(base, options, out);
    parser.Run(html);
}

std::string EscapeHtml(std::u32string_view text) {
    std::u32string out;
    for (char32_t c : text) {
        switch (c) {
        case U'<': out += U"&lt;"; break;
        case U'>': out += U"&gt;"; break;
        case U'&': out += U"&amp;"; break;
        case U'"': out += U"&quot;"; break;
        case U'\'': out += U"&apos;"; break;
        default: out.push_back(c);
        }
    }
    return Utf32ToUtf8(out);
}

namespace {

std::string Hex(TRgba c) {
    char b[8];
    std::snprintf(b, sizeof b, "#%02X%02X%02X", c.R, c.G, c.B);
    return b;
}

// The FONT attributes of `f`, all of them, or only those differing from `base`.
std::string FontAttributes(const TCharFormat& f, const TCharFormat* base) {
    std::string a;
    if (!base || f.Font != base->Font) a += " FACE=\"" + EscapeHtml(Utf8ToUtf32(f.Font)) + "\"";
    if (!base || f.Size != base->Size) a += " SIZE=\"" + Num(f.Size) + "\"";
    if (!base || !(f.Color == base->Color)) a += " COLOR=\"" + Hex(f.Color) + "\"";
    if (!base || f.LetterSpacing != base->LetterSpacing) a += " LETTERSPACING=\"" + Num(f.LetterSpacing) + "\"";
    if (!base || f.Kerning != base->Kerning) a += std::string(" KERNING=\"") + (f.Kerning ? "1" : "0") + "\"";
    return a;
}

bool SameRun(const TCharFormat& a, const TCharFormat& b) {
    return a.Font == b.Font && a.Size == b.Size && a.Color == b.Color && a.LetterSpacing == b.LetterSpacing &&
           a.Kerning == b.Kerning && a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline &&
           a.Url == b.Url && a.Target == b.Target;
}

} // namespace

std::string ToHtml(const TFormattedText& text) {
    std::string html;
    const std::u32string& t = text.Text();
    // Paragraphs end with their '\r'; a final '\r' opens no further paragraph.
    for (size_t start = 0; start < t.size();) {
        size_t end = start;
        while (end < t.size() && t[end] != U'\r') ++end;
        size_t stop = end < t.size() ? end + 1 : end; // past the break
        const TCharFormat& pf = text.FormatAt(start);
        std::string tf;
        if (pf.LeftMargin) tf += " LEFTMARGIN=\"" + Num(pf.LeftMargin) + "\"";
        if (pf.RightMargin) tf += " RIGHTMARGIN=\"" + Num(pf.RightMargin) + "\"";
        if (pf.Indent) tf += " INDENT=\"" + Num(pf.Indent) + "\"";
        if (pf.BlockIndent) tf += " BLOCKINDENT=\"" + Num(pf.BlockIndent) + "\"";
        if (pf.Leading) tf += " LEADING=\"" + Num(pf.Leading) + "\"";
        if (!pf.TabStops.empty()) {
            tf += " TABSTOPS=\"";
            for (size_t k = 0; k < pf.TabStops.size(); ++k) tf += (k ? "," : "") + Num(pf.TabStops[k]);
            tf += "\"";
        }
        if (!tf.empty()) html += "<TEXTFORMAT" + tf + ">";
        html += pf.Bullet ? "<LI>" : std::string("<P ALIGN=\"") + AlignName(pf.Align) + "\">";
        html += "<FONT" + FontAttributes(pf, nullptr) + ">";
        // FONT elements nest: a run whose font differs from every open one opens another with
        // what differs from the innermost; a run matching an open one closes those inside it.
        std::vector<const TCharFormat*> fonts{&pf};
        auto sameFont = [](const TCharFormat& a, const TCharFormat& b) {
            return a.Font == b.Font && a.Size == b.Size && a.Color == b.Color && a.LetterSpacing == b.LetterSpacing &&
                   a.Kerning == b.Kerning;
        };
        // Runs of one look; the paragraph's break belongs to the run it shares a format with,
        // and shows as an empty run when it has a look of its own.
        for (size_t i = start; i < stop;) {
            const TCharFormat& f = text.FormatAt(i);
            size_t j = i + 1;
            while (j < stop && SameRun(text.FormatAt(j), f)) ++j;
            size_t textEnd = std::min(j, end);
            std::string run = i < textEnd ? EscapeHtml(std::u32string_view(t).substr(i, textEnd - i)) : std::string();
            if (f.Underline) run = "<U>" + run + "</U>";
            if (f.Italic) run = "<I>" + run + "</I>";
            if (f.Bold) run = "<B>" + run + "</B>";
            if (!f.Url.empty())
                run = "<A HREF=\"" + EscapeHtml(Utf8ToUtf32(f.Url)) + "\" TARGET=\"" +
                      EscapeHtml(Utf8ToUtf32(f.Target)) + "\">" + run + "</A>";
            size_t level = fonts.size();
            while (level > 0 && !sameFont(*fonts[level - 1], f)) --level;
            if (level > 0) {
                for (; fonts.size() > level; fonts.pop_back()) html += "</FONT>";
            } else {
                html += "<FONT" + FontAttributes(f, fonts.back()) + ">";
                fonts.push_back(&f);
            }
            html += run;
            i = j;
        }
        for (; fonts.size() > 1; fonts.pop_back()) html += "</FONT>";
        html += "</FONT>";
        html += pf.Bullet ? "</LI>" : "</P>";
        if (!tf.empty()) html += "</TEXTFORMAT>";
        start = stop;
    }
    return html;
}

} // namespace sonavel::text

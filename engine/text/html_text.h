#pragma once
// The HTML that Flash Player's text fields read and write: p, br, b, i, u, font (face, size,
// color, letterSpacing, kerning), a (href, target), li, textformat (margins, indent, leading,
// block indent, tab stops), span class, and any tag or class a style sheet names. Unknown tags
// are skipped with their content kept; entities &lt; &gt; &amp; &quot; &apos; &nbsp; and
// numeric ones are decoded. Never fails: broken markup yields what could be read.

#include <string>
#include <string_view>

#include "engine/text/style_sheet.h"
#include "engine/text/text_format.h"

namespace sonavel::text {

struct THtmlOptions {
    const TStyleSheet* StyleSheet = nullptr;
    bool CondenseWhite = false; // collapse runs of white space and ignore newlines in the source
    bool Multiline = true;      // single-line fields drop paragraph breaks
    bool DropBlankRuns = false; // text between tags that is only white space is dropped (SWF 7 and older)
    bool ReadKerning = true;    // the font tag's kerning attribute (not read by SWF 7 and older)
};

// Parses `html` (UTF-8) and appends it to `out`, starting from `base` (the field's text format).
void ParseHtml(std::string_view html, const TCharFormat& base, const THtmlOptions& options, TFormattedText& out);

// The field's text as Flash Player writes htmlText: one <P> per paragraph with <FONT> runs.
std::string ToHtml(const TFormattedText& text);

// "&lt;" style escaping of plain text for HTML.
std::string EscapeHtml(std::u32string_view text);

} // namespace sonavel::text

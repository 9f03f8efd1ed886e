/*
 * Turns a movie's byte strings into UTF-8 and converts between UTF-8 and code points. One sequence
 * reader serves both the validity check and the decoder, so the two agree on what a good sequence
 * is. A movie string is tried as UTF-8 first, then for old versions as Chinese text, and last byte
 * by byte through the UTF-8 encoder. No state is kept between calls.
 */
#include "engine/text/text_decode.h"

#include <iconv.h>

#include <vector>

namespace sonavel::text {
namespace {

// Length of the UTF-8 sequence at `s[i]` when it is valid and complete, else 0.
size_t SequenceAt(std::string_view s, size_t i, char32_t& cp) {
    auto b = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // The mask keeps the payload bits of the lead byte, 0x0F for a length of 3. E4 BD A0 starts
    // with v = 4, becomes 0x13D and ends as 0x4F60.
    char32_t v = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v < 0xE000))
        return 0;
    cp = v;
    return len;
}

std::string FromGbk(std::string_view bytes, bool& ok) {
    ok = false;
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1)) return {};
    std::string in(bytes);
    // The whole result must fit, because iconv is called once and a full buffer counts as failure.
    std::vector<char> out(bytes.size() * 4 + 16);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1) || inLeft != 0) return {};
    ok = true;
    return std::string(out.data(), out.size() - outLeft);
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        size_t n = SequenceAt(bytes, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::u32string Utf8ToUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t n = SequenceAt(s, i, cp);
        if (n == 0) {
            out.push_back(uint8_t(s[i]));
            ++i;
        } else {
            out.push_back(cp);
            i += n;
        }
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // A surrogate has no UTF-8 form and becomes U+FFFD. A value above 0x10FFFF matches none of
        // the branches below and adds nothing.
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string DecodeMovieString(std::string_view bytes, uint8_t swfVersion) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    if (swfVersion <= 5) {
        bool ok = false;
        std::string gbk = FromGbk(bytes, ok);
        if (ok) return gbk;
    }
    std::u32string latin;
    // The cast keeps a signed char from widening to a huge code point, which the encoder would
    // drop. Byte E9 becomes U+00E9 and comes out as C3 A9.
    for (char c : bytes) latin.push_back(uint8_t(c));
    return Utf32ToUtf8(latin);
}

} // namespace sonavel::text

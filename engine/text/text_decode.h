#pragma once
// Strings from a movie as this system's UTF-8 and as code points. SWF 6 and later store UTF-8;
// older movies store the author's code page, which for these lessons is Simplified Chinese
// (GBK). Bytes that are valid UTF-8 are taken as UTF-8 whatever the version; otherwise older
// movies are read as GBK, and anything still undecodable as Latin-1, so no byte is lost.

#include <cstdint>
#include <string>
#include <string_view>

namespace sonavel::text {

std::string DecodeMovieString(std::string_view bytes, uint8_t swfVersion);

// UTF-8 <-> code points. Invalid UTF-8 bytes decode one by one as Latin-1.
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view text);
bool IsValidUtf8(std::string_view bytes);

} // namespace sonavel::text

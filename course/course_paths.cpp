/*
 * Joins folders and file names into the paths of the lesson movies and sounds, and converts narrow
 * paths to UTF-16. The results of MakeLessonFolder and MakeSoundFolder are the folders that the
 * other path functions extend. TLessonSwitcher then sends a movie path through NarrowToWide before
 * handing it to the player. That conversion has two bodies, chosen at compile time: the system
 * call on Windows, a UTF-8 decoder elsewhere.
 */
#include "course/course_paths.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sonavel {

std::string MakeLessonFolder(const std::string& windowsFolder, char separator) {
    return windowsFolder + separator + "tavo" + separator;
}

std::string MakeSoundFolder(const std::string& programFolder) {
    return programFolder;
}

std::string MoviePath(const std::string& lessonFolder, const TLesson& lesson) {
    return lessonFolder + lesson.FileName;
}

std::string CueSoundPath(const std::string& soundFolder) {
    return soundFolder + "click.wav";
}

std::string ClosingSoundPath(const std::string& soundFolder) {
    return soundFolder + "Dead.wav";
}

#ifdef _WIN32
std::u16string NarrowToWide(const std::string& text) {
    // MultiByteToWideChar treats a source length of zero as an error, so empty text never reaches
    // it.
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(wide.data()), n);
    return wide;
}
#else
std::u16string NarrowToWide(const std::string& text) {
    std::u16string wide;
    // Enough for any input: no sequence gives more UTF-16 units than it has bytes.
    wide.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    auto byteAt = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < n) {
        unsigned char lead = byteAt(i);
        char32_t cp;
        size_t len;
        // The lead byte sets the length and the first payload bits. 80 to BF, C0, C1 and F5 to FF
        // cannot start a valid sequence and fall to the last branch.
        if (lead < 0x80) {
            cp = lead;
            len = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            cp = lead & 0x1F;
            len = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0F;
            len = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07;
            len = 4;
        } else {
            wide.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool ok = i + len <= n;
        // Each continuation byte adds six bits: E9 9F B3 starts as 9, becomes 25F, then 97F3.
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char c = byteAt(i + k);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        // Only the lead byte is skipped, so the next byte is tried as a new lead: E9 41 gives
        // U+FFFD and then "A".
        if (!ok) {
            wide.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // Above U+FFFF a surrogate pair is needed: 1F600 less 10000 is F600, which gives D83D and
        // DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            wide.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return wide;
}
#endif

} // namespace sonavel

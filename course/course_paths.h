#pragma once
// Where the lesson movies and the two sounds are found. Every path is a folder string (ending in
// the separator) followed by a file name: plain concatenation, nothing inserted, nothing normalised.

#include <string>

#include "course/lesson_catalog.h"

namespace sonavel {

#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
#else
inline constexpr char PathSeparator = '/';
#endif

// The lesson folder under windowsFolder: windowsFolder, separator, "tavo", separator.
// A drive root given with its separator keeps it ("C:\" gives "C:\\tavo\").
std::string MakeLessonFolder(const std::string& windowsFolder, char separator = PathSeparator);
// The sound folder: the program folder as given (it already ends in the separator).
std::string MakeSoundFolder(const std::string& programFolder);

std::string MoviePath(const std::string& lessonFolder, const TLesson& lesson);
std::string CueSoundPath(const std::string& soundFolder);     // ... "click.wav"
std::string ClosingSoundPath(const std::string& soundFolder); // ... "Dead.wav"

// A narrow path as the player takes it: UTF-16, converted with the system's narrow code page
// (UTF-8 here, the ANSI code page on Windows). Bytes that do not decode become U+FFFD.
std::u16string NarrowToWide(const std::string& text);

} // namespace sonavel

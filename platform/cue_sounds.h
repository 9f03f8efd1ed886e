#pragma once
// The short alert played in place of a cue sound that cannot be read, and the program's own two
// sounds, all made in code. Plain C++.

#include "platform/wav_file.h"

namespace sonavel {

// A soft two-tone beep of about 0.2 s, 16-bit mono at 44.1 kHz.
TPcmSound DefaultAlertSound();
// The lesson-switch click: about 60 ms, 16-bit mono at 44.1 kHz.
TPcmSound ClickSound();
// The closing chime: two falling notes, about 0.7 s, 16-bit mono at 44.1 kHz.
TPcmSound ClosingChime();

} // namespace sonavel

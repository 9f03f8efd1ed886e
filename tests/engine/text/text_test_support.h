#pragma once
// Fixtures for the text tests: a Qt GUI application (device fonts need one), glyph outlines
// taken from installed fonts and written as an embedded font with the project's SWF writer, and
// movies rendered through the real player and QPainter back end.

#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/player/player.h"
#include "engine/text/text_decode.h"
#include "platform/gui/qpainter_backend.h"
#include "platform/gui/qt_device_fonts.h"
#include "platform/gui/qt_image_decoder.h"
#include "platform/gui/qt_text_clipboard.h"
#include "tools/swfwriter/swfwriter.h"

namespace sonavel::texttest {

// Makes sure a QGuiApplication exists (offscreen) for the whole test program.
void EnsureGuiApp();

// An embedded font built from an installed face: the outlines of `chars` in DefineFont3 units
// (20480 per em), with advances and the face's ascent and descent.
class TFixtureFont {
public:
    TFixtureFont(const QString& family, const std::u32string& chars);
    swfwriter::TTag Tag(uint16_t id, const std::string& name) const;
    // Glyph index of a character (its place in the table).
    uint32_t Index(char32_t c) const;
    // A run of glyphs for `text` at `height` twips with the font's advances.
    swfwriter::TTextRecord Run(uint16_t fontId, const std::u32string& text, uint16_t height, swfwriter::TColor color,
                               int16_t x, int16_t y) const;
    int32_t Width(const std::u32string& text, uint16_t height) const;

private:
    std::vector<swfwriter::TGlyph> FGlyphs;
    std::map<char32_t, uint32_t> FIndex;
    uint16_t FAscent = 0, FDescent = 0;
};

// The player with the Qt decoder, device fonts and clipboard, drawing into a QImage.
class TRenderedMovie {
public:
    explicit TRenderedMovie(const swfwriter::TBytes& swf);
    player::TPlayer& Player() { return FPlayer; }
    // Runs `frames` frames and draws the stage at its own size (anti-aliased).
    QImage Render(int frames = 1);
    QImage Draw();

private:
    platform::TQtImageDecoder FDecoder;
    platform::TQtDeviceFonts FFonts;
    platform::TQtTextClipboard FClipboard;
    platform::TQPainterBackend FBackend;
    player::TPlayer FPlayer;
    int FFramesRun = 0;
};

// Pixels darker than `threshold` (sum of channels / 3) inside a rectangle of the image.
int DarkPixels(const QImage& image, int x0, int y0, int x1, int y1, int threshold = 128);
// Pixels close to `rgb` (each channel within `tolerance`) inside a rectangle.
int PixelsNear(const QImage& image, int x0, int y0, int x1, int y1, QRgb rgb, int tolerance = 60);

inline std::u32string U32(const std::string& utf8) { return text::Utf8ToUtf32(utf8); }

} // namespace sonavel::texttest

#pragma once
// Fonts as text layout sees them, and the device fonts the host lends the engine.
//
// A TLayoutFont gives metrics and glyph outlines in its own units (UnitsPerEm per em, y down,
// origin at the start of the baseline); text is drawn by scaling an outline to the text size and
// filling it through the render context, exactly like a shape, so it rotates, scales, masks and
// takes colour transforms. Embedded fonts (TEmbeddedFont) and device faces both implement it.
//
// TDeviceFonts maps a Flash font name ("_sans", "_serif", "_typewriter" or a family name) with a
// style to an installed face. A face answers every character it or its fallback chain (a Chinese
// face, a face with IPA symbols) can draw; a face that is not installed maps to a default one,
// never to boxes. All calls run on the UI thread and do not block on anything but font files.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/path.h"

namespace sonavel::text {

struct TGlyphRef {
    const render::TPath* Outline = nullptr; // may be empty (a space)
    double Advance = 0;                     // font units
};

class TLayoutFont {
public:
    virtual ~TLayoutFont() = default;
    virtual double UnitsPerEm() const = 0;
    // Above and below the baseline, and the gap between lines, in font units.
    virtual double Ascent() const = 0;
    virtual double Descent() const = 0;
    virtual double Leading() const = 0;
    // The glyph of a code point; false when the font has none for it (then nothing is drawn).
    virtual bool Glyph(char32_t codePoint, TGlyphRef& glyph) = 0;
    // Extra advance between two code points (font units).
    virtual double Kerning(char32_t left, char32_t right) const { return 0; }
    // Whether this font stands for a device face (text layout then rounds as device text does).
    virtual bool IsDevice() const { return false; }
    // The family name shown to scripts (TextFormat.font).
    virtual std::string FamilyName() const = 0;
};

class TDeviceFace : public TLayoutFont {
public:
    bool IsDevice() const override { return true; }
};

class TDeviceFonts {
public:
    virtual ~TDeviceFonts() = default;
    // The face for `name` (a Flash font name; may be a list "A, B") in the given style. Null
    // only when the host has no fonts at all. Faces are shared and live as long as this object.
    virtual std::shared_ptr<TDeviceFace> Face(const std::string& name, bool bold, bool italic) = 0;
    // Whether a face of exactly this family is installed (TextField.getFontList and tests).
    virtual bool HasFamily(const std::string& name) const { return false; }
};

// No fonts: device text draws nothing. For tests and headless runs without a font host.
class TNullDeviceFonts final : public TDeviceFonts {
public:
    std::shared_ptr<TDeviceFace> Face(const std::string&, bool, bool) override { return nullptr; }
};

} // namespace sonavel::text

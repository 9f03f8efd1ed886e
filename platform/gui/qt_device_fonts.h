#pragma once
// Device fonts for the engine from Qt and fontconfig. "_sans", "_serif" and "_typewriter" map to
// the desktop's sans, serif and monospace faces; Windows names the lessons use (宋体/SimSun,
// 黑体/SimHei, Arial, Times New Roman...) map to installed faces; a name that is not installed
// falls back to the default sans face. Every face falls back per character to a Chinese face
// (WenQuanYi Micro Hei, then AR PL UMing) and to DejaVu Sans (IPA symbols), so a character is
// drawn with a real glyph whenever any installed font has one.
//
// Needs a QGuiApplication. UI thread only; the first use of a face reads its font files.

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/text/device_fonts.h"

namespace sonavel::platform {

class TQtDeviceFonts final : public text::TDeviceFonts {
public:
    TQtDeviceFonts();
    ~TQtDeviceFonts() override;

    std::shared_ptr<text::TDeviceFace> Face(const std::string& name, bool bold, bool italic) override;
    bool HasFamily(const std::string& name) const override;

    // The installed family a Flash font name maps to (for tests and diagnostics).
    std::string ResolveFamily(const std::string& name) const;

    // Adds the faces of a font file (a test case's own fonts) as installed families; false when
    // the file cannot be read as a font.
    bool AddFontFile(const std::string& path);
    // The family that stands for a generic kind of face ("sans", "serif" or "typewriter") in place
    // of the desktop's: "_sans", "_serif", "_typewriter", the Windows names of that kind and any
    // name not installed resolve to it (to the sans one when their kind has none).
    void SetGenericFamily(const std::string& generic, const std::string& family);

private:
    std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<text::TDeviceFace>> FFaces;
    std::map<std::string, std::string> FGeneric;
    std::map<std::string, std::string> FFileFaces; // family (lower case) of an added file: its bytes
};

} // namespace sonavel::platform

/*
 * Steps through a byte stream one tag at a time and names tags for error messages. Next() decodes
 * a header at FPos, hands out the body as a view into the stream and moves FPos past it, so
 * nothing is copied. It returns false for a normal end, an End tag and a cut header alike;
 * SawEnd(), HeaderCut() and Trimmed() tell these apart afterwards. The offsets put in each tag
 * count from the whole file, and TagError uses them to say where a parse failed.
 */
#include "engine/swf/tag_reader.h"

#include <cstdio>

#include "engine/swf/tag_codes.h"

namespace sonavel::swf {

const char* TagName(uint16_t code) {
    switch (code) {
    case tcEnd: return "End";
    case tcShowFrame: return "ShowFrame";
    case tcDefineShape: return "DefineShape";
    case tcPlaceObject: return "PlaceObject";
    case tcRemoveObject: return "RemoveObject";
    case tcDefineBits: return "DefineBits";
    case tcDefineButton: return "DefineButton";
    case tcJpegTables: return "JPEGTables";
    case tcSetBackgroundColor: return "SetBackgroundColor";
    case tcDefineFont: return "DefineFont";
    case tcDefineText: return "DefineText";
    case tcDoAction: return "DoAction";
    case tcDefineFontInfo: return "DefineFontInfo";
    case tcDefineSound: return "DefineSound";
    case tcStartSound: return "StartSound";
    case tcDefineButtonSound: return "DefineButtonSound";
    case tcSoundStreamHead: return "SoundStreamHead";
    case tcSoundStreamBlock: return "SoundStreamBlock";
    case tcDefineBitsLossless: return "DefineBitsLossless";
    case tcDefineBitsJpeg2: return "DefineBitsJPEG2";
    case tcDefineShape2: return "DefineShape2";
    case tcDefineButtonCxform: return "DefineButtonCxform";
    case tcProtect: return "Protect";
    case tcPlaceObject2: return "PlaceObject2";
    case tcRemoveObject2: return "RemoveObject2";
    case tcDefineShape3: return "DefineShape3";
    case tcDefineText2: return "DefineText2";
    case tcDefineButton2: return "DefineButton2";
    case tcDefineBitsJpeg3: return "DefineBitsJPEG3";
    case tcDefineBitsLossless2: return "DefineBitsLossless2";
    case tcDefineEditText: return "DefineEditText";
    case tcDefineSprite: return "DefineSprite";
    case tcProductInfo: return "ProductInfo";
    case tcFrameLabel: return "FrameLabel";
    case tcSoundStreamHead2: return "SoundStreamHead2";
    case tcDefineMorphShape: return "DefineMorphShape";
    case tcDefineFont2: return "DefineFont2";
    case tcExportAssets: return "ExportAssets";
    case tcImportAssets: return "ImportAssets";
    case tcEnableDebugger: return "EnableDebugger";
    case tcDoInitAction: return "DoInitAction";
    case tcDefineVideoStream: return "DefineVideoStream";
    case tcVideoFrame: return "VideoFrame";
    case tcDefineFontInfo2: return "DefineFontInfo2";
    case tcEnableDebugger2: return "EnableDebugger2";
    case tcScriptLimits: return "ScriptLimits";
    case tcSetTabIndex: return "SetTabIndex";
    case tcFileAttributes: return "FileAttributes";
    case tcPlaceObject3: return "PlaceObject3";
    case tcImportAssets2: return "ImportAssets2";
    case tcDefineFontAlignZones: return "DefineFontAlignZones";
    case tcCsmTextSettings: return "CSMTextSettings";
    case tcDefineFont3: return "DefineFont3";
    case tcSymbolClass: return "SymbolClass";
    case tcMetadata: return "Metadata";
    case tcDefineScalingGrid: return "DefineScalingGrid";
    case tcDoAbc: return "DoABC";
    case tcDefineShape4: return "DefineShape4";
    case tcDefineMorphShape2: return "DefineMorphShape2";
    case tcDefineSceneAndFrameLabelData: return "DefineSceneAndFrameLabelData";
    case tcDefineBinaryData: return "DefineBinaryData";
    case tcDefineFontName: return "DefineFontName";
    case tcStartSound2: return "StartSound2";
    case tcDefineBitsJpeg4: return "DefineBitsJPEG4";
    case tcDefineFont4: return "DefineFont4";
    case tcEnableTelemetry: return "EnableTelemetry";
    default: return "unknown tag";
    }
}

std::string TagContext(uint16_t code, size_t offset) {
    char buf[96];
    // The longest name has 28 characters; with a five-digit code and sixteen hex digits the text
    // takes 62, so it fits the buffer. snprintf would cut a longer one rather than overrun.
    std::snprintf(buf, sizeof buf, "%s (tag %u) at 0x%zx", TagName(code), unsigned(code), offset);
    return buf;
}

TError TagError(const TTag& tag, const TError& error) { return error.WithContext(TagContext(tag.Code, tag.Offset)); }

bool TTagReader::Next(TTag& tag) {
    // An End tag is final: bytes after it are not looked at, however often Next() is called.
    if (FSawEnd) return false;
    size_t size = FStream.size();
    if (FPos >= size) return false;
    // FPos is below size here, so the subtraction cannot wrap; FPos + 2 is not formed until two
    // bytes are known to exist.
    if (size - FPos < 2) {
        FHeaderCut = true;
        // Moving to the end makes later calls stop at the used-up test above.
        FPos = size;
        return false;
    }
    // Little-endian, with the code in the upper ten bits and the length in the lower six: bytes 85
    // 00 give 0x0085, code 2 and length 5.
    uint16_t codeAndLength = uint16_t(FStream[FPos] | (FStream[FPos + 1] << 8));
    size_t headerStart = FPos;
    size_t pos = FPos + 2;
    uint32_t length = codeAndLength & 0x3f;
    // 0x3f is no length but a marker that a 32-bit length follows. That length may itself be small
    // and is taken as it stands.
    if (length == 0x3f) {
        if (size - pos < 4) {
            FHeaderCut = true;
            FPos = size;
            return false;
        }
        // Each byte is widened before its shift, as shifting a promoted int by 24 could reach the
        // sign bit. Bytes 00 01 00 00 give 256.
        length = uint32_t(FStream[pos]) | uint32_t(FStream[pos + 1]) << 8 | uint32_t(FStream[pos + 2]) << 16 |
                 uint32_t(FStream[pos + 3]) << 24;
        pos += 4;
    }
    // Callers may reuse one TTag, so a Trimmed flag left from the tag before must be cleared.
    tag = {};
    tag.Code = uint16_t(codeAndLength >> 6);
    tag.Offset = FBase + headerStart;
    tag.BodyOffset = FBase + pos;
    tag.DeclaredLength = length;
    size_t available = size - pos;
    size_t take = length;
    // A declared 100 bytes with 40 left gives a 40-byte body, Trimmed set, and DeclaredLength
    // still 100.
    if (take > available) {
        take = available;
        tag.Trimmed = true;
        FTrimmed = true;
    }
    tag.Body = FStream.subspan(pos, take);
    // Done before the End test, so Position() lies past the End tag too. After a trimmed tag it
    // equals the stream size and the walk ends.
    FPos = pos + take;
    if (tag.Code == tcEnd) {
        FSawEnd = true;
        return false;
    }
    return true;
}

} // namespace sonavel::swf

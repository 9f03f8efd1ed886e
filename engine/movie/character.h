#pragma once
// A character: one definition tag of the movie (shape, morph, bitmap, sprite, button, font, text,
// sound, video...). Each family subclasses TCharacter; a placeable one makes display objects.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/base/geom.h"

namespace sonavel::movie {

class TDisplayObject;
class TStage;

enum class TCharacterKind : uint8_t {
    ckShape,
    ckMorphShape,
    ckBitmap,
    ckSprite,
    ckButton,
    ckFont,
    ckText,
    ckEditText,
    ckSound,
    ckVideo,
    ckBinaryData,
    ckOther,
};

class TCharacter : public std::enable_shared_from_this<TCharacter> {
public:
    explicit TCharacter(uint16_t id) : FId(id) {}
    virtual ~TCharacter() = default;

    uint16_t Id() const { return FId; }
    virtual TCharacterKind Kind() const = 0;

    // A fresh display object of this character for `stage`, or null when the character cannot be
    // placed (fonts, sounds). UI thread.
    virtual std::shared_ptr<TDisplayObject> Instantiate(TStage& stage) const { return nullptr; }

    // DefineScalingGrid: the centre rectangle (twips) of a sprite or button.
    const std::optional<TRect>& Scale9Grid() const { return FScale9Grid; }
    void SetScale9Grid(const TRect& grid) { FScale9Grid = grid; }

private:
    uint16_t FId;
    std::optional<TRect> FScale9Grid;
};

} // namespace sonavel::movie

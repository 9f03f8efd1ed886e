#pragma once
// Buttons: the character (DefineButton, DefineButton2, with DefineButtonCxform applied) and the
// display object that shows its up, over and down states, answers the pointer through its hit
// state and hands the condition actions that fire to the script host. UI thread only.

#include <map>
#include <memory>
#include <string_view>

#include "engine/movie/character.h"
#include "engine/movie/display_object.h"
#include "engine/swf/button_tags.h"
#include "engine/swf/sound_tags.h"

namespace sonavel::movie {

class TDefinitionRegistry;

class TButtonCharacter final : public TCharacter {
public:
    explicit TButtonCharacter(swf::TButtonDefinition definition);
    TCharacterKind Kind() const override { return TCharacterKind::ckButton; }
    std::shared_ptr<TDisplayObject> Instantiate(TStage& stage) const override;
    const swf::TButtonDefinition& Definition() const { return FDefinition; }
    // DefineButtonCxform: one colour transform for every record (DefineButton 1 has none of its own).
    void SetColorTransform(const TColorTransform& c);
    // DefineButtonSound: the sounds of the four transitions (OverUpToIdle, IdleToOverUp,
    // OverUpToOverDown, OverDownToOverUp).
    void SetSounds(const swf::TDefineButtonSound& sounds) { FSounds = sounds; }
    const swf::TDefineButtonSound& Sounds() const { return FSounds; }

private:
    swf::TButtonDefinition FDefinition;
    swf::TDefineButtonSound FSounds;
};

enum class TButtonVisual : uint8_t { bvUp, bvOver, bvDown };

class TButtonObject final : public TDisplayObject {
public:
    TButtonObject(TStage& stage, std::shared_ptr<const TButtonCharacter> button);
    ~TButtonObject() override;
    TDisplayKind Kind() const override { return TDisplayKind::dkButton; }

    TBounds LocalBounds() const override;
    // The bounds of the hit state (what the pointer and the focus frame go by).
    TBounds HitBounds() const;
    bool HitTestLocal(TPoint local, bool shapeFlag) const override;
    bool HandlesMouse() const override { return FEnabled; }
    // What the shown state holds that takes the pointer (a button inside a button) comes
    // before the button's own hit state.
    TDisplayObject* MouseTarget(TPoint pointInParent) override;
    void MouseEvent(TMouseEventKind kind) override;
    void RunFrame() override;
    void OnAdded() override;
    void OnRemoved() override;

    // A key went down: fires the key-press conditions for `keyCode` (Flash button key codes or
    // ASCII). Returns whether any fired.
    bool KeyPress(uint8_t keyCode);
    bool HasKeyPress(uint8_t keyCode) const;
    TButtonVisual Visual() const { return FVisual; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled) { FEnabled = enabled; }
    bool TrackAsMenu() const { return FButton->Definition().TrackAsMenu; }
    // The objects of the shown state, by depth (scripts reach named ones through the button).
    const std::map<int32_t, std::shared_ptr<TDisplayObject>>& ShownChildren() const { return FChildren; }
    // The shown state's object of that instance name, or null.
    TDisplayObject* ChildByName(std::string_view name, bool caseSensitive) const;

protected:
    void RenderSelf(render::TRenderContext& ctx) override;

private:
    void SetVisual(TButtonVisual v);
    void Fire(uint16_t conditions, uint32_t clipEvent);
    void PlaySound(int transition);
    std::shared_ptr<TDisplayObject> Make(const swf::TButtonRecord& rec);

    std::shared_ptr<const TButtonCharacter> FButton;
    TButtonVisual FVisual = TButtonVisual::bvUp;
    std::map<int32_t, std::shared_ptr<TDisplayObject>> FChildren; // the shown state, by depth
    std::map<int32_t, std::shared_ptr<TDisplayObject>> FHit;      // the hit state, never drawn
    bool FEnabled = true;
};

// DefineButton, DefineButton2, DefineButtonCxform.
void RegisterButtonDefinitions(TDefinitionRegistry& registry);

} // namespace sonavel::movie

#pragma once
// What the ActionScript VM needs of the player around it. The VM knows nothing of the display
// list: display objects reach it as IClip handles, the rest of the player as IHost. Every method
// is called on the player's thread, from inside script execution, and must not block.
// Defaults do nothing, so a host only implements what it has.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/avm1/value.h"
#include "engine/swf/filter_list.h"
#include "engine/swf/shape.h"

namespace sonavel::avm1 {

class TObject;
class TVm;

// Display properties in GetProperty/SetProperty index order.
enum TClipProperty : uint8_t {
    cpX, cpY, cpXScale, cpYScale, cpCurrentFrame, cpTotalFrames, cpAlpha, cpVisible, cpWidth, cpHeight,
    cpRotation, cpTarget, cpFramesLoaded, cpName, cpDropTarget, cpUrl, cpHighQuality, cpFocusRect,
    cpSoundBufTime, cpQuality, cpXMouse, cpYMouse, cpCount
};
// "_x", "_y", ... by index; and the index of a name (case-insensitive), or -1.
const char* ClipPropertyName(int index);
int ClipPropertyIndex(std::string_view name);

struct TClipBounds {
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0; // pixels
};

// Pixels a script owns (a BitmapData) that the display shows while they live. Player thread.
class IBitmapPixels {
public:
    virtual ~IBitmapPixels() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Premultiplied ARGB, Width() * Height() values, row by row; null once disposed.
    virtual const uint32_t* Argb() const = 0;
    // Changes whenever the pixels may have changed.
    virtual uint64_t Version() const = 0;
};

// One display object as script sees it (movie clip, button, text field, or the stage root).
class IClip {
public:
    virtual ~IClip() = default;
    // The object script uses for this clip; created by the host with TVm::NewClipObject.
    virtual TObject* Object() = 0;
    virtual bool IsRemoved() const { return false; }
    virtual bool IsMovieClip() const { return true; }
    // SWF version of the movie this clip comes from.
    virtual int SwfVersion() const { return 10; }
    // The length of the movie file the clip belongs to, as its header states (getBytesTotal).
    virtual double BytesTotal() const { return 1; }

    // Navigation.
    virtual IClip* Parent() { return nullptr; }
    // The object above this one in its target path; the same as Parent() unless scripts are
    // shown another (a clip inside a button of an SWF 5 movie).
    virtual IClip* PathParent() { return Parent(); }
    virtual IClip* Root() { return this; }       // the clip's own movie root (honours _lockroot)
    virtual IClip* ChildByName(std::string_view /*name*/, bool /*caseSensitive*/) { return nullptr; }
    virtual int Level() const { return -1; }     // N for _levelN roots, else -1
    virtual std::string Name() const { return ""; }

    // Properties of the object's own kind (a text field's text, a button's enabled); false when
    // the name is not one of them.
    virtual bool GetNamedProperty(std::string_view /*name*/, TValue& /*out*/) { return false; }
    virtual bool SetNamedProperty(std::string_view /*name*/, const TValue& /*value*/) { return false; }
    // Methods of the object's own kind (TextField.getTextFormat...); false when not one of them.
    virtual bool CallNamed(std::string_view /*name*/, std::vector<TValue>& /*args*/, TValue& /*result*/) { return false; }

    // Display properties by index; Get returns undefined for what the clip lacks.
    virtual TValue GetProperty(TClipProperty /*p*/) { return TValue(); }
    virtual void SetProperty(TClipProperty /*p*/, double /*number*/, const TValue& /*raw*/) {}
    virtual void SetName(const std::string& /*name*/) {}

    // Timeline (frames are 1-based here).
    virtual void GotoFrame(int32_t /*frame*/, bool /*play*/) {}
    virtual bool GotoLabel(const std::string& /*label*/, bool /*play*/) { return false; }
    virtual void Play() {}
    virtual void Stop() {}
    virtual void NextFrame() {}
    virtual void PrevFrame() {}
    virtual int32_t FramesLoaded() { return 1; }
    // The Call action: runs the actions of a frame (number or label) of this clip now.
    virtual void CallFrame(const TValue& /*frame*/) {}
    // The 1-based frame a label names, or 0.
    virtual int32_t FrameOfLabel(const std::string& /*label*/) { return 0; }

    // Children.
    virtual IClip* AttachMovie(const std::string& /*id*/, const std::string& /*name*/, int32_t /*depth*/,
                               TObject* /*init*/) { return nullptr; }
    virtual IClip* CreateEmptyMovieClip(const std::string& /*name*/, int32_t /*depth*/) { return nullptr; }
    virtual IClip* CreateTextField(const std::string& /*name*/, int32_t /*depth*/, double, double, double, double) {
        return nullptr;
    }
    virtual IClip* Duplicate(const std::string& /*name*/, int32_t /*depth*/, TObject* /*init*/) { return nullptr; }
    virtual void Remove() {}
    virtual int32_t Depth() { return 0; }
    virtual void SwapDepths(IClip* /*other*/, int32_t /*depth*/, bool /*byDepth*/) {}
    virtual IClip* InstanceAtDepth(int32_t /*depth*/) { return nullptr; }
    virtual int32_t NextHighestDepth() { return 0; }
    virtual std::vector<IClip*> Children() { return {}; }

    // Geometry (pixels). Bounds in the coordinate space of `space` (nullptr: own space).
    virtual TClipBounds Bounds(IClip* /*space*/) { return {}; }
    virtual bool HitTestPoint(double /*x*/, double /*y*/, bool /*shapeFlag*/) { return false; }
    virtual bool HitTestClip(IClip* /*other*/) { return false; }
    virtual void LocalToGlobal(double& /*x*/, double& /*y*/) {}
    virtual void GlobalToLocal(double& /*x*/, double& /*y*/) {}
    virtual void StartDrag(bool /*lockCenter*/, const TClipBounds* /*constraint*/) {}
    virtual void StopDrag() {}
    virtual void SetMask(IClip* /*mask*/) {}
    // _lockroot: code inside a clip that locks its root sees that clip as _root.
    virtual bool LockRoot() const { return false; }
    virtual void SetLockRoot(bool /*lock*/) {}

    // Drawing API. Styles come as the file's shape styles (twips, colours with alpha); points in
    // pixels. A null style ends the fill or the lines.
    virtual void Clear() {}
    virtual void LineStyle(const swf::TLineStyle* /*style*/) {}
    // lineGradientStyle: the fill of the lines in force.
    virtual void LineFill(const swf::TFillStyle& /*fill*/) {}
    virtual void BeginFill(const swf::TFillStyle* /*fill*/) {}
    // beginBitmapFill: `pixels` through `m6` (a b c d tx ty, pixels).
    virtual void BeginBitmapFill(std::shared_ptr<IBitmapPixels> /*pixels*/, const double* /*m6*/, bool /*repeat*/,
                                 bool /*smooth*/) {}
    virtual void EndFill() {}
    virtual void MoveTo(double, double) {}
    virtual void LineTo(double, double) {}
    virtual void CurveTo(double, double, double, double) {}

    // Colour transform as Color/Transform see it: multipliers (0..1) and offsets.
    virtual void GetColorTransform(double* /*mult4*/, double* /*add4*/) {}
    virtual void SetColorTransform(const double* /*mult4*/, const double* /*add4*/) {}
    // 2x3 matrix in pixels: a b c d tx ty.
    virtual void GetMatrix(double* /*m6*/) {}
    virtual void SetMatrix(const double* /*m6*/) {}
    // Filters (MovieClip.filters) as the file's filter records; angles in radians, blurs in pixels.
    virtual std::vector<swf::TFilterData> Filters() { return {}; }
    virtual void SetFilters(const std::vector<swf::TFilterData>& /*filters*/) {}
    // MovieClip.attachBitmap: shows `pixels` at `depth` of this clip; false when it cannot.
    virtual bool AttachBitmap(std::shared_ptr<IBitmapPixels> /*pixels*/, int32_t /*depth*/, bool /*smoothing*/) { return false; }

    // Loading into this clip (the host checks the address). LoadMovie reads and parses the file
    // now and shows it from the next frame on; false (and the clip unchanged) when the file is
    // refused, missing or not a movie the player can show.
    virtual bool LoadMovie(const std::string& /*url*/) { return false; }
    virtual void UnloadMovie() {}
    virtual void LoadVariables(const std::string& /*url*/) {}
};

// The player around the VM.
class IHost {
public:
    virtual ~IHost() = default;
    virtual void Trace(const std::string& /*line*/) {}
    // Milliseconds since the movie started (getTimer).
    virtual double TimeMs() { return 0; }
    virtual IClip* LevelClip(int /*level*/) { return nullptr; }
    // getURL: the host opens only web addresses; `target` as given by the movie.
    virtual void GetUrl(const std::string& /*url*/, const std::string& /*target*/) {}
    // getURL sending the current timeline's variables: `method` 1 is GET, 2 is POST; the
    // variables as name and text, in the order Flash Player lists them. By default as GetUrl.
    virtual void GetUrlWithVariables(const std::string& url, const std::string& target, int /*method*/,
                                     const std::vector<std::pair<std::string, std::string>>& /*variables*/) {
        GetUrl(url, target);
    }
    virtual void FsCommand(const std::string& /*command*/, const std::string& /*args*/) {}
    // System.security.sandboxType: how far the movie's file is trusted.
    virtual std::string SandboxType() { return "localTrusted"; }
    virtual void LoadMovieNum(const std::string& /*url*/, int /*level*/) {}
    virtual void UnloadMovieNum(int /*level*/) {}
    // BitmapData.loadBitmap: the library bitmap exported as `linkage`, as premultiplied ARGB;
    // false when there is none.
    virtual bool LibraryBitmap(const std::string& /*linkage*/, int& /*width*/, int& /*height*/,
                               std::vector<uint32_t>& /*argb*/) { return false; }
    // BitmapData.draw of a display object: `clip`'s content in its own coordinates (its own
    // matrix and colour transform left out, its children's kept) through `m6` (a b c d tx ty,
    // pixels) and `ct8` (multipliers r g b a, then offsets; null: none) into a transparent
    // width x height picture, premultiplied ARGB. False when the player cannot draw offscreen.
    virtual bool DrawClip(IClip* /*clip*/, int /*width*/, int /*height*/, const double* /*m6*/,
                          const double* /*ct8*/, std::vector<uint32_t>& /*argb*/) { return false; }
    // Reads a file the movie refers to by a relative path; false when refused or missing.
    virtual bool ReadLocalFile(const std::string& /*url*/, std::string& /*bytes*/) { return false; }
    // Mouse and keyboard state.
    virtual void MousePosition(double& x, double& y) { x = y = 0; }
    virtual bool KeyDown(int /*code*/) { return false; }
    // Key.isToggled: whether `code` (a key, or 1 for the mouse button) went down an odd number of times.
    virtual bool KeyToggled(int /*code*/) { return false; }
    virtual int LastKeyCode() { return 0; }
    virtual int LastKeyAscii() { return 0; }
    virtual void StageSize(double& w, double& h) { w = 550, h = 400; }
    // The clip whose keyboard focus Selection reports, or nullptr.
    virtual IClip* Focus() { return nullptr; }
    virtual void SetFocus(IClip* /*clip*/) {}
    virtual void SetQuality(const std::string& /*q*/) {}
    virtual std::string Quality() { return "HIGH"; }
    virtual void StopSounds() {}
    // Sound objects. `owner` is the clip a Sound object belongs to, null for the whole movie.
    // The length in milliseconds of the library sound exported as `linkage`; false when there
    // is no such sound.
    virtual bool SoundDuration(const std::string& /*linkage*/, double& /*ms*/) { return false; }
    // Starts that sound `offsetSeconds` in, `loops` times, as `owner`'s; the playing instance,
    // 0 when nothing plays. `sound` (the script object) hears onSoundComplete when it ends.
    virtual uint32_t StartSound(IClip* /*owner*/, const std::string& /*linkage*/, double /*offsetSeconds*/,
                                int /*loops*/, TObject* /*sound*/) { return 0; }
    // Sound.loadSound: reads and decodes the MP3 file at `url` (only inside the lesson folder);
    // a key for StartLoadedSound and the sound's length, or 0 when refused, missing or no MP3.
    // `sound` hears onID3 (when the file has a tag) and onLoad(success) when the next frame
    // starts; until then the sound is loading. A streaming one starts playing then: `instance`.
    virtual uint32_t LoadSound(IClip* /*owner*/, const std::string& /*url*/, TObject* /*sound*/, bool /*streaming*/,
                               double& /*ms*/, uint32_t& /*instance*/) { return 0; }
    virtual bool SoundLoading(uint32_t /*key*/) { return false; }
    virtual uint32_t StartLoadedSound(IClip* /*owner*/, uint32_t /*key*/, double /*offsetSeconds*/, int /*loops*/,
                                      TObject* /*sound*/) { return 0; }
    // Stops every instance of `linkage`, or with "" every sound of `owner` (null: every sound).
    virtual void StopSound(IClip* /*owner*/, const std::string& /*linkage*/) {}
    // Milliseconds played of `instance` in its current loop; false once it has ended.
    virtual bool SoundPosition(uint32_t /*instance*/, double& /*ms*/) { return false; }
    // The volume and channel mix of `owner`'s sounds as scripts set them, in percent:
    // {ll, lr, rr, rl, volume}.
    virtual void GetSoundTransform(IClip* /*owner*/, int32_t* t5) {
        const int32_t d[5] = {100, 0, 100, 0, 100};
        for (int i = 0; i < 5; ++i) t5[i] = d[i];
    }
    virtual void SetSoundTransform(IClip* /*owner*/, const int32_t* /*t5*/) {}
    virtual void ShowMouse(bool /*show*/) {}
    // The objects the host holds on to (display objects' script objects, queued handlers), for
    // the collector; called only between scripts.
    virtual void ForEachRoot(const std::function<void(TObject*)>& /*fn*/) {}
};

} // namespace sonavel::avm1

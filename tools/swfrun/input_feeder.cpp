// A case's input.json: mouse, key and text events, in groups separated by "Wait" entries. After
// each frame runs, the events up to the next Wait arrive.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "engine/movie/edit_text_object.h"
#include "tools/swfrun/headless.h"

namespace sonavel::swfrun {

namespace {

// One parsed JSON value. Kind tells which field carries the data; a bool is kept in Number as 1 or
// 0.
struct TJson {
    enum TKind { jkNull, jkNumber, jkString, jkBool, jkArray, jkObject } Kind = jkNull;
    double Number = 0;
    std::string String;
    std::vector<TJson> Array;
    std::map<std::string, TJson> Object;
    // Returns null for a missing key, and also for a value that is not an object, since its map is
    // empty. Callers can therefore look up a key without checking Kind first.
    const TJson* Get(const std::string& key) const {
        auto it = Object.find(key);
        return it == Object.end() ? nullptr : &it->second;
    }
};

// Recursive descent over the text, with FPos as the one cursor. Each reader leaves FPos just past
// what it consumed, or returns false, which ends the whole parse. The text is held by reference
// and must outlive the parser.
class TJsonParser {
public:
    explicit TJsonParser(const std::string& s) : FText(s) {}
    bool Parse(TJson& out) {
        bool ok = Value(out, 0);
        Space();
        // Only white space may follow the outermost value; anything else fails the parse.
        return ok && FPos == FText.size();
    }

private:
    void Space() {
        while (FPos < FText.size() && std::isspace(uint8_t(FText[FPos]))) ++FPos;
    }
    bool Value(TJson& v, int depth) {
        // Bounds the recursion on deeply nested input: a value at depth 64 is still read, one at
        // 65 fails the parse.
        if (depth > 64) return false;
        Space();
        if (FPos >= FText.size()) return false;
        char c = FText[FPos];
        if (c == '{') {
            ++FPos;
            v.Kind = TJson::jkObject;
            Space();
            if (FPos < FText.size() && FText[FPos] == '}') return ++FPos, true;
            for (;;) {
                Space();
                TJson key;
                // Keys go through the string reader, so they must be quoted and may hold the same
                // escapes as values.
                if (!StringValue(key)) return false;
                Space();
                if (FPos >= FText.size() || FText[FPos] != ':') return false;
                ++FPos;
                if (!Value(v.Object[key.String], depth + 1)) return false;
                Space();
                // After a comma the loop demands another member, so a trailing comma before the
                // closing brace is refused.
                if (FPos < FText.size() && FText[FPos] == ',') {
                    ++FPos;
                    continue;
                }
                if (FPos < FText.size() && FText[FPos] == '}') return ++FPos, true;
                return false;
            }
        }
        if (c == '[') {
            ++FPos;
            v.Kind = TJson::jkArray;
            Space();
            if (FPos < FText.size() && FText[FPos] == ']') return ++FPos, true;
            for (;;) {
                // The element is added first and parsed in place, which saves copying nested
                // values.
                v.Array.emplace_back();
                if (!Value(v.Array.back(), depth + 1)) return false;
                Space();
                if (FPos < FText.size() && FText[FPos] == ',') {
                    ++FPos;
                    continue;
                }
                if (FPos < FText.size() && FText[FPos] == ']') return ++FPos, true;
                return false;
            }
        }
        if (c == '"') return StringValue(v);
        if (FText.compare(FPos, 4, "true") == 0) return v.Kind = TJson::jkBool, v.Number = 1, FPos += 4, true;
        if (FText.compare(FPos, 5, "false") == 0) return v.Kind = TJson::jkBool, FPos += 5, true;
        // Kind is already jkNull by default, so only the cursor moves.
        if (FText.compare(FPos, 4, "null") == 0) return FPos += 4, true;
        // What is left must be a number: the run of number characters is collected, then
        // converted, so -12.5e1 becomes -125.
        size_t start = FPos;
        while (FPos < FText.size() && (std::isdigit(uint8_t(FText[FPos])) || std::strchr("+-.eE", FText[FPos]))) ++FPos;
        // Nothing collected means an unknown token or a stray bracket, as after a trailing comma
        // in an array.
        if (start == FPos) return false;
        v.Kind = TJson::jkNumber;
        v.Number = std::strtod(FText.substr(start, FPos - start).c_str(), nullptr);
        return true;
    }
    // Writes one code point as one, two or three bytes. For example 0xE9 takes the second form and
    // becomes C3 A9.
    void AppendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) out += char(0xc0 | (cp >> 6)), out += char(0x80 | (cp & 0x3f));
        else out += char(0xe0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3f)), out += char(0x80 | (cp & 0x3f));
    }
    bool StringValue(TJson& v) {
        if (FPos >= FText.size() || FText[FPos] != '"') return false;
        ++FPos;
        v.Kind = TJson::jkString;
        while (FPos < FText.size() && FText[FPos] != '"') {
            char c = FText[FPos++];
            if (c != '\\') {
                // Bytes outside escapes are copied unchanged, so UTF-8 in the file reaches the
                // string as it is.
                v.String += c;
                continue;
            }
            if (FPos >= FText.size()) return false;
            char e = FText[FPos++];
            switch (e) {
            case 'n': v.String += '\n'; break;
            case 't': v.String += '\t'; break;
            case 'r': v.String += '\r'; break;
            case 'b': v.String += '\b'; break;
            case 'f': v.String += '\f'; break;
            case 'u':
                // All four digits must lie within the text before they are cut out.
                if (FPos + 4 > FText.size()) return false;
                AppendUtf8(v.String, uint32_t(std::strtoul(FText.substr(FPos, 4).c_str(), nullptr, 16)));
                FPos += 4;
                break;
            // Covers the escaped quote, backslash and slash, which stand for themselves.
            default: v.String += e; break;
            }
        }
        // The text ended before the closing quote.
        if (FPos >= FText.size()) return false;
        ++FPos;
        return true;
    }

    const std::string& FText;
    size_t FPos = 0;
};

// The first code point of a UTF-8 string.
uint32_t FirstCodePoint(const std::string& s) {
    // A result of 0 means there is no character, for an empty string or a sequence cut short;
    // callers skip it.
    if (s.empty()) return 0;
    uint8_t c = uint8_t(s[0]);
    if (c < 0x80) return c;
    // A lead byte of the form 110xxxxx gives five bits and the next byte six: C3 A9 yields (3 <<
    // 6) | 0x29 = 0xE9.
    if ((c >> 5) == 6 && s.size() >= 2) return ((c & 0x1f) << 6) | (uint8_t(s[1]) & 0x3f);
    if ((c >> 4) == 14 && s.size() >= 3) return ((c & 0x0f) << 12) | ((uint8_t(s[1]) & 0x3f) << 6) | (uint8_t(s[2]) & 0x3f);
    if (s.size() >= 4) return ((c & 0x07) << 18) | ((uint8_t(s[1]) & 0x3f) << 12) | ((uint8_t(s[2]) & 0x3f) << 6) | (uint8_t(s[3]) & 0x3f);
    return 0;
}

// Flash key code and character code of a named key or {"Char": "a"}.
void KeyCodes(const TJson* key, uint32_t& code, uint32_t& ch) {
    // Both stay 0 for a missing or unknown key, and Feed then sends no key event.
    code = ch = 0;
    if (!key) return;
    if (key->Kind == TJson::jkObject) {
        const TJson* c = key->Get("Char");
        if (!c || c->Kind != TJson::jkString) return;
        ch = FirstCodePoint(c->String);
        // Letters use their capital as key code, so "a" gives code 65 and character 97. Other
        // ASCII characters are their own code, and those beyond ASCII have code 0.
        code = (ch < 128 && std::isalpha(int(ch))) ? uint32_t(std::toupper(int(ch))) : ch < 128 ? ch : 0;
        return;
    }
    // Each name maps to its key code and character code; the character is 0 for keys that produce
    // none.
    static const std::map<std::string, std::pair<uint32_t, uint32_t>> named = {
        {"Backspace", {8, 8}}, {"Tab", {9, 9}},       {"Enter", {13, 13}},   {"Shift", {16, 0}},
        {"Control", {17, 0}},  {"Alt", {18, 0}},      {"CapsLock", {20, 0}}, {"Escape", {27, 27}},
        {"Space", {32, 32}},   {"PageUp", {33, 0}},   {"PageDown", {34, 0}}, {"End", {35, 0}},
        {"Home", {36, 0}},     {"ArrowLeft", {37, 0}}, {"ArrowUp", {38, 0}}, {"ArrowRight", {39, 0}},
        {"ArrowDown", {40, 0}}, {"Insert", {45, 0}},  {"Delete", {46, 127}},
    };
    auto it = named.find(key->String);
    if (it != named.end()) {
        code = it->second.first;
        ch = it->second.second;
    }
}

// Plays the parsed list once, front to back. FNext carries the place from frame to frame, while
// FMoved and FLastKeyDown let one event change how a later one is delivered.
class TJsonInputFeeder final : public TInputFeeder {
public:
    TJsonInputFeeder(TJson events, int viewWidth, int viewHeight)
        : FEvents(std::move(events)), FViewWidth(viewWidth), FViewHeight(viewHeight) {}

    void AfterFrame(uint32_t, player::TPlayer& player) override {
        // The Wait is consumed before returning, so the next call starts behind it. With
        // MouseMove, MouseDown, Wait, MouseUp, the first call feeds the move and the press, the
        // second the release. Entries without a string type are skipped, and past the end of the
        // list calls do nothing.
        while (FNext < FEvents.Array.size()) {
            const TJson& e = FEvents.Array[FNext++];
            const TJson* type = e.Get("type");
            if (!type || type->Kind != TJson::jkString) continue;
            if (type->String == "Wait") return;
            Feed(type->String, e, player);
        }
    }

private:
    static bool Position(const TJson& e, double& x, double& y) {
        const TJson* pos = e.Get("pos");
        // On false the coordinates are left alone, and the mouse event that asked has no effect.
        if (!pos || pos->Kind != TJson::jkArray || pos->Array.size() < 2) return false;
        x = pos->Array[0].Number;
        y = pos->Array[1].Number;
        return true;
    }
    static bool LeftButton(const TJson& e) { return ButtonCode(e) == 1; }
    // Key codes of the mouse buttons: 1 main, 2 right, 4 middle.
    static uint8_t ButtonCode(const TJson& e) {
        const TJson* b = e.Get("btn");
        // An event that names no button counts as the left one. Unknown names give 0 below, which
        // Feed ignores.
        if (!b || b->Kind != TJson::jkString || b->String == "Left") return 1;
        return b->String == "Right" ? 2 : b->String == "Middle" ? 4 : 0;
    }
    // Positions are pixels of the viewport the stage is shown in (fitted, centred).
    TPoint ToStage(player::TPlayer& player, double x, double y) const {
        movie::TStage* stage = player.Stage();
        // With no stage or no usable viewport there is nothing to fit, so one viewport pixel is
        // taken as one stage pixel.
        if (!stage || FViewWidth <= 0 || FViewHeight <= 0) return TPoint{x * kTwipsPerPixel, y * kTwipsPerPixel};
        // StageToDevice leads from stage to viewport, so its inverse is needed here. If the stage
        // fills a viewport twice its size, viewport pixel 50 lands on stage pixel 25.
        return stage->StageToDevice(FViewWidth, FViewHeight, movie::TScaleMode::smShowAll).Inverted().Apply(TPoint{x, y});
    }
    // A press or release away from the pointer's last place moves it there first.
    void MoveIfElsewhere(movie::TStage& stage, TPoint p) {
        // Until a first move has been delivered, the move is sent even if the position already
        // matches.
        if (!FMoved || stage.MousePosition().X != p.X || stage.MousePosition().Y != p.Y) stage.MouseMove(p);
        FMoved = true;
    }
    void Feed(const std::string& type, const TJson& e, player::TPlayer& player) {
        double x = 0, y = 0;
        uint32_t code = 0, ch = 0;
        // Mouse events before the stage has started are used up without effect. Keys, typed text
        // and the clipboard go through the player or its services and do not depend on this
        // pointer.
        movie::TStage* stage = player.Stage() && player.Stage()->Started() ? player.Stage() : nullptr;
        if (type == "MouseMove" && Position(e, x, y)) {
            if (stage) stage->MouseMove(ToStage(player, x, y));
            // A move that found no started stage was not delivered, so the next press or release
            // must send its own.
            FMoved = stage != nullptr;
        } else if (type == "MouseDown" && Position(e, x, y) && LeftButton(e)) {
            if (stage) {
                MoveIfElsewhere(*stage, ToStage(player, x, y));
                stage->MouseDown(ToStage(player, x, y));
            }
        } else if (type == "MouseUp" && Position(e, x, y) && LeftButton(e)) {
            if (stage) {
                MoveIfElsewhere(*stage, ToStage(player, x, y));
                stage->MouseUp(ToStage(player, x, y));
            }
        } else if ((type == "MouseDown" || type == "MouseUp") && Position(e, x, y)) {
            // Left presses were taken by the branches above, so only the right and middle buttons
            // get through here.
            if (stage && ButtonCode(e)) {
                MoveIfElsewhere(*stage, ToStage(player, x, y));
                stage->MouseButton(ButtonCode(e), type == "MouseDown");
            }
        } else if (type == "KeyDown") {
            KeyCodes(e.Get("key"), code, ch);
            // Typed characters arrive as TextInput events; a key down carries only its code,
            // except keys that are characters of their own in Flash Player (Enter, Tab...).
            if (code) player.KeyDown(code, ch < 32 || ch == 127 ? ch : 0);
        } else if (type == "KeyUp") {
            KeyCodes(e.Get("key"), code, ch);
            if (code) player.KeyUp(code, ch < 32 || ch == 127 ? ch : 0);
        } else if (type == "TextInput") {
            const TJson* cp = e.Get("codepoint");
            if (cp && cp->Kind == TJson::jkString) {
                uint32_t c = FirstCodePoint(cp->String);
                // Key code 0 marks a character with no key of its own. No KeyUp is sent for it
                // here.
                if (c) player.KeyDown(0, c);
            }
        } else if (type == "TextControl") {
            // An editing command for the focused text field. Right after the key down it came
            // from, it repeats that key and is dropped.
            const TJson* c = e.Get("code");
            // The codes equal those KeyCodes gives for the matching keys (MoveLeft and ArrowLeft
            // are both 37). The comparison with FLastKeyDown depends on that.
            static const std::map<std::string, std::pair<uint32_t, uint32_t>> controls = {
                {"Backspace", {8, 8}}, {"Delete", {46, 127}}, {"Enter", {13, 13}},
                {"MoveLeft", {37, 0}}, {"MoveRight", {39, 0}}, {"MoveLeftLine", {36, 0}}, {"MoveRightLine", {35, 0}},
            };
            if (c && c->Kind == TJson::jkString && stage) {
                auto it = controls.find(c->String);
                // After a KeyDown of Backspace, FLastKeyDown is 8 and the Backspace command is
                // dropped. A second such command in a row finds 0 there and is delivered. Names
                // outside the table are tried as clipboard and selection commands.
                if (it != controls.end() && it->second.first != FLastKeyDown)
                    stage->TextControl(it->second.first, it->second.second);
                else if (it == controls.end()) EditCommand(*stage, c->String);
            }
        } else if (type == "SetClipboardText") {
            const TJson* t = e.Get("text");
            if (t && t->Kind == TJson::jkString && player.Services().Clipboard) player.Services().Clipboard->SetText(t->String);
        }
        // Set only after the event is handled, because the TextControl branch needs the value from
        // the event before. Any event other than a KeyDown clears it. A Wait never gets here, so
        // the value outlasts the frame.
        FLastKeyDown = type == "KeyDown" ? code : 0;
        if (type == "FocusLost" && stage) stage->WindowFocusLost();
        // FocusGained has no counterpart here yet.
    }

    // Copy, Cut, Paste and SelectAll for the focused text field, through the player's clipboard.
    static void EditCommand(movie::TStage& stage, const std::string& command) {
        // The kind check is what makes the downcast valid. With no focus, a removed object or
        // another kind of object, the command does nothing.
        movie::TDisplayObject* focus = stage.Focus();
        if (focus && !focus->Removed() && focus->Kind() == movie::TDisplayKind::dkEditText)
            static_cast<movie::TEditTextObject*>(focus)->EditCommand(command);
    }

    TJson FEvents;
    int FViewWidth, FViewHeight;
    // Key code of the event fed last if that was a KeyDown, otherwise 0.
    uint32_t FLastKeyDown = 0;
    bool FMoved = false; // the pointer has been placed once
    // Index of the next event to read; it only grows.
    size_t FNext = 0;
};

} // namespace

std::unique_ptr<TInputFeeder> MakeInputFeeder(const std::string& caseDir, int viewWidth, int viewHeight) {
    std::ifstream f(caseDir + "/input.json", std::ios::binary);
    // A case without input still gets a feeder, one that does nothing, so the caller can call it
    // after each frame without a null check.
    if (!f) return std::make_unique<TInputFeeder>();
    std::ostringstream ss;
    ss << f.rdbuf();
    std::string text = ss.str();
    TJson events;
    // The parser refers to text, which lives until this function returns; the parsed events own
    // their strings and can move into the feeder.
    TJsonParser parser(text);
    // A file that does not parse, or whose outermost value is not an array, is treated like an
    // absent one: no events and no message.
    if (!parser.Parse(events) || events.Kind != TJson::jkArray) return std::make_unique<TInputFeeder>();
    return std::make_unique<TJsonInputFeeder>(std::move(events), viewWidth, viewHeight);
}

} // namespace sonavel::swfrun

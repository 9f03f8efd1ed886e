/*
 * Reads a subset of TOML into a tree of TTomlValue nodes by recursive descent and answers typed
 * lookups on that tree. ParseToml runs a TParser whose methods share one forward-moving cursor,
 * FPos. Parse keeps a pointer to the table opened by the latest header and passes key lines to
 * ParseKeyValue, which calls ParseValue, which recurses for arrays and inline tables. A failure
 * writes the cursor's line into the error text and returns false up the chain, leaving in the root
 * whatever was parsed before it.
 */
#include "tools/swfrun/toml_lite.h"

#include <cctype>
#include <cstdlib>

namespace sonavel::swfrun {

// The pointer leads into this value's own map, so it lasts only while that entry does. A value
// that is not a table answers like a table without the key.
const TTomlValue* TTomlValue::Get(const std::string& key) const {
    if (Kind != tkTable) return nullptr;
    auto it = Table.find(key);
    return it == Table.end() ? nullptr : &it->second;
}

// A missing key and a value of another kind both give nullopt, so callers can chain value_or. For
// instance, epsilon = "0.1" is a string and counts as absent here.
std::optional<double> TTomlValue::NumberAt(const std::string& key) const {
    const TTomlValue* v = Get(key);
    if (v && v->Kind == tkNumber) return v->Number;
    return std::nullopt;
}

std::optional<std::string> TTomlValue::StringAt(const std::string& key) const {
    const TTomlValue* v = Get(key);
    if (v && v->Kind == tkString) return v->String;
    return std::nullopt;
}

// There is no conversion: a number 1 gives nullopt, not true.
std::optional<bool> TTomlValue::BoolAt(const std::string& key) const {
    const TTomlValue* v = Get(key);
    if (v && v->Kind == tkBool) return v->Bool;
    return std::nullopt;
}

namespace {

class TParser {
public:
    explicit TParser(const std::string& text) : FText(text) {}

    // The root is made a table but not emptied, so members it already holds stay unless the text
    // overwrites them.
    bool Parse(TTomlValue& root, std::string& error) {
        root.Kind = TTomlValue::tkTable;
        TTomlValue* current = &root;
        while (true) {
            SkipSpaceAndComments(true);
            if (AtEnd()) return true;
            if (Peek() == '[') {
                // compare clamps its range to the end of the text, so a lone '[' as the last
                // character is simply unequal.
                bool arrayOfTables = FText.compare(FPos, 2, "[[") == 0;
                FPos += arrayOfTables ? 2 : 1;
                std::vector<std::string> path;
                if (!ParseKey(path)) return Fail(error, "bad table name");
                SkipInline();
                // The closing brackets must match the opening form: "[[a]" fails here.
                if (arrayOfTables ? FText.compare(FPos, 2, "]]") != 0 : Peek() != ']')
                    return Fail(error, "unclosed table header");
                FPos += arrayOfTables ? 2 : 1;
                // Header paths are absolute, so each walk restarts at the root. This also drops
                // the old pointer before emplace_back below can reallocate the array it may point
                // into.
                current = &root;
                for (size_t i = 0; i < path.size(); ++i) {
                    TTomlValue& next = current->Table[path[i]];
                    bool last = i + 1 == path.size();
                    if (last && arrayOfTables) {
                        // Each [[x]] header appends a fresh table, and the keys after it go there
                        // until the next header.
                        next.Kind = TTomlValue::tkArray;
                        next.Array.emplace_back();
                        next.Array.back().Kind = TTomlValue::tkTable;
                        current = &next.Array.back();
                    } else if (next.Kind == TTomlValue::tkArray && !next.Array.empty()) {
                        // A path through an array of tables means its newest element: after a
                        // second [[a]], the header [a.b] opens b inside the second a.
                        current = &next.Array.back();
                    } else {
                        // operator[] has just created a missing entry as tkNone. A table opened
                        // earlier keeps its members, so a repeated header adds to it.
                        if (next.Kind == TTomlValue::tkNone) next.Kind = TTomlValue::tkTable;
                        current = &next;
                    }
                }
                continue;
            }
            if (!ParseKeyValue(*current, error)) return false;
        }
    }

private:
    bool AtEnd() const { return FPos >= FText.size(); }
    // Returning '\0' at the end lets callers compare characters without testing AtEnd first.
    char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }
    bool Fail(std::string& error, const std::string& what) {
        size_t line = 1;
        for (size_t i = 0; i < FPos && i < FText.size(); ++i) line += FText[i] == '\n';
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }
    // Taking '\r' as a blank makes CRLF files parse like LF ones.
    void SkipInline() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r')) ++FPos;
    }
    // A comment is skipped up to its newline but not past it. The next round consumes that
    // newline, if newlines are allowed.
    void SkipSpaceAndComments(bool newlines) {
        for (;;) {
            SkipInline();
            if (Peek() == '#') {
                while (!AtEnd() && Peek() != '\n') ++FPos;
            } else if (newlines && Peek() == '\n') {
                ++FPos;
            } else {
                return;
            }
        }
    }
    // Expects the cursor on the opening quote and leaves it after the closing one. Only double
    // quotes process escapes; in single quotes a backslash is an ordinary character.
    bool ParseString(std::string& out) {
        char quote = Peek();
        ++FPos;
        out.clear();
        while (!AtEnd() && Peek() != quote) {
            char c = FText[FPos++];
            if (c == '\\' && quote == '"' && !AtEnd()) {
                char e = FText[FPos++];
                switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                default: out += e; break;
                }
            } else {
                out += c;
            }
        }
        // Running out of text means no closing quote was met. The caller words the error.
        if (AtEnd()) return false;
        ++FPos;
        return true;
    }
    // Splits a dotted key into parts: a."b.c".d gives a, b.c and d, since dots inside quotes do
    // not split. On success the path has at least one part, which path.back() in ParseKeyValue
    // relies on, and the cursor is on the next non-blank character.
    bool ParseKey(std::vector<std::string>& path) {
        for (;;) {
            SkipInline();
            std::string part;
            if (Peek() == '"' || Peek() == '\'') {
                if (!ParseString(part)) return false;
            } else {
                while (!AtEnd() && (std::isalnum(uint8_t(Peek())) || Peek() == '_' || Peek() == '-')) part += FText[FPos++];
                // An empty bare part, as in "a..b", is an error, while a quoted empty key passes.
                if (part.empty()) return false;
            }
            path.push_back(part);
            SkipInline();
            if (Peek() != '.') return true;
            ++FPos;
        }
    }
    bool ParseKeyValue(TTomlValue& table, std::string& error) {
        std::vector<std::string> path;
        if (!ParseKey(path)) return Fail(error, "bad key");
        SkipInline();
        if (Peek() != '=') return Fail(error, "expected '='");
        ++FPos;
        SkipInline();
        TTomlValue* target = &table;
        // Walks all parts but the last, creating tables as needed: a.b.c = 1 steps through a and
        // b, then stores c.
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            TTomlValue& next = target->Table[path[i]];
            if (next.Kind == TTomlValue::tkNone) next.Kind = TTomlValue::tkTable;
            target = &next;
        }
        // Parsing into a local value means a failed value is never stored under its key. If the
        // key exists already, the later value replaces it.
        TTomlValue value;
        if (!ParseValue(value, error)) return false;
        target->Table[path.back()] = std::move(value);
        return true;
    }
    // Expects v freshly constructed, because some branches rely on its defaults.
    bool ParseValue(TTomlValue& v, std::string& error) {
        SkipInline();
        char c = Peek();
        if (c == '"' || c == '\'') {
            v.Kind = TTomlValue::tkString;
            if (!ParseString(v.String)) return Fail(error, "unclosed string");
            return true;
        }
        if (c == '[') {
            ++FPos;
            v.Kind = TTomlValue::tkArray;
            for (;;) {
                SkipSpaceAndComments(true);
                // Testing for ']' before each item accepts both an empty array and a trailing
                // comma, as in [1, 2,].
                if (Peek() == ']') {
                    ++FPos;
                    return true;
                }
                TTomlValue item;
                if (!ParseValue(item, error)) return false;
                v.Array.push_back(std::move(item));
                SkipSpaceAndComments(true);
                if (Peek() == ',') ++FPos;
                else if (Peek() != ']') return Fail(error, "expected ',' or ']'");
            }
        }
        if (c == '{') {
            ++FPos;
            v.Kind = TTomlValue::tkTable;
            // Cases write inline tables over several lines too.
            for (;;) {
                SkipSpaceAndComments(true);
                if (Peek() == '}') {
                    ++FPos;
                    return true;
                }
                // Entries go through the same method as top-level lines, so dotted keys and nested
                // values work inside braces too.
                if (!ParseKeyValue(v, error)) return false;
                SkipSpaceAndComments(true);
                if (Peek() == ',') ++FPos;
                else if (Peek() != '}') return Fail(error, "expected ',' or '}'");
            }
        }
        if (FText.compare(FPos, 4, "true") == 0) {
            v.Kind = TTomlValue::tkBool;
            v.Bool = true;
            FPos += 4;
            return true;
        }
        if (FText.compare(FPos, 5, "false") == 0) {
            v.Kind = TTomlValue::tkBool;
            // Bool is not assigned because a fresh value already holds false.
            FPos += 5;
            return true;
        }
        std::string num;
        // Letters are collected too, so that exponents and inf reach the conversion. Underscores
        // are dropped: 1_000 becomes "1000".
        while (!AtEnd() && (std::isalnum(uint8_t(Peek())) || Peek() == '.' || Peek() == '-' || Peek() == '+' || Peek() == '_'))
            if (FText[FPos++] != '_') num += FText[FPos - 1];
        if (num.empty()) return Fail(error, "bad value");
        char* end = nullptr;
        v.Kind = TTomlValue::tkNumber;
        v.Number = std::strtod(num.c_str(), &end);
        // Positive infinity is stored as the huge but finite 1e308, while "-inf" keeps the
        // infinity strtod returns.
        if (num == "inf" || num == "+inf") v.Number = 1e308;
        else if (end == num.c_str()) return Fail(error, "bad number");
        return true;
    }

    // Held by reference, so the text must outlive the parser.
    const std::string& FText;
    size_t FPos = 0;
};

} // namespace

// The error text is written only on failure, so success must be judged by the return value.
bool ParseToml(const std::string& text, TTomlValue& root, std::string& error) {
    TParser parser(text);
    return parser.Parse(root, error);
}

} // namespace sonavel::swfrun

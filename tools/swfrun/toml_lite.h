#pragma once
// Just enough TOML for the corpus's test.toml files: tables, arrays of tables, dotted and quoted
// keys, strings, numbers, booleans, arrays and inline tables.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sonavel::swfrun {

struct TTomlValue {
    enum TKind { tkNone, tkString, tkNumber, tkBool, tkArray, tkTable } Kind = tkNone;
    std::string String;
    double Number = 0;
    bool Bool = false;
    std::vector<TTomlValue> Array;
    std::map<std::string, TTomlValue> Table;

    // The member `key` of a table, or null.
    const TTomlValue* Get(const std::string& key) const;
    std::optional<double> NumberAt(const std::string& key) const;
    std::optional<std::string> StringAt(const std::string& key) const;
    std::optional<bool> BoolAt(const std::string& key) const;
};

// Parses a document; on a syntax error returns false and says where in `error`.
bool ParseToml(const std::string& text, TTomlValue& root, std::string& error);

} // namespace sonavel::swfrun

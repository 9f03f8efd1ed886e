/*
 * Compares a run's trace lines with the expected ones and describes the first difference.
 * SplitLines prepares the lists, and CompareTrace walks them in step, trying exact equality first.
 * Only for unequal lines, and only when approximations are given, does ApproximatelyEqual read
 * numbers from both lines and let Near judge them.
 */
#include "tools/swfrun/trace_compare.h"

#include <cmath>
#include <cstdlib>
#include <regex>

namespace sonavel::swfrun {

namespace {

// The whole string must be a number: "1.5" passes, "12px" does not.
bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    if (s == "NaN") {
        out = NAN;
        return true;
    }
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

// Meeting either tolerance is enough, and a missing one counts as 0. With max_relative 0.01, 100
// and 101 are near, since 1 <= 1.01.
bool Near(double a, double b, const TTomlValue& approx) {
    if (std::isnan(a) && std::isnan(b)) return true;
    // Also settles equal infinities, whose difference would be NaN and fail both tests below.
    if (a == b) return true;
    double eps = approx.NumberAt("epsilon").value_or(0);
    double rel = approx.NumberAt("max_relative").value_or(0);
    double d = std::fabs(a - b);
    return d <= eps || d <= rel * std::max(std::fabs(a), std::fabs(b));
}

bool ApproximatelyEqual(const std::string& a, const std::string& e, const TTomlValue& approx) {
    double x, y;
    if (ParseNumber(a, x) && ParseNumber(e, y)) return Near(x, y, approx);
    const TTomlValue* patterns = approx.Get("number_patterns");
    if (!patterns || patterns->Kind != TTomlValue::tkArray) return false;
    for (const TTomlValue& p : patterns->Array) {
        if (p.Kind != TTomlValue::tkString) continue;
        try {
            // An invalid pattern throws here and is skipped, so the remaining patterns still get
            // their turn.
            std::regex re(p.String);
            std::smatch ma, me;
            if (!std::regex_search(a, ma, re) || !std::regex_search(e, me, re) || ma.size() != me.size()) continue;
            bool ok = true;
            // Group 0 is the whole match, so comparison starts at 1. Groups that are not both
            // numbers must be equal as text.
            for (size_t g = 1; g < ma.size() && ok; ++g) {
                if (ParseNumber(ma[g].str(), x) && ParseNumber(me[g].str(), y)) ok = Near(x, y, approx);
                else ok = ma[g].str() == me[g].str();
            }
            // The text outside the groups must match too.
            if (ok && std::regex_replace(a, re, "") == std::regex_replace(e, re, "")) return true;
        } catch (const std::regex_error&) {
        }
    }
    return false;
}

} // namespace

// A final newline adds no empty line: "a\n" gives one line, while "a\n\nb" gives three. A '\r'
// without a following '\n' is kept.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

std::string CompareTrace(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                         const TTomlValue* approximations) {
    // Running to the longer length makes a missing or extra line count as a difference.
    size_t n = std::max(actual.size(), expected.size());
    for (size_t i = 0; i < n; ++i) {
        if (i >= actual.size()) return "trace ends at line " + std::to_string(i + 1) + ", expected \"" + expected[i] + "\"";
        if (i >= expected.size()) return "extra trace line " + std::to_string(i + 1) + " \"" + actual[i] + "\"";
        if (actual[i] == expected[i]) continue;
        if (approximations && ApproximatelyEqual(actual[i], expected[i], *approximations)) continue;
        return "trace line " + std::to_string(i + 1) + " is \"" + actual[i] + "\", expected \"" + expected[i] + "\"";
    }
    return {};
}

} // namespace sonavel::swfrun

// Global functions: trace, parseInt, parseFloat, isNaN, isFinite, escape, unescape, getTimer,
// setInterval, clearInterval, setTimeout, clearTimeout, updateAfterEvent, and the timer queue.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

// Supplies the global script functions and runs the timers that scripts start. The text and number
// natives turn their arguments into a result and keep no state. setInterval and setTimeout queue
// an entry through AddTimer, clearing marks an entry dead by setting its Id to -1, and RunTimers
// fires what is due and then drops the dead entries. InstallGlobals binds the natives to the
// global object, so it has to run before a script looks them up.
NATIVE(GlobalTrace) {
    const TValue& v = TVm::Arg(a, 0);
    vm.TraceLine(v.IsUndefined() ? "undefined" : vm.ToString(v));
    return TValue();
}

// With no argument isNaN answers true and isFinite false, without converting anything.
NATIVE(GlobalIsNaN) { return a.empty() || std::isnan(ArgNumber(vm, a, 0)); }
NATIVE(GlobalIsFinite) { return !a.empty() && std::isfinite(ArgNumber(vm, a, 0)); }
NATIVE(GlobalParseFloat) {
    if (a.empty()) return TValue();
    return ParseFloatPrefix(ArgString(vm, a, 0));
}

NATIVE(GlobalParseInt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (a.empty()) return TValue();
    std::string s = ArgString(vm, a, 0);
    int radix = 0;
    // radix stays 0 when none was given, which lets the prefix checks below choose it. Before
    // version 7 an explicit undefined counts as not given and a radix of 0 means 10; from version
    // 7 on, 0 falls out of range and gives NaN.
    if (a.size() > 1 && !(a[1].IsUndefined() && vm.Version() < 7)) {
        double r = vm.ToNumber(a[1]);
        if (r == 0 && vm.Version() < 7) r = 10;
        // Checked before the cast: a radix far outside 2..36 does not fit an int.
        if (std::isnan(r) || r < 2 || r >= 37) return nan;
        radix = int(r);
    }
    auto isSpace = [&](size_t k) { return k < s.size() && (s[k] == ' ' || s[k] == '\t' || s[k] == '\n' || s[k] == '\r'); };
    auto isHexMark = [&](size_t k) { return k + 1 < s.size() && s[k] == '0' && (s[k + 1] == 'x' || s[k + 1] == 'X'); };
    size_t i = 0;
    bool negative = false;
    if (isHexMark(0)) {
        // "0x" counts only at the very start; a sign and spaces may follow it.
        i = 2;
        // An explicit radix wins, but the prefix is skipped all the same: "0x1F" gives 31, while
        // "0x1F" with radix 10 reads only the "1".
        if (radix == 0) radix = 16;
        while (isSpace(i)) i++;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    } else if (!s.empty() && (s[0] == '-' || s[0] == '+') && isHexMark(1)) {
        // A sign before "0x": Flash Player drops the sign and the zero and reads on from the "x".
        i = 2;
    } else {
        while (isSpace(i)) i++;
        bool padded = i > 0;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
        // Leading spaces turn the octal reading off: "010" gives 8 but " 010" gives 10. A single
        // "0" is left to the decimal default, and "019" is decimal because of the 9.
        if (radix == 0 && !padded && i + 1 < s.size() && s[i] == '0') {
            // A leading zero reads as octal when everything after it is an octal digit.
            bool octal = true;
            for (size_t k = i; k < s.size(); ++k)
                if (s[k] < '0' || s[k] > '7') octal = false;
            radix = octal ? 8 : 10;
        }
    }
    if (radix == 0) radix = 10;
    double v = 0;
    size_t digits = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        // 99 stands for a character that is no digit; it is above the largest radix, 36, so it
        // ends the number.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 99;
        if (d >= radix) break;
        // Adding up in a double means a long run of digits loses precision instead of overflowing
        // an integer.
        v = v * radix + d;
        digits++;
    }
    if (!digits) return nan;
    return negative ? -v : v;
}

NATIVE(GlobalEscape) {
    std::string s = ArgString(vm, a, 0);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: isalnum is undefined for negative values, and c >> 4 indexes the
    // hex table. A space, 0x20, becomes "%20".
    for (unsigned char c : s) {
        if (std::isalnum(c)) out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

NATIVE(GlobalUnescape) {
    std::string s = ArgString(vm, a, 0);
    std::string out;
    auto hexv = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            // A percent sign takes the next character, and the one after it too when the first is
            // a hex digit; two hex digits make a byte, anything else is dropped with the sign.
            int h1 = i + 1 < s.size() ? hexv(s[i + 1]) : -1;
            if (h1 < 0) {
                i += i + 1 < s.size() ? 1 : 0;
                continue;
            }
            int h2 = i + 2 < s.size() ? hexv(s[i + 2]) : -1;
            // Skips both characters even when the second is no hex digit, so "%4z" vanishes whole,
            // while "%41" gives "A".
            i += i + 2 < s.size() ? 2 : 1;
            if (h2 < 0) continue;
            char c = char(h1 << 4 | h2);
            // A decoded zero byte ends the whole result: "a%00b" gives "a".
            if (c == 0) break;
            out += c;
            continue;
        }
        out += s[i] == '+' ? ' ' : s[i];
    }
    return out;
}

NATIVE(GlobalGetTimer) { return std::floor(vm.Host().TimeMs()); }

// Takes either (function, ms, args...) or (object, method name, ms, args...); k ends up as the
// index of the interval. If the interval is missing, nothing is queued and the result is
// undefined.
TValue AddTimer(TVm& vm, std::vector<TValue>& a, bool repeat) {
    TVm::TTimer t;
    size_t k = 0;
    if (a.empty()) return TValue();
    TObject* first = a[0].Object();
    if (first && first->IsFunction()) {
        t.Target = a[0];
        k = 1;
    } else if (first && a.size() >= 2) {
        t.Target = a[0];
        t.Method = vm.ToString(a[1]);
        k = 2;
    } else {
        return TValue();
    }
    if (k >= a.size()) return TValue();
    double ms = vm.ToNumber(a[k]);
    if (std::isnan(ms) || ms < 0) ms = 0;
    // At least 1 ms, which also keeps script timers apart from load deliveries, marked by an
    // interval of -1.
    t.IntervalMs = std::max(ms, 1.0);
    t.Repeat = repeat;
    t.Args.assign(a.begin() + long(k) + 1, a.end());
    t.NextMs = vm.Host().TimeMs() + t.IntervalMs;
    t.Id = vm.NextTimerId();
    vm.Timers().push_back(t);
    return double(t.Id);
}

NATIVE(GlobalSetInterval) { return AddTimer(vm, a, true); }
NATIVE(GlobalSetTimeout) { return AddTimer(vm, a, false); }
NATIVE(GlobalClearInterval) {
    int id = ClampToInt32(ArgNumber(vm, a, 0));
    auto& ts = vm.Timers();
    // Entries are marked and not erased here, since a callback may clear timers during RunTimers,
    // which no longer finds the id and removes the entry at the end of its pass.
    for (auto& t : ts)
        if (t.Id == id) t.Id = -1;
    return TValue();
}
NATIVE(GlobalNoop) { return TValue(); }

} // namespace

void TVm::RunTimers(double nowMs) {
    // Each due timer fires once per call; an interval that fell far behind does not pile up.
    std::vector<int> due;
    // Ids are collected first because callbacks can add timers and so reallocate the list; timers
    // added during the pass wait for the next call.
    for (auto& t : FTimers)
        if (t.Id > 0 && t.NextMs <= nowMs) due.push_back(t.Id);
    for (int id : due) {
        // An earlier callback in this pass may have cleared this timer, so it is looked up again
        // by id.
        auto it = std::find_if(FTimers.begin(), FTimers.end(), [&](const TTimer& t) { return t.Id == id; });
        if (it == FTimers.end()) continue;
        // A copy, because the callback may grow FTimers and leave the iterator dangling.
        TTimer t = *it;
        if (t.Repeat) {
            // With a 100 ms interval due at 1000, a call at 1030 sets 1100 and keeps the rhythm; a
            // call at 1350 sets 1350, so the missed rounds are not made up.
            it->NextMs = std::max(t.NextMs + t.IntervalMs, nowMs);
        } else {
            // Retired before its callback runs, so a one-shot timer cannot be picked up again.
            it->Id = -1;
        }
        FBlockStart = std::chrono::steady_clock::now();
        FInBlock = true;
        if (t.Method.empty()) Call(t.Target, TValue(), t.Args);
        else CallMethod(t.Target, t.Method, t.Args);
        FInBlock = false;
        if (FUnwind == TUnwind::uwThrow) {
            TValue thrown = TakeThrown();
            FHost->Trace("Warning: Uncaught exception, " + ToString(thrown));
        }
        // Clears the unwind state so that one callback's exception does not carry over into the
        // next.
        FUnwind = TUnwind::uwNone;
    }
    FTimers.erase(std::remove_if(FTimers.begin(), FTimers.end(), [](const TTimer& t) { return t.Id < 0; }), FTimers.end());
}

void InstallGlobals(TVm& vm) {
    TObject* g = vm.Global;
    vm.DefineNative(g, "trace", GlobalTrace);
    vm.DefineNative(g, "isNaN", GlobalIsNaN);
    vm.DefineNative(g, "isFinite", GlobalIsFinite);
    vm.DefineNative(g, "parseInt", GlobalParseInt);
    vm.DefineNative(g, "parseFloat", GlobalParseFloat);
    vm.DefineNative(g, "escape", GlobalEscape);
    vm.DefineNative(g, "unescape", GlobalUnescape);
    vm.DefineNative(g, "getTimer", GlobalGetTimer);
    vm.DefineNative(g, "setInterval", GlobalSetInterval);
    vm.DefineNative(g, "setTimeout", GlobalSetTimeout);
    vm.DefineNative(g, "clearInterval", GlobalClearInterval);
    // Both clear functions share one native, so either cancels intervals and timeouts alike.
    vm.DefineNative(g, "clearTimeout", GlobalClearInterval);
    vm.DefineNative(g, "updateAfterEvent", GlobalNoop);
    g->Define("NaN", std::numeric_limits<double>::quiet_NaN(), pfDontEnum | pfDontDelete);
    g->Define("Infinity", std::numeric_limits<double>::infinity(), pfDontEnum | pfDontDelete);
}

} // namespace sonavel::avm1

// Date: milliseconds since 1970 in UTC, shown in the computer's local time zone (the C library's,
// which follows TZ); the getUTC and setUTC forms work on UTC itself.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

constexpr double kMsPerDay = 86400000.0;

double Day(double t) { return std::floor(t / kMsPerDay); }
double DaysFromCivil(double y, double m, double d) {
    // m 0-based; proleptic Gregorian.
    y += std::floor(m / 12);
    m = std::fmod(m, 12);
    if (m < 0) m += 12;
    double yy = m < 2 ? y - 1 : y;
    double era = std::floor(yy / 400);
    double yoe = yy - era * 400;
    double mp = std::fmod(m + 10, 12); // months from March
    double doy = std::floor((153 * mp + 2) / 5) + d - 1;
    double doe = yoe * 365 + std::floor(yoe / 4) - std::floor(yoe / 100) + doy;
    return era * 146097 + doe - 719468;
}
void CivilFromDays(double z, double& y, double& m, double& d) {
    z += 719468;
    double era = std::floor(z / 146097);
    double doe = z - era * 146097;
    double yoe = std::floor((doe - std::floor(doe / 1460) + std::floor(doe / 36524) - std::floor(doe / 146096)) / 365);
    y = yoe + era * 400;
    double doy = doe - (365 * yoe + std::floor(yoe / 4) - std::floor(yoe / 100));
    double mp = std::floor((5 * doy + 2) / 153);
    d = doy - std::floor((153 * mp + 2) / 5) + 1;
    m = mp < 10 ? mp + 2 : mp - 10;
    if (m < 2) y += 1;
}

struct TParts {
    double Year, Month, Date, Hours, Minutes, Seconds, Ms, WeekDay;
};
TParts Split(double t) {
    TParts p{};
    double day = Day(t);
    CivilFromDays(day, p.Year, p.Month, p.Date);
    double msInDay = t - day * kMsPerDay;
    p.Hours = std::floor(msInDay / 3600000);
    p.Minutes = std::floor(std::fmod(msInDay, 3600000) / 60000);
    p.Seconds = std::floor(std::fmod(msInDay, 60000) / 1000);
    p.Ms = std::floor(std::fmod(msInDay, 1000));
    p.WeekDay = std::fmod(day + 4, 7);
    if (p.WeekDay < 0) p.WeekDay += 7;
    return p;
}
// Fields are whole numbers (fractions dropped); any NaN makes the time NaN.
double Make(double y, double mo, double d, double h, double mi, double s, double ms) {
    for (double* f : {&y, &mo, &d, &h, &mi, &s, &ms}) {
        if (std::isnan(*f)) return std::nan("");
        *f = std::trunc(*f);
    }
    return DaysFromCivil(y, mo, d) * kMsPerDay + h * 3600000 + mi * 60000 + s * 1000 + ms;
}

// The local zone's distance from UTC at `utcMs`, in milliseconds (east positive).
double LocalOffsetMs(double utcMs) {
    if (!std::isfinite(utcMs)) return std::nan("");
    // Outside what time_t and the zone rules cover, the offset of the nearest year 1970 or 2037.
    double clamped = std::clamp(utcMs, 0.0, 2145916800000.0);
    std::time_t t = std::time_t(std::floor(clamped / 1000));
    std::tm local{}, utc{};
#ifdef _WIN32
    localtime_s(&local, &t);
    gmtime_s(&utc, &t);
#else
    localtime_r(&t, &local);
    gmtime_r(&t, &utc);
#endif
    double days = DaysFromCivil(local.tm_year + 1900, local.tm_mon, local.tm_mday) -
                  DaysFromCivil(utc.tm_year + 1900, utc.tm_mon, utc.tm_mday);
    return ((days * 24 + (local.tm_hour - utc.tm_hour)) * 60 + (local.tm_min - utc.tm_min)) * 60000.0 +
           (local.tm_sec - utc.tm_sec) * 1000.0;
}
double ToLocal(double utcMs) { return utcMs + LocalOffsetMs(utcMs); }
double FromLocal(double localMs) { return localMs - LocalOffsetMs(localMs - LocalOffsetMs(localMs)); }

double Time(TObject* self) {
    if (!self || self->Class() != TObjectClass::ocDate || !self->Primitive.IsNumber()) return std::nan("");
    return self->Primitive.Number();
}

NATIVE(DateConstruct) {
    self->SetClass(TObjectClass::ocDate);
    double t;
    if (a.empty()) {
        t = double(std::time(nullptr)) * 1000;
    } else if (a.size() == 1) {
        t = vm.ToNumber(a[0]);
    } else {
        double f[7] = {0, 0, 1, 0, 0, 0, 0};
        for (size_t i = 0; i < 7 && i < a.size(); ++i) f[i] = vm.ToNumber(a[i]);
        if (f[0] >= 0 && f[0] < 100) f[0] += 1900;
        t = FromLocal(Make(f[0], f[1], f[2], f[3], f[4], f[5], f[6]));
    }
    self->Primitive = t;
    return self;
}

NATIVE(DateCall) {
    std::vector<TValue> none;
    TObject* d = vm.NewObject(vm.DateProto);
    DateConstruct(vm, d, none, callee);
    return vm.ToString(TValue(d));
}

#define GETTER(name, local, expr)                                                                                     \
    NATIVE(name) {                                                                                                    \
        double t = Time(self);                                                                                        \
        if (std::isnan(t)) return t;                                                                                  \
        TParts p = Split(local ? ToLocal(t) : t);                                                                     \
        (void)p;                                                                                                      \
        return double(expr);                                                                                          \
    }
GETTER(DateGetTime, false, t)
GETTER(DateGetFullYear, true, p.Year)
GETTER(DateGetYear, true, p.Year - 1900)
GETTER(DateGetMonth, true, p.Month)
GETTER(DateGetDate, true, p.Date)
GETTER(DateGetDay, true, p.WeekDay)
GETTER(DateGetHours, true, p.Hours)
GETTER(DateGetMinutes, true, p.Minutes)
GETTER(DateGetSeconds, true, p.Seconds)
GETTER(DateGetMilliseconds, true, p.Ms)
GETTER(DateGetUtcFullYear, false, p.Year)
GETTER(DateGetUtcYear, false, p.Year - 1900)
GETTER(DateGetUtcMonth, false, p.Month)
GETTER(DateGetUtcDate, false, p.Date)
GETTER(DateGetUtcDay, false, p.WeekDay)
GETTER(DateGetUtcHours, false, p.Hours)
GETTER(DateGetUtcMinutes, false, p.Minutes)
GETTER(DateGetUtcSeconds, false, p.Seconds)
GETTER(DateGetUtcMilliseconds, false, p.Ms)
NATIVE(DateGetTimezoneOffset) {
    double t = Time(self);
    return -LocalOffsetMs(t) / 60000;
}

// Setters: field index into (year, month, date, hours, minutes, seconds, ms), in local time or UTC.
TValue SetFields(TVm& vm, TObject* self, std::vector<TValue>& a, int first, bool local) {
    if (!self || self->Class() != TObjectClass::ocDate) return TValue();
    double t = Time(self);
    TParts p = Split(std::isnan(t) ? 0 : local ? ToLocal(t) : t);
    double f[7] = {p.Year, p.Month, p.Date, p.Hours, p.Minutes, p.Seconds, p.Ms};
    for (size_t i = 0; i < a.size() && first + int(i) < 7; ++i) f[first + int(i)] = vm.ToNumber(a[i]);
    double nt = Make(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    if (local) nt = FromLocal(nt);
    self->Primitive = nt;
    return nt;
}
NATIVE(DateSetFullYear) { return SetFields(vm, self, a, 0, true); }
NATIVE(DateSetMonth) { return SetFields(vm, self, a, 1, true); }
NATIVE(DateSetDate) { return SetFields(vm, self, a, 2, true); }
NATIVE(DateSetHours) { return SetFields(vm, self, a, 3, true); }
NATIVE(DateSetMinutes) { return SetFields(vm, self, a, 4, true); }
NATIVE(DateSetSeconds) { return SetFields(vm, self, a, 5, true); }
NATIVE(DateSetMilliseconds) { return SetFields(vm, self, a, 6, true); }
NATIVE(DateSetUtcFullYear) { return SetFields(vm, self, a, 0, false); }
NATIVE(DateSetUtcMonth) { return SetFields(vm, self, a, 1, false); }
NATIVE(DateSetUtcDate) { return SetFields(vm, self, a, 2, false); }
NATIVE(DateSetUtcHours) { return SetFields(vm, self, a, 3, false); }
NATIVE(DateSetUtcMinutes) { return SetFields(vm, self, a, 4, false); }
NATIVE(DateSetUtcSeconds) { return SetFields(vm, self, a, 5, false); }
NATIVE(DateSetUtcMilliseconds) { return SetFields(vm, self, a, 6, false); }
// setYear: two-digit years are in the 1900s.
NATIVE(DateSetYear) {
    if (!a.empty()) {
        double y = vm.ToNumber(a[0]);
        if (y >= 0 && y < 100) a[0] = y + 1900;
    }
    return SetFields(vm, self, a, 0, true);
}
NATIVE(DateSetTime) {
    if (!self || self->Class() != TObjectClass::ocDate) return TValue();
    self->Primitive = vm.ToNumber(TVm::Arg(a, 0));
    return self->Primitive;
}

NATIVE(DateToString) {
    double t = Time(self);
    if (!std::isfinite(t) || std::fabs(t) > 8.64e17) return "Invalid Date";
    double offsetMs = LocalOffsetMs(t);
    TParts p = Split(t + offsetMs);
    if (p.WeekDay < 0 || p.WeekDay > 6 || p.Month < 0 || p.Month > 11) return "Invalid Date";
    int offsetMinutes = int(std::lround(offsetMs / 60000));
    char zone[16];
    std::snprintf(zone, sizeof zone, "GMT%c%02d%02d", offsetMinutes < 0 ? '-' : '+', std::abs(offsetMinutes) / 60,
                  std::abs(offsetMinutes) % 60);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d %s %d", days[int(p.WeekDay)], months[int(p.Month)],
                  int(p.Date), int(p.Hours), int(p.Minutes), int(p.Seconds), zone, int(p.Year));
    return std::string(buf);
}

NATIVE(DateUtc) {
    double f[7] = {0, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < 7 && i < a.size(); ++i) f[i] = vm.ToNumber(a[i]);
    if (f[0] >= 0 && f[0] < 100) f[0] += 1900;
    return Make(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

} // namespace

void InstallDate(TVm& vm) {
    vm.DateProto = vm.NewObject();
    TObject* dp = vm.DateProto;
    struct {
        const char* Name;
        TNativeFn Fn;
    } fns[] = {
        {"getTime", DateGetTime}, {"valueOf", DateGetTime}, {"getFullYear", DateGetFullYear},
        {"getYear", DateGetYear}, {"getMonth", DateGetMonth}, {"getDate", DateGetDate}, {"getDay", DateGetDay},
        {"getHours", DateGetHours}, {"getMinutes", DateGetMinutes}, {"getSeconds", DateGetSeconds},
        {"getMilliseconds", DateGetMilliseconds}, {"getTimezoneOffset", DateGetTimezoneOffset},
        {"getUTCFullYear", DateGetUtcFullYear}, {"getUTCYear", DateGetUtcYear}, {"getUTCMonth", DateGetUtcMonth},
        {"getUTCDate", DateGetUtcDate}, {"getUTCDay", DateGetUtcDay}, {"getUTCHours", DateGetUtcHours},
        {"getUTCMinutes", DateGetUtcMinutes}, {"getUTCSeconds", DateGetUtcSeconds},
        {"getUTCMilliseconds", DateGetUtcMilliseconds},
        {"setFullYear", DateSetFullYear}, {"setMonth", DateSetMonth}, {"setDate", DateSetDate},
        {"setHours", DateSetHours}, {"setMinutes", DateSetMinutes}, {"setSeconds", DateSetSeconds},
        {"setMilliseconds", DateSetMilliseconds}, {"setTime", DateSetTime}, {"setYear", DateSetYear},
        {"setUTCFullYear", DateSetUtcFullYear}, {"setUTCMonth", DateSetUtcMonth}, {"setUTCDate", DateSetUtcDate},
        {"setUTCHours", DateSetUtcHours}, {"setUTCMinutes", DateSetUtcMinutes}, {"setUTCSeconds", DateSetUtcSeconds},
        {"setUTCMilliseconds", DateSetUtcMilliseconds}, {"toString", DateToString},
    };
    for (auto& f : fns) vm.DefineNative(dp, f.Name, f.Fn);
    TObject* ctor = MakeClass(vm, vm.Global, "Date", DateCall, DateConstruct, dp);
    vm.DefineNative(ctor, "UTC", DateUtc);
}

} // namespace sonavel::avm1

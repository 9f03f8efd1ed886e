// Date: milliseconds since 1970 in UTC; local time is taken as UTC (a course has no time zone).

#include <cmath>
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
    double mp = std::fmod(m + 9, 12);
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
    p.Ms = std::fmod(msInDay, 1000);
    p.WeekDay = std::fmod(day + 4, 7);
    if (p.WeekDay < 0) p.WeekDay += 7;
    return p;
}
double Make(double y, double mo, double d, double h, double mi, double s, double ms) {
    return DaysFromCivil(y, mo, d) * kMsPerDay + h * 3600000 + mi * 60000 + s * 1000 + ms;
}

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
        t = Make(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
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

#define GETTER(name, expr)                                                                                            \
    NATIVE(name) {                                                                                                    \
        double t = Time(self);                                                                                        \
        if (std::isnan(t)) return t;                                                                                  \
        TParts p = Split(t);                                                                                          \
        (void)p;                                                                                                      \
        return double(expr);                                                                                          \
    }
GETTER(DateGetTime, t)
GETTER(DateGetFullYear, p.Year)
GETTER(DateGetYear, p.Year - 1900)
GETTER(DateGetMonth, p.Month)
GETTER(DateGetDate, p.Date)
GETTER(DateGetDay, p.WeekDay)
GETTER(DateGetHours, p.Hours)
GETTER(DateGetMinutes, p.Minutes)
GETTER(DateGetSeconds, p.Seconds)
GETTER(DateGetMilliseconds, p.Ms)
NATIVE(DateGetTimezoneOffset) { return 0.0; }

// Setters: field index into (year, month, date, hours, minutes, seconds, ms).
TValue SetFields(TVm& vm, TObject* self, std::vector<TValue>& a, int first) {
    if (!self || self->Class() != TObjectClass::ocDate) return TValue();
    double t = Time(self);
    TParts p = Split(std::isnan(t) ? 0 : t);
    double f[7] = {p.Year, p.Month, p.Date, p.Hours, p.Minutes, p.Seconds, p.Ms};
    for (size_t i = 0; i < a.size() && first + int(i) < 7; ++i) f[first + int(i)] = vm.ToNumber(a[i]);
    double nt = Make(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    self->Primitive = nt;
    return nt;
}
NATIVE(DateSetFullYear) { return SetFields(vm, self, a, 0); }
NATIVE(DateSetMonth) { return SetFields(vm, self, a, 1); }
NATIVE(DateSetDate) { return SetFields(vm, self, a, 2); }
NATIVE(DateSetHours) { return SetFields(vm, self, a, 3); }
NATIVE(DateSetMinutes) { return SetFields(vm, self, a, 4); }
NATIVE(DateSetSeconds) { return SetFields(vm, self, a, 5); }
NATIVE(DateSetMilliseconds) { return SetFields(vm, self, a, 6); }
NATIVE(DateSetTime) {
    if (!self || self->Class() != TObjectClass::ocDate) return TValue();
    self->Primitive = vm.ToNumber(TVm::Arg(a, 0));
    return self->Primitive;
}

NATIVE(DateToString) {
    double t = Time(self);
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return "Invalid Date";
    TParts p = Split(t);
    if (p.WeekDay < 0 || p.WeekDay > 6 || p.Month < 0 || p.Month > 11) return "Invalid Date";
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT+0000 %d", days[int(p.WeekDay)], months[int(p.Month)],
                  int(p.Date), int(p.Hours), int(p.Minutes), int(p.Seconds), int(p.Year));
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
        {"getUTCFullYear", DateGetFullYear}, {"getUTCMonth", DateGetMonth}, {"getUTCDate", DateGetDate},
        {"getUTCDay", DateGetDay}, {"getUTCHours", DateGetHours}, {"getUTCMinutes", DateGetMinutes},
        {"getUTCSeconds", DateGetSeconds}, {"getUTCMilliseconds", DateGetMilliseconds},
        {"setFullYear", DateSetFullYear}, {"setMonth", DateSetMonth}, {"setDate", DateSetDate},
        {"setHours", DateSetHours}, {"setMinutes", DateSetMinutes}, {"setSeconds", DateSetSeconds},
        {"setMilliseconds", DateSetMilliseconds}, {"setTime", DateSetTime}, {"setUTCFullYear", DateSetFullYear},
        {"setUTCMonth", DateSetMonth}, {"setUTCDate", DateSetDate}, {"setUTCHours", DateSetHours},
        {"setUTCMinutes", DateSetMinutes}, {"setUTCSeconds", DateSetSeconds},
        {"setUTCMilliseconds", DateSetMilliseconds}, {"toString", DateToString},
    };
    for (auto& f : fns) vm.DefineNative(dp, f.Name, f.Fn);
    TObject* ctor = MakeClass(vm, vm.Global, "Date", DateCall, DateConstruct, dp);
    vm.DefineNative(ctor, "UTC", DateUtc);
}

} // namespace sonavel::avm1

// flash.geom (Point, Rectangle, Matrix, ColorTransform, Transform) and Color. Fields are plain
// properties, as Flash Player's own script classes keep them, except ColorTransform's, which are
// numbers behind accessors on its prototype.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

// Implements script's geometry and colour classes as native functions over script objects. A
// native reads operands by name through Num, which converts to a number, computes in doubles and
// stores results back through Put, so state stays in properties that script can see and change.
// The exceptions are the eight colour transform numbers, held in native data on the object, and
// the Color class, which reads and writes a clip's own transform. InstallGeom builds the
// constructors and prototypes and has to run first, because natives that return a new point,
// rectangle or matrix find its prototype by walking the global object.
double Num(TVm& vm, TObject* o, const char* name) { return vm.ToNumber(vm.GetMember(o, name)); }
void Put(TVm& vm, TObject* o, const char* name, const TValue& v) { vm.SetMember(o, name, v); }

// Walks flash, then path1, then name from the global object on each call instead of caching, so
// the result follows whatever those names hold at that moment. Null when the last step finds no
// object.
TObject* ProtoOf(TVm& vm, const char* path1, const char* name) {
    TObject* pkg = vm.GetMember(vm.GetMember(vm.GetMember(vm.Global, "flash").Object(), path1).Object(), name).Object();
    return pkg ? vm.GetMember(pkg, "prototype").Object() : nullptr;
}

// Sets the fields directly and does not run PointConstruct.
TObject* NewPoint(TVm& vm, double x, double y) {
    TObject* p = vm.NewObject(ProtoOf(vm, "geom", "Point"));
    Put(vm, p, "x", x);
    Put(vm, p, "y", y);
    return p;
}

// ---- Point
NATIVE(PointConstruct) {
    // Arguments are stored unconverted, so a string stays a string until Num reads it. The zeros
    // apply only when there are no arguments at all; with one argument y is stored as undefined.
    Put(vm, self, "x", a.empty() ? TValue(0.0) : a[0]);
    Put(vm, self, "y", a.empty() ? TValue(0.0) : TVm::Arg(a, 1));
    return self;
}
NATIVE(PointToString) {
    return "(x=" + vm.ToString(vm.GetMember(self, "x")) + ", y=" + vm.ToString(vm.GetMember(self, "y")) + ")";
}
// Both coordinates pass through Num, so a point holding the string "5" is cloned with the number
// 5.
NATIVE(PointClone) { return NewPoint(vm, Num(vm, self, "x"), Num(vm, self, "y")); }
NATIVE(PointAdd) {
    TObject* o = TVm::Arg(a, 0).Object();
    // An argument that is not an object still yields a new point, with NaN in both coordinates.
    return NewPoint(vm, Num(vm, self, "x") + (o ? Num(vm, o, "x") : NAN), Num(vm, self, "y") + (o ? Num(vm, o, "y") : NAN));
}
NATIVE(PointSubtract) {
    TObject* o = TVm::Arg(a, 0).Object();
    return NewPoint(vm, Num(vm, self, "x") - (o ? Num(vm, o, "x") : NAN), Num(vm, self, "y") - (o ? Num(vm, o, "y") : NAN));
}
NATIVE(PointEquals) {
    TObject* o = TVm::Arg(a, 0).Object();
    // Compares numbers and does not check the class, so a plain object with equal x and y matches.
    // NaN equals nothing, so a point with a NaN coordinate is not equal even to itself.
    return o && Num(vm, self, "x") == Num(vm, o, "x") && Num(vm, self, "y") == Num(vm, o, "y");
}
NATIVE(PointOffset) {
    // Num makes this an addition of numbers even when x holds a string: "3" offset by 2 becomes 5,
    // not "32".
    Put(vm, self, "x", Num(vm, self, "x") + ArgNumber(vm, a, 0));
    Put(vm, self, "y", Num(vm, self, "y") + ArgNumber(vm, a, 1));
    return TValue();
}
NATIVE(PointNormalize) {
    double x = Num(vm, self, "x"), y = Num(vm, self, "y"), len = std::sqrt(x * x + y * y), t = ArgNumber(vm, a, 0);
    // False for a zero length and also for NaN, so such a point is left unchanged and there is no
    // division by zero. Otherwise (3, 4) with t = 10 has len 5 and becomes (6, 8).
    if (len > 0) {
        Put(vm, self, "x", x * t / len);
        Put(vm, self, "y", y * t / len);
    }
    return TValue();
}
NATIVE(PointLength) {
    double x = Num(vm, self, "x"), y = Num(vm, self, "y");
    return std::sqrt(x * x + y * y);
}
NATIVE(PointDistance) {
    // The first point's own subtract and length do the work, so a plain {x, y} object gives
    // undefined and a missing second point gives NaN.
    TObject* p = TVm::Arg(a, 0).Object();
    if (!p) return TValue();
    // For (1, 2) and (4, 6) the difference is (-3, -4), and its length property then gives 5.
    TValue difference = vm.CallMethod(p, "subtract", {TVm::Arg(a, 1)});
    if (!difference.IsObject()) return TValue();
    return vm.GetMember(difference.Object(), "length");
}
NATIVE(PointInterpolate) {
    TObject* p = TVm::Arg(a, 0).Object();
    TObject* q = TVm::Arg(a, 1).Object();
    double f = ArgNumber(vm, a, 2);
    if (!p || !q) return NewPoint(vm, NAN, NAN);
    // The factor weighs the first point: f = 1 gives p and f = 0 gives q. With p.x = 10, q.x = 0
    // and f = 0.25 the result is 2.5. f is not limited to 0..1, so other values extend the line
    // past either point.
    return NewPoint(vm, Num(vm, q, "x") + f * (Num(vm, p, "x") - Num(vm, q, "x")),
                    Num(vm, q, "y") + f * (Num(vm, p, "y") - Num(vm, q, "y")));
}
NATIVE(PointPolar) {
    double len = ArgNumber(vm, a, 0), angle = ArgNumber(vm, a, 1);
    // The angle is in radians, as std::cos and std::sin take it.
    return NewPoint(vm, len * std::cos(angle), len * std::sin(angle));
}

// ---- Rectangle
TObject* NewRect(TVm& vm, double x, double y, double w, double h) {
    TObject* r = vm.NewObject(ProtoOf(vm, "geom", "Rectangle"));
    Put(vm, r, "x", x);
    Put(vm, r, "y", y);
    Put(vm, r, "width", w);
    Put(vm, r, "height", h);
    return r;
}
NATIVE(RectConstruct) {
    const char* names[] = {"x", "y", "width", "height"};
    // As with a point, zeros are used only for an empty argument list; a single argument sets x
    // and leaves the other three undefined.
    for (size_t i = 0; i < 4; ++i) Put(vm, self, names[i], a.empty() ? TValue(0.0) : TVm::Arg(a, i));
    return self;
}
NATIVE(RectToString) {
    return "(x=" + vm.ToString(vm.GetMember(self, "x")) + ", y=" + vm.ToString(vm.GetMember(self, "y")) +
           ", w=" + vm.ToString(vm.GetMember(self, "width")) + ", h=" + vm.ToString(vm.GetMember(self, "height")) + ")";
}
NATIVE(RectClone) { return NewRect(vm, Num(vm, self, "x"), Num(vm, self, "y"), Num(vm, self, "width"), Num(vm, self, "height")); }
// Written as "not greater than zero" so that a NaN width or height counts as empty, which a test
// for <= 0 would miss.
NATIVE(RectIsEmpty) { return !(Num(vm, self, "width") > 0) || !(Num(vm, self, "height") > 0); }
NATIVE(RectSetEmpty) {
    for (const char* n : {"x", "y", "width", "height"}) Put(vm, self, n, 0.0);
    return TValue();
}
// Flash Player's Rectangle compares as script does: a comparison with NaN gives undefined, and
// a chain of them stops at the first that is not true.
TValue ScriptLess(double a, double b) { return std::isnan(a) || std::isnan(b) ? TValue() : TValue(a < b); }
// Returns the first value that is not true, so the caller can get false or undefined. All tests
// are computed before the call; their order only decides which result wins: true, undefined, false
// gives undefined.
TValue ScriptAll(std::initializer_list<TValue> tests) {
    for (const TValue& t : tests)
        if (!(t.IsBoolean() && t.Bool())) return t;
    return true;
}
// Greater-or-equal built by negating ScriptLess, so undefined passes through. A plain >= would
// turn a NaN operand into false.
TValue NotLess(double a, double b) {
    TValue v = ScriptLess(a, b);
    return v.IsBoolean() ? TValue(!v.Bool()) : v;
}
// Left and top edges belong to the rectangle, right and bottom do not: one at (0, 0) sized 10 by
// 10 holds (0, 0) but not (10, 0).
TValue RectHolds(TVm& vm, TObject* self, double x, double y) {
    double rx = Num(vm, self, "x"), ry = Num(vm, self, "y");
    return ScriptAll({NotLess(x, rx), NotLess(y, ry), ScriptLess(x, rx + Num(vm, self, "width")),
                      ScriptLess(y, ry + Num(vm, self, "height"))});
}
NATIVE(RectContains) { return RectHolds(vm, self, ArgNumber(vm, a, 0), ArgNumber(vm, a, 1)); }
NATIVE(RectContainsPoint) {
    TValue p = TVm::Arg(a, 0);
    if (!p.IsObject()) return TValue();
    return RectHolds(vm, self, Num(vm, p.Object(), "x"), Num(vm, p.Object(), "y"));
}
NATIVE(RectContainsRectangle) {
    TValue r = TVm::Arg(a, 0);
    if (!r.IsObject()) return TValue();
    TObject* o = r.Object();
    double x = Num(vm, self, "x"), y = Num(vm, self, "y");
    double ox = Num(vm, o, "x"), oy = Num(vm, o, "y");
    // All four edges may coincide, so a rectangle with ordinary numbers contains itself, unlike
    // the point test, where the far edges are excluded.
    return ScriptAll({NotLess(ox, x), NotLess(oy, y), NotLess(x + Num(vm, self, "width"), ox + Num(vm, o, "width")),
                      NotLess(y + Num(vm, self, "height"), oy + Num(vm, o, "height"))});
}
void OffsetBy(TVm& vm, TObject* self, double dx, double dy) {
    Put(vm, self, "x", Num(vm, self, "x") + dx);
    Put(vm, self, "y", Num(vm, self, "y") + dy);
}
// Grows both sides by the same amount, so the centre stays put: x = 10, width = 20, dx = 5 gives x
// = 5, width = 30. Nothing is clamped, so dx = -15 on the same rectangle gives x = 25, width =
// -10.
void InflateBy(TVm& vm, TObject* self, double dx, double dy) {
    Put(vm, self, "x", Num(vm, self, "x") - dx);
    Put(vm, self, "width", Num(vm, self, "width") + 2 * dx);
    Put(vm, self, "y", Num(vm, self, "y") - dy);
    Put(vm, self, "height", Num(vm, self, "height") + 2 * dy);
}
// The x and y of a point argument, NaN when it is not an object.
void PointArg(TVm& vm, const std::vector<TValue>& a, double& x, double& y) {
    TObject* p = TVm::Arg(a, 0).Object();
    x = p ? Num(vm, p, "x") : NAN;
    y = p ? Num(vm, p, "y") : NAN;
}
NATIVE(RectOffset) {
    OffsetBy(vm, self, ArgNumber(vm, a, 0), ArgNumber(vm, a, 1));
    return TValue();
}
NATIVE(RectOffsetPoint) {
    double x, y;
    // A non-object argument comes back as NaN, so x and y are overwritten with NaN and not left as
    // they were.
    PointArg(vm, a, x, y);
    OffsetBy(vm, self, x, y);
    return TValue();
}
NATIVE(RectInflate) {
    InflateBy(vm, self, ArgNumber(vm, a, 0), ArgNumber(vm, a, 1));
    return TValue();
}
NATIVE(RectInflatePoint) {
    double x, y;
    PointArg(vm, a, x, y);
    InflateBy(vm, self, x, y);
    return TValue();
}
NATIVE(RectEquals) {
    TObject* o = TVm::Arg(a, 0).Object();
    TObject* ctor = vm.GetMember(vm.GetMember(vm.GetMember(vm.Global, "flash").Object(), "geom").Object(), "Rectangle").Object();
    // Unlike PointEquals this checks the class, so a plain object with the same four values is not
    // equal.
    if (!o || !ctor || !vm.InstanceOf(o, ctor)) return false;
    // NaN differs from itself, so a rectangle with a NaN field does not equal itself.
    for (const char* n : {"x", "y", "width", "height"})
        if (Num(vm, self, n) != Num(vm, o, n)) return false;
    return true;
}
// Absolute edge positions, with Right and Bottom derived from position plus size, so overlap tests
// need not handle width and height.
struct TEdges {
    double Left, Top, Right, Bottom;
};
TEdges EdgesOf(TVm& vm, TObject* o) {
    // NaN edges stand for a missing rectangle and carry through MinOf and MaxOf into the result.
    if (!o) return {NAN, NAN, NAN, NAN};
    double x = Num(vm, o, "x"), y = Num(vm, o, "y");
    return {x, y, x + Num(vm, o, "width"), y + Num(vm, o, "height")};
}
// Math.min and Math.max of script: NaN when either is.
double MinOf(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::min(a, b); }
// The explicit check is needed because std::max returns its first argument when a comparison with
// NaN fails, so the result would depend on the argument order.
double MaxOf(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::max(a, b); }
NATIVE(RectIntersects) {
    TObject* o = TVm::Arg(a, 0).Object();
    if (!o) return false;
    TEdges p = EdgesOf(vm, self), q = EdgesOf(vm, o);
    // The comparison is strict, so rectangles that only share an edge do not intersect: 0..10 and
    // 10..20 compare 10 < 10. NaN edges also give false.
    return MaxOf(p.Left, q.Left) < MinOf(p.Right, q.Right) && MaxOf(p.Top, q.Top) < MinOf(p.Bottom, q.Bottom);
}
NATIVE(RectIntersection) {
    TEdges p = EdgesOf(vm, self), q = EdgesOf(vm, TVm::Arg(a, 0).Object());
    double l = MaxOf(p.Left, q.Left), t = MaxOf(p.Top, q.Top), r = MinOf(p.Right, q.Right), b = MinOf(p.Bottom, q.Bottom);
    // The negated form also catches NaN, so a missing argument gives the all-zero rectangle, just
    // as no overlap does. Two 10 by 10 rectangles at (0, 0) and (5, 5) pass and give (5, 5) sized
    // 5 by 5.
    if (!(r > l && b > t)) return NewRect(vm, 0, 0, 0, 0);
    return NewRect(vm, l, t, r - l, b - t);
}
NATIVE(RectUnion) {
    TEdges p = EdgesOf(vm, self), q = EdgesOf(vm, TVm::Arg(a, 0).Object());
    // Empty rectangles are not skipped: an all-zero one joined with (5, 5) sized 10 by 10 gives
    // (0, 0) sized 15 by 15.
    double l = MinOf(p.Left, q.Left), t = MinOf(p.Top, q.Top), r = MaxOf(p.Right, q.Right), b = MaxOf(p.Bottom, q.Bottom);
    return NewRect(vm, l, t, r - l, b - t);
}
// The edge and corner properties read x, y, width and height as they are stored (a topLeft of
// a rectangle made with one argument has an undefined y) and move one edge when set.
NATIVE(RectTopLeft) {
    // The zeros are placeholders. NewPoint takes doubles, so the stored values are put in
    // afterwards to keep their own types.
    TObject* p = NewPoint(vm, 0, 0);
    Put(vm, p, "x", vm.GetMember(self, "x"));
    Put(vm, p, "y", vm.GetMember(self, "y"));
    return p;
}
NATIVE(RectBottomRight) {
    return NewPoint(vm, Num(vm, self, "x") + Num(vm, self, "width"), Num(vm, self, "y") + Num(vm, self, "height"));
}
NATIVE(RectSize) {
    TObject* p = NewPoint(vm, 0, 0);
    Put(vm, p, "x", vm.GetMember(self, "width"));
    Put(vm, p, "y", vm.GetMember(self, "height"));
    return p;
}
NATIVE(RectLeft) { return vm.GetMember(self, "x"); }
NATIVE(RectTop) { return vm.GetMember(self, "y"); }
// The far edges are sums, so they come back as numbers, whereas left and top return the stored
// value unconverted.
NATIVE(RectRight) { return Num(vm, self, "x") + Num(vm, self, "width"); }
NATIVE(RectBottom) { return Num(vm, self, "y") + Num(vm, self, "height"); }
void MoveNearEdge(TVm& vm, TObject* self, const char* pos, const char* size, const TValue& v) {
    // The size must be written first because it needs the old position. This keeps the far edge
    // fixed: x = 10, width = 20 moved to 15 gives width 20 + 10 - 15 = 15, and the right edge is
    // still 30.
    Put(vm, self, size, Num(vm, self, size) + Num(vm, self, pos) - vm.ToNumber(v));
    Put(vm, self, pos, v);
}
void MoveFarEdge(TVm& vm, TObject* self, const char* pos, const char* size, const TValue& v) {
    // Only the size changes. With x = 10, setting right to 25 gives width 15; a value below the
    // position gives a negative size.
    Put(vm, self, size, vm.ToNumber(v) - Num(vm, self, pos));
}
// Lets the corner and size setters accept a non-object: they then store undefined in the position
// or size and do not leave the rectangle alone.
TValue MemberOf(TVm& vm, const TValue& v, const char* name) {
    return v.IsObject() ? vm.GetMember(v.Object(), name) : TValue();
}
NATIVE(RectSetLeft) { MoveNearEdge(vm, self, "x", "width", TVm::Arg(a, 0)); return TValue(); }
NATIVE(RectSetTop) { MoveNearEdge(vm, self, "y", "height", TVm::Arg(a, 0)); return TValue(); }
NATIVE(RectSetRight) { MoveFarEdge(vm, self, "x", "width", TVm::Arg(a, 0)); return TValue(); }
NATIVE(RectSetBottom) { MoveFarEdge(vm, self, "y", "height", TVm::Arg(a, 0)); return TValue(); }
NATIVE(RectSetTopLeft) {
    TValue p = TVm::Arg(a, 0);
    MoveNearEdge(vm, self, "x", "width", MemberOf(vm, p, "x"));
    MoveNearEdge(vm, self, "y", "height", MemberOf(vm, p, "y"));
    return TValue();
}
NATIVE(RectSetBottomRight) {
    TValue p = TVm::Arg(a, 0);
    MoveFarEdge(vm, self, "x", "width", MemberOf(vm, p, "x"));
    MoveFarEdge(vm, self, "y", "height", MemberOf(vm, p, "y"));
    return TValue();
}
NATIVE(RectSetSize) {
    TValue p = TVm::Arg(a, 0);
    // Width and height are copied as they are, without conversion, which mirrors how RectSize
    // reads them.
    Put(vm, self, "width", MemberOf(vm, p, "x"));
    Put(vm, self, "height", MemberOf(vm, p, "y"));
    return TValue();
}

// ---- Matrix
TObject* NewMatrix(TVm& vm, const double* m) {
    TObject* o = vm.NewObject(ProtoOf(vm, "geom", "Matrix"));
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    for (int i = 0; i < 6; ++i) Put(vm, o, names[i], m[i]);
    return o;
}
// The array order shared by the matrix code is a, b, c, d, tx, ty. A point maps to x' = a * x + c
// * y + tx and y' = b * x + d * y + ty, so b and c must not be swapped.
void ReadMatrix(TVm& vm, TObject* o, double* m) {
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    for (int i = 0; i < 6; ++i) m[i] = Num(vm, o, names[i]);
}
void WriteMatrix(TVm& vm, TObject* o, const double* m) {
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    for (int i = 0; i < 6; ++i) Put(vm, o, names[i], m[i]);
}
NATIVE(MatrixConstruct) {
    double m[6] = {1, 0, 0, 1, 0, 0};
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    // The identity values are used only when there are no arguments. One argument sets a and
    // leaves the other five undefined.
    for (size_t i = 0; i < 6; ++i) Put(vm, self, names[i], a.empty() ? TValue(m[i]) : TVm::Arg(a, i));
    return self;
}
NATIVE(MatrixToString) {
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    std::string s = "(";
    for (int i = 0; i < 6; ++i) s += std::string(i ? ", " : "") + names[i] + "=" + vm.ToString(vm.GetMember(self, names[i]));
    return s + ")";
}
NATIVE(MatrixIdentity) {
    double m[6] = {1, 0, 0, 1, 0, 0};
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixClone) {
    double m[6];
    ReadMatrix(vm, self, m);
    return NewMatrix(vm, m);
}
void Concat(double* m, const double* n) {
    // m then n
    double r[6] = {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3], m[2] * n[0] + m[3] * n[2],
                   m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
    // The product is built in r first because each entry of m feeds several results. As n applies
    // second, it also transforms m's translation: tx = 10 followed by a scale of 2 gives tx = 20.
    for (int i = 0; i < 6; ++i) m[i] = r[i];
}
NATIVE(MatrixConcat) {
    TObject* o = TVm::Arg(a, 0).Object();
    if (!o) return TValue();
    double m[6], n[6];
    ReadMatrix(vm, self, m);
    ReadMatrix(vm, o, n);
    Concat(m, n);
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixTranslate) {
    double m[6];
    ReadMatrix(vm, self, m);
    // Adding to tx and ty equals concatenating a pure translation, because the added matrix leaves
    // the other four entries alone.
    m[4] += ArgNumber(vm, a, 0);
    m[5] += ArgNumber(vm, a, 1);
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixScale) {
    double m[6], sx = ArgNumber(vm, a, 0), sy = ArgNumber(vm, a, 1);
    ReadMatrix(vm, self, m);
    double n[6] = {sx, 0, 0, sy, 0, 0};
    Concat(m, n);
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixRotate) {
    double m[6], r = ArgNumber(vm, a, 0);
    ReadMatrix(vm, self, m);
    // The angle is in radians. The rotation is appended, so it turns the translation too: a
    // quarter turn takes tx = 10, ty = 0 to about tx = 0, ty = 10.
    double n[6] = {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    Concat(m, n);
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixInvert) {
    double m[6];
    ReadMatrix(vm, self, m);
    double det = m[0] * m[3] - m[1] * m[2];
    // A matrix that cannot be inverted gets a zero linear part and its translation negated, which
    // avoids dividing by zero. A NaN determinant is not equal to 0, so it goes on below and
    // spreads NaN.
    if (det == 0) {
        double z[6] = {0, 0, 0, 0, -m[4], -m[5]};
        WriteMatrix(vm, self, z);
        return TValue();
    }
    double ia = m[3] / det, ib = -m[1] / det, ic = -m[2] / det, id = m[0] / det;
    // The new translation is the old one taken through the inverted linear part and negated. A
    // scale of 2 with tx = 10 inverts to a scale of 0.5 with tx = -5, which takes 10 back to 0.
    double r[6] = {ia, ib, ic, id, -(ia * m[4] + ic * m[5]), -(ib * m[4] + id * m[5])};
    WriteMatrix(vm, self, r);
    return TValue();
}
NATIVE(MatrixCreateBox) {
    double sx = ArgNumber(vm, a, 0), sy = ArgNumber(vm, a, 1), r = a.size() > 2 ? ArgNumber(vm, a, 2) : 0;
    double tx = a.size() > 3 ? ArgNumber(vm, a, 3) : 0, ty = a.size() > 4 ? ArgNumber(vm, a, 4) : 0;
    // Equals rotating first, then scaling, then translating, so b carries sy and c carries sx.
    // With sx = 2, sy = 3 and a quarter turn, b is 3 and c is -2. Calling scale and then rotate
    // would swap those factors.
    double m[6] = {sx * std::cos(r), sy * std::sin(r), -sx * std::sin(r), sy * std::cos(r), tx, ty};
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixCreateGradientBox) {
    double w = ArgNumber(vm, a, 0), h = ArgNumber(vm, a, 1), r = a.size() > 2 ? ArgNumber(vm, a, 2) : 0;
    double tx = a.size() > 3 ? ArgNumber(vm, a, 3) : 0, ty = a.size() > 4 ? ArgNumber(vm, a, 4) : 0;
    double sx = w / 1638.4, sy = h / 1638.4;
    // The translation is moved by half the box so that the origin maps to its centre: w = 200 with
    // tx = 10 gives 110. The linear part follows the same order as in MatrixCreateBox.
    double m[6] = {sx * std::cos(r), sy * std::sin(r), -sx * std::sin(r), sy * std::cos(r), tx + w / 2, ty + h / 2};
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixTransformPoint) {
    TObject* p = TVm::Arg(a, 0).Object();
    if (!p) return TValue();
    double m[6];
    ReadMatrix(vm, self, m);
    double x = Num(vm, p, "x"), y = Num(vm, p, "y");
    return NewPoint(vm, m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
}
NATIVE(MatrixDeltaTransformPoint) {
    TObject* p = TVm::Arg(a, 0).Object();
    if (!p) return TValue();
    double m[6];
    ReadMatrix(vm, self, m);
    double x = Num(vm, p, "x"), y = Num(vm, p, "y");
    // Leaves out tx and ty, as suits a distance or direction: under a pure translation (1, 2)
    // stays (1, 2).
    return NewPoint(vm, m[0] * x + m[2] * y, m[1] * x + m[3] * y);
}

// ---- ColorTransform
const char* kCtNames[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                          "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};
// The eight fields live in the object as numbers and show as properties of the prototype, as
// Flash Player's own class has them: a string stored becomes NaN.
struct TCtData : TNativeData {
    // Indexed like kCtNames: 0 to 3 are multipliers and 4 to 7 the matching offsets, so i + 4 is
    // the offset for multiplier i. The defaults leave a colour unchanged.
    double Field[8] = {1, 1, 1, 1, 0, 0, 0, 0};
};
// Gives an object its field data on first use. Native data of another type is replaced, so this
// must not be called on an object that still needs it, and o must not be null.
TCtData& CtOf(TObject* o) {
    auto* d = dynamic_cast<TCtData*>(o->Data.get());
    if (!d) {
        o->Data = std::make_unique<TCtData>();
        d = static_cast<TCtData*>(o->Data.get());
    }
    return *d;
}
NATIVE(CtConstruct) {
    TCtData& d = CtOf(self);
    // Missing arguments keep the defaults, unlike in Matrix: one argument of 0.5 halves red and
    // leaves the rest neutral. Arguments past the eighth are ignored.
    for (size_t i = 0; i < 8 && i < a.size(); ++i) d.Field[i] = vm.ToNumber(a[i]);
    return self;
}
NATIVE(CtFieldGet) {
    auto* d = self ? dynamic_cast<TCtData*>(self->Data.get()) : nullptr;
    // One native serves all eight properties, and the index comes from the accessor function being
    // called. An object without the field data reads as undefined, and reading does not create
    // that data.
    return d ? TValue(d->Field[int(callee->Primitive.Number())]) : TValue();
}
NATIVE(CtFieldSet) {
    // Writing, unlike reading, creates the data when it is absent, with the other seven fields at
    // their defaults.
    if (self) CtOf(self).Field[int(callee->Primitive.Number())] = ArgNumber(vm, a, 0);
    return TValue();
}
NATIVE(CtToString) {
    std::string s = "(";
    for (int i = 0; i < 8; ++i) s += std::string(i ? ", " : "") + kCtNames[i] + "=" + vm.ToString(vm.GetMember(self, kCtNames[i]));
    return s + ")";
}
NATIVE(CtGetRgb) {
    // Only the low 8 bits of each offset count, so they wrap instead of clamping: -1 reads as 255
    // and 256 as 0.
    uint32_t r = ToUint32(Num(vm, self, "redOffset")) & 0xff, g = ToUint32(Num(vm, self, "greenOffset")) & 0xff,
             b = ToUint32(Num(vm, self, "blueOffset")) & 0xff;
    return double(r << 16 | g << 8 | b);
}
NATIVE(CtSetRgb) {
    uint32_t v = ToUint32(ArgNumber(vm, a, 0));
    // 0x123456 splits into 18, 52 and 86. The colour multipliers are then zeroed so that only
    // these offsets decide the colour; alpha is not touched.
    Put(vm, self, "redOffset", double(v >> 16 & 0xff));
    Put(vm, self, "greenOffset", double(v >> 8 & 0xff));
    Put(vm, self, "blueOffset", double(v & 0xff));
    for (int i = 0; i < 3; ++i) Put(vm, self, kCtNames[i], 0.0);
    return TValue();
}
NATIVE(CtConcat) {
    TObject* o = TVm::Arg(a, 0).Object();
    if (!o) return TValue();
    for (int i = 0; i < 4; ++i) {
        double m = Num(vm, self, kCtNames[i]), off = Num(vm, self, kCtNames[i + 4]);
        // The combined transform applies the argument first and then this one. With multiplier 0.5
        // and offset 10 here, and 0.5 and 20 in the argument, the offset becomes 10 + 0.5 * 20 =
        // 20 and the multiplier 0.25. m and off are read before either write, so concatenating an
        // object with itself also works.
        Put(vm, self, kCtNames[i + 4], off + m * Num(vm, o, kCtNames[i + 4]));
        Put(vm, self, kCtNames[i], m * Num(vm, o, kCtNames[i]));
    }
    return TValue();
}

// ---- Color (the SWF 5 class over a clip's colour transform)
IClip* ColorTarget(TVm& vm, TObject* self) {
    // The target is looked up on each call, so a path string is resolved afresh against the
    // current target and may name a different clip later.
    TValue t = vm.GetMember(self, "target");
    if (IClip* c = TVm::AsClip(t)) return c;
    // An empty path names no clip (not the timeline the script runs in).
    if (t.IsString() && !t.String().empty()) return TVm::AsClip(vm.ResolveTarget(vm.CurrentTarget(), t.String()));
    return nullptr;
}
NATIVE(ColorConstruct) {
    // Stores the argument unresolved, leaving that to ColorTarget.
    self->Define("target", TVm::Arg(a, 0), pfDontEnum | pfDontDelete | pfReadOnly);
    return self;
}
NATIVE(ColorSetRgb) {
    IClip* c = ColorTarget(vm, self);
    if (!c || a.empty()) return TValue();
    uint32_t v = ToUint32(vm.ToNumber(a[0]));
    double mult[4], add[4];
    // The current transform is fetched first so that the alpha multiplier and offset survive the
    // call.
    c->GetColorTransform(mult, add);
    mult[0] = mult[1] = mult[2] = 0;
    add[0] = double(v >> 16 & 0xff), add[1] = double(v >> 8 & 0xff), add[2] = double(v & 0xff);
    c->SetColorTransform(mult, add);
    return TValue();
}
// The offsets combined as script integers: a negative one carries its sign into the channels
// above it (-50, -25, 25 gives -6375).
NATIVE(ColorGetRgb) {
    IClip* c = ColorTarget(vm, self);
    if (!c) return TValue();
    double mult[4], add[4];
    c->GetColorTransform(mult, add);
    auto ch = [](double v) { return ClampToInt32(v); };
    // Shifting is done on unsigned values so that negative offsets keep their bit pattern. For the
    // example above, 0xFFCE0000 | 0xFFFFE700 | 0x19 is 0xFFFFE719, which reads as -6375 when
    // signed.
    return double(int32_t(uint32_t(ch(add[0])) << 16 | uint32_t(ch(add[1])) << 8 | uint32_t(ch(add[2]))));
}
NATIVE(ColorGetTransform) {
    IClip* c = ColorTarget(vm, self);
    if (!c) return TValue();
    double mult[4], add[4];
    c->GetColorTransform(mult, add);
    TObject* o = vm.NewObject();
    const char* m[] = {"ra", "ga", "ba", "aa"};
    const char* b[] = {"rb", "gb", "bb", "ab"};
    for (int i = 0; i < 4; ++i) {
        // Multipliers show as percentages rounded to the nearest 1/256: 0.5 gives 50. Offsets are
        // passed on unscaled.
        Put(vm, o, m[i], std::round(mult[i] * 100 * 256) / 256);
        Put(vm, o, b[i], add[i]);
    }
    return o;
}
NATIVE(ColorSetTransform) {
    IClip* c = ColorTarget(vm, self);
    TObject* t = TVm::Arg(a, 0).Object();
    if (!c || !t) return TValue();
    double mult[4], add[4];
    // Starting from the clip's present values means that a field absent from the object keeps its
    // setting.
    c->GetColorTransform(mult, add);
    const char* m[] = {"ra", "ga", "ba", "aa"};
    const char* b[] = {"rb", "gb", "bb", "ab"};
    // Only the object's own fields count. Flash Player keeps a multiplier as 8.8 fixed point and
    // an offset as a 16-bit integer: NaN is 0 and what does not fit wraps.
    for (int i = 0; i < 4; ++i) {
        // A percentage times 2.56 counts 256ths: 50 gives 128, stored as 0.5. 12800 gives 32768,
        // which wraps to -32768 and so to -128.
        if (t->FindOwn(m[i])) mult[i] = int16_t(uint32_t(ToInt32(Num(vm, t, m[i]) * 2.56))) / 256.0;
        // Offsets are not scaled; 40000 wraps to -25536.
        if (t->FindOwn(b[i])) add[i] = int16_t(uint32_t(ToInt32(Num(vm, t, b[i]))));
    }
    c->SetColorTransform(mult, add);
    return TValue();
}

// Defines an accessor hidden from enumeration. Without a set function the property's Setter stays
// null.
void Getter(TVm& vm, TObject* on, const char* name, TNativeFn get, TNativeFn set = nullptr) {
    TProperty& p = on->SetOwn(name, TValue(), pfDontEnum);
    p.Virtual = true;
    p.Getter = vm.NewFunction(get);
    p.Setter = set ? vm.NewFunction(set) : nullptr;
}

} // namespace

// The names defined here must match the ones ProtoOf and RectEquals look up, or new objects lose
// their prototypes and rectangle equality fails.
void InstallGeom(TVm& vm) {
    TObject* flash = vm.NewObject();
    vm.Global->Define("flash", flash);
    TObject* geom = vm.NewObject();
    flash->Define("geom", geom);

    TObject* point = MakeClass(vm, geom, "Point", PointConstruct, PointConstruct);
    TObject* pp = vm.GetMember(point, "prototype").Object();
    vm.DefineNative(pp, "toString", PointToString);
    vm.DefineNative(pp, "clone", PointClone);
    vm.DefineNative(pp, "add", PointAdd);
    vm.DefineNative(pp, "subtract", PointSubtract);
    vm.DefineNative(pp, "equals", PointEquals);
    vm.DefineNative(pp, "offset", PointOffset);
    vm.DefineNative(pp, "normalize", PointNormalize);
    // Computed from x and y on each read, and PointDistance relies on it being present.
    Getter(vm, pp, "length", PointLength);
    // These three go on the constructor, not the prototype, so script calls them as Point.distance
    // and so on; they take their points as arguments and do not use self.
    vm.DefineNative(point, "distance", PointDistance);
    vm.DefineNative(point, "interpolate", PointInterpolate);
    vm.DefineNative(point, "polar", PointPolar);

    TObject* rect = MakeClass(vm, geom, "Rectangle", RectConstruct, RectConstruct);
    TObject* rp = vm.GetMember(rect, "prototype").Object();
    vm.DefineNative(rp, "toString", RectToString);
    vm.DefineNative(rp, "clone", RectClone);
    vm.DefineNative(rp, "isEmpty", RectIsEmpty);
    vm.DefineNative(rp, "setEmpty", RectSetEmpty);
    vm.DefineNative(rp, "contains", RectContains);
    vm.DefineNative(rp, "offset", RectOffset);
    vm.DefineNative(rp, "inflate", RectInflate);
    vm.DefineNative(rp, "equals", RectEquals);
    vm.DefineNative(rp, "intersects", RectIntersects);
    vm.DefineNative(rp, "containsPoint", RectContainsPoint);
    vm.DefineNative(rp, "containsRectangle", RectContainsRectangle);
    vm.DefineNative(rp, "offsetPoint", RectOffsetPoint);
    vm.DefineNative(rp, "inflatePoint", RectInflatePoint);
    vm.DefineNative(rp, "intersection", RectIntersection);
    vm.DefineNative(rp, "union", RectUnion);
    // The edges are accessors over x, y, width and height, so there is no second copy to keep in
    // step when a field changes.
    Getter(vm, rp, "left", RectLeft, RectSetLeft);
    Getter(vm, rp, "top", RectTop, RectSetTop);
    Getter(vm, rp, "right", RectRight, RectSetRight);
    Getter(vm, rp, "bottom", RectBottom, RectSetBottom);
    Getter(vm, rp, "topLeft", RectTopLeft, RectSetTopLeft);
    Getter(vm, rp, "bottomRight", RectBottomRight, RectSetBottomRight);
    Getter(vm, rp, "size", RectSize, RectSetSize);

    TObject* matrix = MakeClass(vm, geom, "Matrix", MatrixConstruct, MatrixConstruct);
    TObject* mp = vm.GetMember(matrix, "prototype").Object();
    vm.DefineNative(mp, "toString", MatrixToString);
    vm.DefineNative(mp, "identity", MatrixIdentity);
    vm.DefineNative(mp, "clone", MatrixClone);
    vm.DefineNative(mp, "concat", MatrixConcat);
    vm.DefineNative(mp, "translate", MatrixTranslate);
    vm.DefineNative(mp, "scale", MatrixScale);
    vm.DefineNative(mp, "rotate", MatrixRotate);
    vm.DefineNative(mp, "invert", MatrixInvert);
    vm.DefineNative(mp, "createBox", MatrixCreateBox);
    vm.DefineNative(mp, "createGradientBox", MatrixCreateGradientBox);
    vm.DefineNative(mp, "transformPoint", MatrixTransformPoint);
    vm.DefineNative(mp, "deltaTransformPoint", MatrixDeltaTransformPoint);

    TObject* ct = MakeClass(vm, geom, "ColorTransform", CtConstruct, CtConstruct);
    TObject* cp = vm.GetMember(ct, "prototype").Object();
    for (int field : {3, 0, 1, 2, 7, 4, 5, 6}) { // alpha first, as Flash Player lists them
        // The flags are 0, not pfDontEnum as in Getter, so these properties are open to
        // enumeration.
        TProperty& prop = cp->SetOwn(kCtNames[field], TValue(), 0);
        prop.Virtual = true;
        prop.Getter = vm.NewFunction(CtFieldGet);
        // The index tells the shared natives which field to use, so each property needs function
        // objects of its own. It is used unchecked as an array index and must stay within 0 to 7.
        prop.Getter->Primitive = double(field);
        prop.Setter = vm.NewFunction(CtFieldSet);
        prop.Setter->Primitive = double(field);
    }
    TProperty& rgb = cp->SetOwn("rgb", TValue(), 0);
    rgb.Virtual = true;
    rgb.Getter = vm.NewFunction(CtGetRgb);
    rgb.Setter = vm.NewFunction(CtSetRgb);
    cp->SetOwn("concat", vm.NewFunction(CtConcat), 0);
    cp->SetOwn("toString", vm.NewFunction(CtToString), 0);

    // Defined directly on the global object, not in flash.geom, so script reaches it by its bare
    // name.
    TObject* color = MakeClass(vm, vm.Global, "Color", ColorConstruct, ColorConstruct);
    TObject* colp = vm.GetMember(color, "prototype").Object();
    vm.DefineNative(colp, "setRGB", ColorSetRgb);
    vm.DefineNative(colp, "getRGB", ColorGetRgb);
    vm.DefineNative(colp, "setTransform", ColorSetTransform);
    vm.DefineNative(colp, "getTransform", ColorGetTransform);
}

} // namespace sonavel::avm1

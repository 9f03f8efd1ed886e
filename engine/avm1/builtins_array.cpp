// Array: the constructor and every method, sort and sortOn with their option flags.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

// Builds the script Array class: native functions that read and write `self` through the VM's
// member calls. The reordering methods copy the elements out with Elements, change that vector and
// write it back with Store, while push and pop touch only the tail. Both sorts meet in SortWith,
// which orders a list of indexes and leaves the array alone until the order is known. The option
// bits here are the ones InstallArray publishes as constants on the constructor, so the two lists
// must agree.
enum : uint32_t { sfCaseInsensitive = 1, sfDescending = 2, sfUniqueSort = 4, sfReturnIndexedArray = 8, sfNumeric = 16 };

std::string Idx(uint32_t i) { return std::to_string(i); }

void SetLength(TVm& vm, TObject* o, uint32_t n) {
    if (o->Class() == TObjectClass::ocArray) vm.SetMember(o, "length", double(n));
    else vm.SetMember(o, "length", double(n));
}

// Copies indexes 0 to length - 1 into a vector. Callers must go by the size of the result, since
// it is shorter than the length when the script's time runs out.
std::vector<TValue> Elements(TVm& vm, TObject* o) {
    std::vector<TValue> out;
    uint32_t n = LengthOf(vm, o);
    // A script can set any length, so the memory taken up front is capped at 65,536 entries; a
    // length of 4,000,000,000 reserves no more than that, and the vector grows if elements really
    // follow.
    out.reserve(std::min<uint32_t>(n, 1u << 16));
    for (uint32_t i = 0; i < n; ++i) {
        if (!vm.CheckTime()) break;
        out.push_back(ElementOf(vm, o, i));
    }
    return out;
}

// Replaces the whole contents of `o`. The old length is read first because it says which indexes
// have to go, including those beyond the end of a shorter `items`.
void Store(TVm& vm, TObject* o, const std::vector<TValue>& items) {
    // Elements are stored afresh so that enumeration sees them in index order.
    uint32_t old = LengthOf(vm, o);
    for (uint32_t i = 0; i < old; ++i) o->DeleteOwn(Idx(i));
    for (uint32_t i = 0; i < items.size(); ++i) vm.SetMember(o, Idx(i), items[i]);
    // Written explicitly so that the length equals items.size() also when there are fewer items
    // than before, as after shift.
    SetLength(vm, o, uint32_t(items.size()));
}

// With `new`, a plain object arrives as `self` and is turned into the array; otherwise a fresh
// array is made. One numeric argument is a length, anything else is contents: Array(3) has length
// 3 and no elements, Array("3") has the single element "3".
NATIVE(ArrayConstruct) {
    TObject* arr = self && self->Class() == TObjectClass::ocObject ? self : vm.NewArray();
    arr->SetClass(TObjectClass::ocArray);
    if (a.size() == 1 && a[0].IsNumber()) {
        double n = a[0].Number();
        // Only the length is kept: the elements of a huge array do not exist until set. The
        // length wraps at 32 bits and may be negative (new Array(-1) has length -1).
        arr->ArrayLength = uint32_t(ToInt32(n));
        return arr;
    }
    for (uint32_t i = 0; i < a.size(); ++i) arr->SetOwn(Idx(i), a[i]);
    arr->ArrayLength = uint32_t(a.size());
    return arr;
}

// The null `self` makes ArrayConstruct create a new array instead of converting whatever object
// the call was made on.
NATIVE(ArrayCall) { return ArrayConstruct(vm, nullptr, a, callee); }

// Appends from the current length on and returns the new length: pushing two values onto two
// elements writes "2" and "3" and returns 4.
NATIVE(ArrayPush) {
    if (!self) return TValue();
    uint32_t n = LengthOf(vm, self);
    for (auto& v : a) vm.SetMember(self, Idx(n++), v);
    SetLength(vm, self, n);
    return double(n);
}

NATIVE(ArrayPop) {
    if (!self) return TValue();
    uint32_t n = LengthOf(vm, self);
    // An empty array answers undefined and is not written to; n - 1 would wrap to 4294967295 here.
    if (n == 0) return TValue();
    TValue v = ElementOf(vm, self, n - 1);
    self->DeleteOwn(Idx(n - 1));
    SetLength(vm, self, n - 1);
    return v;
}

NATIVE(ArrayShift) {
    if (!self) return TValue();
    std::vector<TValue> items = Elements(vm, self);
    if (items.empty()) return TValue();
    TValue first = items.front();
    items.erase(items.begin());
    Store(vm, self, items);
    return first;
}

NATIVE(ArrayUnshift) {
    if (!self) return TValue();
    std::vector<TValue> items = Elements(vm, self);
    // The old elements move up from the top down, then the new ones go in front (this is the
    // order a for-in loop sees afterwards).
    uint32_t old = uint32_t(items.size());
    // The old indexes are deleted first so that the writes below create them anew, in their own
    // order. For [a, b] with x put in front the writes are 2 = b, 1 = a, 0 = x.
    for (uint32_t i = 0; i < old; ++i) self->DeleteOwn(Idx(i));
    uint32_t n = uint32_t(a.size());
    for (uint32_t i = old; i-- > 0;) vm.SetMember(self, Idx(i + n), items[i]);
    for (uint32_t i = 0; i < n; ++i) vm.SetMember(self, Idx(i), a[i]);
    SetLength(vm, self, old + n);
    return double(old + n);
}

// Turns a script position into an index from 0 to `len`. Negative positions count from the end:
// with five elements -2 gives 3, -9 gives 0 and 9 gives 5. The limit of 1e15 keeps the cast to
// int64_t defined for infinities.
int64_t RelIndex(double d, int64_t len) {
    if (std::isnan(d)) return 0;
    int64_t i = int64_t(std::trunc(std::max(-1e15, std::min(1e15, d))));
    if (i < 0) i = std::max<int64_t>(0, len + i);
    return std::min(i, len);
}

// Copies the range from start up to but not including end into a new array; a start at or past the
// end gives an empty one. An undefined end means the length, the same as leaving it out.
NATIVE(ArraySlice) {
    std::vector<TValue> items = self ? Elements(vm, self) : std::vector<TValue>{};
    int64_t len = int64_t(items.size());
    int64_t start = a.empty() ? 0 : RelIndex(vm.ToNumber(a[0]), len);
    int64_t end = a.size() < 2 || a[1].IsUndefined() ? len : RelIndex(vm.ToNumber(a[1]), len);
    std::vector<TValue> out;
    for (int64_t i = start; i < end; ++i) out.push_back(items[size_t(i)]);
    return vm.NewArray(out);
}

// Removes `count` elements at `start`, puts the arguments after the second in their place and
// returns the removed ones: [a, b, c, d] with (1, 2, x) returns [b, c] and leaves [a, x, d].
NATIVE(ArraySplice) {
    if (!self || a.empty()) return TValue();
    std::vector<TValue> items = Elements(vm, self);
    int64_t len = int64_t(items.size());
    int64_t start = RelIndex(vm.ToNumber(a[0]), len);
    int64_t count = a.size() < 2 ? len - start : int64_t(std::max(0.0, std::min(double(len - start), std::trunc(vm.ToNumber(a[1])))));
    // std::min keeps its first argument when the second is NaN, so a NaN count would come out of
    // the line above as the whole tail; it has to be set to 0 here.
    if (a.size() >= 2 && std::isnan(vm.ToNumber(a[1]))) count = 0;
    std::vector<TValue> removed(items.begin() + start, items.begin() + start + count);
    items.erase(items.begin() + start, items.begin() + start + count);
    if (a.size() > 2) items.insert(items.begin() + start, a.begin() + 2, a.end());
    Store(vm, self, items);
    return vm.NewArray(removed);
}

NATIVE(ArrayConcat) {
    std::vector<TValue> items = self ? Elements(vm, self) : std::vector<TValue>{};
    for (auto& v : a) {
        TObject* o = v.Object();
        // Real arrays are flattened by one level. Anything else, array-like objects included, is
        // added as a single value.
        if (o && o->Class() == TObjectClass::ocArray) {
            auto more = Elements(vm, o);
            items.insert(items.end(), more.begin(), more.end());
        } else {
            items.push_back(v);
        }
    }
    return vm.NewArray(items);
}

std::string Join(TVm& vm, TObject* self, const std::string& sep) {
    std::string out;
    uint32_t n = LengthOf(vm, self);
    for (uint32_t i = 0; i < n; ++i) {
        // Checked before each element: once the text has passed 64 MB or the time is up, the part
        // built so far is returned.
        if (!vm.CheckTime() || out.size() > (64u << 20)) break;
        if (i) out += sep;
        TValue v = ElementOf(vm, self, i);
        // Before version 7 an undefined element leaves its place blank: [1, undefined, 3] joins to
        // "1,,3" there and to "1,undefined,3" from 7 on.
        if (!v.IsUndefined()) out += vm.ToString(v);
        else if (vm.Version() >= 7) out += "undefined";
    }
    return out;
}

NATIVE(ArrayJoin) {
    if (!self) return TValue();
    std::string sep = a.empty() || a[0].IsUndefined() ? "," : vm.ToString(a[0]);
    return Join(vm, self, sep);
}

NATIVE(ArrayToString) {
    if (!self) return TValue();
    return Join(vm, self, ",");
}

NATIVE(ArrayReverse) {
    if (!self) return TValue();
    std::vector<TValue> items = Elements(vm, self);
    std::reverse(items.begin(), items.end());
    Store(vm, self, items);
    return self;
}

// A merge sort that stays sane with an inconsistent script comparator.
template <typename Less> void MergeSort(std::vector<size_t>& idx, Less less) {
    std::vector<size_t> tmp(idx.size());
    // Each pass merges neighbouring runs of `width` indexes, so five items take passes of 1, 2 and
    // 4. The number of steps depends on the size alone, so contradictory answers from `less` can
    // spoil the order but not the bounds or the end of the loop.
    for (size_t width = 1; width < idx.size(); width *= 2) {
        for (size_t lo = 0; lo < idx.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, idx.size()), hi = std::min(lo + 2 * width, idx.size());
            // The right run gives its item only when that is strictly less, so equal items keep
            // their original order.
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) tmp[k++] = less(idx[j], idx[i]) ? idx[j++] : idx[i++];
            while (i < mid) tmp[k++] = idx[i++];
            while (j < hi) tmp[k++] = idx[j++];
        }
        // The pass wrote into `tmp`; swapping makes it the input of the next pass, and the result
        // after the last.
        idx.swap(tmp);
    }
}

// Answers -1, 0 or 1 in ascending order and ignores the descending bit, which the callers apply.
// The numeric bit counts only when both values are numbers: 10 comes after 9 with it, but "10"
// comes before "9" without.
int CompareDefault(TVm& vm, const TValue& x, const TValue& y, uint32_t flags) {
    if (flags & sfNumeric) {
        if (x.IsNumber() && y.IsNumber()) {
            double a = x.Number(), b = y.Number();
            return a < b ? -1 : a > b ? 1 : 0;
        }
    }
    std::string a = x.IsUndefined() ? "undefined" : vm.ToString(x);
    std::string b = y.IsUndefined() ? "undefined" : vm.ToString(y);
    if (flags & sfCaseInsensitive) {
        // tolower is undefined for negative values, hence the cast to unsigned char.
        for (char& c : a) c = char(std::tolower((unsigned char)c));
        for (char& c : b) c = char(std::tolower((unsigned char)c));
    }
    std::u16string ua = ToUtf16(a), ub = ToUtf16(b);
    return ua < ub ? -1 : ua > ub ? 1 : 0;
}

// Sorts indexes into `items`, which stays unchanged, so a cancelled sort or a failed unique sort
// leaves `self` as it was.
TValue SortWith(TVm& vm, TObject* self, const std::vector<TValue>& items, uint32_t flags,
                const std::function<int(const TValue&, const TValue&)>& cmp) {
    std::vector<size_t> idx(items.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    bool duplicate = false;
    MergeSort(idx, [&](size_t i, size_t j) {
        // Once a script error is unwinding no more script is called; the remaining merges run
        // through on this constant answer and the result is dropped below.
        if (vm.Unwinding() != TUnwind::uwNone) return false;
        int c = cmp(items[i], items[j]);
        // With a consistent comparator equal items end up side by side and so must have been
        // compared in some merge, which makes one 0 enough to prove a duplicate.
        if (c == 0) duplicate = true;
        if (flags & sfDescending) c = -c;
        return c < 0;
    });
    if (vm.Unwinding() != TUnwind::uwNone) return TValue();
    if ((flags & sfUniqueSort) && duplicate) return 0.0;
    // Answers the order as original positions and leaves the array alone: 30, 10, 20 gives [1, 2,
    // 0].
    if (flags & sfReturnIndexedArray) {
        std::vector<TValue> out;
        for (size_t i : idx) out.push_back(double(i));
        return vm.NewArray(out);
    }
    std::vector<TValue> sorted;
    for (size_t i : idx) sorted.push_back(items[i]);
    Store(vm, self, sorted);
    return self;
}

NATIVE(ArraySort) {
    if (!self) return TValue();
    TObject* fn = nullptr;
    uint32_t flags = 0;
    size_t k = 0;
    // The comparator is optional, so `k` moves on only when the first argument is a function;
    // sort(16) therefore reads 16 as the flags.
    if (k < a.size() && a[k].Object() && a[k].Object()->IsFunction()) fn = a[k++].Object();
    if (k < a.size()) flags = ToUint32(vm.ToNumber(a[k]));
    std::vector<TValue> items = Elements(vm, self);
    if (fn) {
        return SortWith(vm, self, items, flags, [&](const TValue& x, const TValue& y) {
            // Only the sign of the script's answer is kept, so 0.5 still counts as greater; NaN
            // counts as equal.
            double r = vm.ToNumber(vm.Call(fn, TValue(), {x, y}));
            return r < 0 ? -1 : r > 0 ? 1 : 0;
        });
    }
    return SortWith(vm, self, items, flags, [&](const TValue& x, const TValue& y) { return CompareDefault(vm, x, y, flags); });
}

NATIVE(ArraySortOn) {
    if (!self || a.empty()) return TValue();
    std::vector<std::string> fields;
    std::vector<uint32_t> fieldFlags;
    if (TObject* fa = a[0].Object(); fa && fa->Class() == TObjectClass::ocArray) {
        for (auto& v : Elements(vm, fa)) fields.push_back(vm.ToString(v));
    } else {
        fields.push_back(vm.ToString(a[0]));
    }
    uint32_t flags = 0;
    if (a.size() > 1) {
        if (TObject* fl = a[1].Object(); fl && fl->Class() == TObjectClass::ocArray) {
            for (auto& v : Elements(vm, fl)) fieldFlags.push_back(ToUint32(vm.ToNumber(v)));
            // Per-field flags count only when there is one for each field; otherwise all of them
            // are dropped and every field sorts with flags 0.
            if (fieldFlags.size() != fields.size()) fieldFlags.clear();
        } else {
            flags = ToUint32(vm.ToNumber(a[1]));
        }
    }
    std::vector<TValue> items = Elements(vm, self);
    // The unique and indexed options concern the whole sort, so with per-field flags they are
    // taken from the first field alone.
    uint32_t sortFlags = fieldFlags.empty() ? flags : (fieldFlags[0] & (sfUniqueSort | sfReturnIndexedArray));
    bool descendingFirst = !fieldFlags.empty() && (fieldFlags[0] & sfDescending);
    return SortWith(vm, self, items, sortFlags | (descendingFirst ? uint32_t(sfDescending) : 0u),
                    [&](const TValue& x, const TValue& y) {
                        for (size_t i = 0; i < fields.size(); ++i) {
                            uint32_t f = fieldFlags.empty() ? flags : fieldFlags[i];
                            // An element that is not an object has undefined for each field, and
                            // so sorts under the word "undefined".
                            TValue fx = x.IsObject() ? vm.GetMember(x.Object(), fields[i]) : TValue();
                            TValue fy = y.IsObject() ? vm.GetMember(y.Object(), fields[i]) : TValue();
                            int c = CompareDefault(vm, fx, fy, f);
                            // SortWith reverses the final answer when the first field is
                            // descending. A later field with the other direction is reversed here
                            // too: with flags 2 and 0 the second field is turned twice and stays
                            // ascending.
                            if (!fieldFlags.empty() && i > 0 && (f & sfDescending) != (fieldFlags[0] & sfDescending)) c = -c;
                            if (c) return c;
                        }
                        return 0;
                    });
}

} // namespace

// Sets vm.ArrayProto and vm.ArrayCtor. InstallAsNative looks up these methods by name on the
// prototype and skips a missing owner, so it has to run after this.
void InstallArray(TVm& vm) {
    vm.ArrayProto = vm.NewObject();
    TObject* ap = vm.ArrayProto;
    vm.DefineNative(ap, "push", ArrayPush);
    vm.DefineNative(ap, "pop", ArrayPop);
    vm.DefineNative(ap, "shift", ArrayShift);
    vm.DefineNative(ap, "unshift", ArrayUnshift);
    vm.DefineNative(ap, "slice", ArraySlice);
    vm.DefineNative(ap, "splice", ArraySplice);
    vm.DefineNative(ap, "concat", ArrayConcat);
    vm.DefineNative(ap, "join", ArrayJoin);
    vm.DefineNative(ap, "toString", ArrayToString);
    vm.DefineNative(ap, "reverse", ArrayReverse);
    vm.DefineNative(ap, "sort", ArraySort);
    vm.DefineNative(ap, "sortOn", ArraySortOn);
    vm.ArrayCtor = MakeClass(vm, vm.Global, "Array", ArrayCall, ArrayConstruct, ap);
    vm.ArrayCtor->Define("CASEINSENSITIVE", 1.0, pfDontEnum | pfDontDelete | pfReadOnly);
    vm.ArrayCtor->Define("DESCENDING", 2.0, pfDontEnum | pfDontDelete | pfReadOnly);
    vm.ArrayCtor->Define("UNIQUESORT", 4.0, pfDontEnum | pfDontDelete | pfReadOnly);
    vm.ArrayCtor->Define("RETURNINDEXEDARRAY", 8.0, pfDontEnum | pfDontDelete | pfReadOnly);
    vm.ArrayCtor->Define("NUMERIC", 16.0, pfDontEnum | pfDontDelete | pfReadOnly);
}

} // namespace sonavel::avm1

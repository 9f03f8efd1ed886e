#pragma once
// Shared by the built-in class files: the native function signature and argument helpers.

#include <string>
#include <vector>

#include "engine/avm1/vm.h"

#define NATIVE(name) static TValue name([[maybe_unused]] TVm& vm, [[maybe_unused]] TObject* self, \
                                        [[maybe_unused]] std::vector<TValue>& a, [[maybe_unused]] TObject* callee)
#define UNUSED_ARGS (void)0

namespace sonavel::avm1 {

inline double ArgNumber(TVm& vm, const std::vector<TValue>& a, size_t i) { return vm.ToNumber(TVm::Arg(a, i)); }
inline std::string ArgString(TVm& vm, const std::vector<TValue>& a, size_t i) { return vm.ToString(TVm::Arg(a, i)); }
// A class: constructor function with a fresh prototype object, stored in `on` under `name`.
TObject* MakeClass(TVm& vm, TObject* on, const char* name, TNativeFn call, TNativeFn construct, TObject* proto = nullptr);
// Array-like helpers.
uint32_t LengthOf(TVm& vm, TObject* o);
TValue ElementOf(TVm& vm, TObject* o, uint32_t i);

} // namespace sonavel::avm1

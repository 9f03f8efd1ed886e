// The ActionScript interpreter: a tight loop of arithmetic and property access, and a script that
// is mostly function calls. Each iteration runs one whole action block on a fresh VM-level target.

#include <benchmark/benchmark.h>

#include "engine/avm1/vm.h"
#include "tools/swfwriter/action_writer.h"

using namespace sonavel;
namespace sw = sonavel::swfwriter;
using A = sw::TActionCode;

namespace {

class TQuietHost : public avm1::IHost {};

std::string S(const char* s) { return s; }

// var o = {n: 0}; for (var i = 0; i < N; i++) { o.n = o.n + i * 2 - 1; }
std::vector<uint8_t> ArithmeticLoop(int n) {
    sw::TActionWriter w;
    w.Push({S("o"), S("n"), 0.0, 1.0}).Op(A::acInitObject).Op(A::acSetVariable);
    w.Push({S("i"), 0.0}).Op(A::acSetVariable);
    w.Label("top");
    w.Push(S("i")).Op(A::acGetVariable).Push(double(n)).Op(A::acLess2).Op(A::acNot).If("done");
    w.Push(S("o")).Op(A::acGetVariable).Push(S("n"));
    w.Push(S("o")).Op(A::acGetVariable).Push(S("n")).Op(A::acGetMember);
    w.Push(S("i")).Op(A::acGetVariable).Push(2.0).Op(A::acMultiply).Op(A::acAdd2).Push(1.0).Op(A::acSubtract);
    w.Op(A::acSetMember);
    w.Push({S("i"), S("i")}).Op(A::acGetVariable).Op(A::acIncrement).Op(A::acSetVariable);
    w.Jump("top");
    w.Label("done");
    return w.Bytes();
}

// function add(a, b) { return a + b; } var s = 0; for (i = 0; i < N; i++) s = add(s, i);
std::vector<uint8_t> CallLoop(int n) {
    sw::TActionWriter body;
    body.Push({sw::TPushRegister{1}, sw::TPushRegister{2}}).Op(A::acAdd2).Op(A::acReturn);
    sw::TActionWriter w;
    w.DefineFunction2("add", 3, sw::ffSuppressThis | sw::ffSuppressArguments | sw::ffSuppressSuper,
                      {{1, "a"}, {2, "b"}}, body);
    w.Push({S("s"), 0.0}).Op(A::acSetVariable);
    w.Push({S("i"), 0.0}).Op(A::acSetVariable);
    w.Label("top");
    w.Push(S("i")).Op(A::acGetVariable).Push(double(n)).Op(A::acLess2).Op(A::acNot).If("done");
    w.Push(S("s"));
    w.Push(S("i")).Op(A::acGetVariable).Push(S("s")).Op(A::acGetVariable).Push({2.0, S("add")}).Op(A::acCallFunction);
    w.Op(A::acSetVariable);
    w.Push({S("i"), S("i")}).Op(A::acGetVariable).Op(A::acIncrement).Op(A::acSetVariable);
    w.Jump("top");
    w.Label("done");
    return w.Bytes();
}

void Run(benchmark::State& state, const std::vector<uint8_t>& code, int iterations) {
    TQuietHost host;
    avm1::TVm vm(8, &host);
    avm1::TObject* root = vm.NewObject();
    vm.Global->SetOwn("root", root);
    for (auto _ : state) {
        vm.RunBlock(code, root, 8);
        vm.Collect(); // as the player does after each frame's scripts
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * iterations);
}

void BM_Avm1ArithmeticPropertyLoop(benchmark::State& state) {
    int n = int(state.range(0));
    Run(state, ArithmeticLoop(n), n);
}
BENCHMARK(BM_Avm1ArithmeticPropertyLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Avm1FunctionCalls(benchmark::State& state) {
    int n = int(state.range(0));
    Run(state, CallLoop(n), n);
}
BENCHMARK(BM_Avm1FunctionCalls)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

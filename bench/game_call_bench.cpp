// What a call of game code costs: recomp::call in the program (a direct call behind one test of
// the test-calls flag, with the running function recorded in the context for the fault report)
// beside a bare call through a function pointer, and the test executables' checked call
// (replacement lookup and sp check) for scale.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "recomp/game_code.hpp"

namespace {

// A small game function: its result is its argument plus one.
void next(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, recomp::arg_u32(ctx, reg::a0) + 1); }

struct Machine {
    std::vector<std::uint8_t> rdram = std::vector<std::uint8_t>(0x10000);
    RegisterContext ctx;
    RecompiledFunction* fn = next;
    Machine() { ctx.r[reg::sp] = recomp::sign_extend(0x8000FFF0u); }
};

void BM_BareCall(benchmark::State& state) {
    Machine m;
    std::uint32_t v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.fn);
        m.ctx.r[reg::a0] = recomp::sign_extend(v);
        m.fn(m.rdram.data(), &m.ctx);
        v = static_cast<std::uint32_t>(m.ctx.r[reg::v0]);
    }
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_BareCall);

void BM_ProgramCall(benchmark::State& state) {
    Machine m;
    std::uint32_t v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.fn);
        v = recomp::call<std::uint32_t>(m.rdram.data(), &m.ctx, m.fn, v);
    }
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_ProgramCall);

// The test executables' calls (the flag is set here by hand and cleared again: a test executable
// sets it once before main).
void BM_TestCall(benchmark::State& state) {
    Machine m;
    std::uint32_t v = 0;
    const bool before = recomp::detail::g_test_calls;
    recomp::detail::g_test_calls = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.fn);
        v = recomp::call<std::uint32_t>(m.rdram.data(), &m.ctx, m.fn, v);
    }
    recomp::detail::g_test_calls = before;
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_TestCall);

}  // namespace

BENCHMARK_MAIN();

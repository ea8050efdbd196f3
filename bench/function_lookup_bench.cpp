// get_function answers every indirect call of the game: compare the flat lookup over the game's
// code range with a hash map keyed by vram.
#include <random>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "recomp/entry_points.hpp"
#include "recomp/sections.hpp"

namespace {

void dummy(std::uint8_t*, RegisterContext*) {}

struct Table {
    std::vector<recomp::SectionFunction> rows;
    recomp::CodeSection section{};
    std::vector<std::uint32_t> probes;      // spread over every function
    std::vector<std::uint32_t> hot_probes;  // the few callbacks a game frame calls again and again
    std::unordered_map<std::uint32_t, RecompiledFunction*> hash;

    Table() {
        // About as many functions as the game has, spread over its code range.
        std::mt19937 rng(1);
        std::uint32_t offset = 0;
        for (int i = 0; i < 1138; i++) {
            rows.push_back({dummy, offset, 0});
            offset += 4 * (8 + rng() % 150);
        }
        section = {0x1050, 0x80000450, offset, rows.data(), rows.size(), nullptr, 0, 0};
        recomp::register_overlay_tables({&section, 1, 1}, {nullptr, 0});
        recomp::reset_function_map();
        recomp::map_section_at(0, static_cast<std::int32_t>(0x80000450));
        for (const auto& row : rows) {
            hash[0x80000450 + row.offset] = row.function;
        }
        for (int i = 0; i < 4096; i++) {
            probes.push_back(0x80000450 + rows[rng() % rows.size()].offset);
            hot_probes.push_back(0x80000450 + rows[(rng() % 24) * 40].offset);
        }
    }
};

Table& table() {
    static Table t;
    return t;
}

// The same lookup through a hash map, kept out of line as get_function is.
[[gnu::noinline]] RecompiledFunction* hash_lookup(const std::unordered_map<std::uint32_t, RecompiledFunction*>& map,
                                                  std::uint32_t vram) {
    auto it = map.find(vram);
    return it == map.end() ? nullptr : it->second;
}

const std::vector<std::uint32_t>& probes_for(const benchmark::State& state) {
    return state.range(0) ? table().hot_probes : table().probes;
}

void BM_GetFunctionFlat(benchmark::State& state) {
    const std::vector<std::uint32_t>& probes = probes_for(state);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(get_function(probes[i++ & 4095]));
    }
}
BENCHMARK(BM_GetFunctionFlat)->ArgName("hot")->Arg(0)->Arg(1);

void BM_GetFunctionHashMap(benchmark::State& state) {
    const std::vector<std::uint32_t>& probes = probes_for(state);
    Table& t = table();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hash_lookup(t.hash, probes[i++ & 4095]));
    }
}
BENCHMARK(BM_GetFunctionHashMap)->ArgName("hot")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

// Texture hashes per second over TMEM-sized inputs: a 32 x 32 RGBA16 texture (the whole lower
// half, row by row), a 64 x 32 CI8 texture with its palette (version 5 tracks the used entries;
// version 4 hashes the whole palette) and the raw 4096-byte range of a whole-TMEM upload.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "opal/textures/texture_hash.hpp"

namespace {

std::array<std::uint8_t, 4096> makeTmem() {
    std::array<std::uint8_t, 4096> tmem{};
    for (std::size_t i = 0; i < tmem.size(); i++) tmem[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 5));
    return tmem;
}

void hashTile(benchmark::State& state, Opal::TileDescriptor tile, std::uint16_t width, std::uint16_t height,
              std::uint32_t tlut, std::uint32_t version) {
    const auto tmem = makeTmem();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Opal::hashTMEM(tmem.data(), tile, width, height, tlut, version));
        tile.tmem ^= 1;  // keep the compiler from folding iterations together
    }
    state.SetItemsProcessed(state.iterations());
}

Opal::TileDescriptor tileOf(std::uint8_t fmt, std::uint8_t siz, std::uint16_t line) {
    Opal::TileDescriptor tile;
    tile.fmt = fmt;
    tile.siz = siz;
    tile.line = line;
    return tile;
}

void BM_HashRgba16(benchmark::State& state) {
    hashTile(state, tileOf(0, 2, 8), 32, 32, 0, static_cast<std::uint32_t>(state.range(0)));
}
void BM_HashCi8(benchmark::State& state) {
    hashTile(state, tileOf(2, 1, 8), 64, 32, 0x8000, static_cast<std::uint32_t>(state.range(0)));
}
void BM_HashTmemRange(benchmark::State& state) {
    const auto tmem = makeTmem();
    for (auto _ : state) benchmark::DoNotOptimize(Opal::hashTMEMRange(tmem.data(), 0, 4096));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 4096);
}

}  // namespace

BENCHMARK(BM_HashRgba16)->Arg(5)->Arg(1);
BENCHMARK(BM_HashCi8)->Arg(5)->Arg(4);
BENCHMARK(BM_HashTmemRange);
BENCHMARK_MAIN();

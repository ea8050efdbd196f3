// The two stage tests a player's collision step runs each frame (the radius push-out of its move
// and the ground probe under it) against synthetic stages of 1,000, 4,000 and 16,000 triangles: 99
// placements of floor tiles with a wall along each, the character walking across the middle.
// Reports microseconds per frame.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/world/stage_geometry.hpp"
#include "support/process_rdram.hpp"

namespace {

constexpr std::uint32_t kStage = 1, kResult = 0x80320000, kStackTop = 0x80180000;
constexpr std::uint32_t kColumns = 9, kRows = 11;  // 99 placements
constexpr std::int16_t kPlacementSide = 400;

// A stage of about n triangles: each placement a square field of floor tiles and a wall.
std::uint32_t build_stage(std::uint8_t* rdram, std::uint32_t n) {
    test::StageGeometry stage(rdram, kStage);
    const std::uint32_t per_placement = n / (kColumns * kRows);
    std::uint32_t tiles = 1;
    while (2 * (tiles + 1) * (tiles + 1) + 2 <= per_placement + 16) tiles++;
    const auto tile = static_cast<std::int16_t>(kPlacementSide / tiles);
    for (std::uint32_t r = 0; r < kRows; r++) {
        for (std::uint32_t c = 0; c < kColumns; c++) {
            std::vector<test::Triangle> triangles;
            for (std::uint32_t i = 0; i < tiles; i++) {
                for (std::uint32_t j = 0; j < tiles; j++) {
                    const auto h = static_cast<std::int16_t>(tile / 2);
                    const auto square = test::StageGeometry::floor(0, h, static_cast<std::int16_t>(tile * i + h),
                                                                   static_cast<std::int16_t>(tile * j + h));
                    triangles.insert(triangles.end(), square.begin(), square.end());
                }
            }
            const auto wall = test::StageGeometry::wall(0, 50);
            triangles.insert(triangles.end(), wall.begin(), wall.end());
            stage.add({static_cast<float>(c * kPlacementSide), 0.0f, static_cast<float>(r * kPlacementSide)}, triangles);
        }
    }
    return kColumns * kRows * (2 * tiles * tiles + 2);
}

void player_collision_step(benchmark::State& state) {
    std::uint8_t* rdram = test::process_rdram();
    state.counters["triangles"] = static_cast<double>(build_stage(rdram, static_cast<std::uint32_t>(state.range(0))));
    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    float x = 1000.0f, z = 2000.0f;
    const float y = 30.0f;
    for (auto _ : state) {
        x = x > 2600.0f ? 1000.0f : x + 3.0f;
        z = z > 2600.0f ? 2000.0f : z + 1.0f;
        recomp::call<void>(rdram, &ctx, func_800180F0, kResult, kStage, 15.0f, x, y, z, 3.0f, -1.0f, 1.0f);
        recomp::call<void>(rdram, &ctx, func_80019F78, kResult, kStage, x, y, z, 0.0f, -2.0f, 0.0f);
        benchmark::DoNotOptimize(recomp::load_u32(rdram, kResult));
    }
}

}  // namespace

BENCHMARK(player_collision_step)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// The stage collision readers over any stage data: the placement list, shapes, bounds, mesh lists,
// commands, triangle lists and vertices come from the input, their addresses mostly inside a small
// planted area and sometimes anywhere. Every test (slide, highest crossing, push-out, sphere sweep,
// camera wall test) and the part records' build and sort end, leave the stack where it was, and the
// order list keeps its end mark within its 100 entries.
#include <cstddef>
#include <cstdint>

#include "fuzz_rdram.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"

namespace {

constexpr std::uint32_t kStackTop = 0x80180000;
constexpr std::uint32_t kArea = 0x80300000, kAreaSize = 0x10000;
constexpr std::uint32_t kStage = 2, kResult = 0x80320000;
constexpr std::size_t kHeaderBytes = 28;

std::uint8_t* rdram() {
    static std::uint8_t* base = test::process_rdram();
    return base;
}

float coordinate(const std::uint8_t* d) { return static_cast<float>(static_cast<std::int8_t>(d[0])) * 4.0f; }

}  // namespace

// Input: the segment (start, displacement, radius) and the camera's eye and target, then the
// bytes planted at the start of the area, where the stage's placement list begins. A planted
// word whose top byte is 0x81 names the area (its low 16 bits the offset).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderBytes) return 0;
    std::uint8_t* memory = rdram();
    recomp::fill_rdram(memory, kArea, 0, kAreaSize);
    for (std::size_t i = kHeaderBytes; i + 4 <= size && i - kHeaderBytes + 4 <= kAreaSize; i += 4) {
        std::uint32_t w = (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
                          (std::uint32_t{data[i + 2]} << 8) | data[i + 3];
        if ((w >> 24) == 0x81) w = kArea + (w & 0xFFFC);
        recomp::store_u32(memory, kArea + static_cast<std::uint32_t>(i - kHeaderBytes), w);
    }
    recomp::store_u32(memory, game::kStageAreaTables + 4 * kStage, kArea);
    const game::CameraState camera(memory, game::kCameraState);
    for (std::uint32_t i = 0; i < 3; i++) {
        camera.set_eye(i, coordinate(data + 16 + i));
        camera.set_target(i, coordinate(data + 19 + i));
    }
    const float s[3] = {coordinate(data), coordinate(data + 1), coordinate(data + 2)};
    const float d[3] = {coordinate(data + 3), coordinate(data + 4), coordinate(data + 5)};
    const float radius = static_cast<float>(data[6] % 64);
    const std::uint32_t stage = data[7] % 4 == 0 ? data[8] : kStage;  // sometimes a stage past the table

    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    recomp::call<void>(memory, &ctx, func_80016EB8, kResult, stage, s[0], s[1], s[2], d[0], d[1], d[2]);
    recomp::call<void>(memory, &ctx, func_80019F78, kResult, stage, s[0], s[1], s[2], d[0], d[1], d[2]);
    recomp::call<void>(memory, &ctx, func_8001AAB8, kResult, stage, s[0], s[1], s[2], d[0], d[1], d[2]);
    recomp::call<void>(memory, &ctx, func_800180F0, kResult, stage, radius, s[0], s[1], s[2], d[0], d[1], d[2]);
    recomp::call<void>(memory, &ctx, func_80019058, kResult, stage, radius, s[0], s[1], s[2], d[0], d[1], d[2]);
    fuzz::check(game::CollisionResult(memory, kResult).hits() <= 5);
    recomp::call<void>(memory, &ctx, func_8001B788, stage);
    recomp::call<void>(memory, &ctx, func_8001B914);
    bool ended = false;
    for (std::uint32_t i = 0; i < game::kAreaOrder.count() && !ended; i++) {
        const std::uint16_t entry = recomp::load_u16(memory, game::kAreaOrder + 2 * i);
        ended = entry == 0xFFFF;
        fuzz::check(ended || entry < game::kAreaOrder.count());
    }
    fuzz::check(ended);
    fuzz::check(static_cast<std::uint32_t>(ctx.r[reg::sp]) == kStackTop);
    return 0;
}

// The game's memory plan: the sizes of its loaded regions checked against their budgets at boot
// (idle thread, during the system initialisation). Nothing here is thread-shared.
#include <initializer_list>

#include "n64os/threads.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace {

constexpr std::int16_t kModeScenes = 500, kModeButtonWait = 100;

struct Row {
    std::int16_t mode;  // 0: every mode
    std::initializer_list<std::uint32_t> sizes;
    std::uint32_t budget;
};

}  // namespace

// Region check: a0 size used, a1 budget; an overrun is reported (a2, a3 go to the message) and
// sets the overflow flag.
void func_800036D0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [size, budget, name] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    if (budget < size) {
        recomp::call(rdram, ctx, func_8008C494, game::kRegionMessage.address, size - budget, name, size);
        game::kPlanOverflow.store(rdram, 1);
    }
}

// Memory plan: checks every region of the current mode and stores the planned total and end; a
// total of 4 MiB or more stops the calling thread for good.
void func_80003710(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x80);
    const std::int16_t mode = game::GameState(rdram, game::kGameState).current_mode();

    std::uint32_t planned = 0x39D260;
    if (mode == kModeScenes) {
        planned = 0x3EBF60;
    } else if (mode == kModeButtonWait) {
        planned = 0x3B0ED0;
    }
    game::kPlannedTotal.store(rdram, planned);
    if (planned >= 0x400000) {
        n64os::idle_yield_loop(rdram);
    }

    game::kPlanShortfall.store(rdram, 0);
    const std::uint32_t block = game::kPlanBlockSize.load(rdram);
    if (game::kFramebuffer0 < game::kSceneSegment + block) {
        game::kPlanShortfall.store(rdram, 0x1907E0u - block);
    }

    const Row rows[] = {
        {0, {0x5B670}, 0x60000},  // the ROM block 0xCAE10 to 0x126480
        {0, {0x43BF0}, 0x48000},
        {0, {0x2DF10}, 0x30000},
        {0, {0x7CAB0}, 0x80000},
        {0, {0x2500}, 0x6E00},
        {kModeScenes,
         {0x6140, 0xFEA0, 0xC2C0, 0xC0E0, 0xD5F0, 0x11610, 0xCB80, 0xCD80, 0x15690, 0xF060, 0x14220, 0x9F10, 0x9BE0,
          0x4FE0, 0x11EB0, 0x8810, 0x6370},
         0x15800},
        {kModeScenes, {0x91B0}, 0xA000},
        {kModeScenes, {0x7270, 0x2B50}, 0x7800},
        {kModeScenes, {0xAFB0, 0xD1B0, 0xF710}, 0xFD00},
        {kModeScenes,
         {0x12D70, 0x17760, 0x14090, 0x16EA0, 0x12860, 0xE950, 0x12FA0, 0xD260, 0xCF60},
         0x18000},
        {0, {0x74E0, 0x4570, 0x8AE0, 0x73E0, 0x73E0, 0x8B90}, 0xFA60},
        {kModeButtonWait, {0xC690}, 0x13C70},
    };
    std::uint32_t total = 0x5B670 + 0xC9DC0;
    bool first = true;
    for (const Row& row : rows) {
        if (row.mode != 0 && row.mode != mode) {
            continue;
        }
        for (std::uint32_t size : row.sizes) {
            recomp::call(rdram, ctx, func_800036D0, size, row.budget);
            if (!first) {
                total += size;
            }
        }
        first = false;
    }
    game::kPlanEnd.store(rdram, total + 0x36B580);
}

// The game's pseudo-random numbers: one 32-bit linear congruential state in RDRAM. Called from
// any game thread; game threads run one at a time, so the state needs no lock.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

// Random step: advances the state and returns its upper 16 bits (0..65535).
void func_800114B0(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t state = game::kRandomState.load(rdram) * 1103515245u + 12345u;
    game::kRandomState.store(rdram, state);
    recomp::set_result(ctx, state >> 16);
}

// Seeding: 0 clears the state, 1 takes the value v0 held on entry, anything else becomes the state.
void func_800114DC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [selector] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    std::uint32_t state = selector;
    if (selector == 0) {
        state = 0;
    } else if (selector == 1) {
        // The game asks a routine that is empty here; v0 keeps what it held on entry.
        state = recomp::register_value(ctx, reg::v0);
    }
    game::kRandomState.store(rdram, state);
}

// Draw: reseeds with a0 when it is not 0, then returns the next random number.
void func_80011528(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [seed] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    if (seed != 0) {
        recomp::call<void>(rdram, ctx, func_800114DC, seed);
    }
    recomp::call(rdram, ctx, func_800114B0);
}

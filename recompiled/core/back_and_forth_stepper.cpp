// A per-frame back-and-forth motion used by menu and event code on the game-loop thread: a
// position that accelerates by a fixed change and turns round every period.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

// Stepper: a0 period, a1 counter, a2 change, a3 speed (addresses); sp+0x10 direction byte,
// sp+0x14 position.
void func_80011564(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [period, counter, change, speed, direction, position] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram,
                                                                                                           ctx);

    recomp::store_s16(rdram, counter, static_cast<std::int16_t>(recomp::load_s16(rdram, counter) - 1));
    if (recomp::load_s16(rdram, counter) < 0) {
        const std::uint8_t dir = recomp::load_u8(rdram, direction);
        float new_speed = 0.0f;
        if (dir != 0) {
            const float turns = recomp::s32_to_f32(recomp::load_s16(rdram, period) - 1);
            new_speed = -(turns * recomp::load_f32(rdram, change));
        }
        recomp::store_f32(rdram, speed, new_speed);
        recomp::store_u8(rdram, direction, dir ^ 1);
        recomp::store_s16(rdram, counter, recomp::load_s16(rdram, period));
        return;
    }
    const float s = recomp::load_f32(rdram, speed);
    recomp::store_u16(rdram, position,
                      recomp::low_half(static_cast<std::uint32_t>(recomp::load_s16(rdram, position) +
                                                                  recomp::trunc_to_s32(s))));
    recomp::store_f32(rdram, speed, s + recomp::load_f32(rdram, change));
}

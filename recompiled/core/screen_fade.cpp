// The screen fade. The scheduler thread steps the record on every retrace; the system and mode
// initialisations (game-loop and idle threads) initialise it, and game code starts a fade by
// writing its state byte last.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

using game::ScreenFade;

namespace {

// The level a fade towards covered ends at: the target byte for a partial fade, else 255.
float full_level(const ScreenFade& fade) {
    return fade.kind() == ScreenFade::kPartial ? recomp::s32_to_f32(fade.target()) : 255.0f;
}

}  // namespace

// Fade initialisation: a0 record, a1 overlay display list, a2 colour block (copied into the record).
void func_80013F00(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record, display_list, colour_block] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    ScreenFade fade(rdram, record);
    fade.set_display_list(display_list);
    fade.set_state(ScreenFade::kIdle);
    fade.set_colour_block(colour_block);
    for (std::uint32_t i = 0; i < ScreenFade::kColourCopyCount; i++) {
        fade.set_colour_copy(i, recomp::load_u16(rdram, colour_block + 2 * i));
    }

    if (fade.kind() == 0 || fade.kind() == ScreenFade::kDark) {
        fade.set_kind(ScreenFade::kDark);
        fade.set_colour(0x0001);
    } else if (fade.kind() == ScreenFade::kLight) {
        fade.set_colour(0xFFFF);
    }

    if (fade.direction() == 0 || fade.direction() == ScreenFade::kTowardsClear) {
        fade.set_direction(ScreenFade::kTowardsClear);
        fade.set_alpha(0);
    } else {
        fade.set_direction(ScreenFade::kTowardsCovered);
        fade.set_alpha(255);
    }

    if (fade.unknown_0x08() == 0) {
        fade.set_unknown_0x08(1);
    }
    if (fade.duration() == 0) {
        fade.set_duration(60);
    }
    fade.set_frame(0);
    fade.set_order(0);
}

// Fade step: one retrace of the fade record a0 (start, move the level, or end).
void func_80013FE4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record] = recomp::args<std::uint32_t>(rdram, ctx);
    ScreenFade fade(rdram, record);
    const std::uint8_t state = fade.state();
    if (state == ScreenFade::kIdle || state == ScreenFade::kFinishedCovered) {
        return;
    }

    const float full = full_level(fade);
    if (state == ScreenFade::kStartRequested) {
        fade.set_level(fade.direction() == ScreenFade::kTowardsClear ? full : 0.0f);
        fade.set_frame(0);
        fade.set_rate(full / recomp::u32_to_f32(fade.duration()));
        const std::uint32_t block = fade.colour_block();
        const std::uint16_t colour = fade.colour();
        for (std::uint32_t i = 0; i < ScreenFade::kColourCopyCount; i++) {
            recomp::store_u16(rdram, block + 2 * i, colour);
        }
        fade.set_state(ScreenFade::kRunning);
        return;
    }

    const bool last = fade.duration() == fade.frame() + 1;
    const float level = fade.level();
    if (fade.direction() == ScreenFade::kTowardsClear) {
        fade.set_level(!last && level > 0.0f ? level - fade.rate() : 0.0f);
    } else {
        fade.set_level(!last && level < full ? level + fade.rate() : full);
    }
    fade.set_alpha(recomp::float_to_byte(fade.level()));

    if (fade.frame() < fade.duration()) {
        fade.set_frame(fade.frame() + 1);
    } else {
        fade.set_frame(1);
        fade.set_state(fade.direction() == ScreenFade::kTowardsCovered ? ScreenFade::kFinishedCovered
                                                                        : ScreenFade::kIdle);
    }
}

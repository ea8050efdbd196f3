// Animation scripts of objects with a model: starting an animation. Game thread only.
#include <cstdint>

#include "objects/game_objects.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

// Starts an animation of the object's bank from its first entry.
void func_80022F48(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, animation] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::int32_t slot = game::objects::slot_argument(a0);
    if (const auto o = game::objects::slot_object(rdram, slot, __func__)) {
        o->set_anim_countdown(0);
        o->set_anim_id(static_cast<std::int16_t>(animation));
        o->set_anim_frame(0);
    }
    recomp::set_result(ctx, game::objects::slot_address(slot));
}

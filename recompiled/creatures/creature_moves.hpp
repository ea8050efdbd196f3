#pragma once

#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/routines.hpp"

// What the creatures' behaviour callbacks share: the scripted animation, easing toward a heading,
// the heading to a point, the distance to the current character and the channel of their wing and
// call sounds (searches, turning toward an object, velocity and the free move are the toolkit's).
// Game thread only.
namespace game::actors::creatures {

// The sound channel of the creatures' calls and wings.
inline constexpr std::uint32_t kCreatureChannel = 2;
// Animation mode 2: the object manager runs the animation script.
inline constexpr std::int16_t kScriptedAnimation = 2;

// Animation mode 2 with a bank, starting animation `animation`.
inline void animate(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, std::int16_t bank,
                    std::uint32_t animation) {
    o.set_anim_mode(kScriptedAnimation);
    o.set_anim_bank(bank);
    game::set_animation(rdram, ctx, slot, animation);
}

// heading = heading + (the folded difference to `target`) x factor, brought into [0, 360).
inline void ease_heading(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float target, float factor) {
    const float d = game::heading_difference(rdram, ctx, o.rotation(1), target);
    o.set_rotation(1, game::wrap_angle(rdram, ctx, o.rotation(1) + d * factor));
}

// The whole-degree heading of the vector from (x, z) to (to_x, to_z), each difference truncated.
inline float heading_to_point(std::uint8_t* rdram, RegisterContext* ctx, float x, float z, float to_x, float to_z) {
    return recomp::s32_to_f32(game::vector_heading(rdram, ctx, recomp::trunc_to_s32(to_z - z),
                                                   recomp::trunc_to_s32(to_x - x)));
}

// The distance to the current character's object; 0.0 while that slot is not in use.
inline float distance_to_character(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) {
    const PlayState play(rdram, kPlayState);
    const std::int16_t character = CharacterRecord::element(rdram, kCharacterRecords, play.current_character() & 3).object_slot();
    return game::distance_between(rdram, ctx, slot, std::int32_t{character});
}

}  // namespace game::actors::creatures

// Two callbacks that prepare an object for the animation system once and leave the frames to
// others: a player character of the form whose frames the third player dispatcher runs (with a
// step sound keyed to its walk), and an animated prop that only sets up its animation and
// texture. Default callbacks of their object types; game thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace animated_setup {

constexpr std::int16_t kScriptedAnimation = 2;  // animMode: a script runs
constexpr std::int16_t kPropAnimation = 3;
constexpr float kCharacterTilt = 270.0f;
constexpr float kCharacterTurn = 1000.0f;
constexpr std::int16_t kStepFrame = 2;
constexpr std::uint32_t kStepChannel = 1;

std::int16_t type_bank(std::uint8_t* rdram, const GameObject& o) {
    return game::PlayerParams::element(rdram, game::kPlayerParams, o.type()).anim_bank();
}

}  // namespace animated_setup
}  // namespace

// Character callback: sets the character up on its first frame, then runs its player update every
// frame and plays its step sound as animation 0 passes frame 2.
void func_8002F174(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace animated_setup;
    obj::run_behaviour(rdram, ctx, 0x18, __func__, [&](std::int32_t slot, const GameObject& o) {
        if (o.state() == 0) {
            const game::PlayerObject player(rdram, o.address());
            o.set_anim_mode(kScriptedAnimation);
            player.set_aim_angle(0.0f);
            player.set_form_scale(0.0f);
            player.set_form_turn(kCharacterTurn);
            player.set_form_height(o.pos(1));
            o.set_anim_bank(type_bank(rdram, o));
            o.set_rotation(0, kCharacterTilt);
            o.set_state(1);
        }
        if (o.state() != 1) {
            return;
        }
        recomp::call(rdram, ctx, func_80077DF0, slot);
        if (o.anim_id() == 0 && o.anim_frame() == kStepFrame && o.anim_countdown() == 0) {
            game::play_sound(rdram, ctx, std::int32_t{game::kCharacterStepSound.load(rdram)}, kStepChannel);
        }
    });
}

// Animated prop: animation 3 of its type's bank and its type's texture, once; the object manager
// animates it from then on.
void func_8002F264(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace animated_setup;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    const auto o = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    if (!o || o->state() != 0) {
        return;
    }
    o->set_anim_mode(kScriptedAnimation);
    o->set_anim_id(kPropAnimation);
    o->set_anim_bank(type_bank(rdram, *o));
    o->set_texture_override(recomp::load_u32(rdram, game::kTypePalettes + 4 * std::uint32_t{o->type()}));
    o->set_state(1);
}

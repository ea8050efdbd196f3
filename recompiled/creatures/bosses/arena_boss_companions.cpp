// The arena boss's companions: the light companion, which chases the boss through the air
// carrying one of its lights and shedding a puff a frame, and the explosion fragment the boss
// throws out during its death, which lights its colour channel where the fragment will be about
// 30 frames later. Game thread only.
#include <cstdint>
#include <string>

#include "creatures/bosses/boss_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace arena_boss_companions {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using game::GameObject;

}  // namespace arena_boss_companions
}  // namespace

// The light companion: every frame a puff, a step of its velocity toward a point 40 above the
// boss (never faster than 5 plus its extra speed on an axis), the move, and its light at its place.
void func_800567A0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace arena_boss_companions;
    obj::run_behaviour(rdram, ctx, 0x28, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::LightCompanion w(rdram, o.address());
        recomp::call(rdram, ctx, func_80068264, o.address(), 30.0f, 0.0f);
        if (const auto boss = game::found_object(rdram, w.boss(), "func_800567A0")) {
            bs::steer_toward(rdram, ctx, o, *boss, 0.15f, 40.0f);
        }
        const float limit = w.extra_speed() + 5.0f;
        bs::clamp_velocity(rdram, ctx, o, limit, limit, limit);
        game::move_by_velocity(rdram, ctx, slot);
        const auto record = static_cast<std::uint32_t>(w.light());
        if (record >= game::kLightRecords.count()) {
            obj::report_once("light companion: a light record outside the 9",
                             "light companion: its light record " + std::to_string(w.light()) +
                             " is not one of the 9; it carries none");
            return;
        }
        const auto light = game::GameLight::element(rdram, game::kLightRecords, record);
        for (std::uint32_t i = 0; i < 3; i++) {
            light.set_pos(i, o.pos(i));
        }
    });
}

// One explosion fragment thrown out of the boss on colour channel a1 (0, 1 or 2), its light
// switched on in a strong random shade of that channel where the fragment is heading; a failed
// spawn switches the channel's light off instead.
void func_8005691C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace arena_boss_companions;
    const auto [address, channel] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x50);
    const auto boss = obj::object_at(rdram, address, __func__);
    if (!boss) {
        return;
    }
    const float angle = (boss->rotation(1) + 20.0f) + recomp::u32_to_f32(120 * channel);
    const std::int32_t s = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kFlame, {0.0f, 0.0f, 0.0f, 0.0f, angle});
    const auto fragment = game::found_object(rdram, s, __func__);
    if (!fragment) {
        bs::light_off(rdram, ctx, channel + 1);
        return;
    }
    const float dx = game::random_float_below(rdram, ctx, 50) - 25.0f;
    const float dy = game::random_float_below(rdram, ctx, 50);
    const float dz = game::random_float_below(rdram, ctx, 50) - 25.0f;
    const float c = recomp::u32_to_f32((game::random_number(rdram, ctx) & 63) + 191);
    float colour[3] = {0.0f, 0.0f, 0.0f};
    if (channel < 3) {
        colour[channel] = c;
    }
    game::set_behaviour(rdram, ctx, s, game::address_of::func_8002CC70);
    bs::place_around(rdram, ctx, *fragment, *boss, angle, 30.0f, 80.0f);
    game::set_scale(rdram, ctx, s, 0.7f);
    game::set_velocity(rdram, ctx, s, 7.0f, 8.0f);
    const GameObject& f = *fragment;
    bs::light_on(rdram, ctx, channel + 1, f.velocity(0) * 30.0f + boss->pos(0) + dx, f.velocity(1) * 10.0f + boss->pos(1) + dy,
                 f.velocity(2) * 30.0f + boss->pos(2) + dz, colour[0], colour[1], colour[2]);
}

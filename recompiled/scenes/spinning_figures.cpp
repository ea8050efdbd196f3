// Figures with a model part that turns 30 degrees a frame: one that walks a path of six waypoints
// it spawns itself (and tells the title it has arrived), and one that stands in place. Behaviour
// callbacks (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/angles.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace spinning_figures {

constexpr std::uint32_t kSpinAnimation = 24;
constexpr std::uint32_t kSpinDisplayList = 140;
constexpr std::uint32_t kTiledEntry = 2;
constexpr std::int32_t kWalkOnce = 3, kWalkOver = 6;
constexpr std::uint8_t kArrived = 0x01;

struct Leg {
    float x, y, z, speed, max_rise, turn_divisor, arrival;
};
// The six waypoints (z of the second from the game data) and the values of the stretch to each.
constexpr Leg kLegs[6] = {
    {200.0f, -400.0f, 1000.0f, 12.0f, 2.0f, 8.0f, 400.0f}, {100.0f, -300.0f, 0.0f, 10.0f, 1.0f, 8.0f, 400.0f},
    {0.0f, 50.0f, 900.0f, 8.0f, 0.5f, 16.0f, 200.0f},      {0.0f, -15.0f, 600.0f, 6.0f, 0.5f, 32.0f, 150.0f},
    {0.0f, -25.0f, 100.0f, 4.0f, 0.5f, 32.0f, 100.0f},     {0.0f, -35.0f, -50.0f, 2.0f, 0.5f, 32.0f, 50.0f},
};

std::uint32_t spinning_part(std::uint8_t* rdram) { return game::kSpinningPart.load(rdram, 0); }

void start_pose(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    o.set_anim_mode(2);
    o.set_anim_bank(0);
    o.set_texture_override(game::kTypePalettes.load(rdram, 0));
    game::set_animation(rdram, ctx, slot, kSpinAnimation);
    recomp::call<void>(rdram, ctx, func_800242F0, slot, spinning_part(rdram), kSpinDisplayList);
}

void spin(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    if (const auto part = obj::object_entry(rdram, o, spinning_part(rdram))) {
        part->set_anim_rotation(1, game::angles::wrap_degrees(part->anim_rotation(1) + 30.0f));
    }
    recomp::call<void>(rdram, ctx, func_800242F0, slot, spinning_part(rdram), kSpinDisplayList);
}

void show_tiles(std::uint8_t* rdram, const GameObject& o) {
    if (const auto e = obj::object_entry(rdram, o, kTiledEntry)) {
        e->set_tile_list(game::kFigureTileList);
        e->set_tile_images(game::kFigureTileImages);
    }
}

void spawn_waypoints(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    const game::ObjectMover m(rdram, o.address());
    m.set_mode(kWalkOnce);
    m.set_step(0);
    const float k1 = game::kWalkWaypointZ.load(rdram);
    const float k2 = game::kWalkRiseStep.load(rdram);
    for (std::uint32_t i = 0; i < 6; i++) {
        const Leg& leg = kLegs[i];
        const float z = i == 1 ? k1 : leg.z;
        const auto slot = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kSceneHelper, {leg.x, leg.y, z});
        m.set_waypoints(i, slot);
        // A waypoint that found no slot keeps -1: the walk steers at the figure itself there.
        if (const auto waypoint = obj::slot_object(rdram, slot, "func_80036CEC")) {
            const game::WaypointLeg w(rdram, waypoint->address());
            w.set_speed(leg.speed);
            w.set_max_rise(leg.max_rise);
            w.set_rise_step(k2);
            w.set_turn_divisor(leg.turn_divisor);
            w.set_arrival(leg.arrival);
        }
    }
    m.set_speed(14.0f);
    m.set_max_rise(5.0f);
    m.set_rise_step(game::kWalkStartRiseStep.load(rdram));
    m.set_turn_divisor(8.0f);
    m.set_arrival(300.0f);
}

}  // namespace spinning_figures
}  // namespace

// The walking figure: walks its six waypoints once, then marks the title's figure as arrived.
void func_80036CEC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spinning_figures;
    obj::run_behaviour(rdram, ctx, 0x40, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const game::GameState gs(rdram, game::kGameState);
        if (o.state() == 0) {
            start_pose(rdram, ctx, slot, o);
            if (gs.mode_step() == 0) {
                spawn_waypoints(rdram, ctx, o);
            }
            o.set_state(1);
        } else if (o.state() == 1) {
            recomp::call<void>(rdram, ctx, func_80021B90, slot);
            spin(rdram, ctx, slot, o);
            if (game::ObjectMover(rdram, o.address()).step() == kWalkOver) {
                gs.set_mode_step(1);
                gs.set_title_bits(static_cast<std::uint8_t>(gs.title_bits() | kArrived));
            }
        }
        show_tiles(rdram, o);
    });
}

// The standing figure: the same pose and spinning part, in place.
void func_8003732C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spinning_figures;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        if (o.state() == 0) {
            start_pose(rdram, ctx, slot, o);
            o.set_state(1);
        } else if (o.state() == 1) {
            spin(rdram, ctx, slot, o);
        }
        show_tiles(rdram, o);
    });
}

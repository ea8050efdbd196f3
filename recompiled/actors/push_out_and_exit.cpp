// What the talking NPCs stand on: the push that keeps the current character outside a circle
// around an object, the fade-out exit an object turns into to leave the area, the talk-progress
// query that tells an NPC whether this is a first meeting and whether its talk's condition is met,
// and the spawn in front of the camera. Game thread only (behaviour callbacks and the functions
// they call).
#include <cstdint>

#include "actors/reacting_actors.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace push_out_and_exit {

// The exit's fade: its colours (RGBA 5-5-5-1) by destination, its length and the scene change's
// retraces.
constexpr std::uint16_t kGreen = 0x07C1, kBlue = 0x003F, kRed = 0xF801, kWhite = 0xFFFF;
constexpr std::uint32_t kFadeFrames = 20, kLeaveRetraces = 20;
constexpr std::int32_t kFading = 1, kRequesting = 2, kRequested = 10;

// The met masks start two stages into the condition-talk masks: the two arrays overlap.
constexpr std::uint32_t kMetMaskStages = 2;

constexpr float kFrontDistance = 100.0f;

std::uint16_t exit_colour(std::int32_t destination) {
    if (destination >= 1 && destination <= 4) return kGreen;
    if (destination >= 5 && destination <= 8) return kBlue;
    if (destination >= 9 && destination <= 12) return kRed;
    return kWhite;
}

}  // namespace push_out_and_exit
}  // namespace

// Push-out: a character inside the radius around the object is pushed out along the heading from
// the object, by how far it is inside plus one unit, through its next frame's movement.
void func_80039FDC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, radius] = recomp::args<std::uint32_t, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto pusher = obj::slot_object(rdram, slot, __func__);
    const auto character = game::actors::character_target(rdram, __func__);
    if (!pusher || !character) {
        return;
    }
    const GameObject& p = character->object;
    const float d = game::distance_between(rdram, ctx, slot, character->slot);
    const auto h = static_cast<std::uint32_t>(game::vector_heading(rdram, ctx, recomp::trunc_to_s32(p.pos(2) - pusher->pos(2)),
                                                                   recomp::trunc_to_s32(p.pos(0) - pusher->pos(0))));
    const float r = game::radians(rdram, recomp::u32_to_f32(h), game::kPushRadians);
    if (radius > d && (p.flags() & obj::kSuspended) == 0) {
        const float k = (radius + 1.0f) - d;
        const game::PlayerObject pushed(rdram, p.address());
        pushed.set_displacement(0, pushed.displacement(0) + k * game::sine(rdram, ctx, r));
        pushed.set_displacement(2, pushed.displacement(2) + k * game::cosine(rdram, ctx, r));
    }
}

// Fade-out exit: fades the screen out in the colour of its destination, then asks for the scene
// change to that destination and waits there for it.
void func_80039E90(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace push_out_and_exit;
    obj::run_behaviour(rdram, ctx, 0x18, __func__, [&](std::int32_t, const GameObject& o) {
        const game::ExitWords w(rdram, o.address());
        const game::ScreenFade fade(rdram, game::kScreenFade);
        switch (o.state()) {
            case 0:
                fade.set_colour(exit_colour(w.destination()));
                fade.set_state(game::ScreenFade::kStartRequested);
                fade.set_direction(game::ScreenFade::kTowardsCovered);
                fade.set_duration(kFadeFrames);
                o.set_state(kFading);
                break;
            case kFading:
                if (fade.state() == game::ScreenFade::kFinishedCovered) {
                    o.set_state(kRequesting);
                }
                break;
            case kRequesting: {
                const game::PlayState play(rdram, game::kPlayState);
                play.set_play_kind(0);
                play.set_next_stage(recomp::low_half(static_cast<std::uint32_t>(w.destination())));
                const game::GameState state(rdram, game::kGameState);
                state.set_leave_request(1);
                state.set_leave_retraces(kLeaveRetraces);
                o.set_state(kRequested);
                break;
            }
            default:
                break;
        }
    });
}

// Talk-progress query: 0 first meeting in this stage with the talk's condition met, 1 first
// meeting without it, 2 met before and the condition met for the first time, 3 met before without
// it, 4 met before and already talked about; records the meeting and the met condition.
void func_8007E8E0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace push_out_and_exit;
    const auto [index] = recomp::args<std::uint32_t>(rdram, ctx);
    const std::uint16_t bit = game::kTalkBits.load(rdram, index);
    const auto condition = game::TalkCondition::element(rdram, game::kTalkConditions, index);
    const game::PlayState play(rdram, game::kPlayState);
    const std::uint32_t held_at = game::kStageProgressBits + 2 * std::uint32_t{play.stage()};
    const std::uint32_t met_at = held_at + 2 * kMetMaskStages;
    const bool met_condition = (condition.high() & play.progress_high()) != 0 || (condition.low() & play.progress_low()) != 0;
    const std::uint16_t met = recomp::load_u16(rdram, met_at);
    std::int32_t result;
    if ((met & bit) == 0) {
        recomp::store_u16(rdram, met_at, static_cast<std::uint16_t>(met | bit));
        result = 1;
        if (met_condition) {
            recomp::store_u16(rdram, held_at, static_cast<std::uint16_t>(recomp::load_u16(rdram, held_at) | bit));
            result = 0;
        }
    } else if (!met_condition) {
        result = 3;
    } else {
        const std::uint16_t held = recomp::load_u16(rdram, held_at);
        result = 4;
        if ((held & bit) == 0) {
            recomp::store_u16(rdram, held_at, static_cast<std::uint16_t>(held | bit));
            result = 2;
        }
    }
    recomp::set_result(ctx, result);
}

// Camera-front spawn: an object of the table's type 100 units in front of the camera (at the eye
// itself when eye and target coincide); its slot or -1.
void func_8003A138(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace push_out_and_exit;
    const auto [index] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    const game::CameraState camera(rdram, game::kCameraState);
    const std::uint32_t view = frame.at(0x28);
    for (std::uint32_t i = 0; i < 3; i++) {
        recomp::store_f32(rdram, view + 4 * i, camera.target(i) - camera.eye(i));
    }
    const float length = game::square_root(rdram, ctx, recomp::call<float>(rdram, ctx, func_800165DC, view, view));
    // A view of no length has no front: the object goes to the eye instead of a place of NaN.
    if (length != 0.0f) {
        const double s = recomp::f32_to_f64(kFrontDistance) / recomp::f32_to_f64(length);
        for (std::uint32_t i = 0; i < 3; i++) {
            recomp::store_f32(rdram, view + 4 * i, game::times(recomp::load_f32(rdram, view + 4 * i), s));
        }
    }
    const std::uint16_t type = recomp::load_u16(rdram, game::kFrontSpawnTypes + 2 * index);
    const auto at = [&](std::uint32_t i) { return camera.eye(i) + recomp::load_f32(rdram, view + 4 * i); };
    const float x = at(0), y = at(1), z = at(2);
    recomp::set_result(ctx, game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, std::uint32_t{type}, {x, y, z, 1.0f, 1.0f, 1.0f}, game::ShadowChild::kWithout));
}

// The gate NPC's second entry.
void func_8003A24C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::call<void>(rdram, ctx, func_8003BFAC, obj::slot_argument(a0));
}

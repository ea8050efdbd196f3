// The race's torpedo: runs along paths of waypoints from the game data, turning toward each one and
// sweeping the stage, with a positional sound every 120 frames and a rising, fading puff every
// eighth frame. The race controller places it at each new path and releases it. Behaviour
// callbacks (a0 = slot) and the path follower, game thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "objects/draw_entries.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;
using game::TorpedoWords;

namespace {
namespace torpedo_race {

constexpr std::int32_t kLastPath = static_cast<std::int32_t>(game::kTorpedoPaths.count()) - 1;
constexpr float kWaypointLift = 20.0f;
constexpr std::int32_t kSoundPeriod = 120, kPuffPeriod = 8;
constexpr std::uint32_t kEngineSound = 84, kEngineChannel = 3;
constexpr float kPuffBehind = 50.0f, kPuffAbove = 28.0f;
constexpr std::uint8_t kPuffAlpha = 254;
constexpr std::int32_t kPuffFrames = 30;
constexpr float kPuffRise = 2.0f;
constexpr std::uint8_t kPuffFade = 5;
constexpr float kFinishSpin = 3.0f;

enum State : std::int32_t { kStart = 0, kFirstRun = 10, kFacingCamera = 18, kWaiting = 20, kRacing = 25, kFinished = 30 };

using game::radians;
using game::times;

// The waypoint i of a path, or nothing when the path index is outside the table or the table names
// a waypoint outside the console's memory (reported once; the torpedo then waits).
std::optional<game::TorpedoWaypoint> waypoint(std::uint8_t* rdram, std::int32_t path, std::int32_t i) {
    if (path < 0 || path > kLastPath) {
        obj::report_once("torpedo: a path index outside the path table",
                         "torpedo: path index " + std::to_string(path) + " is outside the path table; the torpedo waits");
        return std::nullopt;
    }
    const std::uint32_t first = recomp::load_u32(rdram, game::kTorpedoPaths + 4 * static_cast<std::uint32_t>(path));
    const std::uint32_t at = first + game::TorpedoWaypoint::kSize * static_cast<std::uint32_t>(i);
    if (i < 0 || !recomp::console_memory_range_valid(at, game::TorpedoWaypoint::kSize)) {
        obj::report_once("torpedo: a waypoint outside the game's memory",
                         "torpedo: path " + std::to_string(path) + " names a waypoint outside the game's memory; the torpedo waits");
        return std::nullopt;
    }
    return game::TorpedoWaypoint(rdram, at);
}

// The torpedo's sphere radius: draw entry 1's contact size at its type's scale.
std::optional<float> radius(std::uint8_t* rdram, const GameObject& o) {
    const auto e = obj::object_entry(rdram, o, 1);
    if (!e || o.type() >= game::kGameObjectTypes.count()) {
        obj::report_once("torpedo: no contact part or type record; the torpedo waits");
        return std::nullopt;
    }
    return e->contact_size(0) * game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, o.type()).scale();
}

// Spins draw entry k's z rotation by a step.
void spin_entry(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, std::uint32_t k, float step) {
    if (const auto e = obj::object_entry(rdram, o, k)) {
        e->set_anim_rotation(2, game::wrap_angle(rdram, ctx, e->anim_rotation(2) + step));
    }
}

// One step of the path follower; true on the frame it fetches the end-of-path waypoint.
bool follow(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    const TorpedoWords w(rdram, o.address());
    bool ended = false;
    const std::int32_t was = w.frames_to_waypoint();
    w.set_frames_to_waypoint(was - 1);
    if (was == 1) {
        const std::int32_t path = zentorik::cheats::torpedo_type_hook(o.address(), w.path());
        const std::int32_t i = w.next_waypoint();
        const auto p = waypoint(rdram, path, i);
        if (!p) {
            w.set_frames_to_waypoint(1);
            return false;
        }
        w.set_next_waypoint(i + 1);
        if (i == 0) {
            for (std::uint32_t k = 0; k < 3; k++) o.set_pos(k, p->pos(k));
            w.set_frames_to_waypoint(1);
            o.set_rotation(1, recomp::s32_to_f32(p->frames()));
            return false;
        }
        if (p->pos(0) == 0.0f && p->pos(1) == 0.0f && p->pos(2) == 0.0f) {
            ended = true;
        } else {
            const std::int32_t n = p->frames();
            w.set_frames_to_waypoint(n);
            const float dx = p->pos(0) - o.pos(0);
            const float dy = (p->pos(1) + kWaypointLift) - o.pos(1);
            const float dz = p->pos(2) - o.pos(2);
            w.set_heading(recomp::s32_to_f32(game::vector_heading(rdram, ctx, recomp::trunc_to_s32(dz),
                                                                  recomp::trunc_to_s32(dx))));
            const float frames = recomp::s32_to_f32(n);
            w.set_speed(game::square_root(rdram, ctx, dx * dx + dz * dz) / frames);
            w.set_climb(dy / frames);
        }
    }
    const auto r = radius(rdram, o);
    if (!r) {
        return ended;
    }
    const float d = game::heading_difference(rdram, ctx, o.rotation(1), w.heading());
    o.set_rotation(1, game::wrap_angle(rdram, ctx, game::plus_times(o.rotation(1), d, game::kTorpedoTurnFraction.load(rdram))));
    const float a = radians(rdram, o.rotation(1), game::kTorpedoRadians);
    const game::CollisionResult hit(rdram, game::kCollisionResult);
    const std::uint32_t stage = game::PlayState(rdram, game::kPlayState).stage();
    recomp::call(rdram, ctx, func_800180F0, hit.address(), stage, *r, o.pos(0), o.pos(1), o.pos(2),
                 w.speed() * game::sine(rdram, ctx, a), w.climb(), w.speed() * game::cosine(rdram, ctx, a));
    for (std::uint32_t k = 0; k < 3; k++) o.set_pos(k, hit.position(k));
    spin_entry(rdram, ctx, o, 2, w.speed());
    return ended;
}

// The current character's object, whose word +0xE8 holds the torpedo at the start.
std::optional<GameObject> current_character(std::uint8_t* rdram, const char* function) {
    const std::uint8_t character = game::PlayState(rdram, game::kPlayState).current_character();
    if (character >= game::kCharacterRecords.count()) {
        obj::report_once(std::string(function) + ": a current character outside the four",
                         std::string(function) + ": current character " + std::to_string(character) + " is not one of the four");
        return std::nullopt;
    }
    const auto record = game::CharacterRecord::element(rdram, game::kCharacterRecords, character);
    return obj::slot_object(rdram, record.object_slot(), function);
}

}  // namespace torpedo_race
}  // namespace

// Path follower: fetches the next waypoint when its frames are up (the first one only places the
// torpedo), turns toward it and sweeps the stage along the speeds; v0 = 1 on the end of the path.
void func_80030F64(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace torpedo_race;
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    const auto o = obj::object_at(rdram, address, __func__);
    recomp::set_result(ctx, o && follow(rdram, ctx, *o) ? 1 : 0);
}

// Race torpedo: the first run after its spawn (then faces the camera until the controller starts
// the next), waits for the character, races the path and spins at the finish.
void func_80031254(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace torpedo_race;
    zentorik::cheats::race_state_hook(rdram, static_cast<std::int16_t>(obj::slot_argument(recomp::arg_u32(ctx, reg::a0))));
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x20);
    if (!o) {
        return;
    }
    const TorpedoWords w(rdram, o->address());
    switch (o->state()) {
        case kStart:
            w.set_next_waypoint(0);
            w.set_frames_to_waypoint(1);
            w.set_counter(0);
            o->set_state(kFirstRun);
            break;
        case kFirstRun:
            if (recomp::call<std::int32_t>(rdram, ctx, func_80030F64, o->address()) == 1) {
                w.set_next_waypoint(0);
                if (w.path() < kLastPath) {
                    w.set_path(w.path() + 1);
                } else {
                    obj::report_once("torpedo: the run after the table's last path stays on that path");
                }
                w.set_frames_to_waypoint(1);
                o->set_state(kFacingCamera);
            }
            break;
        case kFacingCamera: o->set_rotation(1, game::CameraState(rdram, game::kCameraState).heading()); break;
        case kWaiting:
            if (const auto c = current_character(rdram, __func__);
                c && static_cast<std::int16_t>(game::PlayerObject(rdram, c->address()).form_started()) == 0) {
                o->set_state(kRacing);
            }
            break;
        case kRacing:
            if (recomp::call<std::int32_t>(rdram, ctx, func_80030F64, o->address()) == 1) {
                o->set_state(kFinished);
            }
            break;
        case kFinished: spin_entry(rdram, ctx, *o, 1, kFinishSpin); break;
        default: break;
    }
    const std::int32_t c = w.counter();
    w.set_counter(c + 1);
    if (c % kSoundPeriod == 0) {
        game::play_sound_following(rdram, ctx, kEngineSound, kEngineChannel, slot);
    }
    if ((c + 1) % kPuffPeriod == 0) {
        recomp::call(rdram, ctx, func_80030E2C, o->address());
    }
}

// Leaves a puff 50 units behind the object and 28 above it, at the object's scale.
void func_80030E2C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace torpedo_race;
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    const float back = radians(rdram, game::wrap_angle(rdram, ctx, o->rotation(1) + 180.0f), game::kTorpedoPuffRadians);
    const auto puff = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kTorpedoPuff, {o->pos(0) + kPuffBehind * game::sine(rdram, ctx, back), o->pos(1) + kPuffAbove, o->pos(2) + kPuffBehind * game::cosine(rdram, ctx, back)});
    if (puff == -1 || !obj::is_slot(puff)) {
        return;
    }
    const auto p = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(puff));
    p.set_callback(game::address_of::func_80030D7C);
    p.set_flags(p.flags() | obj::kNeverCulled);
    p.set_colour(3, kPuffAlpha);
    game::TimedWords(rdram, p.address()).set_frames_left(kPuffFrames);
    const float scale = times(o->scale(0), game::kTorpedoPuffScale.load(rdram));
    for (std::uint32_t k = 0; k < 3; k++) p.set_scale(k, scale);
}

// The torpedo's puff: rises, fades and grows for 29 frames, freed on the 30th.
void func_80030D7C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace torpedo_race;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x18);
    if (!o || o->state() != 0) {
        return;
    }
    if (game::actors::count_down(game::TimedWords(rdram, o->address()))) {
        game::free_object(rdram, ctx, slot);
        return;
    }
    o->set_pos(1, o->pos(1) + kPuffRise);
    o->set_colour(3, static_cast<std::uint8_t>(o->colour(3) - kPuffFade));
    const float scale = times(o->scale(0), game::kTorpedoPuffGrowth.load(rdram));
    for (std::uint32_t k = 0; k < 3; k++) o->set_scale(k, scale);
}

// The controller of the large area cut into eight parts: its part objects, which spawn their part
// of the area whenever the current character comes back near them, the zone objects and drifting
// objects that follow the camera's height, the two scene lights recoloured by height and the
// looping sound above the height -10. Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "objects/object_geometry.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/angles.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

namespace obj = game::objects;
namespace so = game::stage_objects;
using game::GameObject;

namespace {
namespace eight_part_area {

constexpr std::uint32_t kLoopChannel = 5, kLoopSound = 229, kMarkChannel = 4, kMarkSound = 1;
constexpr float kLoopHeight = -10.0f, kMarkHeight = -50.0f;
// One limit for both directions: at exactly 1200 a part counts as away.
constexpr float kNear = 1200.0f;
// FlagMirrorBits: progress flags 35, 57 and 64 as the area's objects test them.
constexpr std::uint16_t kMirror35 = 0x1, kMirror57 = 0x2, kMirror64 = 0x4;

struct Part {
    std::uint32_t callback;
    float x, y;
    float z;             // used when z_constant is 0
    // Address of a float in game data; when it is not 0, set_up loads z from there and ignores the
    // z field.
    std::uint32_t z_constant;
    std::uint32_t list;  // placement list
};
// Order matters: run_part finds a part's list at its number minus 1, so each row's callback must
// pass the number that matches its place here.
const Part kParts[8] = {
    {game::address_of::func_8006ACC0, -4489.0f, -1999.0f, -52.0f, 0, game::kAreaPartList1},
    {game::address_of::func_8006AE08, -3042.0f, -1499.0f, 436.0f, 0, game::kAreaPartList2},
    {game::address_of::func_8006AF54, -1422.0f, -1099.0f, 0.0f, game::kAreaPartThreeZ, game::kAreaPartList3},
    {game::address_of::func_8006B208, -49.0f, -704.0f, 378.0f, 0, game::kAreaPartList4},
    {game::address_of::func_8006B354, 758.0f, 301.0f, 0.0f, game::kAreaPartFiveZ, game::kAreaPartList5},
    {game::address_of::func_8006B4A0, 2052.0f, 701.0f, -16.0f, 0, game::kAreaPartList6},
    {game::address_of::func_8006B5EC, 3392.0f, 1201.0f, 510.0f, 0, game::kAreaPartList7},
    {game::address_of::func_8006B738, 4643.0f, 1442.0f, 0.0f, game::kAreaPartEightZ, game::kAreaPartList8},
};

// Where the zone object of zones 11 to 15 stands (zone 11's y from the game data).
struct ZonePlace {
    float x, y, z;
};
// The default serves zone 15, the one other value zone_of returns.
ZonePlace zone_place(std::uint8_t* rdram, std::int32_t zone) {
    switch (zone) {
        case 11: return {-300.0f, game::kZoneElevenY.load(rdram), 500.0f};
        case 12: return {-500.0f, -2500.0f, -600.0f};
        case 13: return {200.0f, -1000.0f, -200.0f};
        case 14: return {500.0f, 500.0f, -400.0f};
        default: return {200.0f, 2000.0f, 200.0f};
    }
}

// Places the part objects and the reward or guard, fills the flag mirror and empties both zone
// entries. It ends in state 1, the state in which the looping sound is playing, and so it starts
// that sound itself.
void set_up(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    for (const Part& p : kParts) {
        const float z = p.z_constant != 0 ? recomp::load_f32(rdram, p.z_constant) : p.z;
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kAreaPart, {p.x, p.y, z}, game::ShadowChild::kWithout);
        if (slot != GameObject::kNoObject) {
            // The callback makes the object a working part; a part whose spawn failed is left out
            // and not tried again.
            game::set_behaviour(rdram, ctx, slot, p.callback);
        }
    }
    game::play_sound(rdram, ctx, kLoopSound, kLoopChannel);
    // Flag 50 chooses between the two: set, a carrier with placement word 59; clear, the guard.
    if (so::flag_set(rdram, ctx, 50)) {
        const std::int32_t slot =
            game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kCarrier, {4645.0f, 1880.0f, game::kAreaRewardZ.load(rdram), 0.0f, 180.0f});
        if (const auto reward = slot != GameObject::kNoObject ? obj::slot_object(rdram, slot, "func_8006B9AC") : std::nullopt) {
            reward->set_placement_word(59);
        }
    } else {
        game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kAreaGuard, {4575.0f, 1497.0f, game::kAreaGuardZ.load(rdram)});
    }
    std::uint16_t mirror = 0;
    game::kFlagMirrorBits.store(rdram, mirror);
    if (so::flag_set(rdram, ctx, 35)) mirror |= kMirror35;
    if (so::flag_set(rdram, ctx, 57)) mirror |= kMirror57;
    if (so::flag_set(rdram, ctx, 64)) mirror |= kMirror64;
    game::kFlagMirrorBits.store(rdram, mirror);
    const game::AreaController w(rdram, o.address());
    w.set_zone(0);
    // 0 marks an empty entry; real zones run from 11 to 15.
    w.set_entry_zones(0, 0);
    w.set_entry_zones(1, 0);
    w.set_frame_counter(0);
    game::kAreaSetUpWord.store(rdram, 0);
    o.set_state(1);
}

// The tests climb in height, so the first bound above the eye decides and the bounds must stay in
// rising order. A height equal to a bound belongs to the next zone up: -250 is no longer zone 13.
std::int32_t zone_of(std::uint8_t* rdram, float eye_y) {
    if (eye_y < game::kZoneElevenTop.load(rdram)) return 11;
    if (eye_y < game::kZoneTwelveTop.load(rdram)) return 12;
    if (eye_y < -250.0f) return 13;
    if (eye_y < game::kZoneFourteenTop.load(rdram)) return 14;
    return 15;
}

// Keeps zone objects for the current zone and one neighbour. From two empty entries, zone 13 fills
// the first and zone 14 the second; on reaching zone 15 the first is two away, so group 13 is
// freed and the entry taken over. Stepping back and forth over one border spawns nothing new.
void follow_zone(std::uint8_t* rdram, RegisterContext* ctx, const game::AreaController& w) {
    const std::int32_t zone = w.zone();
    const auto holds_zone = [&] { return w.entry_zones(0) == zone || w.entry_zones(1) == zone; };
    if (holds_zone()) {
        return;
    }
    for (std::uint32_t e = 0; e < 2; e++) {
        const std::int32_t entry = w.entry_zones(e);
        const std::int32_t diff = entry - zone;
        if (diff < -1 || diff > 1) {
            // An empty entry differs from any zone by at least 11, so it passes the distance test
            // but has no group to free.
            if (entry != 0) {
                so::free_group(rdram, ctx, entry);
            }
            const ZonePlace at = zone_place(rdram, zone);
            const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kZone, {at.x, at.y, at.z});
            // After a failed spawn the entry is not rewritten. The zone is still not held, so the
            // loop tries the other entry if that one is free to change, and the next frame tries
            // again.
            if (slot != GameObject::kNoObject) {
                if (const auto z = obj::slot_object(rdram, slot, "func_8006B9AC")) {
                    // The zone number doubles as the group, which is how the entry's object is
                    // freed later. Groups 11 to 15 also stay clear of 2 to 9, which the parts
                    // free.
                    z->set_group(static_cast<std::uint16_t>(zone));
                }
                w.set_entry_slots(e, slot);
                w.set_entry_zones(e, zone);
            }
        }
        // Stops once one entry holds the zone; otherwise the second would get a duplicate.
        if (holds_zone()) {
            break;
        }
    }
}

// An entry whose zone object is gone (freed, or its slot reused by another type) is emptied.
void check_entries(std::uint8_t* rdram, const game::AreaController& w) {
    for (std::uint32_t e = 0; e < 2; e++) {
        const auto z = obj::slot_object(rdram, w.entry_slots(e), "func_8006B9AC");
        if (!z || z->in_use() == 0 || z->type() != game::types::kZone) {
            // Lets follow_zone fill the entry again on the next frame; otherwise the zone would
            // count as held with no object there.
            w.set_entry_zones(e, 0);
        }
    }
}

// A random number below `range`, shifted, as a float.
float offset(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t range, std::int32_t shift) {
    // Range 300 with shift -150 gives whole numbers from -150 to 149.
    return recomp::s32_to_f32(static_cast<std::int32_t>(game::random_below(rdram, ctx, range)) + shift);
}

// Three objects per call, in a box around the camera's eye up to 150 away in x and z and 50 in
// height.
void spawn_drifting(std::uint8_t* rdram, RegisterContext* ctx, const game::CameraState& cam) {
    for (int i = 0; i < 3; i++) {
        // Separate statements fix the order of the random draws, which the language would leave
        // open within one call's arguments. They are drawn even if the spawn then fails.
        const float dx = offset(rdram, ctx, 300, -150);
        const float dy = offset(rdram, ctx, 100, -50);
        const float dz = offset(rdram, ctx, 300, -150);
        const std::int32_t slot =
            game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kDust, {cam.eye(0) + dx, cam.eye(1) + dy, cam.eye(2) + dz});
        if (slot == GameObject::kNoObject) {
            continue;
        }
        game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002B6D4);
        if (const auto d = obj::slot_object(rdram, slot, "func_8006B9AC")) {
            const game::DriftingObject words(rdram, d->address());
            // The words hold the offset from the eye, not the position in the world.
            words.set_offset(0, dx);
            words.set_offset(1, dy);
            words.set_offset(2, dz);
        }
    }
}

// Places n objects ahead of the camera: up to 60 degrees to either side of the view heading, 60 to
// 359 away and 300 above the eye.
void spawn_rising(std::uint8_t* rdram, RegisterContext* ctx, const game::CameraState& cam, std::int32_t n) {
    const double radians = game::kAreaDegreesToRadians.load(rdram);
    for (std::int32_t i = 0; i < n; i++) {
        // The view direction is cut to whole numbers before the heading is taken, so fractions of
        // a unit are lost.
        const auto dz = recomp::trunc_to_s32(cam.target(2) - cam.eye(2));
        const auto dx = recomp::trunc_to_s32(cam.target(0) - cam.eye(0));
        const float h = recomp::u32_to_f32(static_cast<std::uint32_t>(game::vector_heading(rdram, ctx, dz, dx)));
        const float a = game::angles::wrap_degrees(offset(rdram, ctx, 120, -60) + h);
        const float dist = offset(rdram, ctx, 300, 60);
        // Multiplied in double and narrowed once, so the rounding to float happens only at the
        // end.
        const float angle = recomp::f64_to_f32(static_cast<double>(a) * radians);
        // Sine goes with x and cosine with z, so an angle of 0 points along positive z.
        const float x = cam.eye(0) + dist * game::sine(rdram, ctx, angle);
        const float z = cam.eye(2) + dist * game::cosine(rdram, ctx, angle);
        game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kRiser, {x, cam.eye(1) + 300.0f, z});
    }
}

// Writes six colour bytes from the eye's height: fixed below -240, brightening up to -150 and
// constant above that.
void colour_lights(std::uint8_t* rdram, float eye_y) {
    std::uint8_t colours[6] = {160, 160, 160, 60, 60, 60};
    if (!(eye_y < -240.0f)) {
        // f runs from 0 to 90. At height -200 it is 40, which gives 200 for the third byte, 100
        // for the last three, and the game data's base plus 60 for the first two.
        float f = eye_y + 240.0f;
        if (f > 90.0f) f = 90.0f;
        const auto bright =
            recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(static_cast<double>(f) * 1.5 +
                                                                             game::kAreaLightBase.load(rdram))));
        colours[0] = colours[1] = bright;
        // Ends at 250, and the next line at 150, so neither sum outgrows a byte.
        colours[2] = recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(160.0f + f)));
        colours[3] = colours[4] = colours[5] = recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(60.0f + f)));
    }
    for (std::uint32_t i = 0; i < 6; i++) {
        game::kLightColourTriples.store(rdram, i, colours[i]);
    }
}

// The order counts: follow_zone reads the zone stored just before it, and check_entries runs after
// it so that an entry whose object is gone is emptied before the next frame.
void follow_camera(std::uint8_t* rdram, RegisterContext* ctx, const game::AreaController& w) {
    const game::CameraState cam(rdram, game::kCameraState);
    const float eye_y = cam.eye(1);
    w.set_zone(zone_of(rdram, eye_y));
    follow_zone(rdram, ctx, w);
    check_entries(rdram, w);
    // Both limits are excluded. Between -400 and -240 this and the next effect run together.
    if (-400.0f < eye_y && eye_y < 24.0f) {
        spawn_drifting(rdram, ctx, cam);
    }
    // Odd frames only, which halves the rate: two objects each time, or three at -620 and below.
    if (eye_y < -240.0f && (w.frame_counter() & 1) != 0) {
        spawn_rising(rdram, ctx, cam, eye_y <= -620.0f ? 3 : 2);
    }
    colour_lights(rdram, eye_y);
}

// The type-99 object part 3 places while progress flags 35, 64 and 59 are not all set.
void place_part_three_switch(std::uint8_t* rdram, RegisterContext* ctx) {
    struct Step {
        std::uint32_t flag, z;
        std::uint32_t number;
    };
    const Step steps[3] = {{35, game::kAreaSwitchZ1, 1}, {64, game::kAreaSwitchZ2, 2}, {59, game::kAreaSwitchZ3, 3}};
    for (const Step& s : steps) {
        if (so::flag_set(rdram, ctx, s.flag)) {
            continue;
        }
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kGateSwitch, {-1411.0f, -1099.0f, recomp::load_f32(rdram, s.z), 0.0f, 90.0f});
        if (const auto o = slot != GameObject::kNoObject ? obj::slot_object(rdram, slot, "func_8006AF54") : std::nullopt) {
            o->set_vars(0, s.number);
            // Group 3 lies within the range run_part frees, so the switch goes when another part
            // is spawned.
            o->set_group(3);
        }
        return;
    }
}

// Part 8's reward: while flag 64 is not set and not yet mirrored, the area's last type-94 object
// of the active part gone means music 55 and the type-129 reward object.
void check_part_eight_reward(std::uint8_t* rdram, RegisterContext* ctx) {
    // The mirror bit covers the time between placing the reward and flag 64 being set; without it
    // a new reward would appear on every frame.
    if (so::flag_set(rdram, ctx, 64) || (game::kFlagMirrorBits.load(rdram) & kMirror64) != 0) {
        return;
    }
    // The active part's number is used as the group to search.
    if (so::group_has_type(rdram, game::kActivePartNumber.load(rdram), 94)) {
        return;
    }
    game::play_music(rdram, ctx, 55, 1);
    const std::int32_t slot =
        game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kCarrier, {3393.0f, 1231.0f, game::kAreaRewardEightZ.load(rdram), 0.0f, 270.0f});
    if (const auto o = slot != GameObject::kNoObject ? obj::slot_object(rdram, slot, "func_8006B738") : std::nullopt) {
        o->set_placement_word(64);
        // Set only once the reward object exists, so a failed spawn is tried again on the next
        // frame.
        game::kFlagMirrorBits.store(rdram,
                          static_cast<std::uint16_t>(game::kFlagMirrorBits.load(rdram) | kMirror64));
    }
}

// The part callbacks: states 0 (arming), 1 (spawn the part), 2 (near), 3 (away).
void run_part(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t a0, std::uint32_t part, const char* function) {
    recomp::Frame frame(ctx, 0x30);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto o = obj::slot_object(rdram, slot, function);
    if (!o) {
        return;
    }
    const float d = game::distance_between(rdram, ctx, slot, so::character_slot(rdram));
    switch (o->state()) {
        case 0:
            o->set_state(1);
            break;
        case 1:
            // Records which part owns the area now; check_part_eight_reward reads it.
            game::kActivePartNumber.store(rdram, static_cast<std::uint16_t>(part));
            // Clears out the previous part's objects. This must come before the switch and the
            // list below, or it would remove what they have just placed, the switch being in group
            // 3.
            for (std::int32_t group = 2; group <= 9; group++) {
                so::free_group(rdram, ctx, group);
            }
            if (part == 3) {
                place_part_three_switch(rdram, ctx);
            }
            recomp::call<void>(rdram, ctx, func_80023468, kParts[part - 1].list);
            o->set_state(2);
            break;
        case 2:
            // Going away frees nothing: the objects stay until some part next passes through state
            // 1.
            if (!(d < kNear)) {
                o->set_state(3);
            }
            if (part == 8) {
                // Still checked on the frame the part turns to state 3, but not after that.
                check_part_eight_reward(rdram, ctx);
            }
            break;
        case 3:
            if (d < kNear) {
                o->set_state(0);
            }
            break;
        default:
            break;
    }
}

}  // namespace eight_part_area
}  // namespace

// The area controller: sets the area up, then follows the camera's height every frame.
void func_8006B9AC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace eight_part_area;
    obj::run_behaviour(rdram, ctx, 0x58, __func__, [&](std::int32_t, const game::GameObject& o) {
        const game::AreaController w(rdram, o.address());
        // Read once at the top, so the sound tests below all use the same height.
        const float eye_y = game::CameraState(rdram, game::kCameraState).eye(1);
        switch (o.state()) {
            case 0:
                set_up(rdram, ctx, o);
                break;
            case 1:
                if (eye_y == kMarkHeight) {
                    game::play_sound(rdram, ctx, kMarkSound, kMarkChannel);
                }
                // The loop plays at heights of -10 and below: rising past -10 stops it and moves
                // to state 2, coming back to -10 or lower starts it again. Changing state with the
                // sound keeps it from being restarted each frame.
                if (eye_y > kLoopHeight) {
                    game::stop_sound(rdram, ctx, kLoopChannel);
                    o.set_state(2);
                }
                // Counted in both running states; its lowest bit gives follow_camera the odd
                // frames.
                w.set_frame_counter(w.frame_counter() + 1);
                break;
            case 2:
                if (eye_y <= kLoopHeight) {
                    game::play_sound(rdram, ctx, kLoopSound, kLoopChannel);
                    o.set_state(1);
                }
                w.set_frame_counter(w.frame_counter() + 1);
                break;
            default:
                break;
        }
        // Runs in every state, the set-up frame included, so the first zone object can appear at
        // once. set_up must have emptied the zone entries by then.
        follow_camera(rdram, ctx, w);
    });
}

// Parts 1 to 8 of the area: each spawns its placement list when the character comes near.
void func_8006ACC0(std::uint8_t* rdram, RegisterContext* ctx) { eight_part_area::run_part(rdram, ctx, recomp::arg_u32(ctx, reg::a0), 1, __func__); }
// The number passed is the row of kParts plus 1; this callback is in row 1 and passes 2.
void func_8006AE08(std::uint8_t* rdram, RegisterContext* ctx) { eight_part_area::run_part(rdram, ctx, recomp::arg_u32(ctx, reg::a0), 2, __func__); }
// Part 3 also places the switch before its list.
void func_8006AF54(std::uint8_t* rdram, RegisterContext* ctx) { eight_part_area::run_part(rdram, ctx, recomp::arg_u32(ctx, reg::a0), 3, __func__); }
void func_8006B208(std::uint8_t* rdram, RegisterContext* ctx) { eight_part_area::run_part(rdram, ctx, recomp::arg_u32(ctx, reg::a0), 4, __func__); }
void func_8006B354(std::uint8_t* rdram, RegisterContext* ctx) { eight_part_area::run_part(rdram, ctx, recomp::arg_u32(ctx, reg::a0), 5, __func__); }
void func_8006B4A0(std::uint8_t* rdram, RegisterContext* ctx) { eight_part_area::run_part(rdram, ctx, recomp::arg_u32(ctx, reg::a0), 6, __func__); }
void func_8006B5EC(std::uint8_t* rdram, RegisterContext* ctx) { eight_part_area::run_part(rdram, ctx, recomp::arg_u32(ctx, reg::a0), 7, __func__); }
// Part 8 also watches for its reward while the character is near.
void func_8006B738(std::uint8_t* rdram, RegisterContext* ctx) { eight_part_area::run_part(rdram, ctx, recomp::arg_u32(ctx, reg::a0), 8, __func__); }

// The hopping guide creature, placed in one of four roles: a wild critter that hops about its home
// and leaps at the player who comes near; a guide that speaks, leads the player along a route of
// points and at its end lifts an object out of the stage in a scripted scene; a talker of six
// messages whose scene raises a prop; and a talker of two alternating messages. Behaviour callback
// (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

#include "creatures/creature_steps.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/world_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
namespace cs = game::creature_steps;
using game::GameObject;
using game::GuideCreatureWords;
using game::GuideRouteEntry;

namespace {
namespace guide_creature {

// Moves one creature through a state machine whose number ranges belong to the roles; the role
// itself is read in set-up, on landing, where it picks the first state, and in the frame's end
// step. Each frame measures the distance and heading to the current character, packs them into a
// Frame and hands it to the state function for the range. The states pass data on through the
// creature's words: counter, rise, speed, target and next route entry are reused by several of
// them, so each entry into a state relies on what the one before it stored. The guide and the
// talker share one four-step lifting scene, driven by a table for each, and the talker carries on
// in the chatter's states afterwards.
enum Role : std::int32_t { kCritter = 0, kGuide = 1, kTalker = 2, kChatter = 3 };

// The numbers carry meaning. The behaviour splits them by order (below 200 the critter, below 400
// the guide, the rest the talkers), each lifting scene needs four in a row, and the start states
// of the talker and the chatter step to their wait by adding 1.
enum State : std::int32_t {
    kSetUp = 0,
    kLanding = 1,
    // the critter
    kCritterRest = 100,
    kCritterWait = 101,
    kCritterPick = 110,
    kCritterHopStart = 111,
    kCritterHop = 112,
    kCritterSlide = 113,
    kCritterTurnSlide = 120,
    kCritterFace = 121,
    kCritterCrouch = 122,
    // the guide
    kGuideGreet = 200,
    kGuideSpeak = 201,
    kGuideStand = 300,
    kGuideWatch = 301,
    kGuidePause = 302,
    kGuideHopStart = 303,
    kGuideHop = 304,
    kGuideStop = 305,
    kGuideFarewell = 350,
    kGuideSceneSpawn = 351,  // 351 to 354: the lifting scene
    kGuideDone = 355,
    // the talker
    kTalkerStart = 400,
    kTalkerWait = 401,
    kTalkerSpeak = 402,
    kTalkerAway = 403,
    kTalkerSceneSpawn = 404,  // 404 to 407: the lifting scene
    // the chatter (and the talker after its scene)
    kChatterStart = 450,
    kChatterWait = 451,
    kChatterSpeak = 452,
    kChatterAway = 453,
};

constexpr std::uint32_t kSolidWord = 0x73F;
constexpr float kSolidScale = 1.5f, kKeepOut = 60.0f;
constexpr std::int16_t kAnimBank = 21;
constexpr std::uint32_t kStandAnimation = 0, kHopAnimation = 1;
constexpr float kProbeDepth = -10.0f;
constexpr std::uint32_t kHopSound = 73, kChannel = 2;
constexpr std::int32_t kCritterHops = 10;
constexpr std::int32_t kCornerBit = 0x200, kCornerOffset = 256;
constexpr float kHighHopRise = 10.0f, kHighHopSpeed = 8.0f, kLowHopRise = 4.0f, kLowHopSpeed = 4.0f, kLevelAbove = 16.0f;
constexpr float kBounceSpeed = 4.0f, kBounceRise = 6.0f;
constexpr float kTargetReached = 100.0f, kNoticeDistance = 250.0f;
constexpr float kFacingWithin = 5.0f;
constexpr std::int32_t kCrouchFrames = 10;
constexpr float kLeapRise = 4.0f, kLeapSpeed = 10.0f;
constexpr float kTalkDistance = 200.0f, kLeaveDistance = 250.0f, kRouteDistance = 150.0f;
constexpr std::uint32_t kMessageGroup = 4, kGreeting = 3, kFarewell = 4, kFirstTalk = 5, kFirstChat = 11;
constexpr std::int32_t kTalks = 6, kChats = 2;
constexpr std::uint16_t kWindowX = 75, kWindowY = 183;
constexpr std::int32_t kPauseFrames = 30;
constexpr float kBigJumpSpeed = 4.0f, kBigJumpRise = 25.0f;
// The length given to the camera's glide; kSceneCounter holds the same 240 for the countdown that
// runs beside it, so the two must change together.
constexpr float kSceneFrames = 240.0f;
constexpr std::int32_t kSceneCounter = 240, kSettleFrames = 90;
constexpr float kLiftRise = 5.0f;
constexpr float kDimmed = 100.0f, kBright = 255.0f;
constexpr std::uint32_t kDimmedLights[2] = {0, 8}, kLiftLight = 1;
constexpr std::uint16_t kPropPlacement = 23;
constexpr std::uint32_t kPropPart = 2;
constexpr float kPropAngle = 90.0f;

using Value = cs::SceneValue;
using cs::at;
using cs::is;

// The lifting scene of a role: what it spawns, the camera's glide, the height the lifted object
// settles below, the masks of the random colour of the light on it and where the creature goes
// afterwards.
struct LiftScene {
    // The scene owns this state and the next three; lift_scene finds its step by subtracting it.
    std::int32_t first_state;
    std::uint32_t kind, type;
    // A Value is either a fixed number, made by is, or the address of one in game memory, made by
    // at and loaded when get is called.
    Value spawn[3];
    Value spawn_yaw;
    Value eye[3], target[3];
    // Compared with the lifted object's height only while it falls.
    Value stop;
    // Each mask bounds one colour channel: 63 gives 0 to 63, 255 gives 0 to 255.
    std::uint32_t light_masks[3];
    std::int32_t after;
};
constexpr LiftScene kGuideScene{kGuideSceneSpawn,
                                1,
                                41,
                                {is(3712.0f), is(450.0f), is(-3680.0f)},
                                is(0.0f),
                                {at(game::kGuideLiftEyeX), is(632.0f), is(-3674.0f)},
                                {is(3716.0f), at(game::kGuideLiftTarget), at(game::kGuideLiftTarget + 4)},
                                at(game::kGuideLiftStop),
                                {63, 255, 31},
                                kGuideDone};
// lift_scene recognises this scene by its address to add the prop's own steps, so it must be
// passed by reference to this very object; a copy would lose them.
constexpr LiftScene kTalkerScene{kTalkerSceneSpawn,
                                 8,
                                 129,
                                 {is(3372.0f), is(451.0f), at(game::kGuidePropZ)},
                                 at(game::kGuidePropYaw),
                                 {at(game::kGuidePropEye), at(game::kGuidePropEye + 4), is(-3656.0f)},
                                 {is(3372.0f), at(game::kGuidePropTarget), at(game::kGuidePropTarget + 4)},
                                 at(game::kGuidePropStop),
                                 {255, 255, 31},
                                 kChatterAway};

// route_entry refuses every index from this one up, so it must agree with the length of the table
// in game memory.
constexpr std::uint32_t kRouteLength = 39;  // the entries of the route table

// What every state sees of the frame: the creature, its words, the player and how it stands.
struct Frame {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    GuideCreatureWords w;
    // Empty when there is no character object; the turns and the flag changes then do nothing.
    std::optional<GameObject> player;
    // Measured before the state runs, so a state that moves the creature still tests the distance
    // from the frame's start.
    float dist;  // to the player
    float diff;  // from the creature's facing to the player's heading, wrapped
};

void turn_to_player(const Frame& f, float divisor) {
    if (f.player) game::turn_toward(f.rdram, f.ctx, f.o.address(), f.player->address(), divisor);
}
void turn_to_target(const Frame& f, float divisor) {
    cs::turn_toward_point(f.rdram, f.ctx, f.o, f.w.target_x(), f.w.target_z(), divisor);
}
// Undoes the suspension that lift_scene puts on the player, and is also called when a message
// ends.
void release_player(const Frame& f) {
    if (f.player) f.player->set_flags(f.player->flags() & ~obj::kSuspended);
}
void place_window(std::uint8_t* rdram) {
    const game::MessageWindow window(rdram, game::kMessageWindow);
    window.set_x(kWindowX);
    window.set_y(kWindowY);
}
// Every call steps the conversation, so a speaking state calls this once a frame and leaves when
// the step returns 0.
bool message_done(const Frame& f, std::uint32_t number) {
    return game::conversation_step(f.rdram, f.ctx, kMessageGroup, number, 1u) == 0;
}
float distance_to_target(const Frame& f) {
    // The creature's own height is passed as the target's, so a difference in height does not
    // count toward the distance.
    return recomp::call<float>(f.rdram, f.ctx, func_80024EA4, f.slot, f.w.target_x(), f.o.pos(1), f.w.target_z());
}
// This and wall_met read the one shared collision record, so they tell of the latest test only and
// must be asked right after the walk.
bool floor_met(std::uint8_t* rdram) { return game::CollisionResult(rdram, game::kCollisionResult).recorded() != 0; }
bool wall_met(std::uint8_t* rdram) { return game::CollisionResult(rdram, game::kCollisionResult).hits() != 0; }

// Route entry n, or nothing past the table's length (reported once).
std::optional<GuideRouteEntry> route_entry(std::uint8_t* rdram, std::int32_t n) {
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    if (n < 0 || static_cast<std::uint32_t>(n) >= kRouteLength) {
        obj::report_once("func_80049A10: the guide's route runs past its table; taken as its end");
        return std::nullopt;
    }
    return GuideRouteEntry::element(rdram, game::kGuideRoute, static_cast<std::uint32_t>(n));
}
std::int16_t mark_of(std::uint8_t* rdram, std::int32_t n) {
    // Callers ask for the entry before the next one, which is -1 while none has been taken; that
    // case gives a plain mark without a report.
    const auto e = n < 0 ? std::nullopt : route_entry(rdram, n);
    return e ? e->mark() : GuideRouteEntry::kPlain;
}
void target_entry(const Frame& f, const GuideRouteEntry& e, std::int32_t n) {
    f.w.set_target_x(recomp::s32_to_f32(e.x()));
    f.w.set_target_z(recomp::s32_to_f32(e.z()));
    // From here on the entry being hopped to is next_entry - 1, which is how the hop states look
    // up its mark.
    f.w.set_next_entry(n + 1);
}

void set_up(const Frame& f) {
    const std::int32_t role = f.w.role();
    // A critter keeps the word, scale and culling it was placed with; only the three speaking
    // roles are changed.
    if (role >= kGuide && role <= kChatter) {
        f.o.set_word08(kSolidWord);
        f.o.set_flags(f.o.flags() | obj::kNeverCulled);
        for (std::uint32_t i = 0; i < 3; i++) f.o.set_scale(i, kSolidScale);
    }
    f.o.set_anim_mode(2);
    f.o.set_anim_bank(kAnimBank);
    game::set_animation(f.rdram, f.ctx, f.slot, kStandAnimation);
    f.o.set_state(kLanding);
}

// Sinks onto the floor 10 units below; home is where it first stands.
void land(const Frame& f) {
    recomp::call<void>(f.rdram, f.ctx, func_8002524C, f.slot, 0.0f, 0.0f, 0.0f);
    const game::CollisionResult r(f.rdram, game::kCollisionResult);
    const std::uint32_t stage = game::PlayState(f.rdram, game::kPlayState).stage();
    recomp::call<void>(f.rdram, f.ctx, func_80016EB8, r.address(), stage, f.o.pos(0), f.o.pos(1), f.o.pos(2), 0.0f, kProbeDepth,
                       0.0f);
    // The height is taken even when no floor was recorded, so a creature placed high up sinks a
    // step each frame and stays in this state until it meets one.
    f.o.set_pos(1, r.position(1));
    if (r.recorded() == 0) {
        return;
    }
    f.w.set_home_x(f.o.pos(0));
    f.w.set_home_z(f.o.pos(2));
    // Indexed by role, so the order must follow the Role enum. A role outside 0 to 3 has no first
    // state and the creature stays in kLanding.
    constexpr std::int32_t kFirstStates[4] = {kCritterRest, kGuideGreet, kTalkerStart, kChatterStart};
    const std::int32_t role = f.w.role();
    if (role >= kCritter && role <= kChatter) {
        f.o.set_state(kFirstStates[role]);
    }
}

// One frame of a critter hop: the move, a bounce off a wall that stopped it, and on landing the
// next hop, the turn toward a nearby player, or the slide to rest.
void critter_hop(const Frame& f) {
    game::set_velocity(f.rdram, f.ctx, f.slot, f.w.speed(), f.w.rise());
    f.w.set_rise(cs::fall(f.rdram, f.w.rise(), 0.5));
    // Kept from before the walk so that the distance really covered can be measured after it.
    f.w.set_last_x(f.o.pos(0));
    f.w.set_last_z(f.o.pos(2));
    cs::walk(f.rdram, f.ctx, f.o);
    const bool floor = floor_met(f.rdram);
    if (floor) {
        f.w.set_rise(0.0f);
    }
    if (wall_met(f.rdram)) {
        const float dx = f.o.pos(0) - f.w.last_x(), dz = f.o.pos(2) - f.w.last_z();
        const float moved = game::square_root(f.rdram, f.ctx, dx * dx + dz * dz);
        const float speed = f.w.speed();
        // A bounce needs the wall to have eaten more than the loaded share of the step. At speed 8
        // with 2 covered, 6 is lost, so it turns back if 8 times the share is below 6; a lighter
        // brush goes on to the floor test.
        if (recomp::f32_to_f64(speed) * game::kGuideWallShare.load(f.rdram) < recomp::f32_to_f64(speed - moved)) {
            f.o.set_rotation(1, cs::wrap_degrees_by_remainder(f.o.rotation(1) + 180.0f));
            // Makes this the last hop: the next landing counts it down to 0 and slides to rest.
            // The rise set below replaces the 0 a floor contact may have stored just before.
            f.w.set_counter(1);
            f.w.set_speed(kBounceSpeed);
            f.w.set_rise(kBounceRise);
            return;
        }
    }
    if (!floor) {
        return;
    }
    // Reaching the target comes first and ends the hops even with the player near. Otherwise the
    // landing uses up one of the 10 hops, and the tenth slides to rest.
    if (!(distance_to_target(f) < kTargetReached)) {
        f.w.set_counter(f.w.counter() - 1);
        if (f.w.counter() > 0) {
            f.o.set_state(f.dist < kNoticeDistance ? kCritterTurnSlide : kCritterHopStart);
            return;
        }
    }
    f.o.set_state(kCritterSlide);
}

void slide(const Frame& f, std::uint32_t drag, std::uint32_t stop, std::int32_t next) {
    f.w.set_rise(cs::fall(f.rdram, f.w.rise(), 0.5));
    // drag and stop are addresses of doubles in game memory. The speed shrinks by the drag factor
    // each frame, and the slide ends only when it is under the stop value and the creature is on
    // the floor, so it never rests in mid-air.
    f.w.set_speed(game::times(f.w.speed(), recomp::load_f64(f.rdram, drag)));
    game::set_velocity(f.rdram, f.ctx, f.slot, f.w.speed(), f.w.rise());
    const bool floor = cs::walk(f.rdram, f.ctx, f.o);
    if (floor) {
        f.w.set_rise(0.0f);
    }
    if (recomp::f32_to_f64(f.w.speed()) < recomp::load_f64(f.rdram, stop) && floor) {
        f.o.set_state(next);
    }
}

void critter_state(const Frame& f) {
    switch (f.o.state()) {
        case kCritterRest:
            game::set_animation(f.rdram, f.ctx, f.slot, kStandAnimation);
            // The 60 is added before the mask, so it sets no minimum: the wait is 0 to 127, and a
            // draw of 70 gives 130 & 127 = 2. Both 0 and 1 end the wait on its first frame.
            f.w.set_counter(static_cast<std::int32_t>((game::random_number(f.rdram, f.ctx) + 60) & 0x7F));
            f.o.set_state(kCritterWait);
            break;
        case kCritterWait:
            f.w.set_counter(f.w.counter() - 1);
            if (f.w.counter() <= 0) f.o.set_state(kCritterPick);
            break;
        case kCritterPick: {
            const auto corner = [&](float home) {
                const auto r = static_cast<std::int32_t>(game::random_number(f.rdram, f.ctx));
                // The masked bit is worth 0 or 512, so the result is home - 256 or home + 256. The
                // two separate draws make the target one of four corners around home.
                return home + recomp::s32_to_f32((r & kCornerBit) - kCornerOffset);
            };
            f.w.set_target_x(corner(f.w.home_x()));
            f.w.set_target_z(corner(f.w.home_z()));
            f.w.set_counter(kCritterHops);
            f.o.set_state(kCritterHopStart);
            break;
        }
        case kCritterHopStart: {
            game::set_animation(f.rdram, f.ctx, f.slot, kHopAnimation);
            turn_to_target(f, 3.0f);
            // At up to 16 above the surface level it takes the high, fast hop, above that the
            // short one. With the level at 100, a height of 116 gives rise 10 and speed 8, and 117
            // gives 4 and 4.
            const bool low = f.o.pos(1) <= cs::surface_level(f.rdram) + kLevelAbove;
            f.w.set_rise(low ? kHighHopRise : kLowHopRise);
            f.w.set_speed(low ? kHighHopSpeed : kLowHopSpeed);
            game::play_sound_following(f.rdram, f.ctx, kHopSound, kChannel, f.slot);
            f.o.set_state(kCritterHop);
            break;
        }
        case kCritterHop:
            critter_hop(f);
            break;
        case kCritterSlide:
            slide(f, game::kGuideSlideDrag, game::kGuideSlideStop, kCritterRest);
            break;
        case kCritterTurnSlide:
            slide(f, game::kGuideTurnDrag, game::kGuideTurnStop, kCritterFace);
            break;
        case kCritterFace:
            turn_to_player(f, 16.0f);
            // diff dates from before the turn just made, so the crouch begins a frame after the
            // creature has come to within 5 degrees.
            if (-kFacingWithin < f.diff && f.diff < kFacingWithin) {
                f.w.set_counter(kCrouchFrames);
                f.o.set_state(kCritterCrouch);
            }
            break;
        case kCritterCrouch:
            f.w.set_counter(f.w.counter() - 1);
            if (f.w.counter() <= 0) {
                // One hop only: the leap's landing takes the count to 0 and leads to the slide and
                // the rest, even with the player still near.
                f.w.set_counter(1);
                f.w.set_rise(kLeapRise);
                f.w.set_speed(kLeapSpeed);
                f.o.set_state(kCritterHop);
            }
            break;
        default:
            break;
    }
}

// The guide waits for the player within 150 and takes the next route entry: a plain point is hopped
// to at once, a marked one after a pause, and the end marker ends the walk (false: the frame's end
// step is skipped).
bool watch(const Frame& f) {
    turn_to_player(f, 20.0f);
    if (!(f.dist < kRouteDistance)) {
        return true;
    }
    const std::int32_t n = f.w.next_entry();
    const auto e = route_entry(f.rdram, n);
    if (e) target_entry(f, *e, n);
    else f.w.set_next_entry(n + 1);
    // Tested before the end marker, so an end entry must carry a mark other than plain or it would
    // be hopped to as a point.
    if (e && e->mark() == GuideRouteEntry::kPlain) {
        f.o.set_state(kGuideHopStart);
        return true;
    }
    // A missing entry ends the walk just as the end marker does.
    if (!e || (e->x() == GuideRouteEntry::kEnd && e->z() == GuideRouteEntry::kEnd)) {
        place_window(f.rdram);
        f.o.set_state(kGuideFarewell);
        return false;
    }
    f.w.set_counter(kPauseFrames);
    f.o.set_state(kGuidePause);
    return true;
}

void route_hop_start(const Frame& f) {
    const std::int32_t n = f.w.next_entry();
    game::set_animation(f.rdram, f.ctx, f.slot, kHopAnimation);
    turn_to_target(f, 1.0f);
    // The mark belongs to the point being hopped to, n - 1, and a big jump has fixed values.
    if (mark_of(f.rdram, n - 1) == GuideRouteEntry::kBigJump) {
        f.w.set_speed(kBigJumpSpeed);
        f.w.set_rise(kBigJumpRise);
    } else if (const auto e = route_entry(f.rdram, n)) {
        // Any other hop takes its rise and speed from entry n, the one after the target. Past the
        // table both words keep their last values.
        f.w.set_rise(e->rise());
        f.w.set_speed(e->speed());
    }
    game::play_sound_following(f.rdram, f.ctx, kHopSound, kChannel, f.slot);
    f.o.set_state(kGuideHop);
}

void route_hop(const Frame& f) {
    game::set_velocity(f.rdram, f.ctx, f.slot, f.w.speed(), f.w.rise());
    // Lowered after the velocity is set, so the first frame of a hop uses the full rise.
    f.w.set_rise(f.w.rise() - cs::gravity(f.rdram));
    if (!cs::walk(f.rdram, f.ctx, f.o)) {
        return;
    }
    f.w.set_rise(0.0f);
    // Landed short of the point: hop again toward the same target, with next_entry unchanged.
    if (!(distance_to_target(f) < kRouteDistance)) {
        f.o.set_state(kGuideHopStart);
        return;
    }
    const std::int32_t n = f.w.next_entry();
    // Only a wait mark leads back, through the stop and the stand, to watch, and only watch looks
    // for the player and recognises the end marker. Other points are followed by the next hop
    // without a pause.
    if (mark_of(f.rdram, n - 1) == GuideRouteEntry::kWait) {
        f.w.set_frames(0);
        f.o.set_state(kGuideStop);
        return;
    }
    if (const auto e = route_entry(f.rdram, n)) target_entry(f, *e, n);
    else f.w.set_next_entry(n + 1);
    f.o.set_state(kGuideHopStart);
}

void route_stop(const Frame& f) {
    f.w.set_rise(f.w.rise() - cs::gravity(f.rdram));
    f.w.set_speed(game::times(f.w.speed(), game::kGuideStopDrag.load(f.rdram)));
    game::set_velocity(f.rdram, f.ctx, f.slot, f.w.speed(), f.w.rise());
    const bool floor = cs::walk(f.rdram, f.ctx, f.o);
    if (floor) f.w.set_rise(0.0f);
    // The floor is required as well as the low speed, so a guide that slows down in the air still
    // comes down before it stands.
    if (recomp::f32_to_f64(f.w.speed()) < game::kGuideStopBelow.load(f.rdram) && floor) {
        f.o.set_state(kGuideStand);
    }
}

// The lifting scene, step by step from its first state: the spawn (retried while it fails), the
// camera's glide, the lift until the object falls back below its height, and the settle.
void lift_scene(const Frame& f, const LiftScene& s) {
    std::uint8_t* rdram = f.rdram;
    RegisterContext* ctx = f.ctx;
    const auto light = [&](std::uint32_t n) { return game::GameLight::element(rdram, game::kLightRecords, n); };
    // For the talker, state 405 - 404 gives step 1.
    switch (f.o.state() - s.first_state) {
        case 0: {
            const std::int32_t made = game::spawn_slot(rdram, ctx, s.kind, s.type, {s.spawn[0].get(rdram), s.spawn[1].get(rdram), s.spawn[2].get(rdram), 0.0f, s.spawn_yaw.get(rdram)}, game::ShadowChild::kWithout);
            const auto m = made == -1 ? std::nullopt : obj::slot_object(rdram, made, "func_80049A10");
            // A failed spawn leaves the state alone and is tried again next frame. It comes before
            // the player is suspended and the camera frozen, so a retry holds up neither.
            if (!m) {
                return;
            }
            if (&s == &kTalkerScene) {
                m->set_placement_word(kPropPlacement);
                if (const auto part = obj::object_entry(rdram, *m, kPropPart)) part->set_anim_rotation(0, kPropAngle);
                // The prop's behaviour is set to 0 for the length of the scene, which moves it
                // itself; the last step gives it func_80039254.
                game::set_behaviour(rdram, ctx, made, 0);
            }
            // The suspended player and the frozen camera last until step 3, which must undo both.
            if (f.player) f.player->set_flags(f.player->flags() | obj::kSuspended);
            f.w.set_lifted(made);
            game::CameraState(rdram, game::kCameraState).set_frozen(1);
            f.w.set_counter(kSceneCounter);
            recomp::call<void>(rdram, ctx, func_80025F18, s.eye[0].get(rdram), s.eye[1].get(rdram), s.eye[2].get(rdram),
                               s.target[0].get(rdram), s.target[1].get(rdram), s.target[2].get(rdram), kSceneFrames);
            for (const std::uint32_t n : kDimmedLights) light(n).set_target_brightness(kDimmed);
            f.o.set_state(f.o.state() + 1);
            break;
        }
        case 1:
            f.w.set_counter(f.w.counter() - 1);
            if (f.w.counter() <= 0) {
                f.w.set_rise(kLiftRise);
                f.o.set_state(f.o.state() + 1);
            }
            // Called on each of the 240 frames of the countdown, the last included.
            recomp::call<void>(rdram, ctx, func_80026380);
            break;
        case 2: {
            const auto lifted = obj::slot_object(rdram, f.w.lifted(), "func_80049A10");
            if (!lifted) {
                return;
            }
            // The falling test keeps the scene from ending on the way up, when the object may
            // still be under the stop height. The object makes one more step below in the frame
            // that ends the lift.
            if (lifted->pos(1) < s.stop.get(rdram) && f.w.rise() < 0.0f) {
                f.w.set_counter(kSettleFrames);
                f.o.set_state(f.o.state() + 1);
            }
            // The rise falls before it is added, so the first step up is already less than 5.
            f.w.set_rise(cs::fall(rdram, f.w.rise(), 0.125));
            lifted->set_pos(1, lifted->pos(1) + f.w.rise());
            // Drawn into locals one after another because C++ leaves the order of evaluating call
            // arguments open, and the channels could otherwise swap their draws. A draw of 300
            // under the mask 63 gives 44, under 31 it gives 12.
            const std::uint32_t r1 = game::random_number(rdram, ctx), r2 = game::random_number(rdram, ctx), r3 = game::random_number(rdram, ctx);
            recomp::call<void>(rdram, ctx, func_80022528, kLiftLight, std::uint32_t{game::GameLight::kPoint}, lifted->pos(0),
                               lifted->pos(1), lifted->pos(2), recomp::u32_to_f32(r1 & s.light_masks[0]),
                               recomp::u32_to_f32(r2 & s.light_masks[1]), recomp::u32_to_f32(r3 & s.light_masks[2]));
            break;
        }
        case 3:
            f.w.set_counter(f.w.counter() - 1);
            if (f.w.counter() <= 0) {
                if (&s == &kTalkerScene) {
                    game::set_behaviour(rdram, ctx, f.w.lifted_slot(), game::address_of::func_80039254);
                }
                release_player(f);
                game::CameraState(rdram, game::kCameraState).set_frozen(0);
                recomp::call<void>(rdram, ctx, func_8002263C, kLiftLight);
                // The lights go to the fixed 255, not to a level remembered from before the scene.
                for (const std::uint32_t n : kDimmedLights) light(n).set_target_brightness(kBright);
                f.o.set_state(s.after);
            }
            break;
        default:
            break;
    }
}

// The guide's states; false when the frame's end step is skipped.
bool guide_state(const Frame& f) {
    switch (f.o.state()) {
        case kGuideGreet:
            game::set_animation(f.rdram, f.ctx, f.slot, kStandAnimation);
            f.w.set_frames(0);
            // The route starts at entry 0, and since no later state returns to the greeting, it is
            // walked once.
            f.w.set_next_entry(0);
            if (f.dist < kTalkDistance) {
                place_window(f.rdram);
                f.o.set_state(kGuideSpeak);
            }
            break;
        case kGuideSpeak:
            if (message_done(f, kGreeting)) {
                release_player(f);
                f.o.set_state(kGuideStand);
            }
            break;
        case kGuideStand:
            game::set_animation(f.rdram, f.ctx, f.slot, kStandAnimation);
            f.o.set_state(kGuideWatch);
            break;
        case kGuideWatch:
            // The one state that can skip the end step, so its result is passed on.
            return watch(f);
        case kGuidePause:
            f.w.set_counter(f.w.counter() - 1);
            if (f.w.counter() <= 0) f.o.set_state(kGuideHopStart);
            // Still turns in the frame the pause runs out; the hop start then turns again with
            // divisor 1.
            turn_to_target(f, 20.0f);
            break;
        case kGuideHopStart:
            route_hop_start(f);
            break;
        case kGuideHop:
            route_hop(f);
            break;
        case kGuideStop:
            route_stop(f);
            break;
        case kGuideFarewell:
            if (message_done(f, kFarewell)) {
                // Set before the scene and not cleared again here, so the guide stays intangible
                // once it has said farewell.
                f.o.set_flags(f.o.flags() | cs::kIntangible);
                release_player(f);
                f.o.set_state(kGuideSceneSpawn);
            }
            break;
        case kGuideSceneSpawn:
        case kGuideSceneSpawn + 1:
        case kGuideSceneSpawn + 2:
        case kGuideSceneSpawn + 3:
            lift_scene(f, kGuideScene);
            break;
        // A last state: the guide only keeps turning to the player.
        case kGuideDone:
            turn_to_player(f, 32.0f);
            break;
        default:
            break;
    }
    return true;
}

// Waiting for the player within 200 (then the window is placed and the talk begins).
void wait_for_player(const Frame& f, std::int32_t talk) {
    if (f.dist < kTalkDistance) {
        place_window(f.rdram);
        f.o.set_state(talk);
    }
    turn_to_player(f, 32.0f);
}
void wait_until_away(const Frame& f, std::int32_t wait) {
    // The talk starts under 200 but is rearmed only beyond 250, so a player lingering at 225 does
    // not set off the next message.
    if (f.dist > kLeaveDistance) f.o.set_state(wait);
    turn_to_player(f, 32.0f);
}

void talker_state(const Frame& f) {
    switch (f.o.state()) {
        case kTalkerStart:
        case kChatterStart:
            f.w.set_counter(0);
            f.o.set_flags(f.o.flags() | cs::kIntangible);
            // One step serves both start states: 400 goes to 401 and 450 to 451.
            f.o.set_state(f.o.state() + 1);
            break;
        case kTalkerWait:
            wait_for_player(f, kTalkerSpeak);
            break;
        case kTalkerSpeak:
            // The counter runs from 0 to 5 and picks messages 5 to 10 in turn.
            if (message_done(f, static_cast<std::uint32_t>(f.w.counter()) + kFirstTalk)) {
                release_player(f);
                f.w.set_counter(f.w.counter() + 1);
                // Reads the counter just raised: after the sixth message it is 6 and the scene
                // begins instead of another wait.
                f.o.set_state(f.w.counter() < kTalks ? kTalkerAway : kTalkerSceneSpawn);
            }
            break;
        case kTalkerAway:
            wait_until_away(f, kTalkerWait);
            break;
        case kTalkerSceneSpawn:
        case kTalkerSceneSpawn + 1:
        case kTalkerSceneSpawn + 2:
        case kTalkerSceneSpawn + 3:
            // The scene reuses the counter and leaves it at 0, so the chatter states that follow
            // open with message 11.
            lift_scene(f, kTalkerScene);
            break;
        case kChatterWait:
            wait_for_player(f, kChatterSpeak);
            break;
        case kChatterSpeak:
            // The counter alternates between 0 and 1, giving messages 11 and 12; raised to 2, it
            // goes back to 0 below.
            if (message_done(f, static_cast<std::uint32_t>(f.w.counter()) + kFirstChat)) {
                release_player(f);
                f.w.set_counter(f.w.counter() + 1);
                if (f.w.counter() == kChats) f.w.set_counter(0);
                f.o.set_state(kChatterAway);
            }
            break;
        case kChatterAway:
            wait_until_away(f, kChatterWait);
            break;
        default:
            break;
    }
}

}  // namespace guide_creature
}  // namespace

// Hopping guide creature.
void func_80049A10(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace guide_creature;
    obj::run_behaviour(rdram, ctx, cs::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const std::int32_t p = cs::character_slot(rdram);
        const float dist = game::distance_between(rdram, ctx, slot, p);
        const float heading = recomp::s32_to_f32(game::heading_between(rdram, ctx, slot, p));
        const float diff = game::heading_difference(rdram, ctx, o.rotation(1), heading);
        const Frame f{rdram, ctx, slot, o, GuideCreatureWords(rdram, o.address()), cs::character(rdram, "func_80049A10"), dist, diff};
        bool end_step = true;
        // Read once, so a state set during this frame first runs on the next one.
        const std::int32_t state = o.state();
        if (state == kSetUp) {
            set_up(f);
        } else if (state == kLanding) {
            land(f);
        } else if (state < kGuideGreet) {
            critter_state(f);
        } else if (state < kTalkerStart) {
            end_step = guide_state(f);
        } else {
            talker_state(f);
        }
        // Skipped only in the frame in which the guide finds its route at an end; the frame count
        // and the call below then miss that one frame.
        if (!end_step) {
            return;
        }
        f.w.set_frames(f.w.frames() + 1);
        // The critter is left out of this call; the other roles make it in every state, set-up and
        // landing included.
        if (f.w.role() != kCritter) {
            recomp::call<void>(rdram, ctx, func_80039FDC, slot, kKeepOut);
        }
    });
}

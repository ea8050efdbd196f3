// The final boss, fought in a walled arena: it opens with a camera sweep and a message, then
// attacks in a fixed pattern (its attacks with parts, charge and lunge, the evasion and dive of
// `final_boss_attacks.cpp` and `final_boss_moves.cpp`), staggers at every hit, changes to a
// harder pattern after a mid-fight message once its hit points fall below 150, and at the end of
// them plays its defeat and the game's ending (`final_boss_defeat.cpp`, `final_boss_ending.cpp`).
// Behaviour callback (a0 = slot), game thread only.
#include <array>
#include <cstdint>
#include <optional>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/bosses/ground_bosses.hpp"
#include "creatures/final_boss/final_boss.hpp"
#include "creatures/final_boss/part_steps.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

namespace {
namespace final_boss_frame {

namespace bs = game::boss_steps;
namespace gb = game::ground_bosses;
namespace obj = game::objects;
using namespace game::final_boss;
using game::FinalBoss;
using game::GameObject;

constexpr std::uint32_t kFrameSize = 0x70;
constexpr std::int32_t kStartHitPoints = 300, kSecondPhaseBelow = 150;
constexpr std::int32_t kCompanionHitPoints = 100;
constexpr std::uint32_t kGuardedBits = 0x53F, kCompanionBits = 0x101;
constexpr float kEvadeDistance = 300.0f;
constexpr float kFloor = -49.0f;
constexpr float kArenaHalfWidth = 420.0f, kArenaHalfDepth = 740.0f;
constexpr std::uint32_t kOpeningSound = 167, kSoundChannel = 3;
constexpr std::uint32_t kSecondPhaseMusic = 16;
constexpr std::uint32_t kMidFightMessageNumber = 4;
constexpr std::int32_t kSecondPhase = 100;

// ---- the pattern of attacks ------------------------------------------------------------------------

constexpr std::int32_t kNone = -1;

// One step of the pattern: whether it counts its repeats down before moving on, the attack variant
// it stores and whether it flips the side first, the step after it and the repeats that one starts
// with (kNone: the exhausted count stays), and the attack it starts. A step that starts no attack
// acts in any state; the others act only while the boss stands ready (state 51).
struct PatternStep {
    std::int32_t step;
    bool counts;
    std::int32_t variant;
    bool flips;
    std::int32_t next;
    std::int32_t repeats;
    std::int32_t attack;
};

constexpr PatternStep kPattern[] = {
    // The first phase.
    {0, false, kNone, false, 1, 2, kNone},
    {1, true, 0, true, 2, kNone, kSideAttack},
    {2, false, kNone, false, 3, 2, kCharge},
    {3, true, 1, true, 4, 1, kSideAttack},
    {4, true, 2, false, 5, kNone, kFrontAttack},
    {5, false, kNone, false, 6, 1, kLunge},
    {6, true, 4, false, 0, kNone, kFrontAttack},
    // The second phase, from the mid-fight message on.
    {100, false, kNone, false, 101, 2, kNone},
    {101, true, 0, true, 102, kNone, kSideAttack},
    {102, false, kNone, false, 103, 2, kLunge},
    {103, true, 0, false, 104, kNone, kFrontAttack},
    {104, false, kNone, false, 105, 1, kLunge},
    {105, true, 1, false, 106, 2, kFrontAttack},
    {106, true, 1, true, 107, kNone, kSideAttack},
    {107, false, kNone, false, 108, 2, kLunge},
    {108, true, 2, true, 109, kNone, kSideAttack},
    {109, false, kNone, false, 110, 1, kCharge},
    {110, true, 3, false, 111, kNone, kFrontAttack},
    {111, false, kNone, false, 112, 2, kLunge},
    {112, true, 4, false, 113, 4, kFrontAttack},
    {113, true, 5, false, 100, kNone, kFrontAttack},
};

// Runs the pattern's current step; a step outside the table does nothing (the boss then stands
// ready for good).
void select_attack(const Boss& b) {
    const FinalBoss& w = b.w;
    const PatternStep* row = nullptr;
    for (const PatternStep& p : kPattern) {
        if (p.step == w.pattern_step()) {
            row = &p;
        }
    }
    if (row == nullptr || (row->attack != kNone && b.state() != kReady)) {
        return;
    }
    if (!row->counts) {
        w.set_pattern_step(row->next);
        w.set_pattern_repeats(row->repeats);
    } else {
        w.set_pattern_repeats(w.pattern_repeats() - 1);
        if (row->variant != kNone) {
            w.set_attack_variant(row->variant);
        }
        if (row->flips) {
            w.set_side(1 - w.side());
        }
        if (w.pattern_repeats() < 1) {
            w.set_pattern_step(row->next);
            if (row->repeats != kNone) {
                w.set_pattern_repeats(row->repeats);
            }
        }
    }
    if (row->attack != kNone) {
        b.go(row->attack);
    }
}

// ---- the camera --------------------------------------------------------------------------------------

// Eye x, y, z and target x, y, z.
using CameraPlace = std::array<float, 6>;

// The place the camera eases toward in modes 2 to 4, one per boss slot. It belongs to the boss
// and lives from frame to frame outside the slot's words (which have no room for six floats);
// game thread only.
std::array<CameraPlace, obj::kSlotCount> g_camera_goals{};

constexpr CameraPlace kArenaView = {0.0f, -40.0f, -140.0f, 0.0f, 120.0f, 600.0f};

float camera_value(const game::CameraState& c, std::size_t i) { return i < 3 ? c.eye(i) : c.target(i - 3); }
void set_camera_value(const game::CameraState& c, std::size_t i, float v) {
    if (i < 3) {
        c.set_eye(i, v);
    } else {
        c.set_target(i - 3, v);
    }
}

void follow(const Boss& b) { gb::follow(b.rdram, b.ctx, b.player_slot, b.slot); }

void camera_work(const Boss& b) {
    const FinalBoss& w = b.w;
    const game::CameraState c = b.camera();
    CameraPlace& goal = g_camera_goals[static_cast<std::size_t>(b.slot)];
    std::int32_t mode = w.camera_mode();
    if (mode == kCameraCapture) {
        for (std::size_t i = 0; i < goal.size(); i++) {
            goal[i] = camera_value(c, i);
        }
        mode = kCameraEase;
        w.set_camera_mode(mode);
    } else if (mode == kCameraArena) {
        w.set_camera_ease(game::kFinalBossArenaEase.load(b.rdram));
        goal = kArenaView;
    }
    switch (mode) {
        case kCameraFree:
            bs::hold_camera(b.rdram, false);
            break;
        case kCameraFollow:
            bs::hold_camera(b.rdram, true);
            follow(b);
            break;
        case kCameraCapture:
        case kCameraEase:
        case kCameraArena:
            bs::hold_camera(b.rdram, true);
            for (std::size_t i = 0; i < goal.size(); i++) {
                const float now = camera_value(c, i);
                set_camera_value(c, i, now + (goal[i] - now) * w.camera_ease());
            }
            break;
        case kCameraFollowLow:
            bs::hold_camera(b.rdram, true);
            follow(b);
            c.set_target(1, gb::scene_camera(b.rdram).target_height() - 49.0f);
            break;
        case kCameraPlaced:
            bs::hold_camera(b.rdram, true);
            break;
        default:
            break;
    }
}

// ---- the start and the encounter ------------------------------------------------------------------

// The companion, the boss's weak point, on a circle around it.
void make_companion(const Boss& b) {
    const std::int32_t c = game::spawn_slot(b.rdram, b.ctx, game::kinds::kActors, game::types::kOrb, {0.0f, 0.0f, 0.0f});
    b.w.set_companion_slot(c);
    const auto companion = game::found_object(b.rdram, c, kName);
    if (!companion) {
        return;
    }
    bs::place_around(b.rdram, b.ctx, *companion, b.self, b.self.rotation(1), 50.0f, 90.0f);
    game::set_behaviour(b.rdram, b.ctx, c, game::address_of::func_80063D00);
    game::BossPartOrders(b.rdram, companion->address()).set_boss(b.slot);
    gb::store_hit_points(b.rdram, *companion, kCompanionHitPoints);
    companion->set_word08(kCompanionBits);
    companion->set_flags(companion->flags() | obj::kNeverCulled);
    game::set_scale(b.rdram, b.ctx, c, 0.3f);
    fp::part_frame(b.rdram, b.ctx, c, fp::kNoFrame);
}

void start(const Boss& b) {
    const GameObject& o = b.self;
    const FinalBoss& w = b.w;
    gb::store_hit_points(b.rdram, o, kStartHitPoints);
    w.set_opening_message(bs::progress(b.rdram) >> 14);
    bs::mark_progress(b.rdram, bs::kBossMet);
    for (const std::uint32_t channel : {2u, 3u}) {
        recomp::call(b.rdram, b.ctx, func_8000903C, 0.5f, channel);
    }
    make_companion(b);
    b.suspend_player();
    o.set_anim_mode(2);
    o.set_anim_bank(13);
    o.set_word08(kGuardedBits);
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    w.set_seen_hit_points(o.hit_points());
    w.set_pattern_step(0);
    w.set_pattern_repeats(4);
    w.set_jump_point(0);
    w.set_unknown_0xD0(0);
    o.set_pos(0, game::kFinalBossPointsX.load(b.rdram, 0));
    o.set_pos(1, game::kFinalBossPointsY.load(b.rdram, 0));
    o.set_pos(2, game::kFinalBossPointsZ.load(b.rdram, 0));
    gb::start_follow(b.rdram);
    b.light(0).set_target_brightness(140.0f);
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_velocity(i, 0.0f);
    }
    b.go(kOpening);
    b.light(8).set_target_brightness(100.0f);
}

void to_ready(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    b.go(kReady);
}

// The sweep: the camera swings out and eases toward the arena's view.
void opening(const Boss& b) {
    game::PlayerObject(b.rdram, b.player.address()).set_grounded(1);
    const game::CameraState c = b.camera();
    c.set_eye(0, c.eye(0) - 100.0f);
    c.set_target(0, c.target(0) + 100.0f);
    b.w.set_camera_mode(kCameraArena);
    b.w.set_countdown(120);
    b.go(kOpeningSweep);
}

void opening_sweep(const Boss& b) {
    if (b.run_out()) {
        place_message_window(b.rdram);
        b.go(kOpeningMessage);
    }
}

// A message has been read: the window's settings and the character come back.
void message_read(const Boss& b) {
    game::restore_message_window(b.rdram);
    game::play_sound(b.rdram, b.ctx, kOpeningSound, kSoundChannel);
    b.release_player();
}

void opening_message(const Boss& b) {
    const FinalBoss& w = b.w;
    if (bs::message_open(b.rdram, b.ctx, kMessageGroup, static_cast<std::uint32_t>(w.opening_message()))) {
        return;
    }
    message_read(b);
    w.set_camera_mode(kCameraFollow);
    w.set_camera_ease(game::kFinalBossFollowEase.load(b.rdram));
    b.go(kToReady);
}

void mid_fight_message(const Boss& b) {
    if (bs::message_open(b.rdram, b.ctx, kMessageGroup, kMidFightMessageNumber)) {
        return;
    }
    message_read(b);
    game::play_music(b.rdram, b.ctx, kSecondPhaseMusic, 0);
    b.w.set_pattern_step(kSecondPhase);
    b.go(kToReady);
}

// The message is asked for from the first frame; the boss turns to it once the character stands
// on the arena's floor.
void mid_fight(const Boss& b) {
    if (b.player.pos(1) <= kFloor) {
        game::set_animation(b.rdram, b.ctx, b.slot, 0);
        place_message_window(b.rdram);
        b.go(kMidFightMessage);
    }
    mid_fight_message(b);
}

void stagger(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 6);
    b.w.set_countdown(41);
    b.self.set_pos(1, kFloor);
    b.go(kStaggerWait);
}

void stagger_wait(const Boss& b) {
    if (!b.run_out()) {
        return;
    }
    const std::int32_t hp = b.self.hit_points();
    if (hp < 1) {
        b.go(kDefeat);
    } else if (hp < kSecondPhaseBelow && b.w.pattern_step() < kSecondPhase) {
        b.go(kMidFight);
    } else {
        b.go(kToReady);
    }
}

// ---- the frame -----------------------------------------------------------------------------------------

// The state's work; false when the boss freed its own slot (the frame ends there).
bool run_state(const Boss& b) {
    switch (b.state()) {
        case kStart: start(b); break;
        case kToReady: to_ready(b); break;
        case kReady: break;  // the tail's pattern selector starts the next attack
        case kOpening: opening(b); break;
        case kOpeningSweep: opening_sweep(b); break;
        case kOpeningMessage: opening_message(b); break;
        case kMidFight: mid_fight(b); break;
        case kMidFightMessage: mid_fight_message(b); break;
        case kStagger: stagger(b); break;
        case kStaggerWait: stagger_wait(b); break;
        default:
            if (!run_attack(b) && !run_move(b) && !run_defeat(b)) {
                return run_ending(b) != Ending::kFreed;  // other values do nothing
            }
            break;
    }
    return true;
}

// The common tail: the pattern, the hit check, the evasion during a charge, the camera, the
// arena's walls, and the camera let go while the character has no hit points.
void tail(const Boss& b) {
    const GameObject& o = b.self;
    const FinalBoss& w = b.w;
    select_attack(b);
    if (o.hit_points() != w.seen_hit_points()) {
        b.go(kStagger);
    }
    w.set_seen_hit_points(o.hit_points());
    if (b.state() >= kCharge && b.state() <= kChargeLast &&
        game::nearest_of_kind(b.rdram, b.ctx, game::kinds::kProjectiles, b.slot, kEvadeDistance) != -1) {
        b.go(kEvade);
    }
    camera_work(b);
    if (o.pos(0) < -kArenaHalfWidth) {
        o.set_pos(0, -kArenaHalfWidth);
    } else if (o.pos(0) > kArenaHalfWidth) {
        o.set_pos(0, kArenaHalfWidth);
    }
    if (o.pos(2) < -kArenaHalfDepth) {
        o.set_pos(2, -kArenaHalfDepth);
    } else if (o.pos(2) > kArenaHalfDepth) {
        o.set_pos(2, kArenaHalfDepth);
    }
    if (b.player.hit_points() < 1) {
        bs::hold_camera(b.rdram, false);
    }
}

}  // namespace final_boss_frame
}  // namespace

// The final boss: the heading from the character to it for the camera, one frame of its state,
// then the common tail (left out on the frame on which the ending frees the boss).
void func_8005AF10(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace final_boss_frame;
    obj::run_behaviour(rdram, ctx, kFrameSize, __func__, [&](std::int32_t slot, const GameObject& o) {
        const std::int32_t player_slot = game::stage_objects::character_slot(rdram);
        const auto player = obj::slot_object(rdram, player_slot, kName);
        if (!player) {
            return;
        }
        const Boss b{{rdram, ctx, slot, o, player_slot, *player, 0.0f, func_80056894}, FinalBoss(rdram, o.address())};
        gb::scene_camera(rdram).set_desired_heading(recomp::s32_to_f32(game::heading_between(rdram, ctx, player_slot, slot)));
        if (run_state(b)) {
            tail(b);
        }
    });
}

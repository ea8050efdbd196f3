// The behaviour callbacks of the player characters: each sets its character up on the first frame
// and then hands every frame to its player dispatcher, two of them adding the footstep sounds
// afterwards; a set-up-only variant never hands over. Also the stop of the current character
// before a message or scene (idle pose, callback suspended) and the two button-driven scene
// puppets. Game thread only, inside the object manager's pass.
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;
using game::PlayerObject;

namespace {
namespace characters {

constexpr std::int32_t kSettingUp = 0, kRunning = 1;
constexpr std::int32_t kStartHealth = 250;
constexpr std::int16_t kLoopedAnimation = 2, kFormAnimationMode = 0, kStage2Bank = 6;
constexpr std::uint16_t kWalking = 1, kRunningMode = 2;
constexpr std::uint32_t kSoundChannel = 1;
constexpr float kFormHeight = 19.0f;
// The first character's actions the puppets follow.
constexpr std::uint32_t kActions[4] = {11, 10, 9, 8};
constexpr std::int16_t kPuppetAnimations[4] = {0, 6, 10, 11};
constexpr std::uint8_t kPuppetSequences[4] = {0, 2, 4, 3};
constexpr std::int16_t kPuppetBank = 56;

enum class Kind { kTyped, kStage2, kStage6, kSetUpOnly };

float gravity(std::uint8_t* rdram) { return game::kGravity.load(rdram); }

void set_up(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, Kind kind) {
    const PlayerObject p(rdram, o.address());
    p.set_gravity_step(gravity(rdram));
    o.set_velocity(1, game::divided_by(gravity(rdram), 2.0));
    if (kind != Kind::kTyped) {
        o.set_hit_points(zentorik::cheats::filter_health_store(rdram, o.hit_points_address(), kStartHealth));
    }
    o.set_anim_mode(kind == Kind::kStage6 ? kFormAnimationMode : kLoopedAnimation);
    if (kind == Kind::kTyped) {
        o.set_anim_bank(game::PlayerParams::element(rdram, game::kPlayerParams, o.type()).anim_bank());
    } else if (kind != Kind::kStage6) {
        o.set_anim_bank(kStage2Bank);
    } else {
        game::play_sound(rdram, ctx,
                         static_cast<std::uint32_t>(static_cast<std::int32_t>(game::kStage6StartSound.load(rdram))),
                         kSoundChannel);
        p.set_form_started(1);
        p.set_form_counter(0);
        p.set_form_turn(0.0f);
        p.set_form_height(kFormHeight);
        p.set_form_scale(o.scale(0));
    }
}

// The footstep sound of the walking or running character when its animation reaches a step frame.
void step_sound(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, Kind kind) {
    if (o.anim_countdown() != 0) {
        return;
    }
    if (kind == Kind::kTyped && PlayerObject(rdram, o.address()).grounded() != 1) {
        return;
    }
    const std::uint32_t type = o.type();
    if (type >= game::kStepFrameLists.count()) {
        return;
    }
    const std::uint32_t frames = game::kStepFrameLists.load(rdram, type);
    if (!recomp::console_memory_range_valid(frames, 2)) {
        obj::report_once("character callbacks: a type's step frames lie outside the game's memory");
        return;
    }
    const auto frame = o.anim_frame();
    if (frame != static_cast<std::int8_t>(recomp::load_u8(rdram, frames)) &&
        frame != static_cast<std::int8_t>(recomp::load_u8(rdram, frames + 1))) {
        return;
    }
    const std::uint32_t entry = kind == Kind::kTyped ? type : 0;
    std::uint32_t table = 0;
    if (o.player_mode() == kWalking) {
        table = game::kWalkStepSounds;
    } else if (o.player_mode() == kRunningMode) {
        table = game::kRunStepSounds;
    } else {
        return;
    }
    const std::int32_t sound = recomp::load_s16(rdram, table + 2 * entry);
    game::play_sound(rdram, ctx, static_cast<std::uint32_t>(sound), kSoundChannel);
}

void run(std::uint8_t* rdram, RegisterContext* ctx, Kind kind, RecompiledFunction* dispatcher) {
    const auto [slot_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const std::int32_t slot = obj::slot_argument(slot_word);
    const auto o = obj::slot_object(rdram, slot, "character callback");
    if (!o) {
        return;
    }
    if (o->state() == kSettingUp) {
        set_up(rdram, ctx, *o, kind);
        if (kind == Kind::kSetUpOnly) {
            return;
        }
        o->set_state(kRunning);
    }
    if (o->state() != kRunning || dispatcher == nullptr) {
        return;
    }
    recomp::call<void>(rdram, ctx, dispatcher, static_cast<std::uint32_t>(slot));
    if (kind != Kind::kStage6) {
        step_sound(rdram, ctx, *o, kind);
    }
}

// The index of the last of the puppet actions pressed this frame, or -1.
int pressed_action(std::uint8_t* rdram) {
    const auto input = game::character_input(rdram, 0);
    int chosen = -1;
    for (int i = 0; input && i < 4; i++) {
        if (input->hold(kActions[i]) == 1) {
            chosen = i;
        }
    }
    return chosen;
}

}  // namespace characters
}  // namespace

// The character callback of the ordinary stages: set-up, dispatcher A, the type's step sounds.
void func_8002D250(std::uint8_t* rdram, RegisterContext* ctx) {
    characters::run(rdram, ctx, characters::Kind::kTyped, func_80072A60);
}

// The character callback of the stage-2 form: set-up, dispatcher B, the first type's step sounds.
void func_8002D3FC(std::uint8_t* rdram, RegisterContext* ctx) {
    characters::run(rdram, ctx, characters::Kind::kStage2, func_8007461C);
}

// The character callback of the stage-6 form: set-up with its start sound, then its dispatcher.
void func_8002D518(std::uint8_t* rdram, RegisterContext* ctx) {
    characters::run(rdram, ctx, characters::Kind::kStage6, func_80079180);
}

// Sets a character object up on every frame while it is in state 0, and never hands over.
void func_8002D394(std::uint8_t* rdram, RegisterContext* ctx) {
    characters::run(rdram, ctx, characters::Kind::kSetUpOnly, nullptr);
}

// Stops the current character for a message or scene: returns 1 once it stands in its idle pose
// with its callback suspended, 0 (nothing changed) while it is in the air or in a miss or goal.
void func_80077548(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    const game::PlayState play(rdram, game::kPlayState);
    const auto slot = game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character() & 3).object_slot();
    const auto o = obj::slot_object(rdram, slot, "func_80077548");
    constexpr std::uint16_t kMiss = 11, kGoal = 15;
    if (!o || o->player_mode() == kMiss || o->player_mode() == kGoal) {
        recomp::set_result(ctx, 0);
        return;
    }
    const PlayerObject p(rdram, o->address());
    if (p.grounded() == 0) {
        recomp::set_result(ctx, 0);
        return;
    }
    constexpr std::uint16_t kIdleModes[3] = {0, 12, 16};
    constexpr std::int16_t kIdleAnimations[3] = {0, 13, 18};
    const auto medium = p.medium();
    if (medium >= 0 && medium < 3) {
        o->set_player_mode(kIdleModes[medium]);
        o->set_anim_id(kIdleAnimations[medium]);
    }
    o->set_anim_countdown(0);
    o->set_anim_frame(0);
    p.set_speed_z(0.0f);
    p.set_speed_x(0.0f);
    o->set_flags(o->flags() | obj::kSuspended);
    recomp::set_result(ctx, 1);
}

// The animation puppet of scenes: four actions of the first controller choose its animation.
void func_8002D5F8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    namespace ch = characters;
    const auto o = obj::slot_object(rdram, obj::slot_argument(slot_word), "func_8002D5F8");
    if (!o) {
        return;
    }
    if (o->state() == ch::kSettingUp) {
        o->set_anim_mode(ch::kLoopedAnimation);
        o->set_anim_bank(ch::kPuppetBank);
        o->set_state(ch::kRunning);
    }
    if (o->state() != ch::kRunning) {
        return;
    }
    const int action = ch::pressed_action(rdram);
    const std::int16_t chosen = action < 0 ? o->anim_id() : ch::kPuppetAnimations[action];
    if (chosen != o->anim_id()) {
        o->set_anim_id(chosen);
        o->set_anim_frame(0);
        o->set_anim_countdown(0);
    }
}

// The sequence puppet of scenes: four actions of the first controller choose its animation
// sequence, which the sequencer steps every frame.
void func_8002D6BC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    namespace ch = characters;
    const std::int32_t slot = obj::slot_argument(slot_word);
    const auto o = obj::slot_object(rdram, slot, "func_8002D6BC");
    if (!o) {
        return;
    }
    const PlayerObject p(rdram, o->address());
    constexpr std::uint8_t kRestart = 255;
    if (o->state() == ch::kSettingUp) {
        p.set_anim_step(kRestart);
        p.set_anim_step_countdown(0);
        p.set_anim_sequence(0);
        o->set_state(ch::kRunning);
    } else if (o->state() == ch::kRunning) {
        const int action = ch::pressed_action(rdram);
        const std::uint8_t chosen = action < 0 ? p.anim_sequence() : ch::kPuppetSequences[action];
        if (chosen != p.anim_sequence()) {
            p.set_anim_step(kRestart);
            p.set_anim_step_countdown(0);
            p.set_anim_sequence(chosen);
        }
    }
    recomp::call<void>(rdram, ctx, func_80077164, o->address(), static_cast<std::uint32_t>(slot));
}

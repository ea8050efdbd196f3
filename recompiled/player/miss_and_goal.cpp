// The player's miss sequence (mode 11: the miss animation, its sounds and music, the wait for the
// screen layout, then a life taken or the game over) and goal sequence (mode 15: the goal pose,
// its sound and music, the fade, then the stage's end once the audio has stopped). Lives go
// through the port's lives filter. Game thread only, as mode handlers of the player dispatchers.
#include "player/player_common.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;
using game::GameObject;
using game::PlayerObject;

namespace {
namespace miss_and_goal {

// The sequence steps both sequences share.
enum Step : std::uint8_t { kStart = 0, kPose = 10, kMusic = 20, kLeave = 30, kDone = 40 };
// The miss kinds (+0xCB).
enum Kind : std::uint8_t { kNone = 0, kInWater = 1, kFallenOut = 2, kOnLand = 3 };

constexpr std::uint8_t kCameraClose = 11, kCameraFallen = 9, kCameraGoal = 10, kCameraAfter = 7;
constexpr std::uint32_t kMissMusic = 24, kGoalMusic = 23, kMissLayout = 3, kMusicPlayer = 0, kChannel = 1;
constexpr std::uint32_t kFadedVolume = 20000;
constexpr std::uint16_t kWaterLayoutFrames = 120, kLandLayoutFrames = 100;
constexpr std::uint8_t kLayoutWait = 6;
constexpr std::uint8_t kAfterMiss = 1, kAfterGoal = 2;
constexpr std::uint8_t kDrawOnly = 0x60;
constexpr std::uint32_t kMissLeaveRetraces = 30, kGoalLeaveRetraces = 20;
constexpr std::uint8_t kGoalTimer = 120;
constexpr std::uint8_t kGoalSequence = 4;
constexpr float kFallLimit = -40.0f, kMostSink = 6.0f;
constexpr std::uint32_t kStage2Form = 6;

struct Frame {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    const GameObject& o;
    const PlayerObject& w;
    std::uint32_t type;
};

game::PlayerPlayState play(std::uint8_t* rdram) { return game::PlayerPlayState(rdram, game::kPlayState); }
game::GameState game_state(std::uint8_t* rdram) { return game::GameState(rdram, game::kGameState); }

// The byte of a per-type timer pair (0 the first, 1 the second).
std::uint8_t timer(const Frame& f, std::uint32_t table, std::uint32_t second) {
    return recomp::load_u8(f.rdram, table + 2 * (f.type < pl::kTypes ? f.type : 0) + second);
}

void close_camera(const Frame& f, std::uint8_t mode) {
    const game::CameraState camera(f.rdram, game::kCameraState);
    camera.set_locked(1);
    camera.set_collision(0);
    camera.set_mode(mode);
}

void pose(const Frame& f, std::int16_t animation) {
    f.o.set_anim_countdown(0);
    f.o.set_anim_id(animation);
    f.o.set_anim_frame(0);
}

// The fall of a miss in the air and of the goal reached in the air: gravity down to a limit.
void fall(const Frame& f) {
    if (f.o.velocity(1) >= kFallLimit) {
        f.o.set_velocity(1, f.o.velocity(1) - f.w.gravity_step());
    }
    f.w.set_displacement(1, f.w.displacement(1) + f.o.scale(1) * f.o.velocity(1));
}

// The slow sinking of a miss in water.
void sink(const Frame& f) {
    if (kMostSink > f.w.gravity_step()) {
        f.w.set_gravity_step(f.w.gravity_step() + game::kMissSinkStep.load(f.rdram));
    }
    f.w.set_displacement(1, f.w.displacement(1) + (f.o.velocity(1) - f.w.gravity_step()) * f.o.scale(1));
    f.o.set_velocity(1, game::times(f.o.velocity(1), game::kMissSinkDamping.load(f.rdram)));
}

// Step 20 of a miss: the music of the miss and the screen layout it waits for.
void miss_music(const Frame& f, std::uint16_t layout_frames, bool camera_after, bool faded) {
    if (faded) {
        game::set_music_volume(f.rdram, f.ctx, kFadedVolume, kMusicPlayer);
    }
    game::play_music(f.rdram, f.ctx, kMissMusic, kMusicPlayer);
    if (camera_after) {
        game::CameraState(f.rdram, game::kCameraState).set_mode(kCameraAfter);
    }
    recomp::call<void>(f.rdram, f.ctx, func_8000B120, kMissLayout);
    play(f.rdram).set_layout_duration(layout_frames);
    play(f.rdram).set_layout_wait(kLayoutWait);
    f.w.set_sequence_step(kLeave);
}

// Whether step 20's timer ran out this frame (it counts down every frame of the step).
bool step20_ends(const Frame& f) {
    f.w.set_sequence_timer(static_cast<std::uint8_t>(f.w.sequence_timer() - 1));
    return f.w.sequence_timer() == 0;
}

// Step 30 of a miss: once the layout is done, the stage ends with a life taken or the game over.
void leave_after_miss(const Frame& f) {
    if (play(f.rdram).layout_wait() != 0) {
        return;
    }
    const game::GameState g = game_state(f.rdram);
    g.set_leave_request(1);
    const game::PlayerPlayState p = play(f.rdram);
    g.set_callback_bits(kDrawOnly);
    if (p.lives() != 0) {
        p.set_lives(static_cast<std::uint16_t>(zentorik::cheats::filter_lives_store(p.lives_address(), p.lives() - 1)));
        p.set_stage_result(kAfterMiss);
        g.set_mode_step(1);
    } else {
        g.set_leave_retraces(kMissLeaveRetraces);
        g.set_requested_mode(game::GameState::kModeEnding);
    }
}

void miss(const Frame& f) {
    const std::uint8_t kind = f.w.miss_kind();
    if (kind == kNone) {
        return;
    }
    if (f.w.sequence_step() == kLeave) {
        leave_after_miss(f);
    }
    if (f.w.sequence_step() == kPose) {
        f.w.set_sequence_timer(static_cast<std::uint8_t>(f.w.sequence_timer() - 1));
        if (f.w.sequence_timer() == 0) {
            pl::play_type_sound(f.rdram, f.ctx, game::kMissSounds, f.type, kChannel);
            f.w.set_sequence_step(kMusic);
            f.w.set_sequence_timer(timer(f, game::kMissTimers, 1));
        }
    }
    switch (kind) {
    case kInWater:
        if (f.w.sequence_step() == kStart) {
            pose(f, 17);
            f.w.set_sequence_step(kPose);
            f.w.set_sequence_timer(timer(f, game::kMissTimers, 0));
            close_camera(f, kCameraClose);
        } else if (f.w.sequence_step() == kMusic && step20_ends(f)) {
            miss_music(f, kWaterLayoutFrames, true, false);
        }
        sink(f);
        break;
    case kFallenOut:
        if (f.w.sequence_step() == kStart) {
            close_camera(f, kCameraFallen);
            pl::play_type_sound(f.rdram, f.ctx, game::kFallOutSounds, f.type, kChannel);
            f.w.set_sequence_step(kMusic);
            f.w.set_sequence_timer(timer(f, game::kMissTimers, 1));
        } else if (f.w.sequence_step() == kMusic && step20_ends(f)) {
            miss_music(f, kWaterLayoutFrames, false, false);
        }
        fall(f);
        break;
    case kOnLand:
        if (f.w.sequence_step() == kStart) {
            if (f.w.grounded() != 0) {
                pose(f, 11);
                f.w.set_sequence_step(kPose);
                f.w.set_sequence_timer(timer(f, game::kMissTimers, 0));
                close_camera(f, kCameraClose);
            } else {
                fall(f);
            }
        } else if (f.w.sequence_step() == kMusic && step20_ends(f)) {
            miss_music(f, kLandLayoutFrames, true, true);
        }
        break;
    default:
        break;
    }
}

void goal(const Frame& f) {
    if (f.w.grounded() != 1 && f.w.medium() != 1) {
        fall(f);
        return;
    }
    switch (f.w.sequence_step()) {
    case kStart:
        pose(f, 23);
        pl::start_sequence(f.w, kGoalSequence);
        f.w.set_sequence_step(kPose);
        f.w.set_sequence_timer(timer(f, game::kGoalTimers, 0));
        close_camera(f, kCameraGoal);
        break;
    case kPose:
        f.w.set_sequence_timer(static_cast<std::uint8_t>(f.w.sequence_timer() - 1));
        if (f.w.sequence_timer() == 0) {
            const std::uint32_t voice = f.type == kStage2Form ? play(f.rdram).character_type() : f.type;
            pl::play_type_sound(f.rdram, f.ctx, game::kGoalSounds, voice, kChannel);
            f.w.set_sequence_step(kMusic);
            f.w.set_sequence_timer(timer(f, game::kGoalTimers, 1));
        }
        break;
    case kMusic:
        f.w.set_sequence_timer(static_cast<std::uint8_t>(f.w.sequence_timer() - 1));
        if (f.w.sequence_timer() == 0) {
            game::play_music(f.rdram, f.ctx, kGoalMusic, kMusicPlayer);
            game::CameraState(f.rdram, game::kCameraState).set_mode(kCameraAfter);
            f.w.set_sequence_step(kLeave);
            f.w.set_sequence_timer(kGoalTimer);
        }
        break;
    case kLeave:
        if (f.w.sequence_timer() != 0) {
            f.w.set_sequence_timer(static_cast<std::uint8_t>(f.w.sequence_timer() - 1));
            if (f.w.sequence_timer() == 0) {
                pl::start_stage_end_fade(f.rdram);
            }
        } else if (game::ScreenFade(f.rdram, game::kScreenFade).state() == game::ScreenFade::kFinishedCovered &&
                   recomp::call<std::int32_t>(f.rdram, f.ctx, func_80006924) == 0) {
            f.w.set_sequence_step(kDone);
            const game::GameState g = game_state(f.rdram);
            g.set_leave_request(1);
            play(f.rdram).set_stage_result(kAfterGoal);
            g.set_callback_bits(kDrawOnly);
            g.set_leave_retraces(kGoalLeaveRetraces);
            g.set_mode_step(1);
        }
        break;
    default:  // 40 is final
        break;
    }
}

}  // namespace miss_and_goal
}  // namespace

namespace mg = miss_and_goal;

// Mode 11 of player a0: one frame of the miss sequence of its miss kind.
void func_80073440(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    if (const auto p = pl::player_at(rdram, address, "func_80073440")) {
        mg::miss(mg::Frame{rdram, ctx, p->object, p->words, p->object.type()});
    }
}

// Mode 15 of player a0: one frame of the goal sequence.
void func_800738F4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    if (const auto p = pl::player_at(rdram, address, "func_800738F4")) {
        mg::goal(mg::Frame{rdram, ctx, p->object, p->words, p->object.type()});
    }
}

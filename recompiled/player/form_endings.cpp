// The stage ends of the special forms: the stage-10 form's goal (its sound, the goal music, the
// fade, the hand-over to the game state) and miss (150 frames of sinking, then the miss music and
// the screen layout, then a life taken or the game over), and the end of the stage-6 race (the
// camera, the fade, the hand-over with the next stage chosen by the held actions). Each counts its
// step in +0xBA and its timer in +0xBB. Lives go through the port's lives filter. Game thread
// only, as mode handlers of the forms' dispatchers.
#include "player/player_common.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;
using game::GameObject;
using game::PlayerObject;

namespace {
namespace form_endings {

// The steps of the goal and the race's end.
enum Step : std::uint8_t { kStart = 0, kFade = 10, kMusic = 20, kHandOver = 30, kDone = 40 };

constexpr std::uint8_t kGoalCamera = 7, kMissCamera = 9, kRaceEndCamera = 10;
constexpr std::uint8_t kGoalSoundFrames = 20, kGoalMusicFrames = 120, kRaceEndFrames = 30;
constexpr std::uint8_t kMissFrames = 150;
constexpr std::uint32_t kGoalMusic = 23, kMissMusic = 24, kMissLayout = 3, kMusicPlayer = 0, kChannel = 1;
constexpr std::uint32_t kFadedVolume = 20000;
constexpr std::uint16_t kMissLayoutFrames = 150;
constexpr std::uint8_t kLayoutWait = 6;
constexpr std::int16_t kMissAnimation = 11;
constexpr std::uint8_t kDrawOnly = 0x60;
constexpr std::uint8_t kAfterRace = 0, kAfterMiss = 1, kAfterGoal = 2;
constexpr std::uint32_t kGoalLeaveRetraces = 20, kMissLeaveRetraces = 30;
constexpr float kSinkPerFrame = 4.0f;
// The race's next stage: both actions held on the hand-over frame, or not.
constexpr std::uint32_t kGas = 15, kBrake = 14;
constexpr std::uint16_t kBothHeldStage = 6, kNextStage = 13;

game::PlayerPlayState play(std::uint8_t* rdram) { return game::PlayerPlayState(rdram, game::kPlayState); }
game::GameState game_state(std::uint8_t* rdram) { return game::GameState(rdram, game::kGameState); }

void close_camera(std::uint8_t* rdram, std::uint8_t mode) {
    const game::CameraState camera(rdram, game::kCameraState);
    camera.set_locked(1);
    camera.set_collision(0);
    camera.set_mode(mode);
}

// Whether the sequence's timer ran out this frame.
bool timer_ends(const PlayerObject& w) {
    w.set_sequence_timer(static_cast<std::uint8_t>(w.sequence_timer() - 1));
    return w.sequence_timer() == 0;
}

// Whether the stage may be handed over: the fade has covered the screen and, asked on this frame,
// every music player and sound channel has stopped.
bool may_hand_over(std::uint8_t* rdram, RegisterContext* ctx) {
    return game::ScreenFade(rdram, game::kScreenFade).state() == game::ScreenFade::kFinishedCovered &&
           recomp::call<std::int32_t>(rdram, ctx, func_80006924) == 0;
}

// The game state's side of a hand-over after the goal or the race.
void hand_over(std::uint8_t* rdram, std::uint8_t result) {
    const game::GameState g = game_state(rdram);
    g.set_leave_request(1);
    play(rdram).set_stage_result(result);
    g.set_callback_bits(kDrawOnly);
    g.set_leave_retraces(kGoalLeaveRetraces);
    g.set_mode_step(1);
}

void goal(std::uint8_t* rdram, RegisterContext* ctx, const PlayerObject& w) {
    switch (w.sequence_step()) {
    case kStart:
        pl::play_type_sound(rdram, ctx, game::kGoalSounds, play(rdram).character_type(), kChannel);
        w.set_sequence_timer(kGoalSoundFrames);
        w.set_sequence_step(kMusic);
        break;
    case kMusic:
        if (timer_ends(w)) {
            game::play_music(rdram, ctx, kGoalMusic, kMusicPlayer);
            close_camera(rdram, kGoalCamera);
            w.set_sequence_timer(kGoalMusicFrames);
            w.set_sequence_step(kFade);
        }
        break;
    case kFade:
        if (timer_ends(w)) {
            pl::start_stage_end_fade(rdram);
            w.set_sequence_step(kHandOver);
        }
        break;
    case kHandOver:
        if (may_hand_over(rdram, ctx)) {
            hand_over(rdram, kAfterGoal);
            w.set_sequence_step(kDone);
        }
        break;
    default:  // 40 and any other step do nothing
        break;
    }
}

void miss(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const PlayerObject& w) {
    const std::uint8_t s = w.sequence_step();
    if (s == 0) {
        close_camera(rdram, kMissCamera);
        o.set_anim_countdown(0);
        o.set_anim_id(kMissAnimation);
        o.set_anim_frame(0);
        pl::play_type_sound(rdram, ctx, game::kFallOutSounds, play(rdram).character_type(), kChannel);
        w.set_sequence_step(1);
    } else if (s <= kMissFrames) {
        w.set_sequence_step(static_cast<std::uint8_t>(s + 1));
        if (s == kMissFrames) {
            game::set_music_volume(rdram, ctx, kFadedVolume, kMusicPlayer);
            game::play_music(rdram, ctx, kMissMusic, kMusicPlayer);
            recomp::call<void>(rdram, ctx, func_8000B120, kMissLayout);
            play(rdram).set_layout_duration(kMissLayoutFrames);
            play(rdram).set_layout_wait(kLayoutWait);
        }
    } else if (play(rdram).layout_wait() == 0) {
        const game::GameState g = game_state(rdram);
        const game::PlayerPlayState p = play(rdram);
        g.set_leave_request(1);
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
    o.set_pos(1, o.pos(1) - kSinkPerFrame);
}

void race_end(std::uint8_t* rdram, RegisterContext* ctx, const PlayerObject& w) {
    switch (w.sequence_step()) {
    case kStart:
        w.set_sequence_timer(kRaceEndFrames);
        close_camera(rdram, kRaceEndCamera);
        w.set_sequence_step(kMusic);
        break;
    case kMusic:
        if (timer_ends(w)) {
            pl::start_stage_end_fade(rdram);
            w.set_sequence_step(kHandOver);
        }
        break;
    case kHandOver:
        if (may_hand_over(rdram, ctx)) {
            hand_over(rdram, kAfterRace);
            const std::uint32_t c = play(rdram).current_character();
            const bool both = pl::hold(rdram, c, kGas) != 0 && pl::hold(rdram, c, kBrake) != 0;
            game::PlayState(rdram, game::kPlayState).set_next_stage(both ? kBothHeldStage : kNextStage);
            w.set_sequence_step(kFade);
        }
        break;
    default:  // 10 is final
        break;
    }
}

}  // namespace form_endings
}  // namespace

namespace fe = form_endings;

// Mode 15 of the stage-10 form (a0): one frame of its goal sequence.
void func_800781E0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    if (const auto p = pl::player_at(rdram, address, "func_800781E0")) {
        fe::goal(rdram, ctx, p->words);
    }
}

// Mode 11 of the stage-10 form (a0): one frame of its miss sequence.
void func_8007835C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    if (const auto p = pl::player_at(rdram, address, "func_8007835C")) {
        fe::miss(rdram, ctx, p->object, p->words);
    }
}

// Mode 15 of the stage-6 racing form (a0): one frame of the race's end.
void func_8007928C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    if (const auto p = pl::player_at(rdram, address, "func_8007928C")) {
        fe::race_end(rdram, ctx, p->words);
    }
}

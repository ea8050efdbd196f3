// Two invisible stage objects of the final stages. The block loader starts the stage's music,
// loads a block of game data from the ROM and then places one object. The sound-and-fall
// controller plays a sound at random pauses on two sound channels, each on its own timer, and
// sends the game out of the stage with a fade when the character falls below -200. Behaviour
// callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/final_boss/stage_exit.hpp"
#include "events/event_scene.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

namespace {
namespace stage_controllers {

namespace so = game::stage_objects;
using game::BlockLoader;
using game::GameObject;
using game::ScreenFade;
using game::StageSoundTimers;

constexpr std::uint32_t kLoaderFrameSize = 0x28, kControllerFrameSize = 0x20;

// ---- the block loader -------------------------------------------------------------------------------

constexpr std::uint32_t kLoaderMusic = 16;
constexpr std::uint32_t kBlockRom = 0x3C0550, kBlockBytes = 0xCF60;  // the stage's extra data block in ROM
constexpr std::uint32_t kPlacedXBits = 0xC1002087;  // -8.00794, the game's own constant

enum LoaderState : std::int32_t { kLoad = 0, kPlace = 1, kLoaded = 2 };

void load(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const BlockLoader& w) {
    game::play_music(rdram, ctx, kLoaderMusic, 0);
    game::kRomLoadSize.store(rdram, kBlockBytes);
    game::kRomLoadDestination.store(rdram, game::kSceneExtraData);
    recomp::call(rdram, ctx, func_800111F0, kBlockRom, game::kSceneExtraData.address, kBlockBytes);
    w.set_loaded(1);
    w.set_placed_slot(-1);
    o.set_state(kPlace);
}

// Tries every frame until the object is placed.
void place(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const BlockLoader& w) {
    const std::int32_t s = game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kPlacedFigure, {recomp::bits_float(kPlacedXBits), -49.0f, game::kBlockLoaderObjectZ.load(rdram), 0.0f, 180.0f});
    w.set_placed_slot(s);
    if (s != -1) {
        o.set_state(kLoaded);
    }
}

// ---- the sound-and-fall controller ---------------------------------------------------------------------

constexpr std::uint32_t kTimerSound = 2;
constexpr std::uint32_t kTimerChannels[2] = {4, 5};
constexpr std::uint32_t kModeMask = 7;
constexpr float kFallHeight = -200.0f;
constexpr std::uint16_t kWhiteFade = 0xFFFF;
constexpr std::uint32_t kFadeFrames = 20;
constexpr std::uint16_t kFallStage = 13;

enum ControllerState : std::int32_t { kStart = 0, kListen = 1, kFallFade = 2, kDone = 3 };

// The pause, in frames counted after the sound, of a timer's mode (modes from 5 up share one).
std::int32_t pause(std::uint32_t timer, std::uint32_t mode) {
    switch (mode) {
        case 1: return 401;
        case 2: return 351;
        case 3: return 321;
        case 4: return 301;
        default: return timer == 0 ? 431 : 351;
    }
}

// Mode 0 plays the sound and draws the next pause; any other counts the pause out, then returns
// to mode 0 (the sound plays in the frame after).
void run_timer(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t timer) {
    const StageSoundTimers t(rdram, game::kStageSoundTimers);
    const std::uint32_t mode = t.mode(timer);
    if (mode == 0) {
        game::play_sound(rdram, ctx, kTimerSound, kTimerChannels[timer]);
        t.set_mode(timer, game::random_number(rdram, ctx) & kModeMask);
        t.set_count(timer, 0);
    } else if (t.count(timer) < pause(timer, mode)) {
        t.set_count(timer, t.count(timer) + 1);
    } else {
        t.set_mode(timer, 0);
    }
}

// The character below the fall height starts the fade (a character record that names no slot
// leaves it unchecked, reported once); the timers run in either case.
void listen(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    const auto character = so::character(rdram, "func_80065230");
    if (character && character->pos(1) < kFallHeight) {
        game::events::start_coloured_fade(rdram, kWhiteFade, ScreenFade::kTowardsCovered, kFadeFrames);
        o.set_state(kFallFade);
    }
    run_timer(rdram, ctx, 0);
    run_timer(rdram, ctx, 1);
}

void fall_fade(std::uint8_t* rdram, const GameObject& o) {
    if (!game::events::fade_covered(rdram)) {
        return;
    }
    game::final_stage::leave_stage(rdram, kFallStage);
    game::PlayState(rdram, game::kPlayState).set_alternative_start(1);
    o.set_state(kDone);
}

}  // namespace stage_controllers
}  // namespace

// The block loader: the music and the block in its first frame, the object from its second on;
// returns 1 once the block is loaded (the object manager does not use the result).
void func_80064FF0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_controllers;
    std::int32_t result = 0;
    game::objects::run_behaviour(rdram, ctx, kLoaderFrameSize, __func__, [&](std::int32_t, const GameObject& o) {
        const BlockLoader w(rdram, o.address());
        switch (o.state()) {
            case kLoad: load(rdram, ctx, o, w); break;
            case kPlace: place(rdram, ctx, o, w); break;
            default: break;
        }
        result = w.loaded();
    });
    recomp::set_result(ctx, result);
}

// The sound-and-fall controller: one frame of its state.
void func_80065230(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_controllers;
    game::objects::run_behaviour(rdram, ctx, kControllerFrameSize, __func__, [&](std::int32_t, const GameObject& o) {
        switch (o.state()) {
            case kStart: {
                const StageSoundTimers t(rdram, game::kStageSoundTimers);
                t.set_mode(1, 0);
                t.set_mode(0, 0);
                o.set_state(kListen);
                break;
            }
            case kListen: listen(rdram, ctx, o); break;
            case kFallFade: fall_fade(rdram, o); break;
            default: break;
        }
    });
}

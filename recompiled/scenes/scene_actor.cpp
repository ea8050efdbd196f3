// The scene actor's entry: on its first frame it installs the scene function of the current mode
// (the attract sequence's modes 99 to 140 and the title, 100). With it the services every scene
// function shares. Game thread only, inside the object manager's frame pass.
#include "scenes/scene_actor.hpp"

#include <cstdint>
#include <optional>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/character_input.hpp"
#include "shared/game_division.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace game::scenes {

// The request state is written after direction and duration, so it stands with its own settings.
// The colour is not touched here.
void start_fade(std::uint8_t* rdram, std::uint8_t direction, std::uint32_t frames) {
    const ScreenFade f = fade(rdram);
    f.set_direction(direction);
    f.set_duration(frames);
    f.set_state(ScreenFade::kStartRequested);
}

// The colour is chosen before the fade is requested, and a duration of one frame makes the cover
// as good as immediate.
void darken_at_once(std::uint8_t* rdram) {
    fade(rdram).set_colour(kDark);
    start_fade(rdram, ScreenFade::kTowardsCovered, 1);
}

void set_scene_fog(std::uint8_t* rdram) {
    const FrameFog fog(rdram, kFrameFog);
    fog.set_fog_min(975);
    fog.set_fog_max(1000);
    const std::int32_t colour[4] = {201, 194, 217, 255};
    for (std::uint32_t i = 0; i < 4; i++) {
        fog.set_fog_colour(i, colour[i]);
    }
}

// Only the request is posted here; the current mode is not changed. Callers therefore need a state
// of their own to sit in until the change happens.
void request_mode(std::uint8_t* rdram, std::int16_t mode) {
    const GameState state = game_state(rdram);
    state.set_leave_request(1);
    state.set_leave_retraces(20);
    state.set_requested_mode(mode);
}

// Only the low byte of the character number is used. Missing input reads as 0, which a caller
// cannot tell from an action that is not held.
std::int32_t hold_counter(std::uint8_t* rdram, std::uint32_t character, std::uint32_t action) {
    const auto input = game::character_input(rdram, character & 0xFF);
    return input ? input->hold(action) : 0;
}

// The slot is narrowed to 16 bits with its sign kept, so -1 stays -1. The result is empty when no
// object is found, and callers must test it.
std::optional<GameObject> object_of(std::uint8_t* rdram, std::int32_t slot, const char* function) {
    return objects::slot_object(rdram, static_cast<std::int16_t>(slot), function);
}

// Creates a separate object that handles skipping the scene, then fills in its settings from the
// setup and the scene's own slot.
void spawn_skip_object(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t own_slot, const SkipSetup& setup) {
    const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kSceneHelper, {});
    const auto skip = object_of(rdram, slot, "scene actor: skip object");
    if (!skip) {
        return;  // no room for it: the scene plays without a skip
    }
    game::set_behaviour(rdram, ctx, slot, address_of::func_80028024);
    // SkipObject is a view at the spawned object's own address, so the setters below write
    // straight into that object.
    const SkipObject words(rdram, skip->address());
    words.set_action(kSkipAction);
    words.set_next_mode(static_cast<std::uint32_t>(kTitleMode));
    // The flags are merged, so bits the object already has stay set.
    words.set_skip_flags(words.skip_flags() | setup.flags);
    words.set_music_a(0);
    // Without a second entry, channel_a, music_b and channel_b are not written and keep whatever
    // the object held after spawning.
    if (setup.has_second) {
        words.set_channel_a(setup.channel_a);
    }
    words.set_fade_out(setup.fade_out);
    words.set_fade_length(1);
    words.set_freed_slot(static_cast<std::uint32_t>(own_slot));
    words.set_destination(-1);
    if (setup.has_second) {
        words.set_music_b(setup.music_b);
        words.set_channel_b(setup.channel_b);
    }
}

// The size and destination words are stored before the call and repeat the values passed to it, so
// the two must stay in step. The length is passed on unchecked: the caller must give one that fits
// the room at kSceneExtraData.
void read_scene_block(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t rom, std::uint32_t length) {
    kRomLoadSize.store(rdram, length);
    kRomLoadDestination.store(rdram, kSceneExtraData);
    recomp::call<void>(rdram, ctx, func_800111F0, rom, kSceneExtraData.address, length);
}

void advance_angle(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t angle_address, float step) {
    recomp::call<void>(rdram, ctx, func_80028460, angle_address, step);
}

// State 100 is set last, once the cover has been requested and the scene's block read, so the next
// state starts with both done.
void open_scene(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, std::uint32_t rom, std::uint32_t length) {
    constexpr std::uint32_t kClearedWord = 9;  // +0xC4
    self.set_vars(kClearedWord, 0);
    darken_at_once(rdram);
    read_scene_block(rdram, ctx, rom, length);
    self.set_state(100);
}

// Meant to be called repeatedly while a fade runs: it does nothing until the screen is fully
// covered. A fade towards covered must have been started earlier, or the scene never gets past
// this point.
void close_scene(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    if (fade(rdram).state() != ScreenFade::kFinishedCovered) {
        return;
    }
    game::stop_sound(rdram, ctx, 5u);
    game::stop_sound(rdram, ctx, 2u);
    // The bit is added to the current value, so other draw-skip bits survive.
    play(rdram).set_draw_skip(play(rdram).draw_skip() | PlayState::kSkipBackground);
    self.set_state(kRequestNext);
}

// Moving to the waiting state keeps the request from being posted again on the following frames.
void request_next(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, std::int16_t mode, bool stop_music) {
    request_mode(rdram, mode);
    if (stop_music) {
        game::stop_music(rdram, ctx, 0u);
    }
    self.set_state(kWaitForMode);
}

// The level is handed over by address rather than by value. Only the upward ramp is given a
// ceiling; the downward call passes no limit.
void ramp_sound(std::uint8_t* rdram, RegisterContext* ctx, bool up, std::uint32_t level_address, float step,
                std::uint32_t channel) {
    constexpr std::int32_t kCeiling = 7;
    if (up) {
        recomp::call<void>(rdram, ctx, func_80028320, kCeiling, level_address, step, channel);
    } else {
        recomp::call<void>(rdram, ctx, func_800283A4, level_address, step, channel);
    }
}

// Plays the sound on the hits-th lucky roll instead of on each one. Behaviour word 1 holds the
// count between calls, so a scene using this must not keep anything else there.
void random_sound(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, std::int32_t hits, std::uint32_t sound) {
    constexpr std::uint32_t kHitsWord = 1, kThreshold = 91;  // +0xA4
    const auto r = game::random_number(rdram, ctx);
    // Remainders 91 to 99 pass, about 9 calls in 100. With hits at 3, the sound comes about once
    // in 33 calls on average.
    if (game::console_remainder_u32(r, 100) < kThreshold) {
        return;
    }
    const auto count = static_cast<std::int32_t>(self.vars(kHitsWord)) + 1;
    self.set_vars(kHitsWord, static_cast<std::uint32_t>(count));
    // The test is for equality, so hits must be at least 1; a count already past it would go on
    // rising without a sound.
    if (count == hits) {
        game::play_sound(rdram, ctx, sound, 5u);
        self.set_vars(kHitsWord, 0);
    }
}

void set_lights(std::uint8_t* rdram, float level) {
    for (std::uint32_t n = 0; n < kLightRecords.count(); n++) {
        GameLight::element(rdram, kLightRecords, n).set_brightness(level);
    }
}

}  // namespace game::scenes

namespace {
namespace scene_entry {

// A state value outside scene_of_state's table; the entry checks for it first and asks for the
// title mode.
constexpr std::int32_t kTitleRequest = 600;

// The scene function of each mode, none for a mode outside the table.
std::uint32_t scene_of_mode(std::int16_t mode) {
    // A return of 0 means no scene, and the entry then installs nothing.
    switch (mode) {
        case 99: return game::address_of::func_800315E4;
        case 110: return game::address_of::func_80032688;
        case 120: return game::address_of::func_80032F3C;
        case 130: return game::address_of::func_80033BD0;
        case 140: return game::address_of::func_8003435C;
        case 100: return game::address_of::func_80035CE0;
        default: return 0;
    }
}

// The scene functions states 100 to 500 restart.
std::uint32_t scene_of_state(std::int32_t state) {
    // The same five functions as modes 99 to 140, in the same order: state 300 restarts the scene
    // of mode 120. The title's function has no state here.
    switch (state) {
        case 100: return game::address_of::func_800315E4;
        case 200: return game::address_of::func_80032688;
        case 300: return game::address_of::func_80032F3C;
        case 400: return game::address_of::func_80033BD0;
        case 500: return game::address_of::func_8003435C;
        default: return 0;
    }
}

}  // namespace scene_entry
}  // namespace

// The scene actor's entry: installs the current mode's scene function, or requests the title.
void func_80031420(std::uint8_t* rdram, RegisterContext* ctx) {
    namespace scenes = game::scenes;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const std::int32_t slot = game::objects::slot_argument(a0);
    const auto self = game::objects::slot_object(rdram, slot, __func__);
    if (!self) {
        return;
    }
    const std::int32_t state = self->state();
    std::uint32_t scene = 0;
    // The current mode matters only in state 0. Any other state names a scene to restart or asks
    // for the title.
    if (state == 0) {
        scene = scene_entry::scene_of_mode(scenes::game_state(rdram).current_mode());
    } else if (state == scene_entry::kTitleRequest) {
        scenes::request_mode(rdram, scenes::kTitleMode);
        game::stop_music(rdram, ctx, 0u);
        // Back in state 0, the next run of this entry goes by the current mode again.
        self->set_state(0);
        return;
    } else {
        scene = scene_entry::scene_of_state(state);
    }
    // The installed function begins from state 0, not from the number that selected it. With no
    // match, both behaviour and state are left alone, so the entry makes the same check on its
    // next run.
    if (scene != 0) {
        game::set_behaviour(rdram, ctx, slot, scene);
        self->set_state(0);
    }
}

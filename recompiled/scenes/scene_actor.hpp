#pragma once

#include <cstdint>
#include <optional>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/scenes_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

// What the scene functions of the attract sequence and the title share: their common states, the
// screen fade, mode requests, spawns whose slots are checked before anything is written through
// them, the skip object and the scene data block. Game thread only, inside the object manager's
// frame pass.
namespace game::scenes {

inline constexpr std::int32_t kRequestNext = 9999;  // asks for the next mode
inline constexpr std::int32_t kWaitForMode = 7777;  // nothing more until the mode changes

inline constexpr std::int32_t kSkipAction = 12;
inline constexpr std::int16_t kTitleMode = 100;
inline constexpr std::uint16_t kDark = 1, kWhite = 0xFFFF;  // clear and fade colours (RGBA 5551)
inline constexpr float kLightAngle = 330.0f;

// A model a scene places: its type, place and uniform scale.
struct Model {
    std::uint32_t type;
    Point at;
    float scale;
};
// The seven kind-1 models that stand around the main one in the viewer scenes (the logo scene's
// model viewer and mode 110).
inline constexpr Model kSurroundingModels[7] = {
    {374, {0.0f, 170.0f, -80.0f}, 2.0f},    {374, {-100.0f, 150.0f, -90.0f}, 2.0f},
    {375, {-220.0f, 160.0f, -100.0f}, 2.0f}, {376, {200.0f, 100.0f, -110.0f}, 2.0f},
    {377, {100.0f, 150.0f, -120.0f}, 2.0f},  {376, {-150.0f, 100.0f, -110.0f}, 1.5f},
    {377, {150.0f, 80.0f, -110.0f}, 1.5f},
};

inline SceneActorVars vars(std::uint8_t* rdram) { return SceneActorVars(rdram, kSceneActorVars); }
inline ScreenFade fade(std::uint8_t* rdram) { return ScreenFade(rdram, kScreenFade); }
inline CameraState camera(std::uint8_t* rdram) { return CameraState(rdram, kCameraState); }
inline PlayState play(std::uint8_t* rdram) { return PlayState(rdram, kPlayState); }
inline GameState game_state(std::uint8_t* rdram) { return GameState(rdram, kGameState); }

// Starts a fade towards covered (2) or clear (1) of the length in frames.
void start_fade(std::uint8_t* rdram, std::uint8_t direction, std::uint32_t frames);
// Dark screen at once: colour 1, covered in one frame.
void darken_at_once(std::uint8_t* rdram);
inline void set_clear_colour(std::uint8_t* rdram, std::uint16_t colour) {
    FrameFog(rdram, kFrameFog).set_clear_colour(colour);
}
// Fog near and far and the fog colour of the scenes.
void set_scene_fog(std::uint8_t* rdram);

// Asks the game loop for a mode: leave request 1, 20 retraces, the mode.
void request_mode(std::uint8_t* rdram, std::int16_t mode);

// The hold counter of an action of a character's input (1 on the first frame of a press).
std::int32_t hold_counter(std::uint8_t* rdram, std::uint32_t character, std::uint32_t action);
inline bool pressed(std::uint8_t* rdram, std::uint32_t character, std::uint32_t action) {
    return hold_counter(rdram, character, action) == 1;
}

// The object of a slot the scene took from a spawn or from its variables; nothing for a failed
// spawn's -1 or any value outside the 256 slots, and the scene then leaves that object's part out.
std::optional<GameObject> object_of(std::uint8_t* rdram, std::int32_t slot, const char* function);

// The skip object's parameters that differ between the scenes.
struct SkipSetup {
    std::uint32_t flags = 0;
    std::uint32_t channel_a = 0;
    std::uint32_t fade_out = 0;
    std::uint32_t music_b = 0;
    std::uint32_t channel_b = 0;
    bool has_second = false;  // modes 110-140 also write the second player and channel
};
// Spawns the skip object (kind 8, type 482 at the origin) that ends the scene on action 12 with a
// request for the title and frees the scene actor.
void spawn_skip_object(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t own_slot, const SkipSetup& setup);

// Reads a block of the ROM into the scene data block, recording destination and length first.
void read_scene_block(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t rom, std::uint32_t length);

// Adds a step to an angle with its wrap (the scene actor's angle routine).
void advance_angle(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t angle_address, float step);

// State 0 of the scenes of modes 110 to 130: +0xC4 cleared, the screen dark at once, the scene data
// block read; the scene goes on to its set-up, state 100.
void open_scene(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, std::uint32_t rom, std::uint32_t length);
// Their last closing state: once the fade out is over, sound channels 5 and 2 stop, the background
// is left out and the scene goes on to state 9999.
void close_scene(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self);
// State 9999: the request for the next mode (music player 0 stopped when asked), then state 7777.
void request_next(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, std::int16_t mode, bool stop_music);
// A step of a sound-level ramp (the level's address and step in the scene variables) up to 7 or down.
void ramp_sound(std::uint8_t* rdram, RegisterContext* ctx, bool up, std::uint32_t level_address, float step,
                std::uint32_t channel);

// The random sound of modes 120 and 130: a random value whose remainder by 100 is 91 or more counts
// a hit in the actor's +0xA4; the hit that reaches the count plays the sound on channel 5.
void random_sound(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, std::int32_t hits, std::uint32_t sound);

// The light level of the scene: the brightness of the nine light records.
void set_lights(std::uint8_t* rdram, float level);

}  // namespace game::scenes

#pragma once

#include <cstdint>

#include "recomp/register_context.hpp"

// The game side of the port's hooks that compiled game functions call: what they do to RDRAM,
// over the game's records and symbols. What the user asked for (a reset, autosave on or off)
// is the front-end's policy, installed once at start with install_hook_policy. Each hook takes
// the RDRAM base first and changes no game register that its caller relies on.
namespace zentorik::game_hooks {

// The free camera's settings as the front-end holds them (single atomic values there).
struct CameraSettings {
    bool enabled = false;
    float stick_speed = 120.0f;       // degrees per second, 30..360
    float mouse_sensitivity = 0.15f;  // degrees per accumulated mouse unit, 0.02..1.0
    bool invert_x = false;
    bool invert_y = false;
    std::uint32_t change_counter = 0;  // counts the changes of `enabled`
};

// The camera controls of the frames since the camera last took them: the latest stick and zoom
// deflections (-1..1) and the summed mouse motion and wheel steps.
struct CameraInput {
    float stick_x = 0, stick_y = 0, mouse_x = 0, mouse_y = 0, zoom = 0, wheel = 0;
};

// The front-end's side of the hooks. Every entry may be null (no reset is ever requested,
// autosave is off, nothing to be told). Entries are called on game threads (the scheduler and the
// game loop) and must not block; the front-end backs them with single atomic values, the camera
// input with one short-held mutex.
struct HookPolicy {
    bool (*reset_requested)() = nullptr;      // the PC menu asked for a game reset
    void (*clear_reset_request)() = nullptr;  // called once the reset is under way
    bool (*autosave_enabled)() = nullptr;     // the "autosave" setting
    void (*stamp_autosave)() = nullptr;       // an autosave reached the EEPROM: show the overlay
    void (*reset_localization)(std::uint8_t* rdram) = nullptr;  // forget the translations' per-game state
    std::uint32_t (*cheat_flags)() = nullptr;  // the cheats switched on (bits of cheat_hooks.hpp)
    // The tracked race started or ended: whether it is under way, and whether its torpedo cheat
    // is latched (game threads).
    void (*race_changed)(bool under_way, bool torpedo_latched) = nullptr;
    // Frame lights: publishes the light records (lights: their bytes in RDRAM's host word order)
    // of the frame just built in slot, with that list's physical start and end (game-loop thread).
    void (*publish_frame_lights)(std::uint32_t slot, std::uint32_t list_start, std::uint32_t list_end,
                                 const std::uint8_t* lights) = nullptr;
    // The renderer's logical screen width in pixels (320 at 4:3; null: 320).
    float (*logical_width)() = nullptr;
    // The draw-distance factors of the settings (null: 1 for objects, 5 for character detail).
    float (*object_distance_factor)() = nullptr;
    float (*character_lod_factor)() = nullptr;
    // The free camera (null: disabled): its settings; the gate's outcome with its stamp in
    // milliseconds of n64os::host_clock (a closed gate also clears the input); taking the input
    // (the mouse motion and wheel are zeroed, stick and zoom stay); clearing it.
    CameraSettings (*camera_settings)() = nullptr;
    void (*set_camera_gate)(bool allowed, std::int64_t stamp_ms) = nullptr;
    CameraInput (*take_camera_input)() = nullptr;
    void (*clear_camera_input)() = nullptr;
};

// Installs the front-end's policy. Call at start (or in a test) while no game thread runs.
void install_hook_policy(const HookPolicy& policy);
// The installed policy, for the hooks of the other files of this folder.
const HookPolicy& hook_policy();

// The runtime's reset barrier (the Gfx Thread, while no game thread runs): forgets the per-game
// state of the hooks, in this order: the wide-screen backgrounds, the draw distance and model
// pool, the free camera, the cheats' race.
void reset_port_state();

// Scheduler thread, at the end of every task completion: when a game reset has been requested,
// clears the request, restarts the autosave's tracking, resets the localization, prints a line and
// triggers the soft reset (which does not return here). Otherwise returns 0 at once and changes no
// RDRAM word.
std::uint32_t soft_reset_after_frame(std::uint8_t* rdram, RegisterContext* ctx);

// Scheduler thread, after a task completion for which soft_reset_after_frame returned 0: while
// autosave is on, writes the current save slot's record to EEPROM once progress bits have been
// gained while that slot stayed selected. Bits present when the tracking (re)starts never save;
// a failed or postponed write (the game's own save busy) is tried again on the next call.
void autosave_after_frame(std::uint8_t* rdram, RegisterContext* ctx);

}  // namespace zentorik::game_hooks

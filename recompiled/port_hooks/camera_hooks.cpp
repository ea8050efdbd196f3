/*
 * Replaces the game's camera with an orbit around the player while a gate is open. Each camera
 * update tests the gate, continues or re-seats the orbit in g_orbit, applies the collected input
 * and then shortens the eye's distance by sphere sweeps before writing the result into the game's
 * camera and play state. Game functions are called on a register copy, so the caller's registers
 * stay as they were. The front-end is reached through policy entries, each tested for null before
 * use.
 */
#include "port_hooks/camera_hooks.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "n64os/host_clock.hpp"
#include "port_hooks/game_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace zentorik::camera {
namespace {

constexpr std::uint8_t kCameraBit = 0x02;  // of the game state's pre-draw bits
// The highest pointer accepted keeps the five lock bytes inside the first 4 MiB: 0x803FFF4C + 0xA4
// + 4 is 0x803FFFF4.
constexpr std::uint32_t kInputPointerFirst = 0x80000000, kInputPointerLast = 0x803FFF4C;
constexpr std::uint32_t kInputLocks = 0xA4, kInputLockBytes = 5;
constexpr std::uint32_t kProbeStack = 512, kProbeResult = 0x60, kProbeReached = 0x6C;
constexpr float kProbeRadius = 15.0f, kProbeTolerance = 0.01f;
constexpr float kMaxGap = 0.25f, kMaxJump = 1000.0f, kInitialStep = 1.0f / 30.0f;
constexpr float kMinStep = 1.0f / 240.0f, kMaxStep = 1.0f / 15.0f;
constexpr float kMinPitch = 0.0f, kMaxPitch = 80.0f, kMinHeight = 20.0f, kMaxHeight = 100.0f;
constexpr float kMinDistance = 80.0f, kMaxDistance = 600.0f, kZoomSpeed = 240.0f, kWheelStep = 30.0f;
constexpr float kFollow = 14.0f, kEase = 8.0f;

// Angles are in degrees and last_time in nanoseconds. valid means the next frame may continue
// directly; has_orbit means the angles and height were taken at least once, and it outlives a
// closed gate so that they can be resumed.
struct Orbit {
    bool valid = false;
    bool has_orbit = false;
    std::uint32_t saved_change_counter = 0;
    float yaw = 0.0f;
    float pitch = 20.0f;
    float distance = 300.0f;
    // The eased distance the eye really has, which geometry can hold below the wanted distance.
    float current_distance = 300.0f;
    float height = 35.0f;
    Vec3 look_at{};
    Vec3 last_player{};
    std::int64_t last_time = 0;
};
Orbit g_orbit;
float g_desired_distance = 300.0f;  // survives reset: the zoom stays across stages

const game_hooks::HookPolicy& policy() { return game_hooks::hook_policy(); }

// Without a front-end entry the default-constructed settings apply.
game_hooks::CameraSettings camera_settings() {
    return policy().camera_settings != nullptr ? policy().camera_settings() : game_hooks::CameraSettings{};
}

std::int64_t now_ns() { return n64os::host_clock().elapsed().count(); }

// The time goes out in whole milliseconds, so 1,500,000 ns is passed as 1.
void set_gate(bool allowed) {
    if (policy().set_camera_gate != nullptr) {
        policy().set_camera_gate(allowed, now_ns() / 1'000'000);
    }
}

void clear_input() {
    if (policy().clear_camera_input != nullptr) {
        policy().clear_camera_input();
    }
}

game_hooks::CameraInput take_input() {
    return policy().take_camera_input != nullptr ? policy().take_camera_input() : game_hooks::CameraInput{};
}

float radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }
float degrees(float radians) { return radians * 180.0f / std::numbers::pi_v<float>; }

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 player_position(const game::PlayState& play) { return {play.player_pos(0), play.player_pos(1), play.player_pos(2)}; }

// Whether the game is in ordinary free play with its basic camera.
bool gate_open(std::uint8_t* rdram) {
    if (!camera_settings().enabled) {
        return false;
    }
    const game::PlayState play(rdram, game::kPlayState);
    const std::uint8_t character = play.current_character();
    // The character indexes the hold counters, so its range is tested before the lookup.
    if (character >= game::PlayState::kHoldCountersCount) {
        return false;
    }
    const std::uint32_t input = play.hold_counters(character);
    // The pointer comes from game memory; a value out of range or not a multiple of 4 closes the
    // gate before anything is read through it.
    if (input < kInputPointerFirst || input > kInputPointerLast || input % 4 != 0) {
        return false;
    }
    for (std::uint32_t i = 0; i < kInputLockBytes; i++) {
        if (recomp::load_u8(rdram, input + kInputLocks + i) != 0) {
            return false;
        }
    }
    const game::CameraState camera(rdram, game::kCameraState);
    return camera.mode() <= 1 && camera.locked() == 0 && camera.frozen() == 0 && play.pause() == 0 &&
           (game::GameState(rdram, game::kGameState).pre_draw_bits() & kCameraBit) != 0;
}

// Evaluates the gate and hands its outcome over; a closed gate breaks the orbit's continuation.
bool evaluate_gate(std::uint8_t* rdram) {
    const bool allowed = gate_open(rdram);
    set_gate(allowed);
    if (!allowed) {
        // Only valid is dropped. The next open frame therefore goes through initialise, which can
        // still keep the old angles.
        g_orbit.valid = false;
        clear_input();
    }
    return allowed;
}

// Takes the orbit from the game's current camera; false when the eye sits on the look-at point.
bool initialise(const Vec3& player, const Vec3& eye, const Vec3& look_at, std::uint32_t change_counter,
                bool player_stayed) {
    const Vec3 v = eye - look_at;
    const float len = length(v);
    // Too short a vector gives no usable direction; the orbit is left unchanged.
    if (len < 1.0f) {
        return false;
    }
    Orbit& o = g_orbit;
    // Angles and height carry over a short interruption when the settings' change counter is the
    // same and the player has not jumped away; otherwise they are taken from the game's camera.
    if (!(o.has_orbit && o.saved_change_counter == change_counter && player_stayed)) {
        // Yaw 0 points along +z and 90 along +x, matching the direction built in
        // camera_update_hook. An eye 100 above the look-at point at length 200 gives pitch 30; an
        // eye below it is clamped to 0.
        o.yaw = degrees(std::atan2(v.x, v.z));
        o.pitch = std::clamp(degrees(std::asin(std::clamp(v.y / len, -1.0f, 1.0f))), kMinPitch, kMaxPitch);
        o.height = std::clamp(look_at.y - player.y, kMinHeight, kMaxHeight);
    }
    o.distance = g_desired_distance;
    // Starts no farther out than the game's eye: with 300 wanted and the eye at 150, the orbit
    // begins at 150 and eases outward.
    o.current_distance = std::min(g_desired_distance, len);
    o.look_at = look_at;
    o.valid = o.has_orbit = true;
    o.saved_change_counter = change_counter;
    clear_input();
    return true;
}

// Register changes made by fn are discarded with the copy, while its writes to rdram remain.
void run_on_copy(std::uint8_t* rdram, const RegisterContext* ctx, RecompiledFunction* fn) {
    RegisterContext copy = *ctx;
    recomp::call<void>(rdram, &copy, fn);
}

}  // namespace

bool SphereSweep::probe_distance(const Vec3& start, const Vec3& dir, float t) const {
    RegisterContext copy = *ctx_;
    // The stack grows downward, so the lowered pointer leaves room above it for the result without
    // touching the caller's frame.
    const std::uint32_t sp = recomp::register_value(ctx_, reg::sp) - kProbeStack;
    recomp::set_registers(&copy, {{reg::sp, sp}});
    const Vec3 move = dir * t;
    const std::uint32_t stage = game::PlayState(rdram_, game::kPlayState).stage();
    recomp::call<void>(rdram_, &copy, func_80019058, sp + kProbeResult, stage, kProbeRadius, start.x, start.y,
                       start.z, move.x, move.y, move.z);
    const Vec3 reached{recomp::load_f32(rdram_, sp + kProbeReached), recomp::load_f32(rdram_, sp + kProbeReached + 4),
                       recomp::load_f32(rdram_, sp + kProbeReached + 8)};
    // The way counts as clear only if the sweep ends within 0.01 of the full move; a non-finite
    // result counts as blocked.
    return finite(reached) && length(reached - (start + move)) < kProbeTolerance;
}

// Bisection keeps lo at a clear distance (or 0) and hi at a blocked one. With d 300 and a wall at
// 100 the probes go 150, 75, 112.5 and so on, ending at 99.6; the error is at most d / 256.
float find_clear_distance(const GroundProbe& probe, const Vec3& start, const Vec3& dir, float d) {
    if (probe.probe_distance(start, dir, d)) {
        return d;
    }
    float lo = 0.0f, hi = d;
    for (int i = 0; i < 8; i++) {
        const float mid = (lo + hi) / 2.0f;
        (probe.probe_distance(start, dir, mid) ? lo : hi) = mid;
    }
    // The minimum keeps the eye off the look-at point even when every probe was blocked.
    return std::max(lo, 1.0f);
}

void update_game_state_hook(std::uint8_t* rdram) { evaluate_gate(rdram); }

std::uint32_t camera_update_hook(std::uint8_t* rdram, RegisterContext* ctx) {
    if (!evaluate_gate(rdram)) {
        return 0;
    }
    const game::PlayState play(rdram, game::kPlayState);
    const game::CameraState camera(rdram, game::kCameraState);
    const Vec3 player = player_position(play);
    const Vec3 eye{camera.eye(0), camera.eye(1), camera.eye(2)};
    const Vec3 game_look_at{camera.target(0), camera.target(1), camera.target(2)};
    // The look-at point is smoothed from its previous value, so one non-finite input would persist
    // in the orbit.
    if (!finite(player) || !finite(eye) || !finite(game_look_at)) {
        g_orbit.valid = false;
        set_gate(false);
        clear_input();
        return 0;
    }
    const game_hooks::CameraSettings settings = camera_settings();
    Orbit& o = g_orbit;
    const std::int64_t now = now_ns();
    // Subtracting as integers first keeps the precision that large nanosecond counts would lose as
    // floats.
    const float dt = recomp::s64_to_f32(now - o.last_time) / 1e9f;
    const bool player_stayed = length(player - o.last_player) <= kMaxJump;
    float step = kInitialStep;
    // A gap over 0.25 s or a jump over 1000 units re-seats the orbit instead of swinging it
    // across. Shorter gaps are still capped, so 0.2 s advances by only 1/15 s.
    if (o.valid && o.saved_change_counter == settings.change_counter && dt <= kMaxGap && player_stayed) {
        step = std::clamp(dt, kMinStep, kMaxStep);
    } else if (!initialise(player, eye, game_look_at, settings.change_counter, player_stayed)) {
        set_gate(false);
        return 0;
    }
    o.last_player = player;
    o.last_time = now;

    const game_hooks::CameraInput input = take_input();
    const float sx = settings.invert_x ? -1.0f : 1.0f, sy = settings.invert_y ? -1.0f : 1.0f;
    // The stick is a rate and is scaled by the step; mouse movement is already an amount and is
    // not. The remainder folds yaw into -180 to 180, so 190 becomes -170.
    o.yaw = std::remainder(o.yaw - sx * input.stick_x * settings.stick_speed * step -
                               sx * input.mouse_x * settings.mouse_sensitivity,
                           360.0f);
    o.pitch = std::clamp(
        o.pitch + sy * (settings.stick_speed * input.stick_y * step + settings.mouse_sensitivity * input.mouse_y),
        kMinPitch, kMaxPitch);
    // Full zoom input of 1 moves 8 units in a 1/30 s step, while a wheel value of 1 brings the
    // camera 30 nearer.
    g_desired_distance = std::clamp(g_desired_distance + input.zoom * kZoomSpeed * step - input.wheel * kWheelStep,
                                    kMinDistance, kMaxDistance);
    o.distance = g_desired_distance;

    run_on_copy(rdram, ctx, func_80005FEC);

    // The exponential form makes smoothing independent of frame rate: one 1/30 s step covers about
    // 37% of the remaining way, the same as two of 1/60 s.
    const float follow = 1.0f - std::exp(-kFollow * step);
    o.look_at = o.look_at + (Vec3{player.x, player.y + o.height, player.z} - o.look_at) * follow;
    const float yaw = radians(o.yaw), pitch = radians(o.pitch);
    const Vec3 dir{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const float clear = find_clear_distance(SphereSweep(rdram, ctx), o.look_at, dir, o.distance);
    // Moves in at once so that geometry does not cover the view, but moves out gradually: from 100
    // with 300 clear, a 1/30 s step reaches about 147.
    if (clear < o.current_distance) {
        o.current_distance = clear;
    } else {
        o.current_distance += (clear - o.current_distance) * (1.0f - std::exp(-kEase * step));
    }
    const Vec3 new_eye = o.look_at + dir * o.current_distance;

    const float eye_words[] = {new_eye.x, new_eye.y, new_eye.z}, look_words[] = {o.look_at.x, o.look_at.y, o.look_at.z};
    for (std::uint32_t i = 0; i < 3; i++) {
        camera.set_eye(i, eye_words[i]);
        camera.set_eye_copy(i, eye_words[i]);
        camera.set_target(i, look_words[i]);
        camera.set_target_copy(i, look_words[i]);
    }
    camera.set_distance_steps(0);
    camera.set_pitch_steps(0);
    camera.set_heading_steps(0);
    play.set_camera_pitch(o.pitch);
    // The stored heading runs from 0 to 360, so a yaw of -170 is written as 190.
    play.set_camera_heading(o.yaw < 0.0f ? o.yaw + 360.0f : o.yaw);
    play.set_camera_distance(o.distance);

    // Must follow the writes above, so that whatever it reads from the camera or play state is
    // this frame's orbit.
    run_on_copy(rdram, ctx, func_80004794);
    return 1;
}

void reset() {
    // Clearing has_orbit as well makes the next initialise take fresh angles from the game's
    // camera.
    g_orbit = Orbit{};
    if (policy().set_camera_gate != nullptr) {
        policy().set_camera_gate(false, 0);
    }
    clear_input();
}

}  // namespace zentorik::camera

#pragma once

#include <cstdint>

#include "recomp/register_context.hpp"

// The free camera's game side: the gate that decides each frame whether the orbit camera may run,
// and the orbit around the player character that takes the place of the game's camera update.
// The settings, the gate's outcome and the input accumulators are the front-end's
// (HookPolicy::camera_settings and the entries after it). The orbit state belongs to the
// game-loop thread; reset also runs at the reset barrier, while no game thread runs. Time is
// n64os::host_clock.
namespace zentorik::camera {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// How far the camera can move from a point along a direction before it meets geometry.
class GroundProbe {
public:
    virtual ~GroundProbe() = default;
    // Whether a sphere moved from start by t along dir (a unit vector) gets all the way.
    virtual bool probe_distance(const Vec3& start, const Vec3& dir, float t) const = 0;
};

// The game's sphere sweep (radius 15 against the current stage), run on a copy of ctx with its own
// stack area 512 bytes below ctx's sp.
class SphereSweep final : public GroundProbe {
public:
    SphereSweep(std::uint8_t* rdram, const RegisterContext* ctx) : rdram_(rdram), ctx_(ctx) {}
    bool probe_distance(const Vec3& start, const Vec3& dir, float t) const override;

private:
    std::uint8_t* rdram_;
    const RegisterContext* ctx_;
};

// The distance d when the way is clear, else the longest clear distance found in eight halvings,
// at least 1.
float find_clear_distance(const GroundProbe& probe, const Vec3& start, const Vec3& dir, float d);

// At the entry of the play modes' pre-draw callback (after the cheats' hook): evaluates the gate,
// hands its outcome to the front-end and, when closed, breaks the orbit's continuation.
void update_game_state_hook(std::uint8_t* rdram);

// At the entry of the game's per-frame camera update: returns 1 when the free camera has placed
// the camera for this frame (the game function then skips its body), 0 when the game's camera runs.
std::uint32_t camera_update_hook(std::uint8_t* rdram, RegisterContext* ctx);

// A stage's camera initialisation and the reset barrier: forgets the orbit and closes the gate;
// the wanted distance stays.
void reset();

}  // namespace zentorik::camera

// The two tests that move a point with a radius through the stage: the radius push-out, which
// keeps objects off steep surfaces by a radius scaled with the slope, and the sphere sweep, which
// keeps the end point a radius in front of every triangle. Both walk the stage in three
// dimensions, slide onto the plane of a crossed triangle, push the end point out of the slab in
// front of a triangle it was not crossed through, restart after every hit and give up after five.
// Game thread only (object and player behaviours, the camera); the scratch area and the result
// record are the caller's until the call returns.
//
// A triangle without area (two equal corners) has no normal and can never be hit; it is skipped.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/world_records.hpp"
#include "world/collision_walk.hpp"

using game::CollisionResult;
using game::CollisionScratch;

namespace {
namespace sweep {

constexpr float kMargin = 20.0f;
constexpr std::uint32_t kMaxHits = 4;  // more than this refuses the move
constexpr float kSlopeScale = 90.0f, kFloorSlope = 40.0f;

enum class Depth { kBySlope, kRadius };

float dot(const float a[3], const float b[3]) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }

class Sweep final : public game::collision::TriangleAction {
public:
    Sweep(std::uint8_t* rdram, RegisterContext* ctx, const CollisionResult& result, float radius, Depth depth)
        : rdram_(rdram), ctx_(ctx), result_(result), radius_(radius), depth_(depth) {}

    bool on_triangle(const game::collision::Placement& placement) override {
        const CollisionScratch s(rdram_, game::kCollisionScratch);
        float v1[3], v2[3], v3[3], e[3], n[3], edge1[3], edge2[3];
        for (std::uint32_t i = 0; i < 3; i++) {
            v1[i] = s.corner1(i);
            v2[i] = s.corner2(i);
            v3[i] = s.corner3(i);
            e[i] = s.end(i);
            edge1[i] = v2[i] - v1[i];
            edge2[i] = v3[i] - v1[i];
        }
        const float normal[3] = {edge1[1] * edge2[2] - edge1[2] * edge2[1], edge1[2] * edge2[0] - edge1[0] * edge2[2],
                                 edge1[0] * edge2[1] - edge1[1] * edge2[0]};
        const float length = recomp::call<float>(rdram_, ctx_, func_8008C810, dot(normal, normal));
        if (length == 0.0f) {
            return false;
        }
        const double inverse = 1.0 / recomp::f32_to_f64(length);
        for (std::uint32_t i = 0; i < 3; i++) {
            n[i] = recomp::f64_to_f32(recomp::f32_to_f64(normal[i]) * inverse);
            s.set_normal(i, n[i]);
        }
        const float side = dot(n, e) - dot(n, v1);
        if (recomp::call<std::int32_t>(rdram_, ctx_, func_80016764) == 1) {
            // Onto the plane, 1.0 in front of it.
            for (std::uint32_t i = 0; i < 3; i++) {
                s.set_end(i, recomp::f64_to_f32(recomp::f32_to_f64(e[i]) -
                                                (recomp::f32_to_f64(n[i] * side) - recomp::f32_to_f64(n[i]))));
            }
        } else {
            const float t = depth_for(n[1]);
            if (recomp::call<std::int32_t>(rdram_, ctx_, func_80017C00, s.normal_address(0), recomp::float_bits(t)) != 1) {
                return false;
            }
            // Out of the slab, t + 1.0 in front of the plane.
            const double out = recomp::f32_to_f64(t) + 1.0;
            for (std::uint32_t i = 0; i < 3; i++) {
                s.set_end(i, recomp::f64_to_f32(recomp::f32_to_f64(e[i]) -
                                                (recomp::f32_to_f64(n[i] * side) - recomp::f32_to_f64(n[i]) * out)));
            }
        }
        if (is_floor(n[1])) {
            result_.set_recorded(1);
            for (std::uint32_t i = 0; i < 3; i++) {
                result_.set_normal(i, n[i]);
                result_.set_corners(i, v1[i]);
                result_.set_corners(3 + i, v2[i]);
                result_.set_corners(6 + i, v3[i]);
            }
        }
        result_.set_value(placement.entry.value());
        result_.set_hits(static_cast<std::uint8_t>(result_.hits() + 1));
        result_.set_last_placement(static_cast<std::uint16_t>(placement.index));
        return true;
    }

private:
    static bool is_floor(float ny) { return kSlopeScale * (1.0f - ny) < kFloorSlope; }

    float depth_for(float ny) const {
        if (depth_ == Depth::kRadius) {
            return radius_;
        }
        return is_floor(ny) ? 0.0f : (1.0f - ny) * radius_;
    }

    std::uint8_t* rdram_;
    RegisterContext* ctx_;
    CollisionResult result_;
    float radius_;
    Depth depth_;
};

void run(std::uint8_t* rdram, RegisterContext* ctx, Depth depth) {
    const auto [result_address, stage, radius, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint16_t, float, float, float, float, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    const CollisionResult result(rdram, result_address);
    result.set_recorded(0);
    result.set_hits(0);
    result.set_last_placement(CollisionResult::kNoPlacement);
    result.set_origin_placement(CollisionResult::kNoPlacement);
    result.set_value(0.0f);
    const CollisionScratch s(rdram, game::kCollisionScratch);
    const float start[3] = {x, y, z}, move[3] = {dx, dy, dz};
    for (std::uint32_t i = 0; i < 3; i++) {
        s.set_start(i, start[i]);
        s.set_end(i, start[i] + move[i]);
    }
    Sweep action(rdram, ctx, result, radius, depth);
    while (result.hits() <= kMaxHits &&
           game::collision::walk_3d(rdram, ctx, stage, {kMargin, kMargin, kMargin}, result, action)) {
    }
    const bool refused = result.hits() > kMaxHits;
    for (std::uint32_t i = 0; i < 3; i++) {
        result.set_position(i, refused ? start[i] : s.end(i));
    }
}

}  // namespace sweep
}  // namespace

// Moves a point of radius a2 from (a3, sp+0x10, sp+0x14) by the stack displacement through stage
// a1, pushed off steep surfaces by the radius scaled with their slope; reports into record a0.
void func_800180F0(std::uint8_t* rdram, RegisterContext* ctx) { sweep::run(rdram, ctx, sweep::Depth::kBySlope); }

// Sweeps a sphere of radius a2 from (a3, sp+0x10, sp+0x14) by the stack displacement through stage
// a1, its end kept a radius in front of every surface; reports into record a0.
void func_80019058(std::uint8_t* rdram, RegisterContext* ctx) { sweep::run(rdram, ctx, sweep::Depth::kRadius); }

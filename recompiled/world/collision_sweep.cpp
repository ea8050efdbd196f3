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

enum class Depth { kBySlope, kRadius };

class Sweep final : public game::collision::TriangleAction {
public:
    Sweep(std::uint8_t* rdram, RegisterContext* ctx, const CollisionResult& result, float radius, Depth depth)
        : rdram_(rdram), ctx_(ctx), result_(result), radius_(radius), depth_(depth) {}

    bool on_triangle(const game::collision::Placement& placement) override {
        namespace collision = game::collision;
        const CollisionScratch s(rdram_, game::kCollisionScratch);
        collision::Triangle t{};
        if (!collision::scratch_triangle(rdram_, ctx_, t)) {
            return false;
        }
        const float e[3] = {s.end(0), s.end(1), s.end(2)};
        const float side = collision::plane_distance(t, e);
        if (recomp::call<std::int32_t>(rdram_, ctx_, func_80016764) == 1) {
            collision::push_end(rdram_, t, side, 1.0);  // onto the plane, 1.0 in front of it
        } else {
            const float depth = depth_for(t.n[1]);
            if (recomp::call<std::int32_t>(rdram_, ctx_, func_80017C00, s.normal_address(0), recomp::float_bits(depth)) != 1) {
                return false;
            }
            collision::push_end(rdram_, t, side, recomp::f32_to_f64(depth) + 1.0);  // out of the slab
        }
        if (collision::is_floor(t.n[1])) {
            collision::record_triangle(result_, t);
        }
        collision::count_hit(result_, placement);
        return true;
    }

private:
    float depth_for(float ny) const {
        if (depth_ == Depth::kRadius) {
            return radius_;
        }
        return game::collision::is_floor(ny) ? 0.0f : (1.0f - ny) * radius_;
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
    const float start[3] = {x, y, z}, move[3] = {dx, dy, dz};
    game::collision::start_test(rdram, result, start, move);
    const CollisionScratch s(rdram, game::kCollisionScratch);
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

// The stage collision tests that only cross: the slide, which moves a point and stops it 1.0 in
// front of every surface it would pass (restarting after each hit, refusing the move after five),
// the highest crossing along a segment (the ground under an object), its vertical probe, and the
// camera's wall test along the eye-to-target segment. Game thread only (object and player
// behaviours, the camera); the scratch area and the caller's record are the test's until it returns.
//
// A triangle without area has no normal: it is skipped. A crossing whose segment runs along the
// plane gives no crossing point and is skipped too.
#include <cmath>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "world/collision_walk.hpp"

using game::CollisionResult;
using game::CollisionScratch;
namespace collision = game::collision;

namespace {
namespace segment_tests {

constexpr float kMargin = 20.0f;
constexpr std::uint32_t kMaxHits = 4;  // more than this refuses the slide
constexpr float kNothingFound = -32000.0f;

struct Segment {
    std::uint32_t result;
    std::uint32_t stage;
    float start[3];
    float move[3];
};

Segment read_segment(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [result, stage, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint16_t, float, float, float, float, float, float>(rdram, ctx);
    return {result, stage, {x, y, z}, {dx, dy, dz}};
}

// The scratch segment crosses the scratch triangle, which has a normal.
bool crossed(std::uint8_t* rdram, RegisterContext* ctx, collision::Triangle& t) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80016764) == 1 && collision::scratch_triangle(rdram, ctx, t);
}

class Slide final : public collision::TriangleAction {
public:
    Slide(std::uint8_t* rdram, RegisterContext* ctx, const CollisionResult& result)
        : rdram_(rdram), ctx_(ctx), result_(result) {}

    bool on_triangle(const collision::Placement& placement) override {
        collision::Triangle t{};
        if (!crossed(rdram_, ctx_, t)) {
            return false;
        }
        const CollisionScratch s(rdram_, game::kCollisionScratch);
        const float e[3] = {s.end(0), s.end(1), s.end(2)};
        collision::push_end(rdram_, t, collision::plane_distance(t, e), 1.0);
        if (collision::is_floor(t.n[1])) {
            collision::record_triangle(result_, t);
        }
        collision::count_hit(result_, placement);
        return true;
    }

private:
    std::uint8_t* rdram_;
    RegisterContext* ctx_;
    CollisionResult result_;
};

// Keeps the highest crossing of the segment; the walk never restarts.
class Highest final : public collision::TriangleAction {
public:
    Highest(std::uint8_t* rdram, RegisterContext* ctx, const CollisionResult& result, const Segment& segment)
        : rdram_(rdram), ctx_(ctx), result_(result), segment_(segment) {}

    bool on_triangle(const collision::Placement& placement) override {
        collision::Triangle t{};
        if (!crossed(rdram_, ctx_, t)) {
            return false;
        }
        const float* s = segment_.start;
        const float* d = segment_.move;
        const float along = (t.n[0] * d[0] + t.n[1] * d[1]) + t.n[2] * d[2];
        if (along == 0.0f) {
            return false;
        }
        const float origin[3] = {s[0], s[1], s[2]};
        const float crossing = -collision::plane_distance(t, origin) / along;
        const float h = s[1] + crossing * d[1];
        if (h > best_) {
            best_ = h;
            result_.set_position(0, crossing * d[0] + s[0]);
            result_.set_position(1, h);
            result_.set_position(2, crossing * d[2] + s[2]);
            collision::record_triangle(result_, t);
        }
        collision::count_hit(result_, placement);
        return false;
    }

private:
    std::uint8_t* rdram_;
    RegisterContext* ctx_;
    CollisionResult result_;
    Segment segment_;
    float best_ = kNothingFound;
};

void highest_crossing(std::uint8_t* rdram, RegisterContext* ctx, const Segment& segment, collision::Mode mode,
                      const collision::Margins& margins) {
    const CollisionResult result(rdram, segment.result);
    collision::start_test(rdram, result, segment.start, segment.move);
    const CollisionScratch s(rdram, game::kCollisionScratch);
    for (std::uint32_t i = 0; i < 3; i++) {
        result.set_position(i, s.end(i));
    }
    Highest action(rdram, ctx, result, segment);
    collision::walk(rdram, ctx, segment.stage, mode, margins, result, action);
}

}  // namespace segment_tests
}  // namespace

// Slides a point from (a2, a3, sp+0x10) by the stack displacement through stage a1, stopping 1.0
// in front of each surface it would pass; reports into record a0 (the start when refused).
void func_80016EB8(std::uint8_t* rdram, RegisterContext* ctx) {
    const segment_tests::Segment segment = segment_tests::read_segment(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    const CollisionResult result(rdram, segment.result);
    collision::start_test(rdram, result, segment.start, segment.move);
    segment_tests::Slide action(rdram, ctx, result);
    constexpr float m = segment_tests::kMargin;
    while (result.hits() <= segment_tests::kMaxHits &&
           collision::walk(rdram, ctx, segment.stage, collision::Mode::kSolid, {m, m, m}, result, action)) {
    }
    const bool refused = result.hits() > segment_tests::kMaxHits;
    const CollisionScratch s(rdram, game::kCollisionScratch);
    for (std::uint32_t i = 0; i < 3; i++) {
        result.set_position(i, refused ? segment.start[i] : s.end(i));
    }
}

// The highest crossing of the segment from (a2, a3, sp+0x10) along the stack displacement through
// stage a1 (the ground found by a probe); reports into record a0.
void func_80019F78(std::uint8_t* rdram, RegisterContext* ctx) {
    const segment_tests::Segment segment = segment_tests::read_segment(rdram, ctx);
    recomp::Frame frame(ctx, 0x68);
    constexpr float m = segment_tests::kMargin;
    segment_tests::highest_crossing(rdram, ctx, segment, collision::Mode::kFlat, {m, 0.0f, m});
}

// The vertical probe: the highest crossing from (a2, a3, sp+0x10) by dy (sp+0x14) through stage a1.
void func_8001B734(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [result, stage, x, y, z, dy] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    recomp::call<void>(rdram, ctx, func_80019F78, result, stage & 0xFFFF, x, y, z, 0.0f, dy, 0.0f);
}

// The camera's wall test: the highest crossing of the eye-to-target segment, with margins of the
// camera's own extents; reports into record a0.
void func_8001AAB8(std::uint8_t* rdram, RegisterContext* ctx) {
    const segment_tests::Segment segment = segment_tests::read_segment(rdram, ctx);
    recomp::Frame frame(ctx, 0x68);
    const game::CameraState camera(rdram, game::kCameraState);
    float margin[3];
    for (std::uint32_t i = 0; i < 3; i++) {
        margin[i] = std::fabs(camera.target(i) - camera.eye(i)) + segment_tests::kMargin;
    }
    segment_tests::highest_crossing(rdram, ctx, segment, collision::Mode::kCamera, {margin[0], margin[1], margin[2]});
}

/*
 * Prepares a scene in which a single attack part or effect can be run frame by frame and its
 * output inspected. The drawing and lighting callees are replaced by recorders that keep full
 * arguments in shared lists and add a short line to the call log, so a test can check order in the
 * log and exact values in the lists. The constructor empties those lists and writes the constants
 * the behaviours read from game memory. A test then usually places the boss and a part, queues
 * random numbers, runs the part's slot and reads the results.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/creatures/boss_fixture.hpp"
#include "shared/game_objects.hpp"
#include "support/game_fakes.hpp"

// The final boss's attack parts and effects over synthetic RDRAM: the scene recorders (spawns,
// frees, sounds) plus recorders of the lights switched on, the bolts, the effect list's triangles
// and quadrilaterals, the model frames and the puff spawner, random numbers from fakes.randoms, and
// game-data constants of round values (shrink factors 0.5 against thresholds 0.3, so a part at
// scale 1.0 passes its threshold on its second charging frame).
namespace test {
namespace final_boss_parts {

// One degree in radians, for the places the tests work out.
inline constexpr double kDegree = 3.14159265358979323846 / 180.0;

// One recorded request to switch a light on. The fields stand in the callee's argument order
// because light_on fills them by position; moving a field would silently mix up values of the same
// type.
struct Light {
    std::uint32_t record, kind;
    float x, y, z, r, g, b;
};
// One recorded bolt with its two end points, its jitter and its three colour words, kept raw so
// that a test can compare them bit for bit.
struct Bolt {
    float from[3], to[3];
    std::int32_t jitter;
    std::uint32_t colours[3];
};
// A triangle or a quadrilateral; the sizes tell them apart. A triangle has 9 corner floats and 3
// colours, a quadrilateral 12 and 4, with colour i belonging to the corner that starts at
// corners[3 * i].
struct Polygon {
    std::vector<float> corners;  // x, y, z of each corner in turn
    std::vector<std::uint32_t> colours;
};

// These lists are inline globals because the replaced callees are plain functions with no access
// to the fixture. They outlive a test, so the fixture's constructor has to clear them.
inline std::vector<Light> g_lights;
inline std::vector<Bolt> g_bolts;
inline std::vector<Polygon> g_polygons;

// The type list must follow the callee's parameters in order and kind, since recomp::args works
// out from it where each argument lies. The log line holds only the record number; position and
// colour are found through lights().
inline void light_on(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record, kind, x, y, z, r, g, b] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    g_lights.push_back({record, kind, x, y, z, r, g, b});
    note("light " + std::to_string(record));
}
inline void bolt(std::uint8_t* rdram, RegisterContext* c) {
    const auto [x0, y0, z0, x1, y1, z1, jitter, c1, c2, c3] =
        recomp::args<float, float, float, float, float, float, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram,
                                                                                                                          c);
    g_bolts.push_back({{x0, y0, z0}, {x1, y1, z1}, jitter, {c1, c2, c3}});
    note("bolt");
}
// Nine coordinates come first and the three colours after them, so the colours are read only
// correctly if all nine floats are listed.
inline void triangle(std::uint8_t* rdram, RegisterContext* c) {
    const auto [x0, y0, z0, x1, y1, z1, x2, y2, z2, c1, c2, c3] =
        recomp::args<float, float, float, float, float, float, float, float, float, std::uint32_t, std::uint32_t, std::uint32_t>(
            rdram, c);
    g_polygons.push_back({{x0, y0, z0, x1, y1, z1, x2, y2, z2}, {c1, c2, c3}});
    note("triangle");
}
inline void quad(std::uint8_t* rdram, RegisterContext* c) {
    const auto [x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3, c1, c2, c3, c4] =
        recomp::args<float, float, float, float, float, float, float, float, float, float, float, float, std::uint32_t,
                     std::uint32_t, std::uint32_t, std::uint32_t>(rdram, c);
    g_polygons.push_back({{x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3}, {c1, c2, c3, c4}});
    note("quad");
}
// Only the low 16 bits of the first argument count, read as signed: 0xFFFF is logged as "frame
// -1".
inline void part_frame(std::uint8_t*, RegisterContext* c) {
    note("frame " + std::to_string(static_cast<std::int16_t>(recomp::arg_u32(c, reg::a0))) + " " +
                            std::to_string(recomp::arg_u32(c, reg::a1)) + " " + std::to_string(recomp::arg_u32(c, reg::a2)));
}
// The puff spawner: a0 = the source's address, a1 = the spread (float bits).
inline void puff(std::uint8_t*, RegisterContext* c) {
    // The spread arrives as an integer word, so its bits are reinterpreted and not converted:
    // 0x3F800000 is logged as 1.
    note("puff " + number(recomp::bits_float(recomp::arg_u32(c, reg::a1))));
}

}  // namespace final_boss_parts

class FinalBossPartsTest : public BossTest {
protected:
    static constexpr std::uint32_t kPart = 30;

    // Triangles and quadrilaterals have separate callees but share one list, which keeps the order
    // in which the two kinds were drawn.
    GameOverrides final_boss_parts_callees{
        {"func_80022528", final_boss_parts::light_on},
        {"func_80027014", final_boss_parts::bolt},   {"func_800269EC", final_boss_parts::triangle},
        {"func_80026D50", final_boss_parts::quad},   {"func_800242F0", final_boss_parts::part_frame},
        {"func_80068264", final_boss_parts::puff}};

    FinalBossPartsTest() {
        fakes.install({Routine::kRandomNumber});
        final_boss_parts::g_lights.clear();
        final_boss_parts::g_bolts.clear();
        final_boss_parts::g_polygons.clear();
        recomp::store_f32(rdram, game::kGravity, 4.0f);
        constexpr double kPi = 3.14159265358979323846;
        for (const std::uint32_t shrink :
             {game::kSideOrbShrink, game::kFrontOrbShrink, game::kFlareAShrink, game::kFlareBShrink, game::kSparkFanShrink,
              game::kStrikeShrink, game::kStrikeFade, game::kTargetSphereShrink, game::kBeamPartShrink, game::kBreathShrink,
              game::kRingCasterShrink, game::kEndingDropSlowing}) {
            recomp::store_f64(rdram, shrink, 0.5);
        }
        // With the factor 0.5 a scale runs 1.0, 0.5, 0.25: the first step is still above 0.3 and
        // the second is below it. Changing either constant shifts the frame counts that tests
        // expect.
        for (const std::uint32_t threshold :
             {game::kSideOrbLaunchScale, game::kFrontOrbLaunchScale, game::kFlareALaunchScale, game::kFlareBLaunchScale,
              game::kSparkFanBurstScale, game::kStrikeLaunchScale, game::kBeamPartLaunchScale, game::kBreathLaunchScale,
              game::kRingCasterLaunchScale, game::kTrailSparkLeast, game::kStrikeLeast, game::kTargetSphereLeast}) {
            recomp::store_f64(rdram, threshold, 0.3);
        }
        // A conversion from degrees is stored as two doubles, pi and then 180, 8 bytes apart. Beam
        // A, beam B and the ring blade have a second pair 16 bytes after the first, so both must
        // be filled; a zero left as the divisor would spoil the angles.
        for (const std::uint32_t factors :
             {game::kBladeRadians.address, game::kBeamARadians.address, game::kBeamARadians + 16, game::kBeamBRadians.address,
              game::kBeamBRadians + 16, game::kRingBladeRadians.address, game::kRingBladeRadians + 16,
              game::kRingSparkRadians.address}) {
            recomp::store_f64(rdram, factors, kPi);
            recomp::store_f64(rdram, factors + 8, 180.0);
        }
        // The side and front orbs get different values here, so a behaviour that read the other
        // orb's constant would give a different result.
        recomp::store_f64(rdram, game::kSideOrbHoming, 0.5);
        recomp::store_f64(rdram, game::kFrontOrbHoming, 0.25);
        recomp::store_f32(rdram, game::kSideOrbFlightScale, 2.0f);
        recomp::store_f32(rdram, game::kFrontOrbFlightScale, 3.0f);
        // Ten steps of 36 degrees make a full circle for the side orb, 36 steps of 10 for the
        // front orb.
        recomp::store_f64(rdram, game::kSideOrbFragmentYawStep, 36.0);
        recomp::store_f64(rdram, game::kFrontOrbFragmentYawStep, 10.0);
        recomp::store_f64(rdram, game::kOrbFragmentFirstScale, 0.5);
        recomp::store_f64(rdram, game::kOrbFragmentGrowth, 2.0);
        // Four different steps let a test tell from the growth which entry was picked, and all
        // four are exact in binary, so sums of them compare exactly.
        const float steps[4] = {0.125f, 0.25f, 0.5f, 1.0f};
        for (std::uint32_t i = 0; i < 4; i++) {
            recomp::store_f32(rdram, game::kOrbFragmentGrowthSteps + 4 * i, steps[i]);
        }
        recomp::store_f32(rdram, game::kFlameStartScale, 1.0f);
        recomp::store_f64(rdram, game::kFlameSpread, 0.5);
        recomp::store_f64(rdram, game::kFlameLateGrowth, 0.25);
        recomp::store_f64(rdram, game::kFlameGrowth, 0.125);
        recomp::store_f64(rdram, game::kFlameBounce, 0.5);
        recomp::store_f64(rdram, game::kFlareSparkSpeedStep, 0.5);
        recomp::store_f64(rdram, game::kFlareSparkClimb, 0.25);
        recomp::store_f64(rdram, game::kFlareSparkGrowth, 0.125);
        // Unlike the fractions around it, 0.9 has no exact binary form, so repeated shrinking
        // picks up rounding. From 1.0 it takes 12 steps to fall below 0.3: about 0.314 after 11
        // and 0.282 after 12.
        recomp::store_f64(rdram, game::kTrailSparkShrink, 0.9);
        recomp::store_f32(rdram, game::kTargetSphereScale, 2.0f);
        recomp::store_f32(rdram, game::kStrikeBoltScale, 1.5f);
        recomp::store_f64(rdram, game::kStrikeBoltFlicker, 0.25);
        recomp::store_f64(rdram, game::kStrikeFlicker, 0.5);
        recomp::store_f64(rdram, game::kTargetSphereFlicker, 1.0);
        recomp::store_f32(rdram, game::kBreathFlameScale, 1.25f);
        recomp::store_f32(rdram, game::kGroundRingStartSize, 1.0f);
        recomp::store_f64(rdram, game::kGroundRingGrowth, 0.125);
        recomp::store_f64(rdram, game::kRingBladeTipFactors, 1.0);
        recomp::store_f64(rdram, game::kRingBladeTipFactors + 8, 1.0);
        recomp::store_f64(rdram, game::kRingSparkScale, 0.5);
        recomp::store_f32(rdram, game::kTurningRingScale, 0.5f);
        recomp::store_f64(rdram, game::kTurningRingGrowth, 0.25);
        recomp::store_f32(rdram, game::kDebrisScale, 1.0f);
        recomp::store_f64(rdram, game::kDebrisLeast, 0.5);
        recomp::store_f64(rdram, game::kDebrisShrink, 0.125);
        recomp::store_f32(rdram, game::kGemMarkerScale, 1.0f);
        recomp::store_f64(rdram, game::kGemMarkerGrowth, 0.125);
        recomp::store_f64(rdram, game::kGemMarkerBurstGrowth, 0.5);
        // The player stands at the origin, so with the default places the boss is 500 away along z
        // and a part starts on the player's spot.
        place(kPlayer, 1, 0.0f, 0.0f, 0.0f).set_hit_points(10);
    }

    // The yaw is the first parameter so that a test can turn the boss and keep its default place.
    game::GameObject boss(float yaw = 0.0f, float x = 0.0f, float y = 0.0f, float z = 500.0f) const {
        const auto o = place(kBoss, 300, x, y, z);
        o.set_rotation(1, yaw);
        o.set_hit_points(300);
        return o;
    }
    // A part in its set-up state with a behaviour, its first word naming the boss.
    game::GameObject part(std::uint32_t callback, std::uint32_t slot = kPart, float x = 0.0f, float y = 0.0f,
                          float z = 0.0f) const {
        const auto o = place(slot, 354, x, y, z);
        o.set_callback(callback);
        o.set_state(0);
        // Only the boss's slot number is stored here; the boss itself is not placed. A test whose
        // part reads the boss's position or yaw calls boss() as well.
        o.set_vars(0, kBoss);
        // A scale of 1.0 is the start that the shrink factors and thresholds above are matched to.
        o.set_scale(0, 1.0f);
        o.set_scale(1, 1.0f);
        o.set_scale(2, 1.0f);
        return o;
    }
    // Runs the slot's behaviour until its slot is freed (at most limit frames); the frames run.
    std::uint32_t until_freed(std::uint32_t slot, std::uint32_t limit = 1000) {
        std::uint32_t n = 0;
        // The slot is checked before each run, so a slot that is already free gives 0. A result
        // equal to the limit does not by itself show that the slot was freed. Only this slot is
        // run here, so a test runs other objects itself.
        while (n < limit && object(slot).in_use() != 0) {
            run(slot);
            n++;
        }
        return n;
    }
    // Appends to the queue, so several calls add up and the numbers are drawn in the order they
    // were queued.
    void queue_random(std::initializer_list<std::uint32_t> values) { fakes.randoms.insert(fakes.randoms.end(), values); }
    // Reads the light record in game memory. The light_on recorder writes nothing there, so a
    // light switched on through that callee shows up in lights() and not here.
    game::GameLight light_record(std::uint32_t n) const { return game::GameLight::element(rdram, game::kLightRecords, n); }
    // The lists are handed out by reference and not as const, so a test can clear one between two
    // phases and count only what follows.
    static std::vector<final_boss_parts::Light>& lights() { return final_boss_parts::g_lights; }
    static std::vector<final_boss_parts::Bolt>& bolts() { return final_boss_parts::g_bolts; }
    static std::vector<final_boss_parts::Polygon>& polygons() { return final_boss_parts::g_polygons; }
};

}  // namespace test

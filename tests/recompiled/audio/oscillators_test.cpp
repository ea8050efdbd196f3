// The notes' oscillators over synthetic RDRAM: the free list, the first values and the step rules
// of the square and saw kinds, and the periods the rate gives.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

// Drives the start, step and free routines of the oscillators on two states and reads the results
// back from emulated memory. start() presets the value word and finds the state's address at
// kStateOut; step() reads that address again, so it works on whichever oscillator was started
// last. A taken state stays taken until func_80008700 gets it, the routine that also fills the
// free list in the constructor.
constexpr std::uint32_t kStates = 0x80300000, kStateOut = 0x80300100, kValue = 0x80300104;

class OscillatorsTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);

    OscillatorsTest() {
        recomp::store_f32(rdram, game::kOscillatorDepthBase, 1.0f);
        recomp::store_f32(rdram, game::kCentUpRatio, 1.0005778f);
        recomp::store_f32(rdram, game::kCentDownRatio, 0.99942244f);
        // The list is built by freeing two states. The empty-list test counts on exactly two, as
        // its third start must fail.
        for (std::uint32_t i = 0; i < 2; i++) recomp::call(rdram, &ctx, func_80008700, kStates + 0x20 * i);
    }
    std::uint32_t start(std::uint8_t type, std::uint8_t rate, std::uint8_t depth, std::uint8_t delay) {
        // No oscillator here yields -1, so finding it afterwards means that nothing was written.
        recomp::store_f32(rdram, kValue, -1.0f);
        return recomp::call<std::uint32_t>(rdram, &ctx, func_80007EAC, kStateOut, kValue, type, rate, depth, delay);
    }
    float value() const { return recomp::load_f32(rdram, kValue); }
    std::int32_t step() {
        return recomp::call<std::int32_t>(rdram, &ctx, func_80008184, recomp::load_u32(rdram, kStateOut), kValue);
    }
};

TEST_F(OscillatorsTest, SquareTremoloAlternatesLowAndHighHeldForItsPeriod) {
    // Rate 255 gives period 1, so the level flips at every step: 127 - 40 = 87, then 127 again.
    EXPECT_EQ(start(2, 255, 40, 3), 3u * 16384);
    EXPECT_FLOAT_EQ(value(), 127.0f);
    EXPECT_EQ(game::OscillatorState(rdram, recomp::load_u32(rdram, kStateOut)).period(), 1u);
    std::vector<float> values;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(step(), 16000);
        values.push_back(value());
    }
    EXPECT_EQ(values, (std::vector<float>{87, 127, 87, 127}));
}

TEST_F(OscillatorsTest, SawRunsThroughPeriodPlusOneStepsAndSinePeriodFollowsTheRate) {
    EXPECT_EQ(start(4, 254, 20, 0), 0u);  // rising saw, period 2, base 107
    EXPECT_FLOAT_EQ(value(), 107.0f);
    std::vector<float> values;
    // Depth 20 over period 2 moves 10 a step: 107, 117, 127, then back to 107.
    for (int i = 0; i < 4; i++) {
        step();
        values.push_back(value());
    }
    EXPECT_EQ(values, (std::vector<float>{117, 127, 107, 117}));

    start(1, 0, 0, 0);
    EXPECT_EQ(game::OscillatorState(rdram, recomp::load_u32(rdram, kStateOut)).period(), 259u);
}

TEST_F(OscillatorsTest, EmptyFreeListWritesNothingAndOtherTypesKeepOnlyTheType) {
    start(0x7F, 0, 0, 5);
    EXPECT_FLOAT_EQ(value(), -1.0f) << "an unknown type writes no first value";
    start(3, 0, 0, 1);
    EXPECT_EQ(start(1, 0, 0, 1), 0u);
    EXPECT_FLOAT_EQ(value(), -1.0f);
    // Relies on the failed start having left kStateOut alone: it still names the second state,
    // which the next start can then take.
    recomp::call(rdram, &ctx, func_80008700, recomp::load_u32(rdram, kStateOut));
    EXPECT_EQ(start(0x81, 0, 0, 1), 16384u);
    EXPECT_FLOAT_EQ(value(), 1.0005778f) << "depth 0 gives a factor of 1: one cent up";
}

}  // namespace

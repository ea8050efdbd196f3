// The rising effects and the area gate the set pieces share.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/stages/set_piece_fixture.hpp"
#include "stages/set_piece_steps.hpp"

namespace {

using Calls = std::vector<std::string>;

class RisingEffectsTest : public test::SetPieceTest {
protected:
    static constexpr std::uint32_t kSource = 30;

    RisingEffectsTest() {
        recomp::store_f64(rdram, game::kRisingEffectScale, 0.25);
        recomp::store_f64(rdram, game::kRisingEffectWideScale, 0.125);
        place(kSource, 98, 100.0f, 50.0f, -20.0f);
    }

    // The next three random draws from a seed, without disturbing the generator's later state.
    std::vector<std::uint32_t> draws(std::uint32_t seed) {
        recomp::store_u32(rdram, game::kRandomState, seed);
        std::vector<std::uint32_t> out;
        for (int i = 0; i < 3; i++) out.push_back(recomp::call<std::uint32_t>(rdram, &ctx, func_80011528, 0u));
        recomp::store_u32(rdram, game::kRandomState, seed);
        return out;
    }
};

TEST_F(RisingEffectsTest, APuffRisesFromARandomPointOfTheSpread) {
    struct Case {
        float spread;
        std::uint32_t divisor;  // what the remainder is taken by (0: the draw itself)
        float half;
    };
    // A spread of 40000 is a negative halfword, hence a divisor above every draw; one below 1.0
    // (stage data can give it) is a divisor of 0, which takes the draw itself instead of trapping.
    for (const Case c : {Case{60.0f, 60, 30.0f}, Case{40000.0f, 0, 20000.0f}, Case{0.5f, 0, 0.25f}}) {
        const auto r = draws(777);
        const auto at = [&](int i) {
            const std::uint32_t m = c.divisor == 0 ? r[i] : r[i] % c.divisor;
            return static_cast<float>(m) - c.half;
        };
        calls();
        recomp::call<void>(rdram, &ctx, func_80068264, object(kSource).address(), c.spread, 10.0f);
        const auto puff = object(100);
        EXPECT_EQ(calls(), Calls{"spawn 6 394 (" + test::number(100.0f + at(0)) + "," + test::number(50.0f + 10.0f + at(1)) + "," +
                                 test::number(-20.0f + at(2)) + ")"});
        EXPECT_EQ(puff.flags() & 0x1020u, 0x1020u);
        EXPECT_EQ(puff.callback(), game::address_of::func_8002CB3C);
        EXPECT_FLOAT_EQ(puff.scale(0), static_cast<float>(0.5 * c.spread * 0.25));
        EXPECT_FLOAT_EQ(puff.velocity(1), 3.0f);
        EXPECT_NEAR(puff.velocity(0), 0.0f, 1e-6f);
        EXPECT_NEAR(puff.velocity(2), 0.0f, 1e-6f);
        puff.set_in_use(0);
        fakes.next_slot = 100;
    }
    // Offsets of spread 60 lie in [-30, 29] in steps of 1.
    for (std::uint32_t seed = 1; seed < 200; seed++) {
        recomp::store_u32(rdram, game::kRandomState, seed);
        recomp::call<void>(rdram, &ctx, func_80068264, object(kSource).address(), 60.0f, 0.0f);
        const float dx = object(100).pos(0) - 100.0f;
        EXPECT_GE(dx, -30.0f);
        EXPECT_LE(dx, 29.0f);
        EXPECT_EQ(dx, static_cast<float>(static_cast<int>(dx)));
        object(100).set_in_use(0);
        fakes.next_slot = 100;
    }
}

TEST_F(RisingEffectsTest, TheSecondSpawnerIgnoresItsFourthAndFifthArgumentsAndTakesItsSpeed) {
    recomp::Frame frame(&ctx, 0x20);
    std::vector<float> first;
    for (const std::uint32_t ignored : {0u, 0xDEADBEEFu}) {
        draws(4242);
        recomp::call<void>(rdram, &ctx, func_8006846C, object(kSource).address(), 20.0f, 5.0f, ignored, ignored, 1.5f);
        const auto puff = object(100);
        const std::vector<float> seen{puff.pos(0), puff.pos(1), puff.pos(2), puff.scale(0), puff.velocity(1)};
        if (first.empty()) {
            first = seen;
        } else {
            EXPECT_EQ(seen, first);
        }
        puff.set_in_use(0);
        fakes.next_slot = 100;
    }
    EXPECT_FLOAT_EQ(first[3], static_cast<float>(0.5 * 20.0 * 0.125));
    EXPECT_FLOAT_EQ(first[4], 1.5f);
}

// A full kind range (the spawn's -1) is skipped silently: puffs are released every frame, and
// no room for one is no fault.
TEST_F(RisingEffectsTest, AFailedSpawnIsSkipped) {
    fakes.spawn_slots = {-1, -1};
    ::testing::internal::CaptureStderr();
    recomp::call<void>(rdram, &ctx, func_80068264, object(kSource).address(), 60.0f, 0.0f);
    recomp::call<void>(rdram, &ctx, func_8006846C, object(kSource).address(), 60.0f, 0.0f, 0u, 0u, 1.0f);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(object(100).in_use(), 0);
    EXPECT_EQ(reported, "");
}

TEST_F(RisingEffectsTest, TheAreaGateOpensOnceNoObjectOfItsTypeIsLeftInItsPart) {
    element(35).set_flags(0x0003);
    place(40, 95, 0.0f, 0.0f, 0.0f).set_group(1);
    place(41, 95, 0.0f, 0.0f, 0.0f).set_group(2);  // another part's object does not hold the gate
    part(2);
    game::stages::area_gate(rdram, 1, 95, 35);
    EXPECT_EQ(element(35).flags(), 0x0003);  // part 1 is not the active one
    part(1);
    game::stages::area_gate(rdram, 1, 95, 35);
    EXPECT_EQ(element(35).flags(), 0x0003);
    object(40).set_in_use(0);
    game::stages::area_gate(rdram, 1, 95, 35);
    EXPECT_EQ(element(35).flags(), 0x0002);
    object(40).set_in_use(1);
    game::stages::area_gate(rdram, 1, 95, 35);
    EXPECT_EQ(element(35).flags(), 0x0002);  // it never sets the bit again
}

}  // namespace

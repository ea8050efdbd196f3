#pragma once

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_session.hpp"
#include "recomp/heap.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace test {

// Game objects over synthetic RDRAM: the draw pool where the program places it (the 2,048
// records in the runtime's heap above the console's 8 MiB) with its table pointing pool index i at
// record i, the conversion doubles turning degrees into radians, and the arctangent table holding
// rounded whole degrees.
class ObjectTest : public RdramTest {
protected:
    RegisterContext ctx = context_with_stack(kTestStackTop);
    // The SDK's sine and cosine need their coefficient tables: the host's stand in.
    GameOverrides trigonometry{{"func_8008C4E0", host_sin}, {"func_8008C6A0", host_cos}};

    static void host_sin(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, std::sin(c->f[12].fl)); }
    static void host_cos(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, std::cos(c->f[12].fl)); }

    ObjectTest() {
        zentorik::draw_distance::reset();
        ::testing::internal::CaptureStdout();
        recomp::place_recomp_heap(rdram, recomp::kRecompHeapBase);
        ::testing::internal::GetCapturedStdout();
        zentorik::draw_distance::allocate_model_pool(rdram);
        for (std::uint32_t i = 0; i < zentorik::draw_distance::kPoolElements; i++) {
            recomp::store_u32(rdram, pool_table() + 4 * i, pool_records() + game::DrawEntry::kSize * i);
        }
        constexpr double kPi = 3.14159265358979323846;
        for (const std::uint32_t factors : {game::kHeadingCosFactors, game::kHeadingSinFactors,
                                            game::kClimbCosFactors, game::kClimbSinFactors}) {
            recomp::store_f64(rdram, factors, kPi);
            recomp::store_f64(rdram, factors + 8, 180.0);
        }
        recomp::store_f64(rdram, game::kCircleRadians, kPi / 180.0);
        recomp::store_f64(rdram, game::kRaisedCircleRadians, kPi / 180.0);
        for (std::uint32_t i = 0; i < 64; i++) {
            const auto degrees = static_cast<std::uint16_t>(std::lround(std::atan(i / 64.0) * 180.0 / kPi));
            recomp::store_u16(rdram, game::kArctangentTable + 2 * i, degrees);
        }
    }

    ~ObjectTest() override { zentorik::draw_distance::reset(); }

    static std::uint32_t pool_records() { return zentorik::draw_distance::element_array_address(); }
    static std::uint32_t pool_table() { return zentorik::draw_distance::first_table_address(); }

    game::GameObject object(std::uint32_t slot) const {
        return game::GameObject::element(rdram, game::kGameObjects, slot);
    }

    // An object in use of the type at the position.
    game::GameObject place(std::uint32_t slot, std::uint16_t type, float x, float y, float z) const {
        const auto o = object(slot);
        o.set_in_use(1);
        o.set_type(type);
        o.set_pos(0, x);
        o.set_pos(1, y);
        o.set_pos(2, z);
        return o;
    }

    void set_kind(std::uint32_t kind, std::uint16_t first, std::uint16_t end) const {
        const auto range = game::GameObjectKindRange::element(rdram, game::kGameObjectKindRanges, kind);
        range.set_first(first);
        range.set_end(end);
    }

    game::DrawEntry pool_record(std::uint32_t index) const {
        return game::DrawEntry(rdram, pool_records() + game::DrawEntry::kSize * index);
    }
};

}  // namespace test

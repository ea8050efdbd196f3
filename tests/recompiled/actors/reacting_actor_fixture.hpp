#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "recompiled/actors_records.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "support/game_fakes.hpp"

namespace test {

// The floor of the stage fakes: a level floor at this height (none below -1e9).
inline float g_reacting_floor = -1.0e9f;

// A move from (x, y, z) by d against the floor: stops on it (hit) when it would end at or below it.
inline void reacting_move(std::uint8_t* rdram, std::uint32_t record, float x, float y, float z, float dx, float dy, float dz) {
    const game::CollisionResult r(rdram, record);
    float end_y = y + dy;
    const bool hit = end_y <= g_reacting_floor;
    if (hit) end_y = g_reacting_floor;
    r.set_recorded(hit ? 1 : 0);
    r.set_hits(hit ? 1 : 0);
    r.set_position(0, x + dx);
    r.set_position(1, end_y);
    r.set_position(2, z + dz);
}
inline void reacting_segment(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record, stage, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    reacting_move(rdram, record, x, y, z, dx, dy, dz);
}
inline void reacting_sphere(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record, stage, radius, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float, float>(rdram, c);
    note("sphere " + number(radius));
    reacting_move(rdram, record, x, y, z, dx, dy, dz);
}
// The vertical test: crosses the floor when it lies within the segment.
inline void reacting_vertical(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record, stage, x, y, z, dy] = recomp::args<std::uint32_t, std::uint32_t, float, float, float, float>(rdram, c);
    const game::CollisionResult r(rdram, record);
    const bool crossed = y >= g_reacting_floor && y + dy <= g_reacting_floor;
    r.set_recorded(crossed ? 1 : 0);
    r.set_hits(crossed ? 1 : 0);
    r.set_position(1, crossed ? g_reacting_floor : 0.0f);
}

// Actors that react to the current character, over synthetic RDRAM: character 0 in slot 0 (kind 0
// holds slots 0 to 19), the message step (answering fakes.pages, then 1), positional sounds and
// random numbers (fakes.randoms) replaced by the fixture's fakes, the stage tests by a level floor,
// the push's degree conversion, and the talks' tables: talk i's bit is 1 << i and its condition the
// low progress bit i.
class ReactingActorTest : public SceneTest {
protected:
    static constexpr std::uint32_t kCharacter = 0;

    GameOverrides reacting_callees{{"func_80016EB8", reacting_segment},
                                   {"func_800180F0", reacting_sphere},
                                   {"func_8001B734", reacting_vertical}};

    ReactingActorTest() {
        fakes.install({Routine::kConversationStep, Routine::kPlaySoundFollowing, Routine::kRandomNumber});
        fakes.page_after = 1;
        g_reacting_floor = -1.0e9f;
        constexpr double kPi = 3.14159265358979323846;
        recomp::store_f64(rdram, game::kPushRadians, kPi);
        recomp::store_f64(rdram, game::kPushRadians + 8, 180.0);
        game::PlayState(rdram, game::kPlayState).set_current_character(0);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(kCharacter);
        set_kind(0, 0, 20);
        character_at(0.0f, 0.0f, 0.0f);
        for (std::uint32_t i = 0; i < 16; i++) {
            recomp::store_u16(rdram, game::kTalkBits + 2 * i, static_cast<std::uint16_t>(1u << i));
            const auto c = game::TalkCondition::element(rdram, game::kTalkConditions, i);
            c.set_high(0);
            c.set_low(1u << i);
        }
    }

    game::GameObject character_at(float x, float y, float z) const { return place(kCharacter, 1, x, y, z); }
    game::PlayerObject pushed() const { return game::PlayerObject(rdram, object(kCharacter).address()); }
    game::PlayState play() const { return game::PlayState(rdram, game::kPlayState); }

    // An object in a slot with the behaviour, at the place.
    game::GameObject actor(std::uint32_t slot, std::uint32_t callback, float x = 0.0f, float y = 0.0f, float z = 0.0f) const {
        const auto o = place(slot, 450, x, y, z);
        o.set_callback(callback);
        return o;
    }
    void frames(std::uint32_t slot, int n) {
        for (int i = 0; i < n; i++) run(slot);
    }
};

}  // namespace test

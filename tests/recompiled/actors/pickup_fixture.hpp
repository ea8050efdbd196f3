#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors_records.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "support/game_fakes.hpp"

// The pickups over synthetic RDRAM: a flat floor that the fake ground test meets, the message
// routines, the element set, the composer, the character's part update and reset, the stop of the
// character and the random numbers replaced by recorders ("compose 3 1 2",
// "message 19 0 0", "open set 30 174", "parts 0", "stop character" ...). The progress-flag routines of the
// player code run for real over a staged bit table.
namespace test::pickups {

inline float g_pickup_floor = -1000.0f;                // the floor's height
inline int g_pickup_ground_tests = 0;

inline std::string pickup_words(RegisterContext* c, const char* what, int n) {
    std::string s = what;
    for (int i = 0; i < n; i++) s += " " + std::to_string(static_cast<std::int32_t>(recomp::arg_u32(c, reg::a0 + i)));
    return s;
}

// The segment from y along the vertical move meets the floor when it reaches down to it.
inline void pickup_ground(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record, stage, x, y, z, v] = recomp::args<std::uint32_t, std::uint32_t, float, float, float, float>(rdram, c);
    (void)stage, (void)x, (void)z;
    g_pickup_ground_tests++;
    const game::GroundHit hit(rdram, record);
    const bool met = (v < 0.0f ? y + v : y) <= g_pickup_floor;
    hit.set_hit(met ? 1 : 0);
    hit.set_height(g_pickup_floor);
}

class PickupTest : public SceneTest {
protected:
    GameOverrides pickup_fakes{
        {"func_8001B734", pickup_ground},
        {"func_800778C0", [](std::uint8_t*, RegisterContext* c) { note(pickup_words(c, "compose", 3)); }},
        {"func_800894B8", [](std::uint8_t*, RegisterContext* c) { note(pickup_words(c, "open set", 2)); }},
        {"func_80089A4C", [](std::uint8_t*, RegisterContext*) { note("close set"); }},
        {"func_80076B64", [](std::uint8_t*, RegisterContext* c) { note(pickup_words(c, "parts", 1)); }},
        {"func_800770FC", [](std::uint8_t*, RegisterContext*) { note("reset character"); }},
        {"func_80038F4C", [](std::uint8_t*, RegisterContext*) { note("freeze"); }}};

    static constexpr std::uint32_t kCharacterSlot = 3;

    PickupTest() {
        g_pickup_floor = -1000.0f;
        fakes.install({Routine::kConversationStep, Routine::kStopCharacter, Routine::kRandomNumber,
                       Routine::kPlaySoundFollowing});
        g_pickup_ground_tests = 0;
        for (std::uint32_t slot = 0; slot < 256; slot++) touch(slot, -1);
        recomp::store_f32(rdram, game::kGravity, 1.0f);
        // Character 0 in slot 3, far away.
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(kCharacterSlot);
        place(kCharacterSlot, 1, 0.0f, 0.0f, 5000.0f);
    }

    game::PlayState play() const { return game::PlayState(rdram, game::kPlayState); }
    game::PlayerPlayState timers() const { return game::PlayerPlayState(rdram, game::kPlayState); }
    game::GameObject character() const { return object(kCharacterSlot); }
    void touch(std::uint32_t slot, std::int16_t by) const { recomp::store_s16(rdram, game::kContactLists + 14 * slot, by); }
    // The progress-bit number of a type (types 20 and up have a row in the player code's table).
    void set_progress_bit(std::uint16_t type, std::uint8_t bit) const {
        recomp::store_u8(rdram, game::kTypeProgressBits + type, bit);
    }
    game::GameObject pickup(std::uint32_t slot, std::uint16_t type, std::uint32_t callback, float scale = 1.0f) const {
        const auto o = place(slot, type, 10.0f, 100.0f, 30.0f);
        o.set_callback(callback);
        o.set_state(0);
        o.set_flags(0);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, scale);
        return o;
    }
    // Runs the slot's behaviour until it is freed (or `limit` frames); the frames it ran.
    int frames_until_freed(std::uint32_t slot, int limit = 2000) {
        int frames = 0;
        while (object(slot).in_use() == 1 && frames < limit) {
            run(slot);
            frames++;
        }
        return frames;
    }
};

}  // namespace test::pickups

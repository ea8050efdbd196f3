#pragma once

// What the special forms' tests share: a log of the callees a test replaces by recorders, spawn
// fakes that hand out slots in order (and log what they spawned), and a player object of slot 0
// over the object fixture with its character's input counters.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/world_records.hpp"
#include "support/game_fakes.hpp"

namespace test::forms {

inline std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

template <std::size_t N>
struct Name {
    char text[N];
    constexpr Name(const char (&s)[N]) { std::copy_n(s, N, text); }
};
template <Name N>
void record(std::uint8_t*, RegisterContext*) { calls().emplace_back(N.text); }
#define FORM_RECORDED(name) {#name, ::test::forms::record<#name>}

struct Spawned {
    std::uint32_t function, kind, type;
    float x, y, z, rotation_y;
};
inline std::vector<Spawned>& spawns() {
    static std::vector<Spawned> list;
    return list;
}
// The slot the next spawn gets (counting up), or -1 for a full kind.
inline std::int32_t next_slot = 50;

// A spawn fake for the spawn function at vram Function (0: not told apart).
template <std::uint32_t Function = 0>
void spawn(std::uint8_t* rdram, RegisterContext* c) {
    const auto [kind, type, x, y, z, rx, ry, rz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    (void)rx, (void)rz;
    spawns().push_back({Function, kind, type, x, y, z, ry});
    const std::int32_t slot = next_slot < 0 ? -1 : next_slot++;
    if (slot >= 0) {
        fakes::occupy(rdram, slot, type, x, y, z).set_child(-1);
    }
    recomp::set_result(c, slot);
}

inline void quiet(std::uint8_t*, RegisterContext*) {}

inline constexpr std::uint32_t kSlot = 0, kCharacter = 0, kCounters = 0x80300000;

// A special form's object in slot 0, its character 0's counters at kCounters, nothing touching it.
class FormTest : public ObjectTest {
protected:
    FormTest(std::uint16_t type) : o(place(kSlot, type, 0.0f, 0.0f, 0.0f)), w(rdram, o.address()) {
        calls().clear();
        spawns().clear();
        next_slot = 50;
        game::PlayState(rdram, game::kPlayState).set_hold_counters(0, kCounters);
        for (std::uint32_t c = 0; c < 7; c++) {
            recomp::store_s16(rdram, game::kContactLists + 2 * (7 * kSlot + c), -1);
        }
        o.set_hit_points(100);
        o.set_first_entry(game::GameObject::kNoEntries);
    }
    void hold(std::uint32_t action, std::int32_t frames) const { recomp::store_s32(rdram, kCounters + 4 * action, frames); }
    void touch(std::uint32_t slot, std::uint32_t entry, std::int16_t toucher) const {
        recomp::store_s16(rdram, game::kContactLists + 2 * (7 * slot + entry), toucher);
    }
    game::CollisionResult record() const {
        return game::CollisionResult(rdram, game::CharacterRecord::element(rdram, game::kCharacterRecords, kCharacter).collision_address());
    }
    game::StickBlock stick() const {
        return game::StickBlock(rdram, game::CharacterRecord::element(rdram, game::kCharacterRecords, kCharacter).stick_address());
    }

    const game::GameObject o;
    const game::PlayerObject w;
};

}  // namespace test::forms

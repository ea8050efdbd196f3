#pragma once

// What the special forms' tests share: a set of the toolkit's fakes (its spawns hand out slot 50 and
// up, each spawned object without a child), the names of the other callees a test replaces by
// recorders noted in the same list, and a player object of slot 0 over the object fixture with its
// character's input counters.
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

// The notes of the set of fakes alive: the toolkit's fakes' lines ("sound 23 1") and the names of
// the recorded callees ("func_8000B120"), in order.
inline std::vector<std::string>& calls() { return GameFakes::current().notes; }

template <std::size_t N>
struct Name {
    char text[N];
    constexpr Name(const char (&s)[N]) { std::copy_n(s, N, text); }
};
template <Name N>
void record(std::uint8_t*, RegisterContext*) { note(N.text); }
#define FORM_RECORDED(name) {#name, ::test::forms::record<#name>}

inline void quiet(std::uint8_t*, RegisterContext*) {}

inline constexpr std::uint32_t kSlot = 0, kCharacter = 0, kCounters = 0x80300000;

// Makes the set of fakes the form tests take: nothing installed, its spawns handing out slot 50 and
// up (a negative next_slot: every kind is full), each spawned object without a child.
inline void form_fakes(GameFakes& fakes) {
    fakes.next_slot = 50;
    fakes.spawned_child = -1;
}

// A special form's object in slot 0, its character 0's counters at kCounters, nothing touching it.
class FormTest : public ObjectTest {
protected:
    GameFakes fakes;

    FormTest(std::uint16_t type) : o(place(kSlot, type, 0.0f, 0.0f, 0.0f)), w(rdram, o.address()) {
        form_fakes(fakes);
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

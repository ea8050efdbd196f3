#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"

// What the boss fixtures share over the scene recorders: the player in slot 0 (character 0's, its
// record holds 0), the boss in slot 20, and the one frame driver.
namespace test {

class BossTest : public SceneTest {
public:
    static constexpr std::uint32_t kPlayer = 0;
    static constexpr std::uint32_t kBoss = 20;

    game::GameObject player() const { return object(kPlayer); }

protected:
    // What until_change ran: the frames, and the state they ended in.
    struct Change {
        std::uint32_t frames;
        std::int32_t state;
    };

    // Runs the frame of the object in a slot (the boss's) once; the fake spawns' slots start
    // again from 100 once past 200 (long sequences spawn hundreds of effects).
    void tick(std::uint32_t slot = kBoss) {
        if (fakes.next_slot > 200) {
            fakes.next_slot = 100;
        }
        run(slot);
    }
    // Runs its frame n times.
    void frames(std::uint32_t n, std::uint32_t slot = kBoss) {
        for (std::uint32_t i = 0; i < n; i++) {
            tick(slot);
        }
    }
    // Runs frames until its state changes or its slot is freed, at most limit.
    Change until_change(std::uint32_t limit = 2000, std::uint32_t slot = kBoss) {
        const std::int32_t from = object(slot).state();
        std::uint32_t n = 0;
        for (; n < limit && object(slot).state() == from && object(slot).in_use() != 0; n++) {
            tick(slot);
        }
        return {n, object(slot).state()};
    }

    // One frame of a state table's row, the row's condition set up: the state that follows, and
    // what the frame spawned (the count of each prefix; no spawn at all when the list is empty).
    void expect_frame(const game::GameObject& boss, std::int32_t next,
                      const std::vector<std::pair<std::string, std::size_t>>& spawns) {
        calls();
        tick();
        EXPECT_EQ(boss.state(), next);
        const auto made = calls();
        for (const auto& [prefix, n] : spawns) {
            EXPECT_EQ(count(made, prefix), n) << prefix;
        }
        if (spawns.empty()) {
            EXPECT_EQ(count(made, "spawn"), 0u);
        }
    }

    static std::size_t count(const std::vector<std::string>& calls, const std::string& prefix) {
        return static_cast<std::size_t>(
            std::count_if(calls.begin(), calls.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
    static bool has(const std::vector<std::string>& calls, const std::string& prefix) { return count(calls, prefix) != 0; }
};

}  // namespace test

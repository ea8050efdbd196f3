#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "recompiled/events_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace test {

struct Point {
    float x, y, z;
};

// The event steps of the scripted scenes over synthetic RDRAM: the scene's five actors in slots
// 101 to 105, the fakes of the scene fixture, and a step called the way its controller calls it.
class EventStepTest : public SceneTest {
protected:
    static constexpr std::uint32_t kFirstActor = 101;
    static constexpr std::uint32_t kControllerSlot = 30;

    EventStepTest() {
        for (std::uint32_t i = 0; i < 5; i++) {
            scene().set_actors(i, static_cast<std::int16_t>(kFirstActor + i));
            place(kFirstActor + i, static_cast<std::uint16_t>(i), 0.0f, 0.0f, 0.0f);
        }
    }
    game::EventSceneState scene() const { return game::EventSceneState(rdram, game::kEventScene); }
    game::GameObject scene_actor(std::uint32_t i) const { return object(kFirstActor + i); }

    std::uint32_t step(RecompiledFunction* fn) { return recomp::call<std::uint32_t>(rdram, &ctx, fn, kControllerSlot); }
    void expect_camera(Point eye, Point target) {
        EXPECT_EQ(camera().eye(0), eye.x);
        EXPECT_EQ(camera().eye(1), eye.y);
        EXPECT_EQ(camera().eye(2), eye.z);
        EXPECT_EQ(camera().target(0), target.x);
        EXPECT_EQ(camera().target(1), target.y);
        EXPECT_EQ(camera().target(2), target.z);
    }
    // Calls the step from its first call (step halfword 0) until it finishes; the number of calls,
    // 0 when it ran past the limit.
    int calls_until_finished(RecompiledFunction* fn, int limit = 2000) {
        scene().set_step(0);
        for (int n = 1; n <= limit; n++) {
            if (step(fn) == 0) return n;
        }
        return 0;
    }
};

}  // namespace test

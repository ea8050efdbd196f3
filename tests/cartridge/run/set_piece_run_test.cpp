// The set pieces' run on the eight-part area's stage (15, set_piece_stages.hpp): entered from play
// on the small stage as every test stage is; 30 frames after the burst object has settled, a poke
// writes its burst command, as the code that drives it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>
#include <string>

#include "run_plan.hpp"
#include "support/cartridge/set_piece_stages.hpp"

namespace cartridge_runs {
namespace {

using test::cartridge::kAreaStage;

constexpr int kAreaFrames = 400;
constexpr float kBurstHeight = 40.0f;

std::uint32_t area_thing_type(std::string_view name) {
    const auto& things = test::cartridge::area_stage().things;
    for (std::size_t i = 0; i < things.size(); i++) {
        if (things[i].name == name) return test::cartridge::stage_thing_type(i);
    }
    return 0;
}

// The burst object in use and waiting for a command (state 1), on stage 15.
std::optional<game::GameObject> waiting_burst_object(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    if (game::PlayState(m, game::kPlayState).stage() != kAreaStage) return std::nullopt;
    for (std::uint32_t s = 0; s < game::kGameObjects.count(); s++) {
        const auto o = game::GameObject::element(m, game::kGameObjects, s);
        if (o.in_use() != 0 && o.type() == area_thing_type("burst-object") && o.state() == 1) return o;
    }
    return std::nullopt;
}

RunPlan area_plan() {
    RunPlan plan = stage_play_plan(kAreaStage, kAreaFrames);
    plan.stage_in_place = &test::cartridge::area_stage();  // in place of the second scene's stage
    plan.pokes.push_back({30, [](const std::uint8_t* rdram) { return waiting_burst_object(rdram).has_value(); },
                          [](std::uint8_t* rdram) {
                              if (const auto o = waiting_burst_object(rdram)) {
                                  recomp::store_u32(rdram, o->address() + test::cartridge::kBurstCommandField,
                                                    test::cartridge::kBurstCommand);
                                  o->set_pos(1, kBurstHeight);  // lifted above the floor, so that it falls onto it
                              }
                          },
                          "burst-command"});
    return plan;
}
const RunPlan kAreaRun = area_plan();

INSTANTIATE_TEST_SUITE_P(EightPartArea, CartridgeRun, ::testing::Values(&kAreaRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

using PlayStage15 = OneRun<kAreaRun>;

// Each thing of the stage and what its controllers spawn runs its steps: the area controller
// with the camera above -10, each of its eight part objects spawning its part's list and the
// parts beyond 1200 waiting for the character's return, the part-one controller's approach (its
// music and its visitor spawned) and its talking object waiting, the guide waiting for its first
// message, the placers and the surface watcher set up, the conversation character waiting for
// the character to face it, the grey object done after its two frames, the burst object bursting
// on its command, growing, falling and landing, the flash freed on its fourteenth frame, and the
// item gallery's host set up (backdrop, camera, lights, arrows, frames, a page with no item
// collected), faded in and browsing.
TEST_F(PlayStage15, EachControllerRunsItsSteps) {
    const std::map<int, PlayFrame> frames = play_frames(run(), kAreaStage);
    ASSERT_GE(frames.size(), static_cast<std::size_t>(kAreaFrames - 5)) << "the stage was not watched" << output();
    // Each name's states in the order they came, update by update.
    std::map<std::string, std::vector<int>> seen;
    for (const PlayFrame& f : play_updates(run(), kAreaStage)) {
        for (const auto& [name, state] : f.things) {
            auto& states = seen[name];
            if (states.empty() || states.back() != state) states.push_back(state);
        }
    }
    const auto last = [&](const std::string& name) { return seen[name].empty() ? -2 : seen[name].back(); };
    const auto was = [&](const std::string& name, int state) {
        return std::find(seen[name].begin(), seen[name].end(), state) != seen[name].end();
    };
    const std::pair<std::string, int> at_the_end[] = {
        {"area-controller", 2},  {"area-zone", 14},          {"area-zone-entry", 14}, {"part-one", 1},
        {"part-one-approach", 3}, {"talking-object", 1},     {"guide", 51},           {"first-placer", 1},
        {"second-placer", 1},    {"surface-watcher", 1},     {"conversation", 10},    {"grey-object", 2},
        {"burst-object", 1},     {"flash-object", -1},      {"gallery-host", 2},
    };
    for (const auto& [name, state] : at_the_end) EXPECT_EQ(last(name), state) << name;
    for (int part = 1; part <= 8; part++) {
        // Parts 4 and 5 lie within 1200 of the character and stay in state 2; the others wait in 3.
        const std::string name = "area-part-" + std::to_string(part);
        EXPECT_EQ(last(name), part == 4 || part == 5 ? 2 : 3) << name;
    }
    EXPECT_TRUE(was("burst-object", 101)) << "the burst object did not grow and fall";
    EXPECT_NE(seen["flash-object"].front(), -1) << "the flash was not seen before it was freed";
    ASSERT_EQ(run().lines("poke").size(), 2u) << output();
}

}  // namespace
}  // namespace cartridge_runs

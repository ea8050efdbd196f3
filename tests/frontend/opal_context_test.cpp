// The renderer context's part in the port's hooks: the light snapshot around each task, and the
// resets at the reset barrier.
#include <vector>

#include <gtest/gtest.h>

#include "lights/frame_lights.hpp"
#include "opal/application/application.hpp"
#include "renderer_context/opal_context.hpp"

namespace {
namespace opal_context_test {

using namespace zentorik;

int g_game_side_resets = 0;

TEST(OpalContextHooks, ATaskLeavesNoSelectionAndTheResetClearsTheSnapshotsAndTheGameSide) {
    g_game_side_resets = 0;
    renderer::install_game_side_hooks({.reset_port_state = [] { g_game_side_resets++; }});
    renderer::OpalContext context(nullptr, false);  // a context whose set-up failed
    const std::vector<std::uint8_t> lights(lights::kLightBytes, 7);
    lights::publish_frame_lights(0, 0x0CA360, 0x0CA400, lights.data());

    n64os::OSTaskRecord task;
    task.set(n64os::OSTaskRecord::kDataPtr, 0x800CA360);
    task.set(n64os::OSTaskRecord::kDataSize, 0x100);
    context.process_gfx_task(task);
    EXPECT_EQ(lights::translate_light_address(lights::kLightBlock), nullptr) << "released after the task";
    EXPECT_NE(lights::slot_snapshot(0), nullptr);

    context.on_game_reset();
    EXPECT_EQ(lights::slot_snapshot(0), nullptr);
    EXPECT_EQ(g_game_side_resets, 1);
    renderer::install_game_side_hooks({});
}

}  // namespace opal_context_test
}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/app_callbacks.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/rsp_tasks.hpp"
#include "recomp/runtime_state.hpp"
#include "rsp/asp_main.hpp"
#include "support/child_process.hpp"

namespace {

namespace app = zentorik::app;

TEST(StartGame, ManyVideoInterruptsStartTheGameOnce) {
    // The start is once per process and the game status it sets is never cleared.
    test::expect_in_child_process([] {
        testing::internal::CaptureStdout();
        std::vector<std::thread> vi;
        for (int i = 0; i < 8; i++) {
            vi.emplace_back([] {
                for (int k = 0; k < 50; k++) {
                    app::start_game_on_first_vi();
                }
            });
        }
        for (auto& t : vi) {
            t.join();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Starting Zento64...\n");
        EXPECT_TRUE(recomp::game_started());
        EXPECT_EQ(recomp::running_game_id(), "zentorik.n64.jp");
    });
}

TEST(RspUcodeLookup, AnUnhandledTaskTypeIsReportedTwice) {
    recomp::set_rsp_ucode_lookup({app::lookup_rsp_ucode});
    n64os::OSTaskRecord task{};
    task.set(n64os::OSTaskRecord::kType, 4);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(recomp::execute_rsp_task(nullptr, &task));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RSP task type 4 is not handled by the recompiled RSP code\n"
              "No registered RSP ucode for 4 (returned `nullptr`)\n");
}

TEST(RspUcodeLookup, AudioTasksRunTheAudioMicrocode) {
    n64os::OSTaskRecord task{};
    task.set(n64os::OSTaskRecord::kType, 2);
    EXPECT_EQ(app::lookup_rsp_ucode(&task), rsp::run_audio_task);
}

std::vector<std::string> g_shown;
void record_dialog(const char* title, const char* text) { g_shown.push_back(std::string(title) + ": " + text); }

TEST(ErrorDialog, GoesThroughTheInstalledPresenter) {
    app::set_error_dialog_presenter(record_dialog);
    app::show_error_dialog("Something failed");
    app::set_error_dialog_presenter(nullptr);
    EXPECT_EQ(g_shown, std::vector<std::string>{"Zento64: Something failed"});
}

}  // namespace

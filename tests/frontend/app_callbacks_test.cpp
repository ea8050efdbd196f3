/*
 * Checks the callbacks the program gives the runtime: starting the game from video interrupts,
 * choosing the code for an RSP task, and showing error reports. Printed messages are captured and
 * compared whole, while dialogs go to a recorder that keeps their title and text. Bodies that
 * change process-wide status run in a child process, so that the other tests do not see it.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/app_callbacks.hpp"
#include "app/error_reports.hpp"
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
        // Eight threads make 50 calls each, so 400 calls race for the start and its line must
        // still be printed a single time.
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

// Only the returned function pointer is compared; the microcode is not run, so the record needs no
// more than its type.
TEST(RspUcodeLookup, AudioTasksRunTheAudioMicrocode) {
    n64os::OSTaskRecord task{};
    task.set(n64os::OSTaskRecord::kType, 2);
    EXPECT_EQ(app::lookup_rsp_ucode(&task), rsp::run_audio_task);
}

// The presenter is a plain function with no context argument, so what it receives has to go into a
// global.
std::vector<std::string> g_shown;
void record_dialog(const char* title, const char* text) { g_shown.push_back(std::string(title) + ": " + text); }

TEST(ErrorReports, TheBoxThatWaitsGoesThroughTheInstalledPresenter) {
    app::set_error_dialog_presenter(record_dialog);
    app::show_error_box_now("Something failed");
    app::set_error_dialog_presenter(nullptr);
    EXPECT_EQ(g_shown, std::vector<std::string>{"Zento64: Something failed"});
}

// The queue is shown once the game has booted and is kept until then: process-wide state, so in
// a child process.
TEST(ErrorReports, ReportsWaitForTheGamesBootAndGoInOneBox) {
    test::expect_in_child_process([] {
        g_shown.clear();
        app::set_error_dialog_presenter(record_dialog);
        app::enable_error_boxes();
        app::show_error_dialog("first");
        app::report_to_user("second");
        app::service_error_reports();
        EXPECT_TRUE(g_shown.empty()) << "nothing before the boot";
        recomp::set_game_entered();
        app::service_error_reports();
        EXPECT_EQ(g_shown, std::vector<std::string>{"Zento64: first\n\nsecond"});
        // The first box emptied the queue, so servicing it again must not show the same reports
        // twice.
        app::service_error_reports();
        EXPECT_EQ(g_shown.size(), 1u);
        app::show_error_dialog("later");
        app::end_error_reports();
        EXPECT_EQ(g_shown.size(), 1u) << "a run that did not fail shows nothing more at its end";
    });
}

TEST(ErrorReports, AFailedRunShowsWhatWasNeverShownAtItsEnd) {
    test::expect_in_child_process([] {
        g_shown.clear();
        app::set_error_dialog_presenter(record_dialog);
        app::enable_error_boxes();
        app::show_error_dialog("An error has been encountered on startup: it broke");
        // The game is never entered here, so the report is still waiting; the failure mark is what
        // makes the end of the run show it.
        recomp::set_run_failed();
        app::end_error_reports();
        EXPECT_EQ(g_shown, std::vector<std::string>{"Zento64: An error has been encountered on startup: it broke"});
    });
}

TEST(ErrorReports, LinesAreWrappedAtSpacesAndLongPathsAtTheirSeparators) {
    struct Case {
        const char* text;
        std::size_t columns;
        const char* wrapped;
    };
    // A break at a space drops the space, while a path separator stays at the end of its line. At
    // 9 columns "one two" fits, but "three four" takes 10 and is split. At 20 columns
    // "/home/user/games/" takes 17, and "zento/" would make it 23. A word with neither is cut at
    // exactly the width.
    const Case cases[] = {
        {"short line", 20, "short line"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"kept\n\nparagraphs", 40, "kept\n\nparagraphs"},
        {"/home/user/games/zento/saves/zentorik.n64.jp.bin", 20, "/home/user/games/\nzento/saves/\nzentorik.n64.jp.bin"},
        {"a verylongwordwithoutseparators", 10, "a\nverylongwo\nrdwithouts\neparators"},
        {"C:\\Games\\Zento\\x.bin end", 12, "C:\\Games\\\nZento\\x.bin\nend"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::wrap_report_text(c.text, c.columns), c.wrapped) << c.text;
    }
}

}  // namespace

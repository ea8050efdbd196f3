#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scheduler_messages.hpp"
#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recomp/sections.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_fakes.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using game::GameLoopContext;
using game::GameState;

namespace {
namespace game_loop_test {

// Ends the loop from inside a fake: the thread function never returns on its own.
struct LoopStopped {};

std::vector<std::uint32_t> g_retrace_script;  // GameState +0x10 for each retrace message
std::size_t g_retrace_index = 0;
int g_dispatches = 0;
int g_modes = 1;            // dispatches that start a mode
std::vector<int> g_sounds_playing;  // what the sound stop reports, call by call (then 0)
std::size_t g_stop_calls = 0;
std::vector<std::uint32_t> g_messages;  // posted by the mode's first dispatch
std::uint32_t g_submit = 0x80500040;     // the submit callback the mode installs

constexpr std::uint32_t kInit = 0x80500000, kUpdate = 0x80500010, kPreDraw = 0x80500020, kBuild = 0x80500030,
                        kSubmit = 0x80500040, kLeave = 0x80500050, kDispatcher = 0x80500060;
constexpr std::uint32_t kBits = GameState::kUpdateOn | GameState::kPreDrawOn | GameState::kBuildOn |
                                GameState::kSubmitOn;

GameLoopContext context(std::uint8_t* rdram) { return GameLoopContext(rdram, game::kGameLoopContext); }

void log_frame(const char* what, std::uint8_t* rdram) {
    test::note(std::string(what) + ":" + std::to_string(context(rdram).frame_index()));
}

// Every retrace message takes the next retrace counter of the script; a retrace beyond the
// script ends the test's run of the thread.
void fake_music_step(std::uint8_t* rdram, RegisterContext*) {
    if (g_retrace_index >= g_retrace_script.size()) {
        throw LoopStopped{};
    }
    test::note("music");
    GameState(rdram, game::kGameState).set_retrace_counter(g_retrace_script[g_retrace_index++]);
}
void fake_sound_step(std::uint8_t* rdram, RegisterContext*) {
    test::note("sound");
    GameState(rdram, game::kGameState).set_input_ready(1);  // the controller thread's read of this retrace
}
void fake_stop_all(std::uint8_t*, RegisterContext* ctx) {
    test::note("stop-all");
    const std::size_t call = g_stop_calls++;
    recomp::set_return(ctx, call < g_sounds_playing.size() ? g_sounds_playing[call] : 0);
}

void init_cb(std::uint8_t* rdram, RegisterContext*) {
    test::note("init");
    recomp::store_u32(rdram, game::kGameLoopContext + GameLoopContext::kDispatcher, kDispatcher);
}
void dispatcher_cb(std::uint8_t* rdram, RegisterContext* ctx) {
    if (static_cast<std::uint32_t>(ctx->r[reg::a0]) != game::kGameLoopContext) {
        throw LoopStopped{};
    }
    if (g_dispatches++ >= g_modes) {
        throw LoopStopped{};
    }
    test::note("dispatch");
    const GameLoopContext glc = context(rdram);
    if (g_dispatches > 1) {
        return;  // later dispatches start no mode
    }
    // Posted, not delivered: the queue is still empty when the loop drops stale messages, and
    // the first receive of the mode delivers them.
    for (std::uint32_t m : g_messages) {
        n64os::post_host_message(glc.queue_address(), m, false, n64os::ExternalEventSource::vi);
    }
    glc.set_running(1);
    recomp::store_u8(rdram, glc.address() + GameLoopContext::kDrawEnabled, 1);
    for (auto [off, fn] : {std::pair{GameLoopContext::kUpdate, kUpdate}, {GameLoopContext::kPreDraw, kPreDraw},
                           {GameLoopContext::kBuild, kBuild}, {GameLoopContext::kSubmit, g_submit},
                           {GameLoopContext::kLeave, kLeave}}) {
        recomp::store_u32(rdram, glc.address() + off, fn);
    }
    GameState(rdram, game::kGameState).set_callback_bits(kBits);
}
void update_cb(std::uint8_t* rdram, RegisterContext*) { log_frame("update", rdram); }
void pre_draw_cb(std::uint8_t* rdram, RegisterContext*) { log_frame("pre-draw", rdram); }
void build_cb(std::uint8_t* rdram, RegisterContext*) { log_frame("build", rdram); }
void submit_cb(std::uint8_t* rdram, RegisterContext*) { log_frame("submit", rdram); }
void leave_cb(std::uint8_t*, RegisterContext*) { test::note("leave"); }

class GameLoopTest : public RdramTest {
protected:
    static constexpr std::uint32_t kRetrace = 0x800E3FC8, kReply0 = 0x80100000, kReply1 = 0x80100020,
                                   kPreNmi = 0x800E3FE8;

    GameLoopTest() {
        g_submit = kSubmit;
        g_retrace_script.clear();
        g_retrace_index = 0;
        g_dispatches = 0;
        g_modes = 1;
        g_sounds_playing.clear();
        g_stop_calls = 0;
        n64os::discard_host_messages();
        recomp::reset_function_map();
        const std::pair<std::uint32_t, RecompiledFunction*> callbacks[] = {
            {kInit, init_cb},   {kUpdate, update_cb}, {kPreDraw, pre_draw_cb},     {kBuild, build_cb},
            {kSubmit, submit_cb}, {kLeave, leave_cb}, {kDispatcher, dispatcher_cb}};
        for (auto [vram, fn] : callbacks) {
            recomp::map_function_at_vram(static_cast<std::int32_t>(vram), fn);
        }
        test::override_game_function("func_80007A68", fake_music_step);
        test::override_game_function("func_80009240", fake_sound_step);
        test::override_game_function("func_80006924", fake_stop_all);

        recomp::store_u16(rdram, kRetrace, game::message_type::kRetrace);
        recomp::store_u16(rdram, kPreNmi, game::message_type::kPreNmi);
        recomp::store_u16(rdram, kReply0, game::message_type::kGfxDone0);
        recomp::store_u16(rdram, kReply1, game::message_type::kGfxDone1);
        glc.set_init(kInit);
        // A longer queue than the game's 8 messages, so a test can post all its messages at once.
        recomp::call(rdram, &ctx, osCreateMesgQueue_recomp, glc.queue_address(), 0x80100400u, 16);
        for (std::uint32_t k = 0; k < 4; k++) {
            game::ControllerState(rdram, game::kControllerState)
                .set_ports(k, k == 0 ? 0 : game::ControllerState::kNoPort);
        }
    }
    ~GameLoopTest() override {
        test::clear_game_overrides();
        recomp::reset_function_map();
        n64os::discard_host_messages();
    }

    // Runs the thread over the messages until a fake stops it.
    void run(const std::vector<std::uint32_t>& messages) {
        g_messages = messages;
        EXPECT_THROW(recomp::call(rdram, &ctx, func_80001EF0, game::kGameLoopContext.address), LoopStopped);
    }

    // What the loop and its callbacks did, in order ("init", "update:1", "stop music 0" ...).
    test::GameFakes fakes{test::Routine::kStopMusic, test::Routine::kStopSound};
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    GameLoopContext glc{rdram, game::kGameLoopContext};
    GameState state{rdram, game::kGameState};
};

TEST_F(GameLoopTest, OneRetraceRunsTheCallbacksInOrder) {
    g_retrace_script = {1};
    run({kRetrace, kRetrace});
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"init", "dispatch", "music", "sound", "update:0", "pre-draw:0",
                                               "build:0", "submit:0"}));
    EXPECT_EQ(glc.in_flight(), 1);
    EXPECT_EQ(glc.frame_index(), 1);
    EXPECT_EQ(glc.phase(), 0);
    EXPECT_EQ(state.frame_index(), 1);  // marked busy, then the new index
    EXPECT_EQ(recomp::load_u32(rdram, state.address() + GameState::kFramePhase), 2u);
    EXPECT_EQ(state.input_ready(), 0);
    EXPECT_EQ(recomp::load_u32(rdram, 0x800F3940), 0x800E64B0u);
    EXPECT_EQ(recomp::load_u32(rdram, 0x800F3944), 0x800E64B0u + 4 * 0x110);
    EXPECT_EQ(game::GameScheduler(rdram, game::kGameScheduler).clients(), glc.client_address());
}

TEST_F(GameLoopTest, RepeatedRetraceCounterOnlyRunsTheSoundSteps) {
    g_retrace_script = {1, 1};
    run({kRetrace, kRetrace, kRetrace});
    EXPECT_EQ(std::vector<std::string>(fakes.notes.begin() + 8, fakes.notes.end()), (std::vector<std::string>{"music", "sound"}));
}

TEST_F(GameLoopTest, AtMostTwoFramesInFlight) {
    g_retrace_script = {1, 2, 3, 4, 5};
    run({kRetrace, kRetrace, kRetrace, kReply0, kRetrace, kPreNmi, kRetrace, kRetrace});
    EXPECT_EQ(fakes.noted("submit"), (std::vector<std::string>{"submit:0", "submit:1", "submit:0"}));
    EXPECT_EQ(fakes.noted("build"), (std::vector<std::string>{"build:0", "build:1", "build:0"}));
    EXPECT_EQ(fakes.noted("update").size(), 5u);
    EXPECT_EQ(glc.in_flight(), 4);  // two after the last submit, two more from the pre-NMI
    EXPECT_EQ(glc.frame_index(), 1);
}

TEST_F(GameLoopTest, FrameMarksFollowSubmitsAndReplies) {
    const std::uint32_t mark1 = state.frame_busy_address(1);
    // Each run is a fresh start of the thread over a few messages; the record keeps its state.
    auto run_again = [&](std::vector<std::uint32_t> script, std::vector<std::uint32_t> messages) {
        g_retrace_script = std::move(script);
        g_retrace_index = 0;
        g_dispatches = 0;
        messages.push_back(kRetrace);  // beyond the script: ends the run
        run(messages);
    };
    run_again({1}, {kRetrace});
    EXPECT_EQ(state.frame_index(), 1);  // frame 0 marked through +0x1D, then the new index
    EXPECT_EQ(recomp::load_u8(rdram, mark1), 0);
    run_again({2}, {kRetrace});
    EXPECT_EQ(recomp::load_u8(rdram, mark1), 1);  // submitting frame 1 marks +0x1E
    EXPECT_EQ(state.frame_index(), 0);
    EXPECT_EQ(glc.in_flight(), 2);
    run_again({}, {kReply1});  // index 0: the reply clears frame 1's mark
    EXPECT_EQ(recomp::load_u8(rdram, mark1), 0);
    EXPECT_EQ(glc.in_flight(), 1);
    glc.set_frame_index(1);
    run_again({}, {kReply0});  // index 1: the reply clears +0x1D
    EXPECT_EQ(state.frame_index(), 0);
    EXPECT_EQ(glc.in_flight(), 0);
}

TEST_F(GameLoopTest, LeaveRequestStopsUpdatesAndEndsOnceTheSoundIsSilent) {
    g_retrace_script = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    g_sounds_playing = {1};  // still playing on the ninth retrace, silent on the tenth
    g_modes = 2;
    recomp::store_u32(rdram, state.address() + GameState::kLeaveRequest, 1);
    // The two frames' done messages come after the retraces.
    std::vector<std::uint32_t> messages(12, kRetrace);
    messages.insert(messages.end(), {kReply1, kReply0});
    run(messages);
    EXPECT_TRUE(fakes.noted("update").empty());
    EXPECT_TRUE(fakes.noted("pre-draw").empty());
    EXPECT_EQ(fakes.noted("stop music ").size(), 10u);
    EXPECT_EQ(fakes.noted("stop-all").size(), 2u);
    EXPECT_EQ(fakes.noted("submit").size(), 2u);  // build and submit go on up to two in flight
    EXPECT_EQ(state.callback_bits() & GameState::kPreDrawOn, 0);
    EXPECT_EQ(glc.running(), 0);
    // The mode ended: its two frames in flight were answered (the two retraces queued before
    // their done messages dropped), then leave, then the next dispatch (no mode: leave again).
    EXPECT_EQ(std::vector<std::string>(fakes.notes.end() - 3, fakes.notes.end()),
              (std::vector<std::string>{"leave", "dispatch", "leave"}));
    EXPECT_EQ(n64os::OSMesgQueue(rdram, glc.queue_address()).valid_count(), 0);
    EXPECT_EQ(g_retrace_index, 10u);
    EXPECT_EQ(glc.in_flight(), 0);
}

// A mode's frames still in flight when it ends are answered before its leave: a done message
// that the renderer sends late is not left to reach the next mode after its drop of stale
// messages, where it would count against that mode's frames (the in-flight byte wrapping to 255,
// and that mode never drawing). The leave waits for it.
TEST_F(GameLoopTest, AModesLastFramesAreAnsweredBeforeItsLeave) {
    g_retrace_script = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    g_sounds_playing = {1};  // the mode ends on the tenth retrace
    g_modes = 2;
    recomp::store_u32(rdram, state.address() + GameState::kLeaveRequest, 1);
    // Ten retraces end the mode with two frames in flight; the leave's wait then drops a retrace
    // and a pre-NMI and takes the two done messages.
    std::vector<std::uint32_t> messages(10, kRetrace);
    messages.insert(messages.end(), {kRetrace, kReply1, kPreNmi, kReply0});
    run(messages);
    EXPECT_EQ(fakes.noted("submit").size(), 2u);
    EXPECT_EQ(g_retrace_index, 10u);
    EXPECT_EQ(glc.in_flight(), 0);
    EXPECT_EQ(recomp::load_u8(rdram, state.frame_busy_address(0)), 0);
    EXPECT_EQ(recomp::load_u8(rdram, state.frame_busy_address(1)), 0);
    EXPECT_EQ(std::vector<std::string>(fakes.notes.end() - 3, fakes.notes.end()),
              (std::vector<std::string>{"leave", "dispatch", "leave"}));
}

// The game's own submit leaves a frame whose list is damaged unsent: such a frame is not in
// flight, and the next frame is built in its place, so the picture does not freeze.
TEST_F(GameLoopTest, AFrameTheSubmitDoesNotSendIsNotInFlight) {
    g_submit = game::address_of::func_8000BC30;
    recomp::map_function_at_vram(static_cast<std::int32_t>(g_submit), submit_cb);
    const game::GfxFrame frame0 = game::GfxFrame::element(rdram, game::kGfxFrames, 0);
    frame0.set_cursor(frame0.display_list_address() - 8);  // outside its list
    g_retrace_script = {1, 2, 3, 4};
    run({kRetrace, kRetrace, kRetrace, kRetrace, kRetrace});
    EXPECT_EQ(fakes.noted("submit"), (std::vector<std::string>{"submit:0", "submit:0", "submit:0", "submit:0"}));
    EXPECT_EQ(glc.in_flight(), 0);
    EXPECT_EQ(recomp::load_u8(rdram, state.frame_busy_address(0)), 0);

    frame0.set_cursor(frame0.display_list_address() + 16);  // whole again: sent and in flight
    g_retrace_script = {5};
    g_retrace_index = 0;
    g_dispatches = 0;
    run({kRetrace, kRetrace});
    EXPECT_EQ(glc.in_flight(), 1);
    EXPECT_EQ(glc.frame_index(), 1);
}

}  // namespace game_loop_test
}  // namespace

// The frame's display-list build, its emitters and the screen window, read back through the
// display-list decoder.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port_hooks/game_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/display_list_decoder.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using game::GameLoopContext;
using game::GameState;
using game::ScreenWindow;
using Lines = std::vector<std::string>;

namespace {
namespace frame_display_list_test {

// The fakes are plain functions without access to the fixture, so the order of calls is collected
// in a global that the fixture empties for each test.
std::vector<std::string> g_calls;

// A layer's fake: logs its name, and the arguments that tell the layer's target apart.
template <const char* Name>
void log_call(std::uint8_t*, RegisterContext* ctx) {
    const std::string name = Name;
    // These are the second and third arguments. They are logged only for layers where they matter:
    // the image pool or fade record, the frame index, the stage, or the fog limits.
    const std::uint32_t a1 = recomp::arg_u32(ctx, reg::a1), a2 = recomp::arg_u32(ctx, reg::a2);
    if (name == "images" || name == "fade" || name == "objects") {
        g_calls.push_back(name + " " + std::to_string(a1));
    } else if (name == "areas" || name == "fog") {
        g_calls.push_back(name + " " + std::to_string(a1) + " " + std::to_string(a2));
    } else {
        g_calls.push_back(name);
    }
}
// These are named arrays because a string literal cannot be a template argument. Each name gives
// its own instantiation of log_call, and so its own function to install as an override.
constexpr char kCamera[] = "camera", kScissor[] = "scissor", kImages[] = "images", kBackground[] = "background",
               kAreas[] = "areas", kObjects[] = "objects", kHud[] = "hud", kFade[] = "fade", kFog[] = "fog";

class DisplayListTest : public RdramTest {
protected:
    static constexpr std::uint32_t kCursor = 0x80600000, kList = 0x80600010;
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    DisplayListTest() {
        // The cursor is a word in memory that holds the address of the next free command. An
        // emitter writes there and moves it on, so setting it back to kList starts a new list and
        // hides the old one from emitted() and words().
        recomp::store_u32(rdram, kCursor, kList);
        g_calls.clear();
    }
    Lines emitted() const { return test::decode_display_list(rdram, kList, recomp::load_u32(rdram, kCursor)); }
    std::vector<test::DisplayListCommand> words() const {
        return test::read_display_list(rdram, kList, recomp::load_u32(rdram, kCursor));
    }
};

TEST_F(DisplayListTest, SegmentsAndClipRatio) {
    recomp::call(rdram, &ctx, func_8000C320, kCursor, 0u, 0x80224820u, 0x8016EEA0u, 0x8016EE18u);
    // The segment base loses its 0x80 top byte and becomes a physical address. The clip ratio is
    // 2, and its positive sides are stored as -2, which is 0xFFFE in 16 bits.
    EXPECT_EQ(emitted(), (Lines{"MOVEWORD segment 0 0x00000000", "MOVEWORD segment 2 0x00224820", "DL 0x8016EEA0",
                                "DL 0x8016EE18", "MOVEWORD clip negx 0x00000002", "MOVEWORD clip negy 0x00000002",
                                "MOVEWORD clip posx 0x0000FFFE", "MOVEWORD clip posy 0x0000FFFE"}));
    // The raw words check the packing: opcode 0xBC, then the offset, then the index. Segment 2 has
    // offset 2 * 4 = 8, which gives 0xBC000806.
    EXPECT_EQ(words()[1].w0, 0xBC000806u);
    EXPECT_EQ(words()[7].w0, 0xBC001C04u);
}

TEST_F(DisplayListTest, DepthClearAndTheCombinedClearOfTheSecondImage) {
    // The depth buffer is cleared by making it the colour image for a while and filling it in fill
    // mode. The fill colour register takes two 16-bit pixels, hence the doubled 0xFFFC.
    const Lines depth{"SETZIMG 0x00297800",
                      "PIPESYNC",
                      "SETOTHERMODE_H shift=20 len=2 0x00300000",
                      "SETCIMG rgba 16b w=320 0x00297800",
                      "SETOTHERMODE_L shift=3 len=29 0x00000000",
                      "SETFILLCOLOR 0xFFFCFFFC",
                      "FILLRECT (0,0)-(319,239)"};
    recomp::call(rdram, &ctx, func_8000C60C, kCursor, 0x80297800u);
    EXPECT_EQ(emitted(), depth);
    // Rectangle corners are stored in quarter pixels: 319 * 4 = 0x4FC and 239 * 4 = 0x3BC.
    EXPECT_EQ(words()[6].w0, 0xF64FC3BCu);

    recomp::store_u32(rdram, kCursor, kList);
    recomp::call(rdram, &ctx, func_8000C478, kCursor, 0x80297800u, 0x803B5000u);
    Lines both = depth;
    // The second image needs no new mode commands, because the fill mode set for the depth clear
    // is still on. The pipe sync has to come before the colour image changes.
    both.insert(both.end(), {"PIPESYNC", "SETCIMG rgba 16b w=320 0x003B5000", "SETFILLCOLOR 0x00010001",
                             "FILLRECT (0,0)-(319,239)"});
    EXPECT_EQ(emitted(), both);
}

TEST_F(DisplayListTest, ColourClearFollowsTheFrameClearBits) {
    const Lines image{"PIPESYNC", "SETCIMG rgba 16b w=320 0x003B5000"};
    const Lines whole{"SETFILLCOLOR 0x00010001", "FILLRECT (0,0)-(319,239)"};
    // In fill mode the lower right corner is included, so (302,226) covers the same area as a
    // scissor that ends at (303,227).
    const Lines window{"SETFILLCOLOR 0x07C107C1", "FILLRECT (16,12)-(302,226)"};
    struct Case {
        std::uint8_t bits;
        std::vector<Lines> parts;
    } cases[] = {{0, {image}}, {2, {image}}, {1, {image, whole}}, {3, {image, whole, window}}};
    for (const Case& c : cases) {
        recomp::store_u32(rdram, kCursor, kList);
        GameState(rdram, game::kGameState).set_frame_clear_bits(c.bits);
        recomp::call(rdram, &ctx, func_8000C71C, kCursor, 0x803B5000u, 0x000107C1u);  // only the low half counts
        Lines expected;
        for (const Lines& p : c.parts) {
            expected.insert(expected.end(), p.begin(), p.end());
        }
        EXPECT_EQ(emitted(), expected) << "clear bits " << int{c.bits};
    }
    // The last case had both bits set, so the last command is the window fill: 302 * 4 = 0x4B8 and
    // 226 * 4 = 0x388.
    EXPECT_EQ(words().back().w0, 0xF64B8388u);
    EXPECT_EQ(words().back().w1, 0x00040030u);
}

TEST_F(DisplayListTest, FogPositionAndColour) {
    recomp::call(rdram, &ctx, func_8000C830, kCursor, 975, 1000, 142, 205, 0x1F0, 255);
    ASSERT_EQ(words().size(), 2u);
    EXPECT_EQ(words()[0].w0, 0xBC000008u);
    // The upper half is the multiplier, 128000 / (1000 - 975) = 5120 = 0x1400. The lower half is
    // the offset, (500 - 975) * 256 / 25 = -4864, which is 0xED00 in 16 bits.
    EXPECT_EQ(words()[0].w1, 0x1400ED00u);
    EXPECT_EQ(emitted()[1], "SETFOGCOLOR 142 205 240 255");  // the blue keeps its low byte
}

TEST_F(DisplayListTest, FogWithEqualLimitsEndsInTheBreakTrap) {
    // This style runs the test binary again for the child process instead of continuing in a bare
    // fork, which matters if the process has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both fog values are divided by the distance between the limits, so equal limits reach the
    // divide-by-zero trap. The empty pattern accepts any error output; only the exit code counts.
    EXPECT_EXIT(recomp::call(rdram, &ctx, func_8000C830, kCursor, 1000, 1000, 0, 0, 0, 0),
                ::testing::ExitedWithCode(1), "");
}

TEST_F(DisplayListTest, EndOfList) {
    recomp::call(rdram, &ctx, func_8000C444, kCursor);
    EXPECT_EQ(emitted(), (Lines{"FULLSYNC", "ENDDL"}));
}

TEST(ScreenLayouts, EveryLayoutSetsItsThreeRectangles) {
    TestRdram memory;
    std::uint8_t* rdram = memory.base();
    // No fixture is used here, so the test supplies its own memory and a stack pointer of known
    // value, which the home-slot check at the end relies on.
    RegisterContext ctx = test::context_with_stack(0x80700000);
    using R = std::array<std::uint16_t, 4>;
    // The numbers are left, top, right and bottom. The centre rectangle has its right and bottom
    // one below its left and top, so it is empty: the point from which a window opens or to which
    // it closes.
    const R none{0, 0, 0, 0}, full{16, 12, 303, 227}, band{16, 32, 303, 175}, centre{160, 120, 159, 119};
    struct Case {
        std::uint32_t layout;
        R current, a, b;
    } cases[] = {{1, none, none, none},       {2, full, full, band},       {3, full, full, centre},
                 {4, band, band, centre},     {5, full, full, band},       {7, band, full, {16, 120, 303, 119}},
                 {8, band, full, {160, 12, 159, 227}}, {0x10009, full, full, band}};
    const ScreenWindow window(rdram, game::kScreenWindow);
    for (const Case& c : cases) {
        // The two fields get known values first, to show that choosing a layout leaves them as
        // they were.
        window.set_kind(6);
        window.set_duration(33);
        recomp::call(rdram, &ctx, func_8000B120, c.layout);
        for (std::uint32_t i = 0; i < 4; i++) {
            EXPECT_EQ(window.current(i), c.current[i]) << "layout " << c.layout;
            EXPECT_EQ(window.rect_a(i), c.a[i]) << "layout " << c.layout;
            EXPECT_EQ(window.rect_b(i), c.b[i]) << "layout " << c.layout;
        }
        EXPECT_EQ(window.kind(), 6);
        EXPECT_EQ(window.duration(), 33);
    }
    EXPECT_EQ(recomp::load_u32(rdram, 0x80700000), 0x10009u);  // a0 in its home slot
}

class ScreenWindowTest : public DisplayListTest {
protected:
    const ScreenWindow window{rdram, game::kScreenWindow};
    const GameState state{rdram, game::kGameState};
    // Layout 3 sets the current rectangle and A to the full window and B to the empty centre. The
    // clear and callback bits get values that differ from the ones forced during a run, so both
    // the forcing and the restoring can be seen.
    void start(std::uint8_t kind, std::uint8_t flags) {
        recomp::call(rdram, &ctx, func_8000B120, 3u);
        window.set_kind(kind);
        window.set_flags(flags);
        window.set_duration(10);
        state.set_frame_clear_bits(0x02);
        state.set_callback_bits(0x71);
    }
    std::array<std::uint16_t, 4> scissor_step() {
        // The list is rewound for each step, so emitted() afterwards shows the commands of this
        // one call.
        recomp::store_u32(rdram, kCursor, kList);
        recomp::call(rdram, &ctx, func_8000B99C, kCursor, game::kScreenWindow.address);
        return {window.current(0), window.current(1), window.current(2), window.current(3)};
    }
};

TEST_F(ScreenWindowTest, OpeningFromTheCentreTakesDurationPlusTwoSteps) {
    start(ScreenWindow::kTowardsA, 0);
    using R = std::array<std::uint16_t, 4>;
    // A run towards A begins at B, so the first call already replaces the full rectangle that the
    // layout had made current.
    EXPECT_EQ(scissor_step(), (R{160, 120, 159, 119}));
    EXPECT_EQ(emitted(), (Lines{"SCISSOR mode=0 (160,120)-(159,119)"}));
    EXPECT_EQ(state.frame_clear_bits(), 0x03);  // forced while running
    EXPECT_EQ(state.callback_bits(), 0x70);
    // The product is cut towards zero before it is added. For the left side, 144 * 9 / 10 = 129,
    // so 16 + 129 = 145. For the right side, -144 * 9 / 10 = -129, so 303 - 129 = 174, where
    // rounding down would give 173.
    EXPECT_EQ(scissor_step(), (R{145, 109, 174, 130}));  // n = 9: A + (B - A) * 9 / 10, truncated
    for (int i = 0; i < 8; i++) {
        scissor_step();
    }
    EXPECT_EQ(scissor_step(), (R{16, 12, 303, 227}));  // the eleventh call
    EXPECT_EQ(words()[0].w0, 0xED040030u);
    EXPECT_EQ(words()[0].w1, 0x004BC38Cu);
    // Reaching the target does not end the run; the next call repeats the rectangle, sets the kind
    // to idle and puts the saved bits back.
    EXPECT_EQ(window.kind(), ScreenWindow::kTowardsA);
    EXPECT_EQ(scissor_step(), (R{16, 12, 303, 227}));  // the twelfth ends it
    EXPECT_EQ(window.kind(), ScreenWindow::kIdle);
    EXPECT_EQ(recomp::load_u8(rdram, game::kScreenWindowRunning), 0);
    EXPECT_EQ(state.frame_clear_bits(), 0x02);
    EXPECT_EQ(state.callback_bits(), 0x71);
    scissor_step();  // idle: the rectangle stays, the scissor is still drawn
    EXPECT_EQ(emitted().size(), 1u);
}

TEST_F(ScreenWindowTest, ClosingRunsTowardsBAndTheFlagLeavesTheGameStateAlone) {
    start(ScreenWindow::kTowardsB, ScreenWindow::kLeaveGameState);
    using R = std::array<std::uint16_t, 4>;
    EXPECT_EQ(scissor_step(), (R{16, 12, 303, 227}));
    // Without the flag the first step would have turned these into 0x03 and 0x70.
    EXPECT_EQ(state.frame_clear_bits(), 0x02);
    EXPECT_EQ(state.callback_bits(), 0x71);
    // Ten calls take the count from 9 down to 0, so the call after them is the twelfth, the one
    // that goes idle.
    for (int i = 0; i < 10; i++) {
        scissor_step();
    }
    EXPECT_EQ(scissor_step(), (R{160, 120, 159, 119}));
    EXPECT_EQ(window.kind(), ScreenWindow::kIdle);
    EXPECT_EQ(state.frame_clear_bits(), 0x02);
}

TEST_F(ScreenWindowTest, AnotherKindKeepsTheRectangleButRunsItsTiming) {
    // 7 is neither of the two directions, so no rectangle is computed and the left side stays at
    // 16. The count still runs and ends on the twelfth call.
    start(7, 0);
    for (int i = 0; i < 11; i++) {
        scissor_step();
        EXPECT_EQ(window.current(0), 16);
    }
    EXPECT_EQ(window.kind(), 7);
    scissor_step();
    EXPECT_EQ(window.kind(), ScreenWindow::kIdle);
    EXPECT_EQ(state.frame_clear_bits(), 0x02);
}

class FrameBuildTest : public DisplayListTest {
protected:
    // The layers and the scissor step are replaced, while the functions that set segments, clear
    // the images and end the list stay real. The lists built here therefore hold just the commands
    // of the real ones.
    test::GameOverrides overrides{{"func_80006250", log_call<kCamera>},   {"func_8000B99C", log_call<kScissor>},
                                  {"func_80014ECC", log_call<kImages>},   {"func_80080B48", log_call<kBackground>},
                                  {"func_80015360", log_call<kAreas>},    {"func_8001FA04", log_call<kObjects>},
                                  {"func_8007FD00", log_call<kHud>},      {"func_80014358", log_call<kFade>},
                                  {"func_8000C830", log_call<kFog>}};
    const GameLoopContext glc{rdram, game::kGameLoopContext};
    const game::GfxFrame frame1 = game::GfxFrame::element(rdram, game::kGfxFrames, 1);

    // Frame 1 and stage 7 are chosen so that they can be recognised in the log, as in "areas 1 7".
    // The log is emptied here, so a test can build several times and look at each build alone.
    void build(std::uint8_t kind, std::uint16_t skip = 0) {
        g_calls.clear();
        glc.set_frame_index(1);
        glc.set_draw_kind(kind);
        game::PlayState(rdram, game::kPlayState).set_draw_skip(skip);
        game::PlayState(rdram, game::kPlayState).set_stage(7);
        recomp::call(rdram, &ctx, func_8000BDE0, glc.address());
    }
};

TEST_F(FrameBuildTest, TheListOfAFrameWithoutLayers) {
    recomp::store_u32(rdram, game::kSceneSegmentBase, 0x80224820);
    frame1.set_framebuffer(game::kFramebuffer1);
    game::FrameFog(rdram, game::kFrameFog).set_clear_colour(0x07C1);
    GameState(rdram, game::kGameState).set_frame_clear_bits(3);
    // This flag makes the build emit the full-window scissor seen near the end of the list. It
    // cannot come from the scissor layer, which is a fake.
    game::MessageWindow(rdram, game::kMessageWindow).set_conversation_flags(game::MessageWindow::kResetScissor);
    build(2);
    const std::uint32_t list = frame1.display_list_address();
    EXPECT_EQ(test::decode_until_end(rdram, list),
              (Lines{"MOVEWORD segment 0 0x00000000", "MOVEWORD segment 2 0x00224820", "DL 0x8016EEA0",
                     "DL 0x8016EE18", "MOVEWORD clip negx 0x00000002", "MOVEWORD clip negy 0x00000002",
                     "MOVEWORD clip posx 0x0000FFFE", "MOVEWORD clip posy 0x0000FFFE", "SETZIMG 0x00297800",
                     "PIPESYNC", "SETOTHERMODE_H shift=20 len=2 0x00300000", "SETCIMG rgba 16b w=320 0x00297800",
                     "SETOTHERMODE_L shift=3 len=29 0x00000000", "SETFILLCOLOR 0xFFFCFFFC",
                     "FILLRECT (0,0)-(319,239)", "PIPESYNC", "SETCIMG rgba 16b w=320 0x003DA800",
                     "SETFILLCOLOR 0x00010001", "FILLRECT (0,0)-(319,239)", "SETFILLCOLOR 0x07C107C1",
                     "FILLRECT (16,12)-(302,226)", "SCISSOR mode=0 (16,12)-(303,227)", "FULLSYNC", "ENDDL"}));
    // The expected list has 24 commands of 8 bytes, and the cursor must stand right behind ENDDL.
    EXPECT_EQ(frame1.cursor(), list + 24 * 8);
    EXPECT_EQ(g_calls, (Lines{"images " + std::to_string(game::kImagePool), "fade " + std::to_string(game::kScreenFade)}));
}

TEST_F(FrameBuildTest, EachDrawKindCallsItsLayersInOrder) {
    const std::string scene_images = "images " + std::to_string(game::kSceneImagePool);
    const std::string images = "images " + std::to_string(game::kImagePool);
    const std::string fade = "fade " + std::to_string(game::kScreenFade);
    // Skip bit 0x08 drops the background, and 0x0E also drops the areas and objects for kind 1.
    // Kind 5 draws its objects even with 0x0E set. The images and the fade come last for every
    // kind listed, and the fade's order field decides which of the two goes first.
    struct Case {
        std::uint8_t kind;
        std::uint16_t skip;
        std::uint8_t fade_first;
        Lines calls;
    } cases[] = {
        {1, 0, 0, {"camera", "scissor", scene_images, "background", "areas 1 7", "objects 1", "hud", images, fade}},
        {1, 0x0E, 1, {"camera", "scissor", scene_images, "hud", fade, images}},
        {3, 0, 0, {"camera", "fog 975 1000", "scissor", "background", "objects 1", images, fade}},
        {3, 0x08, 0, {"camera", "fog 975 1000", "scissor", "objects 1", images, fade}},
        {4, 0, 0, {"camera", scene_images, images, fade}},
        {5, 0x0E, 0, {"camera", "scissor", scene_images, "objects 1", images, fade}},
        {0, 0, 0, {images, fade}},
        {2, 0, 1, {fade, images}},
        {6, 0, 0, {images, fade}},
    };
    const game::FrameFog fog(rdram, game::kFrameFog);
    fog.set_fog_min(975);
    fog.set_fog_max(1000);
    for (const Case& c : cases) {
        game::ScreenFade(rdram, game::kScreenFade).set_order(c.fade_first);
        build(c.kind, c.skip);
        EXPECT_EQ(g_calls, c.calls) << "draw kind " << int{c.kind} << ", skip bits " << c.skip;
        EXPECT_EQ(test::decode_until_end(rdram, frame1.display_list_address()).back(), "ENDDL");
    }
}

TEST_F(FrameBuildTest, TheCameraViewGetsTheFramesMatricesAndTheLightCaptureTheFinishedList) {
    // Replaces the logging fake for this function. The lambda has to be free of captures to serve
    // as a plain function, so it looks the frame record up again itself.
    overrides.add("func_80006250", [](std::uint8_t* rdram, RegisterContext* ctx) {
        const auto [cursor, projection, camera, proj_matrix, view_matrix, norm] =
            recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(
                rdram, ctx);
        const game::GfxFrame f = game::GfxFrame::element(rdram, game::kGfxFrames, 1);
        // Each comparison adds one digit, so a wrong argument shows as a 0 at its position in the
        // string.
        g_calls.push_back(std::to_string(cursor == f.cursor_address()) + std::to_string(projection == game::kCameraProjection) +
                          std::to_string(camera == game::kCameraState) + std::to_string(proj_matrix == f.projection_address()) +
                          std::to_string(view_matrix == f.view_address()) + std::to_string(norm == f.persp_norm_address()));
    });
    // The hook captures nothing either and reaches the vector through its static storage; it has
    // to be emptied because it would keep values if the test were repeated.
    static std::vector<std::uint32_t> published;
    published.clear();
    zentorik::game_hooks::install_hook_policy(
        {.publish_frame_lights = [](std::uint32_t slot, std::uint32_t start, std::uint32_t end, const std::uint8_t*) {
            published = {slot, start, end};
        }});
    build(4);
    // The policy is global, so it is removed as soon as the build is done, before the checks and
    // before other tests can build a frame.
    zentorik::game_hooks::install_hook_policy({});
    EXPECT_EQ(g_calls.front(), "111111");
    // The hook receives physical addresses, so the expected ones are masked. The end must equal
    // the final cursor, which shows that the list was complete when it was published.
    EXPECT_EQ(published, (std::vector<std::uint32_t>{1, frame1.display_list_address() & 0x1FFFFFFF,
                                                     frame1.cursor() & 0x1FFFFFFF}));
}

}  // namespace frame_display_list_test
}  // namespace

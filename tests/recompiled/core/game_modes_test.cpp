// The mode dispatcher and the mode inits: which init each mode reaches and what each init leaves
// in the game state, the game-loop record and the shared services.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_overrides.hpp"
#include "support/game_fakes.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using game::GameLoopContext;
using game::GameState;
using game::PlayState;
using Log = std::vector<std::string>;

namespace {
namespace game_modes_test {

// Instantiated once per init name, this gives each override its own plain function. A
// RecompiledFunction pointer can carry no captured state, so the text to note has to be part of
// the function's type.
template <const char* Name>
void log_name(std::uint8_t*, RegisterContext*) {
    test::note(Name);
}
// Named arrays with static storage, because a string literal can't be a template argument.
constexpr char kScene[] = "scene", kButtonWait[] = "button-wait", kPlay[] = "play", kMenu[] = "menu",
               kEnding[] = "ending", kSaveMessage[] = "save-message";

// The dispatcher runs for real while the six inits are replaced by name-logging fakes, so what is
// tested is the routing from requested mode to init and not the effect of an init.
TEST(ModeDispatcher, EachModeReachesItsInit) {
    TestRdram memory;
    std::uint8_t* rdram = memory.base();
    RegisterContext ctx = test::context_with_stack(0x80700000);
    test::GameFakes fakes;
    test::GameOverrides overrides{{"func_8000E320", log_name<kScene>},      {"func_8000DF50", log_name<kButtonWait>},
                                  {"func_8000DAD0", log_name<kPlay>},       {"func_8000E72C", log_name<kMenu>},
                                  {"func_8000E9E8", log_name<kEnding>},     {"func_8000ED00", log_name<kSaveMessage>}};
    // The modes without an init matter as much as the others: 98 and 101 sit next to handled
    // numbers, and -1 checks that the signed 16-bit mode is not misread as some large handled
    // value.
    struct Case {
        std::int16_t mode;
        const char* init;  // "" = none
    } cases[] = {{99, kScene},  {100, kButtonWait}, {101, ""},   {110, kScene}, {120, kScene}, {130, kScene},
                 {140, kScene}, {141, ""},          {151, kPlay}, {152, kPlay}, {153, kPlay},  {154, ""},
                 {199, ""},     {200, kPlay},       {300, kMenu}, {500, kPlay}, {501, ""},     {502, ""},
                 {999, kEnding}, {2000, kSaveMessage}, {98, ""},  {-1, ""}};
    const GameState state(rdram, game::kGameState);
    for (const Case& c : cases) {
        fakes.notes.clear();
        state.set_requested_mode(c.mode);
        recomp::call(rdram, &ctx, func_8000D9B0, game::kGameLoopContext.address);
        // The requested mode becomes the current one even when no init runs for it, as with 101 or
        // -1.
        EXPECT_EQ(state.current_mode(), c.mode);
        // An empty name has to turn into an empty log. Log{""} would be a list holding one empty
        // string and would not match a dispatch that noted nothing.
        EXPECT_EQ(fakes.notes, std::string(c.init).empty() ? Log{} : Log{c.init}) << "mode " << c.mode;
    }
}

// The services the inits call, as a log of what they were asked.
std::string words(RegisterContext* ctx, std::uint8_t* rdram, int stack_words) {
    // In the MIPS o32 convention the first four arguments travel in a0 to a3 and have reserved
    // home slots at sp+0x00 to sp+0x0F, so the fifth argument is at sp+0x10. With stack_words 5
    // the text is a3 followed by the words at 0x10, 0x14, 0x18, 0x1C and 0x20, as in "75 183 0 2 2
    // 8".
    std::string s = std::to_string(recomp::arg_u32(ctx, reg::a3));
    for (int i = 0; i < stack_words; i++) {
        s += " " + std::to_string(recomp::stack_word(rdram, ctx, 0x10 + 4 * i));
    }
    return s;
}
// Notes a1, the destination in RDRAM, and copies nothing. The tests therefore see which blocks an
// init loads and in what order, but the blocks keep their old contents.
void rom_read(std::uint8_t*, RegisterContext* ctx) { test::note("rom " + std::to_string(recomp::arg_u32(ctx, reg::a1))); }
void message_reset(std::uint8_t* rdram, RegisterContext* ctx) { test::note("message " + words(ctx, rdram, 5)); }
void stage_loader(std::uint8_t*, RegisterContext* ctx) { test::note("stage " + std::to_string(recomp::arg_u32(ctx, reg::a0))); }
// The first float argument arrives in f12. std::to_string prints six decimals, which is why the
// expected text reads "scale 1.000000".
void scale(std::uint8_t*, RegisterContext* ctx) { test::note("scale " + std::to_string(ctx->f[12].fl)); }
// Leaves no note, so a call to the routine it replaces doesn't show up in the expected logs.
void nothing(std::uint8_t*, RegisterContext*) {}

// Calls mode inits directly, with their services replaced by logging fakes. The constructor first
// fills the records with leftovers of a previous mode, so a field the init is expected to clear
// starts out nonzero.
class ModeInitTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // What the inits asked of the services, in order ("rom 2149580800", "stop music 0" ...).
    test::GameFakes fakes{test::Routine::kSpawn, test::Routine::kStopMusic, test::Routine::kStopSound,
                          test::Routine::kPlaySound};
    test::GameOverrides overrides{{"func_800111F0", rom_read},        {"func_8001CC70", nothing},
                                  {"func_80012C24", message_reset},   {"level_8000C930", stage_loader},
                                  {"func_80077D90", scale}};
    const GameLoopContext glc{rdram, game::kGameLoopContext};
    const GameState state{rdram, game::kGameState};
    const PlayState play{rdram, game::kPlayState};
    static constexpr std::uint32_t kInputs = 0x80600000;

    ModeInitTest() {
        // The inits write through this pointer, so port 0 needs real memory behind it. The scene
        // test later finds the value 10 in word 12 of this block.
        play.set_hold_counters(0, kInputs);
        // Four different values, so an init that reads another mode's aspect fails. They are exact
        // in binary, which lets the tests compare floats with EXPECT_EQ.
        recomp::store_f32(rdram, game::kAspectScene, 1.25f);
        recomp::store_f32(rdram, game::kAspectButtonWait, 1.5f);
        recomp::store_f32(rdram, game::kAspectMenu, 1.75f);
        recomp::store_f32(rdram, game::kAspectEnding, 2.0f);
        // What the previous mode left.
        state.set_leave_request(1);
        state.set_retrace_counter(55);
        state.set_mode_step(9);
        glc.set_in_flight(2);
        glc.set_hit_points(5);
    }
    // Bypasses the dispatcher, so the current mode must be set here first. Inits shared between
    // modes depend on it: func_8000E320 loads one more block for 99 than for 110, and
    // func_8000DAD0 picks its fade colour partly by mode.
    void enter(std::int16_t mode, RecompiledFunction* init) {
        state.set_current_mode(mode);
        recomp::call(rdram, &ctx, init, glc.address());
    }
    // Must produce the same text as rom_read, with the address as an unsigned decimal.
    static std::string rom(std::uint32_t destination) { return "rom " + std::to_string(destination); }
};

TEST_F(ModeInitTest, SceneInitsInstallTheirCallbacksAndResetTheServices) {
    const std::string g1 = rom(game::kGameData1), g2 = rom(game::kGameData2), g3 = rom(game::kGameData3);
    const std::string scene_msg = "message 75 183 0 2 2 8";
    // One row per mode and init. In these rows bit 0x01 of callback_bits is set just where update
    // is nonzero, and bit 0x10 just where pre_draw is: mode 300 has an update but no pre-draw and
    // expects 0x61, while mode 100 has both and expects 0x71.
    struct Case {
        std::int16_t mode;
        RecompiledFunction* init;
        Log log;
        std::uint32_t update, pre_draw;
        std::uint8_t draw_kind, callback_bits, clear_bits, mode_step;
        // These flags choose between a written and an untouched value. fog covers both the fog
        // minimum (975 or still 0) and the scene segment base. background_off means bit 0x08 was
        // added to the 0x01 already in draw_skip, giving 0x09.
        bool fog, background_off;
        float aspect;
        std::uint8_t stage;
    } cases[] = {
        {99, func_8000E320,
         {g1, g2, g3, rom(game::kModeData), rom(game::kSceneExtraData), rom(game::kSceneData), "spawn 8 484 (0,0,0)",
          "stop music 0", "stop channel 0", scene_msg},
         0, 0x8001DAC8, 3, 0x70, 3, 9, true, true, 1.25f, 1},
        {110, func_8000E320,
         {g1, g2, g3, rom(game::kModeData), rom(game::kSceneData), "spawn 8 484 (0,0,0)", "stop music 0", "stop channel 0",
          scene_msg},
         0, 0x8001DAC8, 3, 0x70, 3, 9, true, true, 1.25f, 1},
        {100, func_8000DF50,
         {g1, g2, g3, rom(game::kModeData), rom(game::kSceneData), "spawn 8 481 (0,0,0)", "stop music 0", "stop channel 0",
          scene_msg},
         0x8008191C, 0x8001DAC8, 3, 0x71, 3, 0, true, true, 1.5f, 1},
        {999, func_8000E9E8,
         {g1, g2, g3, rom(game::kSceneData), "spawn 8 485 (0,0,0)", "stop music 0", "stop channel 0", scene_msg},
         0, 0x8001DAC8, 5, 0x70, 3, 9, false, false, 2.0f, 1},
        {300, func_8000E72C, {g1, g2, g3, rom(game::kModeData), "stop channel 0", "message 30 183 0 2 2 0"},
         0x80088090, 0, 4, 0x61, 1, 0, false, false, 1.75f, 6},
    };
    for (const Case& c : cases) {
        fakes.notes.clear();
        // The rows share one memory, so fields that some inits leave alone get a marker before
        // each run. A mode_step still at 9, a stage still at 6 or a fade colour still at 0x1234
        // then proves that this init didn't write it, and not that an earlier row left the value
        // there.
        state.set_mode_step(9);
        play.set_stage(6);
        play.set_draw_skip(0x01);
        game::FrameFog(rdram, game::kFrameFog).set_fog_min(0);
        game::ScreenFade(rdram, game::kScreenFade).set_colour(0x1234);
        recomp::store_u16(rdram, game::kSceneImagePool + game::GamePool::kCapacity, 0);
        recomp::store_u32(rdram, game::kSceneSegmentBase, 0);
        enter(c.mode, c.init);
        const std::string at = "mode " + std::to_string(c.mode);
        // Compares the whole log, so an extra, missing or reordered service call fails too.
        EXPECT_EQ(fakes.notes, c.log) << at;
        EXPECT_EQ(glc.update(), c.update) << at;
        EXPECT_EQ(glc.pre_draw(), c.pre_draw) << at;
        EXPECT_EQ(glc.build(), 0x8000BDE0u) << at;
        EXPECT_EQ(glc.submit(), 0x8000BC30u) << at;
        EXPECT_EQ(glc.leave(), 0x8000AD4Cu) << at;
        EXPECT_EQ(glc.hit_points(), 0u) << at;
        EXPECT_EQ(glc.running(), 1) << at;
        EXPECT_EQ(glc.draw_enabled(), 1) << at;
        EXPECT_EQ(glc.in_flight(), 0) << at;
        EXPECT_EQ(glc.draw_kind(), c.draw_kind) << at;
        EXPECT_EQ(state.leave_request(), 0u) << at;
        EXPECT_EQ(state.retrace_counter(), 0u) << at;
        EXPECT_EQ(state.callback_bits(), c.callback_bits) << at;
        EXPECT_EQ(state.frame_clear_bits(), c.clear_bits) << at;
        EXPECT_EQ(state.mode_step(), c.mode_step) << at;
        EXPECT_EQ(game::FrameFog(rdram, game::kFrameFog).fog_min(), c.fog ? 975 : 0) << at;
        EXPECT_EQ(recomp::load_u32(rdram, game::kSceneSegmentBase), c.fog ? game::kSceneSegment : 0u) << at;
        EXPECT_EQ(play.stage(), c.stage) << at;
        EXPECT_EQ(play.draw_skip(), c.background_off ? 0x09 : 0x01) << at;
        EXPECT_EQ(recomp::load_s32(rdram, kInputs + 4 * 12), 10) << at;
        EXPECT_EQ(game::CameraProjection(rdram, game::kCameraProjection).aspect(), c.aspect) << at;
        EXPECT_EQ(game::CameraState(rdram, game::kCameraState).eye(2), -150.0f) << at;
        EXPECT_EQ(game::GamePool(rdram, game::kImagePool).capacity(), 88) << at;
        // The general image pool gets its 88 entries from all five rows, but the scene image pool
        // only from mode 300. The others leave the 0 stored before the run.
        EXPECT_EQ(game::GamePool(rdram, game::kSceneImagePool).capacity(), c.mode == 300 ? 88 : 0) << at;
        EXPECT_EQ(game::ScreenFade(rdram, game::kScreenFade).colour(), c.mode == 300 ? 0x1234 : 0x0001) << at;
        EXPECT_EQ(game::MessageWindow(rdram, game::kMessageWindow).blit_mode(), 1) << at;
    }
}

TEST_F(ModeInitTest, ThePlayInitLoadsTheStageAndStartsTheOpening) {
    // Only the low byte is expected to reach the stage: 0x0107 becomes 7.
    play.set_next_stage(0x0107);
    // Comes back as the last word of the message reset, "2 2 3", where the scene inits pass 8.
    play.set_reveal_speed(3);
    enter(200, func_8000DAD0);
    EXPECT_EQ(fakes.notes, (Log{rom(game::kGameData1), rom(game::kGameData2), rom(game::kGameData3), rom(game::kSceneData),
                          "stage 0", "scale 1.000000", "message 75 183 0 2 2 3"}));
    EXPECT_EQ(play.stage(), 7);
    EXPECT_EQ(state.callback_bits(), 0x71);
    EXPECT_EQ(state.pre_draw_bits(), 7);
    EXPECT_EQ(state.frame_clear_bits(), 0);
    EXPECT_EQ(state.mode_step(), 0);
    EXPECT_EQ(glc.draw_kind(), 1);
    EXPECT_EQ(glc.update(), 0x8000BB58u);
    EXPECT_EQ(glc.pre_draw(), 0x8000AD54u);
    EXPECT_EQ(glc.build(), 0x8000BDE0u);
    EXPECT_EQ(glc.submit(), 0x8000BC30u);
    const game::ScreenWindow window(rdram, game::kScreenWindow);
    EXPECT_EQ(window.kind(), 5);
    EXPECT_EQ(window.duration(), 10);
    EXPECT_EQ(window.rect_b(0), 160);  // layout 3
    const game::ScreenFade fade(rdram, game::kScreenFade);
    EXPECT_EQ(fade.state(), 1);
    EXPECT_EQ(fade.duration(), 60u);
    EXPECT_EQ(fade.direction(), 1);
    EXPECT_EQ(fade.colour(), 0x003F);  // stage 7
    EXPECT_EQ(game::GamePool(rdram, game::kSceneImagePool).capacity(), 88);
    // The home slot lies in the caller's frame, at the stack pointer the call started with, so it
    // can still be read after the init has returned.
    EXPECT_EQ(recomp::load_u32(rdram, kTestStackTop), glc.address());  // a0 in its home slot
}

// Kinds 2, 4 and 5 replace the requested stage 3 with 13, while kind 3 keeps its 14. The colour
// follows the resulting stage, and for some stages the mode as well: stage 15 gives 0x0001 in mode
// 152 but 0xFFFF in 153, and stage 16 gives 0x0001 in 151 but 0xFFFF in 152.
TEST_F(ModeInitTest, ThePlayInitsStageAndFadeColour) {
    struct Case {
        std::int16_t mode;
        std::uint8_t kind;
        std::uint16_t next_stage;
        std::uint8_t stage;
        std::uint16_t colour;
    } cases[] = {{151, 0, 4, 4, 0x07C1},  {151, 0, 5, 5, 0x003F},   {151, 0, 12, 12, 0xF801}, {151, 0, 9, 9, 0xF801},
                 {151, 4, 3, 13, 0xFFFF}, {151, 2, 3, 13, 0xFFFF},  {151, 5, 3, 13, 0xFFFF},  {152, 0, 15, 15, 0x0001},
                 {153, 0, 15, 15, 0xFFFF}, {151, 0, 16, 16, 0x0001}, {152, 0, 16, 16, 0xFFFF}, {151, 0, 0, 0, 0xFFFF},
                 {151, 3, 14, 14, 0xFFFF}};
    for (const Case& c : cases) {
        play.set_play_kind(c.kind);
        play.set_next_stage(c.next_stage);
        enter(c.mode, func_8000DAD0);
        EXPECT_EQ(play.stage(), c.stage) << "stage " << c.next_stage << " kind " << int{c.kind};
        EXPECT_EQ(game::ScreenFade(rdram, game::kScreenFade).colour(), c.colour)
            << "stage " << int{c.stage} << " mode " << c.mode;
    }
}

// With option bit 0x01 set, the scale comes from kPlayRecordScale. The earlier play test leaves
// the option alone and gets 1.0.
TEST_F(ModeInitTest, ScaledRecordsWhenTheOptionIsOn) {
    play.set_options(0x01);
    recomp::store_f32(rdram, game::kPlayRecordScale, 0.5f);
    enter(151, func_8000DAD0);
    // Index 5 follows the four ROM reads and the stage loader.
    EXPECT_EQ(fakes.notes[5], "scale 0.500000");
}

TEST_F(ModeInitTest, TheSaveMessageShowsTheTextForWhatAnsweredAtBoot) {
    // Both passes use the same fixture, so the notes are cleared each time, and the second pass
    // also shows that the text is chosen anew over what the first one left.
    for (std::uint8_t present : {1, 0}) {
        fakes.notes.clear();
        recomp::store_u8(rdram, game::kEepromPresent, present);
        enter(2000, func_8000ED00);
        EXPECT_EQ(fakes.notes, (Log{"stop music 0", "stop channel 0", "message 43 96 1 4 1 0", "sound 55 0"}));
        const game::MessageWindow window(rdram, game::kMessageWindow);
        EXPECT_EQ(window.state(), 2);
        // Compares addresses of the two texts, not their characters.
        EXPECT_EQ(window.text(), present ? game::kSaveMessageWithEeprom : game::kSaveMessageWithoutEeprom);
        // Neither 0x01 nor 0x10 is set, the bits that go with update and pre-draw in the scene
        // rows, although an update address is still installed.
        EXPECT_EQ(state.callback_bits(), 0x60);
        EXPECT_EQ(state.frame_clear_bits(), 1);
        EXPECT_EQ(glc.draw_kind(), 0);
        EXPECT_EQ(glc.update(), 0x8000AD44u);
        EXPECT_EQ(glc.leave(), 0x8000AD44u);
        EXPECT_EQ(glc.build(), 0x8000BDE0u);
        EXPECT_EQ(game::ScreenFade(rdram, game::kScreenFade).state(), 0);
    }
}

}  // namespace game_modes_test
}  // namespace

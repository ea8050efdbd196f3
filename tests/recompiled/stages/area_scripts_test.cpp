/*
 * Runs area scripts, which are lists of floats holding opcodes and operands, one area and one
 * frame at a time, and checks where each script stops and what it changed. The fixture builds a
 * stage of three areas in console memory, and a script's progress lives in the area's state
 * record, so it carries over from frame to frame. Calls for sounds and object groups become notes
 * whose order can be compared. The later tests cover the loop over a stage's areas, the camera
 * settings an area brings and the vertices computed for the player's area.
 */
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "support/game_fakes.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace area_scripts_test {

constexpr std::uint32_t kStage = 2;
constexpr std::uint32_t kArray = 0x80300000;
constexpr std::uint32_t kScripts = 0x80310000;
constexpr std::uint32_t kPlacements = 0x80320000;
// The array has no stored length: an entry whose main list is 0 ends it, so three areas means
// three entries with a main list.
constexpr std::uint32_t kAreas = 3;
// Lists of area indices inside a script end with this value, as after opcodes 12 and 31.
constexpr float kEnd = 65535.0f;

using Calls = std::vector<std::string>;

void record_group_free(std::uint8_t*, RegisterContext* ctx) {
    test::note("free group " + std::to_string(recomp::arg_u32(ctx, reg::a0)));
}
// The list address is written as eight hex digits, so a note can be compared directly with the
// placement table's entry.
void record_group_spawn(std::uint8_t*, RegisterContext* ctx) {
    char text[32];
    std::snprintf(text, sizeof text, "list 0x%08X", recomp::arg_u32(ctx, reg::a0));
    test::note(text);
}

class AreaScriptTest : public RdramTest {
protected:
    // The stack pointer starts at a known address, so a test can check that a call has put it
    // back.
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // What the scripts asked of their callees, in order ("list 0x80330000", "free group 3", "stop channel 4" ...).
    test::GameFakes fakes{test::Routine::kPlaySoundAtPoint, test::Routine::kStopSound};
    test::GameOverrides overrides{{"func_800240CC", record_group_free}, {"func_80023468", record_group_spawn}};
    const game::PlayState play{rdram, game::kPlayState};

    AreaScriptTest() {
        recomp::store_u32(rdram, game::kStageAreaTables + 4 * kStage, kArray);
        recomp::store_u32(rdram, game::kStagePlacementTables + 4 * kStage, kPlacements);
        for (std::uint32_t i = 0; i < kAreas; i++) {
            // Here the main list only has to differ from 0, which marks the entry as used.
            area(i).set_main_list(0x80400000 + i);
            // Scripts lie 0x1000 bytes apart, room for 1024 floats. A longer one would run into
            // the next area's script.
            area(i).set_script(kScripts + 0x1000 * i);
            recomp::store_f32(rdram, kScripts + 0x1000 * i, 0.0f);  // every area holds at first
        }
        play.set_stage(kStage);
        // 0xFFFF means that the player is in no area, so conditions on the player's area start out
        // unmet and those on its absence start out met.
        play.set_area(0xFFFF);
        play.set_second_area(0xFFFF);
        // The player is found in two steps, from the current character 1 to its object slot 7,
        // which is the object that player() returns.
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).set_object_slot(7);
        play.set_current_character(1);
    }

    game::StageArea area(std::uint32_t i) const { return game::StageArea::element(rdram, kArray, i); }
    game::AreaState state(std::uint32_t i) const { return game::AreaState::element(rdram, game::kAreaStates, i); }
    game::GameObject player() const { return game::GameObject::element(rdram, game::kGameObjects, 7); }

    // The floats go to the address the area holds now, so set_script has to come first. Neither
    // the script position nor older floats beyond the new ones are cleared.
    void script(const std::vector<float>& floats, std::uint32_t i = 0) const {
        for (std::size_t k = 0; k < floats.size(); k++) {
            recomp::store_f32(rdram, area(i).script() + 4 * static_cast<std::uint32_t>(k), floats[k]);
        }
    }
    void frame(std::uint32_t i = 0) { recomp::call<void>(rdram, &ctx, func_8001BCC8, kStage, i); }
};

TEST_F(AreaScriptTest, EachOpcodeActsAndMovesOnAsItsTableSays) {
    struct Case {
        const char* what;
        std::vector<float> script;
        std::function<void()> setup;
        // Positions count floats, not bytes or commands. The 42 ending most rows yields after
        // moving past itself, so {3, 42} stops at 2 and the jump row, which lands on index 3,
        // stops at 4.
        std::uint32_t position;
        std::function<void()> check;
    };
    const auto none = [] {};
    const Case cases[] = {
        {"0 holds", {0}, none, 0, none},
        {"1 jumps", {1, 3, 0, 42}, none, 4, none},
        {"2 waits", {2, 3}, none, 2, [&] { EXPECT_EQ(state(0).counter(), 2u); }},
        {"3 goes home",
         {3, 42},
         [&] {
             // The home y is left at 0, so the area's 9 must become 0: the move sets all three
             // axes and does not skip one whose home is zero.
             state(0).set_home(0, 1.0f);
             state(0).set_home(2, -3.0f);
             area(0).set_pos(1, 9.0f);
         },
         2,
         [&] {
             EXPECT_EQ(area(0).pos(0), 1.0f);
             EXPECT_EQ(area(0).pos(1), 0.0f);
             EXPECT_EQ(area(0).pos(2), -3.0f);
         }},
        {"4 blocked by its flag", {4, 42}, [&] { state(0).set_flags(1); }, 0, none},
        {"4 passes a clear flag", {4, 42}, none, 2, none},
        {"5 and 6 set and clear named flags",
         {5, 2, 6, 1, 42},
         [&] { state(1).set_flags(3); },
         5,
         [&] {
             // Opcode 5 sets bit 0x01 of the named area, and 6 clears that bit alone, so 3 becomes
             // 2.
             EXPECT_EQ(state(2).flags(), 1);
             EXPECT_EQ(state(1).flags(), 2);
         }},
        {"7 waits for the player", {7, 42}, none, 0, none},
        {"7 with the player here", {7, 42}, [&] { play.set_area(0); }, 2, none},
        {"8 needs the player's mode too", {8, 42}, [&] { play.set_area(0); }, 0, none},
        {"8 with mode 9",
         {8, 42},
         [&] {
             play.set_area(0);
             player().set_player_mode(9);
         },
         2,
         none},
        {"9 waits for the player to leave", {9, 42}, [&] { play.set_area(0); }, 0, none},
        {"9 with the player elsewhere", {9, 42}, none, 2, none},
        {"10 waits for the second area", {10, 42}, [&] { play.set_second_area(0); }, 2, none},
        {"11 waits for the second area to leave", {11, 42}, [&] { play.set_second_area(0); }, 0, none},
        {"12 hides the listed areas only",
         {12, 1, kEnd, 42},
         [&] {
             // Opcode 12 gives bit 0x02 to the listed areas and takes it from the others,
             // including the one running the script. Bit 0x01 is kept, so area 2 goes from 3 to 1.
             state(0).set_flags(2);
             state(2).set_flags(3);
         },
         4,
         [&] {
             EXPECT_EQ(state(0).flags(), 0);
             EXPECT_EQ(state(1).flags(), 2);
             EXPECT_EQ(state(2).flags(), 1);
         }},
        {"16 marks a fall", {16, 42}, none, 2, none},
        {"17 sets the stage's height",
         {17, 12.5f, 42},
         none,
         3,
         [&] {
             EXPECT_EQ(game::StageRecord::element(rdram, game::kStageEnvironments, kStage).height(), 12.5f);
             // The height also reaches character 0, although the current character is 1.
             EXPECT_EQ(game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).height(), 12.5f);
         }},
        {"18, 19, 40 and 41 set and clear area flags",
         {18, 1, 40, 1, 19, 2, 41, 2, 42},
         [&] { area(2).set_flags(3); },
         9,
         [&] {
             // Opcodes 18 and 40 each set one of the two low bits, and 19 and 41 each clear one,
             // so it takes both of a pair to reach 3 or 0.
             EXPECT_EQ(area(1).flags(), 3);
             EXPECT_EQ(area(2).flags(), 0);
         }},
        {"20 to 22 start movements",
         {20, 2.0f, 5.0f, 21, -1.0f, 1.0f, 22, 0.5f, 0.0f, 42},
         none,
         10,
         [&] {
             // A movement starts in the frame that reads it: with velocity 2 for 5 frames, x is
             // already 2 and 4 frames remain.
             EXPECT_EQ(area(0).pos(0), 2.0f);
             EXPECT_EQ(state(0).motion(0).frames(), 4.0f);
             EXPECT_EQ(area(0).pos(1), -1.0f);
             EXPECT_EQ(area(0).pos(2), 0.0f);  // no frames: the velocity is cleared
             EXPECT_EQ(state(0).motion(2).velocity(), 0.0f);
         }},
        {"31 moves the listed areas along y",
         {31, -1.5f, 3.0f, 1, 2, kEnd, 42},
         none,
         7,
         [&] {
             // The listed areas still have all 3 frames because only area 0 was run. Area 0 is not
             // in its own list and does not move.
             for (std::uint32_t i : {1u, 2u}) {
                 EXPECT_EQ(state(i).motion(1).velocity(), -1.5f);
                 EXPECT_EQ(state(i).motion(1).frames(), 3.0f);
             }
             EXPECT_EQ(state(0).motion(1).frames(), 0.0f);
         }},
        {"42 yields", {42, 0}, none, 1, none},
        {"43 sets the stage's second float",
         {43, 7.0f, 42},
         none,
         3,
         [&] { EXPECT_EQ(game::StageRecord::element(rdram, game::kStageEnvironments, kStage).unknown_0x08(), 7.0f); }},
        {"44 waits on a named flag", {44, 1, 42}, [&] { state(1).set_flags(1); }, 0, none},
        {"44 passes a clear named flag", {44, 1, 42}, none, 3, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::uint32_t i = 0; i < kAreas; i++) {
            // The whole state record is zeroed, since a counter, home, motion or flag left by one
            // row would change the next. The row's setup comes after this so that its values
            // survive.
            for (std::uint32_t b = 0; b < game::AreaState::kSize; b += 4) recomp::store_u32(rdram, state(i).address() + b, 0);
            area(i).set_flags(0);
            for (std::uint32_t axis = 0; axis < 3; axis++) area(i).set_pos(axis, 0.0f);
        }
        play.set_area(0xFFFF);
        play.set_second_area(0xFFFF);
        player().set_player_mode(0);
        script(c.script);
        c.setup();
        frame();
        EXPECT_EQ(state(0).position(), c.position);
        c.check();
        EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
    }
}

TEST_F(AreaScriptTest, OpcodesWithoutAnEffectHoldTheScript) {
    // Two frames are run so that an opcode that merely delayed the script would show up; the 42
    // behind it must not be reached.
    for (float opcode : {23.0f, 30.0f, 32.0f, 39.0f, 45.0f, 1000.0f, -1.0f}) {
        state(0).set_position(0);
        script({opcode, 42});
        frame();
        frame();
        EXPECT_EQ(state(0).position(), 0u) << opcode;
    }
}

TEST_F(AreaScriptTest, WaitsCountDownAndConditionsAreTriedEachFrame) {
    script({2, 3, 42, 0});
    frame();
    // The frame that reads the wait already counts, so a wait of 3 goes to 2, 1 and 0 over three
    // frames.
    EXPECT_EQ(state(0).counter(), 2u);
    frame();
    frame();
    EXPECT_EQ(state(0).position(), 2u);
    frame();  // the fourth frame runs the script again
    EXPECT_EQ(state(0).position(), 3u);

    state(1).set_position(0);
    // A condition that fails leaves the position on its opcode, so it is read again next frame.
    // Once it holds, the script goes straight on and the wait of 10 loses its first count in the
    // same frame, which leaves 9 at position 3.
    script({7, 2, 10, 0}, 1);
    frame(1);
    frame(1);
    EXPECT_EQ(state(1).position(), 0u);
    play.set_area(1);
    frame(1);
    EXPECT_EQ(state(1).position(), 3u);
    EXPECT_EQ(state(1).counter(), 9u);
}

TEST_F(AreaScriptTest, MovementsRunForTheirFramesAndFallsFollowTheCurve) {
    script({20, 2.0f, 5.0f, 42, 0});
    for (int f = 1; f <= 6; f++) {
        frame();
        // x grows by 2 for five frames and stays at 10 on the sixth.
        EXPECT_EQ(area(0).pos(0), 2.0f * static_cast<float>(std::min(f, 5))) << "frame " << f;
    }
    EXPECT_EQ(state(0).motion(0).velocity(), 0.0f);

    const double scale = 1000.0;
    // The scale is a double in the game's memory and is stored as its raw 64 bits.
    recomp::store_u64(rdram, game::kFallScale, std::bit_cast<std::uint64_t>(scale));
    script({16, 2, 120, 0}, 1);
    frame(1);  // the wait itself
    float y = 0.0f;
    for (int u = 1; u < 120; u++) {
        frame(1);
        // The height follows the fourth power of u / 40, and each frame moves by the difference
        // between two neighbouring points. The powers are taken in float and scaled in double;
        // other types would round differently and break the exact comparison.
        const float p = static_cast<float>(u) / 40.0f;
        const float q = static_cast<float>(u + 1) / 40.0f;
        float step = static_cast<float>(-(static_cast<double>(q * q * q * q) * scale -
                                          static_cast<double>(p * p * p * p) * scale));
        // A frame falls by at most 50. At u = 31 the step is about 48.9, and at u = 32 it would be
        // about 53.7, so from there on the limit applies.
        step = std::max(step, -50.0f);
        y += step;
        // The sum carries any difference forward, so the test stops at the first wrong frame.
        ASSERT_EQ(area(1).pos(1), y) << "u = " << u;
    }
    EXPECT_EQ(state(1).motion(1).velocity(), -50.0f);  // the fall reaches its fastest
}

TEST_F(AreaScriptTest, SoundsRepeatOnlyForKey99OrAfterAReset) {
    // Opcode 14 takes a key, sound, channel, range, volume and x, y, z. Sound 301 is dropped
    // because its key 5 was the last one used, while key 99 plays twice in a row. After opcode 15
    // stops channel 4, key 5 is accepted again for sound 304.
    script({14, 5, 300, 2, 7, 8, 1.0f, 2.0f, 3.0f, 14, 5, 301, 2, 0, 0, 0, 0, 0, 14, 99, 302, 1, 0, 0, 0, 0, 0,
            14, 99, 303, 1, 0, 0, 0, 0, 0, 15, 0, 4, 14, 5, 304, 0, 0, 0, 0, 0, 0, 42});
    frame();
    EXPECT_EQ(fakes.notes, (Calls{"sound 300 2 at (1,2,3) within 7 volume 8", "sound 302 1 at (0,0,0) within 0 volume 0",
                                  "sound 303 1 at (0,0,0) within 0 volume 0", "stop channel 4",
                                  "sound 304 0 at (0,0,0) within 0 volume 0"}));
    EXPECT_EQ(recomp::load_u16(rdram, game::kLastSoundKey), 5);
}

TEST_F(AreaScriptTest, GroupSwitchesFollowTheCharactersHeight) {
    recomp::store_u32(rdram, kPlacements + 4 * 3, 0x80330000);
    recomp::store_u32(rdram, kPlacements + 4 * 4, 0x80340000);
    player().set_height(5.0f);
    // Out of the band, then a first switch from group 0 (nothing to free), then the same group,
    // then a switch that frees the old group.
    script({13, 3, 6, 9, 13, 3, 0, 10, 13, 3, 0, 10, 13, 4, 5, 5, 42});
    frame();
    EXPECT_EQ(fakes.notes, (Calls{"list 0x80330000", "free group 3", "list 0x80340000"}));
    EXPECT_EQ(recomp::load_u16(rdram, game::kActivePartNumber), 4);
}

TEST_F(AreaScriptTest, RunawayScriptsEndTheirTurnAndReportOnce) {
    struct Case {
        const char* what;
        std::vector<float> script;
        std::uint32_t script_address;
        const char* message;
    };
    // The unended list is 8000 bytes long, so it gets an address clear of the other areas'
    // scripts. 0x807FFFF8 leaves room for two floats below the end of 8 MB of memory; both are
    // valid opcodes, so it is the third read that falls outside.
    const Case cases[] = {
        {"a jump to itself", {1, 0}, kScripts, "more commands in one frame"},
        {"an index list without its end", std::vector<float>(2000, 12.0f), kScripts + 0x10000, "without its end"},
        {"a script that runs off memory", {3, 3}, 0x807FFFF8, "outside the console's memory"},
        {"an area index off memory", {5, 1.0e8f, 42}, kScripts + 0x20000, "area index outside"},
    };
    for (const Case& c : cases) {
        area(0).set_script(c.script_address);
        state(0).set_position(0);
        script(c.script);
        testing::internal::CaptureStderr();
        // The second frame meets the same fault and must be silent. The first newline being the
        // last character proves that a single line was written.
        frame();
        frame();
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.what << ": " << messages;
        EXPECT_EQ(messages.find('\n'), messages.size() - 1) << c.what << ": one report";
    }
}

TEST_F(AreaScriptTest, TheStageRunsEveryScriptedAreaUpToTheArraysEnd) {
    // An area without a script is passed over and does not end the loop, so area 2 must still
    // move. Entry 3 has a script but no main list, and that is what stops the loop.
    area(1).set_script(0);
    script({20, 1.0f, 1.0f, 42}, 0);
    script({20, 1.0f, 1.0f, 42}, 2);
    game::StageArea::element(rdram, kArray, 3).set_script(kScripts + 0x3000);  // past the end
    script({20, 1.0f, 1.0f, 42}, 3);
    recomp::call<void>(rdram, &ctx, func_8001BC08, kStage);
    EXPECT_EQ(area(0).pos(0), 1.0f);
    EXPECT_EQ(area(2).pos(0), 1.0f);
    EXPECT_EQ(area(3).pos(0), 0.0f);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);

    // A stage whose first entry ends the array runs nothing.
    area(0).set_main_list(0);
    recomp::call<void>(rdram, &ctx, func_8001BC08, kStage);
    EXPECT_EQ(area(2).pos(0), 1.0f);
}

TEST_F(AreaScriptTest, TheCameraTakesEachAreasSettingsOnce) {
    const game::CameraState camera(rdram, game::kCameraState);
    // The low four bits of an area's camera byte choose the heading offset, here 5. The 0x30 above
    // them gives level 3, which also chooses the camera record that is copied.
    recomp::store_u16(rdram, game::kCameraHeadingOffsets + 2 * 5, 0x1234);
    const game::CameraRecord record = game::CameraRecord::element(rdram, game::kCameraRecords, 3);
    record.set_words(0, 0xAAAA0000);
    record.set_words(1, 0xBBBB0000);
    area(1).set_camera(0x80 | 0x30 | 0x05);
    area(2).set_camera(0);
    const auto apply = [&] { recomp::call<void>(rdram, &ctx, func_8001C940); };

    play.set_area(2);  // camera byte 0: nothing changes
    apply();
    EXPECT_EQ(camera.area_half(), 0);
    play.set_area(1);
    apply();
    EXPECT_EQ(camera.area_half(), 0x1234);
    EXPECT_EQ(camera.distance_level(), 3);
    EXPECT_EQ(camera.pitch_level(), 3);
    EXPECT_EQ(camera.distance_code(), 3);
    EXPECT_EQ(camera.distances(0), 0xAAAA0000u);
    EXPECT_EQ(camera.distances(1), 0xBBBB0000u);
    EXPECT_EQ(camera.distances(2), 0u);

    // Setting the value to 0 makes a second application visible: it would bring back 0x1234.
    camera.set_area_half(0);
    apply();  // the same area again: nothing
    EXPECT_EQ(camera.area_half(), 0);
    // Mode 1 drops the memory of the applied area, so the return to mode 0 applies area 1 again
    // although the player never left it.
    camera.set_mode(1);
    apply();  // a camera mode other than 0 applies nothing but forgets the area
    camera.set_mode(0);
    apply();
    EXPECT_EQ(camera.area_half(), 0x1234);

    // No area: the second area counts only when its camera byte allows it.
    play.set_area(0xFFFF);
    play.set_second_area(1);
    camera.set_area_half(0);
    area(1).set_camera(0x80 | 0x05);
    // With no area remembered, a refusal here can only come from the camera byte. Without 0x08 the
    // second area is ignored, and it is not remembered either, or the next call would skip it.
    recomp::store_u16(rdram, game::kAppliedCameraArea, 0xFFFF);
    apply();
    EXPECT_EQ(camera.area_half(), 0);
    area(1).set_camera(0x80 | 0x08 | 0x05);
    // The permitting bit 0x08 is also part of the heading index: 0x08 | 0x05 is 13.
    recomp::store_u16(rdram, game::kCameraHeadingOffsets + 2 * 13, 0x5678);
    apply();
    EXPECT_EQ(camera.area_half(), 0x5678);
}

TEST_F(AreaScriptTest, ThePlayersAreaGetsWorldSpaceVertices) {
    area(1).set_pos(0, 100.0f);
    area(1).set_pos(1, -10.0f);
    area(1).set_pos(2, 0.5f);
    area(1).set_vertex_groups(0x80350000);
    // The vertices are reached through a chain of pointers: the area points to a list of group
    // arrays, whose entry leads to the groups, and each group points to its vertices.
    recomp::store_u32(rdram, 0x80350000, 0x80351000);  // the list of group arrays
    recomp::store_u32(rdram, 0x80351000, 0x80352000);
    recomp::store_u32(rdram, 0x80351008, 0);
    const auto group = [&](std::uint32_t g) { return game::AreaVertexGroup::element(rdram, 0x80352000, g); };
    group(0).set_weight(3);
    group(0).set_vertices(0x80353000);
    group(0).set_count(2);
    // Output slots are 12 bytes, three floats, so a first slot of 4 puts this group's vertices 48
    // bytes into the table.
    group(0).set_first(4);
    group(1).set_weight(5);  // no vertices
    group(2).set_weight(0);
    for (std::uint32_t k = 0; k < 2; k++) {
        const game::AreaVertex v = game::AreaVertex::element(rdram, 0x80353000, k);
        v.set_pos(0, static_cast<std::int16_t>(k + 1));
        v.set_pos(1, -2);
        v.set_pos(2, static_cast<std::int16_t>(-300 * static_cast<int>(k)));
    }
    play.set_area(1);
    // The result is the sum of the weights, 3 + 5 = 8. Group 1 has no vertices to write, yet its
    // weight still counts.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8001CAA0), 8);
    const std::uint32_t out = game::kAreaVertices + 12 * 4;
    // Each vertex is its 16-bit position plus the area's position: (1, -2, 0) becomes (101, -12,
    // 0.5), and the second vertex's z of -300 becomes -299.5.
    EXPECT_EQ(recomp::load_f32(rdram, out), 101.0f);
    EXPECT_EQ(recomp::load_f32(rdram, out + 4), -12.0f);
    EXPECT_EQ(recomp::load_f32(rdram, out + 8), 0.5f);
    EXPECT_EQ(recomp::load_f32(rdram, out + 12), 102.0f);
    EXPECT_EQ(recomp::load_f32(rdram, out + 20), -299.5f);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
}

}  // namespace area_scripts_test
}  // namespace

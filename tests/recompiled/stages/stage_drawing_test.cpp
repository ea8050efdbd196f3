// The stage's drawing: the light sets of the lit areas and the display lists appended for the
// stage and each area, over synthetic light records, areas and stage tables.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "support/display_list_decoder.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace stage_drawing_test {

using game::GameLight;
using game::LightData;
using game::StageArea;
using Lines = std::vector<std::string>;

// The two stages differ, so a mix-up shows: the area table is entered under 2, the argument of the
// draw call, and the high and low lists under 5, the stage in the play state.
constexpr std::uint32_t kStage = 2, kPlayStage = 5;
constexpr std::uint32_t kAreaArray = 0x80300000;
constexpr std::uint32_t kHighList = 0x80310000, kLowList = 0x80310100;
constexpr std::uint32_t kMainList = 0x80320000, kExtraList = 0x80320100;
constexpr std::uint32_t kCursor = 0x80600000, kList = 0x80600010;

// The replacements are plain functions with no fixture to write to, so they record here. The
// constructor empties both, or one test's records would reach the next.
std::vector<std::uint32_t> sorted_stages;
std::vector<float> sine_arguments;
void record_sort(std::uint8_t*, RegisterContext* ctx) { sorted_stages.push_back(recomp::arg_u32(ctx, reg::a0)); }
// The trigonometry is the SDK's; these stand-ins give round direction bytes (32 and -16).
void fake_sine(std::uint8_t*, RegisterContext* ctx) {
    sine_arguments.push_back(ctx->f[12].fl);
    recomp::set_result(ctx, 0.5f);
}
void fake_cosine(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, -0.25f); }

// The index sits in bits 16 to 23 of the first word: 0x86 gives 0x03860010. The lights of a set
// are 2 apart.
std::string light_line(std::uint32_t index, std::uint32_t data) {
    return test::describe_command(0x03000010u | index << 16, data);
}
// The count word covers the ambient light too, at 32 bytes a light: n = 3 gives 0x80000080.
std::string count_line(std::uint32_t n) { return test::describe_command(0xBC000002u, 0x80000020u + 32 * n); }
std::string list_line(std::uint32_t list) { return test::describe_command(0x06000000u, list); }

// Runs func_80015360 on memory staged through turn_on, area and set_order, and compares the
// commands it appends. A test that draws again must first put the cursor back to kList, because
// draw decodes from kList up to the cursor.
class StageDrawingTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    test::GameOverrides overrides{
        {"func_8001B914", record_sort}, {"func_8008C4E0", fake_sine}, {"func_8008C6A0", fake_cosine}};

    StageDrawingTest() {
        sorted_stages.clear();
        sine_arguments.clear();
        recomp::store_u32(rdram, kCursor, kList);
        recomp::store_u32(rdram, game::kStageAreaTables + 4 * kStage, kAreaArray);
        game::PlayState(rdram, game::kPlayState).set_stage(kPlayStage);
        const auto lists = game::StageDisplayLists::element(rdram, game::kStageDisplayLists, kPlayStage);
        lists.set_high_camera(kHighList);
        lists.set_low_camera(kLowList);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_height(100.0f);
        game::CameraState(rdram, game::kCameraState).set_eye(1, 200.0f);  // above 100 + 16: the high list
        // A flag of 1 means off. Eight records stay off and record 8, the ambient light, is put
        // back on below, so a test sees just the lights it turns on.
        for (std::uint32_t i = 0; i < 9; i++) {
            recomp::store_u8(rdram, game::kLightOffFlags + i, 1);
        }
        recomp::store_u8(rdram, game::kLightOffFlags + 8, 0);
        recomp::store_f64(rdram, game::kLightAngleScale, 2.0);
        recomp::store_f64(rdram, game::kLightAngleDivisor, 4.0);
        set_order({});
    }

    GameLight light(std::uint32_t i) const { return GameLight::element(rdram, game::kLightRecords, i); }
    std::uint32_t slot(std::uint32_t i, std::uint32_t k) const { return light(i).slots_address(k); }
    // A brightness of 256 is full strength, so a colour of 200 at 128 is written as 100. Position,
    // heading, range and loss are left alone: the caller sets what the kind needs on the returned
    // record.
    GameLight turn_on(std::uint32_t i, std::uint16_t kind, float brightness, float r, float g, float b) const {
        const GameLight l = light(i);
        l.set_kind(kind);
        l.set_brightness(brightness);
        l.set_colour(0, r);
        l.set_colour(1, g);
        l.set_colour(2, b);
        recomp::store_u8(rdram, game::kLightOffFlags + i, 0);
        return l;
    }
    StageArea area(std::uint32_t j, float x, std::uint16_t flags = StageArea::kLit) const {
        const StageArea a = StageArea::element(rdram, kAreaArray, j);
        a.set_pos(0, x);
        a.set_main_list(kMainList + 8 * j);
        a.set_flags(flags);
        return a;
    }
    void set_order(const std::vector<std::uint16_t>& order) const {
        std::uint32_t at = game::kAreaOrder;
        for (const std::uint16_t j : order) {
            recomp::store_u16(rdram, at, j);
            at += 2;
        }
        recomp::store_u16(rdram, at, 0xFFFF);
    }
    // The 0x100 above the stage number must be ignored. The stack check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    Lines draw(std::uint32_t frame_index = 0) {
        recomp::call(rdram, &ctx, func_80015360, kCursor, frame_index, 0x100u | kStage);
        EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
        return test::decode_display_list(rdram, kList, recomp::load_u32(rdram, kCursor));
    }
    std::vector<int> bytes(std::uint32_t data) const {
        const LightData d(rdram, data);
        return {d.colour(0), d.colour(1), d.colour(2), d.colour_copy(0), d.colour_copy(1), d.colour_copy(2),
                d.direction(0), d.direction(1), d.direction(2)};
    }
    // Here k is the area's place among those drawn, not its number, and a record holds one 64-byte
    // matrix per frame index. The command takes a physical address, hence the 0x80000000 taken
    // off.
    static std::string matrix_line(std::uint32_t k, std::uint32_t frame_index) {
        return test::describe_command(
            0x01020040u, game::kAreaDrawRecords - 0x80000000u + game::AreaDrawRecord::kSize * k + 64 * frame_index);
    }
};

TEST_F(StageDrawingTest, TheCameraHeightChoosesTheStageList) {
    struct Case {
        float eye_y;
        std::uint32_t list;
    };
    // h = 100 + 16: a camera exactly at h takes the high list, one below it the low list.
    for (const Case c : {Case{116.0f, kHighList}, Case{115.5f, kLowList}, Case{300.0f, kHighList}}) {
        recomp::store_u32(rdram, kCursor, kList);
        game::CameraState(rdram, game::kCameraState).set_eye(1, c.eye_y);
        EXPECT_EQ(draw(), Lines{list_line(c.list)}) << c.eye_y;  // an empty area list: only the stage list
        EXPECT_EQ(recomp::load_u32(rdram, game::kStageListChoice), c.list);
    }
    EXPECT_EQ(sorted_stages, (std::vector<std::uint32_t>{kStage, kStage, kStage}));  // the low byte of a2
}

// Of the order 2, 1, 3, 0 only areas 2 and 0 are drawn, and they take draw records 0 and 1. Area
// 2's extra list goes before its main list, and the stage list is then sent again before area 0.
// Areas without an extra list cause no such repeat, as the next test shows.
TEST_F(StageDrawingTest, AreasWithoutLightsGetTheAmbientAloneAndTheirLists) {
    area(0, 10.0f);
    area(1, 20.0f, 0);                                               // not lit: not drawn
    area(2, 30.0f).set_extra_list(kExtraList);                       // drawn with its extra list
    area(3, 40.0f);
    game::AreaState::element(rdram, game::kAreaStates, 3).set_flags(game::AreaState::kHidden);  // hidden
    turn_on(0, 0, 256.0f, 255.0f, 255.0f, 255.0f);                   // on, but of kind 0
    turn_on(8, GameLight::kPoint, 128.0f, 200.0f, 100.0f, 50.0f);    // the ambient: kind does not matter
    set_order({2, 1, 3, 0});
    const std::uint32_t ambient = light(8).ambient_address();
    EXPECT_EQ(draw(1), (Lines{list_line(kHighList),
                              light_line(0x86, ambient), count_line(0), matrix_line(0, 1),
                              list_line(kExtraList), list_line(kMainList + 16), list_line(kHighList),
                              light_line(0x86, ambient), count_line(0), matrix_line(1, 1), list_line(kMainList)}));
    EXPECT_EQ(bytes(slot(8, 0)), (std::vector<int>{100, 50, 25, 100, 50, 25, 0, 0, 0}));
    EXPECT_EQ(game::AreaDrawRecord::element(rdram, game::kAreaDrawRecords, 1).area(),
              StageArea::element(rdram, kAreaArray, 0).address());
    // The translation of the area's position, in the frame's matrix (integer half of element [3][0]).
    const auto matrix = game::AreaDrawRecord::element(rdram, game::kAreaDrawRecords, 0).matrices(1);
    // A word packs two elements, so element 12 is the upper half of word 6; area 2's x of 30 lands
    // there.
    EXPECT_EQ(matrix.integer(6) >> 16, 30u);

    // With the off flag of record 8 set, record 7 is the ambient.
    recomp::store_u32(rdram, kCursor, kList);
    recomp::store_u8(rdram, game::kLightOffFlags + 8, 1);
    set_order({0});
    // Record 7 still has its off flag set: as the fallback it is used without being turned on.
    // Element 0 is the stage list, so element 1 is the first light command.
    EXPECT_EQ(draw()[1], light_line(0x86, light(7).ambient_address()));
}

// The ambient follows the last light of a set, so it moves from 0x8C to 0x8A where the point light
// drops out. Directional lights use slot 0 for each area, as their direction is the same
// everywhere. The point light needs a slot per area, because the display list is run after it is
// built and a shared slot would then hold the last area's direction.
TEST_F(StageDrawingTest, DirectionalAndPointLightsMakeOneSetPerArea) {
    const GameLight by_heading = turn_on(1, GameLight::kByHeading, 128.0f, 255.0f, 100.0f, 0.0f);
    by_heading.set_heading(90.0f);
    by_heading.set_vertical(-64.0f);
    const GameLight by_vector = turn_on(2, GameLight::kByVector, 256.0f, 10.0f, 20.0f, 30.0f);
    by_vector.set_pos(0, 200.0f);  // truncated to 200, whose low byte is -56 as a signed byte
    const GameLight point = turn_on(4, GameLight::kPoint, 256.0f, 200.0f, 0.0f, 0.0f);
    point.set_pos(0, 10.0f);
    area(0, 0.0f);
    area(1, 10.0f);  // exactly at the point light: left out of this area's set
    area(2, 40.0f);
    set_order({0, 1, 2});
    const std::uint32_t ambient = light(8).ambient_address();
    EXPECT_EQ(draw(), (Lines{list_line(kHighList),
                             light_line(0x86, slot(1, 0)), light_line(0x88, slot(2, 0)), light_line(0x8A, slot(4, 0)),
                             light_line(0x8C, ambient), count_line(3), matrix_line(0, 0), list_line(kMainList),
                             light_line(0x86, slot(1, 0)), light_line(0x88, slot(2, 0)),
                             light_line(0x8A, ambient), count_line(2), matrix_line(1, 0), list_line(kMainList + 8),
                             light_line(0x86, slot(1, 0)), light_line(0x88, slot(2, 0)), light_line(0x8A, slot(4, 2)),
                             light_line(0x8C, ambient), count_line(3), matrix_line(2, 0),
                             list_line(kMainList + 16)}));
    EXPECT_EQ(sine_arguments, std::vector<float>{45.0f});  // heading x 2.0 / 4.0, once per frame
    // The red of 127.5 is cut to 127. Sine 0.5 and cosine -0.25, scaled by 64, give x = 32 and z =
    // -16, and the vertical value -64 comes out as y.
    EXPECT_EQ(bytes(slot(1, 0)), (std::vector<int>{127, 50, 0, 127, 50, 0, 32, -64, -16}));
    EXPECT_EQ(bytes(slot(2, 0)), (std::vector<int>{10, 20, 30, 10, 20, 30, -33, 0, 0}));  // 120/200 x -56
    // The direction points from the area to the light at length 120: 10 - 0 is positive for area
    // 0, 10 - 40 negative for area 2.
    EXPECT_EQ(bytes(slot(4, 0)), (std::vector<int>{200, 0, 0, 200, 0, 0, 120, 0, 0}));   // each area its slot
    EXPECT_EQ(bytes(slot(4, 2)), (std::vector<int>{200, 0, 0, 200, 0, 0, -120, 0, 0}));
}

TEST_F(StageDrawingTest, FallOffLightsWeakenBeyondTheirRange) {
    struct Case {
        float distance;
        std::vector<int> bytes;  // strength I: colours of I x 256 / 65536 x (255, 128, 0)
        bool lit;
    };
    // Strength falls with the distance beyond 300: at 400 it is 255 - 100 x 1.0 = 155, and 155 x
    // 255 / 256 = 154.4 is cut to 154. At 600 it would be -45, which counts as 0. The direction is
    // still written then, but the light is left out of the set, so the ambient takes index 0x86.
    const Case cases[] = {
        {250.0f, {254, 127, 0, 254, 127, 0, 120, 0, 0}, true},  // within the range: 255
        {400.0f, {154, 77, 0, 154, 77, 0, 120, 0, 0}, true},    // 100 beyond it at loss 1.0: 155
        {600.0f, {0, 0, 0, 0, 0, 0, 120, 0, 0}, false},         // past range + 255: nothing
    };
    for (const Case& c : cases) {
        recomp::store_u32(rdram, kCursor, kList);
        const GameLight l = turn_on(3, GameLight::kPointWithFallOff, 256.0f, 255.0f, 128.0f, 0.0f);
        l.set_range(300.0f);
        l.set_loss(1.0f);
        l.set_pos(0, c.distance);
        area(0, 0.0f);
        set_order({0});
        const Lines lines = draw();
        EXPECT_EQ(bytes(slot(3, 0)), c.bytes) << c.distance;
        EXPECT_EQ(lines[1], c.lit ? light_line(0x86, slot(3, 0)) : light_line(0x86, light(8).ambient_address()))
            << c.distance;
    }
}

TEST_F(StageDrawingTest, AnAreaOrderWithoutItsEndStopsAtTheListsRoom) {
    // With room for 100 entries, zeros fill places 0 to 100 and set_order's own mark lands at
    // place 101, past where the reader may look.
    std::vector<std::uint16_t> order(game::kAreaOrder.count() + 1, 0);  // the end mark's place holds 0 too
    set_order(order);
    recomp::store_u16(rdram, game::kAreaOrder + 2 * game::kAreaOrder.count(), 0);
    area(0, 0.0f);
    testing::internal::CaptureStderr();
    const Lines lines = draw();
    const std::string messages = testing::internal::GetCapturedStderr();
    // Area 0 is drawn again for each repeat in the order, since duplicates are not filtered.
    // Ambient, count, matrix and main list make its 4 commands, 401 lines in all.
    EXPECT_EQ(lines.size(), 1 + 4 * game::kAreaOrder.count());  // the stage list, then 100 areas of 4 commands
    EXPECT_NE(messages.find("area order list has no end"), std::string::npos) << messages;
    // The first newline being the last character means one line was written, not one for each
    // area.
    EXPECT_EQ(messages.find('\n'), messages.size() - 1) << "one report";
}

}  // namespace stage_drawing_test
}  // namespace

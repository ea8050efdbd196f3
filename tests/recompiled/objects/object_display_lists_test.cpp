// The object display-list builder: which objects are drawn and in which order, each object's
// commands and lights, the triangle effects in batches, and the list's bound, read back through
// the display-list decoder.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/object_list.hpp"
#include "recomp/sections.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/objects/object_fixture.hpp"
#include "support/display_list_decoder.hpp"

namespace {

using game::GameObject;
using game::GameLight;

// Mode m gets the address kModeLists + m, so the last digits of a DL line tell the mode.
constexpr std::uint32_t kModeLists = 0x80600000;
constexpr std::uint32_t kDrawHook = 0x80457000;
// The recorders are plain functions that cannot reach the fixture, so they write to globals, which
// the fixture's constructor clears for each test.
std::vector<std::vector<std::uint32_t>> g_walks, g_hooks;

// The first four arguments arrive in a0 to a3; the fifth and sixth are on the stack at 0x10 and
// 0x14, above the space reserved for the four registers.
void record_walk(std::uint8_t* rdram, RegisterContext* c) {
    g_walks.push_back({recomp::arg_u32(c, reg::a0), recomp::arg_u32(c, reg::a1), recomp::arg_u32(c, reg::a2),
                       recomp::arg_u32(c, reg::a3), recomp::stack_word(rdram, c, 0x10), recomp::stack_word(rdram, c, 0x14)});
}
void record_hook(std::uint8_t*, RegisterContext* c) { g_hooks.push_back({recomp::arg_u32(c, reg::a0), recomp::arg_u32(c, reg::a1)}); }

class ObjectDisplayListsTest : public test::ObjectTest {
protected:
    // Replaces the model walk for the life of the fixture. The recorder adds no commands, so the
    // line counts in these tests cover the builder's own output.
    test::GameOverrides walk{{"func_8001E94C", record_walk}};
    // Frame 1, matching the frame number that build() passes.
    const game::GfxFrame gfx = game::GfxFrame::element(rdram, game::kGfxFrames, 1);

    ObjectDisplayListsTest() {
        g_walks.clear();
        g_hooks.clear();
        // The draw hook is called through an address stored in the object, so that address must be
        // mapped to a host function first.
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDrawHook), record_hook);
        const game::CameraState camera(rdram, game::kCameraState);
        camera.set_target(2, 100.0f);
        // Objects with flag 0x20 use the second, shorter limit: at distance 300 such an object is
        // dropped, although the default limit of 1000 would keep it.
        recomp::store_f32(rdram, game::kDrawLimitDefault, 1000.0f);
        recomp::store_f32(rdram, game::kDrawLimitFlagged, 200.0f);
        for (std::uint32_t m = 0; m < 32; m++) recomp::store_u32(rdram, game::kRenderModeDisplayLists + 4 * m, kModeLists + m);
        for (std::uint32_t n = 0; n < 9; n++) recomp::store_u8(rdram, game::kLightOffFlags + n, 1);  // every light off
        gfx.set_cursor(gfx.display_list_address());
    }
    // An object in use ahead of the camera at distance z, drawn in render mode m.
    GameObject ahead(std::uint32_t slot, float z, std::int16_t mode) const {
        // Entry and model number both derive from the slot, so a recorded walk identifies its
        // object: slot 2 gives first entry 4 and model 102. Full white colour adds no
        // SETPRIMCOLOR.
        const GameObject o = place(slot, 1, 0.0f, 0.0f, z);
        o.set_camera_distance(z);
        o.set_render_mode(mode);
        o.set_first_entry(2 * slot);
        o.set_model_number(static_cast<std::uint16_t>(100 + slot));
        for (std::uint32_t i = 0; i < 4; i++) o.set_colour(i, 255);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        return o;
    }
    std::vector<std::string> build() {
        recomp::call<void>(rdram, &ctx, func_8001FA04, gfx.cursor_address(), 1u);
        return test::decode_display_list(rdram, gfx.display_list_address(), gfx.cursor());
    }
    // Turns the first n pointers of the draw list back into slot numbers, by their offset from the
    // start of the object array.
    std::vector<std::uint32_t> order(std::size_t n) const {
        std::vector<std::uint32_t> slots;
        for (std::size_t k = 0; k < n; k++) {
            slots.push_back((recomp::load_u32(rdram, game::kObjectDrawList + 4 * static_cast<std::uint32_t>(k)) -
                             game::kGameObjects) / GameObject::kSize);
        }
        return slots;
    }
};

TEST_F(ObjectDisplayListsTest, DrawnObjectsAreChosenByGroupHiddenFlagLimitAndViewCone) {
    struct Case {
        std::uint32_t slot;
        float x, z;
        std::uint32_t flags;
        bool drawn;
    };
    // For slot 6 the view vector (0, 0, 100) times the offset (100, 0, 10) is 1000; divided by the
    // distance 100.5 this gives the 9.95.
    const Case cases[] = {
        {1, 0.0f, 999.0f, 0, true},
        {2, 0.0f, 1000.0f, 0, false},           // exactly at the limit
        {3, 0.0f, 5000.0f, 0x40000, true},      // no limit
        {4, 0.0f, 300.0f, 0x20, false},         // the other limit
        {5, 0.0f, 100.0f, 0x8, false},          // hidden
        {6, 100.0f, 10.0f, 0, false},           // in range, outside the view cone (cone 9.95)
        {7, 100.0f, 10.0f, 0x2, true},          // no view-cone test
        {8, 0.0f, 0.0f, 0, false},              // at the eye: cone 1.0
        {9, 0.0f, 0.0f, 0x2, true},
    };
    for (const Case& c : cases) {
        const GameObject o = ahead(c.slot, c.z, 0);
        o.set_pos(0, c.x);
        // The camera distance is a stored field that does not follow the position, so it is set
        // again once x has changed.
        o.set_camera_distance(std::sqrt(c.x * c.x + c.z * c.z));
        // Bit 0 marks an object as not drawn. Setting it beforehand means a drawn case passes only
        // if the builder clears it.
        o.set_flags(c.flags | 0x1);
    }
    const GameObject culled = ahead(10, 10.0f, 0);
    // Objects with flag 0x100 are skipped before bit 0 is touched, so a clear bit 0 does not mean
    // drawn for them.
    culled.set_flags(0x100);
    const GameObject excluded = ahead(11, 10.0f, 0);
    // As a signed halfword this is -1. The builder itself must set bit 0 here, as the test does
    // not.
    excluded.set_group(0xFFFF);  // below the threshold 0
    build();
    for (const Case& c : cases) {
        EXPECT_EQ((object(c.slot).flags() & 1) == 0, c.drawn) << c.slot;
    }
    EXPECT_EQ(culled.flags(), 0x100u);  // left alone
    EXPECT_EQ(excluded.flags() & 1, 1u);
    // Slots 1, 3, 7 and 9 are drawn, all in mode 0, whose count comes first.
    EXPECT_EQ(recomp::load_u16(rdram, game::kRenderModeCounts), 4);
}

TEST_F(ObjectDisplayListsTest, BinsAreOrderedByRenderModeAndEachByDistance) {
    // Mode 0 nearest first, mode 14 and the groups farthest first, mode 30 in slot order.
    ahead(1, 50.0f, 0);
    ahead(2, 10.0f, 0);
    ahead(3, 30.0f, 0);
    ahead(4, 10.0f, 14);
    ahead(5, 40.0f, 14);
    ahead(6, 10.0f, 16);
    ahead(7, 90.0f, 18);  // 15 to 21 but 20 sort together
    ahead(8, 70.0f, 30);
    ahead(9, 20.0f, 30);
    ahead(10, 60.0f, 22);
    ahead(11, 80.0f, 22);
    const std::vector<std::string> lines = build();
    // Slot 7 (mode 18, distance 90) precedes slot 6 (mode 16, distance 10): within the shared
    // group distance decides, not the mode number.
    EXPECT_EQ(order(11), (std::vector<std::uint32_t>{2, 3, 1, 5, 4, 7, 6, 11, 10, 8, 9}));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "DL 0x80600000");
    EXPECT_EQ(g_walks.size(), 11u);
    // The arguments are the position in the draw list, the cursor's address, 0, the table address
    // of the first entry, the model number and the frame. Slot 2 is nearest, so it comes first.
    EXPECT_EQ(g_walks[0], (std::vector<std::uint32_t>{0, gfx.cursor_address(), 0, pool_table() + 4 * 4, 102, 1}));
}

// The three objects share mode 3 and are drawn at 50, 60 and 70, nearest first. The first takes
// six commands and the others three each. Every light is marked off, yet record 7 is still sent as
// the ambient light.
TEST_F(ObjectDisplayListsTest, ColourCallbackLightsAndModelOfOneObject) {
    const GameObject o = ahead(1, 50.0f, 3);
    o.set_colour(3, 128);
    o.set_flags(0x2000);
    o.set_default_render_mode(2);
    o.set_draw_hook(kDrawHook);
    ahead(2, 60.0f, 3).set_scale(1, 0.0f);  // at the smallest scale: no model
    ahead(3, 70.0f, 3).set_first_entry(GameObject::kNoEntries);
    const GameLight ambient = GameLight::element(rdram, game::kLightRecords, 7);
    ambient.set_brightness(255.0f);
    for (std::uint32_t c = 0; c < 3; c++) ambient.set_colour(c, 200.0f);
    const std::vector<std::string> lines = build();
    const std::uint32_t ambient_block = ambient.blocks_address(0);
    char ambient_line[64], count_line[64];
    std::snprintf(ambient_line, sizeof ambient_line, "MOVEMEM index=86 len=16 0x%08X", ambient_block);
    // The light count is coded as 0x80000000 + 32 x (directional lights + 1). With the ambient
    // light alone that is 0x80000020.
    std::snprintf(count_line, sizeof count_line, "MOVEWORD index=2 offset=0 0x80000020");
    const std::vector<std::string> first{"DL 0x80600003", "SETPRIMCOLOR 255 255 255 128", "SETOTHERMODE_L shift=0 len=2 0x00000003",
                                         "CLEARGEOMETRYMODE 0x00002000", ambient_line, count_line};
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), first);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.begin() + 9),
              (std::vector<std::string>{"DL 0x80600003", ambient_line, count_line}));
    EXPECT_EQ(lines.size(), 12u);  // no triangle effects
    // The hook runs once, with the object's position in the draw list and the cursor's address, so
    // it can add commands of its own.
    EXPECT_EQ(g_hooks, (std::vector<std::vector<std::uint32_t>>{{0, gfx.cursor_address()}}));
    EXPECT_EQ(g_walks.size(), 1u);  // neither the tiny object nor the one without entries
    EXPECT_EQ(recomp::load_u8(rdram, ambient_block), 199);  // 200 x 255/256
}

// The lit object takes five commands: its mode, the directional light, the point light, record 8
// as the ambient light in last place, and the count. The unlit one takes four, using the default
// pair of lights.
TEST_F(ObjectDisplayListsTest, DirectionalPointAndDefaultLightsOfLitAndUnlitObjects) {
    recomp::store_u8(rdram, game::kLightOffFlags + 0, 0);
    recomp::store_u8(rdram, game::kLightOffFlags + 2, 0);
    recomp::store_u8(rdram, game::kLightOffFlags + 8, 0);
    const GameLight directional = GameLight::element(rdram, game::kLightRecords, 0);
    directional.set_kind(GameLight::kByVector);
    // The length is taken from the full 200, but the component from its signed byte: -56 x 120 /
    // 200 = -33.6, cut to -33.
    directional.set_pos(0, 200.0f);  // as a signed byte -56
    directional.set_brightness(256.0f);
    // At brightness 256 the colour is unscaled; 300 keeps its low byte, 300 - 256 = 44.
    directional.set_colour(0, 300.0f);  // the product's low byte
    directional.set_colour(1, -5.0f);   // negative: 0xFF
    const GameLight point = GameLight::element(rdram, game::kLightRecords, 2);
    point.set_kind(GameLight::kPointWithFallOff);
    point.set_brightness(256.0f);
    point.set_range(10.0f);
    point.set_loss(1.0f);
    for (std::uint32_t c = 0; c < 3; c++) point.set_colour(c, 100.0f);
    // The distance of 20 is 10 beyond the range, and a loss of 1 per unit leaves 255 - 10 = 245.
    // The colour is then 100 x 245 / 256 = 95.7, cut to 95. The direction points from the object
    // to the light, with length 120.
    point.set_pos(2, 70.0f);  // 20 from the first object: 245 of 255 reach it
    ahead(1, 50.0f, 0);
    ahead(2, 70.0f, 5);  // unlit, and exactly at the point light
    const std::vector<std::string> lines = build();
    const auto block = [&](const GameLight& l, std::uint32_t k) {
        char line[64];
        std::snprintf(line, sizeof line, "%08X", l.blocks_address(k));
        return std::string(line);
    };
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1], "MOVEMEM index=86 len=16 0x" + block(directional, 0));
    EXPECT_EQ(lines[2], "MOVEMEM index=88 len=16 0x" + block(point, 0));
    EXPECT_EQ(lines[3], "MOVEMEM index=8A len=16 0x" + block(GameLight::element(rdram, game::kLightRecords, 8), 0));
    EXPECT_EQ(lines[4], "MOVEWORD index=2 offset=0 0x80000060");
    EXPECT_EQ(lines[6], "MOVEMEM index=86 len=16 0x800B50D0");  // the default directional light
    EXPECT_EQ(lines[7], "MOVEMEM index=88 len=16 0x800B50E0");  // the default ambient light
    EXPECT_EQ(lines[8], "MOVEWORD index=2 offset=0 0x80000040");
    const game::LightData d = directional.blocks(0);
    EXPECT_EQ(std::make_tuple(d.colour(0), d.colour(1), d.colour_copy(0), d.direction(0)),
              std::make_tuple(std::uint8_t{44}, std::uint8_t{0xFF}, std::uint8_t{44}, std::int8_t{-33}));  // 120/200 x -56
    const game::LightData p = point.blocks(0);
    EXPECT_EQ(std::make_tuple(p.colour(0), p.direction(2)), std::make_tuple(std::uint8_t{95}, std::int8_t{120}));
}

TEST_F(ObjectDisplayListsTest, TriangleEffectsAreDrawnInBatchesOfAtMost16Vertices) {
    // Kind 1 takes two vertices, kind 2 three and kind 3 four, drawn as two triangles; kind 9
    // takes none. The first four effects use 3 + 4 + 4 + 4 = 15. Kind 1 would make 17, so a new
    // batch starts there.
    const std::uint8_t kinds[] = {2, 3, 3, 3, 1, 9, 2};
    for (std::uint32_t k = 0; k < 7; k++) recomp::store_u8(rdram, game::kTriangleEffects + 5 * k, kinds[k]);
    recomp::store_s16(rdram, game::kTriangleEffectCount, 7);
    const std::vector<std::string> lines = build();
    char vertices[2][64], matrix[64];
    std::snprintf(vertices[0], 64, "VTX n=15 v0=0 len=240 0x%08X", game::kTriangleEffectVertices.address);
    // The second batch starts after the 15 vertices of 16 bytes already drawn, while its triangle
    // indices start again at 0.
    std::snprintf(vertices[1], 64, "VTX n=5 v0=0 len=80 0x%08X", game::kTriangleEffectVertices + 16 * 15);
    std::snprintf(matrix, 64, "MTX params=02 len=64 0x%08X", game::kEffectMatrices + 64 - 0x80000000);
    const std::vector<std::string> setup{matrix, "PIPESYNC", "CLEARGEOMETRYMODE 0x000F3205", "SETGEOMETRYMODE 0x00000205",
                                         "SETCOMBINE FFFFFF 0xFFFE793C", "SETOTHERMODE_L shift=3 len=29 0x00552038",
                                         "SETPRIMCOLOR 255 255 255 255"};
    std::vector<std::string> expected = setup;
    expected.push_back(vertices[0]);
    for (const char* t : {"TRI1 0 1 2 flag=0", "TRI1 3 4 6 flag=3", "TRI1 4 5 6 flag=4", "TRI1 7 8 10 flag=7",
                          "TRI1 8 9 10 flag=8", "TRI1 11 12 14 flag=11", "TRI1 12 13 14 flag=12"}) {
        expected.push_back(t);
    }
    // Each batch repeats the whole setup.
    expected.insert(expected.end(), setup.begin(), setup.end());
    expected.push_back(vertices[1]);
    expected.push_back("TRI1 0 1 1 flag=0");  // two vertices: a triangle with two equal corners
    expected.push_back("TRI1 2 3 4 flag=2");
    EXPECT_EQ(lines, expected);

    // With the pause set, the seven effects still counted are not drawn.
    game::PlayState(rdram, game::kPlayState).set_pause(1);
    gfx.set_cursor(gfx.display_list_address());
    EXPECT_TRUE(build().empty());
}

// Each object takes three commands. With room for five, the first fits; the second would need six,
// so it is removed whole and the cursor goes back to the end of the first.
TEST_F(ObjectDisplayListsTest, ObjectsThatNoLongerFitAreLeftOutAndTheListsEndStaysUntouched) {
    const std::uint32_t limit = game::object_list::limit(gfx.cursor_address());
    EXPECT_EQ(limit, gfx.display_list_address() + 0x8000 - 0x2000);
    const std::uint32_t start = limit - 8 * 5;  // room for five commands
    for (std::uint32_t at = limit; at < gfx.address() + game::GfxFrame::kSize; at += 4) {
        // The cursor word lies inside the filled range and has to change during the build, so the
        // fill and the check below both leave it out.
        if (at != gfx.cursor_address()) recomp::store_u32(rdram, at, 0x5A5A5A5A);
    }
    test::GameOverrides nothing{{"func_8001E94C", [](std::uint8_t*, RegisterContext*) {}}};
    for (std::uint32_t s = 1; s <= 3; s++) ahead(s, 10.0f * s, 0);  // three commands each
    gfx.set_cursor(start);
    ::testing::internal::CaptureStderr();
    // Called directly because build() decodes from the start of the list, while this test begins
    // just below the limit.
    recomp::call<void>(rdram, &ctx, func_8001FA04, gfx.cursor_address(), 1u);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(gfx.cursor(), start + 8 * 3);  // the first object; the second taken back out
    EXPECT_EQ(test::decode_display_list(rdram, start, gfx.cursor())[0], "DL 0x80600000");
    for (std::uint32_t at = limit; at < gfx.address() + game::GfxFrame::kSize; at += 4) {
        if (at != gfx.cursor_address()) {
            ASSERT_EQ(recomp::load_u32(rdram, at), 0x5A5A5A5Au) << std::hex << at;
        }
    }
    EXPECT_NE(report.find("display list is full"), std::string::npos) << report;
}

}  // namespace

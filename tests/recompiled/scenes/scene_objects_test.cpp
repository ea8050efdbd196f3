// The primitive list, the placement callbacks, the scenery movers, the spinning figures and the
// scene data loaders.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/objects_records.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/scenes_records.hpp"
#include "recompiled/shared/damaged_angles.hpp"
#include "support/display_list_decoder.hpp"

namespace {

using Calls = std::vector<std::string>;

// Fixture for tests that run recompiled routines on game memory. The primitive list is two 16-bit
// counters beside an array of primitives and an array of vertices, so a test can pretend any fill
// level by setting the counters, call an add routine and read back what changed. The record types
// are views over rdram, so a record fetched before a call shows the values that the call wrote.
class SceneObjectsTest : public test::SceneTest {
protected:
    std::int16_t primitives() const { return recomp::load_s16(rdram, game::kTriangleEffectCount); }
    std::int16_t vertices() const { return recomp::load_s16(rdram, game::kTriangleVertexCount); }
    // Sets only the counters. Entries below them keep whatever memory held, so a test should read
    // just the vertices that the last call wrote.
    void set_counts(std::int16_t p, std::int16_t v) const {
        recomp::store_s16(rdram, game::kTriangleEffectCount, p);
        recomp::store_s16(rdram, game::kTriangleVertexCount, v);
    }
    game::PrimitiveVertex vertex(std::uint32_t k) const {
        return game::PrimitiveVertex::element(rdram, game::kTriangleEffectVertices, k);
    }
};

TEST_F(SceneObjectsTest, PrimitivesAreAddedWholeOrNotAtAll) {
    // 126 leaves room for exactly two vertices. The line takes both and ends on 128, which shows
    // that 128 itself is an allowed count.
    set_counts(0, 126);
    // The longest call below passes sixteen words, 0x40 bytes, far more than the argument
    // registers hold. The frame must stay open until the last call of the test.
    recomp::Frame frame(&ctx, 0x48);
    recomp::call<void>(rdram, &ctx, func_8002675C, 40000.0f, -2.7f, 1.0f, 0.0f, 0.0f, 0.0f, 0x11223344u);
    EXPECT_EQ(std::make_tuple(primitives(), vertices()), std::make_tuple(std::int16_t{1}, std::int16_t{128}));
    EXPECT_EQ(game::PrimitiveRecord::element(rdram, game::kTriangleEffects, 0).kind(), 1);
    // New vertices start at the old count, hence index 126. Positions are stored as 16 bits: 40000
    // wraps to -25536, and -2.7 is cut toward zero to -2, not rounded down to -3. The colour word
    // is laid out highest byte first.
    EXPECT_EQ(std::make_tuple(vertex(126).position(0), vertex(126).position(1), vertex(126).colour(0), vertex(126).colour(3)),
              std::make_tuple(static_cast<std::int16_t>(40000 - 65536), std::int16_t{-2}, std::uint8_t{0x11}, std::uint8_t{0x44}));
    struct Case {
        std::int16_t primitives, vertices;
        bool added;
    };
    // A triangle needs three vertices: 125 + 3 = 128 fits, 126 + 3 = 129 does not. A full
    // primitive list refuses even with no vertices used, and a negative count in either counter is
    // refused too, so it can never index in front of the arrays.
    for (const Case& c : {Case{0, 125, true}, Case{0, 126, false}, Case{128, 0, false}, Case{-1, 0, false}, Case{0, -3, false}}) {
        set_counts(c.primitives, c.vertices);
        recomp::call<void>(rdram, &ctx, func_80026878, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 0xFFu);
        EXPECT_EQ(primitives(), c.added ? c.primitives + 1 : c.primitives) << c.primitives << " " << c.vertices;
    }
    // Four vertices would make 129. The primitive counter staying at 0 shows that the room is
    // checked before anything is counted.
    set_counts(0, 125);
    recomp::call<void>(rdram, &ctx, func_80026D50, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 1u, 2u, 3u, 4u);
    EXPECT_EQ(primitives(), 0);
    set_counts(0, 0);
    recomp::call<void>(rdram, &ctx, func_80026D50, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 1u, 2u, 3u, 4u);
    // The twelfth coordinate is the z of the fourth vertex, and the fourth colour word, 4, has its
    // value in its lowest byte. Together they show that the arguments passed on the stack arrive
    // in order.
    EXPECT_EQ(std::make_tuple(vertex(3).position(2), vertex(3).colour(3)), std::make_tuple(std::int16_t{12}, std::uint8_t{4}));
    // Each channel is clamped to 0..255 before packing: -5 gives 00, 300 gives FF, 128 gives 80
    // and 255 gives FF.
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80026F58, -5, 300, 128, 255), 0x00FF80FFu);
}

TEST_F(SceneObjectsTest, TheJaggedBandAddsFifteenTrianglesAndStopsWhereTheListEnds) {
    recomp::store_f64(rdram, game::kJaggedBandStep, 0.1);
    // The band draws random numbers, so the seed is pinned to make each run repeat the same shape.
    recomp::store_u32(rdram, game::kRandomState, 777);
    set_counts(0, 0);
    recomp::Frame frame(&ctx, 0x30);
    for (int band = 0; band < 3; band++) {
        recomp::call<void>(rdram, &ctx, func_80027014, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 5, 1u, 2u, 3u);
        if (band == 0) {
            EXPECT_EQ(std::make_tuple(primitives(), vertices()), std::make_tuple(std::int16_t{15}, std::int16_t{45}));
        }
    }
    // Two bands use 90 vertices. The third has room for 38 more, which is twelve whole triangles:
    // 90 + 36 = 126. A thirteenth would need 129, so the count stops at 42 triangles and not at
    // 45.
    EXPECT_EQ(std::make_tuple(primitives(), vertices()), std::make_tuple(std::int16_t{42}, std::int16_t{126}));
    // A spread of 0 comes from data: no trap.
    set_counts(0, 0);
    recomp::call<void>(rdram, &ctx, func_80027014, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 0, 1u, 2u, 3u);
    EXPECT_EQ(primitives(), 15);
}

TEST_F(SceneObjectsTest, TheScrollHookWrapsItsCounterAndStaysInsideTheList) {
    const auto o = place(9, 1, 0.0f, 0.0f, 0.0f);
    // The hook is given an index into the draw list, not an object number. Entry 3, at four bytes
    // an entry, is pointed at object 9.
    recomp::store_u32(rdram, game::kObjectDrawList + 4 * 3, o.address());
    const std::uint32_t cursor = 0x80500000, list = 0x80500100;
    struct Case {
        std::int32_t mode, counter;
        std::uint32_t word;
    };
    // The counter steps up in modes 0 and 2 and down in modes 1 and 3, and returns to 0 on
    // reaching 64 or -64. Twice the counter goes into a 12-bit field: 4 becomes 5, written as
    // 0x00A, in the low field for mode 0 and the high field for mode 2. In mode 3, -5 becomes -6,
    // and -12 in 12 bits is 0xFF4.
    for (const Case& c : {Case{0, 63, 0xF2000000}, Case{1, -63, 0xF2000000}, Case{0, 4, 0xF200000A}, Case{2, 4, 0xF200A000},
                          Case{3, -5, 0xF2FF4000}}) {
        // The hook advances the cursor, so it has to be put back to the start of the list for each
        // case.
        recomp::store_u32(rdram, cursor, list);
        o.set_vars(1, static_cast<std::uint32_t>(c.mode));
        o.set_vars(2, static_cast<std::uint32_t>(c.counter));
        recomp::call<void>(rdram, &ctx, func_800278C0, 3u, cursor);
        EXPECT_EQ(recomp::load_u32(rdram, list), c.word) << c.mode << " " << c.counter;
        // Second word of the tile size command: tile 1, with both far edges at 0x07C, which is 31
        // texels in quarter-texel units. It does not depend on mode or counter.
        EXPECT_EQ(recomp::load_u32(rdram, list + 4), 0x0107C07Cu);
        EXPECT_EQ(recomp::load_u32(rdram, cursor), list + 8);
    }
    o.set_vars(1, 4);  // no such mode: nothing written, the cursor stays
    recomp::store_u32(rdram, cursor, list);
    recomp::call<void>(rdram, &ctx, func_800278C0, 3u, cursor);
    EXPECT_EQ(recomp::load_u32(rdram, cursor), list);
    o.set_vars(1, 0);  // a cursor outside the game's memory: refused
    recomp::store_u32(rdram, cursor, 0xFFFFFFF0);
    // Mode 0 is valid again at this point, so only the cursor can be the reason that nothing is
    // written.
    recomp::call<void>(rdram, &ctx, func_800278C0, 3u, cursor);
    EXPECT_EQ(recomp::load_u32(rdram, cursor), 0xFFFFFFF0u);
}

TEST_F(SceneObjectsTest, PlacementCallbacksNormaliseFollowAndPin) {
    const std::uint32_t v = 0x80500000;
    const float in[2][3] = {{0, 0, 0}, {3, 0, 4}};
    const float out[2][3] = {{0, 0, 0}, {0.6f, 0, 0.8f}};
    for (int k = 0; k < 2; k++) {
        for (std::uint32_t i = 0; i < 3; i++) recomp::store_f32(rdram, v + 4 * i, in[k][i]);
        // The routine returns the length and overwrites the three floats with the unit vector: (3,
        // 0, 4) has length 5 and becomes (0.6, 0, 0.8). A zero vector returns 0 and stays zero, so
        // no division by its length reaches the result.
        EXPECT_EQ(recomp::call<float>(rdram, &ctx, func_80025E14, v, v + 4, v + 8), k == 0 ? 0.0f : 5.0f);
        for (std::uint32_t i = 0; i < 3; i++) EXPECT_FLOAT_EQ(recomp::load_f32(rdram, v + 4 * i), out[k][i]);
    }
    const auto follower = place(10, 1, 0, 0, 0);
    place(11, 1, 7, 8, 9);
    // Word 0 of the follower holds the slot of the object it follows.
    follower.set_vars(0, 11);
    recomp::call<void>(rdram, &ctx, func_80028CF8, 10u);
    EXPECT_EQ(follower.pos(2), 9.0f);
    follower.set_vars(0, 0xFFFFFFFF);  // a slot outside the table: it stays
    // The followed object is moved first. If the follower still tracked slot 11, its z would now
    // read 1 and not 9.
    place(11, 1, 1, 1, 1);
    recomp::call<void>(rdram, &ctx, func_80028CF8, 10u);
    EXPECT_EQ(follower.pos(2), 9.0f);

    game::PlayState(rdram, game::kPlayState).set_stage(2);
    // The table holds one four-byte address per stage, so stage 2 is at offset 8.
    recomp::store_u32(rdram, game::kStageAreaTables + 8, 0x80510000);
    const game::StagePoints points(rdram, 0x80510000);
    points.set_second(0, 55.0f);
    points.set_second(1, 66.0f);
    points.set_second(2, 77.0f);
    follower.set_vars(0, 1);
    recomp::call<void>(rdram, &ctx, func_80028FC4, 10u);
    // Value 1 selects the second point. Only x and z are taken from it: y keeps the 8 left by the
    // follow test, and the 66 stored for y is not used.
    EXPECT_EQ(std::make_tuple(follower.pos(0), follower.pos(1), follower.pos(2)), std::make_tuple(55.0f, 8.0f, 77.0f));
    // 3 selects no point, so the marker x of 1 must survive the call.
    follower.set_vars(0, 3);
    follower.set_pos(0, 1.0f);
    recomp::call<void>(rdram, &ctx, func_80028FC4, 10u);
    EXPECT_EQ(follower.pos(0), 1.0f);
}

TEST_F(SceneObjectsTest, SlidersEndOnTheirMarkOrJumpThereWhenTheFigureArrives) {
    const auto a = place(20, 1, 0, 0, 0.0f);
    a.set_callback(game::address_of::func_8003754C);
    int frames = 0;
    // The first run only starts the slide and is not counted as one of its frames.
    run(20);
    while (a.state() == 1) {
        run(20);
        frames++;
    }
    // 370 units in 200 frames is 1.85 a frame. The exact comparison holds because the slide ends
    // on its mark and not on an accumulated sum.
    EXPECT_EQ(std::make_tuple(frames, a.pos(2)), std::make_tuple(200, 370.0f));
    a.set_state(0);
    a.set_pos(2, 0.0f);
    run(20);
    for (int i = 0; i < 49; i++) run(20);
    // After 49 frames the slide is still far from its end. Raising the mode step makes the very
    // next run put it on 370 and enter state 2.
    state().set_mode_step(1);
    run(20);
    EXPECT_EQ(std::make_tuple(a.state(), a.pos(2)), std::make_tuple(2, 370.0f));
    // The mode step is shared by both sliders. It has to be lowered again, or the second one would
    // take the jump as well.
    state().set_mode_step(0);
    const auto b = place(21, 1, 0, 0, 680.0f);
    b.set_callback(game::address_of::func_8003760C);
    run(21);
    run(21);
    EXPECT_EQ(b.pos(2), 679.0f);
}

TEST_F(SceneObjectsTest, TheSwimmerHeadsTowardPlusZAndFlipsItsPitchEveryEightyOneFrames) {
    recomp::store_u32(rdram, game::kRandomState, 4242);
    const auto o = place(22, 372, 0, 0, 0);
    o.set_callback(game::address_of::func_800376D4);
    const game::SwimmerWords w(rdram, o.address());
    // The setters share one signature, so they can be listed as member pointers with their values.
    // The far z limit keeps the swimmer from finishing within the 200 frames below, and the wait
    // range of 0 is another divisor that comes from data.
    for (const auto& [word, value] : {std::pair{&game::SwimmerWords::set_x_end, 20}, {&game::SwimmerWords::set_x_start, -20},
                                      {&game::SwimmerWords::set_start_y, -100}, {&game::SwimmerWords::set_start_z, -155},
                                      {&game::SwimmerWords::set_limit_z, 100000}, {&game::SwimmerWords::set_speed, 1},
                                      {&game::SwimmerWords::set_wait_range, 0}}) {
        (w.*word)(value);
    }
    // The seed is not reset between starts, so the twenty starts draw different headings and
    // positions.
    for (int start = 0; start < 20; start++) {
        o.set_state(0);
        run(22);
        const float heading = o.rotation(1);
        // Headings lie within 20 degrees of either 0 or 180. The z velocity must be positive for
        // both groups, so the speed has to change sign for headings near 180.
        EXPECT_TRUE((heading >= -20.0f && heading <= 19.0f) || (heading >= 161.0f && heading <= 200.0f)) << heading;
        EXPECT_GT(o.velocity(2), 0.0f) << heading;
        EXPECT_GE(o.pos(0), -20.0f);
    }
    // State 3 is entered directly to count from a known frame. With a flip every 81 frames, 200
    // frames hold two of them, at 81 and 162; the next would be at 243.
    o.set_state(3);
    std::vector<int> flips;
    for (int frame = 1; frame <= 200; frame++) {
        const auto before = w.pitch_falling();
        run(22);
        if (w.pitch_falling() != before) flips.push_back(frame);
    }
    EXPECT_EQ(flips, (std::vector<int>{81, 162}));
}

TEST_F(SceneObjectsTest, TheFiguresSpinTheirPartAndTheWalkerSpawnsItsWaypoints) {
    recomp::store_u16(rdram, game::kSpinningPart, 1);
    recomp::store_u32(rdram, game::kTypePalettes, 0x80123450);
    const auto walker = place(30, 361, 0, 0, 0);
    // A figure's parts are consecutive pool records. With first entry 10 and spinning part 1, the
    // part that turns is record 11; for the figure below, which starts at 20, it is record 21.
    walker.set_first_entry(10);
    walker.set_callback(game::address_of::func_80036CEC);
    // Replaces the walking routine by one that reports step 6 at once, so the walker counts as
    // arrived without walking its path.
    test::GameOverrides walk{{"func_80021B90", [](std::uint8_t* r, RegisterContext* c) {
                                  game::ObjectMover(r, game::GameObject::element(r, game::kGameObjects, recomp::arg_u32(c, reg::a0)).address())
                                      .set_step(6);
                              }}};
    fakes.spawn_slots = {-1};  // the first waypoint finds no slot
    run(30);
    // Six spawns are asked for and the first fails, so the other five take slots 100 to 104. The
    // failed one is recorded as -1 and does not stop the rest, and object 104 is the last
    // waypoint.
    EXPECT_EQ(calls().size(), 6u);
    const game::ObjectMover m(rdram, walker.address());
    EXPECT_EQ(std::make_tuple(m.mode(), m.waypoints(0), m.waypoints(1), m.speed()), std::make_tuple(3u, -1, 100, 14.0f));
    EXPECT_EQ(game::WaypointLeg(rdram, object(104).address()).arrival(), 50.0f);
    EXPECT_EQ(walker.texture_override(), 0x80123450u);
    EXPECT_EQ(pool_record(11).display_list(), 140);
    EXPECT_EQ(pool_record(12).tile_list(), game::kFigureTileList);
    pool_record(11).set_anim_rotation(1, 350.0f);
    run(30);
    // The part turns 30 degrees a frame: 350 + 30 = 380, which wraps to 20.
    EXPECT_EQ(pool_record(11).anim_rotation(1), 20.0f);
    EXPECT_EQ(state().mode_step(), 1);
    EXPECT_EQ(state().title_bits() & 1, 1);

    const auto stander = place(31, 361, 0, 0, 0);
    stander.set_first_entry(20);
    stander.set_callback(game::address_of::func_8003732C);
    run(31);  // the walk's arrival is known: no waypoints
    EXPECT_TRUE(calls().empty());
    pool_record(21).set_anim_rotation(1, -45.0f);
    run(31);
    // -45 + 30 = -15, brought back into range as 345. Negative angles are wrapped as well as those
    // past 360.
    EXPECT_EQ(pool_record(21).anim_rotation(1), 345.0f);
}

TEST_F(SceneObjectsTest, ADamagedPartAngleEndsTheFiguresFrameWrapped) {
    recomp::store_u16(rdram, game::kSpinningPart, 1);
    const auto stander = place(31, 361, 0, 0, 0);
    stander.set_first_entry(20);
    stander.set_callback(game::address_of::func_8003732C);
    // The start-up run is done before the loop, so each run inside it is a plain turning frame.
    run(31);
    for (const float angle : test::kDamagedAngles) {
        // The angle is written anew each round, so no result carries over into the next case.
        pool_record(21).set_anim_rotation(1, angle);
        run(31);
        test::expect_wrapped(pool_record(21).anim_rotation(1), angle + 30.0f);
    }
}

TEST_F(SceneObjectsTest, TheLoadersPlaceAssetsOneAfterAnotherAndRefuseWhatLiesOutsideTheirTables) {
    // Background sets: -1 records only; set 2 reads its range and copies its panels.
    // (called directly: the scene fixture replaces it by name)
    for (const std::int32_t set : {-1, 7}) {
        ctx.r[reg::a0] = recomp::sign_extend(set);
        // The call skips the lookup by name, so the argument has to be put into its register by
        // hand, sign-extended as the register convention requires for -1.
        func_8007FFB0(rdram, &ctx);
        EXPECT_EQ(recomp::load_s32(rdram, game::kBackgroundSet), set);
    }

    // Stage blocks: both 0x10 and 0x20, the 0x20 block stays.
    recomp::store_u16(rdram, game::kStageDataFlags + 2 * 3, 0x30);
    recomp::call<void>(rdram, &ctx, func_80077744, 3u);
    EXPECT_EQ(calls(), (Calls{"rom 0x2F8770 0x801F5320 0x7270", "rom 0x2FF9E0 0x801F5320 0x2B50"}));
    EXPECT_EQ(recomp::load_u32(rdram, game::kRomLoadSize), 0x2B50u);

    // An asset set of two stored assets of 4 and 6 units, numbers 999 and 1000.
    const auto loader = game::AssetLoader::element(rdram, game::kAssetLoaders, 0);
    loader.set_base(0x80300000);
    // A stale count, so that the reset has something to clear.
    loader.set_loaded_entries(9);
    recomp::call<void>(rdram, &ctx, func_800815B0);
    EXPECT_EQ(std::make_tuple(loader.next_free(), loader.loaded_entries()), std::make_tuple(0x80300000u, 0u));
    // A set number goes through a byte table first: number 5 leads to set record 2.
    recomp::store_u8(rdram, game::kAssetSetIndices + 5, 2);
    const auto set = game::AssetSet::element(rdram, game::kAssetSets, 2);
    set.set_count(2);
    set.set_start(1);
    set.set_entries(0x80520000);
    game::AssetSetEntry::element(rdram, 0x80520000, 0).set_asset(100);
    game::AssetSetEntry::element(rdram, 0x80520000, 1).set_asset(1000);
    const auto low = game::AssetDescriptor::element(rdram, game::kAssets, 100);
    low.set_rom_offset(0x10);
    low.set_length(4);
    low.set_stored_bytes(30);
    // Asset 1000 is the first entry of a second descriptor table, while asset 100 is found by its
    // own number in the first.
    const auto high = game::AssetDescriptor(rdram, game::kHighAssets);
    high.set_rom_offset(0x20);
    high.set_length(6);
    high.set_stored_bytes(44);
    recomp::call<void>(rdram, &ctx, func_800815E4, 5u);
    // Each asset goes to the next multiple of 8 strictly above the free address, so even the
    // aligned base moves on by 8. The first ends at 0x80300008 + 0x1E = 0x80300026, which puts the
    // second at 0x80300028. The two tables also add their offsets to different ROM bases.
    EXPECT_EQ(calls(), (Calls{"rom 0x42EB88 0x80300008 0x1E", "rom 0x427300 0x80300028 0x2C"}));
    // The free address is left unrounded, 44 bytes past the second asset. The lengths add up in
    // units, 4 + 6 = 10, separately from the stored bytes.
    EXPECT_EQ(std::make_tuple(loader.next_free(), loader.last_length(), loader.loaded_entries(), loader.loaded_length()),
              std::make_tuple(0x80300028u + 44u, 10u, 2u, 10u));
    // Past its tables: reported, nothing read.
    game::AssetSetEntry::element(rdram, 0x80520000, 0).set_asset(500);
    // Two different ways out of range: number 6 leads to set record 200, while 300 is itself too
    // large for the byte table. Neither may start a ROM read.
    recomp::store_u8(rdram, game::kAssetSetIndices + 6, 200);
    recomp::call<void>(rdram, &ctx, func_800815E4, 6u);
    recomp::call<void>(rdram, &ctx, func_800815E4, 300u);
    EXPECT_TRUE(calls().empty());

    for (std::uint32_t i = 0; i < 10; i++) recomp::store_f32(rdram, game::kScaledParameterBases + 4 * i, 2.0f + i);
    recomp::call<void>(rdram, &ctx, func_80077D90, 1.5f);
    // The last of the ten values is checked, so the loop has to reach the end: (2 + 9) x 1.5 =
    // 16.5.
    EXPECT_EQ(game::PlayerParams::element(rdram, game::kPlayerParams, 9).damage_factor(), 16.5f);
}

}  // namespace

// The straight shots, the bursting shot, its blast and the blast's draw hook.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors_records.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/world_records.hpp"

namespace {

using Calls = std::vector<std::string>;

// What the stage tests report: whether they meet a surface and which body; the point reached is
// the end of the segment.
inline bool g_meets = false;
inline std::uint16_t g_body = 0;

// Stands in for both stage tests, with the name passed in what telling them apart in the notes.
// The end of the segment is reported whether or not a surface is met, so a test can work out the
// point reached from the noted numbers.
void fake_segment(std::uint8_t* rdram, RegisterContext* c, const char* what) {
    const auto [record, stage, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    test::note(std::string(what) + " " + std::to_string(stage) + " (" + test::number(x) + "," +
                                  test::number(y) + "," + test::number(z) + ") by (" + test::number(dx) + "," +
                                  test::number(dy) + "," + test::number(dz) + ")");
    const game::CollisionResult r(rdram, record);
    r.set_hits(g_meets ? 1 : 0);
    r.set_last_placement(g_body);
    r.set_position(0, x + dx);
    r.set_position(1, y + dy);
    r.set_position(2, z + dz);
}

constexpr std::uint32_t kStage = 3;

// A test places a shot, runs its slot and then looks at the callback, which changes when the shot
// turns into its vanish or its blast. The stage's answers come from g_meets and g_body, and the
// notes record the stage tests, sounds and frees in the order they happened.
class ShotsTest : public test::SceneTest {
protected:
    test::GameOverrides stage_tests{
        {"func_80016EB8", [](std::uint8_t* r, RegisterContext* c) { fake_segment(r, c, "probe"); }},
        {"func_80019F78", [](std::uint8_t* r, RegisterContext* c) { fake_segment(r, c, "sweep"); }}};

    // The two globals outlive a test, so they are reset here to keep one test's surface out of the
    // next.
    ShotsTest() {
        g_meets = false;
        g_body = 0;
        // Slot 0 holds the character, so an empty contact entry has to be -1 and not 0.
        for (std::uint32_t i = 0; i < game::kContactLists.count(); i++) recomp::store_s16(rdram, game::kContactLists + 2 * i, -1);
        play().set_stage(kStage);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(0);
        place(0, 0, 0.0f, 10.0f, 0.0f);
        constexpr double kPi = 3.14159265358979323846;
        recomp::store_f64(rdram, game::kBurstShotAngleFactors, kPi);
        recomp::store_f64(rdram, game::kBurstShotAngleFactors + 8, 180.0);
        recomp::store_f32(rdram, game::kBlastStartScale, 0.5f);
        // Together with the gravity of 2 set below, this makes the bursting shot lose 0.5 x 2 = 1
        // of vertical speed a frame.
        recomp::store_f64(rdram, game::kBurstShotFallFactor, 0.5);
        recomp::store_f64(rdram, game::kBlastGrowth, 1.0);
        recomp::store_f32(rdram, game::kGravity, 2.0f);
        recomp::store_s16(rdram, game::kBurstSound, 88);
    }

    game::PlayState play() const { return game::PlayState(rdram, game::kPlayState); }
    void touch(std::uint32_t slot, std::int16_t by) const {
        recomp::store_s16(rdram, game::kContactLists + 14 * slot + 4, by);
    }
    game::GameObject target(std::uint32_t slot, std::int32_t hit_points) const {
        const auto t = place(slot, 210, 0.0f, 0.0f, 0.0f);
        t.set_hit_points(hit_points);
        return t;
    }
    // Heading 0 sends the shot along positive z, so pos(2) alone shows how far it went. First
    // entry 20 ties it to pool_record(20), where the blast writes its contact size.
    game::GameObject shot(std::uint32_t slot, std::uint32_t callback, float y = 4.0f) const {
        const auto o = place(slot, 60, 100.0f, y, 0.0f);
        o.set_callback(callback);
        o.set_rotation(1, 0.0f);
        o.set_first_entry(20);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        return o;
    }
    game::ShotWords words(const game::GameObject& o) const { return game::ShotWords(rdram, o.address()); }
};

TEST_F(ShotsTest, AStraightShotAimsAtTheCharactersHeightWhereTheProbeMeetsTheStage) {
    for (const bool meets : {false, true}) {
        SCOPED_TRACE(meets);
        fakes.notes.clear();
        g_meets = meets;
        const auto o = shot(40, game::address_of::func_8002DB90);
        // Slot 40 is used in both passes. State 0 brings back the first-frame path, the one that
        // probes and sets the velocity.
        o.set_state(0);
        run(40);
        // d = 10 - 4: from (100, 4 - 36, 0 + 2 x 9) down 45.
        EXPECT_EQ(fakes.notes, (Calls{"probe 3 (100,-32,18) by (0,45,0)"}));
        EXPECT_EQ(std::make_tuple(o.state(), words(o).frames_left(), o.velocity(2)), std::make_tuple(1, 90, 9.0f));
        // The probe ends at -32 + 45 = 13, which is 3 above the character's height of 10, and half
        // of that becomes the vertical speed. Without a surface the shot flies level.
        EXPECT_EQ(o.velocity(1), meets ? 0.5f * (13.0f - 10.0f) : 0.0f);
        EXPECT_EQ(o.pos(2), 0.0f);  // the first frame does not move
    }
    const auto slower = shot(41, game::address_of::func_8002DEF0);
    run(41);
    EXPECT_EQ(slower.velocity(2), 8.5f);
}

TEST_F(ShotsTest, AStraightShotMovesUntilItsTimeRunsOutAndThenVanishes) {
    const auto o = shot(40, game::address_of::func_8002DB90);
    run(40);
    // The first frame set the count to 90 without moving, so these 89 frames carry the shot to 89
    // x 9 = 801 and leave one. The next run uses it up and switches to the vanish without another
    // step.
    for (int i = 0; i < 89; i++) run(40);
    EXPECT_EQ(std::make_tuple(o.callback(), o.pos(2)), std::make_tuple(game::address_of::func_8002DB90, 89 * 9.0f));
    run(40);
    EXPECT_EQ(std::make_tuple(o.callback(), o.state(), o.pos(2)), std::make_tuple(game::address_of::func_8002CDE0, 0, 89 * 9.0f));
}

TEST_F(ShotsTest, AStraightShotDamagesWhatItTouchesAndIsFreed) {
    // On its first frame, before it ever moves.
    const auto victim = target(50, 30);
    const auto first = shot(40, game::address_of::func_8002DB90);
    // Set before the first run, so the damage of 10 falls on the same frame that sets the shot up.
    touch(40, 50);
    run(40);
    EXPECT_EQ(std::make_tuple(victim.hit_points(), first.in_use(), first.pos(2)), std::make_tuple(20, 0, 0.0f));

    // On the frame its time runs out: it switches to the vanish, then damages and is freed.
    const auto late = shot(41, game::address_of::func_8002DB90);
    run(41);
    // Goes straight to the last frame instead of running the 89 before it.
    words(late).set_frames_left(1);
    touch(41, 50);
    fakes.notes.clear();
    run(41);
    // The callback shows that the time ran out, the hit points that the contact still counted on
    // that frame. The single free noted below shows that the two endings do not both release the
    // slot.
    EXPECT_EQ(std::make_tuple(victim.hit_points(), late.callback(), late.in_use()),
              std::make_tuple(10, game::address_of::func_8002CDE0, 0));
    EXPECT_EQ(fakes.notes, (Calls{"free 41"}));

    // An immune object is not damaged, but the shot still ends.
    victim.set_immunity(0x2);
    const auto third = shot(42, game::address_of::func_8002DB90);
    touch(42, 50);
    run(42);
    EXPECT_EQ(std::make_tuple(victim.hit_points(), third.in_use()), std::make_tuple(10, 0));
}

TEST_F(ShotsTest, AStraightShotMeetsTheStageOnlyWhileTheStageTestIsOn) {
    const auto o = shot(40, game::address_of::func_8002DB90);
    run(40);
    // Turned on after the first frame, so that the probe found nothing and the vertical speed
    // stayed 0. That is why the sweep below runs by (0,0,9).
    g_meets = true;
    g_body = 7;
    fakes.notes.clear();
    run(40);  // passes through: no sweep
    EXPECT_EQ(std::make_tuple(fakes.notes.empty(), o.pos(2)), std::make_tuple(true, 9.0f));

    play().set_shots_meet_stage(1);
    // The sweep starts at z = 9 and would end at 18, but on a hit the shot stays where it was, and
    // the area of body 7 gets flag 0x04.
    run(40);
    EXPECT_EQ(fakes.notes, (Calls{"sweep 3 (100,4,9) by (0,0,9)"}));
    EXPECT_EQ(std::make_tuple(o.callback(), o.pos(2)), std::make_tuple(game::address_of::func_8002CDE0, 9.0f));
    EXPECT_EQ(game::AreaState::element(rdram, game::kAreaStates, 7).flags(), 0x04);

    // A body past the stage's parts is reported and not marked.
    g_body = 100;
    const auto far = shot(41, game::address_of::func_8002DB90);
    run(41);
    ::testing::internal::CaptureStderr();
    // The capture starts after the first frame, so the message must come from this frame's sweep.
    // The shot turns into its vanish even though the body number is out of range.
    run(41);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("collision body 100"), std::string::npos);
    EXPECT_EQ(far.callback(), game::address_of::func_8002CDE0);
}

TEST_F(ShotsTest, TheBurstingShotArcsWithItsCompanionAndBurstsWhenItsTimeRunsOut) {
    const auto companion = place(60, 61, 0.0f, 0.0f, 0.0f);
    const auto o = shot(40, game::address_of::func_8002E250, 50.0f);
    o.set_rotation(1, 90.0f);
    o.set_velocity(1, 3.0f);
    words(o).set_companion(60);
    run(40);
    EXPECT_NEAR(o.velocity(0), 8.0f, 1e-5);
    EXPECT_NEAR(o.velocity(2), 0.0f, 1e-5);
    EXPECT_NEAR(o.pos(0), 108.0f, 1e-4);
    // The shot moves by its old vertical speed before gravity acts: 50 + 3 = 53, and then 3 - 1 =
    // 2. The companion is at the new height in the same frame.
    EXPECT_EQ(std::make_tuple(o.pos(1), companion.pos(1), o.velocity(1)), std::make_tuple(53.0f, 53.0f, 2.0f));
    // Starts at 1 for the run above, so the burst comes on the 60th frame in all.
    int frames = 1;
    while (o.callback() == game::address_of::func_8002E250 && frames < 100) {
        run(40);
        frames++;
    }
    EXPECT_EQ(frames, 60);
    // g_body is 0 here, so an area marked without a hit would show up as area 0.
    EXPECT_EQ(game::AreaState::element(rdram, game::kAreaStates, 0).flags(), 0);  // nothing met
}

TEST_F(ShotsTest, TheBurstingShotBurstsIntoABlastWhereItMeetsTheStage) {
    place(60, 61, 0.0f, 0.0f, 0.0f);
    const auto o = shot(40, game::address_of::func_8002E250);
    words(o).set_companion(60);
    g_meets = true;
    g_body = 9;
    run(40);
    // One frame is enough for the change: the object keeps its slot and takes on the blast's
    // callback, draw hook, model and starting scale of 0.5. State 0 lets the blast begin with its
    // own first frame.
    EXPECT_EQ(std::make_tuple(o.callback(), o.state(), o.draw_hook(), o.model_number(), o.scale(1), words(o).blast_frames()),
              std::make_tuple(game::address_of::func_8002E4F8, 0, game::address_of::func_80030CC4, std::uint16_t{6}, 0.5f,
                              60.0f));
    EXPECT_EQ(std::make_tuple(pool_record(20).contact_shape(), pool_record(20).contact_size(0), pool_record(20).display_list()),
              std::make_tuple(std::uint16_t{2}, 180.0f, std::uint16_t{4}));
    EXPECT_EQ(game::AreaState::element(rdram, game::kAreaStates, 9).flags(), 0x04);
    // The sweep comes first, then the sound, then the release of the companion. Unlike the
    // straight shot, this one tests the stage although the test never turned set_shots_meet_stage
    // on.
    EXPECT_EQ(fakes.notes, (Calls{"sweep 3 (100,4,0) by (0,0,8)", "sound 88 1", "free 60"}));
    EXPECT_EQ(o.pos(2), 0.0f);
}

TEST_F(ShotsTest, TheBlastDamagesWhatTouchesItEveryFrameAndEndsOnItsSixtiethFrame) {
    const auto victim = target(50, 100);
    const auto o = shot(40, game::address_of::func_8002E250);
    touch(40, 50);  // the touch bursts the shot at once
    run(40);
    ASSERT_EQ(o.callback(), game::address_of::func_8002E4F8);
    // The frame that burst the shot is not counted and did no damage: the 60 blast frames alone
    // take the victim from 100 to 40, one point each.
    int frames = 0;
    while (o.in_use() == 1 && frames < 100) {
        run(40);
        frames++;
    }
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(words(o).blast_frames(), 0.0f);
    EXPECT_EQ(victim.hit_points(), 100 - 60);  // the fake free leaves the contact in place
    victim.set_immunity(0x8);
    // Brings the freed blast back for one more frame, in state 1 so that it does not set itself up
    // again. The contact is still staged, so the unchanged 40 is owed to immunity bit 0x8.
    o.set_in_use(1);
    o.set_state(1);
    run(40);
    EXPECT_EQ(victim.hit_points(), 40);
}

TEST_F(ShotsTest, TheBlastsDrawHookSetsItsCombineAndYellowWithinTheList) {
    // kCursor is the address of a word that holds the place of the next command, and kList is that
    // place. The hook gets the address of the word so that it can move the cursor on.
    constexpr std::uint32_t kCursor = 0x80300000, kList = 0x80300100;
    recomp::store_u32(rdram, kCursor, kList);
    recomp::call<void>(rdram, &ctx, func_80030CC4, 40, kCursor);
    // Two commands of eight bytes were written, so the cursor moves by 16.
    EXPECT_EQ(recomp::load_u32(rdram, kCursor), kList + 16);
    const std::uint32_t words[] = {recomp::load_u32(rdram, kList), recomp::load_u32(rdram, kList + 4),
                                   recomp::load_u32(rdram, kList + 8), recomp::load_u32(rdram, kList + 12)};
    EXPECT_EQ(std::vector<std::uint32_t>(std::begin(words), std::end(words)),
              (std::vector<std::uint32_t>{0xFC11FE23, 0xFFFFF3F9, 0xFA000000, 0xFFFF00FF}));
    // A cursor outside the game's memory writes nothing and stays.
    recomp::store_u32(rdram, kCursor, 0x00000010);
    // The word at kCursor can still be read. It is the address stored in it, 0x10, that lies
    // outside the game's memory, so the hook has to check the value before it writes through it.
    recomp::call<void>(rdram, &ctx, func_80030CC4, 40, kCursor);
    EXPECT_EQ(recomp::load_u32(rdram, kCursor), 0x00000010u);
}

}  // namespace

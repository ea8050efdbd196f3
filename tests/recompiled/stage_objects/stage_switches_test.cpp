// The sinking switches, the swinging gate, the proximity doors and the grey-until-progress object.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace {
namespace stage_switches_test {

using Calls = std::vector<std::string>;

constexpr std::uint32_t kStage = 5;
constexpr std::uint32_t kStageRecord = 0x80420000;

// The switch, gate, door and colour callbacks take their table row from the object's variable 0.
// Pieces in the stage's array and records in the area states share one index, so piece(20) and
// rec(20) belong together.
class StageSwitchesTest : public test::SceneTest {
protected:
    test::GameOverrides more{
        {"func_8007E6B0", [](std::uint8_t*, RegisterContext* c) {
             // The last argument is narrowed to a signed 16-bit value so that it prints as -6; as
             // an unsigned word it would read 4294967290.
             test::note("grey " + std::to_string(recomp::arg_u32(c, reg::a2)) + " " +
                                           std::to_string(static_cast<std::int16_t>(recomp::arg_u32(c, reg::a3))));
         }},
        {"func_8007E7D0", [](std::uint8_t*, RegisterContext* c) {
             test::note("blend " + std::to_string(recomp::arg_u32(c, reg::a3)));
         }}};

    StageSwitchesTest() {
        fakes.install({test::Routine::kPlaySoundAtPoint});
        play().set_stage(kStage);
        recomp::store_u32(rdram, game::kStageAreaTables + 4 * kStage, kStageRecord);
        // Row i names piece 20 + i and progress bit 0x10 << i, so the three switches own pieces
        // 20, 21 and 22 and bits 0x10, 0x20 and 0x40, which make 0x70 together.
        for (std::uint32_t i = 0; i < 3; i++) {
            recomp::store_u16(rdram, game::kSwitchPieces + 2 * i, static_cast<std::uint16_t>(20 + i));
            recomp::store_u16(rdram, game::kSwitchBits + 2 * i, static_cast<std::uint16_t>(0x10 << i));
        }
    }

    game::PlayState play() const { return game::PlayState(rdram, game::kPlayState); }
    game::StageArea piece(std::uint32_t j) const { return game::StageArea::element(rdram, kStageRecord, j); }
    game::AreaState rec(std::uint32_t j) const { return game::AreaState::element(rdram, game::kAreaStates, j); }
    std::uint16_t stage_bits() const { return recomp::load_u16(rdram, game::kStageProgressBits + 2 * kStage); }
    void set_stage_bits(std::uint16_t b) const { recomp::store_u16(rdram, game::kStageProgressBits + 2 * kStage, b); }
    game::GameObject with(std::uint32_t slot, std::uint32_t callback, std::uint32_t index) const {
        const auto o = place(slot, 250, 0.0f, 0.0f, 0.0f);
        o.set_callback(callback);
        o.set_vars(0, index);
        return o;
    }
};

TEST_F(StageSwitchesTest, ASwitchPressedOnAnEarlierVisitStartsSunk) {
    // Bit 0x20 belongs to row 1, so the first frame puts both the object and piece 21 at the sunk
    // height of -185 and goes straight to state 99. With all three bits set, a switch in state 3
    // would add 0x08 and give 0x78.
    set_stage_bits(0x20);
    const auto o = with(40, game::address_of::func_800295F0, 1);
    run(40);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1), piece(21).pos(1)), std::make_tuple(99, -185.0f, -185.0f));
    set_stage_bits(0x70);
    run(40);
    EXPECT_EQ(stage_bits(), 0x70);  // state 99 never tests the three switches
}

TEST_F(StageSwitchesTest, StruckSwitchesSinkAndTheThirdReleasesTheFastLevel) {
    // The value 1 holds the fast level still. It has to survive until all three switches have been
    // struck.
    recomp::store_u16(rdram, game::kFastLevelSwitch, 0x01);
    const auto a = with(40, game::address_of::func_800295F0, 0);
    const auto b = with(41, game::address_of::func_800295F0, 1);
    const auto c = with(42, game::address_of::func_800295F0, 2);
    for (std::uint32_t s : {40u, 41u, 42u}) run(s);
    EXPECT_EQ(std::make_tuple(a.state(), b.state(), c.state()), std::make_tuple(1, 1, 1));

    // Switch 0 is struck: the stage remembers it, the piece's script goes on.
    rec(20).set_flags(0x05);
    run(40);
    EXPECT_EQ(std::make_tuple(a.state(), stage_bits(), rec(20).flags()), std::make_tuple(2, 0x10, 0));
    // While sinking, the object copies y from its piece, and a further strike is cleared without
    // starting the sinking over.
    piece(20).set_pos(1, -100.0f);
    rec(20).set_flags(0x04);  // struck again while sinking
    run(40);
    EXPECT_EQ(std::make_tuple(a.state(), a.pos(1), rec(20).flags()), std::make_tuple(2, -100.0f, 0));
    // -190 is below the floor of -185, so the object and the piece are both set to -185. The
    // script position is moved from 9 to 6 and its counter cleared, which makes the piece's script
    // continue from there.
    piece(20).set_pos(1, -190.0f);
    rec(20).set_position(9);
    run(40);
    EXPECT_EQ(std::make_tuple(a.state(), a.pos(1), piece(20).pos(1), rec(20).position(), rec(20).counter()),
              std::make_tuple(3, -185.0f, -185.0f, 6u, 0u));
    EXPECT_EQ(fakes.notes, (Calls{"sound 26 4", "sound 26 4", "sound 100 4"}));

    // Switch 1 pressed and sunk too: nothing more.
    rec(21).set_flags(0x04);
    run(41);
    piece(21).set_pos(1, -200.0f);
    run(41);
    // Both switches are down, but the stage word holds just 0x30 of the 0x70 needed, so they stay
    // in state 3 and the level stays held.
    run(40);
    run(41);
    EXPECT_EQ(std::make_tuple(a.state(), b.state(), recomp::load_u16(rdram, game::kFastLevelSwitch)), std::make_tuple(3, 3, 1));

    // The third is struck: its bit is set at once and the sunk two release the level that frame.
    rec(22).set_flags(0x04);
    // The order matters: slot 42 stores 0x40 first, so slot 40 finds 0x70 complete in the same
    // frame. It then adds 0x08, which makes 0x78, and clears the level's switch. The third switch
    // is only in state 2, so being struck counts and being sunk does not.
    run(42);
    run(40);
    EXPECT_EQ(std::make_tuple(a.state(), c.state(), stage_bits(), recomp::load_u16(rdram, game::kFastLevelSwitch)),
              std::make_tuple(99, 2, 0x78, 0));
}

TEST_F(StageSwitchesTest, GateSwingsOpenOverThreeHundredFramesOnceItsPieceIsReleased) {
    const auto o = with(40, game::address_of::func_80029A18, 0);
    // The two moving parts are the pool records at the first entry plus 1 and plus 2, here 11 and
    // 12.
    o.set_first_entry(10);
    o.set_root_count(1);
    o.set_part_count(2);
    run(40);
    EXPECT_EQ(std::make_tuple(o.state(), pool_record(11).anim_rotation(0), pool_record(12).anim_rotation(0)),
              std::make_tuple(2, 300.0f, 253.0f));
    // Bit 0 is set in piece 47's record, and clearing it is what releases the gate. The two pieces
    // hold opposite values of their own bit 0 and exchange them once the gate is open.
    EXPECT_EQ(std::make_tuple(rec(47).flags() & 1, piece(47).flags() & 1, piece(48).flags() & 1), std::make_tuple(1, 0, 1));
    run(40);
    EXPECT_EQ(o.state(), 2);  // held
    rec(47).set_flags(0);
    run(40);
    // The stage bit is stored at the release, before the swing, so a visit that ends halfway still
    // finds the gate open next time.
    EXPECT_EQ(std::make_tuple(o.state(), stage_bits() & 1), std::make_tuple(3, 1));
    for (int k = 0; k < 151; k++) run(40);  // A = 300 ... 150
    // At A = 150 each part has made half its swing: 300 towards 360 gives 330, and 253 towards 225
    // gives 239.
    EXPECT_EQ(std::make_tuple(pool_record(11).anim_rotation(0), pool_record(12).anim_rotation(0)), std::make_tuple(330.0f, 239.0f));
    int frames = 151;
    // The limit of 400 ends the loop if the gate should stay in state 3. The right count is 300,
    // one frame for each A from 300 down to 1, and the last one writes the exact open angles, with
    // 360 stored as 0.
    while (o.state() == 3 && frames < 400) {
        run(40);
        frames++;
    }
    EXPECT_EQ(frames, 300);
    EXPECT_EQ(std::make_tuple(pool_record(11).anim_rotation(0), pool_record(12).anim_rotation(0)), std::make_tuple(0.0f, 225.0f));
    EXPECT_EQ(std::make_tuple(piece(47).flags() & 1, piece(48).flags() & 1), std::make_tuple(1, 0));
    EXPECT_EQ(fakes.notes, (Calls{"sound 235 4 at (0,400,1000) within 10000 volume 24575", "stop channel 4",
                                  "sound 99 4 at (0,50,1400) within 10000 volume 24575"}));

    // A later visit builds it open.
    const auto again = with(41, game::address_of::func_80029A18, 0);
    again.set_first_entry(20);
    again.set_part_count(2);
    run(41);
    EXPECT_EQ(std::make_tuple(again.state(), pool_record(21).anim_rotation(0), pool_record(22).anim_rotation(0)),
              std::make_tuple(99, 0.0f, 225.0f));
}

TEST_F(StageSwitchesTest, DoorOpensWhileTheCharacterIsNearAndClosesWhenItLeaves) {
    constexpr std::uint32_t kDoor = 5;
    recomp::store_f32(rdram, game::kDoorOpenAngles + 4 * kDoor, 90.0f);
    recomp::store_f32(rdram, game::kDoorSteps + 4 * kDoor, 30.0f);
    recomp::store_f32(rdram, game::kDoorTriggerX + 4 * kDoor, 100.0f);
    recomp::store_f32(rdram, game::kDoorTriggerY + 4 * kDoor, 500.0f);  // horizontal mode: y is not used
    recomp::store_u16(rdram, game::kDoorPieces + 2 * kDoor, 30);
    piece(30).set_flags(0x01);
    // Offsets 12 and 16 are the first two words of the camera record for level 1, and offset 2 is
    // the height for level 1. The door restores these values when it has shut.
    recomp::store_s32(rdram, game::kCameraRecords + 12, 111);
    recomp::store_s32(rdram, game::kCameraRecords + 16, 222);
    recomp::store_s16(rdram, game::kCameraHeights + 2, 33);
    // Character 0 is tied to object slot 0, which makes the object placed there the one whose
    // distance the door measures.
    game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(0);
    const auto player = place(0, 1, 0.0f, 0.0f, 0.0f);
    const auto o = with(40, game::address_of::func_80029DCC, kDoor);
    const auto camera = game::CameraState(rdram, game::kCameraState);

    run(40);  // progress bit 0x4000 clear: door 5 never moves
    EXPECT_EQ(o.rotation(1), 0.0f);
    play().set_progress_high(0x4000);
    // The trigger is at x = 100, so 50 puts the character 50 away. Its y of 0 is far from the
    // trigger's 500 and still does not keep the door shut.
    player.set_pos(0, 50.0f);
    play().set_second_area(17);
    run(40);  // on floor 17 beside the shut door: stays shut
    EXPECT_EQ(o.rotation(1), 0.0f);
    play().set_second_area(3);
    run(40);
    EXPECT_EQ(std::make_tuple(o.rotation(1), piece(30).flags() & 1, camera.minimum_distance(), camera.maximum_distance(),
                              camera.height_offset()),
              std::make_tuple(30.0f, 0, 80, 100, 25));
    play().set_second_area(17);  // once opening, floor 17 no longer holds it
    // Steps of 30 take the angle from 30 to 60 and 90, and the third frame leaves it at 90.
    run(40);
    run(40);
    run(40);
    EXPECT_EQ(o.rotation(1), 90.0f);
    player.set_pos(0, -100.0f);  // 200 away
    // Three steps bring the angle back to 0. That frame sets the piece's flag again and gives the
    // camera its level 1 values in place of 80, 100 and 25.
    for (int k = 0; k < 3; k++) run(40);
    EXPECT_EQ(std::make_tuple(o.rotation(1), piece(30).flags() & 1, camera.minimum_distance(), camera.maximum_distance(),
                              camera.height_offset(), camera.distance_level()),
              std::make_tuple(0.0f, 1, 111, 222, 33, 1));
    run(40);
    EXPECT_EQ(fakes.notes, (Calls{"sound 183 4", "sound 183 4", "sound 40 4"}));
}

TEST_F(StageSwitchesTest, ColourObjectIsGreyUntilItsProgressBitIsSet) {
    constexpr std::uint32_t kImage = 0x80430000;
    recomp::store_u32(rdram, game::kTypePalettes + 4 * 250, kImage);
    // Each entry holds its own number, so entry 200 of the palette copy must read 200. The greying
    // routine is replaced by a note, so it does not alter the copy.
    for (std::uint32_t k = 0; k < 256; k++) recomp::store_u16(rdram, kImage + 2 * k, static_cast<std::uint16_t>(k));
    struct Case {
        std::uint32_t index;
        std::uint32_t stage;
        Calls calls;
        std::int16_t bank;
    };
    // The current stage is still 5, so row 1 must find stage 8's word through its index. That bit
    // gives a blend of 256 and bank 55; without it the blend is 0 and the bank stays 0.
    recomp::store_u16(rdram, game::kStageProgressBits + 2 * 8, 0x4000);
    for (const Case& c : {Case{1, 8, {"grey 112 -6", "blend 256"}, 55}, Case{0, 4, {"grey 112 -6", "blend 0"}, 0},
                          Case{3, 0, {"grey 112 -6", "blend 0"}, 0}}) {
        SCOPED_TRACE(c.index);
        fakes.notes.clear();
        const auto o = with(40, game::address_of::func_8002A300, c.index);
        o.set_state(0);
        o.set_anim_bank(0);
        // Four frames leave just one grey and one blend call, so the palette work is not repeated
        // every frame.
        for (int k = 0; k < 4; k++) run(40);
        EXPECT_EQ(fakes.notes, c.calls);
        EXPECT_EQ(std::make_tuple(o.state(), o.texture_override(), o.anim_bank()), std::make_tuple(3, game::kShownPalette, c.bank));
        EXPECT_EQ(recomp::load_u16(rdram, game::kGreyPalette + 2 * 200), 200);
    }
}

TEST_F(StageSwitchesTest, DamagedTablesAndRecordsAreReportedAndTheObjectWaits) {
    // Row 7 lies beyond the three rows of the switch table. Each kind of bad data leaves the
    // object in state 0, so its set-up is tried again on the next frame.
    const auto o = with(40, game::address_of::func_800295F0, 7);
    ::testing::internal::CaptureStderr();
    run(40);
    o.set_vars(0, 0);
    recomp::store_u32(rdram, game::kStageAreaTables + 4 * kStage, 0xDEAD0000);
    run(40);
    const auto colour = with(41, game::address_of::func_8002A300, 0);
    recomp::store_u32(rdram, game::kTypePalettes + 4 * 250, 0x10);
    run(41);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("table index 7"), std::string::npos);
    EXPECT_NE(err.find("has no piece 20"), std::string::npos);
    EXPECT_NE(err.find("texture image of type 250"), std::string::npos);
    EXPECT_EQ(std::make_tuple(o.state(), colour.state()), std::make_tuple(0, 0));
}

}  // namespace stage_switches_test
}  // namespace

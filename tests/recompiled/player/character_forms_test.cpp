// The current character's forms: the re-creation carrying the character over (and stage 10
// starting afresh), the part state by progress flags, the animation sequencer's loop, hold and
// switch entries, and the stage-11 flight time.
#include <cstdint>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/player_records.hpp"
#include "support/game_fakes.hpp"

namespace {
namespace character_forms_test {

using game::PlayerObject;

// The sequences start 0x100 bytes apart and the list of pointers to them lies 0x400 above the
// first, so numbers 0 to 3 fit; number 4 would be written over the list itself.
constexpr std::uint32_t kSequences = 0x80310000, kSequenceList = 0x80310400, kFrames = 0x80320000;

struct PartFrame {
    std::uint32_t part, frame;
};
std::vector<PartFrame>& part_frames() {
    static std::vector<PartFrame> list;
    return list;
}
void record_part_frame(std::uint8_t* rdram, RegisterContext* c) {
    const auto [slot, part, frame] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, c);
    (void)slot;
    part_frames().push_back({part, frame});
}
void quiet(std::uint8_t*, RegisterContext*) {}
// Creates a fresh object of the type in the given slot, at the place and rotation given.
void create_in_slot(std::uint8_t* rdram, RegisterContext* c) {
    const auto [slot, type, x, y, z, rx, ry, rz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    const auto o = game::GameObject::element(rdram, game::kGameObjects, slot);
    // Clearing the whole object gives the re-creation test its force: hit points or a mode found
    // afterwards must have been saved before this call and written back, because nothing of the
    // old object survives in the slot.
    for (std::uint32_t i = 0; i < game::GameObject::kSize; i += 4) recomp::store_u32(rdram, o.address() + i, 0);
    o.set_in_use(1);
    o.set_type(static_cast<std::uint16_t>(type));
    const float place[6] = {x, y, z, rx, ry, rz};
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_pos(i, place[i]);
        o.set_rotation(i, place[3 + i]);
    }
    recomp::set_result(c, static_cast<std::int32_t>(slot));
}
void wrap_degrees(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, c->f[12].fl >= 360.0f ? c->f[12].fl - 360.0f : c->f[12].fl); }

class FormsTest : public test::ObjectTest {
protected:
    const game::PlayerPlayState play{rdram, game::kPlayState};
    test::GameFakes fakes{test::Routine::kPlaySound};
    test::GameOverrides callees{{"func_800242F0", record_part_frame}, {"func_800247E8", quiet}, {"func_8002443C", quiet},
                                {"func_8000ADE0", wrap_degrees}};

    FormsTest() { part_frames().clear(); }

    // A sequence of (frame, duration) entries at sequence number n of type 0's list.
    void sequence(std::uint32_t n, std::vector<std::pair<std::int16_t, std::uint16_t>> entries) const {
        recomp::store_u32(rdram, game::kSequenceLists, kSequenceList);
        const std::uint32_t at = kSequences + 0x100 * n;
        recomp::store_u32(rdram, kSequenceList + 4 * n, at);
        for (std::uint32_t i = 0; i < entries.size(); i++) {
            // An entry takes 4 bytes: a signed frame at offset 0, where negative values are
            // commands, and an unsigned duration at offset 2.
            recomp::store_s16(rdram, at + 4 * i, entries[i].first);
            recomp::store_u16(rdram, at + 4 * i + 2, entries[i].second);
        }
    }
};

// Each call of func_80077164 is one frame. What it shows is read back from the image pointer of
// pool record 3, which moves 8 bytes per frame: kFrames + 48 reads as frame 6.
TEST_F(FormsTest, SequencerLoopsHoldsAndSwitches) {
    const auto o = place(0, 0, 0.0f, 0.0f, 0.0f);
    const PlayerObject w(rdram, o.address());
    const auto part = game::AnimatedPart::element(rdram, game::kAnimatedParts, 0);
    part.set_frame_data(0x80330000);
    part.set_frames(kFrames);
    part.set_part(3);
    // Frame 5 lasts two calls and frame 6 one. The fourth call meets -1 and already shows entry 0
    // again, so the loop marker costs no frame of its own.
    sequence(0, {{5, 2}, {6, 1}, {-1, 0}});
    sequence(1, {{9, 1}, {-2, 0}, {-3, 0}, {2, 0}});
    w.set_anim_sequence(0);
    // The step is a byte that the sequencer advances before it reads an entry. With the countdown
    // expired, 255 therefore wraps to 0 and the next call starts at the first entry.
    w.set_anim_step(255);
    w.set_anim_step_countdown(0);
    std::vector<std::uint32_t> shown;
    for (int n = 0; n < 6; n++) {
        recomp::call<void>(rdram, &ctx, func_80077164, o.address(), 0u);
        shown.push_back((pool_record(3).tile_images() - kFrames) / 8);
    }
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{5, 5, 6, 5, 5, 6}));  // the loop back to entry 0
    EXPECT_EQ(pool_record(3).tile_list(), 0x80330000u);

    // Sequence 1: entry 1 holds the previous entry (9) again; a switch continues in sequence 0 at 2.
    w.set_anim_sequence(1);
    w.set_anim_step(255);
    w.set_anim_step_countdown(0);
    shown.clear();
    for (int n = 0; n < 2; n++) {
        recomp::call<void>(rdram, &ctx, func_80077164, o.address(), 0u);
        shown.push_back((pool_record(3).tile_images() - kFrames) / 8);
    }
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{9, 9}));
    w.set_anim_step(1);
    w.set_anim_step_countdown(0);
    // The -3 command spreads its operands over two entries: its own duration field names the
    // sequence, and the frame field of the entry after it names the step. The second write
    // replaces the 2 given above with 1, so the call ends on frame 6.
    recomp::store_u16(rdram, kSequences + 0x100 + 4 * 2 + 2, 0);  // switch to sequence 0 ...
    recomp::store_u16(rdram, kSequences + 0x100 + 4 * 3, 1);      // ... at its entry 1
    recomp::call<void>(rdram, &ctx, func_80077164, o.address(), 0u);
    EXPECT_EQ(std::make_tuple(w.anim_sequence(), w.anim_step(), (pool_record(3).tile_images() - kFrames) / 8),
              std::make_tuple(std::uint8_t{0}, std::uint8_t{1}, 6u));
}

TEST_F(FormsTest, PartStateByTypeAndFlags) {
    const auto o = place(0, 3, 0.0f, 0.0f, 0.0f);
    recomp::store_u16(rdram, game::kItemParts + 2 * 3, 11);
    recomp::store_u16(rdram, game::kItemParts + 2 + 2 * 3, 12);
    recomp::store_u16(rdram, game::kSpinningPart + 2 * 3, 13);
    recomp::call<void>(rdram, &ctx, func_80076B64, 0u);
    EXPECT_TRUE(part_frames().empty());  // the part state is off
    play.set_parts_shown(1);
    recomp::call<void>(rdram, &ctx, func_80076B64, 0u);
    ASSERT_EQ(part_frames().size(), 1u);  // only the hidden spinning part without the flag
    EXPECT_EQ(std::make_tuple(part_frames()[0].part, part_frames()[0].frame), std::make_tuple(13u, 0xFFFFu));
    part_frames().clear();
    // Bit 3 of the progress flags goes with type 3, as 1 << 3 is 0x08. It is set together with the
    // stage-11 flag, so the three calls expected below are the result of both, not of either
    // alone.
    play.set_progress_low(0x08);
    recomp::store_u8(rdram, game::kStage11Flag, 1);
    recomp::call<void>(rdram, &ctx, func_80076B64, 0u);
    ASSERT_EQ(part_frames().size(), 3u);
    EXPECT_EQ(std::make_tuple(part_frames()[0].frame, part_frames()[1].part, part_frames()[1].frame, part_frames()[2].part, part_frames()[2].frame),
              std::make_tuple(140u, 11u, 85u, 12u, 84u));
    (void)o;
}

// The stage number is never set here; the flag byte alone turns the flight time on, so code that
// changes the stage has to keep the flag in step.
TEST_F(FormsTest, FlightTimeOfStage11) {
    const auto o = place(0, 1, 0.0f, 0.0f, 0.0f);
    const PlayerObject w(rdram, o.address());
    recomp::store_f32(rdram, game::kGravity, 4.0f);
    recomp::store_u16(rdram, game::kSpinningPart + 2 * 1, 2);
    w.set_medium(0);
    w.set_grounded(1);
    recomp::call<void>(rdram, &ctx, func_800762B0, o.address());
    EXPECT_EQ(w.flight_time(), 0);  // not on stage 11
    recomp::store_u8(rdram, game::kStage11Flag, 1);
    recomp::call<void>(rdram, &ctx, func_800762B0, o.address());
    EXPECT_EQ(w.flight_time(), 1320);  // standing refills it

    // In medium 2 a call uses up one unit of flight time, 601 to 600. The turn would go from 290
    // to 320 and is stored as 0, while the part's rotation still reads 30.
    w.set_medium(2);
    w.set_flight_time(601);
    w.set_spin_turn(290);
    recomp::call<void>(rdram, &ctx, func_800762B0, o.address());  // 600 left: a step of 30
    EXPECT_EQ(std::make_tuple(w.flight_time(), pool_record(2).anim_rotation(1), w.spin_turn()),
              std::make_tuple(std::int16_t{600}, 30.0f, std::int16_t{0}));  // past 300 the turn restarts
    // This call spends the last unit: at 0 the object drops back to medium 0 in mode 6, with its
    // gravity step equal to the stored gravity of 4.
    w.set_flight_time(1);
    recomp::call<void>(rdram, &ctx, func_800762B0, o.address());
    EXPECT_EQ(std::make_tuple(o.player_mode(), w.medium(), o.velocity(1), w.gravity_step()),
              std::make_tuple(std::uint16_t{6}, std::int16_t{0}, 2.0f, 4.0f));
}

TEST_F(FormsTest, RecreationCarriesTheCharacterOverExceptOnStage10) {
    fakes.install({test::Routine::kSetBehaviour, test::Routine::kFreeObject});
    test::GameOverrides more{{"func_80076B64", quiet}, {"func_80077164", quiet}, {"func_8007645C", quiet},
                             {"func_800238B0", create_in_slot}, {"func_800242F0", quiet}};
    // Refills slot 0 with non-zero values before each run. Without it the zeros expected on stage
    // 10 could not be told from values that had been zero all along.
    const auto carried = [&] {
        const auto o = place(0, 2, 5.0f, 6.0f, 7.0f);
        const PlayerObject w(rdram, o.address());
        o.set_hit_points(42);
        o.set_player_mode(16);
        w.set_medium(2);
        w.set_flight_time(99);
        w.set_character(1);
        return o;
    };
    play.set_current_character(1);
    // func_80076768 takes no argument: it gets to the object through the current character's
    // number and the slot held in that character's record.
    game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).set_object_slot(0);
    play.set_character_type(2);
    play.set_stage(11);
    carried();
    recomp::call<void>(rdram, &ctx, func_80076768);
    // Both are views of slot 0's memory, not copies, so they also show the object created by the
    // second run below.
    const auto o = object(0);
    const PlayerObject w(rdram, o.address());
    EXPECT_EQ(std::make_tuple(o.in_use(), o.type(), o.pos(0), o.hit_points(), o.player_mode(), w.medium(), w.flight_time(),
                              w.character(), o.anim_mode(), recomp::load_u8(rdram, game::kStage11Flag)),
              std::make_tuple(std::uint16_t{1}, std::uint16_t{2}, 5.0f, 42, std::uint16_t{16}, std::int16_t{2}, std::int16_t{99},
                              std::int16_t{1}, std::int16_t{2}, std::uint8_t{1}));

    // The character type is still 2, so the type 7 expected here comes from the stage. The
    // character number is the one value of this check that is carried over.
    play.set_stage(10);
    carried();
    recomp::call<void>(rdram, &ctx, func_80076768);
    EXPECT_EQ(std::make_tuple(o.type(), o.player_mode(), w.flight_time(), w.character(), recomp::load_u8(rdram, game::kStage11Flag)),
              std::make_tuple(std::uint16_t{7}, std::uint16_t{0}, std::int16_t{0}, std::int16_t{1}, std::uint8_t{0}));
}

}  // namespace character_forms_test
}  // namespace

// The two message pickups: their touch, grant sequence and the end once the message is closed.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors/pickup_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
constexpr std::uint16_t kType = 72;  // its progress bit is 2, one of the characters' unlocks

// Both pickups are run from slot 40 and touched by the object in slot 7. The starting values set
// here are the ones the tests expect to see changed while the message is open and put back or
// cleared once it closes.
class MessagePickupTest : public test::pickups::PickupTest {
protected:
    MessagePickupTest() {
        // The table is indexed by type less 20, so type 72 reads entry 52.
        recomp::store_u8(rdram, game::kProgressFlagBits + (kType - 20), 2);
        set_progress_bit(kType, 2);
        // Bit 0 is already set, so granting bit 2 must give 0x5 and keep the earlier unlock.
        play().set_progress_low(0x1);
        play().set_reveal_speed(4);
        state().set_callback_bits(0x21);
        character().set_flags(0x4000);
    }
    const game::MessageWindow window() const { return game::MessageWindow(rdram, game::kMessageWindow); }
};

// The first frame only sets up: it clears the velocity, tilts the pickup by 45 degrees and enters
// state 1. The turn of one degree a frame starts with the next, hence 30 after 30 more frames.
TEST_F(MessagePickupTest, TiltedPickupTurnsInPlaceUntilTouchedThenShowsItsMessageAndVanishes) {
    const auto o = pickup(40, kType, game::address_of::func_80038224);
    o.set_velocity(0, 3.0f);
    run(40);
    EXPECT_EQ(std::make_tuple(o.velocity(0), o.rotation(2), o.state()), std::make_tuple(0.0f, 45.0f, 1));
    for (int k = 0; k < 30; k++) run(40);
    EXPECT_EQ(std::make_tuple(o.rotation(1), o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(30.0f, 10.0f, 100.0f, 30.0f));
    EXPECT_TRUE(fakes.notes.empty());
    place(7, 90, 0.0f, 0.0f, 0.0f);  // any object: no test of its kind or type
    touch(40, 7);
    run(40);
    // The count of unlocks is taken after the flag is set: bits 0 and 2.
    EXPECT_EQ(fakes.notes, (Calls{"music 37 1", "open set 30 174", "compose 2 1 2", "parts 7"}));
    EXPECT_EQ(std::make_tuple(o.state(), game::MessagePickupWords(rdram, o.address()).toucher(), play().progress_low()),
              std::make_tuple(2, 7, 0x5u));
    EXPECT_EQ(std::make_tuple(window().x(), window().y(), state().callback_bits()), std::make_tuple(32, 176, std::uint8_t{0x21}));
    fakes.notes.clear();
    // Each frame of the message takes one answer. The 3 keeps it open for a frame and the 0 closes
    // it, so the pickup is freed on the second. Its heading stays as it was at the touch.
    fakes.pages = {3, 0};
    const float heading = o.rotation(1);
    run(40);
    EXPECT_EQ(std::make_tuple(o.in_use(), o.rotation(1), character().flags()), std::make_tuple(1, heading, 0x4000u));
    run(40);
    EXPECT_EQ(fakes.notes, (Calls{"message 19 0 0", "message 19 0 0", "close set", "free 40"}));
    EXPECT_EQ(character().flags(), 0u);
    EXPECT_EQ(window().y(), 176);  // the window is not set back
}

// This one grants on the touch frame too, but also clears bit 0 of the callback bits, 0x21 to
// 0x20, until the message is closed.
TEST_F(MessagePickupTest, StillPickupPausesThePlayUpdateShowsTheCountAndFliesToItsCollector) {
    const auto o = pickup(40, kType, game::address_of::func_800383E4);
    run(40);
    EXPECT_EQ(std::make_tuple(o.state(), o.rotation(1)), std::make_tuple(0, 0.0f));
    touch(40, 7);
    run(40);
    EXPECT_EQ(fakes.notes, (Calls{"music 37 1", "open set 30 174", "compose 2 3 6"}));
    EXPECT_EQ(std::make_tuple(o.state(), state().callback_bits(), play().progress_low()), std::make_tuple(1, std::uint8_t{0x20}, 0x5u));
    fakes.notes.clear();
    run(40);
    EXPECT_EQ(fakes.notes, (Calls{"message 19 0 0", "close set"}));
    // Unlike the tilted pickup, this one sets the window back on closing. The default speed of 4
    // is the reveal speed from the constructor.
    EXPECT_EQ(std::make_tuple(window().x(), window().y(), window().blit_mode(), window().marker_glyph(), window().marker_frames(),
                              window().marker_period(), window().default_speed()),
              std::make_tuple(75, 183, 1, 11, 4, 5, 4));
    // The pickup is not freed but handed to another callback, starting at state 0. In the same
    // frame the callback bits return to 0x21 and the character's 0x4000 flag is cleared.
    EXPECT_EQ(std::make_tuple(o.callback(), o.state(), o.flags() & 0x1000u, state().callback_bits(), character().flags()),
              std::make_tuple(game::address_of::func_80039000, 0, 0x1000u, std::uint8_t{0x21}, 0u));
}

}  // namespace

// The lit chamber's controller: set-up, lighting, box and summoning sequence.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/shared/damaged_angles.hpp"
#include "recompiled/stages/set_piece_fixture.hpp"

namespace {
namespace lit_chamber_test {

using Calls = std::vector<std::string>;
// Slot of the controller under test. Objects that it spawns are read back from slot 100 upwards,
// so the two do not meet.
constexpr std::uint32_t kChamber = 30;
constexpr double kPi = 3.14159265358979323846;

// Gives the controller its data and a character before a test begins. A test then either takes the
// controller through its set-up or jumps past it with running(), moves one input (surface code,
// camera height, character position, stop answer), runs frames, and checks the logged calls and
// the words kept in the controller's own object.
class LitChamberTest : public test::SetPieceTest {
protected:
    LitChamberTest() {
        recomp::store_f32(rdram, game::kLitChamberBoxHighX, 100.0f);
        recomp::store_f32(rdram, game::kLitChamberBoxLowX, -100.0f);
        recomp::store_f32(rdram, game::kLitChamberBoxHighZ, 300.0f);
        recomp::store_f32(rdram, game::kLitChamberGateZ, 77.0f);
        // Two doubles lie side by side here, pi and then 180. Together they turn the flicker angle
        // from degrees into radians, so both are needed for the sines expected below.
        recomp::store_f64(rdram, game::kFlickerRadians, kPi);
        recomp::store_f64(rdram, game::kFlickerRadians + 8, 180.0);
        // One slope per colour byte, with mixed signs and sizes, so that a swapped index or a lost
        // sign shows up in the flicker table.
        const double slopes[6] = {0.5, -0.25, 1.0, 0.1, 2.0, -1.0};
        for (std::uint32_t i = 0; i < 6; i++) recomp::store_f64(rdram, game::kLitChamberColourSlopes + 8 * i, slopes[i]);
        // Far outside the box and past the 2000 units at which the summoning starts over, so a
        // test that does not move the character sees lighting alone.
        character_at(5000.0f, 0.0f, 0.0f);
    }
    // A view on the controller's memory, built anew at each call. Setting a value through it
    // therefore writes what the next frame will read.
    game::LitChamber words() const { return game::LitChamber(rdram, object(kChamber).address()); }
    // Reads two colour triples as six plain bytes, which is why the flicker table has to give its
    // values modulo 256.
    std::vector<int> colours() const {
        std::vector<int> out;
        for (std::uint32_t i = 0; i < 6; i++) out.push_back(recomp::load_u8(rdram, game::kLightColourTriples + i));
        return out;
    }
    // Starts in state 1, the state in which the set-up ends, so no spawn or rom call gets into the
    // log. The summoning words go back to their idle values because tests call this in loops; the
    // flicker angle is not reset and must be set by a test that depends on it.
    game::GameObject running(std::int32_t mode) {
        const auto o = controller(kChamber, game::address_of::func_80066BC8);
        o.set_state(1);
        words().set_lighting_mode(mode);
        words().set_summoning_step(0);
        words().set_summoned(-1);
        return o;
    }
};

TEST_F(LitChamberTest, TheSetUpPlacesTheTriggerAndDoorsAndLightsPlainlyOnItsFirstFrame) {
    controller(kChamber, game::address_of::func_80066BC8);
    surface(5);  // sets the flicker mode, but the set-up puts it back before the lighting
    // Kind 4 is what the flicker uses. Starting from it proves that the plain lighting really
    // writes kind 0.
    light(2).set_kind(4);
    EXPECT_EQ(frame_calls(kChamber),
              (Calls{"spawn-bare 8 454 (-1024,-499,-1496)", "spawn 8 98 (-25,-149,77) rot (0,90,0)",
                     "spawn 8 98 (-53,-149,-596) rot (0,90,0)", "rom 0x368300 0x8020C820 0x16EA0"}));
    EXPECT_EQ(object(100).callback(), game::address_of::func_800669B0);
    // The two doors share one type and rotation and are told apart by this first variable, 6 for
    // the one at the gate's z of 77 and 7 for the other.
    EXPECT_EQ(std::make_pair(object(101).vars(0), object(102).vars(0)), std::make_pair(6u, 7u));
    EXPECT_EQ(std::make_tuple(object(kChamber).state(), words().lighting_mode(), words().summoned()), std::make_tuple(1, 0, -1));
    EXPECT_EQ(light(2).kind(), 0);
    EXPECT_EQ(colours(), (std::vector<int>{255, 255, 255, 180, 180, 180}));
    run(kChamber);
    EXPECT_EQ(words().lighting_mode(), 1);  // surface 5 on a running frame

    // With the stage's bit 0x4000 the doors stay away.
    recomp::store_u16(rdram, game::kPlayState + game::PlayState::kSavedValues, 0x4000);
    // The first controller has already left its set-up, so the set-up runs once more in another
    // slot.
    controller(kChamber + 1, game::address_of::func_80066BC8);
    EXPECT_EQ(frame_calls(kChamber + 1), (Calls{"spawn-bare 8 454 (-1024,-499,-1496)", "rom 0x368300 0x8020C820 0x16EA0"}));
}

TEST_F(LitChamberTest, TheSurfaceCodeChoosesTheLightingMode) {
    running(1);
    struct Case {
        std::uint16_t surface;
        std::int32_t mode;
    };
    // The order matters, as the mode carries over from case to case. Code 0 clears the initial 1
    // and 5 sets it again; 0xFFFF and 9 then leave it at 1, and 4 clears it.
    for (const Case c : {Case{0, 0}, Case{7, 0}, Case{5, 1}, Case{0xFFFF, 1}, Case{9, 1}, Case{4, 0}}) {
        surface(c.surface);
        run(kChamber);
        EXPECT_EQ(words().lighting_mode(), c.mode) << c.surface;
    }
}

TEST_F(LitChamberTest, TheFlickerFollowsTheCameraHeight) {
    struct Case {
        float eye_y;
        float strength, green;
        std::vector<int> colours;
    };
    // Height counts between -400 and 875 and is clamped outside. Strength falls by 0.2 per unit:
    // at 100 it is 275 - 500 * 0.2 = 175. Each colour byte is its base plus its slope times that
    // fall of 100, so the fifth is 90 + 2.0 * 100 = 290, stored as 34. The product is cut to an
    // integer before it is added: at 875 the second is 130 - 63 = 67, from 0.25 * 255 = 63.75.
    const Case cases[] = {
        {-500.0f, 275.0f, 63.75f, {150, 130, 120, 110, 90, 80}},
        {-400.0f, 275.0f, 63.75f, {150, 130, 120, 110, 90, 80}},
        {100.0f, 175.0f, 38.75f, {200, 105, 220, 120, 34, 236}},  // stored modulo 256
        {875.0f, 20.0f, 0.0f, {21, 67, 119, 135, 88, 81}},
        {2000.0f, 20.0f, 0.0f, {21, 67, 119, 135, 88, 81}},
    };
    for (const Case& c : cases) {
        running(1);
        // A frame adds 3 degrees before it uses the angle. 87 becomes 90, the sine is 1 and red is
        // 165 + 90 = 255 at whatever height.
        words().set_flicker_angle(87.0f);
        game::CameraState(rdram, game::kCameraState).set_eye(1, c.eye_y);
        run(kChamber);
        const auto l = light(2);
        EXPECT_EQ(std::make_tuple(l.kind(), l.target_brightness(), l.colour(0), l.colour(1), l.colour(2)),
                  std::make_tuple(std::uint16_t{4}, c.strength, 255.0f, c.green, 0.0f))
            << c.eye_y;
        EXPECT_EQ(std::make_tuple(l.pos(0), l.pos(1), l.pos(2), l.heading(), l.vertical()),
                  std::make_tuple(0.0f, -1.0f, 0.0f, 0.0f, -80.0f));
        EXPECT_EQ(colours(), c.colours) << c.eye_y;
    }
    // 358.5 + 3 = 361.5 passes the full turn and must be stored as 1.5, and the colour must come
    // from the wrapped angle.
    words().set_flicker_angle(358.5f);
    run(kChamber);
    EXPECT_EQ(words().flicker_angle(), 1.5f);
    EXPECT_NEAR(light(2).colour(0), 165.0f + 90.0f * std::sin(1.5 * kPi / 180.0), 1e-3);
    // 267 + 3 = 270 gives a sine of -1, the lowest red: 165 - 90 = 75.
    words().set_flicker_angle(267.0f);
    run(kChamber);
    EXPECT_FLOAT_EQ(light(2).colour(0), 75.0f);
}

TEST_F(LitChamberTest, ADamagedFlickerAngleEndsTheFrameWrapped) {
    for (const float angle : test::kDamagedAngles) {
        running(1);
        words().set_flicker_angle(angle);
        run(kChamber);
        // The wrap comes after the frame's step of 3 degrees, so the expected value is built from
        // angle + 3 and not from the angle put in.
        test::expect_wrapped(words().flicker_angle(), angle + 3.0f);
    }
}

TEST_F(LitChamberTest, InsideTheBoxTheWordIsOne) {
    running(0);
    struct Case {
        float x, y, z;
        std::int32_t inside;
    };
    // The limits are exclusive: x = 100 sits on the high bound and y = -128 on the vertical one,
    // and both count as outside. The last case is one unit inside in x, y and z. It follows three
    // zeros, so it also shows that the word is written anew and not merely cleared.
    for (const Case c : {Case{0, -200, 100, 1}, Case{0, -128, 100, 0}, Case{100, -200, 100, 0}, Case{0, -200, 65, 0},
                         Case{-99, -129, 299, 1}}) {
        character_at(c.x, c.y, c.z);
        run(kChamber);
        EXPECT_EQ(words().inside_box(), c.inside) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(LitChamberTest, TheSummoningSparksThenSummonsAndStartsOverWhenTheCharacterLeaves) {
    running(0);
    character_at(400.0f, 0.0f, 0.0f);
    // The sequence asks for the stop again on each frame and does not move on until the character
    // has answered.
    EXPECT_EQ(frame_calls(kChamber), Calls{"stop character"});
    EXPECT_EQ(frame_calls(kChamber), Calls{"stop character"});
    fakes.stop_answer = 1;
    EXPECT_EQ(frame_calls(kChamber), (Calls{"stop character", "sound 232 2"}));
    EXPECT_EQ(words().summoning_timer(), 300);
    EXPECT_EQ(frame_calls(kChamber), (Calls{"sound 232 3", "spawn 6 387 (0,-30,0)"}));
    EXPECT_EQ(object(100).callback(), game::address_of::func_8002BB54);
    // The spark of the frame above is already counted, so the loop's 299 frames complete the
    // timer's 300.
    int first = 1, second = 0;
    for (int frame = 0; frame < 299; frame++) {
        // Handing out slots from 100 again makes the range up to next_slot exactly the sparks of
        // this one frame, and keeps a long run from using up the slots.
        fakes.next_slot = 100;
        for (const std::string& call : frame_calls(kChamber)) EXPECT_EQ(call, "spawn 6 387 (0,-30,0)");
        for (std::int32_t slot = 100; slot < fakes.next_slot; slot++) {
            object(slot).callback() == game::address_of::func_8002BE04 ? second++ : first++;
        }
    }
    // Over 300 frames the first kind averages one spark in two frames and the second one in three.
    EXPECT_EQ(std::make_tuple(first, second, words().summoning_step(), words().summoning_timer()), std::make_tuple(150, 100, 3, 0));
    // Gives the summoned object a slot apart from the sparks, so that its number can be checked in
    // the word and in the later free call.
    fakes.next_slot = 120;
    EXPECT_EQ(frame_calls(kChamber), (Calls{"spawn 2 441 (0,0,0) rot (0,180,0)", "music 15 0"}));
    EXPECT_EQ(std::make_pair(words().summoning_step(), words().summoned()), std::make_pair(4, 120));
    EXPECT_EQ(object(120).rotation(1), 90.0f);  // facing the character along +x
    // Exactly 2000 is still near enough; the sequence starts over one unit further out.
    character_at(2000.0f, 0.0f, 0.0f);
    EXPECT_TRUE(frame_calls(kChamber).empty());
    // Set by hand so that the reset has something to clear.
    game::CameraState(rdram, game::kCameraState).set_frozen(1);
    character_at(2001.0f, 0.0f, 0.0f);
    EXPECT_EQ(frame_calls(kChamber), (Calls{"music 3 0", "free 120"}));
    EXPECT_EQ(std::make_pair(words().summoning_step(), game::CameraState(rdram, game::kCameraState).frozen()),
              std::make_pair(0, std::uint8_t{0}));
}

TEST_F(LitChamberTest, AFailedSummonIsRetriedAndAVanishedOneKeepsTheLastStep) {
    running(0);
    // Step 3 is where the 300 spark frames end, so the next frame tries the summon at once.
    words().set_summoning_step(3);
    // The first spawn finds no slot. The music must not start and the step must stay at 3, or
    // there would be no second try.
    fakes.spawn_slots = {-1};
    EXPECT_EQ(frame_calls(kChamber), Calls{"spawn 2 441 (0,0,0) rot (0,180,0)"});
    EXPECT_EQ(words().summoning_step(), 3);
    run(kChamber);
    EXPECT_EQ(words().summoning_step(), 4);
    // The object is gone before the character leaves. At 3000 a living one would be freed and the
    // music changed; here nothing is called and the step stays at 4.
    object(words().summoned()).set_in_use(0);
    character_at(3000.0f, 0.0f, 0.0f);
    EXPECT_TRUE(frame_calls(kChamber).empty());
    EXPECT_EQ(words().summoning_step(), 4);
}

}  // namespace lit_chamber_test
}  // namespace

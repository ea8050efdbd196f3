// The talking NPCs over a synthetic talk table: their talks, page events, pushes and exits.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors/reacting_actor_fixture.hpp"
#include "recompiled/core_records.hpp"

namespace {

using Calls = std::vector<std::string>;

// Fixture that runs one NPC in slot 40 against a character on the z axis. Progress bits decide
// whether a talk's condition is met, the faked message step supplies the pages, and an NPC that is
// done turns into an exit by swapping its callback, so tests follow the state, the push, the input
// lock, the callback and the destination.
class TalkingNpcsTest : public test::ReactingActorTest {
protected:
    static constexpr std::uint32_t kNpc = 40;

    // Every NPC shares the one slot, so tests that set up a second one also put the state back to
    // 0 to have its setup run.
    game::GameObject npc(std::uint32_t callback) const { return actor(kNpc, callback); }
    // The character on the z axis at the distance from the NPC, its push cleared.
    void character_away(float d) const {
        character_at(0.0f, 0.0f, d);
        // The displacement stays from frame to frame, so without this a push from an earlier frame
        // would pass for a new one.
        pushed().set_displacement(2, 0.0f);
    }
    float push() const { return pushed().displacement(2); }
    // 1 while an event chain or a pause of the talk holds the input, 0 once it is given back.
    std::uint8_t lock() const { return input(0).lock(15); }
    game::TalkBlock block(std::uint32_t at) const { return game::TalkBlock(rdram, at); }
    // The talk's number is its bit in the low progress word: talk 2 sets or clears 0x4 and leaves
    // the other bits alone.
    void condition(std::uint32_t talk, bool met) const {
        play().set_progress_low(met ? play().progress_low() | (1u << talk) : play().progress_low() & ~(1u << talk));
    }
    // Writes the same bits to the halfwords of the current stage and of the stage two later,
    // replacing what was there. For talks 3, 9 and 10 the bit used is the talk number less one:
    // 0x0004, 0x0100 and 0x0200.
    void stage_masks(std::uint16_t bits) const {
        const std::uint32_t s = play().stage();
        recomp::store_u16(rdram, game::kStageProgressBits + 2 * s, bits);
        recomp::store_u16(rdram, game::kStageProgressBits + 2 * s + 4, bits);
    }
    // The calls of the next n frames other than the message steps.
    Calls sounds_of(int n) {
        // Empties the record first, so calls from earlier frames are not counted.
        calls();
        frames(kNpc, n);
        Calls out;
        for (const auto& c : calls()) {
            // A match at position 0 means that the call starts with "message".
            if (c.rfind("message", 0) != 0) out.push_back(c);
        }
        return out;
    }
    // Changes to the exit's routine when the NPC leaves, which is how tests detect the handover.
    std::uint32_t callback() const { return object(kNpc).callback(); }
    // Reads the same object through the exit's layout, so the value means something only after the
    // handover.
    std::int32_t destination() const { return game::ExitWords(rdram, object(kNpc).address()).destination(); }
};

TEST_F(TalkingNpcsTest, FirstNpcTalksRunsItsEventChainOnceThenBecomesTheExitWithoutPushingOnTheWay) {
    const auto o = npc(game::address_of::func_8003A400);
    // A mark left from an earlier talk; the setup frame must clear it, or the event would count as
    // already run.
    block(game::kTalkBlock2).set_event(1);
    character_away(1000.0f);
    run(kNpc);
    EXPECT_EQ(std::make_tuple(o.state(), block(game::kTalkBlock2).event()), std::make_tuple(10, std::uint16_t{0}));
    character_away(430.0f);  // the talk distance is strict
    run(kNpc);
    EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(10, 0.0f));

    condition(2, true);
    character_away(400.0f);
    run(kNpc);
    // Inside the talk distance the push makes up the gap to 431, one past it: 431 - 400 = 31. At
    // exactly 430 there is none.
    EXPECT_EQ(std::make_tuple(o.state(), block(game::kTalkBlock2).result(), push()), std::make_tuple(11, std::uint16_t{0}, 31.0f));

    // The message step returns these in turn, then 6 for as long as the talk goes on.
    fakes.pages = {1, 2, 5};
    fakes.page_after = 6;
    calls();
    run(kNpc);
    // The first talk with the condition met gives result 0, which opens message 28; sound 195 is
    // the periodic one that starts with the talk.
    EXPECT_EQ(calls(), (Calls{"message 28 0 1", "sound 195 4"}));
    EXPECT_EQ(sounds_of(1), Calls{});
    EXPECT_EQ(sounds_of(1), (Calls{"sound 121 0"}));
    // Page 5 starts the event chain: the state leaves 11, the input is locked and the event is
    // marked as run.
    EXPECT_EQ(std::make_tuple(o.state(), lock(), block(game::kTalkBlock2).event()), std::make_tuple(20, std::uint8_t{1}, std::uint16_t{1}));
    EXPECT_EQ(sounds_of(76), Calls{});
    EXPECT_EQ(sounds_of(1), (Calls{"sound 141 4"}));
    // These frames pass the point where sound 195 would be due again, 81 frames after it started,
    // so the chain also holds back the periodic sound.
    EXPECT_EQ(sounds_of(236), Calls{});
    // The page has become 6, so the message is still stepped while the chain runs.
    EXPECT_EQ(std::make_tuple(o.state(), lock(), block(game::kTalkBlock2).page()), std::make_tuple(21, std::uint8_t{1}, std::uint16_t{6}));
    run(kNpc);
    EXPECT_EQ(std::make_tuple(o.state(), lock()), std::make_tuple(11, std::uint8_t{0}));

    // Page 5 comes round again with the event mark still set, then 0 ends the message.
    fakes.pages = {5, 0};
    EXPECT_EQ(sounds_of(1), Calls{});  // the event fires once
    character_away(400.0f);
    run(kNpc);  // the message ends: the condition was met
    EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(1, 0.0f));
    // The character stands at 400, inside the exit distance of 450, so the NPC leaves on the next
    // frame. The handover resets the state to 0 for the exit's routine.
    run(kNpc);
    EXPECT_EQ(std::make_tuple(callback(), o.state(), destination(), push()),
              std::make_tuple(game::address_of::func_80039E90, 0, 2, 0.0f));
    // The first frame under the new callback already runs the exit, which sets the fade's colour.
    run(kNpc);
    EXPECT_EQ(fade().colour(), 0x07C1);
}

TEST_F(TalkingNpcsTest, TalkWithItsConditionUnmetHoldsTheCharacterUntilItStepsAwayThenTalksAgain) {
    const auto o = npc(game::address_of::func_8003A400);
    character_away(400.0f);
    // One frame for the setup and one to open the talk; the condition is unmet, so the result is 1
    // and the message is 29 instead of 28.
    frames(kNpc, 2);
    EXPECT_EQ(std::make_tuple(o.state(), block(game::kTalkBlock2).result()), std::make_tuple(11, std::uint16_t{1}));
    fakes.pages = {5, 0};
    calls();
    frames(kNpc, 2);
    EXPECT_EQ(calls(), (Calls{"message 29 0 1", "message 29 0 1"}));  // no event on a result of 1
    EXPECT_EQ(o.state(), 12);
    // Between 430 and 450 the NPC neither pushes nor forgets the character. The wider release
    // distance keeps a character at the edge of the talk distance from starting the talk again and
    // again.
    character_away(449.0f);
    run(kNpc);
    EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(12, 0.0f));
    character_away(420.0f);
    run(kNpc);
    EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(12, 11.0f));
    character_away(450.0f);
    run(kNpc);
    EXPECT_EQ(o.state(), 10);
    character_away(400.0f);
    // A page of 0 ends the repeated talk on its first step. Result 3 marks a condition still unmet
    // after an earlier talk.
    fakes.pages = {0};
    frames(kNpc, 2);
    EXPECT_EQ(std::make_tuple(block(game::kTalkBlock2).result(), o.state()), std::make_tuple(std::uint16_t{3}, 12));

    condition(2, true);
    // Steps past 450 to end the hold, so that the next approach opens a new talk.
    character_away(460.0f);
    frames(kNpc, 1);
    character_away(400.0f);
    run(kNpc);
    // Result 2 is a condition met after a talk that found it unmet. Here page 3 starts the chain,
    // where result 0 needed page 5.
    EXPECT_EQ(block(game::kTalkBlock2).result(), 2);
    fakes.pages = {3};
    EXPECT_EQ(sounds_of(1), (Calls{"sound 121 0"}));
}

TEST_F(TalkingNpcsTest, FirstNpcsPeriodicSoundStartsWithTheTalkAndRepeatsEvery81Frames) {
    npc(game::address_of::func_8003A400);
    // A count left over from before; the opening of the talk must reset it, or the first sound
    // would not fall on frame 0.
    block(game::kTalkBlock2).set_counter(50);
    condition(2, true);
    character_away(100.0f);
    frames(kNpc, 2);
    std::vector<int> at;
    for (int f = 0; f < 200; f++) {
        if (!sounds_of(1).empty()) at.push_back(f);
    }
    // Frame 0 is the first after the talk opens, and the repeats are a full 81 frames apart: 81,
    // then 162.
    EXPECT_EQ(at, (std::vector<int>{0, 81, 162}));
}

TEST_F(TalkingNpcsTest, EachMemberTalksItsMessagesRunsItsChainAndLeavesForItsDestination) {
    struct Case {
        std::uint32_t callback;
        std::uint32_t talk, block;
        // The talk starts strictly inside enter and the NPC leaves strictly inside exit, which is
        // 20 more in every row.
        float enter, exit;
        std::uint32_t message;
        std::uint16_t event_page;
        std::string chain_sound;
        // Silent frames after the chain's sound, before the frame that gives the input back.
        int chain_frames;
        std::int32_t destination;
        bool stays_close;  // pushes in state 1 and suspends the character at its exit
    };
    namespace at = game::address_of;
    // The message number follows from the talk: 20 + 4 * talk, so 28 for talk 2 and 76 for talk
    // 14. The destination equals the talk up to 8, but talks 10, 12, 13 and 14 go to 14, 10, 11
    // and 12.
    const Case cases[] = {
        {at::func_8003A400, 2, game::kTalkBlock2, 430.0f, 450.0f, 28, 5, "sound 141 4", 236, 2, false},
        {at::func_8003ADF8, 4, game::kTalkBlock4, 350.0f, 370.0f, 36, 4, "sound 150 4", 156, 4, false},
        {at::func_8003B23C, 6, game::kTalkBlock6, 310.0f, 330.0f, 44, 7, "sound 148 4", 153, 6, false},
        {at::func_8003B8AC, 8, game::kTalkBlock8, 300.0f, 320.0f, 52, 5, "sound 151 4", 125, 8, false},
        {at::func_8003BFAC, 10, game::kTalkBlock10, 130.0f, 150.0f, 60, 4, "sound 133 4", 126, 14, false},
        {at::func_8003C53C, 12, game::kTalkBlock12, 140.0f, 160.0f, 68, 11, "sound 142 4", 180, 10, true},
        {at::func_8003C88C, 13, game::kTalkBlock13, 280.0f, 300.0f, 72, 7, "sound 149 4", 101, 11, true},
        {at::func_8003CBDC, 14, game::kTalkBlock14, 410.0f, 430.0f, 76, 11, "sound 135 4", 151, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.talk);
        // Progress, masks, the event mark and the character's flags all outlast a case, so they
        // are cleared here. A suspension left by one exit would otherwise show up in the next row.
        play().set_progress_low(0);
        stage_masks(0);
        block(c.block).set_event(0);
        object(kCharacter).set_flags(0);
        const auto o = npc(c.callback);
        o.set_state(0);
        condition(c.talk, true);
        character_away(c.enter);
        frames(kNpc, 2);
        EXPECT_EQ(o.state(), 10);
        character_away(c.enter - 1.0f);
        run(kNpc);
        // The push reaches one unit past enter, so one unit inside it gives (enter + 1) - (enter -
        // 1) = 2 in every row.
        EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(11, 2.0f));

        fakes.pages = {c.event_page};
        calls();
        run(kNpc);
        // With the event page as the very first page, the first NPC's periodic sound is missing
        // too: the event takes that frame.
        EXPECT_EQ(calls(), (Calls{"message " + std::to_string(c.message) + " 0 1", "sound 121 0"}));
        // The wait of 76 frames before the chain's own sound is the same for every NPC; what
        // follows it differs.
        EXPECT_EQ(sounds_of(76), Calls{});
        EXPECT_EQ(sounds_of(1), (Calls{c.chain_sound}));
        EXPECT_EQ(sounds_of(c.chain_frames), Calls{});
        EXPECT_EQ(lock(), 1);
        run(kNpc);
        EXPECT_EQ(std::make_tuple(o.state(), lock()), std::make_tuple(11, std::uint8_t{0}));

        fakes.pages = {0};
        character_away(c.enter - 1.0f);
        run(kNpc);
        // With the talk over, some NPCs go on pushing while they wait for the exit and others
        // stop.
        EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(1, c.stays_close ? 2.0f : 0.0f));
        // At exactly the exit distance nothing happens yet; one unit nearer starts the exit.
        character_away(c.exit);
        run(kNpc);
        EXPECT_EQ(o.state(), 1);
        character_away(c.exit - 1.0f);
        run(kNpc);
        EXPECT_EQ(std::make_tuple(callback(), destination()), std::make_tuple(at::func_80039E90, c.destination));
        EXPECT_EQ((object(kCharacter).flags() & game::objects::kSuspended) != 0, c.stays_close);
        // Talk 6 also sets bit 20 of the low progress word. The word starts each case at 0, so the
        // bit cannot come from an earlier row.
        EXPECT_EQ(play().progress_low() & 0x00100000u, c.talk == 6 ? 0x00100000u : 0u);
    }
}

TEST_F(TalkingNpcsTest, ShrinkingNpcShrinksItsObjectDuringTheTalkAndLeavesItShrunkOnceDone) {
    const auto shrunk = place(45, 178, 0.0f, 0.0f, 0.0f);
    for (std::uint32_t i = 0; i < 3; i++) shrunk.set_scale(i, 1.0f);
    // The scale lost each frame, kept as a double in the data. 100 frames of 0.01 take a scale of
    // 1 to nothing.
    recomp::store_f64(rdram, game::kShrinkStep, 0.01);
    const game::ShrinkTalkBlock b(rdram, game::kShrinkTalkBlock);
    const auto o = npc(game::address_of::func_8003A8A0);
    condition(3, true);
    character_away(100.0f);
    frames(kNpc, 2);
    EXPECT_EQ(std::make_tuple(o.state(), b.shrink_countdown()), std::make_tuple(11, std::uint16_t{100}));
    fakes.pages = {5};
    fakes.page_after = 6;
    run(kNpc);
    EXPECT_EQ(std::make_tuple(o.state(), lock()), std::make_tuple(14, std::uint8_t{1}));
    calls();
    frames(kNpc, 100);
    // One call a frame, the message step, and no sound among them.
    EXPECT_EQ(calls().size(), 100u);  // the talk goes on
    // Compared with a tolerance, because a hundred steps of 0.01 do not add up to exactly 1 in
    // floating point.
    EXPECT_NEAR(shrunk.scale(0), 0.0f, 1e-5);
    EXPECT_EQ(std::make_tuple(o.state(), b.shrink_countdown(), lock()), std::make_tuple(14, std::uint16_t{0}, std::uint8_t{1}));
    // The countdown reaches 0 a frame before the state returns, so the shrink holds the input for
    // 101 frames.
    run(kNpc);
    EXPECT_EQ(std::make_tuple(o.state(), lock()), std::make_tuple(11, std::uint8_t{0}));
    fakes.pages = {5};
    run(kNpc);
    EXPECT_EQ(o.state(), 11);  // shrunk once

    // Both stage masks say the shrink is done: the object is set to nothing at once.
    for (std::uint32_t i = 0; i < 3; i++) shrunk.set_scale(i, 1.0f);
    // Bit 2 stands for talk 3 in both masks.
    stage_masks(0x0004);
    o.set_state(0);
    character_away(100.0f);
    run(kNpc);
    // State 13 comes between setup and waiting, and the push already works in it: 131 - 100 = 31.
    EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(13, 31.0f));
    run(kNpc);
    EXPECT_EQ(std::make_tuple(o.state(), shrunk.scale(0), shrunk.scale(1), shrunk.scale(2), push()),
              std::make_tuple(10, 0.0f, 0.0f, 0.0f, 31.0f));
    // Without the object the shrink still counts down.
    shrunk.set_in_use(0);
    o.set_state(0);
    stage_masks(0);
    fakes.pages = {5};
    // Three frames set up, open the talk and meet page 5; the 101 after them are the 100 counts
    // and the frame that returns to the talk.
    frames(kNpc, 3);
    frames(kNpc, 101);
    EXPECT_EQ(o.state(), 11);
}

TEST_F(TalkingNpcsTest, GateNpcOpensTheGateOnItsPageAndPausesTheTalk) {
    play().set_stage(5);
    const std::uint32_t record = 0x80500000;
    // The table holds one 4-byte pointer per stage, so the record of stage 5 is entered at offset
    // 20.
    recomp::store_u32(rdram, game::kStageAreaTables + 4 * 5, record);
    const game::StageGate gate(rdram, record);
    const auto area = game::AreaState::element(rdram, game::kAreaStates, 34);
    // Two bits are set so that the result of 0x0002 shows that opening the gate clears bit 0 and
    // leaves bit 1 alone.
    area.set_flags(0x0003);
    const auto o = npc(game::address_of::func_8003BFAC);
    condition(10, true);
    character_away(100.0f);
    frames(kNpc, 2);
    fakes.pages = {5};
    run(kNpc);
    EXPECT_EQ(std::make_tuple(o.state(), area.flags(), recomp::load_u16(rdram, game::kGateFlag)),
              std::make_tuple(14, std::uint16_t{0x0002}, std::uint16_t{1}));
    calls();
    // The pause lasts 451 frames: 450 without any call, then one that resumes the talk.
    frames(kNpc, 450);
    EXPECT_EQ(calls(), Calls{});  // no message steps while it pauses
    run(kNpc);
    EXPECT_EQ(o.state(), 11);
    // Both stage masks say the gate is open: it is opened at once, through the second entry too.
    stage_masks(0x0200);
    o.set_state(0);
    o.set_callback(game::address_of::func_8003A24C);
    character_away(100.0f);
    frames(kNpc, 2);
    EXPECT_EQ(std::make_tuple(o.state(), gate.flags(), gate.distance(), push()), std::make_tuple(10, std::uint16_t{2}, 300.0f, 31.0f));
    // A stage without a record: the gate stays, the talk goes on.
    recomp::store_u32(rdram, game::kStageAreaTables + 4 * 5, 0);
    // Cleared so that the 300 from the earlier opening cannot be taken for a new one.
    gate.set_distance(0.0f);
    o.set_state(0);
    ::testing::internal::CaptureStderr();
    frames(kNpc, 2);
    // The absent record is reported on stderr, and the NPC still reaches state 10 to talk.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no stage record"), std::string::npos);
    EXPECT_EQ(std::make_tuple(o.state(), gate.distance()), std::make_tuple(10, 0.0f));
}

TEST_F(TalkingNpcsTest, AreaWordNpcTalksInArea41AndNeverPushes) {
    const auto o = npc(game::address_of::func_8003B5E4);
    condition(7, true);
    // One unit away would start any talk that goes by distance; this one stays in state 10 until
    // the area is 41.
    character_away(1.0f);
    frames(kNpc, 3);
    EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(10, 0.0f));
    play().set_area(41);
    fakes.pages = {0};
    calls();
    frames(kNpc, 2);
    // Two frames but one message step: the first opens the talk without stepping it, and the
    // second gets page 0 and ends it.
    EXPECT_EQ(calls(), (Calls{"message 48 0 1"}));
    EXPECT_EQ(o.state(), 1);
    // The exit waits on the same area, so in area 40 the NPC stays in state 1 and leaves when 41
    // comes back.
    play().set_area(40);
    run(kNpc);
    EXPECT_EQ(o.state(), 1);
    play().set_area(41);
    run(kNpc);
    EXPECT_EQ(std::make_tuple(callback(), destination(), push()), std::make_tuple(game::address_of::func_80039E90, 7, 0.0f));
}

TEST_F(TalkingNpcsTest, NinthNpcTakesItsDistancesFromTheDataAndFallsSilentOnceItsTalkIsHeld) {
    // The first value is the talk distance, read from the data at run time; the halves are 4 bytes
    // apart.
    recomp::store_f32(rdram, game::kFarTalkDistances, 600.0f);
    recomp::store_f32(rdram, game::kFarTalkDistances + 4, 620.0f);
    const auto o = npc(game::address_of::func_8003BC34);
    condition(9, true);
    character_away(600.0f);
    run(kNpc);
    character_away(600.0f);
    run(kNpc);
    // This NPC's push is not tied to its talk distance: it fills the gap to 1151, so it acts at
    // 600 although the talk needs less than 600.
    EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(10, 1151.0f - 600.0f));
    character_away(599.0f);
    run(kNpc);
    fakes.pages = {0};
    run(kNpc);
    character_away(10.0f);
    // Even 10 units away, well inside both distances, it neither leaves nor pushes once the talk
    // is over.
    frames(kNpc, 5);
    EXPECT_EQ(std::make_tuple(o.state(), callback(), push()), std::make_tuple(1, game::address_of::func_8003BC34, 0.0f));
    // Bit 8 stands for talk 9; with both masks set the setup goes to the silent state 1 without a
    // talk.
    stage_masks(0x0100);
    o.set_state(0);
    frames(kNpc, 3);
    EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(1, 0.0f));
}

TEST_F(TalkingNpcsTest, GreetingNpcRepeatsItsMessageUntilProgressBit19LetsItLeave) {
    const auto o = npc(game::address_of::func_8003A274);
    character_away(349.0f);
    frames(kNpc, 2);
    // The push here fills the gap to 353, so 349 gives 4.
    EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(11, 4.0f));
    fakes.pages = {2, 0};
    calls();
    frames(kNpc, 2);
    EXPECT_EQ(calls(), (Calls{"message 24 0 1", "message 24 0 1"}));
    EXPECT_EQ(std::make_tuple(o.state(), recomp::load_u16(rdram, game::kGreetingPage)), std::make_tuple(12, std::uint16_t{0}));
    // Takes the character away from the NPC before it approaches again, this time with the
    // progress bit set.
    character_away(370.0f);
    run(kNpc);
    character_away(300.0f);
    // This is 1 << 19. With it set, the next approach hands over to the exit instead of repeating
    // the message.
    play().set_progress_low(0x00080000);
    run(kNpc);
    EXPECT_EQ(std::make_tuple(callback(), destination(), push()), std::make_tuple(game::address_of::func_80039E90, 1, 0.0f));
}

TEST_F(TalkingNpcsTest, FarewellNpcAlwaysOpensMessage80AndLeavesSuspendingTheCharacter) {
    const auto o = npc(game::address_of::func_8003CF2C);
    character_away(229.0f);
    fakes.pages = {0};
    calls();
    // Setup, opening and the one step that gets page 0, so a single message call is recorded.
    frames(kNpc, 3);
    EXPECT_EQ(calls(), (Calls{"message 80 0 1"}));
    EXPECT_EQ(std::make_tuple(o.state(), recomp::load_u16(rdram, game::kStageProgressBits + 4) & 0x8000),
              std::make_tuple(1, 0x8000));  // the query recorded the meeting
    character_away(170.0f);
    run(kNpc);
    EXPECT_EQ(std::make_tuple(callback(), destination(), play().alternative_start(), push()),
              std::make_tuple(game::address_of::func_80039E90, 13, std::uint16_t{1}, 0.0f));
    EXPECT_NE(object(kCharacter).flags() & game::objects::kSuspended, 0u);
    // Met in this stage before: straight to the exit's wait.
    stage_masks(0x0010);
    // The exit replaced the callback and suspended the character, so both are put back along with
    // the state before the NPC is run again.
    o.set_callback(game::address_of::func_8003CF2C);
    o.set_state(0);
    object(kCharacter).set_flags(0);
    character_away(170.0f);
    run(kNpc);
    // A single frame goes from setup to the wait and pushes as well: 181 - 170 = 11.
    EXPECT_EQ(std::make_tuple(o.state(), push()), std::make_tuple(1, 11.0f));
}

TEST_F(TalkingNpcsTest, ExitsWithoutATalkLeaveNearTheCharacterOrInTheirArea) {
    const auto near = npc(game::address_of::func_8003B180);
    character_away(410.0f);
    // There is no talk, so the NPC settles in state 1 straight away and waits. The distance is
    // strict: 410 keeps it, 409 lets it leave.
    frames(kNpc, 3);
    EXPECT_EQ(near.state(), 1);
    character_away(409.0f);
    run(kNpc);
    EXPECT_EQ(std::make_tuple(callback(), destination(), push()), std::make_tuple(game::address_of::func_80039E90, 5, 0.0f));

    const auto area = npc(game::address_of::func_8003C478);
    // The slot still holds the state of the exit above; 0 makes the new NPC run its own setup.
    area.set_state(0);
    play().set_area(11);
    frames(kNpc, 3);
    EXPECT_EQ(area.state(), 1);
    play().set_area(12);
    run(kNpc);
    EXPECT_EQ(std::make_tuple(callback(), destination()), std::make_tuple(game::address_of::func_80039E90, 9));
    EXPECT_NE(object(kCharacter).flags() & game::objects::kSuspended, 0u);
}

}  // namespace

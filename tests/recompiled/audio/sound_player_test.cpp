// The sound player over synthetic RDRAM: its creation, slots and target, the requests, and the
// handler running a sound through play, decay, stop and end. The voice operations are fakes that
// log what reaches a slot's voice.
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "audio_events.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace sound_player_test {

using game::SoundPlayer;
using game::SoundSlot;
using test::audio::Queued;

// The player, its configuration, the synthesizer and the sound's three records lie at fixed,
// separate addresses, so a pointer found in a field can be compared directly.
constexpr std::uint32_t kPlayer = 0x80400000, kConfig = 0x80400100, kSynth = 0x80401000, kSound = 0x80410000,
                        kEnvelope = 0x80410040, kWaveTable = 0x80410080;

// One call that reached the voice layer, with up to two numbers. The zero defaults let calls
// without numbers, such as a stop, be written with the name alone.
struct Op {
    std::string what;
    std::int32_t a = 0, b = 0;
    bool operator==(const Op&) const = default;
};
std::vector<Op> g_ops;

// Logs the priority from the voice configuration and returns 1, which the player takes as a voice
// granted.
void fake_allocate(std::uint8_t* rdram, RegisterContext* ctx) {
    g_ops.push_back({"allocate", game::VoiceConfig(rdram, recomp::arg_u32(ctx, reg::a2)).priority()});
    recomp::set_result(ctx, 1);
}
// The argument is the wave table's address. It has its top bit set and so is negative here, which
// is why the test casts its expected value the same way.
void fake_start(std::uint8_t*, RegisterContext* ctx) { g_ops.push_back({"start", recomp::arg_s32(ctx, reg::a2)}); }
void fake_pan(std::uint8_t*, RegisterContext* ctx) { g_ops.push_back({"pan", recomp::arg_s32(ctx, reg::a2)}); }
// The volume is cut to 16 bits with its sign, while the ramp time in a3 keeps all 32, as times up
// to 0x7FFFFFFF are passed.
void fake_volume(std::uint8_t*, RegisterContext* ctx) {
    g_ops.push_back({"volume", static_cast<std::int16_t>(recomp::arg_s32(ctx, reg::a2)), recomp::arg_s32(ctx, reg::a3)});
}
// The float arrives as bits in an integer register. It is logged in thousandths, so 0.5 reads as
// 500 and can sit in an integer field.
void fake_pitch(std::uint8_t*, RegisterContext* ctx) {
    g_ops.push_back({"pitch", static_cast<std::int32_t>(1000 * recomp::bits_float(recomp::arg_u32(ctx, reg::a2)))});
}
void fake_effect_mix(std::uint8_t*, RegisterContext* ctx) { g_ops.push_back({"fx", recomp::arg_s32(ctx, reg::a2)}); }
void fake_stop(std::uint8_t*, RegisterContext*) { g_ops.push_back({"stop"}); }
void fake_free(std::uint8_t*, RegisterContext*) { g_ops.push_back({"free"}); }

// Tests drive the player in two ways: through the request functions, which post to its queue, and
// by calling the handler directly with an event put in place.
class SoundPlayerTest : public RdramTest {
protected:
    SoundPlayerTest()
        : overrides{{"func_800913F8", fake_allocate}, {"func_8009D110", fake_start},  {"func_800094C0", fake_pan},
                    {"func_800911E0", fake_volume},   {"func_80091280", fake_pitch},  {"func_80091630", fake_effect_mix},
                    {"func_800910B0", fake_stop},     {"func_80091130", fake_free}} {
        g_ops.clear();
        // Creation finds the synthesizer through this global and registers the player with it, so
        // the word must be set before the player is created.
        recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
        // These three stand in for constants that the game keeps in its own data. The minimum is
        // read as a double and the floor that replaces a lower pitch as a float, so both widths
        // are stored.
        recomp::store_f64(rdram, game::kSoundTimeLimit, 2147483647.0);
        recomp::store_f64(rdram, game::kSoundPitchMinimum, 0.5);
        recomp::store_f32(rdram, game::kSoundPitchFloor, 0.5f);
        // The configuration names this heap as the source of the player's storage, so it has to
        // exist before creation.
        recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, 0x4000);
        const game::SoundPlayerConfig config(rdram, kConfig);
        // Three slots are few enough to fill in a test, and eight events leave room for the six
        // requests that one test queues without handling them.
        config.set_slots(3);
        config.set_events(8);
        config.set_heap(game::kAudioHeap);
        for (std::uint32_t i = 0; i < SoundPlayer::kSize; i++) {
            // The record is filled with a pattern first, so a field that creation forgets to write
            // shows up as 0xA5 bytes instead of a lucky zero.
            recomp::store_u8(rdram, kPlayer + i, 0xA5);
        }
        recomp::call(rdram, &ctx, func_8008EFC4, kPlayer, kConfig);

        const game::Sound sound(rdram, kSound);
        sound.set_envelope(kEnvelope);
        sound.set_wave_table(kWaveTable);
        sound.set_sample_pan(64);
        sound.set_sample_volume(127);
        // The three times and two volumes all differ, so a value in the log tells which stage of
        // the envelope produced it.
        envelope.set_attack_time(10000);
        envelope.set_attack_volume(100);
        envelope.set_decay_time(20000);
        envelope.set_decay_volume(50);
        envelope.set_release_time(30000);
    }
    SoundSlot slot(std::int32_t i) const { return SoundSlot::element(rdram, player.slots(), static_cast<std::uint32_t>(i)); }
    // Returns the slot number, or -1 when no slot could be given.
    std::int16_t allocate(std::uint32_t sound = kSound) {
        return recomp::call<std::int16_t>(rdram, &ctx, func_8008F100, kPlayer, sound);
    }
    void select(std::int32_t i) { recomp::call(rdram, &ctx, func_8008E9D0, kPlayer, i); }
    std::int32_t state() { return recomp::call(rdram, &ctx, func_8008D100, kPlayer); }
    // Runs the handler and returns the time until it is due again. One call can handle several
    // events when they fall at the same time.
    std::int32_t handle() { return recomp::call(rdram, &ctx, _handleEvent, kPlayer); }
    // Makes an event of the slot the one the handler handles next.
    std::int32_t handle(std::int16_t type, std::int32_t i) {
        // Overwrites the event that is already waiting and does not go through the queue. The
        // event that was there is lost, but the value bytes stay as they are, so a test can fill
        // in the value beforehand.
        player.next_event().set_type(type);
        game::SoundEvent(rdram, player.next_event_address()).set_slot(slot(i).address());
        return handle();
    }
    // The event due next has already been taken out of the queue, so it is missing from this list.
    // It is read through next_type().
    std::vector<Queued> queued() { return test::audio::pending(rdram, player.events_address()); }
    std::int16_t next_type() { return player.next_event().type(); }

    test::GameOverrides overrides;
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    SoundPlayer player{rdram, kPlayer};
    game::Envelope envelope{rdram, kEnvelope};
};

TEST_F(SoundPlayerTest, CreationSetsUpSlotsQueueAndTheHousekeepingEvent) {
    EXPECT_EQ(player.slot_count(), 3);
    // Requests made before a slot is selected have to find no target, so creation must not leave
    // slot 0 selected.
    EXPECT_EQ(player.target(), SoundPlayer::kNoTarget);
    EXPECT_EQ(player.frame_time(), 16000);
    EXPECT_EQ(player.synth(), kSynth);
    for (std::int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(slot(i).sound(), 0u);
    }
    EXPECT_EQ(player.node().handler(), 0x8008EA7Cu);
    // The synthesizer calls the handler with the node's client data, which is how the handler gets
    // its player.
    EXPECT_EQ(player.node().client_data(), kPlayer);
    EXPECT_EQ(game::Synthesizer(rdram, kSynth).players(), kPlayer);
    EXPECT_EQ(next_type(), SoundPlayer::kHousekeeping);
    EXPECT_EQ(player.next_delta(), 16000);
    // The first housekeeping event has already moved from the queue into the next-event field.
    EXPECT_TRUE(queued().empty());

    // The handler keeps itself due once a frame time, and never returns 0.
    const std::int32_t before = player.current_time();
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(next_type(), SoundPlayer::kHousekeeping);
    // The clock advances by the delay of the event just handled, 16000.
    EXPECT_EQ(player.current_time(), before + 16000);
}

TEST_F(SoundPlayerTest, SlotsHoldOneSoundAndFreeOnlyWhenStopped) {
    EXPECT_EQ(allocate(), 0);
    EXPECT_EQ(slot(0).volume(), 0x7FFF);
    EXPECT_EQ(slot(0).priority(), 5);
    EXPECT_EQ(slot(0).pan(), 64);
    EXPECT_EQ(slot(0).pitch(), 1.0f);
    // Changed between two allocations to show that a slot takes its volume from the sound when it
    // is allocated.
    game::Sound(rdram, kSound).set_sample_volume(100);
    EXPECT_EQ(allocate(), 1);
    // The sample volume of 0 to 127 is scaled to 16 bits with integer division: 100 * 32767 / 127
    // gives 25800.
    EXPECT_EQ(slot(1).volume(), 100 * 0x7FFF / 127);
    EXPECT_EQ(allocate(), 2);
    // All three slots hold a sound, so the fourth request fails and takes nothing from the others.
    EXPECT_EQ(allocate(), -1);
    EXPECT_EQ(allocate(0x1FA225A8), -1);  // a damaged sound word
    EXPECT_EQ(allocate(0), -1);           // no sound

    select(1);
    // The state is written directly. No event is handled here, so the player itself would leave
    // the slot stopped.
    slot(1).set_state(SoundSlot::kPlaying);
    EXPECT_EQ(state(), SoundSlot::kPlaying);
    // A playing slot must keep its sound, as its voice is still using it. The call changes
    // nothing.
    recomp::call(rdram, &ctx, func_8008F320, kPlayer, 1);
    EXPECT_NE(slot(1).sound(), 0u);
    slot(1).set_state(SoundSlot::kStopped);
    recomp::call(rdram, &ctx, func_8008F320, kPlayer, 1);
    EXPECT_EQ(slot(1).sound(), 0u);
    // Freeing also drops the selection, so a later request cannot reach a slot that has no sound.
    EXPECT_EQ(player.target(), SoundPlayer::kNoTarget);
    // The freed slot is found again, although slots 0 and 2 are still taken.
    EXPECT_EQ(allocate(), 1);
}

TEST_F(SoundPlayerTest, RequestsAddressTheTargetSlot) {
    allocate();
    // No target yet (or one past the slots): nothing is posted and the state reads stopped.
    for (const std::int32_t target : {-1, 3}) {
        // 3 is the first number past the last slot, 2. Both targets have to be caught before they
        // are turned into a slot's address.
        select(target);
        EXPECT_EQ(state(), SoundSlot::kStopped);
        recomp::call(rdram, &ctx, func_8008F370, kPlayer);
        recomp::call(rdram, &ctx, func_8008D120, kPlayer);
        recomp::call(rdram, &ctx, func_8008F2C0, kPlayer, 0x100);
        EXPECT_TRUE(queued().empty());
    }
    select(0);
    recomp::call(rdram, &ctx, func_8008F370, kPlayer);
    recomp::call(rdram, &ctx, func_8008F260, kPlayer, 0x120);
    recomp::call(rdram, &ctx, func_8008F2C0, kPlayer, 0x1234);
    recomp::call(rdram, &ctx, func_8008F200, kPlayer, 0.75f);
    recomp::call(rdram, &ctx, func_8008F1A0, kPlayer, 9);
    recomp::call(rdram, &ctx, func_8008D120, kPlayer);
    // Nothing has handled the queued play yet, so the test marks the slot as playing to reach the
    // refusal.
    slot(0).set_state(SoundSlot::kPlaying);
    recomp::call(rdram, &ctx, func_8008F370, kPlayer);  // already playing: no play
    const std::uint32_t s = slot(0).address();
    // All six are posted with no delay and keep the order in which they were requested. One play
    // appears, although two were asked for.
    EXPECT_EQ(queued(), (std::vector<Queued>{{SoundPlayer::kPlay, s, 0},
                                            {SoundPlayer::kPan, s, 0},
                                            {SoundPlayer::kVolume, s, 0},
                                            {SoundPlayer::kPitch, s, 0},
                                            {SoundPlayer::kEffectMix, s, 0},
                                            {SoundPlayer::kStop, s, 0}}));
    // The queue summary carries no values, so the list is walked by hand from its first item.
    std::uint32_t at = game::EventQueue(rdram, player.events_address()).events();
    // Returns the address of the current event's value and steps to the next item, so each call
    // moves one event along.
    auto value = [&] {
        const std::uint32_t v = game::SoundEvent(rdram, at + game::EventListItem::kEvent).value_address();
        at = game::EventListItem(rdram, at).next();
        return v;
    };
    // Steps over the play, which has no value to check.
    value();
    // Pan is stored as one byte, so 0x120 loses its upper part and becomes 0x20. Volume is stored
    // in 16 bits and pitch as a float.
    EXPECT_EQ(recomp::load_u8(rdram, value()), 0x20);
    EXPECT_EQ(recomp::load_s16(rdram, value()), 0x1234);
    EXPECT_EQ(recomp::load_f32(rdram, value()), 0.75f);
    EXPECT_EQ(recomp::load_u8(rdram, value()), 9);
}

TEST_F(SoundPlayerTest, ASoundRunsThroughItsEnvelope) {
    allocate();
    slot(0).set_fx_mix(7);
    // Playing starts the voice at once and posts the decay for the end of the attack, so the
    // handler is due again after 10000.
    EXPECT_EQ(handle(SoundPlayer::kPlay, 0), 10000);
    EXPECT_EQ(slot(0).state(), SoundSlot::kPlaying);
    // The voice is allocated before anything is set on it. Its first volume is the slot's volume
    // scaled by the envelope, 32767 * 100 / 127 = 25800, reached over the attack time.
    EXPECT_EQ(g_ops, (std::vector<Op>{{"allocate", 5},
                                      {"start", static_cast<std::int32_t>(kWaveTable)},
                                      {"pan", 64},
                                      {"volume", 0x7FFF * 100 / 127, 10000},
                                      {"pitch", 1000},
                                      {"fx", 7}}));
    EXPECT_EQ(next_type(), SoundPlayer::kDecay);

    g_ops.clear();
    EXPECT_EQ(handle(), 20000);  // the decay, then the stop it posts
    // The decay ramps towards 32767 * 50 / 127 = 12900 over 20000, the same time after which the
    // stop is due.
    EXPECT_EQ(g_ops, (std::vector<Op>{{"volume", 0x7FFF * 50 / 127, 20000}}));
    EXPECT_EQ(next_type(), SoundPlayer::kStop);

    g_ops.clear();
    EXPECT_EQ(handle(), 30000);
    // A stop does not cut the voice. It ramps it down to 0 over the release time, and the end
    // event takes the voice away afterwards.
    EXPECT_EQ(g_ops, (std::vector<Op>{{"volume", 0, 30000}}));
    EXPECT_EQ(slot(0).state(), SoundSlot::kStopping);
    EXPECT_EQ(next_type(), SoundPlayer::kEnd);

    g_ops.clear();
    EXPECT_EQ(handle(), 16000);  // the queue is empty: housekeeping
    // The voice is stopped before it is freed, and after that the slot counts as stopped and may
    // be played or freed.
    EXPECT_EQ(g_ops, (std::vector<Op>{{"stop"}, {"free"}}));
    EXPECT_EQ(slot(0).state(), SoundSlot::kStopped);

    // Play again on a playing or stopping slot does nothing.
    for (const std::int32_t s : {SoundSlot::kPlaying, SoundSlot::kStopping}) {
        g_ops.clear();
        slot(0).set_state(s);
        handle(SoundPlayer::kPlay, 0);
        // A second play would otherwise allocate another voice and lose the one the slot still
        // holds.
        EXPECT_TRUE(g_ops.empty());
    }
}

TEST_F(SoundPlayerTest, AStopDuringTheAttackEndsTheSoundAndItsDecay) {
    allocate();
    // Shorter than the attack of 10000, so the sound's end comes due before its decay does.
    envelope.set_release_time(5000);
    select(0);
    recomp::call(rdram, &ctx, func_8008D120, kPlayer);  // queued behind the play
    // The queued stop is due at the same moment as the play, so both are handled in this call. The
    // wait returned is the release of 5000, not the attack.
    EXPECT_EQ(handle(SoundPlayer::kPlay, 0), 5000);
    EXPECT_EQ(slot(0).state(), SoundSlot::kStopping);
    EXPECT_EQ(next_type(), SoundPlayer::kEnd);
    // Queue times are relative. The decay was due after 10000 and the end takes the first 5000,
    // which leaves 5000 behind it.
    EXPECT_EQ(queued(), (std::vector<Queued>{{SoundPlayer::kDecay, slot(0).address(), 5000}}));
    EXPECT_EQ(handle(), 16000);  // the end drops the decay
    EXPECT_EQ(slot(0).state(), SoundSlot::kStopped);
    // A decay left in the queue could later act on a slot that has been given a new sound.
    EXPECT_TRUE(queued().empty());

    // A release of 0 ends the sound in the same call.
    envelope.set_release_time(0);
    handle(SoundPlayer::kPlay, 0);
    g_ops.clear();
    handle(SoundPlayer::kStop, 0);
    // Fade, stop and free all happen in one call, because an end with no delay is handled before
    // the handler returns.
    EXPECT_EQ(g_ops, (std::vector<Op>{{"volume", 0, 0}, {"stop"}, {"free"}}));
    EXPECT_EQ(slot(0).state(), SoundSlot::kStopped);

    // A sound that holds never posts its stop.
    envelope.set_decay_time(game::Envelope::kHold);
    handle(SoundPlayer::kPlay, 0);
    g_ops.clear();
    handle(SoundPlayer::kDecay, 0);
    // With a held envelope the decay event makes no volume change, and the slot goes on playing.
    EXPECT_TRUE(g_ops.empty());
    EXPECT_EQ(slot(0).state(), SoundSlot::kPlaying);
}

TEST_F(SoundPlayerTest, SettingsReachOnlyAPlayingSlotAndLowPitchesAreRaised) {
    allocate();
    // Writes a value into the waiting event and then handles it with the given type, which goes
    // past the request functions and their queue.
    auto set = [&](std::int16_t type, auto value) {
        const std::uint32_t v = game::SoundEvent(rdram, player.next_event_address()).value_address();
        // The argument's own type decides how many bytes are written. Callers must spell the type
        // out, since a plain int would fall through to the byte store.
        if constexpr (std::is_same_v<decltype(value), float>) {
            recomp::store_f32(rdram, v, value);
        } else if constexpr (std::is_same_v<decltype(value), std::int16_t>) {
            recomp::store_s16(rdram, v, value);
        } else {
            recomp::store_u8(rdram, v, value);
        }
        handle(type, 0);
    };
    set(SoundPlayer::kPan, std::uint8_t{127});
    set(SoundPlayer::kVolume, std::int16_t{127 * 100});
    set(SoundPlayer::kPitch, 0.25f);
    set(SoundPlayer::kEffectMix, std::uint8_t{40});
    // No voice exists yet, so the four settings are kept in the slot and nothing is sent on.
    EXPECT_TRUE(g_ops.empty());
    EXPECT_EQ(slot(0).pan(), 127);
    EXPECT_EQ(slot(0).volume(), 12700);
    EXPECT_EQ(slot(0).pitch(), 0.5f);  // below the game's minimum: its floor
    EXPECT_EQ(slot(0).fx_mix(), 40);

    // Times stretch by the pitch: the decay comes after 10000 / 0.5.
    EXPECT_EQ(handle(SoundPlayer::kPlay, 0), 20000);
    g_ops.clear();
    // The sample's pan and the slot's pan are now both at the top of the range, and the combined
    // pan still has to come out as 127.
    game::Sound(rdram, kSound).set_sample_pan(127);
    set(SoundPlayer::kPan, std::uint8_t{127});
    set(SoundPlayer::kVolume, std::int16_t{127 * 100});
    set(SoundPlayer::kPitch, 2.0f);
    set(SoundPlayer::kEffectMix, std::uint8_t{200});
    // On a playing slot the same settings go straight to the voice. The volume is scaled by the
    // decay level, 12700 * 50 / 127 = 5000, and ramps over 1000. An effect mix of 200 must stay
    // unsigned, as a signed byte would make it -56.
    EXPECT_EQ(g_ops, (std::vector<Op>{{"pan", 127}, {"volume", 100 * 50, 1000}, {"pitch", 2000}, {"fx", 200}}));

    // A stretched time past the game's limit is posted as the end of the queue.
    recomp::store_f64(rdram, game::kSoundTimeLimit, 1000.0);
    // Play is accepted on a stopped slot, so the state is set back by hand.
    slot(0).set_state(SoundSlot::kStopped);
    g_ops.clear();
    handle(SoundPlayer::kPlay, 0);
    // Starting the sound makes six calls, so the decay's ramp is the seventh. The assertion guards
    // the index used below.
    ASSERT_GT(g_ops.size(), 6u);
    // At pitch 2.0 the decay of 20000 becomes 10000, which is over the limit of 1000 set above, so
    // the ramp time is replaced by the largest value.
    EXPECT_EQ(g_ops[6], (Op{"volume", 100 * 50, 0x7FFFFFFF}));  // the decay's ramp
}

}  // namespace sound_player_test
}  // namespace

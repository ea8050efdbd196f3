// The synthesizer's voice operations over synthetic RDRAM: picking and taking over physical
// voices, releasing them and the updates every change sends. The update allocator, the time
// conversion and the physical-voice release are fakes; the update unit's parameter routine is
// one of the test's, mapped at an address of its own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recomp/sections.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace voice_operations_test {

using game::PhysicalVoice;
using game::Synthesizer;
using game::SynthVoice;
using game::VoiceUpdate;

// Runs the game's voice routines on records at fixed, non-overlapping RDRAM addresses and checks
// the lists, the voice fields and the updates that result. A routine takes an update record from
// the fake allocator, fills it and passes it to the unit's handler, where fake_unit copies it into
// g_sent for the test to compare. The fakes share their state through globals, so the fixture must
// empty those and refill the update pool before each test. Times start from kParameterSamples,
// 4096, plus the physical voice's steal offset.
constexpr std::uint32_t kSynth = 0x80400000, kPhysical = 0x80401000, kPhysicalSize = 0xDC;
constexpr std::uint32_t kVoices = 0x80402000, kConfig = 0x80403000, kUnit = 0x80403100;
constexpr std::uint32_t kUpdates = 0x80404000, kUnitHandler = 0x80510000;  // a routine of the test
constexpr std::int32_t kParameterSamples = 4096;

// What the update unit received: the update's fields when it arrived.
struct Sent {
    std::int16_t type;
    std::int32_t time;
    // Raw 32 bits whatever the update type: a pitch arrives as float bits, a signed volume as its
    // two's complement, a wave table or physical voice as its address.
    std::uint32_t value;
    std::int32_t ramp;
    bool operator==(const Sent&) const = default;
};
std::vector<Sent> g_sent;
std::vector<std::uint32_t> g_free_updates, g_released;
// Runs parallel to g_sent: the same index is the same update, so a test can go back to the record
// for fields Sent does not copy.
std::vector<std::uint32_t> g_sent_updates;  // their addresses

// Hands out the last address first and returns 0 once the pool is empty. Nothing sent goes back
// into the pool, so a test has eight updates unless it adds one itself, and the records already
// sent stay readable.
void fake_take_update(std::uint8_t*, RegisterContext* ctx) {
    std::uint32_t update = 0;
    if (!g_free_updates.empty()) {
        update = g_free_updates.back();
        g_free_updates.pop_back();
    }
    recomp::set_result(ctx, update);
}
// A hundred microseconds a sample, to keep the arithmetic readable.
void fake_to_samples(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, recomp::arg_s32(ctx, reg::a1) / 100); }
// Only records the address: the physical voice stays on whichever list it was on.
void fake_release(std::uint8_t*, RegisterContext* ctx) {
    EXPECT_EQ(recomp::arg_u32(ctx, reg::a0), kSynth);
    g_released.push_back(recomp::arg_u32(ctx, reg::a1));
}
// The update's address comes in a2. Its fields are copied on arrival, so later writes to the
// record cannot change what a test compares.
void fake_unit(std::uint8_t* rdram, RegisterContext* ctx) {
    EXPECT_EQ(recomp::arg_u32(ctx, reg::a0), kUnit);
    EXPECT_EQ(recomp::arg_s32(ctx, reg::a1), game::SynthUnit::kAddUpdate);
    const VoiceUpdate update(rdram, recomp::arg_u32(ctx, reg::a2));
    g_sent.push_back({update.type(), update.time(), update.value(), update.ramp()});
    g_sent_updates.push_back(update.address());
}

class VoiceOperationsTest : public RdramTest {
protected:
    VoiceOperationsTest()
        : overrides{{"func_8008D5E0", fake_take_update},
                    {"func_8008D4D8", fake_to_samples},
                    {"func_8008D530", fake_release}} {
        // The handler is reached by its address, so it must be in the function map before any
        // voice operation sends an update.
        recomp::reset_function_map();
        recomp::map_function_at_vram(static_cast<std::int32_t>(kUnitHandler), fake_unit);
        g_sent.clear();
        g_sent_updates.clear();
        g_released.clear();
        g_free_updates.clear();
        for (std::uint32_t i = 0; i < 8; i++) {
            g_free_updates.push_back(kUpdates + VoiceUpdate::kSize * i);
        }
        synth.set_parameter_samples(kParameterSamples);
        game::SynthUnit(rdram, kUnit).set_parameter(kUnitHandler);
        for (std::uint32_t i = 0; i < 4; i++) {
            physical(i).set_update_unit(kUnit);
        }
    }
    // The function map outlives the fixture; resetting it keeps fake_unit from staying mapped for
    // later tests.
    ~VoiceOperationsTest() override { recomp::reset_function_map(); }
    PhysicalVoice physical(std::uint32_t i) const { return PhysicalVoice(rdram, kPhysical + kPhysicalSize * i); }
    SynthVoice voice(std::uint32_t i) const { return SynthVoice::element(rdram, kVoices, i); }
    // Uses the game's own link routine, so the lists have the form the allocator expects.
    void link(std::uint32_t list, std::uint32_t i) {
        recomp::call(rdram, &ctx, func_8008D300, physical(i).address(), list);
    }
    // Voice i gets physical voice p on the allocated list, owned at a priority.
    void own(std::uint32_t i, std::uint32_t p, std::int16_t priority) {
        link(synth.allocated_voices_address(), p);
        // Ownership is held on both sides: the physical voice names its owner and the voice names
        // its physical voice. The two must agree.
        physical(p).set_owner(voice(i).address());
        physical(p).set_steal_offset(0);
        voice(i).set_physical_voice(physical(p).address());
        voice(i).set_priority(priority);
    }
    // Returns the game's result: 1 when the voice got a physical voice, 0 when none could be had.
    // The one config record is rewritten on every call.
    std::int32_t allocate(std::uint32_t i, std::int16_t priority) {
        const game::VoiceConfig config(rdram, kConfig);
        config.set_priority(priority);
        config.set_effect_bus(1);
        config.set_unity_pitch(1);
        return recomp::call(rdram, &ctx, func_800913F8, kSynth, voice(i).address(), kConfig);
    }
    std::vector<std::uint32_t> list(const game::ListNode& head) const {
        std::vector<std::uint32_t> out;
        // The limit of eight ends the walk if broken links form a loop; only four physical voices
        // exist.
        for (std::uint32_t at = head.next(); at != 0 && out.size() < 8; at = game::ListNode(rdram, at).next()) {
            out.push_back(at);
        }
        return out;
    }

    test::GameOverrides overrides;
    Synthesizer synth{rdram, kSynth};
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(VoiceOperationsTest, AllocationTakesAReleasedVoiceBeforeAFreeOne) {
    link(synth.free_voices_address(), 0);
    link(synth.released_voices_address(), 1);
    // Stale values that allocation has to clear: both fields are checked for zero below.
    voice(0).set_wave_table(0x1234);
    voice(0).set_state(3);

    EXPECT_EQ(allocate(0, 7), 1);
    EXPECT_EQ(voice(0).physical_voice(), physical(1).address());
    EXPECT_EQ(voice(0).priority(), 7);
    EXPECT_EQ(voice(0).effect_bus(), 1);
    EXPECT_EQ(voice(0).unity_pitch(), 1);
    EXPECT_EQ(voice(0).wave_table(), 0u);
    EXPECT_EQ(voice(0).state(), 0);
    EXPECT_EQ(physical(1).owner(), voice(0).address());
    EXPECT_EQ(physical(1).steal_offset(), 0);

    EXPECT_EQ(allocate(1, 7), 1);
    EXPECT_EQ(voice(1).physical_voice(), physical(0).address());
    EXPECT_TRUE(list(synth.free_voices()).empty());
    EXPECT_TRUE(list(synth.released_voices()).empty());
    // Physical voice 1 was allocated first, but each new one is linked at the front, so 0 now
    // leads.
    EXPECT_EQ(list(synth.allocated_voices()), (std::vector<std::uint32_t>{physical(0).address(), physical(1).address()}));
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(VoiceOperationsTest, ATakeOverFadesAndStopsTheLowestOwnerNearestTheEnd) {
    // own() links each voice at the front, so the allocated list runs 2, 1, 0.
    for (std::uint32_t i = 0; i < 3; i++) {
        own(i, i, 5);
    }
    EXPECT_EQ(allocate(3, 4), 0);  // every owner outranks it
    EXPECT_EQ(voice(3).physical_voice(), 0u);

    // An equal priority is enough to take over. All three owners are at 5, and the tie goes to
    // physical voice 0, the last on the list.
    EXPECT_EQ(allocate(3, 5), 1);
    EXPECT_EQ(voice(3).physical_voice(), physical(0).address());
    EXPECT_EQ(physical(0).owner(), voice(3).address());
    EXPECT_EQ(physical(0).steal_offset(), 512);
    EXPECT_EQ(voice(0).physical_voice(), 0u);
    // The fade to volume 0 starts at 4096 with a ramp of 448 and so ends at 4544; the stop follows
    // at 4608, which is the new steal offset of 512 past the start.
    EXPECT_EQ(g_sent, (std::vector<Sent>{{VoiceUpdate::kSetVolume, kParameterSamples, 0, 448},
                                         {VoiceUpdate::kStop, kParameterSamples + 512, 0, 0}}));

    // The old owner's changes now do nothing; the new owner's come after the take-over.
    g_sent.clear();
    recomp::call(rdram, &ctx, func_800911E0, kSynth, voice(0).address(), 0x4000, 1000);
    EXPECT_TRUE(g_sent.empty());
    recomp::call(rdram, &ctx, func_800910B0, kSynth, voice(3).address());
    EXPECT_EQ(g_sent, (std::vector<Sent>{{VoiceUpdate::kStop, kParameterSamples + 512, 0, 0}}));

    // A voice under take-over is not picked again; the lower of the others is.
    voice(1).set_priority(3);
    EXPECT_EQ(allocate(0, 5), 1);
    EXPECT_EQ(voice(0).physical_voice(), physical(1).address());
}

TEST_F(VoiceOperationsTest, ATakeOverWithoutFreeUpdatesStillHappens) {
    own(0, 0, 2);
    g_free_updates.clear();
    // With no update to be had, the fade and the stop are dropped, but ownership still changes
    // hands.
    EXPECT_EQ(allocate(1, 2), 1);
    EXPECT_EQ(voice(1).physical_voice(), physical(0).address());
    EXPECT_EQ(voice(0).physical_voice(), 0u);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(VoiceOperationsTest, ReleasingWaitsForATakeOverToEnd) {
    own(0, 0, 5);
    recomp::call(rdram, &ctx, func_80091130, kSynth, voice(0).address());
    // With a steal offset of 0 the physical voice is released at once, without an update.
    EXPECT_EQ(g_released, (std::vector<std::uint32_t>{physical(0).address()}));
    EXPECT_EQ(voice(0).physical_voice(), 0u);
    recomp::call(rdram, &ctx, func_80091130, kSynth, voice(0).address());  // nothing held: nothing
    EXPECT_EQ(g_released.size(), 1u);

    own(1, 1, 5);
    physical(1).set_steal_offset(512);
    g_free_updates.clear();
    recomp::call(rdram, &ctx, func_80091130, kSynth, voice(1).address());
    EXPECT_EQ(voice(1).physical_voice(), physical(1).address());  // no update: the voice keeps it
    g_free_updates.push_back(kUpdates);
    recomp::call(rdram, &ctx, func_80091130, kSynth, voice(1).address());
    // With an offset of 512 the release becomes an update due at 4608 that carries the physical
    // voice's address; the direct release is not called again.
    EXPECT_EQ(g_sent, (std::vector<Sent>{{VoiceUpdate::kFreeVoice, kParameterSamples + 512, physical(1).address(), 0}}));
    EXPECT_EQ(voice(1).physical_voice(), 0u);
    EXPECT_EQ(g_released.size(), 1u);
}

TEST_F(VoiceOperationsTest, EveryChangeIsAnUpdateDueAfterTheVoicesOffset) {
    own(0, 0, 5);
    physical(0).set_steal_offset(512);
    voice(0).set_unity_pitch(1);
    const std::uint32_t v = voice(0).address();
    recomp::call(rdram, &ctx, func_80091280, kSynth, v, 1.5f);
    recomp::call(rdram, &ctx, func_800911E0, kSynth, v, -2, 3200);
    recomp::call(rdram, &ctx, func_80091630, kSynth, v, 200);
    recomp::call(rdram, &ctx, func_8009D110, kSynth, v, 0x80250000u);
    recomp::call(rdram, &ctx, func_800910B0, kSynth, v);
    constexpr std::int32_t due = kParameterSamples + 512;
    // Every time is 4096 + 512 = 4608. The volume -2 is sign-extended to 0xFFFFFFFE, and 3200
    // microseconds become a ramp of 32 samples.
    EXPECT_EQ(g_sent, (std::vector<Sent>{{VoiceUpdate::kSetPitch, due, recomp::float_bits(1.5f), 0},
                                         {VoiceUpdate::kSetVolume, due, 0xFFFFFFFEu, 32},
                                         {VoiceUpdate::kSetEffectMix, due, 200, 0},
                                         {VoiceUpdate::kStart, due, 0x80250000u, 0},
                                         {VoiceUpdate::kStop, due, 0, 0}}));
    EXPECT_EQ(VoiceUpdate(rdram, g_sent_updates.at(3)).unity_pitch(), 1);  // the start

    {
        // Eight arguments: four go in registers and the other four on the stack at 0x10 to 0x1C,
        // just filling the 0x20 bytes reserved. The block's end gives the space back.
        recomp::Frame frame(&ctx, 0x20);
        recomp::call(rdram, &ctx, func_80091540, kSynth, v, 0x80250000u, 0.75f, 0x1234, 0x70, 0x21, 6400);
    }
    // This update has its own layout, so its parameters are read through StartUpdate, not from the
    // fields in Sent.
    const game::StartUpdate start(rdram, g_sent_updates.back());
    EXPECT_EQ(g_sent.back().type, VoiceUpdate::kStartWithParameters);
    EXPECT_EQ(g_sent.back().time, due);
    EXPECT_EQ(VoiceUpdate(rdram, start.address()).unity_pitch(), 1);
    EXPECT_EQ(start.pitch(), 0.75f);
    EXPECT_EQ(start.volume(), 0x1234);
    EXPECT_EQ(start.pan(), 0x70);
    EXPECT_EQ(start.effect_mix(), 0x21);
    EXPECT_EQ(start.ramp(), 64);
    EXPECT_EQ(start.wave_table(), 0x80250000u);

    recomp::call(rdram, &ctx, func_8009D7C0, kSynth, v, 0);
    EXPECT_EQ(voice(0).priority(), 0);

    // A voice without a physical voice takes no update at all.
    g_sent.clear();
    // An empty g_sent alone would miss an update taken and then dropped; the unchanged pool size
    // rules that out.
    const std::size_t free_before = g_free_updates.size();
    recomp::call(rdram, &ctx, func_80091280, kSynth, voice(2).address(), 2.0f);
    recomp::call(rdram, &ctx, func_80091630, kSynth, voice(2).address(), 1);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(g_free_updates.size(), free_before);
}

}  // namespace voice_operations_test
}  // namespace

// Game-built lists that loop or lead out of memory: the audio functions that walk them end, and
// say once which list was damaged. Each case damages a list of its own kind, since every list is
// reported once per process.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

constexpr std::uint32_t kRecords = 0x80400000;  // the damaged records, 0x100 apart
constexpr std::uint32_t kOutside = 0x80FFFFF0;  // past the console's 8 MiB

std::uint32_t record(std::uint32_t n) { return kRecords + 0x100 * n; }

struct DamagedList {
    const char* name;
    // Damages a list in RDRAM and calls the function that walks it; returns its result.
    std::function<std::uint32_t(std::uint8_t*, RegisterContext*)> walk;
    std::uint32_t result;
    const char* report;
};

class DamagedLists : public RdramTest, public ::testing::WithParamInterface<DamagedList> {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_P(DamagedLists, EndTheWalkAndAreReportedOnce) {
    const DamagedList& c = GetParam();
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.walk(rdram, &ctx), c.result);
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.rfind(c.report, 0), 0u) << first;
    EXPECT_NE(first.find("the rest is not walked"), std::string::npos) << first;
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.walk(rdram, &ctx), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DamagedLists,
    ::testing::Values(
        // Two queued events that lead to each other; none is of the type dropped.
        DamagedList{"event_queue_loop",
                    [](std::uint8_t* rdram, RegisterContext* ctx) {
                        const game::EventQueue queue(rdram, record(0));
                        queue.set_events(record(1));
                        game::EventListItem(rdram, record(1)).set_next(record(2));
                        game::EventListItem(rdram, record(2)).set_next(record(1));
                        game::EventListItem(rdram, record(1)).set_type(1);
                        game::EventListItem(rdram, record(2)).set_type(1);
                        recomp::call(rdram, ctx, func_80090D20, queue.address(), 77);
                        return queue.events();
                    },
                    record(1), "A player's event queue is longer than"},
        // Two sounding notes that lead to each other; neither plays the key looked for.
        DamagedList{"note_list_loop",
                    [](std::uint8_t* rdram, RegisterContext* ctx) {
                        const game::SequencePlayer player(rdram, record(0));
                        player.set_first_voice(record(1));
                        game::VoiceState(rdram, record(1)).set_next(record(2));
                        game::VoiceState(rdram, record(2)).set_next(record(1));
                        return recomp::call<std::uint32_t>(rdram, ctx, func_8008F9FC, player.address(), 60, 0);
                    },
                    0u, "A sequence player's note list is longer than"},
        // A released voice without a back link: taking it off the list leaves it the first.
        DamagedList{"released_voice_stays",
                    [](std::uint8_t* rdram, RegisterContext* ctx) {
                        const game::Synthesizer synth(rdram, record(0));
                        synth.released_voices().set_next(record(1));
                        game::ListNode(rdram, record(1)).set_next(0);
                        game::ListNode(rdram, record(1)).set_prev(0);
                        recomp::call(rdram, ctx, func_8008D568, synth.address());
                        return synth.released_voices().next();
                    },
                    record(1), "The synthesizer's released voices is longer than"},
        // A sample buffer in use whose next link leaves memory; it was used this frame, so it stays.
        DamagedList{"sample_buffer_outside",
                    [](std::uint8_t* rdram, RegisterContext* ctx) {
                        const game::SampleDmaState state(rdram, game::kSampleDmaState);
                        state.set_first_used(record(1));
                        game::SampleDmaBuffer(rdram, record(1)).set_next(kOutside);
                        game::SampleDmaBuffer(rdram, record(1)).set_last_used(5);
                        recomp::store_u32(rdram, game::kAudioFrameCounter, 5);
                        recomp::store_s32(rdram, game::kSampleDmasThisFrame, 0);
                        recomp::call(rdram, ctx, func_800072A0);
                        return state.first_used();
                    },
                    record(1), "The sample buffers in use leads to 0x80FFFFF0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The audio manager over synthetic RDRAM: its creation and frame sizes, the audio thread's loop,
// the frame handler's samples per frame and task, and the sample DMA service. The audio output,
// thread creation and the synthesizer are fakes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scheduler_messages.hpp"
#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_code.hpp"
#include "recomp/sections.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk/sdk_tables.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

using game::AudioFrameInfo;
using game::AudioManager;
using game::SampleDmaBuffer;
using game::SampleDmaState;

constexpr std::uint32_t kHeapMemory = 0x80400000;
constexpr std::uint32_t kManagerConfig = 0x80300000;
constexpr std::uint32_t kCommandQueue = 0x80310000;

// What the fakes below answer and what they record. The answers (queued_bytes, commands) are set
// by a test before it calls the frame handler; the rest is read afterwards. The fixture's
// constructor replaces the whole object, so nothing carries over between tests.
struct Fakes {
    std::vector<std::uint32_t> thread_args;
    bool thread_started = false;
    std::uint32_t queued_bytes = 0;                  // what osAiGetLength reports
    // Address and byte length of each buffer handed to the audio interface, in call order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> next_buffers;
    std::int32_t commands = 3;                       // what the frame builder writes
    std::vector<std::int32_t> built_samples;
    std::vector<std::uint32_t> built_lists;
};
Fakes g;

// osCreateThread takes six arguments: thread, id, entry point and entry argument in registers,
// then stack pointer and priority on the stack at 0x10 and 0x14.
void fake_create_thread(std::uint8_t* rdram, RegisterContext* ctx) {
    g.thread_args = {recomp::arg_u32(ctx, reg::a0), recomp::arg_u32(ctx, reg::a1), recomp::arg_u32(ctx, reg::a2),
                     recomp::arg_u32(ctx, reg::a3), recomp::stack_word(rdram, ctx, 0x10),
                     recomp::stack_word(rdram, ctx, 0x14)};
}
void fake_start_thread(std::uint8_t*, RegisterContext*) { g.thread_started = true; }
// The real call returns the rate the hardware can reach, which may differ from the one asked for.
// Echoing the request keeps the expected frame sizes plain arithmetic on the rate.
void fake_set_frequency(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, recomp::arg_u32(ctx, reg::a0)); }
void fake_get_length(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, g.queued_bytes); }
void fake_next_buffer(std::uint8_t*, RegisterContext* ctx) {
    g.next_buffers.emplace_back(recomp::arg_u32(ctx, reg::a0), recomp::arg_u32(ctx, reg::a1));
    recomp::set_result(ctx, 0);
}
// Takes the place of the synthesizer's list builder: it stores the command count through the
// second argument, takes the sample count as the fourth, and returns the end of the list it was
// given.
void fake_build_frame(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t list = recomp::arg_u32(ctx, reg::a0);
    recomp::store_s32(rdram, recomp::arg_u32(ctx, reg::a1), g.commands);
    g.built_lists.push_back(list);
    g.built_samples.push_back(recomp::arg_s32(ctx, reg::a3));
    recomp::set_result(ctx, list + 8 * static_cast<std::uint32_t>(g.commands) + 3);  // an end off the grid
}
std::vector<std::pair<std::uint32_t, std::uint32_t>> g_sent;
// Succeeds for the blocking flag, 1, and fails for others, so a handler that sent without blocking
// would get an error back.
void fake_send(std::uint8_t*, RegisterContext* ctx) {
    g_sent.emplace_back(recomp::arg_u32(ctx, reg::a0), recomp::arg_u32(ctx, reg::a1));
    recomp::set_result(ctx, recomp::arg_s32(ctx, reg::a2) == 1 ? 0 : -1);
}
// Used for the synthesizer's creation, so the library's init still runs and stores its globals
// pointer without building a synthesizer.
void noop(std::uint8_t*, RegisterContext*) {}

class AudioManagerTest : public RdramTest {
protected:
    AudioManagerTest()
        : overrides{{"osCreateThread_recomp", fake_create_thread}, {"osStartThread_recomp", fake_start_thread},
                    {"osAiSetFrequency_recomp", fake_set_frequency}, {"osAiGetLength_recomp", fake_get_length},
                    {"osAiSetNextBuffer_recomp", fake_next_buffer}, {"func_8008D618", fake_build_frame},
                    {"func_8008D8B0", noop}} {
        // Host messages and g both live outside the fixture, so they are cleared before each test;
        // the destructor discards messages once more for whatever runs next.
        g = Fakes{};
        n64os::discard_host_messages();
        // The game keeps a pointer to the scheduler's queue in this word, and the frame handler
        // sends its tasks to the queue it finds there.
        recomp::store_u32(rdram, game::kSchedulerCommandQueue, kCommandQueue);
    }
    ~AudioManagerTest() override { n64os::discard_host_messages(); }

    void create(std::int32_t rate, std::uint32_t frames_per_field, std::uint32_t heap_bytes = 200000) {
        // The heap has to be set up first, since the manager takes its buffers, lists and frame
        // records from it. kHeapMemory is 16-byte aligned already, so the first block starts
        // exactly there.
        recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, kHeapMemory, heap_bytes);
        const game::SynthConfig config(rdram, game::kSynthConfig);
        config.set_heap(game::kAudioHeap);
        const game::AudioManagerConfig request(rdram, kManagerConfig);
        request.set_output_rate(rate);
        request.set_frames_per_field(frames_per_field);
        request.set_list_capacity(4096);
        recomp::call(rdram, &ctx, func_80006AA0, game::kSynthConfig.address, 90, kManagerConfig);
    }
    std::int32_t frame_size() const { return recomp::load_s32(rdram, game::kAudioFrameSize); }
    std::uint32_t frame_info(std::uint32_t i) const { return AudioManager(rdram, game::kAudioManager).frames(i); }
    // Builds the frame described by info. last is the frame built before it, whose samples go to
    // the audio interface, or 0 when there is none yet.
    std::int32_t handle(std::uint32_t info, std::uint32_t last) {
        return recomp::call<std::int32_t>(rdram, &ctx, func_80006EE0, info, last);
    }

    test::GameOverrides overrides;
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(AudioManagerTest, CreationSetsFrameSizesAllocatesAndStartsTheAudioThread) {
    create(22050, 1);
    // 22050 / 60 = 367.5 samples a field, rounded up to 368. The minimum lies 16 below that and
    // the maximum 96 above it.
    EXPECT_EQ(frame_size(), 368);
    EXPECT_EQ(recomp::load_s32(rdram, game::kAudioMinFrameSize), 352);
    EXPECT_EQ(recomp::load_s32(rdram, game::kAudioMaxFrameSize), 464);
    EXPECT_EQ(recomp::load_s32(rdram, game::kAudioListCapacity), 4096);
    const game::SynthConfig config(rdram, game::kSynthConfig);
    EXPECT_EQ(config.dma_setup(), 0x80007268u);
    EXPECT_EQ(config.output_rate(), 22050);
    EXPECT_EQ(recomp::load_u32(rdram, game::kAudioLibraryGlobals), game::kAudioManager + AudioManager::kLibrary);

    // The heap in order: 30 sample buffers, two command lists, then each frame record and its buffer.
    for (std::uint32_t i = 0; i < 30; i++) {
        // The buffers are linked in array order with 0 at both ends, and each owns 1024 bytes of
        // the heap.
        const SampleDmaBuffer b = SampleDmaBuffer::element(rdram, game::kSampleDmaBuffers, i);
        EXPECT_EQ(b.data(), kHeapMemory + 1024 * i) << i;
        EXPECT_EQ(b.prev(), i == 0 ? 0 : b.address() - SampleDmaBuffer::kSize) << i;
        EXPECT_EQ(b.next(), i == 29 ? 0 : b.address() + SampleDmaBuffer::kSize) << i;
    }
    const AudioManager manager(rdram, game::kAudioManager);
    EXPECT_EQ(manager.command_lists(0), kHeapMemory + 30 * 1024);
    EXPECT_EQ(manager.command_lists(1), kHeapMemory + 30 * 1024 + 4096 * 8);
    // A list holds 4096 commands of 8 bytes, so the two lists take 65536 bytes after the sample
    // buffers.
    std::uint32_t at = kHeapMemory + 30 * 1024 + 2 * 4096 * 8;
    for (std::uint32_t i = 0; i < 3; i++) {
        const AudioFrameInfo info(rdram, frame_info(i));
        EXPECT_EQ(info.address(), at) << i;
        EXPECT_EQ(info.output(), at + 144) << i;  // 136 bytes take 144
        EXPECT_EQ(info.done_type(), 2);
        // The completion message points back to its frame record, which is how the audio thread
        // learns from a reply which frame is finished.
        EXPECT_EQ(info.done_frame(), info.address());
        at += 144 + 1856;  // 464 stereo pairs
    }
    // The running address ends where the heap does, so creation allocates nothing beyond the
    // blocks walked above.
    EXPECT_EQ(game::AudioHeap(rdram, game::kAudioHeap).current(), at);

    const std::vector<std::uint32_t> thread{manager.thread_address(), 3, 0x80006D94, 0, game::kAudioThreadStackTop, 90};
    EXPECT_EQ(g.thread_args, thread);
    EXPECT_TRUE(g.thread_started);
    EXPECT_EQ(n64os::OSMesgQueue(rdram, game::kSampleDmaQueue).msg_count(), 40);
    EXPECT_EQ(n64os::OSMesgQueue(rdram, manager.frame_queue_address()).msg_count(), 20);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
}

TEST_F(AudioManagerTest, FrameSizeIsTheFieldsSamplesRoundedUpToSixteen) {
    // At 60 fields a second, 32000 gives 533.3 and so 544, 11025 gives 183.75 and so 192, and
    // 44100 over two fields gives 1470 and so 1472. 48000 gives exactly 800, already a multiple of
    // 16, and stays.
    const struct {
        std::int32_t rate;
        std::uint32_t frames;
        std::int32_t size;
    } cases[] = {{22050, 1, 368}, {48000, 1, 800}, {32000, 1, 544}, {44100, 2, 1472}, {11025, 1, 192}};
    for (const auto& c : cases) {
        create(c.rate, c.frames, 400000);
        EXPECT_EQ(frame_size(), c.size) << c.rate << " Hz, " << c.frames;
        // Init ignores a library whose globals word is set, so the word is zeroed to let the next
        // create start afresh.
        recomp::store_u32(rdram, game::kAudioLibraryGlobals, 0);
    }
}

TEST_F(AudioManagerTest, SamplesPerFrameKeepTheInterfaceAFrameAhead) {
    create(22050, 1);
    // The results fit 368 - queued + 96, cut down to a multiple of 16 and never below 352. Nothing
    // queued gives 464; 20 pairs give 444, cut to 432; 100 give 364, cut to 352; 200 give 264, cut
    // to 256 and raised to 352.
    const struct {
        std::uint32_t queued_pairs;
        std::int32_t samples;
    } cases[] = {{0, 464}, {100, 352}, {200, 352}, {20, 432}};
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < std::size(cases); i++) {
        // A stereo pair of 16-bit samples is 4 bytes, and osAiGetLength reports bytes.
        g.queued_bytes = 4 * cases[i].queued_pairs;
        // There are three frame records, so the fourth case reuses the first one.
        const std::uint32_t info = frame_info(i % 3);
        EXPECT_EQ(handle(info, last), 1);
        EXPECT_EQ(g.built_samples.back(), cases[i].samples) << cases[i].queued_pairs;
        EXPECT_EQ(AudioFrameInfo(rdram, info).samples(), cases[i].samples);
        last = info;
    }
    // The first frame queues nothing; each later one queues the frame before it.
    ASSERT_EQ(g.next_buffers.size(), 3u);
    // The length comes from the sample count stored in the previous frame's record, so that record
    // has to stay untouched until the following call.
    EXPECT_EQ(g.next_buffers[0], std::make_pair(AudioFrameInfo(rdram, frame_info(0)).output(), 464u * 4));
    EXPECT_EQ(g.next_buffers[2], std::make_pair(AudioFrameInfo(rdram, frame_info(2)).output(), 352u * 4));
}

TEST_F(AudioManagerTest, TasksAlternateListsAndAnEmptyListSubmitsNothing) {
    create(22050, 1);
    // Added after creation, so g_sent holds just what the frame handler sends.
    overrides.add("osSendMesg_recomp", fake_send);
    g_sent.clear();
    const AudioManager manager(rdram, game::kAudioManager);
    EXPECT_EQ(handle(frame_info(0), 0), 1);
    EXPECT_EQ(handle(frame_info(1), frame_info(0)), 1);
    // A frame without commands is still built, into the list whose turn it is, but the handler
    // returns 0 and sends no task. The caller can use that result to know that no reply will come.
    g.commands = 0;
    EXPECT_EQ(handle(frame_info(2), frame_info(1)), 0);
    EXPECT_EQ(g.built_lists, (std::vector<std::uint32_t>{manager.command_lists(0), manager.command_lists(1),
                                                         manager.command_lists(0)}));
    ASSERT_EQ(g_sent.size(), 2u);  // blocking sends to the scheduler's command queue

    const AudioFrameInfo info(rdram, frame_info(1));
    const game::SchedulerTask scheduled(rdram, info.task_address());
    EXPECT_EQ(g_sent[1], std::make_pair(kCommandQueue, scheduled.address()));
    EXPECT_EQ(scheduled.next(), 0u);
    EXPECT_EQ(scheduled.flags(), 2u);
    EXPECT_EQ(scheduled.reply_queue(), manager.reply_queue_address());
    // The scheduler's reply is the address of the completion message inside the frame record, not
    // the address of the record itself.
    EXPECT_EQ(scheduled.reply_message(), info.done_type_address());
    const n64os::OSTask task(rdram, scheduled.task_address());
    // The second frame built uses the second list. Its data size is 3 commands * 8 = 24 bytes
    // although the fake builder returned list + 27, so the odd 3 bytes at the end are dropped.
    const std::pair<std::uint32_t, std::uint32_t> words[] = {
        {n64os::OSTask::kType, 2}, {n64os::OSTask::kFlags, 2}, {n64os::OSTask::kUcodeBoot, 0x8009FB60},
        {n64os::OSTask::kUcodeBootSize, 0xD0}, {n64os::OSTask::kUcode, 0x800A74B0},
        {n64os::OSTask::kUcodeData, 0x800C9F50}, {n64os::OSTask::kUcodeDataSize, 0x800},
        {n64os::OSTask::kDataPtr, manager.command_lists(1)}, {n64os::OSTask::kDataSize, 24},
        {n64os::OSTask::kYieldDataPtr, 0}, {n64os::OSTask::kYieldDataSize, 0}};
    for (const auto& [word, value] : words) {
        EXPECT_EQ(task.word(word), value) << "task word " << word;
    }
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> g_handled;
std::uint32_t g_retraces = 0;
// Answers 1, a task submitted, the first time and 0 afterwards. This matches the single reply the
// test queues; a second 1 would leave the thread waiting for a reply that never comes.
void fake_frame(std::uint8_t*, RegisterContext* ctx) {
    g_handled.emplace_back(recomp::arg_u32(ctx, reg::a0), recomp::arg_u32(ctx, reg::a1));
    recomp::set_result(ctx, g_retraces++ == 0 ? 1 : 0);
}
int g_closed = 0;
void fake_close(std::uint8_t*, RegisterContext*) { g_closed++; }

TEST_F(AudioManagerTest, TheAudioThreadRunsAFramePerRetraceUntilTheStopMessage) {
    create(22050, 1);
    overrides.add("func_80006EE0", fake_frame);
    overrides.add("func_8008D324", fake_close);
    g_handled.clear();
    g_retraces = 0;
    g_closed = 0;
    const AudioManager manager(rdram, game::kAudioManager);
    constexpr std::uint32_t retrace = 0x80320000, pre_nmi = 0x80320010, stop = 0x80320020;
    recomp::store_s16(rdram, retrace, game::message_type::kRetrace);
    recomp::store_s16(rdram, pre_nmi, game::message_type::kPreNmi);
    recomp::store_s16(rdram, stop, game::message_type::kStopAudio);
    // The pre-NMI message between the retraces must neither run a frame nor end the loop, and the
    // retrace after the stop must stay in the queue.
    for (std::uint32_t m : {retrace, pre_nmi, retrace, stop, retrace}) {
        n64os::deliver_message(rdram, manager.frame_queue_address(), m, false, false);
    }
    // The first frame's task is done before the thread asks.
    n64os::deliver_message(rdram, manager.reply_queue_address(), AudioFrameInfo(rdram, frame_info(0)).done_type_address(),
                           false, false);
    // The thread picks the record by counter modulo three. With the counter held at 3, both frames
    // get record 0, which is why the second call has the same frame as info and as last.
    recomp::store_u32(rdram, game::kAudioFrameCounter, 3);  // the frame start counts; the fake does not
    // The loop runs on the test's own thread and returns at the stop message, so whatever it
    // receives has to be queued beforehand.
    recomp::call(rdram, &ctx, func_80006D94, 0u);
    ASSERT_EQ(g_handled.size(), 2u);
    EXPECT_EQ(g_handled[0], std::make_pair(frame_info(0), 0u));
    EXPECT_EQ(g_handled[1], std::make_pair(frame_info(0), frame_info(0)));
    EXPECT_EQ(g_closed, 1);
    // The client record the thread registers with the scheduler lies in its own stack frame, 0x18
    // bytes into a frame of 0x30.
    EXPECT_EQ(game::GameScheduler(rdram, game::kGameScheduler).clients(), kTestStackTop - 0x30 + 0x18);
    EXPECT_EQ(n64os::OSMesgQueue(rdram, manager.frame_queue_address()).valid_count(), 1);  // after the stop
}

TEST_F(AudioManagerTest, SampleDmaServesRangesFromKiloByteBuffersAndReleasesThemAfterTwoFrames) {
    create(22050, 1);
    std::vector<std::uint8_t> rom(0x4000);
    for (std::size_t i = 0; i < rom.size(); i++) {
        // 13 is odd, so the bytes take 256 different values before repeating and a copy from a
        // slightly wrong offset is noticed. At 0x1000 they read 1, 14, 27, 40.
        rom[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    recomp::set_rom_image(rom);
    constexpr std::uint32_t state_word = 0x80330000;
    // The setup routine stores the state's address through its argument and returns the address of
    // the routine that serves requests, which the lambda below calls directly.
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80007268, state_word), 0x800070D0u);
    EXPECT_EQ(recomp::load_u32(rdram, state_word), game::kSampleDmaState);
    const SampleDmaState state(rdram, game::kSampleDmaState);
    const auto request = [&](std::uint32_t rom_addr, std::int32_t length) {
        return recomp::call<std::uint32_t>(rdram, &ctx, func_800070D0, rom_addr, length, state.address());
    };

    // The frame start raises the frame counter, against which the age of a buffer is judged, so it
    // comes before the first request.
    recomp::call(rdram, &ctx, func_800072A0);  // frame 1
    const std::uint32_t first = request(0x1000, 0x10);
    const std::uint32_t second = request(0x1100, 0x80);
    const std::uint32_t odd = request(0x1001, 2);
    // The first request loads 0x1000 to 0x13FF. The other two fall inside that range and are
    // answered from the same buffer at their offset, without another transfer.
    EXPECT_EQ(recomp::load_s32(rdram, game::kSampleDmasThisFrame), 1);
    const SampleDmaBuffer used(rdram, state.first_used());
    EXPECT_EQ(used.start(), 0x1000u);
    // The answer is a physical address, so the 0x80000000 of the cached segment is taken off.
    EXPECT_EQ(first, used.data() - 0x80000000u);
    EXPECT_EQ(second, first + 0x100);
    EXPECT_EQ(odd, first + 1);
    EXPECT_EQ(test::read_bytes(rdram, used.data(), 4),
              std::vector<std::uint8_t>(rom.begin() + 0x1000, rom.begin() + 0x1004));
    // A range that passes the buffer's end takes a second buffer, after the first.
    request(0x13F0, 0x20);
    // 0x13F0 + 0x20 = 0x1410 passes the first buffer's end at 0x1400. The new buffer starts at the
    // requested address and not at a kilobyte boundary.
    EXPECT_EQ(recomp::load_s32(rdram, game::kSampleDmasThisFrame), 2);
    EXPECT_EQ(SampleDmaBuffer(rdram, used.next()).start(), 0x13F0u);

    recomp::call(rdram, &ctx, func_800072A0);  // frames 2 and 3 still keep them
    // The frame start has received the completion messages of both transfers, leaving the queue
    // free for the new frame's.
    EXPECT_EQ(n64os::OSMesgQueue(rdram, game::kSampleDmaQueue).valid_count(), 0);
    recomp::call(rdram, &ctx, func_800072A0);
    EXPECT_EQ(state.first_used(), used.address());
    recomp::call(rdram, &ctx, func_800072A0);  // frame 4: both go back to the free list
    EXPECT_EQ(state.first_used(), 0u);
    EXPECT_EQ(recomp::load_u32(rdram, game::kAudioFrameCounter), 4u);
    // The image is set through a free function and would outlast this test unless it is cleared.
    recomp::set_rom_image({});
}

// A count of this frame's transfers that was never set (garbage in the game's data) takes at most
// one receive per slot of the queue, not a billion.
TEST_F(AudioManagerTest, TheFrameStartReceivesAtMostOneMessagePerQueueSlot) {
    create(22050, 1);
    // A lambda without captures can still reach a static local. It is zeroed separately because
    // the initialiser runs just once, even if the test is repeated.
    static int receives = 0;
    receives = 0;
    overrides.add("osRecvMesg_recomp", [](std::uint8_t*, RegisterContext* ctx) {
        receives++;
        // -1 reports an empty queue. The frame start goes on to the limit regardless, so the
        // number of receives shows the limit itself and not an early end.
        recomp::set_result(ctx, -1);
    });
    recomp::store_s32(rdram, game::kSampleDmasThisFrame, 0x3EC144C7);
    recomp::call(rdram, &ctx, func_800072A0);
    EXPECT_EQ(receives, static_cast<int>(game::kSampleDmaQueueMessages.count()));
    // The count is reset even though no message was received, so the bad value does not reach the
    // next frame.
    EXPECT_EQ(recomp::load_s32(rdram, game::kSampleDmasThisFrame), 0);
}

}  // namespace

namespace {

// The debug dump's MIDI names come from the game's format strings, planted here.
TEST_F(AudioManagerTest, MidiEventNamesUseTheGamesFormats) {
    const auto plant = [&](std::uint32_t at, const std::string& text) {
        // The bound includes text.size(), so the terminating zero is planted too and the game's
        // formatter knows where to stop.
        for (std::uint32_t i = 0; i <= text.size(); i++) {
            recomp::store_u8(rdram, at + i, static_cast<std::uint8_t>(text.c_str()[i]));
        }
    };
    // The game's formatter calls its output routine through a VRAM address, so that address has to
    // lead to the recompiled function before the first name is formatted.
    recomp::map_function_at_vram(static_cast<std::int32_t>(game::kBufferOutputRoutine), func_8008B250);
    test::stage_printf_tables(rdram);
    plant(game::kMidiNameNoteOff, "off");
    plant(game::kMidiNameNoteOn, "on");
    plant(game::kMidiNameOther, "ev %x");
    constexpr std::uint32_t buffer = 0x80340000;
    // Formats the name of a status byte and reads it back up to the zero byte. The buffer is
    // shared by the calls, so each result is copied out before the next.
    const auto name = [&](std::uint32_t status) {
        EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80006A1C, status, buffer), buffer);
        std::string text;
        for (std::uint32_t i = 0; recomp::load_u8(rdram, buffer + i) != 0; i++) {
            text += static_cast<char>(recomp::load_u8(rdram, buffer + i));
        }
        return text;
    };
    EXPECT_EQ(name(0x80), "off");
    EXPECT_EQ(name(0x90), "on");
    // Statuses other than note off and note on fall to the general format, where %x prints 0xB0 as
    // b0.
    EXPECT_EQ(name(0xB0), "ev b0");
}

}  // namespace

// The audio manager: creation (main thread, at start-up), the audio thread's body and its frame
// handler. The audio thread (game thread 3) owns the manager's records after creation; a frame's
// command list and output buffer belong to the scheduler and the runtime's SP task thread from the
// task's submit until its done message, which the audio thread waits for.
#include "core/game_threads.hpp"
#include "core/scheduler_messages.hpp"
#include "n64os/sdk_records.hpp"
#include "audio/heap_allocation.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

using game::AudioFrameInfo;
using game::AudioHeap;
using game::AudioManager;
using game::SampleDmaBuffer;
using game::SynthConfig;
using n64os::OSTask;

namespace {

constexpr std::uint32_t kFrames = 3;
constexpr std::uint32_t kLists = 2;
constexpr std::uint32_t kCommandBytes = 8;
constexpr std::uint32_t kBytesPerPair = 4;           // one 16-bit stereo sample pair
constexpr std::int32_t kFrameRounding = 16;           // frame sizes are whole 16-sample blocks
constexpr std::int32_t kMinBelowFrame = 16, kMaxAboveFrame = 96;
constexpr std::int32_t kQueuedAhead = 96;             // pairs kept above one frame at the interface
constexpr std::uint32_t kSampleDmaCallbackSetup = game::address_of::func_80007268;
constexpr std::uint32_t kDmaQueueMessages = 40;
constexpr float kFieldsPerSecond = 60.0f;

// The audio task's fixed words.
constexpr std::uint32_t kAudioTaskType = 2, kAudioTaskFlags = 2;
constexpr std::uint32_t kUcodeBootSize = 0xD0, kUcodeDataSize = 0x800;

using game::audio::allocate;

}  // namespace

// Audio manager creation: a0 synthesizer configuration, a1 audio thread priority, a2 manager
// configuration; sets the frame sizes, starts the library, allocates the DMA buffers, command
// lists and frame records, creates the queues and starts the audio thread.
void func_80006AA0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [config_addr, priority, manager_config] =
        recomp::args<std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    const SynthConfig config(rdram, config_addr);
    const game::AudioManagerConfig requested(rdram, manager_config);
    const AudioManager manager(rdram, game::kAudioManager);

    config.set_dma_setup(kSampleDmaCallbackSetup);
    const std::int32_t rate =
        recomp::call<std::int32_t>(rdram, ctx, osAiSetFrequency_recomp, requested.output_rate());
    config.set_output_rate(rate);

    const float per_frame = recomp::u32_to_f32(requested.frames_per_field()) * recomp::s32_to_f32(rate) /
                            kFieldsPerSecond;
    std::int32_t frame_size = recomp::trunc_to_s32(per_frame);
    if (recomp::s32_to_f32(frame_size) < per_frame) {
        frame_size++;
    }
    if (frame_size % kFrameRounding != 0) {
        frame_size = (frame_size / kFrameRounding + 1) * kFrameRounding;
    }
    game::kAudioFrameSize.store(rdram, frame_size);
    game::kAudioMinFrameSize.store(rdram, frame_size - kMinBelowFrame);
    const std::int32_t max_frame = frame_size + kMaxAboveFrame;
    game::kAudioMaxFrameSize.store(rdram, max_frame);

    recomp::call(rdram, ctx, func_8008D35C, manager.library_address(), config_addr);

    const std::uint32_t heap = config.heap();
    for (std::uint32_t i = 0; i < game::kSampleDmaBuffers.count(); i++) {
        const SampleDmaBuffer buffer = SampleDmaBuffer::element(rdram, game::kSampleDmaBuffers, i);
        if (i == 0) {
            buffer.set_next(0);
            buffer.set_prev(0);
        } else {
            recomp::call(rdram, ctx, func_8008D300, buffer.address(),
                         SampleDmaBuffer::element(rdram, game::kSampleDmaBuffers, i - 1).address());
        }
        buffer.set_data(allocate(rdram, ctx, heap, 1, SampleDmaBuffer::kBytes));
    }

    const std::int32_t capacity = requested.list_capacity();
    for (std::uint32_t i = 0; i < kLists; i++) {
        manager.set_command_lists(i, allocate(rdram, ctx, heap, capacity, kCommandBytes));
    }
    game::kAudioListCapacity.store(rdram, capacity);

    for (std::uint32_t i = 0; i < kFrames; i++) {
        const std::uint32_t info_addr = allocate(rdram, ctx, heap, 1, AudioFrameInfo::kSize);
        manager.set_frames(i, info_addr);
        const AudioFrameInfo info(rdram, info_addr);
        info.set_done_type(AudioFrameInfo::kDoneMessageType);
        info.set_done_frame(info_addr);
        info.set_output(allocate(rdram, ctx, heap, 1, static_cast<std::uint32_t>(max_frame) * kBytesPerPair));
    }

    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, manager.reply_queue_address(),
                 manager.reply_messages_address(0), AudioManager::kQueueMessages);
    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, manager.frame_queue_address(),
                 manager.frame_messages_address(0), AudioManager::kQueueMessages);
    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, game::kSampleDmaQueue.address, game::kSampleDmaQueueMessages.address,
                 kDmaQueueMessages);

    const game::GameThreadSpec& thread = game::threads::kAudio;
    recomp::call(rdram, ctx, osCreateThread_recomp, manager.thread_address(), thread.id, thread.entry, 0u,
                 thread.stack_top, priority);
    recomp::call(rdram, ctx, osStartThread_recomp, manager.thread_address());
}

// Audio thread: a0 argument (0); one audio frame per retrace until the stop message, then closes
// the library.
void func_80006D94(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x30);
    const AudioManager manager(rdram, game::kAudioManager);
    const std::uint32_t client = frame.at(0x18);
    const std::uint32_t received = frame.at(0x24);
    recomp::call(rdram, ctx, func_80000AE0, game::kGameScheduler.address, client, manager.frame_queue_address());
    std::uint32_t last = 0;
    for (;;) {
        recomp::call(rdram, ctx, osRecvMesg_recomp, manager.frame_queue_address(), received, n64os::kMessageBlock);
        const std::int16_t type = recomp::load_s16(rdram, recomp::load_u32(rdram, received));
        if (type == game::message_type::kStopAudio) {
            break;
        }
        if (type != game::message_type::kRetrace) {
            continue;  // the pre-NMI message and any other type
        }
        const std::uint32_t index = game::kAudioFrameCounter.load(rdram) % kFrames;
        if (recomp::call<std::int32_t>(rdram, ctx, func_80006EE0, manager.frames(index), last) != 0) {
            recomp::call(rdram, ctx, osRecvMesg_recomp, manager.reply_queue_address(), received, n64os::kMessageBlock);
            const std::uint32_t done = recomp::load_u32(rdram, received);
            const std::uint32_t finished =
                recomp::load_u32(rdram, done + (AudioFrameInfo::kDoneFrame - AudioFrameInfo::kDoneType));
            recomp::call(rdram, ctx, func_80007090, finished);
            last = finished;
        }
    }
    recomp::call(rdram, ctx, func_8008D324, manager.library_address());
}

// Audio frame: a0 this frame's record, a1 the last completed one (or 0); queues the last buffer
// to the audio interface, builds this frame's command list and submits it as an audio task.
// v0 1 when a task went to the scheduler.
void func_80006EE0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [info_addr, last_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const AudioFrameInfo info(rdram, info_addr);
    const AudioManager manager(rdram, game::kAudioManager);
    const std::uint32_t count = frame.at(0x24);

    recomp::call(rdram, ctx, func_800072A0);
    const std::uint32_t out = recomp::call<std::uint32_t>(rdram, ctx, osVirtualToPhysical_recomp, info.output());
    if (last_addr != 0) {
        const AudioFrameInfo last(rdram, last_addr);
        recomp::call(rdram, ctx, osAiSetNextBuffer_recomp, last.output(),
                     static_cast<std::int32_t>(last.samples()) * static_cast<std::int32_t>(kBytesPerPair));
    }
    const std::uint32_t queued = recomp::call<std::uint32_t>(rdram, ctx, osAiGetLength_recomp) >> 2;
    const std::int32_t frame_size = game::kAudioFrameSize.load(rdram);
    std::int16_t samples = static_cast<std::int16_t>(
        (static_cast<std::uint32_t>(frame_size) - queued + kQueuedAhead) & 0xFFF0u);
    const std::int32_t minimum = game::kAudioMinFrameSize.load(rdram);
    if (samples < minimum) {
        samples = static_cast<std::int16_t>(minimum);
    }
    info.set_samples(samples);

    const std::uint32_t current = recomp::load_u32(rdram, game::kAudioCurrentList);
    const std::uint32_t list = manager.command_lists(current & 1);
    const std::uint32_t end = recomp::call<std::uint32_t>(rdram, ctx, func_8008D618, list, count, out,
                                                          static_cast<std::int32_t>(samples));
    if (recomp::load_s32(rdram, count) == 0) {
        recomp::set_result(ctx, 0);
        return;
    }

    const game::SchedulerTask scheduled(rdram, info.task_address());
    scheduled.set_next(0);
    scheduled.set_flags(game::SchedulerTask::kAudio);
    scheduled.set_reply_queue(manager.reply_queue_address());
    scheduled.set_reply_message(info.done_type_address());
    const OSTask task(rdram, scheduled.task_address());
    task.set_word(OSTask::kType, kAudioTaskType);
    task.set_word(OSTask::kFlags, kAudioTaskFlags);
    task.set_word(OSTask::kUcodeBoot, game::kGfxMicrocodeBoot);  // the RSP boot code every task starts with
    task.set_word(OSTask::kUcodeBootSize, kUcodeBootSize);
    task.set_word(OSTask::kUcode, game::kAudioMicrocode);
    task.set_word(OSTask::kUcodeData, game::kAudioMicrocodeData);
    task.set_word(OSTask::kUcodeDataSize, kUcodeDataSize);
    task.set_word(OSTask::kDataPtr, list);
    task.set_word(OSTask::kDataSize, (end - list) & ~7u);
    task.set_word(OSTask::kYieldDataPtr, 0);
    task.set_word(OSTask::kYieldDataSize, 0);
    recomp::call(rdram, ctx, osSendMesg_recomp, game::kSchedulerCommandQueue.load(rdram),
                 scheduled.address(), n64os::kMessageBlock);
    recomp::store_u32(rdram, game::kAudioCurrentList, current ^ 1);
    recomp::set_result(ctx, 1);
}

// Audio frame completion: a0 the completed frame; reads the audio interface's length, nothing else.
void func_80007090(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, osAiGetLength_recomp);
}

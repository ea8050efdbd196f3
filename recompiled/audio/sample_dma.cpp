// The sample DMA service: the synthesizer's sample loaders fetch sample data from the ROM through
// it into 30 buffers of 1 KiB. Only the audio thread uses it (the callback while it builds a
// frame, the frame start before); the PI transfers complete before osPiStartDma_recomp returns.
#include <algorithm>

#include "audio/list_walk.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::SampleDmaBuffer;
using game::SampleDmaState;

namespace {

constexpr std::uint32_t kSampleDmaCallback = game::address_of::func_800070D0;
constexpr std::uint32_t kIoMessageBytes = 24;
constexpr std::int32_t kDmaPriority = 1, kPiRead = 0;

}  // namespace

// Sample DMA set-up: a0 address of a word that receives the DMA state; v0 the DMA callback.
void func_80007268(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [state_word] = recomp::args<std::uint32_t>(rdram, ctx);
    const SampleDmaState state(rdram, game::kSampleDmaState);
    if (state.initialised() == 0) {
        state.set_first_used(0);
        state.set_first_free(game::kSampleDmaBuffers);
        state.set_initialised(1);
    }
    recomp::store_u32(rdram, state_word, state.address());
    recomp::set_result(ctx, kSampleDmaCallback);
}

// Sample DMA callback: a0 ROM address, a1 length, a2 DMA state; v0 the physical address where the
// bytes are (or will be once this frame's transfers are in).
void func_800070D0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [rom, length, state_addr] = recomp::args<std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    static_cast<void>(state_addr);
    recomp::Frame frame(ctx, 0x30);
    const SampleDmaState state(rdram, game::kSampleDmaState);
    const std::uint32_t counter = game::kAudioFrameCounter.load(rdram);

    std::uint32_t passed = 0;
    game::audio::ListWalk used("The sample buffers in use", SampleDmaBuffer::kSize);
    for (std::uint32_t at = used.step(state.first_used()); at != 0;) {
        const SampleDmaBuffer buffer(rdram, at);
        if (rom < buffer.start()) {
            break;
        }
        passed = at;
        const std::int32_t end = static_cast<std::int32_t>(buffer.start() + SampleDmaBuffer::kBytes);
        if (static_cast<std::int32_t>(rom) + length <= end) {
            buffer.set_last_used(counter);
            recomp::set_result(ctx, recomp::call<std::uint32_t>(rdram, ctx, osVirtualToPhysical_recomp,
                                                                buffer.data() + (rom - buffer.start())));
            return;
        }
        at = used.step(buffer.next());
    }

    const std::uint32_t taken = state.first_free();
    if (taken == 0) {
        // No buffer left this frame: the first used buffer's record stands in, nothing moves.
        recomp::set_result(ctx, recomp::call<std::uint32_t>(rdram, ctx, osVirtualToPhysical_recomp, state.first_used()));
        return;
    }
    const SampleDmaBuffer buffer(rdram, taken);
    state.set_first_free(buffer.next());
    recomp::call(rdram, ctx, func_8008D2D0, taken);
    if (passed != 0) {
        recomp::call(rdram, ctx, func_8008D300, taken, passed);
    } else if (state.first_used() != 0) {
        const SampleDmaBuffer first(rdram, state.first_used());
        buffer.set_next(first.address());
        buffer.set_prev(0);
        first.set_prev(taken);
        state.set_first_used(taken);
    } else {
        buffer.set_next(0);
        buffer.set_prev(0);
        state.set_first_used(taken);
    }

    const std::uint32_t start = rom & ~1u;
    const std::uint32_t odd = rom & 1u;
    buffer.set_start(start);
    buffer.set_last_used(counter);
    const std::int32_t started = game::kSampleDmasThisFrame.load(rdram);
    recomp::call(rdram, ctx, osPiStartDma_recomp,
                 game::kSampleDmaMessages + kIoMessageBytes * static_cast<std::uint32_t>(started), kDmaPriority,
                 kPiRead, start, buffer.data(), SampleDmaBuffer::kBytes, game::kSampleDmaQueue.address);
    game::kSampleDmasThisFrame.store(rdram, started + 1);
    recomp::set_result(
        ctx, recomp::call<std::uint32_t>(rdram, ctx, osVirtualToPhysical_recomp, buffer.data()) + odd);
}

// Sample DMA frame start: collects the last frame's completions, releases the buffers no frame
// has used for two frames and counts the frame.
void func_800072A0(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x28);
    const SampleDmaState state(rdram, game::kSampleDmaState);
    // The queue holds at most one message per slot: a count past its slots (a word never set)
    // would only receive nothing for that many more calls.
    const std::int32_t started = std::min(game::kSampleDmasThisFrame.load(rdram),
                                          static_cast<std::int32_t>(game::kSampleDmaQueueMessages.count()));
    for (std::int32_t i = 0; i < started; i++) {
        recomp::call(rdram, ctx, osRecvMesg_recomp, game::kSampleDmaQueue.address, frame.at(0x24), 0);
    }
    const std::uint32_t counter = game::kAudioFrameCounter.load(rdram);
    game::audio::ListWalk used("The sample buffers in use", SampleDmaBuffer::kSize);
    for (std::uint32_t at = used.step(state.first_used()); at != 0;) {
        const SampleDmaBuffer buffer(rdram, at);
        const std::uint32_t next = buffer.next();
        if (buffer.last_used() + 1 < counter) {
            if (state.first_used() == at) {
                state.set_first_used(next);
            }
            recomp::call(rdram, ctx, func_8008D2D0, at);
            if (state.first_free() != 0) {
                recomp::call(rdram, ctx, func_8008D300, at, state.first_free());
            } else {
                state.set_first_free(at);
                buffer.set_next(0);
                buffer.set_prev(0);
            }
        }
        at = used.step(next);
    }
    game::kSampleDmasThisFrame.store(rdram, 0);
    game::kAudioFrameCounter.store(rdram, counter + 1);
}

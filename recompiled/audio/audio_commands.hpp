#pragma once

#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

// The audio command list the synthesizer's units write and the audio microcode runs: one writer
// of the 8-byte commands, and the data-memory buffers the units agree on. Only the audio thread
// writes a list, one unit at a time, so nothing here needs a lock.
namespace game::audio {

// Data-memory buffers (byte offsets of the microcode's buffer area). Each channel buffer holds
// one chunk of at most 160 samples.
namespace dmem {
inline constexpr std::uint32_t kLoaderInput = 0x000;     // compressed bytes; mixer input; output
inline constexpr std::uint32_t kResamplerInput = 0x140;  // decoded samples; effect work buffer
inline constexpr std::uint32_t kModulatedLoad = 0x280;   // the chorus's delay-line load
inline constexpr std::uint32_t kMainLeft = 0x440;
inline constexpr std::uint32_t kMainRight = 0x580;
inline constexpr std::uint32_t kAuxLeft = 0x6C0;
inline constexpr std::uint32_t kAuxRight = 0x800;
}  // namespace dmem

// Command opcodes (the top byte of the first word).
enum class Op : std::uint32_t {
    kAdpcm = 0x01, kClear = 0x02, kEnvelopeMix = 0x03, kLoad = 0x04, kResample = 0x05, kSave = 0x06,
    kSegment = 0x07, kSetBuffer = 0x08, kSetVolume = 0x09, kDmemMove = 0x0A, kLoadTable = 0x0B,
    kMix = 0x0C, kInterleave = 0x0D, kFilter = 0x0E, kSetLoop = 0x0F,
};

// Set-volume flags and the first-pass flag of the decode, resample, envelope and filter commands.
inline constexpr std::uint32_t kVolumeLeftCurrent = 0x06, kVolumeRightCurrent = 0x04;
inline constexpr std::uint32_t kVolumeLeftTarget = 0x02, kVolumeRightTarget = 0x00, kVolumeDryWet = 0x08;
inline constexpr std::uint32_t kFirstPass = 0x01, kLoopRestart = 0x02;
inline constexpr std::uint32_t kEnvelopeFirst = 0x09, kEnvelopeContinue = 0x08;
inline constexpr std::uint32_t kAuxBuffers = 0x08;
inline constexpr std::uint32_t kUnityGain = 0x7FFF;
// The loader's addresses drop their segment bits this way; the other units ask the OS.
inline constexpr std::uint32_t kPhysicalMask = 0x1FFFFFFF;

inline std::uint32_t hi_lo(std::uint32_t high, std::uint32_t low) { return (high << 16) | (low & 0xFFFF); }

// Appends commands from an N64 address on; end() is the address after the last one written.
class CommandWriter {
public:
    CommandWriter(std::uint8_t* rdram, std::uint32_t at) : rdram_(rdram), at_(at) {}
    std::uint32_t end() const { return at_; }

    void put(Op op, std::uint32_t low24, std::uint32_t w1) {
        const AudioCommand command(rdram_, at_);
        command.set_w0((static_cast<std::uint32_t>(op) << 24) | (low24 & 0xFFFFFF));
        command.set_w1(w1);
        at_ += AudioCommand::kSize;
    }
    void put(Op op, std::uint32_t flags, std::uint32_t low16, std::uint32_t w1) {
        put(op, ((flags & 0xFF) << 16) | (low16 & 0xFFFF), w1);
    }

    void segment() { put(Op::kSegment, 0u, 0u); }
    void set_buffer(std::uint32_t in, std::uint32_t out, std::uint32_t bytes) {
        put(Op::kSetBuffer, 0u, in, hi_lo(out, bytes));
    }
    // The other three outputs of the envelope mix: dry right, wet left, wet right.
    void set_aux_buffer(std::uint32_t dry_right, std::uint32_t wet_left, std::uint32_t wet_right) {
        put(Op::kSetBuffer, kAuxBuffers, dry_right, hi_lo(wet_left, wet_right));
    }
    void clear(std::uint32_t at, std::uint32_t bytes) { put(Op::kClear, at, bytes); }
    void mix(std::uint32_t gain, std::uint32_t in, std::uint32_t out) { put(Op::kMix, 0u, gain, hi_lo(in, out)); }
    void interleave(std::uint32_t left, std::uint32_t right) { put(Op::kInterleave, 0u, hi_lo(left, right)); }
    void load(std::uint32_t address) { put(Op::kLoad, 0u, address); }
    void save(std::uint32_t address) { put(Op::kSave, 0u, address); }
    void dmem_move(std::uint32_t from, std::uint32_t to, std::uint32_t bytes) {
        put(Op::kDmemMove, from, hi_lo(to, bytes));
    }
    void load_table(std::uint32_t bytes, std::uint32_t address) { put(Op::kLoadTable, bytes, address); }
    void set_loop(std::uint32_t state) { put(Op::kSetLoop, 0u, state); }
    void adpcm(std::uint32_t flags, std::uint32_t state) { put(Op::kAdpcm, flags, 0u, state); }
    void resample(std::uint32_t flags, std::uint32_t pitch, std::uint32_t state) {
        put(Op::kResample, flags, pitch, state);
    }
    void set_volume(std::uint32_t flags, std::uint32_t value, std::uint32_t w1) {
        put(Op::kSetVolume, flags, value, w1);
    }
    void envelope_mix(std::uint32_t flags, std::uint32_t state) { put(Op::kEnvelopeMix, flags, 0u, state); }
    void filter(std::uint32_t flags, std::uint32_t gain, std::uint32_t state) { put(Op::kFilter, flags, gain, state); }

private:
    std::uint8_t* rdram_;
    std::uint32_t at_;
};

// The physical address of a unit's state block, through the OS as the game asks it.
inline std::uint32_t physical(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t address) {
    return recomp::call<std::uint32_t>(rdram, ctx, osVirtualToPhysical_recomp, address);
}

// A unit's pull through its stored handler: (unit, buffer word, samples, sample offset, list) ->
// the new end of the list. The fifth argument goes on the stack, so the call opens a frame.
inline std::uint32_t pull(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t unit, std::uint32_t buffer_word,
                          std::int32_t samples, std::int32_t offset, std::uint32_t list) {
    recomp::Frame frame(ctx, 0x18);
    return recomp::call_address<std::uint32_t>(rdram, ctx, SynthUnit(rdram, unit).pull(), unit, buffer_word,
                                               samples, offset, list);
}

// A unit's parameter handler through its stored address.
inline void set_parameter(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t unit, std::int32_t code,
                          std::uint32_t value) {
    recomp::call_address<void>(rdram, ctx, SynthUnit(rdram, unit).parameter(), unit, code, value);
}

}  // namespace game::audio

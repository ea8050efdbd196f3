#pragma once

#include <cstdint>

#include "rsp/vector_unit.hpp"

// The block loops of the audio microcode's sample handlers on a vector path (asp_main.cpp runs
// the handlers' set-up and state saves, and the scalar loops where a path has none or where a
// command's buffers are not as a kernel needs them: each kernel says what it needs). A kernel
// gives the scalar loop's data memory and leaves the named vector registers as it would.
// SP Task Thread only, like the rest of the microcode.
namespace rsp {

// Vector registers the handlers keep their data in.
inline constexpr int kVecIn = 1;
inline constexpr int kVecOut = 2;
inline constexpr int kVecLeft = 3;
inline constexpr int kVecRight = 4;

// One channel of the envelope mixer: its 16.16 volume per lane (natural element order) and its
// ramp toward the target.
struct EnvelopeChannel {
    Lanes high;
    Lanes low;
    std::int16_t target;
    std::int16_t rate_high;
    std::uint16_t rate_low;
    bool rising;
};

struct EnvelopeMix {
    std::uint32_t in, dry_left, dry_right, wet_left, wet_right;
    bool aux;  // the wet outputs advance with the others
    std::uint32_t blocks;
    bool first_block_keeps_volume;  // an init command's first block uses the start volumes
    std::int16_t dry, wet, keep;
};

// The resample handler's lane positions and constants (natural element order).
struct ResampleLanes {
    Lanes integer;
    Lanes fraction;
    Lanes k040, k050, k070, k080, k090, k0a0;
    std::int16_t k060_0, k060_2, k060_4;
    std::uint16_t base;   // data-memory address of the first history sample
    std::uint16_t pitch;
};

struct AudioKernels {
    // Mixer over `halves` 16-byte blocks; in and out 16-byte aligned, neither passing 0x1000.
    void (*mix)(RspVectorUnit& vu, std::uint32_t in, std::uint32_t out, std::uint32_t halves, std::int16_t gain,
                std::int16_t keep);
    // Envelope mixer's blocks over the two channels (updated in place); every buffer 16-byte
    // aligned and none passing 0x1000.
    void (*envelope_mix)(RspVectorUnit& vu, const EnvelopeMix& mix, EnvelopeChannel (&channels)[2]);
    // Interleave of `blocks` blocks; left and right 16-byte aligned, out 4-byte aligned, none
    // passing 0x1000.
    void (*interleave)(RspVectorUnit& vu, std::uint32_t left, std::uint32_t right, std::uint32_t out,
                       std::uint32_t blocks);
    // ADPCM frames from in to output; output 4-byte aligned, not passing 0x1000 and clear of the
    // codebook (0x4C0-0x6BF). p1, p2: the samples before the first frame, updated.
    void (*adpcm)(std::uint32_t in, std::uint32_t output, std::uint32_t frames, std::int16_t& p1, std::int16_t& p2,
                  const std::int16_t (&mask)[4], const std::int16_t (&multiplier)[4], std::int16_t gain,
                  std::int16_t scale);
    // Pole filter blocks with coefficients h1, h2 and the scaled h2s; l1, l2 updated. in and out
    // 4-byte aligned, neither passing 0x1000.
    void (*pole_filter)(std::uint32_t in, std::uint32_t out, std::uint32_t blocks, std::int16_t& l1, std::int16_t& l2,
                        const std::int16_t (&h1)[8], const std::int16_t (&h2)[8], const std::int16_t (&h2s)[8],
                        std::int16_t gain);
    // Resample blocks from the first block's positions in lanes (left with the last block's);
    // out 16-byte aligned, not passing 0x1000.
    void (*resample)(RspVectorUnit& vu, ResampleLanes& lanes, std::uint32_t out, std::uint32_t blocks);
};

// The kernels of the path in use; null on the scalar path.
const AudioKernels* active_audio_kernels();

}  // namespace rsp

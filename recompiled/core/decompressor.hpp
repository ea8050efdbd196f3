#pragma once

#include <cstdint>

#include "recomp/rdram.hpp"

namespace game {

// Where the decompressor may read its stream and write its output: it reads bytes only below
// read_end and writes bytes only below write_end (both N64 addresses, never past RDRAM's readable
// window). A stream that would pass either bound stops there, is reported once on standard error
// and ends as if its end-of-stream symbol had come. The game passes no sizes to the decoder; its
// caller, or a test, narrows the bounds around one decode.
struct DecompressorBounds {
    std::uint32_t read_end;
    std::uint32_t write_end;
};

// The console's own memory: what the game's decoder may reach when nobody narrows it.
inline constexpr DecompressorBounds kConsoleMemoryBounds{recomp::kKseg0Base + recomp::kConsoleMemorySize,
                                                         recomp::kKseg0Base + recomp::kConsoleMemorySize};

// Narrows the bounds for its lifetime and puts the previous ones back at its end. Made on the game
// thread that decodes (game threads run one at a time; no lock).
class ScopedDecompressorBounds {
public:
    explicit ScopedDecompressorBounds(DecompressorBounds bounds);
    ~ScopedDecompressorBounds();
    ScopedDecompressorBounds(const ScopedDecompressorBounds&) = delete;
    ScopedDecompressorBounds& operator=(const ScopedDecompressorBounds&) = delete;

private:
    DecompressorBounds previous_;
};

// True when the last stream decoded stopped at a bound or on a damaged code tree.
bool last_decode_stopped();

}  // namespace game

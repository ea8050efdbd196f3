// Any compact sequence, placed in the middle or at the very end of the console's memory: the
// reader's set-up, a bounded run of its events and a marker search read only bytes inside that
// memory, write nothing past it, and every call returns.
#include <cstddef>
#include <cstdint>

#include "fuzz_rdram.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

namespace {

constexpr std::uint32_t kStackTop = 0x80100000;
constexpr std::uint32_t kSeq = 0x80110000, kEvent = 0x80110200, kMarker = 0x80110300, kDelta = 0x80110400;
constexpr std::uint32_t kMiddle = 0x80400000;
constexpr std::uint32_t kMemoryEnd = recomp::kKseg0Base + recomp::kConsoleMemorySize;
constexpr std::uint32_t kGuardWords = 0x4000;  // 64 KiB past the console's memory
constexpr std::uint32_t kCanary = 0xEEEEEEEE;
constexpr std::size_t kHeader = 3, kMaxSequence = 0x10000, kMaxEvents = 1024;

using fuzz::check;

std::uint8_t* rdram() {
    static std::uint8_t* base = [] {
        std::uint8_t* memory = test::process_rdram();
        for (std::uint32_t i = 0; i < kGuardWords; i++) recomp::store_u32(memory, kMemoryEnd + 4 * i, kCanary);
        return memory;
    }();
    return base;
}

// Clears what the last input left, then places this one.
std::uint32_t place(std::uint8_t* memory, const std::uint8_t* bytes, std::uint32_t length, bool at_end) {
    static std::uint32_t last_at = 0, last_length = 0;
    recomp::fill_rdram(memory, last_at, 0, last_length);
    const std::uint32_t at = at_end ? (kMemoryEnd - length) & ~3u : kMiddle;
    recomp::copy_to_rdram(memory, at, bytes, length);
    last_at = at;
    last_length = kMemoryEnd - at < length + 4 ? kMemoryEnd - at : length + 4;
    return at;
}

}  // namespace

// Input: a placement byte (odd: the sequence ends where the console's memory ends), a 16-bit
// marker tick, then the sequence block (sixteen track offsets, the division, the tracks).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader + 4 || size - kHeader > kMaxSequence) return 0;
    std::uint8_t* memory = rdram();
    const std::uint32_t length = static_cast<std::uint32_t>(size - kHeader);
    const std::uint32_t sequence = place(memory, data + kHeader, length, (data[0] & 1) != 0);
    const std::uint32_t marker_ticks = std::uint32_t{data[1]} << 8 | data[2];
    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);

    recomp::call(memory, &ctx, func_8008E3DC, kSeq, sequence);
    for (std::size_t n = 0; n < kMaxEvents && recomp::call<std::int32_t>(memory, &ctx, func_8008E7CC, kSeq, kDelta) == 1;
         n++) {
        recomp::call(memory, &ctx, func_8008E0E4, kSeq, kEvent);
    }
    recomp::call(memory, &ctx, func_8008E4F0, kSeq, kMarker, marker_ticks);
    recomp::call(memory, &ctx, func_8008DF20, kSeq, kMarker);
    if (recomp::call<std::int32_t>(memory, &ctx, func_8008E7CC, kSeq, kDelta) == 1) {
        recomp::call(memory, &ctx, func_8008E0E4, kSeq, kEvent);
    }
    check(static_cast<std::uint32_t>(ctx.r[reg::sp]) == kStackTop);
    for (std::uint32_t i = 0; i < kGuardWords; i++) check(recomp::load_u32(memory, kMemoryEnd + 4 * i) == kCanary);
    return 0;
}

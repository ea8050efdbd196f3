// Any bytes as a standard MIDI sequence, placed in the middle or at the very end of the console's
// memory: opening, reading every event the peek allows (as the player does), a marker for a tick
// time from the input, a jump back to it and the conversions all end, write only their own
// records, and never read past the console's memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_rdram.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

namespace {

constexpr std::uint32_t kStackTop = 0x80100000;
constexpr std::uint32_t kSequence = 0x80110000, kEvent = 0x80110040, kMarker = 0x80110080, kDelta = 0x801100C0;
constexpr std::uint32_t kMiddle = 0x80400001;
constexpr std::uint32_t kMemoryEnd = recomp::kKseg0Base + recomp::kConsoleMemorySize;
constexpr std::size_t kHeader = 5, kMaxEvents = 1 << 16;

using fuzz::check;

// Reads events until the peek finds the end of the data or the track ends.
void read_to_the_end(std::uint8_t* memory, RegisterContext* ctx) {
    const game::AudioEvent event(memory, kEvent);
    for (std::size_t n = 0; n < kMaxEvents; n++) {
        if (recomp::call(memory, ctx, func_8009D610, kSequence, kDelta) == 0) return;
        event.set_type(game::AudioEvent::kNone);
        recomp::call(memory, ctx, func_8009D234, kSequence, kEvent);
        if (event.type() == game::StandardSequence::kEndEvent) return;
    }
}

}  // namespace

// Input: a placement byte (odd: the data ends where the console's memory ends), a tick time (four
// bytes, big-endian) for the marker, then the sequence's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader || size - kHeader > 0x10000) return 0;
    std::uint8_t* memory = test::process_rdram();
    const std::uint32_t length = static_cast<std::uint32_t>(size - kHeader);
    const std::uint32_t start = (data[0] & 1) != 0 ? kMemoryEnd - length : kMiddle;
    recomp::copy_to_rdram(memory, start, data + kHeader, length);
    const std::uint32_t time = (std::uint32_t{data[1]} << 24) | (std::uint32_t{data[2]} << 16) |
                               (std::uint32_t{data[3]} << 8) | data[4];
    recomp::store_f64(memory, game::kSecondsToTicksUsec, 1000000.0);
    recomp::store_f64(memory, game::kTicksToSecondsUsec, 1000000.0);
    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);

    const game::StandardSequence sequence(memory, kSequence);
    sequence.set_track(start);  // where reading starts when the header is refused
    recomp::call(memory, &ctx, func_8009D6E8, kSequence, start, static_cast<std::int32_t>(length));
    sequence.set_position(sequence.track());
    read_to_the_end(memory, &ctx);
    recomp::call(memory, &ctx, func_8009D3B8, kSequence, kMarker, time);
    recomp::call(memory, &ctx, func_8009D1BC, kSequence, kMarker);
    read_to_the_end(memory, &ctx);
    recomp::call(memory, &ctx, func_8009D4D8, kSequence, 1.5f, time);
    recomp::call<float>(memory, &ctx, func_8009D5BC, kSequence, static_cast<std::int32_t>(time), 500000u);

    check(static_cast<std::uint32_t>(ctx.r[reg::sp]) == kStackTop);
    std::vector<std::uint8_t> after(length);
    recomp::copy_from_rdram(memory, start, after.data(), after.size());
    check(std::equal(after.begin(), after.end(), data + kHeader));
    return 0;
}

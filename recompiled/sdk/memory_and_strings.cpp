// The SDK's byte copy, string length and byte search, its block move with word-sized fast paths,
// and the signed 64-bit division into a quotient/remainder record. All addresses are N64
// addresses in RDRAM. Game-thread only.
#include <array>
#include <limits>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/sdk_records.hpp"

namespace {

constexpr std::uint32_t kWord = 4;

// One block of count bytes from source to dest; all reads happen before the writes, so an
// overlapping block reproduces the source as it was. Word-aligned runs move as words.
void move_block(std::uint8_t* rdram, std::uint32_t dest, std::uint32_t source, std::uint32_t words) {
    std::array<std::uint32_t, 8> held{};
    for (std::uint32_t i = 0; i < words; i++) {
        held[i] = recomp::load_u32(rdram, source + kWord * i);
    }
    for (std::uint32_t i = 0; i < words; i++) {
        recomp::store_u32(rdram, dest + kWord * i, held[i]);
    }
}

void move_byte(std::uint8_t* rdram, std::uint32_t dest, std::uint32_t source) {
    recomp::store_u8(rdram, dest, recomp::load_u8(rdram, source));
}
void move_half(std::uint8_t* rdram, std::uint32_t dest, std::uint32_t source) {
    recomp::store_u16(rdram, dest, recomp::load_u16(rdram, source));
}

void copy_forward(std::uint8_t* rdram, std::uint32_t source, std::uint32_t dest, std::uint32_t count) {
    if (count >= 16 && (source & 3) == (dest & 3)) {
        switch (source & 3) {
        case 1:
            move_byte(rdram, dest, source);
            move_half(rdram, dest + 1, source + 1);
            break;
        case 2:
            move_half(rdram, dest, source);
            break;
        case 3:
            move_byte(rdram, dest, source);
            break;
        default:
            break;
        }
        const std::uint32_t head = (source & 3) == 0 ? 0 : 4 - (source & 3);
        source += head;
        dest += head;
        count -= head;
        for (const std::uint32_t words : {8u, 4u, 1u}) {
            while (count >= kWord * words) {
                move_block(rdram, dest, source, words);
                source += kWord * words;
                dest += kWord * words;
                count -= kWord * words;
            }
        }
    }
    for (; count > 0; count--) {
        move_byte(rdram, dest++, source++);
    }
}

// From the ends (source + count, dest + count) downward.
void copy_backward(std::uint8_t* rdram, std::uint32_t source, std::uint32_t dest, std::uint32_t count) {
    std::uint32_t source_end = source + count, dest_end = dest + count;
    if (count >= 16 && (source_end & 3) == (dest_end & 3)) {
        const std::uint32_t tail = source_end & 3;
        switch (tail) {
        case 3:
            move_byte(rdram, dest_end - 1, source_end - 1);
            move_half(rdram, dest_end - 3, source_end - 3);
            break;
        case 2:
            move_half(rdram, dest_end - 2, source_end - 2);
            break;
        case 1:
            move_byte(rdram, dest_end - 1, source_end - 1);
            break;
        default:
            break;
        }
        source_end -= tail;
        dest_end -= tail;
        count -= tail;
        for (const std::uint32_t words : {8u, 4u, 1u}) {
            while (count >= kWord * words) {
                source_end -= kWord * words;
                dest_end -= kWord * words;
                count -= kWord * words;
                move_block(rdram, dest_end, source_end, words);
            }
        }
    }
    for (; count > 0; count--) {
        move_byte(rdram, --dest_end, --source_end);
    }
}

}  // namespace

// Copies a2 bytes from a1 to a0, one at a time upward; v0 = a0.
void func_800984C0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [dest, source, count] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    for (std::uint32_t i = 0; i < count; i++) {
        move_byte(rdram, dest + i, source + i);
    }
    recomp::set_result(ctx, dest);
}

// The length of the NUL-terminated string at a0.
void func_800984EC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [text] = recomp::args<std::uint32_t>(rdram, ctx);
    std::uint32_t p = text;
    while (recomp::load_u8(rdram, p) != 0) {
        p++;
    }
    recomp::set_result(ctx, p - text);
}

// The address of the first byte a1 in the string at a0 (the terminator's for 0), or 0.
void func_80098514(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [text, wanted] = recomp::args<std::uint32_t, std::uint8_t>(rdram, ctx);
    for (std::uint32_t p = text;; p++) {
        const std::uint8_t c = recomp::load_u8(rdram, p);
        if (c == wanted) {
            recomp::set_result(ctx, p);
            return;
        }
        if (c == 0) {
            recomp::set_result(ctx, 0u);
            return;
        }
    }
}

// Moves a2 bytes from a0 to a1 (source first), overlapping either way; v0 = a1.
void func_80098560(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [source, dest, count] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    if (count != 0 && source != dest) {
        const auto s = static_cast<std::int32_t>(source), d = static_cast<std::int32_t>(dest);
        if (d > s && d < static_cast<std::int32_t>(source + count)) {
            copy_backward(rdram, source, dest, count);
        } else {
            copy_forward(rdram, source, dest, count);
        }
    }
    recomp::set_result(ctx, dest);
}

// Signed 64-bit division of a2:a3 by the stack pair into the quotient/remainder record at a0,
// the quotient moved toward the remainder's sign; v0 = a0.
void func_8009F9D0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record, numerator, denominator] = recomp::args<std::uint32_t, std::int64_t, std::int64_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    recomp::store_u32(rdram, frame.home(0), record);
    std::int64_t quotient, remainder;
    if (denominator == 0 || (denominator == -1 && numerator == std::numeric_limits<std::int64_t>::min())) {
        // No caller passes these; they give a defined record instead of the division trap.
        quotient = denominator == 0 ? 0 : numerator;
        remainder = denominator == 0 ? numerator : 0;
    } else {
        quotient = recomp::call<std::int64_t>(rdram, ctx, __ll_div_recomp, numerator, denominator);
        remainder = numerator - recomp::call<std::int64_t>(rdram, ctx, __ll_mul_recomp, denominator, quotient);
        if (quotient < 0 && remainder > 0) {
            quotient += 1;
            remainder -= denominator;
        }
    }
    const game::DivisionResult result(rdram, record);
    result.set_quotient(quotient);
    result.set_remainder(remainder);
    recomp::set_result(ctx, record);
}

// The SDK's formatted printing: the string printer and the debug print over the format driver,
// which parses each % directive into a PrintfField, has _Printf convert it and emits
// the pieces through an output routine named by its N64 address. The flag, qualifier, digit and
// fill tables are game data. No state between calls. Game-thread only.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"
#include "sdk/hardware_registers.hpp"

namespace {

using game::PrintfField;

constexpr std::uint32_t kFillPiece = 32;  // characters of a fill string per output call
constexpr std::int32_t kWidthLimit = 999;

// ---- the argument list (the word at argp holds the pointer to the next value) ----------------

std::uint32_t take_word(std::uint8_t* rdram, std::uint32_t argp) {
    const std::uint32_t p = (recomp::load_u32(rdram, argp) + 3) & ~3u;
    recomp::store_u32(rdram, argp, p + 4);
    return recomp::load_u32(rdram, p);
}

std::uint64_t take_dword(std::uint8_t* rdram, std::uint32_t argp) {
    const std::uint32_t p = (recomp::load_u32(rdram, argp) + 7) & ~7u;
    recomp::store_u32(rdram, argp, p + 8);
    return recomp::load_u64(rdram, p);
}

// The bits of a double argument; the two tagged pointer forms read their double byte by byte.
std::uint64_t take_double(std::uint8_t* rdram, std::uint32_t argp) {
    std::uint32_t p = recomp::load_u32(rdram, argp);
    std::uint32_t at;
    if ((p & 1) != 0) {
        p += 7;
        at = p - 30;
    } else if ((p & 2) != 0) {
        p += 10;
        at = p - 48;
    } else {
        return take_dword(rdram, argp);
    }
    recomp::store_u32(rdram, argp, p);
    std::uint64_t bits = 0;
    for (std::uint32_t i = 0; i < 8; i++) {
        bits = (bits << 8) | recomp::load_u8(rdram, at + i);
    }
    return bits;
}

// prefix[prefix_count++] = c.
void put_prefix(std::uint8_t* rdram, const PrintfField& field, std::uint32_t prefix, std::uint8_t c) {
    recomp::store_u8(rdram, prefix + static_cast<std::uint32_t>(field.prefix_count()), c);
    field.set_prefix_count(field.prefix_count() + 1);
}

// The sign character of a signed conversion: '-' for a negative value, else '+' or ' ' by flag.
void put_sign(std::uint8_t* rdram, const PrintfField& field, std::uint32_t prefix, bool negative) {
    if (negative) {
        put_prefix(rdram, field, prefix, '-');
    } else if ((field.flags() & PrintfField::kPlus) != 0) {
        put_prefix(rdram, field, prefix, '+');
    } else if ((field.flags() & PrintfField::kSpace) != 0) {
        put_prefix(rdram, field, prefix, ' ');
    }
}

// ---- the driver's emission -------------------------------------------------------------------

struct Output {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::uint32_t routine;
    std::uint32_t state;
    PrintfField field;

    // Hands count characters at address to the routine; false once it said stop.
    bool emit(std::uint32_t address, std::int32_t count) {
        if (count <= 0) {
            return true;
        }
        state = recomp::call_address<std::uint32_t>(rdram, ctx, routine, state, address, count);
        if (state == 0) {
            return false;
        }
        field.set_count(field.count() + count);
        return true;
    }
    bool fill(std::uint32_t fill_string, std::int32_t count) {
        for (; count > 0; count -= static_cast<std::int32_t>(kFillPiece)) {
            if (!emit(fill_string, count < static_cast<std::int32_t>(kFillPiece) ? count : kFillPiece)) {
                return false;
            }
        }
        return true;
    }
};

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Whether c is in the NUL-terminated table (the terminator itself never counts).
std::uint32_t find_in_table(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t table, std::uint8_t c) {
    return c == 0 ? 0 : recomp::call<std::uint32_t>(rdram, ctx, func_80098514, table, c);
}

}  // namespace

// Buffer output routine: copies a2 characters from a1 to a0; v0 = a0 + a2.
void func_8008B250(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [dest, chars, count] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::store_u32(rdram, frame.home(2), count);
    recomp::call(rdram, ctx, func_800984C0, dest, chars, count);
    recomp::set_result(ctx, dest + count);
}

// Discarding output routine: keeps its arguments in the home slots and goes on (v0 = 1).
void func_8008C480(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0);
    recomp::spill_register_arguments(rdram, ctx, frame, 3);
    recomp::set_result(ctx, 1u);
}

// String printer: formats a1 with the values from a2 on into the buffer a0 and terminates it;
// v0 = the characters written.
void func_8008B274(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [dest, format] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    recomp::spill_register_arguments(rdram, ctx, frame, 4);  // the values from a2 on form one list
    const auto n = recomp::call<std::int32_t>(rdram, ctx, func_80097E70, game::kBufferOutputRoutine.address, dest, format,
                                              frame.home(2));
    if (n >= 0) {
        recomp::store_u8(rdram, dest + static_cast<std::uint32_t>(n), 0);
    }
    recomp::set_result(ctx, n);
}

// Debug print: runs the format a0 with the values from a1 on to nowhere; v0 = the characters
// the format produced.
void func_8008C494(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [format] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    recomp::spill_register_arguments(rdram, ctx, frame, 4);  // the values from a1 on form one list
    recomp::set_result(ctx, recomp::call<std::int32_t>(rdram, ctx, func_80097E70, game::kDiscardingOutputRoutine.address, 0u,
                                                       format, frame.home(1)));
}

// Format driver: a0 = output routine, a1 = its state, a2 = format, a3 = first value; v0 = the
// characters emitted. A format that ends inside a % directive ends there.
void func_80097E70(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [routine, state, format, values] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const recomp::CalleeSaved saved(ctx);
    recomp::Frame frame(ctx, 0xE0);
    recomp::store_u32(rdram, frame.home(2), format);
    recomp::store_u32(rdram, frame.home(3), values);
    const std::uint32_t argp = frame.home(3), prefix = frame.at(0x7C);
    const PrintfField field(rdram, frame.at(0xA8));
    Output out{rdram, ctx, routine, state, field};
    field.set_count(0);
    auto done = [&] { recomp::set_result(ctx, field.count()); };

    std::uint32_t s = format;
    for (;;) {
        const std::uint32_t run = s;
        while (recomp::load_u8(rdram, s) != '%' && recomp::load_u8(rdram, s) != 0) {
            s++;
        }
        if (!out.emit(run, static_cast<std::int32_t>(s - run)) || recomp::load_u8(rdram, s) == 0) {
            return done();
        }
        s++;

        std::uint32_t flags = 0;
        for (std::uint32_t at; (at = find_in_table(rdram, ctx, game::kPrintfFlagCharacters, recomp::load_u8(rdram, s))) != 0; s++) {
            flags |= recomp::load_u32(rdram, game::kPrintfFlagBits + 4 * (at - game::kPrintfFlagCharacters));
        }
        std::int32_t width = 0;
        if (recomp::load_u8(rdram, s) == '*') {
            width = static_cast<std::int32_t>(take_word(rdram, argp));
            if (width < 0) {
                width = -width;
                flags |= PrintfField::kLeft;
            }
            s++;
        } else {
            for (; is_digit(recomp::load_u8(rdram, s)); s++) {
                if (width < kWidthLimit) {
                    width = width * 10 + (recomp::load_u8(rdram, s) - '0');
                }
            }
        }
        std::int32_t precision = -1;
        if (recomp::load_u8(rdram, s) == '.') {
            s++;
            if (recomp::load_u8(rdram, s) == '*') {
                precision = static_cast<std::int32_t>(take_word(rdram, argp));
                s++;
            } else {
                for (precision = 0; is_digit(recomp::load_u8(rdram, s)); s++) {
                    if (precision < kWidthLimit) {
                        precision = precision * 10 + (recomp::load_u8(rdram, s) - '0');
                    }
                }
            }
        }
        std::uint8_t qualifier = 0;
        if (find_in_table(rdram, ctx, game::kPrintfQualifiers, recomp::load_u8(rdram, s)) != 0) {
            qualifier = recomp::load_u8(rdram, s++);
            if (qualifier == 'l' && recomp::load_u8(rdram, s) == 'l') {
                qualifier = 'L';
                s++;
            }
        }
        const std::uint8_t conversion = recomp::load_u8(rdram, s);
        if (conversion == 0) {
            return done();
        }
        field.set_flags(flags);
        field.set_width(width);
        field.set_precision(precision);
        field.set_qualifier(qualifier);
        recomp::set_registers(ctx, {{reg::s0, field.address()}});
        recomp::call<void>(rdram, ctx, _Printf, field.address(), conversion, argp, prefix);

        width -= field.prefix_count() + field.prefix_zeros() + field.body_count() + field.body_zeros() +
                 field.tail_count() + field.tail_zeros();
        const bool left = (field.flags() & PrintfField::kLeft) != 0;
        const bool emitted = (left || out.fill(game::kPrintfWidthFill, width)) &&
                             out.emit(prefix, field.prefix_count()) &&
                             out.fill(game::kPrintfZeroFill, field.prefix_zeros()) &&
                             out.emit(field.text(), field.body_count()) &&
                             out.fill(game::kPrintfZeroFill, field.body_zeros()) &&
                             out.emit(field.text() + static_cast<std::uint32_t>(field.body_count()), field.tail_count()) &&
                             out.fill(game::kPrintfZeroFill, field.tail_zeros()) &&
                             (!left || out.fill(game::kPrintfWidthFill, width));
        if (!emitted) {
            return done();
        }
        s++;
    }
}

// Converts one % directive: s0 = the PrintfField, a1 = conversion character, a2 = address of
// the argument-pointer word, a3 = the 32-byte prefix buffer. s0 is left as it came.
void _Printf(std::uint8_t* rdram, RegisterContext* ctx) {
    // (a plain tuple: lambdas below use the arguments)
    const auto arguments = recomp::args<std::uint32_t, std::uint8_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::uint8_t conversion = std::get<1>(arguments);
    const std::uint32_t argp = std::get<2>(arguments), prefix = std::get<3>(arguments);
    const PrintfField field(rdram, recomp::register_value(ctx, reg::s0));
    recomp::Frame frame(ctx, 0x18);
    recomp::store_u32(rdram, frame.home(1), conversion);
    field.set_prefix_count(0);
    field.set_prefix_zeros(0);
    field.set_body_count(0);
    field.set_body_zeros(0);
    field.set_tail_count(0);
    field.set_tail_zeros(0);
    const std::uint8_t qualifier = field.qualifier();
    auto convert_integer = [&](std::uint8_t c) {
        field.set_text(prefix + static_cast<std::uint32_t>(field.prefix_count()));
        recomp::call<void>(rdram, ctx, func_8009DB10, field.address(), c);
    };
    switch (conversion) {
    case 'd':
    case 'i': {
        std::int64_t v = qualifier == 'L' ? static_cast<std::int64_t>(take_dword(rdram, argp))
                                          : static_cast<std::int32_t>(take_word(rdram, argp));
        if (qualifier == 'h') {
            v = static_cast<std::int16_t>(v);
        }
        field.set_value(static_cast<std::uint64_t>(v));
        put_sign(rdram, field, prefix, v < 0);
        convert_integer(conversion);
        break;
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
        std::uint64_t v;
        if (qualifier == 'L') {
            v = take_dword(rdram, argp);
        } else if (qualifier == 'l') {
            v = recomp::sign_extend(take_word(rdram, argp));
        } else if (qualifier == 'h') {
            v = recomp::low_half(take_word(rdram, argp));
        } else {
            v = take_word(rdram, argp);
        }
        field.set_value(v);
        if ((field.flags() & PrintfField::kAlternate) != 0) {
            put_prefix(rdram, field, prefix, '0');
            if (conversion == 'x' || conversion == 'X') {
                put_prefix(rdram, field, prefix, conversion);
            }
        }
        convert_integer(conversion);
        break;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        field.set_value(take_double(rdram, argp));
        put_sign(rdram, field, prefix, (field.value() >> 63) != 0);
        field.set_text(prefix + static_cast<std::uint32_t>(field.prefix_count()));
        recomp::call<void>(rdram, ctx, func_8009E320, field.address(), conversion);
        break;
    case 'c':
        put_prefix(rdram, field, prefix, recomp::low_byte(take_word(rdram, argp)));
        break;
    case 's': {
        const std::uint32_t text = take_word(rdram, argp);
        field.set_text(text);
        // A string outside the emulated memory prints as empty.
        const std::int32_t length = sdk::in_rdram(text) ? recomp::call<std::int32_t>(rdram, ctx, func_800984EC, text) : 0;
        const std::int32_t precision = field.precision();
        field.set_body_count(precision >= 0 && precision < length ? precision : length);
        break;
    }
    case 'p':
        field.set_value(recomp::sign_extend(take_word(rdram, argp)));
        convert_integer('x');
        break;
    case 'n': {
        const std::uint32_t counter = take_word(rdram, argp);
        const auto count = static_cast<std::uint32_t>(field.count());
        if (qualifier == 'h') {
            recomp::store_u16(rdram, counter, recomp::low_half(count));
        } else if (qualifier == 'L') {
            recomp::store_u32(rdram, counter, 0);
            recomp::store_u32(rdram, counter + 4, count);
        } else {
            recomp::store_u32(rdram, counter, count);
        }
        break;
    }
    default:  // '%' and any unknown conversion print as themselves
        put_prefix(rdram, field, prefix, conversion);
        break;
    }
}

// Integer converter: the digits of the record's value for conversion a1 (signed for 'd' and 'i')
// at its text, with the zeros that the precision or zero filling ask for.
void func_8009DB10(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record, conversion] = recomp::args<std::uint32_t, std::uint8_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x90);
    const PrintfField field(rdram, record);
    const std::uint32_t digits = conversion == 'X' ? game::kPrintfUpperDigits : game::kPrintfDigits;
    const std::uint32_t base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
    const std::uint32_t buffer = frame.at(0x78), quotient_record = frame.at(0x50);
    constexpr std::int32_t kDigitsSize = 24;

    std::uint64_t u = field.value();
    if ((conversion == 'd' || conversion == 'i') && static_cast<std::int64_t>(u) < 0) {
        u = 0 - u;
    }
    std::int32_t i = kDigitsSize;
    auto put_digit = [&](std::uint64_t d) {
        recomp::store_u8(rdram, buffer + static_cast<std::uint32_t>(--i), recomp::load_u8(rdram, digits + static_cast<std::uint32_t>(d)));
    };
    if (u != 0 || field.precision() != 0) {
        put_digit(recomp::call<std::uint64_t>(rdram, ctx, __ull_rem_recomp, u, std::uint64_t{base}));
    }
    field.set_value(recomp::call<std::uint64_t>(rdram, ctx, __ull_div_recomp, u, std::uint64_t{base}));
    while (static_cast<std::int64_t>(field.value()) > 0 && i > 0) {
        recomp::call(rdram, ctx, func_8009F9D0, quotient_record, static_cast<std::int64_t>(field.value()),
                     std::int64_t{base});
        const game::DivisionResult division(rdram, quotient_record);
        field.set_value(static_cast<std::uint64_t>(division.quotient()));
        put_digit(static_cast<std::uint64_t>(division.remainder()));
    }
    field.set_body_count(kDigitsSize - i);
    recomp::call(rdram, ctx, func_800984C0, field.text(), buffer + static_cast<std::uint32_t>(i), field.body_count());
    if (field.body_count() < field.precision()) {
        field.set_prefix_zeros(field.precision() - field.body_count());
    }
    if (field.precision() < 0 && (field.flags() & (PrintfField::kLeft | PrintfField::kZeroFill)) == PrintfField::kZeroFill) {
        const std::int32_t k = field.width() - field.prefix_count() - field.prefix_zeros() - field.body_count();
        if (k > 0) {
            field.set_prefix_zeros(field.prefix_zeros() + k);
        }
    }
}

// The conversion of a double to decimal text for formatted printing ('e', 'E', 'f', 'g', 'G'):
// the floating converter scales the value by powers of ten, generates up to 19 significant
// digits in groups of eight and rounds them; the layout step places them in fixed or exponent
// notation. The power table, the factor per digit group and the NaN, infinity and no-digit texts
// are game data. Game-thread only.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"

namespace {

using game::PrintfField;

// Nineteen runs down to 11, 3 and -5, so at most three groups are made; their 24 characters and
// the leading zero fit the 32 bytes from frame offset 0xB0.
constexpr std::int32_t kMaxDigits = 19;
constexpr std::uint32_t kGroupDigits = 8;
constexpr std::uint32_t kExponentAll = 0x7FF;

std::int16_t to_s16(std::int32_t v) { return static_cast<std::int16_t>(v); }

// The converter asks for entry i when bit i of a decimal exponent is set, so entry i has to hold
// 10^(2^i).
double power_of_ten(const std::uint8_t* rdram, int bit) {
    return recomp::load_f64(rdram, game::kPowersOfTen + 8 * static_cast<std::uint32_t>(bit));
}

void copy_text(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t dest, std::uint32_t source, std::int32_t count) {
    recomp::call(rdram, ctx, func_800984C0, dest, source, count);
}

// The characters the layout step writes at the record's text.
struct Text {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    PrintfField field;

    std::uint32_t at(std::int32_t i) const { return field.text() + static_cast<std::uint32_t>(i); }
    void put(std::uint8_t c) const {
        recomp::store_u8(rdram, at(field.body_count()), c);
        field.set_body_count(field.body_count() + 1);
    }
    // Leaves body_count unchanged: the caller adds the digits to the body, or counts them as tail
    // when zeros must come out before them.
    void copy(std::uint32_t digits, std::int32_t count) const {
        copy_text(rdram, ctx, at(field.body_count()), digits, count);
    }
    bool point_allowed() const {
        return field.precision() > 0 || (field.flags() & PrintfField::kAlternate) != 0;
    }
};

}  // namespace

// Floating converter: a0 = the PrintfField holding the double, a1 = the conversion character.
void func_8009E320(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record, conversion] = recomp::args<std::uint32_t, std::uint8_t>(rdram, ctx);
    // s0 to s4 carry the operands to the layout step, which changes s1 to s4, yet this function's
    // own caller expects them kept.
    const recomp::CalleeSaved saved(ctx);
    recomp::Frame frame(ctx, 0xD0);
    const PrintfField field(rdram, record);
    const std::uint64_t bits = field.value();
    double x;
    // The double is copied out first because the record's top halfword is overwritten further
    // down.
    std::memcpy(&x, &bits, sizeof x);
    const bool general = conversion == 'g' || conversion == 'G';
    if (field.precision() < 0) {
        field.set_precision(6);
    } else if (field.precision() == 0 && general) {
        field.set_precision(1);
    }

    const std::uint16_t h = field.value_halves(0);
    const std::uint32_t biased = (h >> 4) & kExponentAll;
    const std::uint32_t buffer = frame.at(0xB0), exponent_slot = frame.at(0x9A), division = frame.at(0x74);
    std::uint32_t p = buffer + 1;
    std::int16_t nsig = 0;
    recomp::store_u16(rdram, exponent_slot, 0);
    if (biased == kExponentAll) {
        const bool nan = (h & 0xF) != 0 || field.value_halves(1) != 0 || field.value_halves(2) != 0 ||
                         field.value_halves(3) != 0;
        // The layout step is skipped here, so these texts get no zero fill.
        copy_text(rdram, ctx, field.text(), nan ? game::kNanText : game::kInfinityText, 3);
        field.set_body_count(3);
        return;
    }
    // A biased exponent of zero means zero or a subnormal; both skip digit generation and reach
    // the layout with nsig 0 and exponent 0, so they print alike.
    if (biased != 0) {
        // Subtracting 1022 gives |x| < 2^b, and b * 30103 / 100000 approximates b * log10(2).
        // Taking off 4 and rounding to a multiple of four keeps y below 10^8, one digit group. For
        // 1234.5, b is 11, xexp goes from 3 - 4 = -1 to -4, and y becomes 12345000.
        const std::int32_t b = static_cast<std::int32_t>(biased) - 1022;
        field.set_value_halves(0, static_cast<std::uint16_t>((h & 0x800F) | 0x3FF0));
        double y = x < 0.0 ? -x : x;
        std::int16_t xexp = to_s16((b * 30103) / 100000 - 4);
        if (xexp < 0) {
            const std::int32_t n = (3 - xexp) & ~3;
            xexp = to_s16(-n);
            // y is multiplied step by step because n can reach 312, and 10^312 as a single factor
            // would overflow a double.
            for (int i = 0; i < 9 && (n >> i) != 0; i++) {
                if (((n >> i) & 1) != 0) {
                    y = y * power_of_ten(rdram, i);
                }
            }
        } else if (xexp > 0) {
            xexp = to_s16(xexp & ~3);
            double f = 1.0;
            for (int i = 0; i < 9 && (xexp >> i) != 0; i++) {
                if (((xexp >> i) & 1) != 0) {
                    f = f * power_of_ten(rdram, i);
                }
            }
            y = y / f;
        }
        // With f the digits needed depend on the magnitude, and a value far below the last printed
        // place generates none: 1e-10 at precision 6 has xexp -16, so gen is 6 + 10 - 16 = 0.
        std::int32_t gen = field.precision() + (conversion == 'f' ? 10 + xexp : 6);
        if (gen > kMaxDigits) {
            gen = kMaxDigits;
        }
        recomp::store_u8(rdram, buffer, '0');
        while (gen > 0 && y > 0.0) {
            std::int32_t lo = recomp::trunc_to_s32(y);
            gen -= static_cast<std::int32_t>(kGroupDigits);
            if (gen > 0) {
                y = (y - recomp::s32_to_f64(lo)) * game::kEightDigitScale.load(rdram);
            }
            std::uint32_t j = kGroupDigits;
            // Digits are written from right to left, and the loop after this one pads the group
            // with zeros, so 10000 becomes 00010000.
            for (; lo > 0 && j > 0; j--) {
                recomp::store_s32(rdram, division, lo / 10);
                recomp::store_s32(rdram, division + 4, lo % 10);
                recomp::store_u8(rdram, p + j - 1, static_cast<std::uint8_t>('0' + recomp::load_s32(rdram, division + 4)));
                lo = recomp::load_s32(rdram, division);
            }
            for (; j > 0; j--) {
                recomp::store_u8(rdram, p + j - 1, '0');
            }
            p += kGroupDigits;
        }
        std::int32_t g = static_cast<std::int32_t>(p - (buffer + 1));
        // The first character of the first group stands for 10^(xexp + 7), and each leading zero
        // dropped lowers that by one. For 1.0, y is 10000 and xexp goes from -4 to 3, then to 0.
        xexp = to_s16(xexp + 7);
        for (p = buffer + 1; g > 0 && recomp::load_u8(rdram, p) == '0'; p++) {
            g--;
            xexp = to_s16(xexp - 1);
        }
        // f keeps the digits before the point plus the precision, e one digit more than the
        // precision, and g the precision alone. 1234.5 with f and precision 2 wants 2 + 3 + 1 = 6
        // digits.
        nsig = to_s16(field.precision() +
                      (conversion == 'f' ? xexp + 1 : (conversion == 'e' || conversion == 'E') ? 1 : 0));
        if (g < nsig) {
            nsig = to_s16(g);
        }
        if (nsig > 0) {
            auto digit = [&](std::int32_t k) { return p + static_cast<std::uint32_t>(k); };
            // When rounding up, trailing nines are dropped and the digit before them is raised;
            // otherwise trailing zeros are dropped and the layout restores them as counts. The
            // loop needs no bound on k, because the digit at p is not zero and the character
            // before p is a '0'.
            const std::uint8_t drop = nsig < g && recomp::load_u8(rdram, digit(nsig)) >= '5' ? '9' : '0';
            std::int32_t k = nsig - 1;
            while (recomp::load_u8(rdram, digit(k)) == drop) {
                k--;
                nsig = to_s16(nsig - 1);
            }
            if (drop == '9') {
                recomp::store_u8(rdram, digit(k), static_cast<std::uint8_t>(recomp::load_u8(rdram, digit(k)) + 1));
            }
            // The carry ran past the first digit: 999 followed by 7 leaves nsig 0 and turns the
            // zero before p into 1, so p steps back, nsig becomes 1 and the exponent rises by one.
            if (k < 0) {
                p--;
                nsig = to_s16(nsig + 1);
                xexp = to_s16(xexp + 1);
            }
        }
        recomp::store_s16(rdram, exponent_slot, xexp);
    }
    recomp::set_registers(ctx, {{reg::s0, record},
                                {reg::s1, p},
                                {reg::s2, recomp::load_s16(rdram, exponent_slot)},
                                {reg::s3, nsig},
                                {reg::s4, conversion}});
    recomp::call<void>(rdram, ctx, func_8009DDB0);
}

// Floating layout: s0 = record, s1 = first significant digit, s2 = decimal exponent, s3 = number
// of significant digits (both 16-bit signed), s4 = conversion character. Changes s1 to s4.
void func_8009DDB0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record, first_digit, exponent, digits, conversion] =
        recomp::registers<std::uint32_t, std::uint32_t, std::int16_t, std::int16_t, std::uint8_t>(
            ctx, reg::s0, reg::s1, reg::s2, reg::s3, reg::s4);
    const PrintfField field(rdram, record);
    std::uint32_t p = first_digit;
    std::int32_t xexp = exponent;
    std::int32_t nsig = digits;
    std::uint8_t c = conversion;
    recomp::Frame frame(ctx, 0x18);
    recomp::store_u32(rdram, frame.at(0x28), static_cast<std::uint32_t>(xexp));
    recomp::store_u32(rdram, frame.at(0x24), static_cast<std::uint32_t>(nsig));
    recomp::store_u32(rdram, frame.at(0x1C), c);
    const Text text{rdram, ctx, field};
    const bool general = c == 'g' || c == 'G';
    std::int32_t precision = field.precision();
    // Keeps the local copy and the record in step, since point_allowed reads the precision from
    // the record.
    auto set_precision = [&](std::int32_t v) {
        precision = v;
        field.set_precision(v);
    };

    if (nsig <= 0) {
        p = game::kNoDigitsText;
        nsig = 1;
    }
    // The exponent is the one after rounding, so 999999.5 with g and precision 6 arrives as digit
    // 1 with exponent 6 and takes the exponent form.
    if (c == 'f' || (general && -4 <= xexp && xexp < precision)) {
        xexp += 1;
        if (general) {
            // Without the alternate flag g prints no trailing zeros, so the precision shrinks to
            // the digits left before it is turned into a count of decimals: 1234.5 gives 5 - 4 =
            // 1.
            if ((field.flags() & PrintfField::kAlternate) == 0 && nsig < precision) {
                set_precision(nsig);
            }
            set_precision(precision - xexp < 0 ? 0 : precision - xexp);
        }
        if (xexp <= 0) {
            text.put('0');
            if (text.point_allowed()) {
                text.put('.');
            }
            if (precision < -xexp) {
                xexp = -precision;
            }
            // The digits are stored right after the point but counted as tail, because the body
            // zeros come between: 0.00123 with f and precision 4 is body "0.", two zeros and tail
            // "12".
            field.set_body_zeros(-xexp);
            set_precision(precision + xexp);
            if (precision < nsig) {
                nsig = precision;
            }
            text.copy(p, nsig);
            field.set_tail_count(nsig);
            field.set_tail_zeros(precision - nsig);
        } else if (nsig < xexp) {
            // The digits end before the units place, so the point must follow the zeros and goes
            // into the tail: 1000000 at precision 2 is "1", six zeros, the point and two zeros.
            text.copy(p, nsig);
            field.set_body_count(field.body_count() + nsig);
            field.set_body_zeros(xexp - nsig);
            if (text.point_allowed()) {
                recomp::store_u8(rdram, text.at(field.body_count()), '.');
                field.set_tail_count(1);
            }
            field.set_tail_zeros(precision);
        } else {
            text.copy(p, xexp);
            field.set_body_count(field.body_count() + xexp);
            nsig -= xexp;
            if (text.point_allowed()) {
                text.put('.');
            }
            if (precision < nsig) {
                nsig = precision;
            }
            text.copy(p + static_cast<std::uint32_t>(xexp), nsig);
            field.set_body_count(field.body_count() + nsig);
            field.set_body_zeros(precision - nsig);
        }
    } else {
        if (general) {
            if (nsig < precision) {
                set_precision(nsig);
            }
            // One significant digit stands before the point, so the precision becomes the count
            // after it.
            set_precision(precision - 1 < 0 ? 0 : precision - 1);
            c = c == 'g' ? 'e' : 'E';
        }
        text.put(recomp::load_u8(rdram, p++));
        if (text.point_allowed()) {
            text.put('.');
        }
        if (precision > 0) {
            nsig -= 1;
            if (precision < nsig) {
                nsig = precision;
            }
            text.copy(p, nsig);
            field.set_body_count(field.body_count() + nsig);
            field.set_body_zeros(precision - nsig);
        }
        // The exponent is stored behind the digits but counted as tail, so that the body zeros
        // come out before it: 1.5 with e and precision 6 is "1.5", five zeros and "e+00".
        std::uint32_t tail = text.at(field.body_count());
        const std::uint32_t tail_start = tail;
        auto put_tail = [&](std::int32_t ch) { recomp::store_u8(rdram, tail++, static_cast<std::uint8_t>(ch)); };
        put_tail(c);
        if (xexp >= 0) {
            put_tail('+');
        } else {
            put_tail('-');
            xexp = -xexp;
        }
        if (xexp >= 100) {
            if (xexp >= 1000) {
                put_tail('0' + xexp / 1000);
                xexp %= 1000;
            }
            put_tail('0' + xexp / 100);
            xexp %= 100;
        }
        put_tail('0' + xexp / 10);
        put_tail('0' + xexp % 10);
        field.set_tail_count(static_cast<std::int32_t>(tail - tail_start));
    }
    // Left adjustment overrides zero fill. All other parts must be final before this sum: 1234.50
    // in width 10 with an empty prefix gets three zeros.
    if ((field.flags() & (PrintfField::kLeft | PrintfField::kZeroFill)) == PrintfField::kZeroFill) {
        const std::int32_t t = field.prefix_count() + field.body_count() + field.body_zeros() + field.tail_count() +
                               field.tail_zeros();
        if (t < field.width()) {
            field.set_prefix_zeros(field.width() - t);
        }
    }
    recomp::set_registers(ctx, {{reg::s1, p}, {reg::s2, xexp}, {reg::s3, nsig}, {reg::s4, c}});
}

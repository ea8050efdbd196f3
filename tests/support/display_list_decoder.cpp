/*
 * Turns the two 32-bit words of a display list command into one line of text. describe_command
 * picks a case by the top byte of the first word, and the small helpers above it cut out bit
 * fields and format them. read_display_list and decode_display_list walk a given address range,
 * while decode_until_end stops by itself at the end command or at a limit. Nothing is remembered
 * between commands, so each line depends on its own two words alone.
 */
#include "support/display_list_decoder.hpp"

#include <cstdio>
#include <string>

#include "recomp/rdram.hpp"

namespace test {
namespace {

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

std::string num(std::uint32_t v) { return std::to_string(v); }

// Width must stay below 32, because shifting 1u by 32 is undefined; the widest field asked for
// here is 16. For example, bits(0x04300040, 20, 4) gives 3.
std::uint32_t bits(std::uint32_t w, unsigned shift, unsigned width) { return (w >> shift) & ((1u << width) - 1); }

// A 10.2 coordinate in pixels.
std::string fixed2(std::uint32_t v) {
    // The low two bits are quarters of a pixel, so 0x4FE (1278) splits into 319 and 2 and reads
    // "319.5". Whole pixels get no suffix.
    static const char* const kFractions[4] = {"", ".25", ".5", ".75"};
    return num(v >> 2) + kFractions[v & 3];
}

// The 24 bits of a rectangle corner: x in bits 12-23, y in bits 0-11.
std::string corner(std::uint32_t w) { return "(" + fixed2(bits(w, 12, 12)) + "," + fixed2(bits(w, 0, 12)) + ")"; }

// Both tables have an entry for each value their field can hold, so no word can index past them.
// With w0 = 0xFF10013F the format field is 0 and the size field 2, giving "rgba 16b".
std::string image_format(std::uint32_t w0) {
    static const char* const kFormats[8] = {"rgba", "yuv", "ci", "ia", "i", "fmt5", "fmt6", "fmt7"};
    static const char* const kSizes[4] = {"4b", "8b", "16b", "32b"};
    return std::string(kFormats[bits(w0, 21, 3)]) + " " + kSizes[bits(w0, 19, 2)];
}

std::string colour(const char* name, std::uint32_t w1) {
    char buf[64];
    // The four channels take at most 16 characters with their spaces, which leaves 47 for the name
    // before snprintf would cut the text.
    std::snprintf(buf, sizeof buf, "%s %u %u %u %u", name, bits(w1, 24, 8), bits(w1, 16, 8), bits(w1, 8, 8),
                  bits(w1, 0, 8));
    return buf;
}

// The index sits in the low byte and the offset in the 16 bits above it, unlike MOVEMEM, whose
// index is in bits 16-23.
std::string move_word(std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t index = bits(w0, 0, 8), offset = bits(w0, 8, 16);
    switch (index) {
    case 0x04: {
        const char* side = offset == 0x04 ? "negx" : offset == 0x0C ? "negy" : offset == 0x14 ? "posx"
                         : offset == 0x1C ? "posy" : "?";
        return std::string("MOVEWORD clip ") + side + " " + hex(w1);
    }
    case 0x06:
        // Segment entries are 4 bytes apart, so offset 0x18 is segment 6.
        return "MOVEWORD segment " + num(offset / 4) + " " + hex(w1);
    case 0x08:
        return "MOVEWORD fog " + hex(w1);
    case 0x0E:
        return "MOVEWORD perspnorm " + hex(w1);
    default:
        return "MOVEWORD index=" + num(index) + " offset=" + num(offset) + " " + hex(w1);
    }
}

std::string other_mode(const char* name, std::uint32_t w0, std::uint32_t w1) {
    return std::string(name) + " shift=" + num(bits(w0, 8, 8)) + " len=" + num(bits(w0, 0, 8)) + " " + hex(w1);
}

std::string set_tile(std::uint32_t w0, std::uint32_t w1) {
    // The first word says how the texels are stored, the second how the tile is addressed, with
    // the t fields above the s fields.
    return "SETTILE " + image_format(w0) + " line=" + num(bits(w0, 9, 9)) + " tmem=" + num(bits(w0, 0, 9)) +
           " tile=" + num(bits(w1, 24, 3)) + " palette=" + num(bits(w1, 20, 4)) + " cmt=" + num(bits(w1, 18, 2)) +
           " maskt=" + num(bits(w1, 14, 4)) + " shiftt=" + num(bits(w1, 10, 4)) + " cms=" + num(bits(w1, 8, 2)) +
           " masks=" + num(bits(w1, 4, 4)) + " shifts=" + num(bits(w1, 0, 4));
}

}  // namespace

std::string describe_command(std::uint32_t w0, std::uint32_t w1) {
    switch (w0 >> 24) {
    case 0x01:
        // hex() gives ten characters, so substr(8) keeps the last two digits, enough for an 8-bit
        // field: 0x00000003 becomes "03".
        return "MTX params=" + hex(bits(w0, 16, 8)).substr(8) + " len=" + num(bits(w0, 0, 16)) + " " + hex(w1);
    case 0x03:
        return "MOVEMEM index=" + hex(bits(w0, 16, 8)).substr(8) + " len=" + num(bits(w0, 0, 16)) + " " + hex(w1);
    case 0x04:
        // The vertex count is stored less one, so that 4 bits reach 16: 0x04300040 reads "n=4 v0=0
        // len=64".
        return "VTX n=" + num(bits(w0, 20, 4) + 1) + " v0=" + num(bits(w0, 16, 4)) + " len=" + num(bits(w0, 0, 16)) +
               " " + hex(w1);
    case 0x06:
        return std::string(bits(w0, 16, 8) != 0 ? "DL branch " : "DL ") + hex(w1);
    case 0xB6:
        return "CLEARGEOMETRYMODE " + hex(w1);
    case 0xB7:
        return "SETGEOMETRYMODE " + hex(w1);
    case 0xBB:
        // Dropping six characters of hex() leaves the four digits of a 16-bit scale.
        return "TEXTURE on=" + num(bits(w0, 0, 8)) + " s=" + hex(bits(w1, 16, 16)).substr(6) + " t=" +
               hex(bits(w1, 0, 16)).substr(6);
    case 0xBD:
        return "POPMTX";
    case 0xBF:
        // The list carries vertex indices times 10, so a w1 of 0x00000A14 prints "TRI1 0 1 2
        // flag=0".
        return "TRI1 " + num(bits(w1, 16, 8) / 10) + " " + num(bits(w1, 8, 8) / 10) + " " + num(bits(w1, 0, 8) / 10) +
               " flag=" + num(bits(w1, 24, 8));
    case 0xB3:
        return "RDPHALF_2 " + hex(w1);
    case 0xB4:
        return "RDPHALF_1 " + hex(w1);
    case 0xB8:
        return "ENDDL";
    case 0xB9:
        return other_mode("SETOTHERMODE_L", w0, w1);
    case 0xBA:
        return other_mode("SETOTHERMODE_H", w0, w1);
    case 0xBC:
        return move_word(w0, w1);
    case 0xE4:
        // Rectangles keep the upper-left corner in the second word and the lower-right in the
        // first, so the words are swapped here to print upper-left first. SCISSOR, SETTILESIZE and
        // LOADTILE store them the other way round.
        return "TEXRECT tile=" + num(bits(w1, 24, 3)) + " " + corner(w1) + "-" + corner(w0);
    case 0xE6:
        return "LOADSYNC";
    case 0xE7:
        return "PIPESYNC";
    case 0xE8:
        return "TILESYNC";
    case 0xE9:
        return "FULLSYNC";
    case 0xED:
        return "SCISSOR mode=" + num(bits(w1, 24, 2)) + " " + corner(w0) + "-" + corner(w1);
    case 0xF0:
        // The field starts at bit 14, past two fraction bits, and holds the last index: 0x073FC000
        // gives tile 7 and count 256.
        return "LOADTLUT tile=" + num(bits(w1, 24, 3)) + " count=" + num((bits(w1, 14, 10)) + 1);
    case 0xF2:
        return "SETTILESIZE tile=" + num(bits(w1, 24, 3)) + " " + corner(w0) + "-" + corner(w1);
    case 0xF3:
        // These fields are printed as raw numbers, since dxt is not a coordinate and corner()
        // would show it as one.
        return "LOADBLOCK tile=" + num(bits(w1, 24, 3)) + " uls=" + num(bits(w0, 12, 12)) + " ult=" +
               num(bits(w0, 0, 12)) + " lrs=" + num(bits(w1, 12, 12)) + " dxt=" + num(bits(w1, 0, 12));
    case 0xF4:
        return "LOADTILE tile=" + num(bits(w1, 24, 3)) + " " + corner(w0) + "-" + corner(w1);
    case 0xF5:
        return set_tile(w0, w1);
    case 0xF6:
        return "FILLRECT " + corner(w1) + "-" + corner(w0);
    case 0xF7:
        return "SETFILLCOLOR " + hex(w1);
    case 0xF8:
        return colour("SETFOGCOLOR", w1);
    case 0xF9:
        return colour("SETBLENDCOLOR", w1);
    case 0xFA:
        return colour("SETPRIMCOLOR", w1);
    case 0xFB:
        return colour("SETENVCOLOR", w1);
    case 0xFC:
        // Only 24 bits of the first word belong to the command, so the "0x" and the two leading
        // zeros are cut off.
        return "SETCOMBINE " + hex(w0 & 0xFFFFFF).substr(4) + " " + hex(w1);
    case 0xFD:
        return "SETTIMG " + image_format(w0) + " w=" + num(bits(w0, 0, 12) + 1) + " " + hex(w1);
    case 0xFE:
        return "SETZIMG " + hex(w1);
    case 0xFF:
        return "SETCIMG " + image_format(w0) + " w=" + num(bits(w0, 0, 12) + 1) + " " + hex(w1);
    default:
        return hex(w0) + " " + hex(w1);
    }
}

std::vector<DisplayListCommand> read_display_list(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t end) {
    std::vector<DisplayListCommand> out;
    // A tail shorter than 8 bytes is left out, and a start at or past end gives an empty list.
    for (std::uint32_t at = start; at + 8 <= end; at += 8) {
        out.push_back({recomp::load_u32(rdram, at), recomp::load_u32(rdram, at + 4)});
    }
    return out;
}

std::vector<std::string> decode_display_list(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t end) {
    std::vector<std::string> out;
    for (const DisplayListCommand& c : read_display_list(rdram, start, end)) {
        out.push_back(describe_command(c.w0, c.w1));
    }
    return out;
}

std::vector<std::string> decode_until_end(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t max_commands) {
    std::vector<std::string> out;
    // Commands are taken strictly in address order: a DL line is printed, but the list it points
    // to is not entered. A limit of 0 gives an empty result.
    for (std::uint32_t i = 0; i < max_commands; i++) {
        const std::uint32_t w0 = recomp::load_u32(rdram, start + 8 * i);
        out.push_back(describe_command(w0, recomp::load_u32(rdram, start + 8 * i + 4)));
        // Tested after the push, so the ENDDL line is the last one returned.
        if ((w0 >> 24) == 0xB8) {
            break;
        }
    }
    return out;
}

}  // namespace test

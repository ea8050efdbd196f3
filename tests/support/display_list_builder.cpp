/*
 * Writes Nintendo 64 display-list commands into emulated memory for tests. The builder's command
 * methods pack their arguments into two 32-bit words and pass them to raw, which stores them at
 * the cursor and moves it on; returning the builder lets calls be chained. The stage functions
 * write the matrices, lights and other data that commands point to, at addresses the caller picks.
 * They leave the cursor alone, so the caller keeps that data clear of the growing list.
 */
#include "support/display_list_builder.hpp"

#include <cmath>

#include "recomp/rdram.hpp"

namespace test {

namespace {

// The list and its data are placed by physical address, while the store functions take KSEG0 ones.
// Addresses inside commands are not converted.
std::uint32_t kseg0(std::uint32_t physical) { return recomp::physical_to_kseg0(physical); }

std::uint32_t op(std::uint32_t opcode) { return opcode << 24; }

}  // namespace

DisplayListBuilder::DisplayListBuilder(std::uint8_t* rdram, std::uint32_t physicalAddress)
    : rdram_(rdram), start_(physicalAddress), cursor_(physicalAddress) {}

// Each command is 8 bytes, so the cursor stays 8-byte aligned if the start was.
DisplayListBuilder& DisplayListBuilder::raw(std::uint32_t w0, std::uint32_t w1) {
    recomp::store_u32(rdram_, kseg0(cursor_), w0);
    recomp::store_u32(rdram_, kseg0(cursor_ + 4), w1);
    cursor_ += 8;
    return *this;
}

DisplayListBuilder& DisplayListBuilder::call(std::uint32_t address) { return raw(op(0x06), address); }
// The 0x10000 flag means no return address is pushed: commands after a branch are not reached
// through it, unlike those after a call.
DisplayListBuilder& DisplayListBuilder::branch(std::uint32_t address) { return raw(op(0x06) | 0x10000, address); }
DisplayListBuilder& DisplayListBuilder::end() { return raw(op(0xB8), 0); }

DisplayListBuilder& DisplayListBuilder::matrix(std::uint32_t address, std::uint8_t params) {
    return raw(op(0x01) | (std::uint32_t{params} << 16) | 64, address);
}

DisplayListBuilder& DisplayListBuilder::popMatrix() { return raw(op(0xBD), 0); }

DisplayListBuilder& DisplayListBuilder::moveMem(std::uint8_t index, std::uint32_t address) {
    return raw(op(0x03) | (std::uint32_t{index} << 16) | 16, address);
}

DisplayListBuilder& DisplayListBuilder::moveWord(std::uint8_t index, std::uint16_t offset, std::uint32_t value) {
    return raw(op(0xBC) | (std::uint32_t{offset} << 8) | index, value);
}

DisplayListBuilder& DisplayListBuilder::segment(std::uint8_t index, std::uint32_t base) {
    // The segment table has 4-byte slots, so segment 6 is offset 24.
    return moveWord(kMoveWordSegment, static_cast<std::uint16_t>(index * 4), base);
}

DisplayListBuilder& DisplayListBuilder::setGeometryMode(std::uint32_t mask) { return raw(op(0xB7), mask); }
DisplayListBuilder& DisplayListBuilder::clearGeometryMode(std::uint32_t mask) { return raw(op(0xB6), mask); }

DisplayListBuilder& DisplayListBuilder::setOtherModeH(std::uint8_t shift, std::uint8_t length, std::uint32_t value) {
    return raw(op(0xBA) | (std::uint32_t{shift} << 8) | length, value);
}

DisplayListBuilder& DisplayListBuilder::texture(std::uint8_t tile, std::uint8_t level, std::uint8_t on,
                                                std::uint16_t sc, std::uint16_t tc) {
    return raw(op(0xBB) | (std::uint32_t{level} << 11) | (std::uint32_t{tile} << 8) | on,
               (std::uint32_t{sc} << 16) | tc);
}

DisplayListBuilder& DisplayListBuilder::vertex(std::uint32_t address, std::uint8_t count, std::uint8_t first) {
    // The count is encoded twice, as count - 1 and as a length of 16 bytes per vertex: 3 vertices
    // from slot 0 give 0x04200030. A count of 0 would wrap in the first field.
    return raw(op(0x04) | (std::uint32_t(count - 1) << 20) | (std::uint32_t{first} << 16) | (count * 16u), address);
}

DisplayListBuilder& DisplayListBuilder::tri1(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    // This microcode wants vertex indexes times 10: corners 0, 1, 2 give 0x00000A14.
    return raw(op(0xBF), (std::uint32_t(a * 10) << 16) | (std::uint32_t(b * 10) << 8) | std::uint32_t(c * 10));
}

DisplayListBuilder& DisplayListBuilder::setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width,
                                                      std::uint32_t address) {
    // The width is stored less one, 320 as 319, so it has to be at least 1.
    return raw(op(0xFF) | (std::uint32_t{fmt} << 21) | (std::uint32_t{siz} << 19) | std::uint32_t(width - 1),
               address);
}

DisplayListBuilder& DisplayListBuilder::fullSync() { return raw(op(0xE9), 0); }

// Writes the console's split 16.16 format: 16 integer halves, then 16 fraction halves from byte
// 32. 1.5 becomes 0x00018000, stored as 0x0001 and 0x8000; -0.5 becomes 0xFFFF and 0x8000.
// Elements must lie within -32768 and just under 32768.
void stageFixedMatrix(std::uint8_t* rdram, std::uint32_t address, const Matrix4& m) {
    for (std::uint32_t k = 0; k < 16; ++k) {
        const auto fixed = static_cast<std::int32_t>(std::lround(m[k / 4][k % 4] * 65536.0));
        recomp::store_u16(rdram, kseg0(address + k * 2), static_cast<std::uint16_t>(static_cast<std::uint32_t>(fixed) >> 16));
        recomp::store_u16(rdram, kseg0(address + 32 + k * 2), static_cast<std::uint16_t>(fixed & 0xFFFF));
    }
}

void stageFloatMatrix(std::uint8_t* rdram, std::uint32_t address, const Matrix4& m) {
    for (std::uint32_t k = 0; k < 16; ++k) {
        recomp::store_f32(rdram, kseg0(address + k * 4), m[k / 4][k % 4]);
    }
}

// The four scale values fill bytes 0 to 7 and the four translate values bytes 8 to 15, the 16
// bytes a moveMem command transfers.
void stageViewport(std::uint8_t* rdram, std::uint32_t address, std::array<std::int16_t, 4> scale,
                   std::array<std::int16_t, 4> translate) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        recomp::store_s16(rdram, kseg0(address + k * 2), scale[k]);
        recomp::store_s16(rdram, kseg0(address + 8 + k * 2), translate[k]);
    }
}

void stageLight(std::uint8_t* rdram, std::uint32_t address, const std::array<std::uint8_t, 16>& bytes) {
    for (std::uint32_t k = 0; k < 16; ++k) {
        recomp::store_u8(rdram, kseg0(address + k), bytes[k]);
    }
}

void stageBytes(std::uint8_t* rdram, std::uint32_t address, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
        recomp::store_u8(rdram, kseg0(address++), b);
    }
}

Matrix4 identity4() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

}  // namespace test

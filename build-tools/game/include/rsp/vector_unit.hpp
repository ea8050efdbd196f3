#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "recomp/rsp_dmem.hpp"

// The RSP state that compiled microcode computes on: byte access to the data memory, DMA between
// data memory and RDRAM, and the vector unit (32 registers of eight 16-bit lanes, the 48-bit
// accumulator, the VCO/VCC/VCE flags). Every lane rule here is the console's, bit for bit.
//
// Threads: only the SP Task Thread runs microcode, one task at a time; the data memory
// (recomp::rsp_dmem) has no lock. A RspVectorUnit belongs to the task that made it.
namespace rsp {

// ---- Data memory: the runtime's accessors (recomp/rsp_dmem.hpp).
using recomp::dmem_load_s16;
using recomp::dmem_load_u16;
using recomp::dmem_load_u32;
using recomp::dmem_load_u8;
using recomp::dmem_store_u16;
using recomp::dmem_store_u32;
using recomp::dmem_store_u8;

// ---- DMA, synchronous. p is an RDRAM physical address, aligned down to 8 and cut to 24 bits;
// exactly length_minus_one + 1 bytes move (computed in 32 bits: 0xFFFFFFFF moves nothing). Each
// RDRAM byte address p + i is kept inside the RDRAM window (29 bits), so no length reaches host
// memory outside RDRAM; the data-memory side wraps modulo 4,096.
void rsp_dma_rdram_to_dmem(std::uint8_t* rdram, std::uint32_t dmem_addr, std::uint32_t phys_addr,
                           std::uint32_t length_minus_one);
void rsp_dma_dmem_to_rdram(std::uint8_t* rdram, std::uint32_t dmem_addr, std::uint32_t phys_addr,
                           std::uint32_t length_minus_one);

// ---- The vector unit.

// Eight lanes; index k is element k (element 0 is the most significant 16 bits of the register).
using Lanes = std::array<std::uint16_t, 8>;

inline constexpr std::uint16_t kFlagSet = 0xFFFF;

struct RspVectorUnit {
    std::array<Lanes, 32> v{};
    // The accumulator, one 48-bit signed value per lane, held as its three 16-bit slices: high
    // (bits 32-47), middle (16-31) and low (0-15).
    Lanes acc_hi{};
    Lanes acc_mid{};
    Lanes acc_lo{};
    Lanes vco_carry{};
    Lanes vco_not_equal{};
    Lanes vcc_compare{};
    Lanes vcc_clip{};
    Lanes vce{};
    // The divide unit; cleared with the rest, not used by the audio microcode.
    std::int16_t div_in = 0;
    std::int16_t div_out = 0;
    bool div_double = false;

    std::uint16_t acc_high(int k) const { return acc_hi[k]; }
    std::uint16_t acc_middle(int k) const { return acc_mid[k]; }
    std::uint16_t acc_low(int k) const { return acc_lo[k]; }
    // Lane k's accumulator as a sign-extended 64-bit value, and its replacement by the low 48 bits of x.
    std::int64_t acc(int k) const {
        const std::uint64_t bits = (std::uint64_t{acc_hi[k]} << 32) | (std::uint64_t{acc_mid[k]} << 16) | acc_lo[k];
        return static_cast<std::int64_t>(bits << 16) >> 16;
    }
    void set_acc(int k, std::int64_t x) {
        acc_hi[k] = static_cast<std::uint16_t>(x >> 32);
        acc_mid[k] = static_cast<std::uint16_t>(x >> 16);
        acc_lo[k] = static_cast<std::uint16_t>(x);
    }
};

// The sixteen element selectors as byte shuffles of a register's host bytes (element k at bytes
// 2k, 2k+1 of the host lanes, low byte first): mask[e][i] is the source byte of result byte i.
// Built once, on first use from any thread; read-only afterwards.
using ElementMask = std::array<std::uint8_t, 16>;
const std::array<ElementMask, 16>& rsp_vector_element_mask();

// vt as the selector e makes it: the whole register, pairs, quarters or one element broadcast.
Lanes select_elements(const Lanes& vt, unsigned e);

// ---- Lane arithmetic shared by the operations and by code that works on lanes directly.

constexpr std::int64_t kAccMask = (std::int64_t{1} << 48) - 1;

// The 48-bit wrap of an accumulator value, sign-extended back to 64 bits.
constexpr std::int64_t wrap48(std::int64_t x) {
    const std::uint64_t bits = static_cast<std::uint64_t>(x) & static_cast<std::uint64_t>(kAccMask);
    return static_cast<std::int64_t>(bits << 16) >> 16;
}
constexpr std::int16_t clamp16(std::int64_t x) {
    return static_cast<std::int16_t>(x < -32768 ? -32768 : (x > 32767 ? 32767 : x));
}
constexpr std::int16_t s16(std::uint16_t x) { return static_cast<std::int16_t>(x); }
// clamp16(acc >> 16): the signed-saturated middle slice (VMULF, VMACF, VMADM, VMADH).
constexpr std::uint16_t acc_clamped_middle(std::int64_t acc) {
    return static_cast<std::uint16_t>(clamp16(acc >> 16));
}
// The VMADN rule: the low slice when acc >> 16 fits in 16 signed bits, else 0x0000 for a negative
// accumulator and 0xFFFF for a positive one.
constexpr std::uint16_t acc_clamped_low(std::int64_t acc) {
    const std::int64_t upper = acc >> 16;
    if (upper >= -32768 && upper <= 32767) {
        return static_cast<std::uint16_t>(acc);
    }
    return acc < 0 ? 0x0000 : 0xFFFF;
}

// ---- Computational operations: (unit, vd, vs, vt, e); vt passes through the selector e first.

void vmulf(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vmacf(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vmudl(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vmudm(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vmudn(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vmudh(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vmadm(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vmadn(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vmadh(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vadd(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vsub(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vsubc(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vand(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vxor(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vge(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
void vcl(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);

enum class AccSlice { kHigh, kMiddle, kLow };
// VSAR: vd = one slice of every accumulator lane.
void vsar(RspVectorUnit& u, int vd, AccSlice slice);

// ---- Vector paths. The operations above (and the audio microcode's handlers) run on one of these,
// chosen on first use: the best the processor has, unless a test or benchmark picks another. Every
// path gives the scalar path's results, bit for bit. Picked and read on the SP Task Thread (and by
// tests before they run microcode); the choice is one atomic.
enum class VectorPath { kScalar, kSse41, kAvx2 };
bool vector_path_available(VectorPath path);
VectorPath vector_path();
// False (nothing changed) when the processor lacks the path.
bool set_vector_path(VectorPath path);
const char* vector_path_name(VectorPath path);

// ---- Loads and stores between data memory and vector bytes (vector byte i is byte i of the
// register in big-endian order: element i / 2, high byte when i is even).

std::uint8_t vector_byte(const RspVectorUnit& u, int vr, int byte);
void set_vector_byte(RspVectorUnit& u, int vr, int byte, std::uint8_t value);
// Runs of bytes in place: vector bytes first.. first+count-1 from or to data memory at addr.
void load_vector_bytes(RspVectorUnit& u, int vr, int first, std::uint32_t addr, int count);
void store_vector_bytes(const RspVectorUnit& u, int vr, int first, std::uint32_t addr, int count);

// a = base + offset x scale, as the instruction forms compute it.
void lsv(RspVectorUnit& u, int vr, std::uint32_t base, std::int32_t offset);               // element 7
void ldv(RspVectorUnit& u, int vr, int e, std::uint32_t base, std::int32_t offset);        // e 0 or 8
void lqv(RspVectorUnit& u, int vr, std::uint32_t base, std::int32_t offset);               // up to a boundary
void lrv(RspVectorUnit& u, int vr, std::uint32_t base, std::int32_t offset);               // the rest
void ssv(const RspVectorUnit& u, int vr, std::uint32_t base, std::int32_t offset);         // element 0
void sdv(const RspVectorUnit& u, int vr, int e, std::uint32_t base, std::int32_t offset);  // e 0 or 8
void sqv(const RspVectorUnit& u, int vr, std::uint32_t base, std::int32_t offset);         // up to a boundary
// MFC2: element e / 2 (e 2 or 8 in this microcode), sign-extended; MTC2: element e / 2 = low 16 bits.
std::uint32_t mfc2(const RspVectorUnit& u, int vr, int e);
void mtc2(RspVectorUnit& u, int vr, int e, std::uint32_t value);

}  // namespace rsp

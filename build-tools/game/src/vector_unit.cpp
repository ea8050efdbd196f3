/*
 * Carries out vector-unit instructions on the register lanes, 48-bit accumulators and flag
 * registers held in an RspVectorUnit, and moves blocks between RDRAM and data memory. The scalar
 * functions work one lane at a time through for_each_lane. Public operations of the same names
 * pass their call to the table of the chosen path: scalar, SSE4.1 or AVX2. The path is picked at
 * the first request unless set_vector_path has set one. State passes between operations in the
 * accumulators and flags, so the order of calls matters: vsub takes up the borrow that vsubc
 * leaves, and the vmad family adds to what came before.
 */
#include "rsp/vector_unit.hpp"

#include <atomic>
#include <cstring>

#include "recomp/rdram.hpp"
#include "audio_kernels.hpp"
#include "simd_paths.hpp"

namespace rsp {
namespace {

// RDRAM byte of physical address x (x kept inside the RDRAM window).
inline std::uint32_t rdram_byte_address(std::uint32_t phys) {
    // The mask wraps an address past the end back to the start, which works only while the window
    // size is a power of two.
    return recomp::physical_to_kseg0(phys & (recomp::kRdramWindow - 1));
}

// One lane-wise operation over vs and the selected vt: f(k, vs lane, vt lane) -> vd lane.
template <typename LaneOp>
inline void for_each_lane(RspVectorUnit& u, int vd, int vs, int vt, unsigned e, LaneOp op) {
    // Both sources are copied first and vd is written last, so vd may be the same register as vs
    // or vt.
    const Lanes a = u.v[vs];
    const Lanes b = select_elements(u.v[vt], e);
    Lanes out;
    for (int k = 0; k < 8; k++) {
        out[k] = op(k, a[k], b[k]);
    }
    u.v[vd] = out;
}

// The two letters give the signedness of the vs and vt lanes: 0xFFFF by 0xFFFF is 1 with ss, but
// -65535 with su and us. The 64-bit type leaves room for doubling or for a shift by 16.
inline std::int64_t ss(std::uint16_t a, std::uint16_t b) { return std::int64_t{s16(a)} * s16(b); }
inline std::int64_t su(std::uint16_t a, std::uint16_t b) { return std::int64_t{s16(a)} * b; }
inline std::int64_t us(std::uint16_t a, std::uint16_t b) { return std::int64_t{a} * s16(b); }
inline std::uint16_t low16(std::int64_t x) { return static_cast<std::uint16_t>(x); }
// Leaves the high and middle slices as they were; the add, logic and compare operations touch the
// accumulator only through here.
inline void set_low_slice(RspVectorUnit& u, int k, std::uint16_t low) { u.acc_lo[k] = low; }
inline bool flag(std::uint16_t f) { return f != 0; }
inline std::uint16_t as_flag(bool b) { return b ? kFlagSet : 0; }

}  // namespace

// Both memories keep byte a of a big-endian word at host byte a ^ 3, so a run of whole words
// between a word-aligned data-memory address and the (8-aligned) RDRAM address moves as it is.
// The length of the words the copy can move that way; the rest goes byte by byte.
std::uint32_t word_run(std::uint32_t dmem_addr, std::uint32_t p, std::uint32_t length) {
    // The run must also end within the 0x1000 bytes of data memory and within RDRAM, as memcpy
    // can't wrap round. Address 0xFF8 with length 16 reaches 0x1008, so the result is 0 and each
    // byte goes alone. The 64-bit sums keep a huge length from overflowing past the test.
    if ((dmem_addr & 3u) != 0 || (dmem_addr & 0xFFFu) + std::uint64_t{length} > 0x1000 ||
        std::uint64_t{p} + length > recomp::kRdramWindow) {
        return 0;
    }
    // A length of 10 gives 8. The last two bytes sit at the far end of their host word, so copying
    // a prefix of that word would move the wrong ones.
    return length & ~3u;
}

void rsp_dma_rdram_to_dmem(std::uint8_t* rdram, std::uint32_t dmem_addr, std::uint32_t phys_addr,
                           std::uint32_t length_minus_one) {
    // Drops the low three bits and anything above 24 bits: 0x123457 becomes 0x123450. The
    // data-memory address is not rounded.
    const std::uint32_t p = phys_addr & 0xFFFFF8u;
    // A length field of 0 moves one byte; 0xFFFFFFFF wraps to 0 and moves nothing.
    const std::uint32_t length = length_minus_one + 1;
    const std::uint32_t words = word_run(dmem_addr, p, length);
    std::memcpy(recomp::rsp_dmem + (dmem_addr & 0xFFFu), recomp::rdram_word_address(rdram, rdram_byte_address(p)), words);
    for (std::uint32_t i = words; i < length; i++) {
        // The address is worked out anew for each byte, so a transfer that crosses the end of the
        // RDRAM window goes on at its start.
        dmem_store_u8(dmem_addr + i, recomp::load_u8(rdram, rdram_byte_address(p + i)));
    }
}

void rsp_dma_dmem_to_rdram(std::uint8_t* rdram, std::uint32_t dmem_addr, std::uint32_t phys_addr,
                           std::uint32_t length_minus_one) {
    const std::uint32_t p = phys_addr & 0xFFFFF8u;
    const std::uint32_t length = length_minus_one + 1;
    const std::uint32_t words = word_run(dmem_addr, p, length);
    // With no word run the size is 0 and the loop below moves the whole block.
    std::memcpy(recomp::rdram_word_address(rdram, rdram_byte_address(p)), recomp::rsp_dmem + (dmem_addr & 0xFFFu), words);
    for (std::uint32_t i = words; i < length; i++) {
        recomp::store_u8(rdram, rdram_byte_address(p + i), dmem_load_u8(dmem_addr + i));
    }
}

// Holds byte indexes, two per lane, rather than element numbers. Selector 10 picks element 2, so
// each lane's pair is 4, 5. Built once, at the first call.
const std::array<ElementMask, 16>& rsp_vector_element_mask() {
    // The element each result lane takes, per selector.
    static const std::array<ElementMask, 16> masks = [] {
        // Selectors 0 and 1 take the whole register, 2 to 7 the rows below, 8 to 15 one element.
        static constexpr std::uint8_t kSource[7][8] = {
            {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 2, 2, 4, 4, 6, 6}, {1, 1, 3, 3, 5, 5, 7, 7},
            {0, 0, 0, 0, 4, 4, 4, 4}, {1, 1, 1, 1, 5, 5, 5, 5}, {2, 2, 2, 2, 6, 6, 6, 6},
            {3, 3, 3, 3, 7, 7, 7, 7}};
        std::array<ElementMask, 16> m{};
        for (unsigned e = 0; e < 16; e++) {
            for (int lane = 0; lane < 8; lane++) {
                int element = 0;
                if (e < 2) {
                    element = kSource[0][lane];
                } else if (e < 8) {
                    // Selectors 0 and 1 share row 0, hence the shift by one: selector 2 reads row
                    // 1.
                    element = kSource[e - 1][lane];
                } else {
                    element = static_cast<int>(e - 8);
                }
                m[e][2 * lane] = static_cast<std::uint8_t>(2 * element);
                m[e][2 * lane + 1] = static_cast<std::uint8_t>(2 * element + 1);
            }
        }
        return m;
    }();
    return masks;
}

Lanes select_elements(const Lanes& vt, unsigned e) {
    const ElementMask& mask = rsp_vector_element_mask()[e & 15u];
    Lanes out;
    for (int lane = 0; lane < 8; lane++) {
        // Halving the even byte index of the pair gives back the element number.
        out[lane] = vt[mask[2 * lane] >> 1];
    }
    return out;
}

namespace scalar {

// Doubles the product and adds 0x8000, half a unit of the middle slice, to round it. 0x4000 by
// 0x4000 gives 0x20008000, so the result is 0x2000. 0x8000 by itself gives 0x80008000, whose
// middle part, 32768, is too big for a signed lane; hence the clamp.
void vmulf(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        u.set_acc(k, 2 * ss(a, b) + 0x8000);
        return acc_clamped_middle(u.acc(k));
    });
}
// Adds no rounding term: a chain begun with vmulf already has it in the accumulator. The sum wraps
// at 48 bits; only the lane result is clamped.
void vmacf(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        u.set_acc(k, wrap48(u.acc(k) + 2 * ss(a, b)));
        return acc_clamped_middle(u.acc(k));
    });
}
// Keeps the upper half of the unsigned product. At most 0xFFFE, it fits the low slice and leaves
// the other two zero. Followed by vmadm, vmadn and vmadh, it sums the four partial products of a
// 16.16 multiplication, each at its own weight.
void vmudl(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        u.set_acc(k, (std::int64_t{a} * b) >> 16);
        return u.acc_low(k);
    });
}
// Signed by unsigned always fits 32 bits, so the middle slice needs no clamp. 3 by 0x8000 is
// 0x18000, and the lane gets 1.
void vmudm(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        u.set_acc(k, su(a, b));
        return u.acc_middle(k);
    });
}
// The mirror of vmudm, with vs unsigned and vt signed; the lane takes the low slice.
void vmudn(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        u.set_acc(k, us(a, b));
        return u.acc_low(k);
    });
}
// Multiplying by 65536 places the product in the middle and high slices, and is defined for
// negative products too. The lane gets the clamped product: 300 by 200 gives 32767.
void vmudh(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        u.set_acc(k, ss(a, b) * 65536);
        return static_cast<std::uint16_t>(clamp16(ss(a, b)));
    });
}
void vmadm(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        u.set_acc(k, wrap48(u.acc(k) + su(a, b)));
        return acc_clamped_middle(u.acc(k));
    });
}
// The lane comes from the low slice, but the clamp looks at the whole accumulator, unlike vmudn's
// plain low half.
void vmadn(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        u.set_acc(k, wrap48(u.acc(k) + us(a, b)));
        return acc_clamped_low(u.acc(k));
    });
}
void vmadh(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        u.set_acc(k, wrap48(u.acc(k) + ss(a, b) * 65536));
        return acc_clamped_middle(u.acc(k));
    });
}

// The low slice gets the wrapped sum and the lane the signed clamped one: 0x7FFF plus 1 leaves
// 0x8000 in the slice and 0x7FFF in vd.
void vadd(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        const int carry = flag(u.vco_carry[k]) ? 1 : 0;
        set_low_slice(u, k, low16(std::int64_t{a} + b + carry));
        return static_cast<std::uint16_t>(clamp16(std::int64_t{s16(a)} + s16(b) + carry));
    });
    // Cleared only after the loop, since each lane reads its own carry; the next add then starts
    // without one.
    u.vco_carry = {};
    u.vco_not_equal = {};
}
// Together with a preceding vsubc on the low halves this subtracts 32-bit values: for 0x10000 - 1,
// vsubc gives 0xFFFF with a borrow, and vsub gives 1 - 0 - 1 = 0.
void vsub(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        const int carry = flag(u.vco_carry[k]) ? 1 : 0;
        set_low_slice(u, k, low16(std::int64_t{a} - b - carry));
        return static_cast<std::uint16_t>(clamp16(std::int64_t{s16(a)} - s16(b) - carry));
    });
    u.vco_carry = {};
    u.vco_not_equal = {};
}
void vsubc(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Lanes carry;
    Lanes not_equal;
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        // The comparison is unsigned because the lanes are low halves here; a set flag means vsub
        // must take one more.
        carry[k] = as_flag(a < b);
        not_equal[k] = as_flag(a != b);
        set_low_slice(u, k, low16(std::int64_t{a} - b));
        return u.acc_low(k);
    });
    u.vco_carry = carry;
    u.vco_not_equal = not_equal;
}
void vand(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        set_low_slice(u, k, static_cast<std::uint16_t>(a & b));
        return u.acc_low(k);
    });
}
void vxor(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        set_low_slice(u, k, static_cast<std::uint16_t>(a ^ b));
        return u.acc_low(k);
    });
}
void vge(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Lanes compare;
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        const bool both = flag(u.vco_carry[k]) && flag(u.vco_not_equal[k]);
        // Equal lanes count as greater or equal unless both flags are set, as vsubc leaves them
        // when the low half of vs was below that of vt. The high halves then tie, but the whole
        // value is smaller.
        const bool ge = s16(a) > s16(b) || (a == b && !both);
        compare[k] = as_flag(ge);
        set_low_slice(u, k, ge ? a : b);
        return u.acc_low(k);
    });
    u.vcc_compare = compare;
    u.vcc_clip = {};
    u.vco_carry = {};
    u.vco_not_equal = {};
}
void vcl(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    // Starts from the old flags, because a lane with its not-equal flag set keeps the decision
    // made earlier.
    Lanes compare = u.vcc_compare;
    Lanes clip = u.vcc_clip;
    for_each_lane(u, vd, vs, vt, e, [&](int k, std::uint16_t a, std::uint16_t b) {
        const bool c = flag(u.vco_carry[k]);
        const bool n = flag(u.vco_not_equal[k]);
        const bool x = flag(u.vce[k]);
        // With the carry flag set the bound is the negated vt lane, otherwise vt itself.
        const std::uint16_t t = c ? low16(-std::int64_t{b}) : b;
        const std::uint16_t diff = low16(std::int64_t{a} - t);
        const bool diff0 = diff == 0;
        const std::uint32_t sum = std::uint32_t{a} + b;
        // When c is set, diff is the wrapped a + b, so it equals the saturated sum exactly when
        // the addition did not carry. With c clear the value goes unused.
        const bool ncarry = static_cast<std::uint16_t>(sum > 0xFFFF ? 0xFFFF : sum) == diff;
        bool le = flag(compare[k]);
        if (c && !n) {
            // With b = 100 and x set, a = 0xFF00 sums to 0xFF64 without a carry, so the lane
            // becomes 0xFF9C, or -100. 0xFFF0 carries to a non-zero rest and stays. With x clear,
            // only a = b = 0 passes.
            le = (x && (ncarry || diff0)) || (!x && ncarry && diff0);
        }
        bool ge = flag(clip[k]);
        if (!c && !n) {
            // Unsigned, so a = 150 against b = 100 is cut to 100.
            ge = a >= b;
        }
        compare[k] = as_flag(le);
        clip[k] = as_flag(ge);
        set_low_slice(u, k, (c ? le : ge) ? t : a);
        return u.acc_low(k);
    });
    // The compare and clip flags stay for later operations, while the three inputs that steered
    // this one are used up.
    u.vcc_compare = compare;
    u.vcc_clip = clip;
    u.vco_carry = {};
    u.vco_not_equal = {};
    u.vce = {};
}

// Only reads the accumulator, so all three slices can be fetched in turn.
void vsar(RspVectorUnit& u, int vd, AccSlice slice) {
    u.v[vd] = slice == AccSlice::kHigh ? u.acc_hi : slice == AccSlice::kMiddle ? u.acc_mid : u.acc_lo;
}

}  // namespace scalar

// Bytes count in big-endian order: byte 0 is the upper half of lane 0. The mask wraps the index,
// so byte 16 is byte 0 again.
std::uint8_t vector_byte(const RspVectorUnit& u, int vr, int byte) {
    const std::uint16_t lane = u.v[vr][(byte >> 1) & 7];
    return static_cast<std::uint8_t>((byte & 1) ? lane : lane >> 8);
}
void set_vector_byte(RspVectorUnit& u, int vr, int byte, std::uint8_t value) {
    std::uint16_t& lane = u.v[vr][(byte >> 1) & 7];
    lane = (byte & 1) ? static_cast<std::uint16_t>((lane & 0xFF00) | value)
                      : static_cast<std::uint16_t>((lane & 0x00FF) | (value << 8));
}
void load_vector_bytes(RspVectorUnit& u, int vr, int first, std::uint32_t addr, int count) {
    if (first == 0 && count >= 16 && (addr & 15u) == 0) {  // a whole aligned block: eight halfwords
        for (std::uint32_t k = 0; k < 8; k++) u.v[vr][k] = dmem_load_u16(addr, 2 * k);
        return;
    }
    // Stops at the end of the register: first = 12 with count = 8 moves four bytes and leaves the
    // rest of memory unread.
    for (int i = 0; i < count && first + i < 16; i++) {
        set_vector_byte(u, vr, first + i, dmem_load_u8(addr + static_cast<std::uint32_t>(i)));
    }
}
void store_vector_bytes(const RspVectorUnit& u, int vr, int first, std::uint32_t addr, int count) {
    if (first == 0 && count >= 16 && (addr & 15u) == 0) {
        for (std::uint32_t k = 0; k < 8; k++) dmem_store_u16(addr, 2 * k, u.v[vr][k]);
        return;
    }
    // Bytes that would lie past the register's end are not written, so memory there keeps its
    // contents.
    for (int i = 0; i < count && first + i < 16; i++) {
        dmem_store_u8(addr + static_cast<std::uint32_t>(i), vector_byte(u, vr, first + i));
    }
}

namespace {
// The unsigned product wraps, which makes negative offsets work: base 0x100, offset -1, scale 16
// gives 0xF0.
inline std::uint32_t scaled(std::uint32_t base, std::int32_t offset, std::uint32_t scale) {
    return base + static_cast<std::uint32_t>(offset) * scale;
}
}  // namespace

// Fills bytes 14 and 15, which is lane 7, whereas ssv stores lane 0.
void lsv(RspVectorUnit& u, int vr, std::uint32_t base, std::int32_t offset) {
    load_vector_bytes(u, vr, 14, scaled(base, offset, 2), 2);
}
void ldv(RspVectorUnit& u, int vr, int e, std::uint32_t base, std::int32_t offset) {
    load_vector_bytes(u, vr, e, scaled(base, offset, 8), 8);
}
void lqv(RspVectorUnit& u, int vr, std::uint32_t base, std::int32_t offset) {
    const std::uint32_t a = scaled(base, offset, 16);
    // Loads only up to the next 16-byte boundary; lrv supplies the rest. For a block at 0x104, lqv
    // there fills bytes 0 to 11, and lrv at 0x114 fills 12 to 15 from 0x110.
    load_vector_bytes(u, vr, 0, a, 16 - static_cast<int>(a & 15u));
}
void lrv(RspVectorUnit& u, int vr, std::uint32_t base, std::int32_t offset) {
    const std::uint32_t a = scaled(base, offset, 16);
    const int k = static_cast<int>(a & 15u);
    // On an aligned address k is 0 and the register stays unchanged.
    load_vector_bytes(u, vr, 16 - k, a & ~15u, k);
}
void ssv(const RspVectorUnit& u, int vr, std::uint32_t base, std::int32_t offset) {
    store_vector_bytes(u, vr, 0, scaled(base, offset, 2), 2);
}
void sdv(const RspVectorUnit& u, int vr, int e, std::uint32_t base, std::int32_t offset) {
    store_vector_bytes(u, vr, e, scaled(base, offset, 8), 8);
}
void sqv(const RspVectorUnit& u, int vr, std::uint32_t base, std::int32_t offset) {
    const std::uint32_t a = scaled(base, offset, 16);
    // Like lqv, ends at the boundary: an address ending in 4 stores the first 12 bytes of the
    // register.
    store_vector_bytes(u, vr, 0, a, 16 - static_cast<int>(a & 15u));
}
std::uint32_t mfc2(const RspVectorUnit& u, int vr, int e) {
    // Sign-extends the lane, so 0x8000 reads as 0xFFFF8000. e is a byte index, and an odd one
    // names the same lane as the even one before it.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(s16(u.v[vr][(e >> 1) & 7])));
}
void mtc2(RspVectorUnit& u, int vr, int e, std::uint32_t value) {
    u.v[vr][(e >> 1) & 7] = static_cast<std::uint16_t>(value);
}

}  // namespace rsp

namespace rsp {

namespace scalar {
const VectorOps& vector_ops() {
    // The order must match the member order of VectorOps: sixteen entries share one pointer type,
    // so a swap would compile. The names resolve to the scalar functions of this namespace; the
    // outer ones would call back into the table without end.
    static const VectorOps ops = {vmulf, vmacf, vmudl, vmudm, vmudn, vmudh, vmadm, vmadn, vmadh,
                                  vadd,  vsub,  vsubc, vand,  vxor,  vge,   vcl,   vsar};
    return ops;
}
}  // namespace scalar

namespace {

// Must differ from the number of every VectorPath.
constexpr int kUnchosen = -1;
std::atomic<int> chosen_path{kUnchosen};

// Asks only about the processor; whether the path was compiled in is vector_path_available's part.
bool processor_has(VectorPath path) {
#if defined(__x86_64__) || defined(__i386__)
    switch (path) {
    case VectorPath::kScalar: return true;
    case VectorPath::kSse41: return __builtin_cpu_supports("sse4.1");
    case VectorPath::kAvx2: return __builtin_cpu_supports("avx2");
    }
    return false;
#else
    return path == VectorPath::kScalar;
#endif
}

}  // namespace

bool vector_path_available(VectorPath path) {
    switch (path) {
    case VectorPath::kScalar: return true;
    case VectorPath::kSse41: return sse41_vector_ops() != nullptr && processor_has(path);
    case VectorPath::kAvx2: return avx2_vector_ops() != nullptr && processor_has(path);
    }
    return false;
}

VectorPath vector_path() {
    // Relaxed order is enough, as the number publishes no other data. Threads that both find it
    // unchosen work out the same path.
    int path = chosen_path.load(std::memory_order_relaxed);
    if (path == kUnchosen) {
        VectorPath best = VectorPath::kScalar;
        for (VectorPath candidate : {VectorPath::kSse41, VectorPath::kAvx2}) {
            // The last available candidate wins, so the list must run from least to most
            // preferred.
            if (vector_path_available(candidate)) best = candidate;
        }
        path = static_cast<int>(best);
        chosen_path.store(path, std::memory_order_relaxed);
    }
    return static_cast<VectorPath>(path);
}

bool set_vector_path(VectorPath path) {
    // A refused path leaves the earlier choice in force.
    if (!vector_path_available(path)) return false;
    chosen_path.store(static_cast<int>(path), std::memory_order_relaxed);
    return true;
}

const char* vector_path_name(VectorPath path) {
    switch (path) {
    case VectorPath::kScalar: return "scalar";
    case VectorPath::kSse41: return "SSE4.1";
    case VectorPath::kAvx2: return "AVX2";
    }
    return "?";
}

const VectorOps& active_vector_ops() {
    switch (vector_path()) {
    // The pointer can't be null: a path is stored only after vector_path_available has seen its
    // table.
    case VectorPath::kSse41: return *sse41_vector_ops();
    case VectorPath::kAvx2: return *avx2_vector_ops();
    case VectorPath::kScalar: break;
    }
    return scalar::vector_ops();
}

const AudioKernels* active_audio_kernels() {
    switch (vector_path()) {
    case VectorPath::kSse41: return sse41_audio_kernels();
    case VectorPath::kAvx2: return avx2_audio_kernels();
    case VectorPath::kScalar: break;
    }
    // The scalar path has no kernel table, so callers must be ready for null.
    return nullptr;
}

// The path is looked up at each call, so a change applies from the next operation, which finds the
// registers, accumulators and flags in u.
void vmulf(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vmulf(u, vd, vs, vt, e); }
void vmacf(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vmacf(u, vd, vs, vt, e); }
void vmudl(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vmudl(u, vd, vs, vt, e); }
void vmudm(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vmudm(u, vd, vs, vt, e); }
void vmudn(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vmudn(u, vd, vs, vt, e); }
void vmudh(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vmudh(u, vd, vs, vt, e); }
void vmadm(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vmadm(u, vd, vs, vt, e); }
void vmadn(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vmadn(u, vd, vs, vt, e); }
void vmadh(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vmadh(u, vd, vs, vt, e); }
void vadd(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vadd(u, vd, vs, vt, e); }
void vsub(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vsub(u, vd, vs, vt, e); }
void vsubc(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vsubc(u, vd, vs, vt, e); }
void vand(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vand(u, vd, vs, vt, e); }
void vxor(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vxor(u, vd, vs, vt, e); }
void vge(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vge(u, vd, vs, vt, e); }
void vcl(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { active_vector_ops().vcl(u, vd, vs, vt, e); }
void vsar(RspVectorUnit& u, int vd, AccSlice slice) { active_vector_ops().vsar(u, vd, slice); }

}  // namespace rsp

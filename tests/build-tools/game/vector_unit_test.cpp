#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "recomp/rdram.hpp"
#include "rsp/vector_unit.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

using rsp::Lanes;
using rsp::RspVectorUnit;

constexpr std::uint16_t F = rsp::kFlagSet;
Lanes all(std::uint16_t v) { return {v, v, v, v, v, v, v, v}; }

using VectorOp = void (*)(RspVectorUnit&, int, int, int, unsigned);

// One lane-wise case: vs and vt in every lane (with the carry and not-equal flags set as given,
// the accumulator from a previous op when `prime` is set), and what lane 0 must hold afterwards.
struct LaneCase {
    const char* name;
    VectorOp prime;  // run first on (prime_vs, prime_vt), or null
    std::uint16_t prime_vs, prime_vt;
    VectorOp op;
    std::uint16_t vs, vt;
    std::uint16_t carry, not_equal, vce;
    std::uint16_t vd;
    std::uint16_t acc_high, acc_middle, acc_low;
    std::uint16_t new_carry, new_not_equal, new_compare, new_clip;
};

class VectorLaneCases : public testing::TestWithParam<LaneCase> {};

TEST_P(VectorLaneCases, GiveTheConsoleResult) {
    const LaneCase& c = GetParam();
    RspVectorUnit u;
    if (c.prime != nullptr) {
        u.v[4] = all(c.prime_vs);
        u.v[5] = all(c.prime_vt);
        c.prime(u, 6, 4, 5, 0);
    }
    u.v[1] = all(c.vs);
    u.v[2] = all(c.vt);
    u.vco_carry = all(c.carry);
    u.vco_not_equal = all(c.not_equal);
    u.vce = all(c.vce);
    c.op(u, 3, 1, 2, 0);
    EXPECT_EQ(u.v[3], all(c.vd));
    EXPECT_EQ(u.acc_high(0), c.acc_high);
    EXPECT_EQ(u.acc_middle(0), c.acc_middle);
    EXPECT_EQ(u.acc_low(0), c.acc_low);
    EXPECT_EQ(u.vco_carry[0], c.new_carry);
    EXPECT_EQ(u.vco_not_equal[0], c.new_not_equal);
    EXPECT_EQ(u.vcc_compare[0], c.new_compare);
    EXPECT_EQ(u.vcc_clip[0], c.new_clip);
}

// acc columns: high, middle, low; flag columns: carry, not-equal, compare, clip afterwards.
INSTANTIATE_TEST_SUITE_P(
    Table, VectorLaneCases,
    testing::Values(
        // -32768 x -32768: 2^31 + 0x8000 does not fit, vd saturates, the high slice stays 0.
        LaneCase{"vmulf_min_min", nullptr, 0, 0, rsp::vmulf, 0x8000, 0x8000, 0, 0, 0, 0x7FFF, 0x0000, 0x8000, 0x8000, 0, 0, 0, 0},
        LaneCase{"vmulf_half_half", nullptr, 0, 0, rsp::vmulf, 0x4000, 0x4000, 0, 0, 0, 0x2000, 0x0000, 0x2000, 0x8000, 0, 0, 0, 0},
        LaneCase{"vmulf_half_minus_half", nullptr, 0, 0, rsp::vmulf, 0x4000, 0xC000, 0, 0, 0, 0xE000, 0xFFFF, 0xE000, 0x8000, 0, 0, 0, 0},
        // VMACF adds 2 x 0x4000 x 0x4000 = 0x20000000 to 0x20008000.
        LaneCase{"vmacf_accumulates", rsp::vmulf, 0x4000, 0x4000, rsp::vmacf, 0x4000, 0x4000, 0, 0, 0, 0x4000, 0x0000, 0x4000, 0x8000, 0, 0, 0, 0},
        LaneCase{"vmudh_min_min", nullptr, 0, 0, rsp::vmudh, 0x8000, 0x8000, 0, 0, 0, 0x7FFF, 0x4000, 0x0000, 0x0000, 0, 0, 0, 0},
        LaneCase{"vmudh_small", nullptr, 0, 0, rsp::vmudh, 0x0003, 0xFFFE, 0, 0, 0, 0xFFFA, 0xFFFF, 0xFFFA, 0x0000, 0, 0, 0, 0},
        LaneCase{"vmudl_unsigned", nullptr, 0, 0, rsp::vmudl, 0xFFFF, 0xFFFF, 0, 0, 0, 0xFFFE, 0x0000, 0x0000, 0xFFFE, 0, 0, 0, 0},
        // -2 x 0x8000 (unsigned) = -65536: middle slice -1, sign-extended into the high slice.
        LaneCase{"vmudm_signed_by_unsigned", nullptr, 0, 0, rsp::vmudm, 0xFFFE, 0x8000, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0, 0, 0, 0},
        LaneCase{"vmudn_unsigned_by_signed", nullptr, 0, 0, rsp::vmudn, 0xFFFF, 0x0002, 0, 0, 0, 0xFFFE, 0x0000, 0x0001, 0xFFFE, 0, 0, 0, 0},
        // VMADN after VMUDH 0x7FFF x 0x7FFF: acc >> 16 is far above 32767, so vd is 0xFFFF.
        LaneCase{"vmadn_overflow_positive", rsp::vmudh, 0x7FFF, 0x7FFF, rsp::vmadn, 0x0001, 0x0001, 0, 0, 0, 0xFFFF, 0x3FFF, 0x0001, 0x0001, 0, 0, 0, 0},
        LaneCase{"vmadn_overflow_negative", rsp::vmudh, 0x8000, 0x7FFF, rsp::vmadn, 0x0001, 0x0001, 0, 0, 0, 0x0000, 0xC000, 0x8000, 0x0001, 0, 0, 0, 0},
        LaneCase{"vmadn_in_range", rsp::vmudn, 0x0010, 0x0001, rsp::vmadn, 0x0001, 0x0002, 0, 0, 0, 0x0012, 0x0000, 0x0000, 0x0012, 0, 0, 0, 0},
        LaneCase{"vmadh_saturates", rsp::vmudh, 0x7FFF, 0x0001, rsp::vmadh, 0x0001, 0x0001, 0, 0, 0, 0x7FFF, 0x0000, 0x8000, 0x0000, 0, 0, 0, 0},
        LaneCase{"vmadm_adds_signed_by_unsigned", rsp::vmudh, 0x0001, 0x0001, rsp::vmadm, 0xFFFF, 0xFFFF, 0, 0, 0, 0x0000, 0x0000, 0x0000, 0x0001, 0, 0, 0, 0},
        // VADD of 32767 and 1 with carry: vd saturates, the low slice wraps to 0x8001, VCO clears.
        LaneCase{"vadd_carry_saturates", nullptr, 0, 0, rsp::vadd, 0x7FFF, 0x0001, F, F, 0, 0x7FFF, 0, 0, 0x8001, 0, 0, 0, 0},
        LaneCase{"vsub_saturates", nullptr, 0, 0, rsp::vsub, 0x8000, 0x0001, 0, 0, 0, 0x8000, 0, 0, 0x7FFF, 0, 0, 0, 0},
        LaneCase{"vsubc_equal", nullptr, 0, 0, rsp::vsubc, 0x1234, 0x1234, F, F, 0, 0x0000, 0, 0, 0x0000, 0, 0, 0, 0},
        LaneCase{"vsubc_borrow", nullptr, 0, 0, rsp::vsubc, 0x0001, 0x0002, 0, 0, 0, 0xFFFF, 0, 0, 0xFFFF, F, F, 0, 0},
        LaneCase{"vand", nullptr, 0, 0, rsp::vand, 0xFF0F, 0x0FF0, 0, 0, 0, 0x0F00, 0, 0, 0x0F00, 0, 0, 0, 0},
        LaneCase{"vxor", nullptr, 0, 0, rsp::vxor, 0xFF0F, 0x0FF0, 0, 0, 0, 0xF0FF, 0, 0, 0xF0FF, 0, 0, 0, 0},
        // VGE: equal lanes compare set unless carry and not-equal are both set.
        LaneCase{"vge_equal", nullptr, 0, 0, rsp::vge, 0x0005, 0x0005, F, 0, 0, 0x0005, 0, 0, 0x0005, 0, 0, F, 0},
        LaneCase{"vge_equal_carry_and_not_equal", nullptr, 0, 0, rsp::vge, 0x0005, 0x0005, F, F, 0, 0x0005, 0, 0, 0x0005, 0, 0, 0, 0},
        LaneCase{"vge_signed_less", nullptr, 0, 0, rsp::vge, 0xFFFF, 0x0001, 0, 0, 0, 0x0001, 0, 0, 0x0001, 0, 0, 0, 0},
        // VCL without carry or not-equal: unsigned vs >= vt takes vt (the clip).
        LaneCase{"vcl_clips_above", nullptr, 0, 0, rsp::vcl, 0x0005, 0x0003, 0, 0, 0, 0x0003, 0, 0, 0x0003, 0, 0, 0, F},
        LaneCase{"vcl_keeps_below", nullptr, 0, 0, rsp::vcl, 0x0002, 0x0003, 0, 0, 0, 0x0002, 0, 0, 0x0002, 0, 0, 0, 0},
        // With carry: t = -vt; VCE set takes t when the unsigned sum equals the difference.
        LaneCase{"vcl_carry_vce_takes_minus_vt", nullptr, 0, 0, rsp::vcl, 0xFFF0, 0x0003, F, 0, F, 0xFFFD, 0, 0, 0xFFFD, 0, 0, F, 0},
        LaneCase{"vcl_carry_no_vce_keeps_vs", nullptr, 0, 0, rsp::vcl, 0xFFF0, 0x0003, F, 0, 0, 0xFFF0, 0, 0, 0xFFF0, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<LaneCase>& info) { return std::string(info.param.name); });

TEST(VectorUnit, ElementSelectorsBroadcastFromElementZeroFirst) {
    RspVectorUnit u;
    u.v[2] = {10, 11, 12, 13, 14, 15, 16, 17};
    u.v[1] = all(0);
    struct Row {
        unsigned e;
        Lanes expected;
    };
    for (const Row& row : {Row{0, {10, 11, 12, 13, 14, 15, 16, 17}}, Row{1, {10, 11, 12, 13, 14, 15, 16, 17}},
                           Row{2, {10, 10, 12, 12, 14, 14, 16, 16}}, Row{3, {11, 11, 13, 13, 15, 15, 17, 17}},
                           Row{4, {10, 10, 10, 10, 14, 14, 14, 14}}, Row{7, {13, 13, 13, 13, 17, 17, 17, 17}},
                           Row{8, all(10)}, Row{10, all(12)}, Row{15, all(17)}}) {
        rsp::vxor(u, 3, 1, 2, row.e);  // 0 xor the selected vt
        EXPECT_EQ(u.v[3], row.expected) << "e = " << row.e;
    }
}

TEST(VectorUnit, AccumulatorSlicesMoveToRegisters) {
    RspVectorUnit u;
    u.v[1] = all(0x8000);
    u.v[2] = all(0x8000);
    rsp::vmulf(u, 3, 1, 2, 0);
    rsp::vsar(u, 4, rsp::AccSlice::kHigh);
    rsp::vsar(u, 5, rsp::AccSlice::kMiddle);
    rsp::vsar(u, 6, rsp::AccSlice::kLow);
    EXPECT_EQ(u.v[4], all(0x0000));
    EXPECT_EQ(u.v[5], all(0x8000));
    EXPECT_EQ(u.v[6], all(0x8000));
}

// Every operation on every vector path against the scalar path: random registers (the
// destination sometimes one of the sources), selectors, accumulators and flag masks, 12,500
// states of eight lanes (100,000 lanes) per operation.
TEST(VectorPaths, AgreeWithTheScalarPathOnRandomLanes) {
    struct Op {
        const char* name;
        VectorOp op;
    };
    const Op ops[] = {{"vmulf", rsp::vmulf}, {"vmacf", rsp::vmacf}, {"vmudl", rsp::vmudl}, {"vmudm", rsp::vmudm},
                      {"vmudn", rsp::vmudn}, {"vmudh", rsp::vmudh}, {"vmadm", rsp::vmadm}, {"vmadn", rsp::vmadn},
                      {"vmadh", rsp::vmadh}, {"vadd", rsp::vadd},   {"vsub", rsp::vsub},   {"vsubc", rsp::vsubc},
                      {"vand", rsp::vand},   {"vxor", rsp::vxor},   {"vge", rsp::vge},     {"vcl", rsp::vcl}};
    const auto same = [](const RspVectorUnit& x, const RspVectorUnit& y) {
        return x.v == y.v && x.acc_hi == y.acc_hi && x.acc_mid == y.acc_mid && x.acc_lo == y.acc_lo &&
               x.vco_carry == y.vco_carry && x.vco_not_equal == y.vco_not_equal && x.vcc_compare == y.vcc_compare &&
               x.vcc_clip == y.vcc_clip && x.vce == y.vce;
    };
    const rsp::VectorPath chosen = rsp::vector_path();
    int paths = 0;
    for (rsp::VectorPath path : {rsp::VectorPath::kSse41, rsp::VectorPath::kAvx2}) {
        if (!rsp::vector_path_available(path)) continue;
        paths++;
        std::mt19937 random(static_cast<unsigned>(path) * 977u + 1u);
        // Lane values near the edges of their ranges half of the time.
        const auto lane = [&] {
            static constexpr std::uint16_t kEdges[] = {0x0000, 0x0001, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0x4000, 0xC000};
            return random() % 2 == 0 ? kEdges[random() % 8] : static_cast<std::uint16_t>(random());
        };
        const auto mask = [&] { return random() % 2 == 0 ? std::uint16_t{0} : rsp::kFlagSet; };
        for (const Op& op : ops) {
            for (int state = 0; state < 12500; state++) {
                RspVectorUnit u;
                for (int r : {1, 2, 3}) {
                    for (auto& l : u.v[r]) l = lane();
                }
                for (int k = 0; k < 8; k++) {
                    u.acc_hi[k] = lane();
                    u.acc_mid[k] = lane();
                    u.acc_lo[k] = lane();
                    u.vco_carry[k] = mask();
                    u.vco_not_equal[k] = mask();
                    u.vcc_compare[k] = mask();
                    u.vcc_clip[k] = mask();
                    u.vce[k] = mask();
                }
                const int vd = 1 + static_cast<int>(random() % 3);
                const unsigned e = static_cast<unsigned>(random() % 16);
                RspVectorUnit expected = u;
                ASSERT_TRUE(rsp::set_vector_path(rsp::VectorPath::kScalar));
                op.op(expected, vd, 1, 2, e);
                ASSERT_TRUE(rsp::set_vector_path(path));
                op.op(u, vd, 1, 2, e);
                ASSERT_TRUE(same(u, expected)) << op.name << " on " << rsp::vector_path_name(path) << ", state " << state
                                               << ", e = " << e << ", vd = " << vd;
            }
        }
        for (rsp::AccSlice slice : {rsp::AccSlice::kHigh, rsp::AccSlice::kMiddle, rsp::AccSlice::kLow}) {
            RspVectorUnit u;
            for (int k = 0; k < 8; k++) u.set_acc(k, static_cast<std::int64_t>(random()) * 65537);
            RspVectorUnit expected = u;
            rsp::set_vector_path(rsp::VectorPath::kScalar);
            rsp::vsar(expected, 4, slice);
            rsp::set_vector_path(path);
            rsp::vsar(u, 4, slice);
            EXPECT_TRUE(same(u, expected));
        }
    }
    rsp::set_vector_path(chosen);
#if defined(__x86_64__)
    EXPECT_GT(paths, 0) << "an x86-64 processor has SSE4.1";
#endif
}

class DataMemory : public RdramTest {
protected:
    void SetUp() override { std::memset(recomp::rsp_dmem, 0, sizeof(recomp::rsp_dmem)); }
};

TEST_F(DataMemory, WideAccessesWrapByteByByte) {
    rsp::dmem_store_u32(0xFFE, 0, 0x11223344);
    EXPECT_EQ(rsp::dmem_load_u8(0xFFE), 0x11);
    EXPECT_EQ(rsp::dmem_load_u8(0xFFF), 0x22);
    EXPECT_EQ(rsp::dmem_load_u8(0x000), 0x33);
    EXPECT_EQ(rsp::dmem_load_u8(0x001), 0x44);
    EXPECT_EQ(rsp::dmem_load_u32(0xFF0, 0xE), 0x11223344u);
    EXPECT_EQ(rsp::dmem_load_u16(0xFFF), 0x2233);
    EXPECT_EQ(rsp::dmem_load_s16(0x123, 0), 0);
    rsp::dmem_store_u16(0x123, 0, 0x8001);  // unaligned
    EXPECT_EQ(rsp::dmem_load_s16(0x123), -32767);
}

TEST_F(DataMemory, UnalignedQuadLoadsPairUp) {
    for (std::uint32_t i = 0; i < 32; i++) rsp::dmem_store_u8(0x100 + i, static_cast<std::uint8_t>(0xA0 + i));
    RspVectorUnit u;
    u.v[1] = all(0x5555);
    rsp::lqv(u, 1, 0x10C, 0);
    EXPECT_EQ(u.v[1], (Lanes{0xACAD, 0xAEAF, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555}));
    rsp::lrv(u, 1, 0x10C, 1);  // a + 16: bytes 4-15 from 0x110
    EXPECT_EQ(u.v[1], (Lanes{0xACAD, 0xAEAF, 0xB0B1, 0xB2B3, 0xB4B5, 0xB6B7, 0xB8B9, 0xBABB}));
    rsp::lrv(u, 1, 0x110, 0);  // k = 0: nothing
    EXPECT_EQ(u.v[1][7], 0xBABB);

    rsp::sqv(u, 1, 0x20C, 0);  // only up to the boundary
    EXPECT_EQ(rsp::dmem_load_u32(0x20C), 0xACADAEAFu);
    EXPECT_EQ(rsp::dmem_load_u32(0x210), 0u);
    rsp::ssv(u, 1, 0x300, 1);  // element 0 at 0x302
    EXPECT_EQ(rsp::dmem_load_u16(0x302), 0xACAD);
    rsp::lsv(u, 2, 0x300, 1);
    EXPECT_EQ(u.v[2][7], 0xACAD);
    rsp::sdv(u, 1, 8, 0x400, 1);  // bytes 8-15 at 0x408
    EXPECT_EQ(rsp::dmem_load_u32(0x408), 0xB4B5B6B7u);
    rsp::ldv(u, 3, 8, 0x400, 1);
    EXPECT_EQ(u.v[3][4], 0xB4B5);
    EXPECT_EQ(rsp::mfc2(u, 1, 8), 0xFFFFB4B5u);  // element 4, sign-extended
    rsp::mtc2(u, 1, 2, 0x12345678);
    EXPECT_EQ(u.v[1][1], 0x5678);
}

TEST_F(DataMemory, DmaAlignsTheRdramAddressAndCopiesExactlyTheLength) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 16; i++) bytes.push_back(static_cast<std::uint8_t>(i + 1));
    test::stage_bytes(rdram, 0x80001000u, bytes);
    rsp::rsp_dma_rdram_to_dmem(rdram, 0x203, 0x1005, 7);
    EXPECT_EQ(rsp::dmem_load_u8(0x202), 0);
    EXPECT_EQ(rsp::dmem_load_u32(0x203), 0x01020304u);
    EXPECT_EQ(rsp::dmem_load_u32(0x207), 0x05060708u);
    EXPECT_EQ(rsp::dmem_load_u8(0x20B), 0);

    rsp::rsp_dma_rdram_to_dmem(rdram, 0x300, 0x1000, 0xFFFFFFFFu);  // length 0
    EXPECT_EQ(rsp::dmem_load_u8(0x300), 0);

    rsp::rsp_dma_dmem_to_rdram(rdram, 0xFFE, 0x2003, 3);  // data memory wraps, RDRAM from 0x2000
    EXPECT_EQ(test::read_bytes(rdram, 0x80002000u, 5), (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
    rsp::rsp_dma_dmem_to_rdram(rdram, 0x203, 0x1002002, 2);  // cut to 24 bits, aligned to 0x2000
    EXPECT_EQ(test::read_bytes(rdram, 0x80002000u, 4), (std::vector<std::uint8_t>{1, 2, 3, 0}));
}

}  // namespace

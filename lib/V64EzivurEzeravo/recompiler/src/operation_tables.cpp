#include <array>
#include <optional>

#include "recompiler/translation.hpp"

// The four operation tables of the translation: each instruction that is a plain data operation
// is an operation kind with an output and one or two inputs. Built once, on first use (a
// function-local static, so any thread may look them up).

namespace recompiler {
namespace {

using I = InstrId;
using O = Operand;
using C = Conversion;

constexpr Input in(O operand, C conversion = C::none) { return Input{operand, conversion}; }

struct Tables {
    static constexpr std::size_t kCount = static_cast<std::size_t>(I::count);
    std::array<std::optional<BinaryOperation>, kCount> binary;
    std::array<std::optional<UnaryOperation>, kCount> unary;
    std::array<std::optional<ConditionalBranch>, kCount> branches;
    std::array<std::optional<StoreOperation>, kCount> stores;

    void bin(std::initializer_list<I> ids, BinaryOp op, O out, Input a, Input b, bool mode = false,
             bool operands = false) {
        for (I id : ids) binary[static_cast<std::size_t>(id)] = BinaryOperation{op, out, {a, b}, mode, operands};
    }
    void un(std::initializer_list<I> ids, UnaryOp op, O out, O input, bool mode = false, bool operands = false) {
        for (I id : ids) unary[static_cast<std::size_t>(id)] = UnaryOperation{op, out, input, mode, operands};
    }
    void branch(I id, Comparison comparison, Input a, Input b, bool link, bool likely) {
        branches[static_cast<std::size_t>(id)] = ConditionalBranch{comparison, {a, b}, link, likely};
    }
    void store(I id, StoreOp op, O value) { stores[static_cast<std::size_t>(id)] = StoreOperation{op, value}; }

    // The c.cond.fmt forms: four groups of four conditions each share one operation.
    void compares(I first, O a, O b, std::array<BinaryOp, 4> groups) {
        constexpr int kGroupOf[16] = {0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3};
        for (int c = 0; c < 16; c++) {
            const I id = static_cast<I>(static_cast<int>(first) + c);
            bin({id}, groups[kGroupOf[c]], O::cop1_condition, in(a), in(b), true);
        }
    }

    Tables() {
        bin({I::addu, I::add}, BinaryOp::add32, O::rd, in(O::rs), in(O::rt));
        bin({I::subu, I::sub, I::negu}, BinaryOp::sub32, O::rd, in(O::rs), in(O::rt));
        bin({I::daddu, I::dadd}, BinaryOp::add64, O::rd, in(O::rs), in(O::rt));
        bin({I::dsubu, I::dsub}, BinaryOp::sub64, O::rd, in(O::rs), in(O::rt));
        bin({I::addiu, I::addi}, BinaryOp::add32, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::daddiu, I::daddi}, BinaryOp::add64, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::and_}, BinaryOp::and64, O::rd, in(O::rs), in(O::rt));
        bin({I::or_}, BinaryOp::or64, O::rd, in(O::rs), in(O::rt));
        bin({I::nor}, BinaryOp::nor64, O::rd, in(O::rs), in(O::rt));
        bin({I::xor_}, BinaryOp::xor64, O::rd, in(O::rs), in(O::rt));
        bin({I::andi}, BinaryOp::and64, O::rt, in(O::rs), in(O::imm_u16));
        bin({I::ori}, BinaryOp::or64, O::rt, in(O::rs), in(O::imm_u16));
        bin({I::xori}, BinaryOp::xor64, O::rt, in(O::rs), in(O::imm_u16));
        bin({I::sll}, BinaryOp::sll32, O::rd, in(O::rt), in(O::sa));
        bin({I::sllv}, BinaryOp::sll32, O::rd, in(O::rt), in(O::rs, C::mask5));
        bin({I::dsll}, BinaryOp::sll64, O::rd, in(O::rt), in(O::sa));
        bin({I::dsll32}, BinaryOp::sll64, O::rd, in(O::rt), in(O::sa_plus_32));
        bin({I::dsllv}, BinaryOp::sll64, O::rd, in(O::rt), in(O::rs, C::mask6));
        bin({I::srl}, BinaryOp::srl32, O::rd, in(O::rt, C::to_u32), in(O::sa));
        bin({I::srlv}, BinaryOp::srl32, O::rd, in(O::rt, C::to_u32), in(O::rs, C::mask5));
        bin({I::dsrl}, BinaryOp::srl64, O::rd, in(O::rt, C::to_u64), in(O::sa));
        bin({I::dsrl32}, BinaryOp::srl64, O::rd, in(O::rt, C::to_u64), in(O::sa_plus_32));
        bin({I::dsrlv}, BinaryOp::srl64, O::rd, in(O::rt, C::to_u64), in(O::rs, C::mask6));
        bin({I::sra}, BinaryOp::sra32, O::rd, in(O::rt, C::to_s64), in(O::sa));
        bin({I::srav}, BinaryOp::sra32, O::rd, in(O::rt, C::to_s64), in(O::rs, C::mask5));
        bin({I::dsra}, BinaryOp::sra64, O::rd, in(O::rt, C::to_s64), in(O::sa));
        bin({I::dsra32}, BinaryOp::sra64, O::rd, in(O::rt, C::to_s64), in(O::sa_plus_32));
        bin({I::dsrav}, BinaryOp::sra64, O::rd, in(O::rt, C::to_s64), in(O::rs, C::mask6));
        bin({I::slt}, BinaryOp::less, O::rd, in(O::rs, C::to_s64), in(O::rt, C::to_s64));
        bin({I::sltu}, BinaryOp::less, O::rd, in(O::rs, C::to_u64), in(O::rt, C::to_u64));
        bin({I::slti}, BinaryOp::less, O::rt, in(O::rs, C::to_s64), in(O::imm_s16));
        bin({I::sltiu}, BinaryOp::less, O::rt, in(O::rs, C::to_u64), in(O::imm_s16));

        bin({I::add_s}, BinaryOp::add_float, O::fd, in(O::fs), in(O::ft), true, true);
        bin({I::sub_s}, BinaryOp::subtract_float, O::fd, in(O::fs), in(O::ft), true, true);
        bin({I::mul_s}, BinaryOp::multiply_float, O::fd, in(O::fs), in(O::ft), true, true);
        bin({I::div_s}, BinaryOp::divide_float, O::fd, in(O::fs), in(O::ft), true, true);
        bin({I::add_d}, BinaryOp::add_double, O::fd_double, in(O::fs_double), in(O::ft_double), true, true);
        bin({I::sub_d}, BinaryOp::subtract_double, O::fd_double, in(O::fs_double), in(O::ft_double), true, true);
        bin({I::mul_d}, BinaryOp::multiply_double, O::fd_double, in(O::fs_double), in(O::ft_double), true, true);
        bin({I::div_d}, BinaryOp::divide_double, O::fd_double, in(O::fs_double), in(O::ft_double), true, true);
        compares(I::c_f_s, O::fs, O::ft,
                 {BinaryOp::false_value, BinaryOp::equal_float, BinaryOp::less_float, BinaryOp::less_equal_float});
        compares(I::c_f_d, O::fs_double, O::ft_double,
                 {BinaryOp::false_value, BinaryOp::equal_double, BinaryOp::less_double, BinaryOp::less_equal_double});

        bin({I::lb}, BinaryOp::load_byte, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::lbu}, BinaryOp::load_byte_unsigned, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::lh}, BinaryOp::load_half, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::lhu}, BinaryOp::load_half_unsigned, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::lw}, BinaryOp::load_word, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::lwu}, BinaryOp::load_word_unsigned, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::ld}, BinaryOp::load_double, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::lwl}, BinaryOp::load_word_left, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::lwr}, BinaryOp::load_word_right, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::ldl}, BinaryOp::load_double_left, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::ldr}, BinaryOp::load_double_right, O::rt, in(O::rs), in(O::imm_s16));
        bin({I::lwc1}, BinaryOp::load_word, O::ft_low_word, in(O::rs), in(O::imm_s16));
        bin({I::ldc1}, BinaryOp::load_double, O::ft_64, in(O::rs), in(O::imm_s16), true);

        un({I::lui}, UnaryOp::lui, O::rt, O::imm_u16);
        un({I::mthi}, UnaryOp::move, O::hi, O::rs);
        un({I::mtlo}, UnaryOp::move, O::lo, O::rs);
        un({I::mfhi}, UnaryOp::move, O::rd, O::hi);
        un({I::mflo}, UnaryOp::move, O::rd, O::lo);
        un({I::mtc1}, UnaryOp::move, O::fs_low_word, O::rt);
        un({I::mfc1}, UnaryOp::to_s32, O::rt, O::fs_low_word);
        un({I::dmtc1}, UnaryOp::move, O::fs_64, O::rt);
        un({I::dmfc1}, UnaryOp::move, O::rt, O::fs_64);
        un({I::mov_s}, UnaryOp::move, O::fd, O::fs, true);
        un({I::mov_d}, UnaryOp::move, O::fd_double, O::fs_double, true);
        un({I::neg_s}, UnaryOp::neg_float, O::fd, O::fs, true, true);
        un({I::abs_s}, UnaryOp::abs_float, O::fd, O::fs, true, true);
        un({I::sqrt_s}, UnaryOp::sqrt_float, O::fd, O::fs, true, true);
        un({I::neg_d}, UnaryOp::neg_double, O::fd_double, O::fs_double, true, true);
        un({I::abs_d}, UnaryOp::abs_double, O::fd_double, O::fs_double, true, true);
        un({I::sqrt_d}, UnaryOp::sqrt_double, O::fd_double, O::fs_double, true, true);
        un({I::cvt_s_w}, UnaryOp::cvt_s_from_w, O::fd, O::fs_low_word, true);
        un({I::cvt_d_w}, UnaryOp::cvt_d_from_w, O::fd_double, O::fs_low_word, true);
        un({I::cvt_w_s}, UnaryOp::cvt_w_from_s, O::fd_low_word, O::fs, true);
        un({I::trunc_w_s}, UnaryOp::trunc_w_from_s, O::fd_low_word, O::fs, true);
        un({I::round_w_s}, UnaryOp::round_w_from_s, O::fd_low_word, O::fs, true);
        un({I::ceil_w_s}, UnaryOp::ceil_w_from_s, O::fd_low_word, O::fs, true);
        un({I::floor_w_s}, UnaryOp::floor_w_from_s, O::fd_low_word, O::fs, true);
        un({I::cvt_w_d}, UnaryOp::cvt_w_from_d, O::fd_low_word, O::fs_double, true);
        un({I::trunc_w_d}, UnaryOp::trunc_w_from_d, O::fd_low_word, O::fs_double, true);
        un({I::round_w_d}, UnaryOp::round_w_from_d, O::fd_low_word, O::fs_double, true);
        un({I::ceil_w_d}, UnaryOp::ceil_w_from_d, O::fd_low_word, O::fs_double, true);
        un({I::floor_w_d}, UnaryOp::floor_w_from_d, O::fd_low_word, O::fs_double, true);
        un({I::cvt_d_s}, UnaryOp::cvt_d_from_s, O::fd_double, O::fs, true, true);
        un({I::cvt_s_d}, UnaryOp::cvt_s_from_d, O::fd, O::fs_double, true, true);
        un({I::cvt_d_l}, UnaryOp::cvt_d_from_l, O::fd_double, O::fs_64, true);
        un({I::cvt_s_l}, UnaryOp::cvt_s_from_l, O::fd, O::fs_64, true);
        un({I::cvt_l_d}, UnaryOp::cvt_l_from_d, O::fd_64, O::fs_double, true, true);
        un({I::cvt_l_s}, UnaryOp::cvt_l_from_s, O::fd_64, O::fs, true, true);

        const Input rs_s64 = in(O::rs, C::to_s64), zero = in(O::zero);
        const Input condition = in(O::cop1_condition, C::to_s64);
        branch(I::beq, Comparison::equal, in(O::rs), in(O::rt), false, false);
        branch(I::beql, Comparison::equal, in(O::rs), in(O::rt), false, true);
        branch(I::bne, Comparison::not_equal, in(O::rs), in(O::rt), false, false);
        branch(I::bnel, Comparison::not_equal, in(O::rs), in(O::rt), false, true);
        branch(I::bgez, Comparison::greater_equal, rs_s64, zero, false, false);
        branch(I::bgezl, Comparison::greater_equal, rs_s64, zero, false, true);
        branch(I::bgtz, Comparison::greater, rs_s64, zero, false, false);
        branch(I::bgtzl, Comparison::greater, rs_s64, zero, false, true);
        branch(I::blez, Comparison::less_equal, rs_s64, zero, false, false);
        branch(I::blezl, Comparison::less_equal, rs_s64, zero, false, true);
        branch(I::bltz, Comparison::less, rs_s64, zero, false, false);
        branch(I::bltzl, Comparison::less, rs_s64, zero, false, true);
        branch(I::bgezal, Comparison::greater_equal, rs_s64, zero, true, false);
        branch(I::bgezall, Comparison::greater_equal, rs_s64, zero, true, true);
        branch(I::bltzal, Comparison::less, rs_s64, zero, true, false);
        branch(I::bltzall, Comparison::less, rs_s64, zero, true, true);
        branch(I::bc1f, Comparison::equal, condition, zero, false, false);
        branch(I::bc1fl, Comparison::equal, condition, zero, false, true);
        branch(I::bc1t, Comparison::not_equal, condition, zero, false, false);
        branch(I::bc1tl, Comparison::not_equal, condition, zero, false, true);

        store(I::sd, StoreOp::store_double, O::rt);
        store(I::sdl, StoreOp::store_double_left, O::rt);
        store(I::sdr, StoreOp::store_double_right, O::rt);
        store(I::sw, StoreOp::store_word, O::rt);
        store(I::swl, StoreOp::store_word_left, O::rt);
        store(I::swr, StoreOp::store_word_right, O::rt);
        store(I::sh, StoreOp::store_half, O::rt);
        store(I::sb, StoreOp::store_byte, O::rt);
        store(I::sdc1, StoreOp::store_double_float, O::ft_64);
        store(I::swc1, StoreOp::store_word_float, O::ft_low_word);
    }
};

const Tables& tables() {
    static const Tables kTables;
    return kTables;
}

template <typename T>
const T* entry(const std::array<std::optional<T>, Tables::kCount>& table, InstrId id) {
    const auto& slot = table[static_cast<std::size_t>(id)];
    return slot ? &*slot : nullptr;
}

}  // namespace

const BinaryOperation* binary_operation_of(InstrId id) { return entry(tables().binary, id); }
const UnaryOperation* unary_operation_of(InstrId id) { return entry(tables().unary, id); }
const ConditionalBranch* branch_of(InstrId id) { return entry(tables().branches, id); }
const StoreOperation* store_of(InstrId id) { return entry(tables().stores, id); }

}  // namespace recompiler

/*
 * Translates game instructions, one call per operation, into x86-64 code through asmjit and hands
 * the result over as a module of host functions. The constructor creates a node for each function
 * up front; function_prologue opens one, the operation methods append code at the compiler's
 * cursor, and function_epilogue closes it. finish_module then assembles everything, places it in
 * executable memory and fills in the addresses that were not known before. A refused form or an
 * asmjit error sets a flag that nothing clears, emission carries on, and finish_module returns an
 * unsuccessful module. Calls that leave the module go through slots that GeneratedModule owns and
 * that are bound later.
 */
#include "recompiler/live_generator.hpp"

#include <asmjit/x86.h>

#include <cmath>
#include <optional>
#include <utility>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include <fmt/format.h>

#include "recomp/float_conversions.hpp"
#include "recompiler/jump_tables.hpp"
#include "recompiler/module_context.hpp"

namespace recompiler {
namespace {

using namespace asmjit;

// One runtime for every module and trampoline: its allocator hands out and frees executable
// blocks under its own lock, so modules may be made and freed on any thread.
JitRuntime& jit_runtime() {
    // A function-local static is built on first use, and the language has it initialised once even
    // when several threads get here together.
    static JitRuntime runtime;
    return runtime;
}

// Placeholders of a bindable call until it is bound: such a call must not run.
constexpr std::uint64_t kUnboundImport = ~std::uint64_t{0};
// Differs from kUnboundImport in the lowest bit (...FFFE against ...FFFF), so a slot seen in a
// debugger tells which kind of call was left unbound.
constexpr std::uint64_t kUnboundReference = ~std::uint64_t{1};

// Byte offset of a general register in the context, each taking 8 bytes: register 4 lies 32 bytes
// after r. It is a signed 32-bit value because that is what an x86 displacement holds.
constexpr std::int32_t gpr_offset(std::uint32_t n) {
    return static_cast<std::int32_t>(offsetof(RegisterContext, r) + 8 * n);
}
constexpr std::int32_t fpr_offset(std::uint32_t n) {
    return static_cast<std::int32_t>(offsetof(RegisterContext, f) + 8 * n);
}
// Unlike the offsets above, this is where a pointer is stored; low_word loads that pointer at run
// time and indexes from it.
constexpr std::int32_t kOddFloatBase = static_cast<std::int32_t>(offsetof(RegisterContext, f_odd));

// The conversions that are calls, by the game code's rules (recomp/float_conversions.hpp): NaN,
// infinities and values out of range give the most negative integer, as the truncations the
// code does inline (cvttss2si, cvttsd2si) give it.
std::int64_t cvt_w_s(float v) { return recomp::convert_to_s32(v); }
// Each wrapper has a plain address that generated code can call, and a 64-bit result even for a
// 32-bit conversion, so call_rounding needs only one signature for each source type.
std::int64_t cvt_w_d(double v) { return recomp::convert_to_s32(v); }
std::int64_t cvt_l_s(float v) { return recomp::convert_to_s64(v); }
std::int64_t cvt_l_d(double v) { return recomp::convert_to_s64(v); }
std::int64_t round_w_s(float v) { return recomp::round_to_s32(v); }
std::int64_t round_w_d(double v) { return recomp::round_to_s32(v); }
std::int64_t ceil_w_s(float v) { return recomp::ceil_to_s32(v); }
std::int64_t ceil_w_d(double v) { return recomp::ceil_to_s32(v); }
std::int64_t floor_w_s(float v) { return recomp::floor_to_s32(v); }
std::int64_t floor_w_d(double v) { return recomp::floor_to_s32(v); }

// Receives asmjit's errors for the whole emission, which is why the results of single emit calls
// go unchecked. It holds a reference to State::failed, so the flag must outlive it and the State
// must not move in memory. It does not throw, so emission continues after an error.
class FailureHandler final : public ErrorHandler {
public:
    explicit FailureHandler(bool& failed) : failed_(failed) {}
    void handleError(Error, const char*, BaseEmitter*) override { failed_ = true; }

private:
    bool& failed_;
};

// This and is_high_word are range tests: they hold only while the fd, fs and ft views of one kind
// stand next to each other in Operand.
bool is_low_word(Operand o) { return o >= Operand::fd_low_word && o <= Operand::ft_low_word; }
bool is_high_word(Operand o) { return o >= Operand::fd_high_word && o <= Operand::ft_high_word; }
bool is_gpr(Operand o) { return o == Operand::rd || o == Operand::rs || o == Operand::rt; }

// Gives the register number behind an operand. Operands without a register also give 0, so the
// kind must be tested before a 0 is read as register zero, as writes_zero_register does.
std::uint32_t field_of(Operand o, const InstructionOperands& ops) {
    switch (o) {
        case Operand::rd: return ops.rd;
        case Operand::rs: return ops.rs;
        case Operand::rt: return ops.rt;
        default: break;
    }
    // The float views are declared in triples of fd, fs, ft, so the distance from fd modulo 3
    // names the field: a distance of 4 gives 1, which is ops.fs. A new view has to be added as a
    // whole triple.
    if (o >= Operand::fd && o <= Operand::ft_64) {
        switch ((static_cast<int>(o) - static_cast<int>(Operand::fd)) % 3) {
            case 0: return ops.fd;
            case 1: return ops.fs;
            default: return ops.ft;
        }
    }
    return 0;
}

using Signature = FuncSignatureT<void, std::uint8_t*, RegisterContext*>;

}  // namespace

// The working state of one module. The upper members last for the whole module; those under "The
// function being generated" are reset by function_epilogue. The compiler is declared after the
// code holder it writes to and is therefore destroyed before it.
struct LiveGenerator::State {
    explicit State(std::size_t function_count, const LiveGeneratorInputs& in)
        : inputs(in), handler(failed) {
        code.init(jit_runtime().environment());
        code.setErrorHandler(&handler);
        cc = std::make_unique<x86::Compiler>(&code);
        functions.resize(function_count, nullptr);
        // With a node, and so a label, for each function from the start, function 2 can call
        // function 5 before the body of 5 has been emitted.
        for (FuncNode*& node : functions) cc->newFuncNode(&node, Signature(CallConvId::kHost));
        call_targets = std::make_unique<std::deque<std::uint64_t>>();
    }

    // One host jump table. entries[j] is the label for host_table[j]; the array's address is put
    // into the code at once, while its contents wait for finish_module, when labels have
    // addresses.
    struct SwitchTable {
        std::vector<Label> entries;
        std::unique_ptr<std::uint64_t[]> host_table;
    };
    // An out-of-range exit that open_switch jumps to and function_epilogue emits after the body,
    // away from the normal path.
    struct SwitchErrorSite {
        std::size_t name;  // index into names
        std::uint32_t jump_vram, table_vram;
        Label label;
    };

    LiveGeneratorInputs inputs;
    bool failed = false;
    bool finished = false;
    FailureHandler handler;
    CodeHolder code;
    std::unique_ptr<x86::Compiler> cc;
    std::vector<FuncNode*> functions;
    // Set by function_prologue. It stops an index from being generated twice and tells
    // finish_module which functions have an address.
    std::vector<bool> generated;
    // The indices of functions called directly; finish_module checks that each was generated.
    std::vector<std::pair<std::size_t, Label>> local_calls;

    // The function being generated.
    bool in_function = false;
    std::size_t function_index = 0;
    std::string function_name;
    // condition, hi and lo exist only as virtual registers of the function being emitted. They are
    // not written to the context, so their values do not pass between functions.
    x86::Gp rdram, ctx, memory, condition, hi, lo;
    std::unordered_map<std::string, Label> labels;
    // placed holds names already bound; waiting holds names jumped to but not yet bound. waiting
    // must be empty when the function ends.
    std::set<std::string> placed, waiting;
    // Names that switch tables lead to. They are kept apart from waiting because the indirect jump
    // never goes through jump_to_label.
    std::vector<std::string> switch_label_names;
    std::vector<SwitchErrorSite> error_sites;
    // The label that skips the current branch block, set from open_branch to close_branch. There
    // is room for one, so branch blocks cannot nest.
    std::optional<Label> open_branch;

    std::vector<SwitchTable> tables;
    // Function names for the switch error calls. The code holds the address of the characters, so
    // each name has its own heap block, which stays put when the vector grows or is moved.
    std::vector<std::unique_ptr<char[]>> names;
    std::vector<GeneratedModule::ReferenceSite> reference_sites;
    // An import called from several places has one entry per call, each with its own slot.
    std::multimap<std::uint64_t, std::uint64_t*> import_sites;
    // The code holds the addresses of these slots. push_back on a deque leaves existing elements
    // where they are, and moving the unique_ptr moves no element, so a vector would not do here.
    std::unique_ptr<std::deque<std::uint64_t>> call_targets;

    x86::Compiler& c() { return *cc; }
    void fail() { failed = true; }

    // Creates the label at the first mention of a name, whether that is a jump, a switch entry or
    // the placement, so all of them share one label.
    Label label_named(const std::string& name) {
        const auto found = labels.find(name);
        if (found != labels.end()) return found->second;
        const Label l = cc->newLabel();
        labels.emplace(name, l);
        return l;
    }

    // Yields a new virtual register on each call, which the caller may overwrite.
    x86::Gp constant(std::uint64_t value) {
        x86::Gp r = cc->newGpq();
        cc->mov(r, value);
        return r;
    }
    // Register 0 reads as zero without touching the context, whatever its slot holds. For the
    // others the result is a copy, so changing it does not change the game's register.
    x86::Gp load_gpr(std::uint32_t n) {
        if (n == 0) return constant(0);
        x86::Gp r = cc->newGpq();
        cc->mov(r, x86::qword_ptr(ctx, gpr_offset(n)));
        return r;
    }
    // A write to register 0 is dropped, which keeps it zero for the game code.
    void store_gpr(std::uint32_t n, const x86::Gp& value) {
        if (n != 0) cc->mov(x86::qword_ptr(ctx, gpr_offset(n)), value);
    }
    x86::Mem float_slot(std::uint32_t n, std::uint32_t size) {
        return x86::ptr(ctx, fpr_offset(n), size);
    }
    // The low word of float register n: its own slot for an even n, the odd-register view else.
    x86::Mem low_word(std::uint32_t n) {
        if (n % 2 == 0) return x86::dword_ptr(ctx, fpr_offset(n));
        // The base pointer is loaded on each access, so the code follows f_odd if it changes at
        // run time. Register 3 is found at base + 16 and register 1 at base + 0.
        x86::Gp base = cc->newIntPtr();
        cc->mov(base, x86::qword_ptr(ctx, kOddFloatBase));
        return x86::dword_ptr(base, static_cast<std::int32_t>(8 * (n - 1)));
    }

    // An integer value of an operand, 64 bits.
    x86::Gp integer(Operand o, const InstructionOperands& ops) {
        // Each case returns a register of its own. Callers use it as scratch and add, shift or
        // rotate in place, so returning hi, lo or condition themselves instead of copies would
        // corrupt them.
        switch (o) {
            case Operand::rd:
            case Operand::rs:
            case Operand::rt: return load_gpr(field_of(o, ops));
            case Operand::imm_u16: return constant(ops.immediate);
            case Operand::imm_s16:
                // The casts extend the sign from 16 bits: 0xFFFC becomes 0xFFFFFFFFFFFFFFFC, that
                // is -4.
                return constant(static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(ops.immediate))));
            case Operand::sa: return constant(ops.sa);
            // Reaches shift counts 32 to 63 from the shift field: a field of 4 gives 36.
            case Operand::sa_plus_32: return constant(ops.sa + 32);
            case Operand::zero: return constant(0);
            case Operand::cop1_condition:
            case Operand::hi:
            case Operand::lo: {
                x86::Gp r = cc->newGpq();
                cc->mov(r, o == Operand::hi ? hi : o == Operand::lo ? lo : condition);
                return r;
            }
            case Operand::fd_64:
            case Operand::fs_64:
            case Operand::ft_64:
            case Operand::fd:
            case Operand::fs:
            case Operand::ft:
            case Operand::fd_double:
            case Operand::fs_double:
            case Operand::ft_double: {
                x86::Gp r = cc->newGpq();
                // The whole 8-byte slot is read even for a single-precision view; a caller that
                // wants 32 bits takes the lower half of the result.
                cc->mov(r, float_slot(field_of(o, ops), 8));
                return r;
            }
            case Operand::fd_low_word:
            case Operand::fs_low_word:
            case Operand::ft_low_word: {
                x86::Gp r = cc->newGpq();
                // Writing a 32-bit register clears the upper half on x86-64, so the result is
                // zero-extended. Whoever needs a signed word must extend it, as to_s32 does.
                cc->mov(r.r32(), low_word(field_of(o, ops)));
                return r;
            }
            // A valid register is returned even on failure, so callers can go on emitting without
            // a check of their own.
            default: fail(); return constant(0);
        }
    }

    // Stores a 64-bit value to an operand (32 bits for a low word).
    void store(Operand o, const InstructionOperands& ops, const x86::Gp& value) {
        switch (o) {
            case Operand::rd:
            case Operand::rs:
            case Operand::rt: store_gpr(field_of(o, ops), value); return;
            case Operand::hi: cc->mov(hi, value); return;
            case Operand::lo: cc->mov(lo, value); return;
            case Operand::cop1_condition: cc->mov(condition, value); return;
            case Operand::fd_low_word:
            case Operand::fs_low_word:
            case Operand::ft_low_word: cc->mov(low_word(field_of(o, ops)), value.r32()); return;
            default:
                // High words are refused here, as are operands that are not a destination at all,
                // such as immediates.
                if (o >= Operand::fd && o <= Operand::ft_64 && !is_high_word(o)) {
                    cc->mov(float_slot(field_of(o, ops), 8), value);
                    return;
                }
                fail();
        }
    }

    // Lets an operation return before it emits anything. A load into register 0 therefore does not
    // touch memory either.
    bool writes_zero_register(Operand o, const InstructionOperands& ops) {
        return is_gpr(o) && field_of(o, ops) == 0;
    }

    // The address a type 6 (or type 5) relocation names at run time, sign-extended.
    x86::Gp relocated_address(const InstructionOperands& ops) {
        // Values from this marker up are not indices into the section address tables, so they must
        // not be added to a table pointer.
        if (ops.relocation_section >= first_section_marker) {
            fail();
            return constant(0);
        }
        const std::int32_t* table = ops.relocation_as_reference ? inputs.reference_section_addresses
                                                                : inputs.section_addresses;
        // Only the address of the table entry is fixed in the code; the section address is read
        // each time the instruction runs. A section that moves needs no new code, but the table
        // must stay in place as long as the module is in use.
        x86::Gp p = constant(reinterpret_cast<std::uint64_t>(table + ops.relocation_section));
        x86::Gp r = cc->newGpq();
        // Game addresses are kept sign-extended in 64-bit registers: 0x80123456 becomes
        // 0xFFFFFFFF80123456.
        cc->movsxd(r, x86::dword_ptr(p));
        cc->add(r, static_cast<std::int64_t>(ops.relocation_target_offset));
        return r;
    }
    // The immediate of an instruction: the relocated low half, or the sign-extended field.
    x86::Gp offset_immediate(const InstructionOperands& ops) {
        if (ops.relocation_type == relocation_type::none) return integer(Operand::imm_s16, ops);
        if (ops.relocation_type != relocation_type::low16) {
            fail();
            return constant(0);
        }
        x86::Gp address = relocated_address(ops);
        // Keeps the low 16 bits as a signed number, the counterpart of the relocated lui in
        // unary_operation.
        cc->movsx(address, address.r16());
        return address;
    }

    // Calls out with (RDRAM base, context).
    template <typename Target>
    void invoke_game(const Target& target) {
        // asmjit inserts the call where the cursor stands, and the arguments are attached to the
        // node afterwards. The target and any argument register must therefore have been computed
        // before this point.
        InvokeNode* node = nullptr;
        cc->invoke(&node, target, Signature(CallConvId::kHost));
        node->setArg(0, rdram);
        node->setArg(1, ctx);
    }
    void invoke_through_slot(std::uint64_t* slot) {
        // The slot's address is a constant but its content is loaded at each call, so binding a
        // target later only takes a write to the slot and no change to the code.
        x86::Gp p = constant(reinterpret_cast<std::uint64_t>(slot));
        x86::Gp target = cc->newIntPtr();
        cc->mov(target, x86::qword_ptr(p));
        invoke_game(target);
    }
    template <typename F>
    InvokeNode* invoke_host(F* function, const FuncSignature& signature) {
        // The function's address goes into the code as an immediate. The caller attaches arguments
        // and result to the returned node.
        InvokeNode* node = nullptr;
        cc->invoke(&node, imm(reinterpret_cast<void*>(function)), signature);
        return node;
    }

    // Emits a call to the run_hook input if the map has an entry for this index, passing the
    // mapped value as the third argument; without an entry nothing is emitted.
    void run_hook(const std::unordered_map<std::size_t, std::size_t>& hooks, std::size_t index) {
        const auto found = hooks.find(index);
        if (found == hooks.end()) return;
        x86::Gp slot = constant(found->second);
        InvokeNode* node = invoke_host(inputs.run_hook, FuncSignatureT<void, std::uint8_t*, RegisterContext*,
                                                                        std::uint64_t>(CallConvId::kHost));
        node->setArg(0, rdram);
        node->setArg(1, ctx);
        node->setArg(2, slot);
    }

    // Splits an unaligned access: the address becomes the aligned word (or doubleword) B = A - w
    // and the result is the shift s: 8w for the left forms, 8 (3 - w) or 8 (7 - w) for the right.
    x86::Gp unaligned_shift(const x86::Gp& address, bool doubleword, bool left) {
        // For the word address 0x1002, w is 2 and the address becomes 0x1000; the left forms get a
        // shift of 16 and the right forms 8 * (3 - 2) = 8. The address parameter is const only as
        // a handle: the register it names is changed, and callers rely on that.
        x86::Gp w = cc->newGpq(), shift = cc->newGpq();
        cc->mov(w, address);
        cc->and_(w, doubleword ? 7 : 3);
        cc->sub(address, w);
        if (left) {
            cc->mov(shift, w);
        } else {
            cc->mov(shift, doubleword ? 7 : 3);
            cc->sub(shift, w);
        }
        cc->shl(shift, 3);
        return shift;
    }
    void load(BinaryOp op, const x86::Gp& address, Operand output, const InstructionOperands& ops);
    void unaligned_load(BinaryOp op, const x86::Gp& address, Operand output, const InstructionOperands& ops);
    void unaligned_store(StoreOp op, const x86::Gp& address, const x86::Gp& value);
    void float_binary(BinaryOp op, const InstructionOperands& ops, Operand output, Operand a, Operand b);
    void float_unary(UnaryOp op, const InstructionOperands& ops, Operand output, Operand input);
};

LiveGenerator::LiveGenerator(std::size_t function_count, const LiveGeneratorInputs& inputs)
    : state_(std::make_unique<State>(function_count, inputs)) {
    state_->generated.resize(function_count, false);
}

LiveGenerator::~LiveGenerator() = default;

bool LiveGenerator::generation_failed() const { return state_->failed; }

void LiveGenerator::function_prologue(const std::string& name, std::size_t index) {
    State& s = *state_;
    // Refuses a function after finish_module, inside another function, with an index out of range,
    // or for the second time.
    if (s.finished || s.in_function || index >= s.functions.size() || s.generated[index]) {
        s.fail();
        return;
    }
    x86::Compiler& c = s.c();
    s.in_function = true;
    s.function_index = index;
    s.function_name = name;
    s.generated[index] = true;
    // Uses the node made in the constructor, so calls emitted earlier against its label now lead
    // to this body.
    FuncNode* node = c.addFunc(s.functions[index]);
    s.rdram = c.newIntPtr("rdram");
    s.ctx = c.newIntPtr("ctx");
    node->setArg(0, s.rdram);
    node->setArg(1, s.ctx);
    s.memory = c.newIntPtr("memory");
    // The base is chosen so that adding a sign-extended game address wraps to the right host
    // address: 0x80000000 + 0xFFFFFFFF80001000 is 0x1000 modulo 2^64, giving rdram + 0x1000.
    // Adding a zero-extended address would miss by 4 GiB.
    c.mov(s.memory, 0x80000000u);
    c.add(s.memory, s.rdram);
    s.condition = c.newGpq("condition");
    s.hi = c.newGpq("hi");
    s.lo = c.newGpq("lo");
    // A path may read these before writing them, so they start at zero. Clearing the 32-bit half
    // clears all 64 bits.
    c.xor_(s.condition.r32(), s.condition.r32());
    c.xor_(s.hi.r32(), s.hi.r32());
    c.xor_(s.lo.r32(), s.lo.r32());
    s.run_hook(s.inputs.entry_hooks, index);
}

// Emits one return, after the hook for this index if there is one. It does not close the function,
// so a function may have several returns.
void LiveGenerator::function_return(const ModuleContext&, std::size_t index) {
    State& s = *state_;
    s.run_hook(s.inputs.return_hooks, index);
    s.c().ret();
}

void LiveGenerator::function_epilogue() {
    State& s = *state_;
    if (!s.in_function) {
        s.fail();
        return;
    }
    // A jump whose label was never placed, or a branch block still open, fails the module.
    if (!s.waiting.empty() || s.open_branch) s.fail();
    // Switch targets need their own check, since open_switch does not add them to waiting.
    for (const std::string& name : s.switch_label_names) {
        if (!s.placed.contains(name)) s.fail();
    }
    x86::Compiler& c = s.c();
    // The out-of-range exits of this function's switches.
    for (const State::SwitchErrorSite& site : s.error_sites) {
        // The exits come after the body. If switch_error returns, the ret that follows leaves the
        // function instead of running into the next exit.
        c.bind(site.label);
        // Arguments are computed before the call node, which emits at the cursor.
        x86::Gp name = s.constant(reinterpret_cast<std::uint64_t>(s.names[site.name].get()));
        InvokeNode* node = s.invoke_host(
            s.inputs.switch_error,
            FuncSignatureT<void, const char*, std::uint32_t, std::uint32_t>(CallConvId::kHost));
        node->setArg(0, name);
        node->setArg(1, imm(site.jump_vram));
        node->setArg(2, imm(site.table_vram));
        c.ret();
    }
    if (s.labels.size() != s.placed.size()) {
        // Every named label must be bound before the function ends (names only ever jumped to
        // have already failed the module); bind the rest where they cannot be reached.
        for (auto& [name, label] : s.labels) {
            if (!s.placed.contains(name)) c.bind(label);
        }
        c.ret();
    }
    c.endFunc();
    // Clearing the maps keeps a label name used in one function from resolving to that label in
    // the next. Tables, names and call sites stay, because they belong to the module.
    s.in_function = false;
    s.labels.clear();
    s.placed.clear();
    s.waiting.clear();
    s.switch_label_names.clear();
    s.error_sites.clear();
    s.open_branch.reset();
}

// Emits one two-input operation. The first input is loaded into a scratch register that collects
// the result, which is then written to the output; float operations and loads branch off to their
// own methods.
void LiveGenerator::binary_operation(const BinaryOperation& op, const InstructionOperands& ops) {
    State& s = *state_;
    x86::Compiler& c = s.c();
    if (s.writes_zero_register(op.output, ops)) return;
    const Input& a = op.inputs[0];
    const Input& b = op.inputs[1];
    // Relies on the loads standing last in BinaryOp, from load_byte on.
    const bool is_load = op.op >= BinaryOp::load_byte;
    // Forms with no translation here: low float words, except as the target of a word load, a
    // shift-count mask on the first input, and an unsigned 32-bit conversion of the second.
    if (is_low_word(a.operand) || is_low_word(b.operand) || (is_low_word(op.output) && op.op != BinaryOp::load_word) ||
        a.conversion == Conversion::mask5 || a.conversion == Conversion::mask6 ||
        b.conversion == Conversion::to_u32) {
        s.fail();
        return;
    }
    const bool immediate_second = b.operand == Operand::imm_s16 || b.operand == Operand::imm_u16;
    // A relocation is accepted only as the low half of an address, in an add or a load that takes
    // an immediate. Elsewhere the unrelocated field would be used without notice, so the module
    // fails instead.
    if (ops.relocation_type != relocation_type::none &&
        !(immediate_second && ops.relocation_type == relocation_type::low16 &&
          (op.op == BinaryOp::add32 || op.op == BinaryOp::add64 || is_load))) {
        s.fail();
        return;
    }
    if (op.op >= BinaryOp::add_float && op.op <= BinaryOp::false_value) {
        s.float_binary(op.op, ops, op.output, a.operand, b.operand);
        return;
    }
    x86::Gp x = s.integer(a.operand, ops);
    x86::Gp y = ops.relocation_type != relocation_type::none ? s.offset_immediate(ops) : s.integer(b.operand, ops);
    if (is_load) {
        c.add(x, y);
        s.load(op.op, x, op.output, ops);
        return;
    }
    switch (op.op) {
        // 32-bit results are kept sign-extended, which the other methods count on for addresses
        // and comparisons: 0x7FFFFFFF + 1 is stored as 0xFFFFFFFF80000000. Overflow wraps and does
        // not trap.
        case BinaryOp::add32: c.add(x.r32(), y.r32()); c.movsxd(x, x.r32()); break;
        case BinaryOp::sub32: c.sub(x.r32(), y.r32()); c.movsxd(x, x.r32()); break;
        case BinaryOp::add64: c.add(x, y); break;
        case BinaryOp::sub64: c.sub(x, y); break;
        case BinaryOp::and64: c.and_(x, y); break;
        case BinaryOp::or64: c.or_(x, y); break;
        case BinaryOp::xor64: c.xor_(x, y); break;
        case BinaryOp::nor64: c.or_(x, y); c.not_(x); break;
        // No masking is needed: x86 takes a 32-bit shift count modulo 32 and a 64-bit one modulo
        // 64, so a count of 35 shifts this word by 3.
        case BinaryOp::sll32: c.shl(x.r32(), y.r8()); c.movsxd(x, x.r32()); break;
        case BinaryOp::srl32: c.shr(x.r32(), y.r8()); c.movsxd(x, x.r32()); break;
        case BinaryOp::sra32:
            // This shift works on all 64 bits, so bits from the upper half move into the word:
            // 0x100000000 shifted by 4 gives 0x10000000, where a 32-bit shift would give 0. The
            // host would take the count modulo 64 here, hence the explicit mask.
            c.and_(y, 31);
            c.sar(x, y.r8());
            c.movsxd(x, x.r32());
            break;
        case BinaryOp::sll64: c.shl(x, y.r8()); break;
        case BinaryOp::srl64: c.shr(x, y.r8()); break;
        case BinaryOp::sra64: c.sar(x, y.r8()); break;
        case BinaryOp::less: {
            x86::Gp r = c.newGpq();
            // Cleared before the comparison because xor changes the flags, and because setl and
            // setb write only the lowest byte.
            c.xor_(r.r32(), r.r32());
            c.cmp(x, y);
            // The conversion on the first input selects the signed form: -1 against 1 gives 1 when
            // signed and 0 when unsigned.
            a.conversion == Conversion::to_s64 ? c.setl(r.r8()) : c.setb(r.r8());
            x = r;
            break;
        }
        default: s.fail(); return;
    }
    s.store(op.output, ops, x);
}

// Works on the context's float slots, not on integer registers. Arithmetic writes the output slot,
// while comparisons ignore output and leave 0 or 1 in condition.
void LiveGenerator::State::float_binary(BinaryOp op, const InstructionOperands& ops, Operand output, Operand a,
                                        Operand b) {
    x86::Compiler& c = *cc;
    if (op == BinaryOp::false_value) {
        c.xor_(condition.r32(), condition.r32());
        return;
    }
    // Sets the width of the slot accesses and of the comparison; a double operation left out of
    // this list would be read as single precision.
    const bool is_double = op == BinaryOp::add_double || op == BinaryOp::subtract_double ||
                           op == BinaryOp::multiply_double || op == BinaryOp::divide_double ||
                           op == BinaryOp::equal_double || op == BinaryOp::less_double ||
                           op == BinaryOp::less_equal_double;
    const std::uint32_t size = is_double ? 8 : 4;
    x86::Xmm x = c.newXmm(), y = c.newXmm();
    const auto load = [&](const x86::Xmm& r, Operand o) {
        is_double ? c.movsd(r, float_slot(field_of(o, ops), size)) : c.movss(r, float_slot(field_of(o, ops), size));
    };
    load(x, a);
    load(y, b);
    const auto compare = [&](const x86::Xmm& p, const x86::Xmm& q) { is_double ? c.ucomisd(p, q) : c.ucomiss(p, q); };
    switch (op) {
        case BinaryOp::add_float: c.addss(x, y); break;
        case BinaryOp::subtract_float: c.subss(x, y); break;
        case BinaryOp::multiply_float: c.mulss(x, y); break;
        case BinaryOp::divide_float: c.divss(x, y); break;
        case BinaryOp::add_double: c.addsd(x, y); break;
        case BinaryOp::subtract_double: c.subsd(x, y); break;
        case BinaryOp::multiply_double: c.mulsd(x, y); break;
        case BinaryOp::divide_double: c.divsd(x, y); break;
        case BinaryOp::equal_float:
        case BinaryOp::equal_double: {
            // Equal and ordered: ZF set and PF clear.
            x86::Gp ordered = c.newGpq();
            c.xor_(condition.r32(), condition.r32());
            c.xor_(ordered.r32(), ordered.r32());
            compare(x, y);
            c.sete(condition.r8());
            c.setnp(ordered.r8());
            c.and_(condition, ordered);
            return;
        }
        case BinaryOp::less_float:
        case BinaryOp::less_double:
        case BinaryOp::less_equal_float:
        case BinaryOp::less_equal_double:
            // a < b as b > a (unordered gives 0).
            c.xor_(condition.r32(), condition.r32());
            // An unordered comparison sets CF, and seta and setae both need CF clear, so a NaN
            // gives 0. With the operands in their own order, setb would give 1 for a NaN.
            compare(y, x);
            (op == BinaryOp::less_float || op == BinaryOp::less_double) ? c.seta(condition.r8())
                                                                         : c.setae(condition.r8());
            return;
        default: fail(); return;
    }
    // A single-precision result writes 4 bytes and leaves the other half of the slot as it was.
    is_double ? c.movsd(float_slot(field_of(output, ops), size), x) : c.movss(float_slot(field_of(output, ops), size), x);
}

// Emits a load from a game address and extends the value to 64 bits. It may change the address
// register, so the caller must pass a scratch copy.
void LiveGenerator::State::load(BinaryOp op, const x86::Gp& address, Operand output, const InstructionOperands& ops) {
    x86::Compiler& c = *cc;
    // Relies on the left and right forms standing after the aligned loads in BinaryOp.
    if (op >= BinaryOp::load_word_left) {
        unaligned_load(op, address, output, ops);
        return;
    }
    x86::Gp value = c.newGpq();
    switch (op) {
        case BinaryOp::load_byte:
        case BinaryOp::load_byte_unsigned:
            // RDRAM is held as 32-bit words in host byte order, so bytes within a word lie
            // reversed: the game's byte at 0x1001 is the host's byte at 0x1002. Halfwords swap
            // places in the same way through xor 2. Whole words need no adjustment.
            c.xor_(address, 3);
            op == BinaryOp::load_byte ? c.movsx(value, x86::byte_ptr(memory, address))
                                      : c.movzx(value, x86::byte_ptr(memory, address));
            break;
        case BinaryOp::load_half:
        case BinaryOp::load_half_unsigned:
            c.xor_(address, 2);
            op == BinaryOp::load_half ? c.movsx(value, x86::word_ptr(memory, address))
                                      : c.movzx(value, x86::word_ptr(memory, address));
            break;
        case BinaryOp::load_word: c.movsxd(value, x86::dword_ptr(memory, address)); break;
        case BinaryOp::load_word_unsigned: c.mov(value.r32(), x86::dword_ptr(memory, address)); break;
        case BinaryOp::load_double:
            c.mov(value, x86::qword_ptr(memory, address));
            // The game's high word comes first in memory, but a little-endian load puts it in the
            // low half. Words 0x11111111 and 0x22222222 load as 0x2222222211111111, and the
            // rotation makes that 0x1111111122222222.
            c.rol(value, 32);
            break;
        default: fail(); return;
    }
    store(output, ops, value);
}

// Shifts the aligned word into place and merges it with the old register under a mask. With w = 1,
// memory 0xAABBCCDD and an old value of 0x11223344, the left form shifts by 8 and gives
// 0xBBCCDD44; the right form shifts by 16 and gives 0x1122AABB.
void LiveGenerator::State::unaligned_load(BinaryOp op, const x86::Gp& address, Operand output,
                                          const InstructionOperands& ops) {
    x86::Compiler& c = *cc;
    const bool doubleword = op == BinaryOp::load_double_left || op == BinaryOp::load_double_right;
    const bool left = op == BinaryOp::load_word_left || op == BinaryOp::load_double_left;
    x86::Gp shift = unaligned_shift(address, doubleword, left);
    x86::Gp m = c.newGpq(), mask = c.newGpq();
    if (doubleword) {
        c.mov(m, x86::qword_ptr(memory, address));
        c.rol(m, 32);
    } else {
        c.movsxd(m, x86::dword_ptr(memory, address));
    }
    c.mov(mask, doubleword ? ~std::uint64_t{0} : std::uint64_t{0xFFFFFFFF});
    if (doubleword) {
        left ? c.shl(mask, shift.r8()) : c.shr(mask, shift.r8());
        left ? c.shl(m, shift.r8()) : c.shr(m, shift.r8());
    } else if (left) {
        c.shl(mask.r32(), shift.r8());
        // The top bit of the mask is still set after a left shift, so extending it covers the
        // upper half too, and the result's upper 32 bits come from the sign of the loaded word.
        c.movsxd(mask, mask.r32());
        c.shl(m.r32(), shift.r8());
        c.movsxd(m, m.r32());
    } else {
        c.shr(mask.r32(), shift.r8());
        // Here extension matters only for a shift of 0, when the full word is loaded and must be
        // sign-extended. With any larger shift the mask's bit 31 is clear, and the register keeps
        // its old upper half.
        c.movsxd(mask, mask.r32());
        c.shr(m, shift.r8());
    }
    // The old value has to be read from the output operand, since the bytes outside the mask
    // survive in it.
    x86::Gp old = integer(output, ops);
    c.and_(m, mask);
    c.not_(mask);
    c.and_(old, mask);
    c.or_(m, old);
    store(output, ops, m);
}

void LiveGenerator::unary_operation(const UnaryOperation& op, const InstructionOperands& ops) {
    State& s = *state_;
    x86::Compiler& c = s.c();
    if (s.writes_zero_register(op.output, ops)) return;
    // At most one side may be a low float word, as in a move between a general and a float
    // register; high words are refused on either side.
    if ((is_low_word(op.output) && is_low_word(op.input)) || is_high_word(op.output) || is_high_word(op.input)) {
        s.fail();
        return;
    }
    // Only lui can take a relocation among these operations, and below it must be the high half of
    // an address.
    if (op.op != UnaryOp::lui && ops.relocation_type != relocation_type::none) {
        s.fail();
        return;
    }
    switch (op.op) {
        case UnaryOp::move: s.store(op.output, ops, s.integer(op.input, ops)); return;
        case UnaryOp::to_s32: {
            x86::Gp v = s.integer(op.input, ops);
            c.movsxd(v, v.r32());
            s.store(op.output, ops, v);
            return;
        }
        case UnaryOp::lui: {
            if (op.input != Operand::imm_u16) {
                s.fail();
                return;
            }
            if (ops.relocation_type == relocation_type::none) {
                // Computed while generating: an immediate of 0x8012 becomes 0x80120000 and is
                // stored as 0xFFFFFFFF80120000.
                const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(ops.immediate) << 16);
                s.store(op.output, ops, s.constant(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))));
                return;
            }
            if (ops.relocation_type != relocation_type::high16) {
                s.fail();
                return;
            }
            // The high half that the sign-extended low half completes.
            x86::Gp address = s.relocated_address(ops);
            // For the address 0x80128004 the low half reads as -0x7FFC, so this stores 0x80130000;
            // the instruction with the low half then adds -0x7FFC and arrives at 0x80128004.
            // Plainly clearing the low 16 bits would end 0x10000 too low.
            x86::Gp low = c.newGpq();
            c.movsx(low, address.r16());
            c.sub(address, low);
            s.store(op.output, ops, address);
            return;
        }
        default: s.float_unary(op.op, ops, op.output, op.input); return;
    }
}

// Conversions to and from integers use two views of a float register: 32-bit integer sources are
// read through low_word, which treats odd registers differently, while float values and 64-bit
// integers use the register's own slot.
void LiveGenerator::State::float_unary(UnaryOp op, const InstructionOperands& ops, Operand output, Operand input) {
    x86::Compiler& c = *cc;
    const std::uint32_t in = field_of(input, ops), out = field_of(output, ops);
    // Emits a call to one of the conversion wrappers: the source goes into an xmm register as the
    // only argument, and the integer that comes back is stored through the output operand.
    const auto call_rounding = [&](auto* function, bool from_double, bool to_64) {
        x86::Xmm v = c.newXmm();
        from_double ? c.movsd(v, float_slot(in, 8)) : c.movss(v, float_slot(in, 4));
        x86::Gp result = c.newGpq();
        InvokeNode* node = nullptr;
        if (from_double) {
            c.invoke(&node, imm(reinterpret_cast<void*>(function)), FuncSignatureT<std::int64_t, double>(CallConvId::kHost));
        } else {
            c.invoke(&node, imm(reinterpret_cast<void*>(function)), FuncSignatureT<std::int64_t, float>(CallConvId::kHost));
        }
        node->setArg(0, v);
        node->setRet(0, result);
        // The wrappers already return a widened value; the extension makes the upper half a copy
        // of the word's sign again for outputs that take 64 bits.
        if (!to_64) c.movsxd(result, result.r32());
        store(output, ops, result);
    };
    x86::Xmm x = c.newXmm();
    x86::Gp bits = c.newGpq();
    switch (op) {
        case UnaryOp::neg_float:
        case UnaryOp::abs_float:
            // The sign is changed as a bit in an integer register, without float arithmetic, so
            // zeros and NaNs keep their other bits: 0x00000000 becomes 0x80000000 when negated.
            c.mov(bits.r32(), float_slot(in, 4));
            op == UnaryOp::neg_float ? c.xor_(bits.r32(), 0x80000000u) : c.and_(bits.r32(), 0x7FFFFFFF);
            c.mov(float_slot(out, 4), bits.r32());
            return;
        case UnaryOp::neg_double:
        case UnaryOp::abs_double:
            c.mov(bits, float_slot(in, 8));
            // btc flips and btr clears bit 63. A 64-bit mask would not fit the sign-extended
            // 32-bit immediate of xor and and.
            op == UnaryOp::neg_double ? c.btc(bits, 63) : c.btr(bits, 63);
            c.mov(float_slot(out, 8), bits);
            return;
        case UnaryOp::sqrt_float: c.sqrtss(x, float_slot(in, 4)); c.movss(float_slot(out, 4), x); return;
        case UnaryOp::sqrt_double: c.sqrtsd(x, float_slot(in, 8)); c.movsd(float_slot(out, 8), x); return;
        case UnaryOp::cvt_s_from_w: c.cvtsi2ss(x, low_word(in)); c.movss(float_slot(out, 4), x); return;
        case UnaryOp::cvt_d_from_w: c.cvtsi2sd(x, low_word(in)); c.movsd(float_slot(out, 8), x); return;
        case UnaryOp::cvt_d_from_s: c.cvtss2sd(x, float_slot(in, 4)); c.movsd(float_slot(out, 8), x); return;
        case UnaryOp::cvt_s_from_d: c.cvtsd2ss(x, float_slot(in, 8)); c.movss(float_slot(out, 4), x); return;
        case UnaryOp::cvt_d_from_l: c.cvtsi2sd(x, float_slot(in, 8)); c.movsd(float_slot(out, 8), x); return;
        case UnaryOp::cvt_s_from_l: c.cvtsi2ss(x, float_slot(in, 8)); c.movss(float_slot(out, 4), x); return;
        case UnaryOp::trunc_w_from_s:
            c.cvttss2si(bits.r32(), float_slot(in, 4));
            store(output, ops, bits);
            return;
        case UnaryOp::trunc_w_from_d:
            c.cvttsd2si(bits.r32(), float_slot(in, 8));
            store(output, ops, bits);
            return;
        // The two flags say whether the source is a double and whether the result has 64 bits;
        // they must agree with the wrapper's signature.
        case UnaryOp::cvt_w_from_s: call_rounding(&cvt_w_s, false, false); return;
        case UnaryOp::cvt_w_from_d: call_rounding(&cvt_w_d, true, false); return;
        case UnaryOp::cvt_l_from_s: call_rounding(&cvt_l_s, false, true); return;
        case UnaryOp::cvt_l_from_d: call_rounding(&cvt_l_d, true, true); return;
        case UnaryOp::round_w_from_s: call_rounding(&round_w_s, false, false); return;
        case UnaryOp::round_w_from_d: call_rounding(&round_w_d, true, false); return;
        case UnaryOp::ceil_w_from_s: call_rounding(&ceil_w_s, false, false); return;
        case UnaryOp::ceil_w_from_d: call_rounding(&ceil_w_d, true, false); return;
        case UnaryOp::floor_w_from_s: call_rounding(&floor_w_s, false, false); return;
        case UnaryOp::floor_w_from_d: call_rounding(&floor_w_d, true, false); return;
        default: fail(); return;
    }
}

// Mirrors load: the address is always rs plus the immediate, which may be a relocated low half,
// and the same byte and halfword swaps apply.
void LiveGenerator::store_operation(const StoreOperation& op, const InstructionOperands& ops) {
    State& s = *state_;
    x86::Compiler& c = s.c();
    x86::Gp address = s.load_gpr(ops.rs);
    c.add(address, s.offset_immediate(ops));
    x86::Gp value = s.integer(op.value, ops);
    switch (op.op) {
        case StoreOp::store_byte:
            c.xor_(address, 3);
            c.mov(x86::byte_ptr(s.memory, address), value.r8());
            return;
        case StoreOp::store_half:
            c.xor_(address, 2);
            c.mov(x86::word_ptr(s.memory, address), value.r16());
            return;
        case StoreOp::store_word:
        case StoreOp::store_word_float: c.mov(x86::dword_ptr(s.memory, address), value.r32()); return;
        case StoreOp::store_double:
        case StoreOp::store_double_float:
            // Puts the high word at the lower address, as load_double expects. The value is a
            // scratch copy, so the rotation leaves the game's register alone.
            c.rol(value, 32);
            c.mov(x86::qword_ptr(s.memory, address), value);
            return;
        default: s.unaligned_store(op.op, address, value); return;
    }
}

// Reads the aligned unit, replaces the masked bytes and writes all of it back. With w = 1, value
// 0x11223344 and memory 0xAABBCCDD, the left form gives 0xAA112233 and the right form, with a
// shift of 16, gives 0x3344CCDD.
void LiveGenerator::State::unaligned_store(StoreOp op, const x86::Gp& address, const x86::Gp& value) {
    x86::Compiler& c = *cc;
    const bool doubleword = op == StoreOp::store_double_left || op == StoreOp::store_double_right;
    const bool left = op == StoreOp::store_word_left || op == StoreOp::store_double_left;
    x86::Gp shift = unaligned_shift(address, doubleword, left);
    x86::Gp m = c.newGpq(), mask = c.newGpq();
    if (doubleword) {
        c.mov(m, x86::qword_ptr(memory, address));
        // Brings the doubleword into the game's word order so that the shifts and masks apply to
        // it; the second rotation before the write undoes this.
        c.rol(m, 32);
        c.mov(mask, ~std::uint64_t{0});
        left ? c.shr(mask, shift.r8()) : c.shl(mask, shift.r8());
        left ? c.shr(value, shift.r8()) : c.shl(value, shift.r8());
    } else {
        c.mov(m.r32(), x86::dword_ptr(memory, address));
        c.mov(mask.r32(), 0xFFFFFFFFu);
        left ? c.shr(mask.r32(), shift.r8()) : c.shl(mask.r32(), shift.r8());
        left ? c.shr(value.r32(), shift.r8()) : c.shl(value.r32(), shift.r8());
    }
    c.and_(value, mask);
    c.not_(mask);
    c.and_(m, mask);
    c.or_(m, value);
    if (doubleword) {
        c.rol(m, 32);
        c.mov(x86::qword_ptr(memory, address), m);
    } else {
        c.mov(x86::dword_ptr(memory, address), m.r32());
    }
}

// Calls another function of this module through its label, which may still lack a body. The index
// is recorded so that finish_module can refuse the module if the body never comes.
void LiveGenerator::call_local_function(const ModuleContext&, std::size_t index) {
    State& s = *state_;
    if (index >= s.functions.size()) {
        s.fail();
        return;
    }
    s.invoke_game(s.functions[index]->label());
    s.local_calls.emplace_back(index, s.functions[index]->label());
}

// The address is a constant but get_function is asked each time the call runs, so the target may
// differ between runs.
void LiveGenerator::call_by_lookup(std::uint32_t vram) {
    State& s = *state_;
    InvokeNode* lookup = s.invoke_host(s.inputs.get_function,
                                       FuncSignatureT<void*, std::uint32_t>(CallConvId::kHost));
    x86::Gp target = s.c().newIntPtr();
    lookup->setArg(0, imm(vram));
    lookup->setRet(0, target);
    s.invoke_game(target);
}

void LiveGenerator::call_by_register(std::uint32_t reg) {
    State& s = *state_;
    // Read before the lookup is emitted; get_function receives the lower 32 bits, without the sign
    // extension.
    x86::Gp vram = s.load_gpr(reg);
    InvokeNode* lookup = s.invoke_host(s.inputs.get_function,
                                       FuncSignatureT<void*, std::uint32_t>(CallConvId::kHost));
    x86::Gp target = s.c().newIntPtr();
    lookup->setArg(0, vram.r32());
    lookup->setRet(0, target);
    s.invoke_game(target);
}

// Gives the call a slot of its own, filled with a placeholder until it is bound. Imports are found
// again by symbol index, while the other references are listed with section and offset, in the
// order they were emitted.
void LiveGenerator::call_reference_symbol(const ModuleContext&, std::uint16_t section, std::size_t symbol_index,
                                          std::uint32_t target_offset) {
    State& s = *state_;
    const bool is_import = section == import_section;
    s.call_targets->push_back(is_import ? kUnboundImport : kUnboundReference);
    std::uint64_t* slot = &s.call_targets->back();
    if (is_import) {
        s.import_sites.emplace(symbol_index, slot);
    } else {
        s.reference_sites.push_back({section, target_offset, slot});
    }
    s.invoke_through_slot(slot);
}

// There is nothing here that turns a name into an address, so such a call fails the module.
void LiveGenerator::call_by_name(const std::string&) { state_->fail(); }

void LiveGenerator::jump_to_label(const std::string& name) {
    State& s = *state_;
    s.c().jmp(s.label_named(name));
    // Only forward jumps have to wait; a label already placed needs no further check.
    if (!s.placed.contains(name)) s.waiting.insert(name);
}

void LiveGenerator::place_label(const std::string& name) {
    State& s = *state_;
    // Placing a name again does nothing, since asmjit reports binding a label twice as an error.
    if (s.placed.contains(name)) return;
    s.c().bind(s.label_named(name));
    s.placed.insert(name);
    s.waiting.erase(name);
}

// Opens a block that runs only if the condition holds; code emitted until close_branch belongs to
// it. Nested blocks, relocations, low float words and other conversions are refused.
void LiveGenerator::open_branch(const ConditionalBranch& branch, const InstructionOperands& ops) {
    State& s = *state_;
    x86::Compiler& c = s.c();
    const Input& a = branch.inputs[0];
    const Input& b = branch.inputs[1];
    if (s.open_branch || (a.conversion != Conversion::none && a.conversion != Conversion::to_s64) ||
        b.conversion != Conversion::none || is_low_word(a.operand) || is_low_word(b.operand) ||
        ops.relocation_type != relocation_type::none) {
        s.fail();
        return;
    }
    x86::Gp x = s.integer(a.operand, ops);
    x86::Gp y = s.integer(b.operand, ops);
    const Label skip = c.newLabel();
    // Without the conversion the ordering tests are unsigned: a register holding -1 is less than 0
    // only when signed. Equality does not depend on it.
    const bool is_signed = a.conversion == Conversion::to_s64;
    c.cmp(x, y);
    // Skip the branch block on the opposite condition.
    switch (branch.comparison) {
        case Comparison::equal: c.jne(skip); break;
        case Comparison::not_equal: c.je(skip); break;
        case Comparison::less: is_signed ? c.jge(skip) : c.jae(skip); break;
        case Comparison::less_equal: is_signed ? c.jg(skip) : c.ja(skip); break;
        case Comparison::greater: is_signed ? c.jle(skip) : c.jbe(skip); break;
        case Comparison::greater_equal: is_signed ? c.jl(skip) : c.jb(skip); break;
    }
    s.open_branch = skip;
}

void LiveGenerator::close_branch() {
    State& s = *state_;
    if (!s.open_branch) {
        s.fail();
        return;
    }
    s.c().bind(*s.open_branch);
    s.open_branch.reset();
}

// Emits an indirect jump through a host table. The register holds the address of a table entry,
// not a case number: with the table at 0x80010000 and 0x80010008 in the register, the offset is 8
// and host_table[2] is the target.
void LiveGenerator::open_switch(const ModuleContext& context, const JumpTable& table, std::uint32_t reg) {
    State& s = *state_;
    x86::Compiler& c = s.c();
    State::SwitchTable host;
    host.host_table = std::make_unique<std::uint64_t[]>(table.entries.size());
    // The annotation tells asmjit's register allocator where the indirect jump may go; it cannot
    // see that from the jump itself.
    JumpAnnotation* annotation = c.newJumpAnnotation();
    for (const std::uint32_t entry : table.entries) {
        const std::string name = fmt::format("L_{:08X}", entry);
        const Label label = s.label_named(name);
        host.entries.push_back(label);
        annotation->addLabel(label);
        s.switch_label_names.push_back(name);
    }

    x86::Gp index = s.load_gpr(reg);
    x86::Gp base;
    const bool relocatable = table.section_index < context.sections.size() &&
                             context.sections[table.section_index].relocatable;
    if (relocatable) {
        std::size_t section = table.section_index;
        // When this list is filled, it translates the context's section index into the one that
        // the address table uses.
        if (!s.inputs.original_section_indices.empty()) {
            section = section < s.inputs.original_section_indices.size() ? s.inputs.original_section_indices[section]
                                                                         : 0;
        }
        x86::Gp p = s.constant(reinterpret_cast<std::uint64_t>(s.inputs.section_addresses + section));
        base = c.newGpq();
        c.movsxd(base, x86::dword_ptr(p));
        // The table keeps its distance from the start of its section, so that distance is added to
        // the address read at run time.
        const std::uint32_t offset = table.vram - context.sections[table.section_index].vram;
        if (offset != 0) c.add(base, static_cast<std::int64_t>(offset));
    } else {
        // Sign-extended like the address in the register, so that the subtraction leaves a small
        // offset.
        base = s.constant(static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(table.vram))));
    }
    c.sub(index, base);

    s.names.push_back(std::make_unique<char[]>(s.function_name.size() + 1));
    // The extra byte copies the terminating zero, which the const char* parameter of switch_error
    // needs.
    std::memcpy(s.names.back().get(), s.function_name.c_str(), s.function_name.size() + 1);
    const Label error = c.newLabel();
    s.error_sites.push_back({s.names.size() - 1, table.jump_vram, table.vram, error});

    // An offset past the table or between its words ends at the switch error, as the console's
    // load of the entry would (out of range, or an address error).
    x86::Gp limit = s.constant(4 * table.entries.size());
    c.cmp(index, limit);
    // The limit is in bytes, so four entries allow offsets below 16. The comparison is unsigned:
    // an address below the table wraps to a huge offset and is caught too, and an empty table
    // sends every offset to the error exit.
    c.jae(error);
    c.test(index, 3);
    c.jnz(error);
    // Game entries have 4 bytes and host entries 8, so the byte offset doubles.
    c.shl(index, 1);
    x86::Gp entries = s.constant(reinterpret_cast<std::uint64_t>(host.host_table.get()));
    x86::Gp target = c.newIntPtr();
    c.mov(target, x86::qword_ptr(entries, index));
    c.jmp(target, annotation);
    s.tables.push_back(std::move(host));
}

void LiveGenerator::read_cop0_status(std::uint32_t reg) {
    State& s = *state_;
    // The result would be dropped, so the host is not called at all for register 0.
    if (reg == 0) return;
    InvokeNode* node = s.invoke_host(s.inputs.cop0_status_read,
                                     FuncSignatureT<std::uint64_t, RegisterContext*>(CallConvId::kHost));
    x86::Gp value = s.c().newGpq();
    node->setArg(0, s.ctx);
    node->setRet(0, value);
    s.store_gpr(reg, value);
}

void LiveGenerator::write_cop0_status(std::uint32_t reg) {
    State& s = *state_;
    x86::Gp value = s.load_gpr(reg);
    // Clears the upper half, so the host receives the 32-bit value zero-extended even though the
    // register holds it sign-extended.
    s.c().mov(value.r32(), value.r32());
    InvokeNode* node = s.invoke_host(s.inputs.cop0_status_write,
                                     FuncSignatureT<void, RegisterContext*, std::uint64_t>(CallConvId::kHost));
    node->setArg(0, s.ctx);
    node->setArg(1, value);
}

// The register receives what get_fpu_rounding_mode returns, sign-extended from 32 bits.
void LiveGenerator::read_fp_control(std::uint32_t reg) {
    State& s = *state_;
    if (reg == 0) return;
    InvokeNode* node = s.invoke_host(s.inputs.get_fpu_rounding_mode, FuncSignatureT<std::uint32_t>(CallConvId::kHost));
    x86::Gp value = s.c().newGpq();
    node->setRet(0, value.r32());
    s.c().movsxd(value, value.r32());
    s.store_gpr(reg, value);
}

// Unlike the read, this is not skipped for register 0: it sets the mode to 0.
void LiveGenerator::write_fp_control(std::uint32_t reg) {
    State& s = *state_;
    x86::Gp value = s.load_gpr(reg);
    InvokeNode* node = s.invoke_host(s.inputs.set_fpu_rounding_mode,
                                     FuncSignatureT<void, std::uint32_t>(CallConvId::kHost));
    node->setArg(0, value.r32());
}

// Emits multiplications and divisions, leaving the results in hi and lo. Word forms first extend
// both operands to 64 bits and then work at full width.
void LiveGenerator::multiply_divide(InstrId id, std::uint32_t rs, std::uint32_t rt) {
    State& s = *state_;
    x86::Compiler& c = s.c();
    x86::Gp n = s.load_gpr(rs), d = s.load_gpr(rt);
    x86::Gp high = c.newGpq(), low = c.newGpq();
    switch (id) {
        case InstrId::mult:
        case InstrId::multu:
            if (id == InstrId::mult) {
                c.movsxd(n, n.r32());
                c.movsxd(d, d.r32());
            } else {
                c.mov(n.r32(), n.r32());
                c.mov(d.r32(), d.r32());
            }
            // Both factors are already extended, so the 64-bit product is exact, and its low 64
            // bits do not depend on signedness. For multu, 0xFFFFFFFF squared is
            // 0xFFFFFFFE00000001: hi becomes 0xFFFFFFFFFFFFFFFE and lo becomes 1.
            c.imul(n, d);
            c.mov(s.hi, n);
            c.sar(s.hi, 32);
            c.movsxd(s.lo, n.r32());
            return;
        case InstrId::dmult:
        case InstrId::dmultu:
            c.mov(low, n);
            // These forms name the upper and lower half of the 128-bit product; the lower one
            // replaces the factor in low.
            id == InstrId::dmult ? c.imul(high, low, d) : c.mul(high, low, d);
            c.mov(s.hi, high);
            c.mov(s.lo, low);
            return;
        default: break;
    }
    const bool is_signed = id == InstrId::div || id == InstrId::ddiv;
    const bool is_word = id == InstrId::div || id == InstrId::divu;
    // Dividing words at 64 bits also avoids the overflow trap: -0x80000000 / -1 is 0x80000000,
    // which fits, and extending its low word gives lo = 0xFFFFFFFF80000000 with a remainder of 0.
    if (is_word) {
        if (is_signed) {
            c.movsxd(n, n.r32());
            c.movsxd(d, d.r32());
        } else {
            c.mov(n.r32(), n.r32());
            c.mov(d.r32(), d.r32());
        }
    }
    const Label by_zero = c.newLabel(), done = c.newLabel();
    // The host's division traps on zero, so the divisor is tested in the generated code before
    // either instruction is reached.
    c.test(d, d);
    c.jz(by_zero);
    if (id == InstrId::ddiv) {
        // The smallest value by -1 would trap on the host: divide it by 1.
        const Label ordinary = c.newLabel();
        x86::Gp smallest = s.constant(std::uint64_t{1} << 63);
        c.cmp(n, smallest);
        c.jne(ordinary);
        c.cmp(d, -1);
        c.jne(ordinary);
        // Gives a quotient equal to the dividend and a remainder of 0, the same as the wrapped
        // result of dividing by -1.
        c.mov(d, 1);
        c.bind(ordinary);
    }
    c.mov(low, n);
    if (is_signed) {
        // The host divides the 128-bit pair high:low, so high must extend the dividend: by sign
        // here, with zero below. A stale high half would give wrong results or a trap.
        c.cqo(high, low);
        c.idiv(high, low, d);
    } else {
        c.xor_(high.r32(), high.r32());
        c.div(high, low, d);
    }
    if (is_word) {
        // After the division low holds the quotient and high the remainder.
        c.movsxd(s.lo, low.r32());
        c.movsxd(s.hi, high.r32());
    } else {
        c.mov(s.lo, low);
        c.mov(s.hi, high);
    }
    c.jmp(done);
    c.bind(by_zero);
    // Division by zero: hi = the dividend, lo = -1 (or 1 for a negative signed dividend).
    c.mov(s.hi, n);
    if (is_word) c.movsxd(s.hi, n.r32());
    c.mov(s.lo, -1);
    if (is_signed) {
        const Label positive = c.newLabel();
        // The dividend was already extended, so this also tests the sign of a word: -5 / 0 gives
        // lo = 1 and 5 / 0 gives lo = -1.
        c.test(n, n);
        c.jns(positive);
        c.mov(s.lo, 1);
        c.bind(positive);
    }
    c.bind(done);
}

void LiveGenerator::system_call(std::uint32_t vram) {
    State& s = *state_;
    // The handler is optional, but a module that contains a system call cannot be generated
    // without it.
    if (s.inputs.syscall_handler == nullptr) {
        s.fail();
        return;
    }
    InvokeNode* node = s.invoke_host(
        s.inputs.syscall_handler, FuncSignatureT<void, std::uint8_t*, RegisterContext*, std::uint32_t>(CallConvId::kHost));
    node->setArg(0, s.rdram);
    node->setArg(1, s.ctx);
    node->setArg(2, imm(vram));
}

// Passes the instruction's address to do_break. If that returns, execution goes on with the code
// emitted next.
void LiveGenerator::break_trap(std::uint32_t vram) {
    State& s = *state_;
    InvokeNode* node = s.invoke_host(s.inputs.do_break, FuncSignatureT<void, std::uint32_t>(CallConvId::kHost));
    node->setArg(0, imm(vram));
}

void LiveGenerator::pause_thread() {
    State& s = *state_;
    // pause_self is called with the RDRAM base and the context, just as a game function is.
    s.invoke_game(imm(reinterpret_cast<void*>(s.inputs.pause_self)));
}

void LiveGenerator::trigger_event(std::size_t event_index) {
    State& s = *state_;
    InvokeNode* node = s.invoke_host(
        s.inputs.trigger_event, FuncSignatureT<void, std::uint8_t*, RegisterContext*, std::uint32_t>(CallConvId::kHost));
    node->setArg(0, s.rdram);
    node->setArg(1, s.ctx);
    // The module's own event number is shifted into the host's numbering while generating: event 2
    // with a base of 10 is triggered as 12.
    node->setArg(2, imm(static_cast<std::uint32_t>(event_index + s.inputs.base_event_index)));
}

// Turns the collected code into a module, once: finished is set even on failure, after which
// function_prologue refuses further functions. Each early return gives back a module that is not
// successful and owns no code.
GeneratedModule LiveGenerator::finish_module() {
    State& s = *state_;
    GeneratedModule module;
    if (s.finished || s.in_function) s.fail();
    s.finished = true;
    if (s.failed) return module;
    for (const auto& [index, label] : s.local_calls) {
        // The label of a function that was never generated is not bound, so a call to it would
        // have no destination.
        if (!s.generated[index]) return module;
    }
    // finalize allocates registers and assembles into the code holder. Errors found at this stage
    // also arrive through the handler, hence the second look at the flag.
    if (s.c().finalize() != kErrorOk || s.failed) return module;
    void* code = nullptr;
    // Copies the code into executable memory and resolves it for that address; only from here on
    // do labels have final addresses. The module owns the block from now on and returns it in
    // release.
    if (jit_runtime().add(&code, &s.code) != kErrorOk) return module;

    module.success_ = true;
    module.code_ = code;
    module.code_size_ = s.code.codeSize();
    const auto address_of = [&](const Label& label) {
        return reinterpret_cast<std::uint64_t>(code) + s.code.labelOffsetFromBase(label);
    };
    // Entries of functions that were not generated remain null.
    module.entries_.resize(s.functions.size(), nullptr);
    for (std::size_t i = 0; i < s.functions.size(); i++) {
        if (s.generated[i]) {
            module.entries_[i] = reinterpret_cast<RecompiledFunction*>(address_of(s.functions[i]->label()));
        }
    }
    for (State::SwitchTable& table : s.tables) {
        // The code already refers to this array by address, so it is filled in place and then
        // moved by pointer, which keeps the address valid.
        for (std::size_t j = 0; j < table.entries.size(); j++) table.host_table[j] = address_of(table.entries[j]);
        module.jump_tables_.push_back(std::move(table.host_table));
    }
    // The code holds raw addresses of the names and call slots, so their ownership goes to the
    // module and they live as long as the code.
    module.names_ = std::move(s.names);
    module.reference_sites_ = std::move(s.reference_sites);
    module.import_sites_ = std::move(s.import_sites);
    module.call_targets_ = std::move(s.call_targets);
    s.cc.reset();
    return module;
}

// Goes through move assignment, whose release reads code_, so the members' default values must
// describe an empty module.
GeneratedModule::GeneratedModule(GeneratedModule&& other) noexcept { *this = std::move(other); }

GeneratedModule& GeneratedModule::operator=(GeneratedModule&& other) noexcept {
    if (this == &other) return *this;
    // The code held so far is freed first; otherwise overwriting code_ would leak it.
    release();
    success_ = std::exchange(other.success_, false);
    names_ = std::move(other.names_);
    jump_tables_ = std::move(other.jump_tables_);
    code_ = std::exchange(other.code_, nullptr);
    code_size_ = std::exchange(other.code_size_, 0);
    entries_ = std::move(other.entries_);
    reference_sites_ = std::move(other.reference_sites_);
    import_sites_ = std::move(other.import_sites_);
    call_targets_ = std::move(other.call_targets_);
    // code_ has already been taken from other, so this frees no code and only leaves the source
    // empty.
    other.release();
    return *this;
}

GeneratedModule::~GeneratedModule() { release(); }

// Frees the code and then the tables, names and slots it refers to. No function of the module may
// be running or be called afterwards. A second call finds null and empty members and does nothing.
void GeneratedModule::release() {
    if (code_ != nullptr) jit_runtime().release(code_);
    success_ = false;
    code_ = nullptr;
    code_size_ = 0;
    names_.clear();
    jump_tables_.clear();
    entries_.clear();
    reference_sites_.clear();
    import_sites_.clear();
    call_targets_.reset();
}

// i is the position in the list of reference sites, in the order the calls were generated; an
// index past the end is ignored. The call uses the new target the next time it runs.
void GeneratedModule::bind_reference(std::size_t i, RecompiledFunction* function) {
    if (i < reference_sites_.size()) *reference_sites_[i].target = reinterpret_cast<std::uint64_t>(function);
}

// Writes the target into the slot of each call to this import; an index that is never called
// changes nothing.
void GeneratedModule::bind_import(std::uint64_t import_index, RecompiledFunction* function) {
    const auto [first, last] = import_sites_.equal_range(import_index);
    for (auto site = first; site != last; ++site) *site->second = reinterpret_cast<std::uint64_t>(function);
}

// Builds a small block that lets f be called with only the first two arguments. v is part of the
// code, so each pair of f and v needs its own block, which free_trampoline returns.
Trampoline make_bound_trampoline(void (*f)(std::uint8_t*, RegisterContext*, std::uint64_t), std::uint64_t v) {
    CodeHolder code;
    code.init(jit_runtime().environment());
    x86::Assembler a(&code);
    // The two arguments stay where they came; the third takes v, and f is entered as a tail call.
#if defined(_WIN32)
    a.mov(x86::r8, v);
#else
    // The third integer argument travels in rdx under the System V convention and in r8 on
    // Windows.
    a.mov(x86::rdx, v);
#endif
    // An absolute address in a register reaches f however far away the block lies, and rax carries
    // none of the three arguments.
    a.mov(x86::rax, reinterpret_cast<std::uint64_t>(f));
    a.jmp(x86::rax);
    Trampoline trampoline;
    void* block = nullptr;
    if (jit_runtime().add(&block, &code) != kErrorOk) return trampoline;
    trampoline.code = block;
    trampoline.entry = reinterpret_cast<RecompiledFunction*>(block);
    return trampoline;
}

// Both pointers are cleared, so freeing the same trampoline again, or one that was never built,
// does nothing.
void free_trampoline(Trampoline& trampoline) {
    if (trampoline.code != nullptr) jit_runtime().release(trampoline.code);
    trampoline.code = nullptr;
    trampoline.entry = nullptr;
}

}  // namespace recompiler

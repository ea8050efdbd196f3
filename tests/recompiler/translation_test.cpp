#include "recompiler/translation.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "module_fixture.hpp"
#include "recording_generator.hpp"

namespace {
namespace translation_test {

using namespace test::mips;
using Lines = std::vector<std::string>;
using test::ModuleFixture;
using test::RecordingGenerator;

constexpr int v0 = 2, a0 = 4, a1 = 5, t0 = 8, t1 = 9, t2 = 10, t9 = 25, sp = 29, ra = 31;

struct Translation {
    bool ok;
    Lines lines;
    std::string out, err;
    RecordingGenerator generator;
};

Translation translate(const ModuleFixture& m, std::size_t function = 0, recompiler::StaticFunctionLists* lists = nullptr) {
    Translation t;
    recompiler::StaticFunctionLists none;
    std::ostringstream text;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    t.ok = recompiler::translate_function(t.generator, m.context, function, text, lists ? *lists : none, true);
    t.out = testing::internal::GetCapturedStdout();
    t.err = testing::internal::GetCapturedStderr();
    t.lines = t.generator.lines;
    return t;
}

Translation translate_words(const std::vector<std::uint32_t>& words, const std::string& name = "f") {
    ModuleFixture m;
    m.add_function(words, name);
    return translate(m);
}

TEST(Translation, ArithmeticLoadsAndStores) {
    const Translation t = translate_words({
        addu(v0, a0, a1), addiu(sp, sp, -24), sll(t0, a0, 2), lui(t1, 0x8010), sltu(t2, a0, a1),
        addu(0, a0, a1), lw(t0, 0x10, sp), lbu(t1, -1, a0), sb(t1, 3, a0), sd(ra, 8, sp), jr(ra), nop(),
    });
    ASSERT_TRUE(t.ok) << t.err;
    const Lines expected = {
        "prologue f 0",
        "add32 r2 <- r4, r5",
        "add32 r29 <- r29, -24",
        "sll32 r8 <- r4, 2",
        "lui r9 <- 0x8010",
        "less r10 <- u64(r4), u64(r5)",
        "add32 r0 <- r4, r5",
        "load_word r8 <- r29, 16",
        "load_byte_unsigned r9 <- r4, -1",
        "store_byte r9 -> r4+3",
        "store_double r31 -> r29+8",
        "return 0",
        "epilogue",
    };
    EXPECT_EQ(t.lines, expected);
    EXPECT_EQ(t.generator.comments.front(), "0x80000000: addu $v0, $a0, $a1");
}

TEST(Translation, FloatOperationsAndTheirChecks) {
    const Translation t = translate_words({
        add_s(0, 2, 4), c_cond(kFmtS, 3, 12, 14), c_cond(kFmtS, 2, 12, 14), mtc1(a0, 13), cvt_s_w(0, 2),
        lwc1(1, 4, a0), sdc1(20, 8, sp), mul_d(6, 8, 10), jr(ra), nop(),
    });
    ASSERT_TRUE(t.ok) << t.err;
    const Lines expected = {
        "prologue f 0",
        "mode_check f0 0", "mode_check f2 1", "mode_check f4 2",
        "operand_check f2 s 1", "operand_check f4 s 2",
        "add_float f0 <- f2, f4",
        // c.ueq.s and c.eq.s are one operation.
        "mode_check f12 1", "mode_check f14 2", "equal_float c1 <- f12, f14",
        "mode_check f12 1", "mode_check f14 2", "equal_float c1 <- f12, f14",
        "move f13w <- r4",
        "mode_check f0 0", "mode_check f2 7", "cvt_s_from_w f0 <- f2w",
        "load_word f1w <- r4, 4",
        "mode_check f20 14", "store_double_float f20l -> r29+8",
        "mode_check f6 3", "mode_check f8 4", "mode_check f10 5",
        "operand_check f8 d 4", "operand_check f10 d 5",
        "multiply_double f6d <- f8d, f10d",
        "return 0",
        "epilogue",
    };
    EXPECT_EQ(t.lines, expected);
}

TEST(Translation, BranchesWithDelaySlots) {
    // 0x00 beq a0, zero, 0x0C; 0x04 addiu v0, zero, 1 (delay); 0x08 addiu v0, zero, 2; 0x0C jr ra; 0x10 nop
    const Translation t = translate_words({beq(a0, 0, 2), addiu(v0, 0, 1), addiu(v0, 0, 2), jr(ra), nop()});
    ASSERT_TRUE(t.ok) << t.err;
    const Lines expected = {
        "prologue f 0",
        "branch equal r4, r0",
        "add32 r2 <- r0, 1",  // the delay slot inside the taken path
        "jump L_8000000C",
        "close_branch",
        "add32 r2 <- r0, 1",  // and again on the straight path
        "add32 r2 <- r0, 2",
        "label L_8000000C",
        "return 0",
        "epilogue",
    };
    EXPECT_EQ(t.lines, expected);
}

TEST(Translation, LikelyBranchesSkipTheirDelaySlot) {
    ModuleFixture m;
    m.add_function({beql(a0, a1, 3), addiu(v0, 0, 1), bnel(a0, 0, -3), addiu(v0, 0, 2), jr(ra), nop()}, "f");
    m.add_function({bgtz(a0, 1), nop(), bc1fl(-1), addu(v0, a0, a0), jr(ra), nop()}, "g");
    const Translation t = translate(m);
    ASSERT_TRUE(t.ok) << t.err;
    const Lines expected = {
        "prologue f 0",
        "label L_80000000",
        "branch equal r4, r5 likely",
        "add32 r2 <- r0, 1",
        "jump L_80000010",
        "close_branch",
        "jump skip_0",
        "add32 r2 <- r0, 1",
        "label skip_0",
        "branch not_equal r4, r0 likely",
        "add32 r2 <- r0, 2",
        "jump L_80000000",
        "close_branch",
        "jump skip_1",
        "add32 r2 <- r0, 2",
        "label skip_1",
        "label L_80000010",
        "return 0",
        "epilogue",
    };
    EXPECT_EQ(t.lines, expected);
    // The counters start again in the next function; the beq-style b is a branch too.
    const Translation g = translate(m, 1);
    ASSERT_TRUE(g.ok) << g.err;
    EXPECT_EQ(g.lines[1], "branch greater s64(r4), 0");
    EXPECT_NE(std::find(g.lines.begin(), g.lines.end(), "branch equal s64(c1), 0 likely"), g.lines.end());
    EXPECT_NE(std::find(g.lines.begin(), g.lines.end(), "label skip_0"), g.lines.end());
}

TEST(Translation, CallsAndTheirReturnPoints) {
    ModuleFixture m;
    m.add_function({jr(ra), nop()}, "callee");                    // 0x80000000
    m.add_function({jalr(ra, t9), addiu(a0, 0, 7), jal(0x80000000), addu(a1, a0, a0), jr(ra), nop()}, "caller");
    const Translation t = translate(m, 1);
    ASSERT_TRUE(t.ok) << t.err;
    const Lines expected = {
        "prologue caller 1",
        "add32 r4 <- r0, 7",
        "call_register r25",
        "jump after_0",
        "add32 r4 <- r0, 7",
        "label after_0",
        "add32 r5 <- r4, r4",
        "call_local 0",
        "jump after_1",
        "add32 r5 <- r4, r4",
        "label after_1",
        "return 1",
        "epilogue",
    };
    EXPECT_EQ(t.lines, expected);
}

TEST(Translation, CallTargetsWithoutAFunction) {
    // Inside the section where no function starts: a named static function, recorded in the list.
    ModuleFixture m;
    m.add_function({jal(0x80000010), nop(), jr(ra), nop(), nop(), nop()}, "f");
    recompiler::StaticFunctionLists lists(1);
    const Translation t = translate(m, 0, &lists);
    ASSERT_TRUE(t.ok) << t.err;
    EXPECT_EQ(t.lines[1], "call_name static_0_80000010");
    EXPECT_EQ(lists[0], std::vector<std::uint32_t>{0x80000010});

    // Outside every section: no function at all.
    const Translation none = translate_words({jal(0x80400000), nop(), jr(ra), nop()});
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.err, "No function found for jal target: 0x80400000\nError in recompiling f, clearing output file\n");
    EXPECT_EQ(none.lines, Lines{"prologue f 0"});
}

TEST(Translation, RelocatedCallsAndOperands) {
    ModuleFixture m;
    m.add_function({jal(0), nop(), jal(0), nop(), lui(t0, 0), lw(t1, 0, t0), addiu(t2, t0, 0x20), jr(ra), nop()}, "f");
    m.context.imports.push_back({{"puts", recompiler::import_section, 0, true}, 0});
    m.context.event_symbols.push_back({"ready", recompiler::event_section, 0, true});
    m.context.sections.push_back({});  // an own section that is not relocatable
    auto& relocations = m.context.sections[0].relocations;
    relocations = {
        {0x80000000, 0, 0, recompiler::import_section, 4, true},
        {0x80000008, 0, 0, recompiler::event_section, 4, true},
        {0x80000010, 0x40, 0, 0, 5, false},
        {0x80000014, 0x40, 0, 0, 6, false},
        {0x80000018, 0x20, 0, 1, 6, false},
    };
    const Translation t = translate(m);
    ASSERT_TRUE(t.ok) << t.err;
    const Lines expected = {
        "prologue f 0",
        "call_reference 0xFFFD 0 +0x0",
        "jump after_0",
        "label after_0",
        "event 0",
        "jump after_1",
        "label after_1",
        "lui r8 <- 0x0 [reloc 5 0x0000+0x40]",
        "load_word r9 <- r8, 0 [reloc 6 0x0000+0x40]",
        "add32 r10 <- r8, 32",  // into a section that is not relocatable: ignored
        "return 0",
        "epilogue",
    };
    EXPECT_EQ(t.lines, expected);
}

TEST(Translation, ReferenceRelocationsAreTagged) {
    ModuleFixture m;
    m.add_function({lw(t1, 0, t0), jr(ra), nop()}, "f");
    m.context.sections[0].relocations = {{0x80000000, 0x44, 0, 7, 6, true}};
    const Translation t = translate(m);
    ASSERT_TRUE(t.ok) << t.err;
    EXPECT_EQ(t.lines[1], "load_word r9 <- r8, 0 [reloc 6 0x0007+0x44 ref]");
    // A base-game section that is not relocatable drops the high/low relocation.
    m.context.all_reference_sections_relocatable = false;
    m.context.reference_sections.resize(8);
    EXPECT_EQ(translate(m).lines[1], "load_word r9 <- r8, 0");
}

TEST(Translation, JumpTableSwitch) {
    ModuleFixture m;
    m.add_function({
                       lui(t0, 0x8000), addiu(t0, t0, 0x30), sll(t1, a0, 2), addu(t0, t0, t1), lw(t2, 0, t0),
                       jr(t2), nop(), nop(), addiu(v0, 0, 1), jr(ra), addiu(v0, 0, 2), jr(ra),
                   },
                   "f");
    m.add_data({0x80000020, 0x80000028});
    const Translation t = translate(m);
    ASSERT_TRUE(t.ok) << t.err;
    const Lines expected = {
        "prologue f 0",
        "lui r8 <- 0x8000",
        "add32 r8 <- r8, 48",
        "sll32 r9 <- r4, 2",
        "addend 0x80000030 r9",
        "add32 r8 <- r8, r9",
        "add32 r10 <- r8, 0",  // the entry load becomes an address
        "switch r10 0x80000030",
        "case 0 L_80000020",
        "case 1 L_80000028",
        "default 0x80000014 0x80000030",
        "close_switch",
        "label L_80000020",
        "add32 r2 <- r0, 1",
        "add32 r2 <- r0, 2",
        "return 0",
        "label L_80000028",
        "add32 r2 <- r0, 2",
        // The function's last instruction has no delay slot to translate.
        "return 0",
        "epilogue",
    };
    EXPECT_EQ(t.lines, expected);
}

TEST(Translation, JumpsAndTailCalls) {
    ModuleFixture m;
    m.add_function({jr(ra), nop()}, "other");  // 0x80000000
    m.add_function({j(0x80000008), nop(), beq(a0, 0, -5), nop(), jr(t9), nop(), j(0x80000000), nop()}, "f");
    const Translation t = translate(m, 1);
    ASSERT_TRUE(t.ok) << t.err;
    const Lines expected = {
        "prologue f 1",
        "label L_80000000",  // targets below the function's start are placed before its first instruction
        "label L_80000008",
        "pause",  // a jump to itself, without its delay slot
        "branch equal r4, r0",
        "call_local 0",
        "return 1",
        "close_branch",
        "call_register r25",
        "return 1",
        "call_local 0",
        "return 1",
        "epilogue",
    };
    EXPECT_EQ(t.lines, expected);
    EXPECT_EQ(t.out,
              "Tail call in f to 0x80000000\n[Info] Indirect tail call in f\n[Info] Tail call in f to 0x80000000\n");
}

TEST(Translation, LabelsAtTheFunctionsEdges) {
    ModuleFixture m;
    m.add_function({jr(ra), nop()}, "before");
    // A backward branch to the first instruction and one below the function's start; a forward
    // one beyond its end (never placed, with a warning).
    m.add_function({bne(a0, 0, -1), nop(), bne(a0, 0, -4), nop(), bne(a0, 0, 4), nop(), jr(ra), nop()}, "f");
    const Translation t = translate(m, 1);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.lines[1], "label L_80000004");
    EXPECT_EQ(t.lines[2], "label L_80000008");
    EXPECT_EQ(std::count(t.lines.begin(), t.lines.end(), "label L_8000002C"), 0);
    EXPECT_NE(t.err.find("[Warn] Function f is branching outside of the function (to 0x8000002C)\n"), std::string::npos);
    EXPECT_NE(t.err.find("[Warn] Function f is branching outside of the function (to 0x80000004)\n"), std::string::npos);
}

TEST(Translation, SystemControlAndMultiplyDivide) {
    const Translation t = translate_words({mfc0(t0, 12), mtc0(t0, 12), cfc1(t0, 31), ctc1(t0, 31), mult(a0, a1),
                                           test::mips::div(a0, a1), mflo(v0), mfhi(v0 + 1), break_(), syscall()});
    ASSERT_TRUE(t.ok) << t.err;
    const Lines expected = {
        "prologue f 0", "read_status r8", "write_status r8", "read_fcr r8", "write_fcr r8", "mult r4, r5",
        "div r4, r5",   "move r2 <- lo", "move r3 <- hi",   "break 0x80000020", "syscall 0x80000024", "return 0",
        "epilogue",
    };
    EXPECT_EQ(t.lines, expected);
}

TEST(Translation, RefusedInstructions) {
    struct Case {
        std::uint32_t word;
        const char* err;
    };
    const Case cases[] = {
        {jalr(a1, t9), "Invalid return address reg for jalr: f5\n"},
        {mfc0(t0, 9), "Unhandled cop0 register in mfc0: 9\n"},
        {mtc0(t0, 8), "Unhandled cop0 register in mtc0: 8\n"},
        {cfc1(t0, 0), "Invalid FP control register for cfc1: 0\n"},
        {trunc_l_s(0, 2), "Unhandled instruction: trunc.l.s $f0, $f2\n"},
        {teq(a0, 0), "Unhandled instruction: teq $a0, $zero\n"},
        {i_type(50, 4, 1, 0), "Unhandled instruction: lwc2 $c2_1, 0x0($a0)\n"},
        {j(0x80400000), "Unhandled branch in f at 0x80000000 to 0x80400000\n"},
    };
    for (const Case& c : cases) {
        const Translation t = translate_words({c.word, nop(), jr(ra), nop()});
        EXPECT_FALSE(t.ok);
        EXPECT_EQ(t.err, std::string(c.err) + "Error in recompiling f, clearing output file\n");
        EXPECT_EQ(t.lines, Lines{"prologue f 0"});
    }
}

TEST(Translation, EmptyAndUnanalysableFunctions) {
    EXPECT_EQ(translate_words({}).lines, (Lines{"prologue f 0", "epilogue"}));
    // A jump table whose first entry is not inside the function.
    ModuleFixture m;
    m.add_function({lui(t0, 0x8000), addu(t0, t0, t1), lw(t2, 0x10, t0), jr(t2)}, "f");
    m.add_data({0});
    const Translation t = translate(m);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.err, "Failed to analyze f\n");
    EXPECT_EQ(t.lines, Lines{"prologue f 0"});
}

TEST(OperationTables, HoldEveryDataInstruction) {
    int binary = 0, unary = 0, branches = 0, stores = 0;
    for (int id = 0; id < static_cast<int>(recompiler::InstrId::count); id++) {
        const auto i = static_cast<recompiler::InstrId>(id);
        binary += recompiler::binary_operation_of(i) != nullptr;
        unary += recompiler::unary_operation_of(i) != nullptr;
        branches += recompiler::branch_of(i) != nullptr;
        stores += recompiler::store_of(i) != nullptr;
    }
    EXPECT_EQ(binary, 92);
    EXPECT_EQ(unary, 35);
    EXPECT_EQ(branches, 20);
    EXPECT_EQ(stores, 10);
}

}  // namespace translation_test
}  // namespace

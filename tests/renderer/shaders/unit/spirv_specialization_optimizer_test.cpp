// The SPIR-V specialisation optimizer: its error messages, loop rejection, branch and switch
// folding with the phi fix-up, and validity of everything it makes of a specialisable module.
#include <gtest/gtest.h>

#include <spirv-tools/libspirv.hpp>
#include <spirv/unified1/spirv.hpp>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "opal/spirv_specialization_optimizer.hpp"
#include "opal_test_shaders.hpp"

using namespace Opal;
using Words = std::vector<uint32_t>;

namespace {

// Feeds small assembled modules and an embedded one to the optimizer and examines the words, text
// and messages that come out. Assembly text becomes words, parse fills a SpirvShader record from
// them, and run combines that record with specialization values into a new module, so a successful
// parse has to come before a useful run. Both calls return a bool and print the cause of a failure
// to stderr, which the quiet wrappers capture. Outputs are judged by scanning instructions, by
// searching the disassembly and by the SPIRV-Tools validator.
Words assemble(const std::string& text) {
    spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_0);
    Words words;
    // Preserving numeric ids makes %12 in the text id 12 in the binary; the expected messages and
    // the searches in the disassembly depend on it. A failure is only recorded, not fatal, because
    // the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(tools.Assemble(text, &words, SPV_TEXT_TO_BINARY_OPTION_PRESERVE_NUMERIC_IDS)) << text;
    return words;
}

std::string validationErrors(const Words& words) {
    // Modules are assembled for the universal environment but checked against Vulkan 1.0, which
    // adds Vulkan's own restrictions to the general rules.
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    std::string errors;
    tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
        errors += message;
        errors += "\n";
    });
    // The marker keeps the result non-empty even if the validator rejects a module without a
    // message, so comparing with an empty string is a complete check. Warnings are collected too
    // and fail that comparison as well.
    if (!tools.Validate(words)) errors += "(invalid)";
    return errors;
}

std::string disassemble(const Words& words) {
    spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_0);
    std::string text;
    // Friendly names are not requested, so ids print as numbers such as %12, which is the form the
    // tests search for.
    tools.Disassemble(words, &text, SPV_BINARY_TO_TEXT_OPTION_NO_HEADER);
    return text;
}

// Instructions of `words` with opcode `op`, as (word index, word count).
std::vector<std::pair<size_t, uint32_t>> find(const Words& words, spv::Op op) {
    std::vector<std::pair<size_t, uint32_t>> found;
    // The scan starts after the five header words. The upper half of an instruction's first word
    // is its length and the lower half its opcode: 0x00020013 is two words long with opcode 19. A
    // length of zero ends the loop, which would otherwise stay on the same word forever.
    for (size_t w = 5; w < words.size() && (words[w] >> 16) != 0; w += words[w] >> 16) {
        if ((words[w] & 0xFFFF) == op) found.push_back({w, words[w] >> 16});
    }
    return found;
}

// The message string is overwritten on each call, also with empty text on success, so one string
// can serve several calls in a row.
bool parseQuietly(SpirvShader& shader, const Words& words, std::string* messages = nullptr) {
    testing::internal::CaptureStderr();
    // The size is passed in bytes, so a module of four words is announced as 16.
    const bool ok = SpirvSpecializationOptimizer::parse(shader, words.data(), words.size() * 4);
    const std::string text = testing::internal::GetCapturedStderr();
    if (messages != nullptr) *messages = text;
    return ok;
}

// GoogleTest allows one stderr capture at a time, so this wrapper must not be called from several
// threads at once.
bool runQuietly(const SpirvShader& shader, const std::vector<SpirvSpecialization>& entries, Words& output,
                bool optimize, std::string* messages = nullptr) {
    testing::internal::CaptureStderr();
    const bool ok = SpirvSpecializationOptimizer::run(shader, entries.data(), static_cast<uint32_t>(entries.size()),
                                                      output, optimize);
    const std::string text = testing::internal::GetCapturedStderr();
    if (messages != nullptr) *messages = text;
    return ok;
}

Words embeddedPixelModule() {
    const ShaderBinary& spirv = EmbeddedShaders::specializablePixel.spirv;
    const auto* words = static_cast<const uint32_t*>(spirv.data);
    return Words(words, words + spirv.size / 4);
}

std::vector<SpirvSpecialization> renderParams(uint32_t omL, uint32_t omH, uint32_t ccL, uint32_t ccH,
                                              uint32_t flags) {
    // The position in the list is the SpecId: 0 and 1 for the om words, 2 and 3 for the cc words,
    // 4 for flags. A value is a list of words, because run compares its length with the size of
    // the constant.
    return {{0, {omL}}, {1, {omH}}, {2, {ccL}}, {3, {ccH}}, {4, {flags}}};
}

// A fragment shader around `body` (one function, label %10 first), with the usual types.
// Its output is the uint %31 at location 0.
std::string fragment(const std::string& globals, const std::string& body, const std::string& decorations = "") {
    // The pieces are spliced in the order SPIR-V demands: decorations before types, globals after
    // them, the body inside the function. Ids 1 to 7, 10, 30 and 31 are taken, so callers have to
    // number their own results differently. They can rely on %6 being 0 and %7 being 1.
    return R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %1 "main" %31
OpExecutionMode %1 OriginUpperLeft
OpName %1 "main"
OpDecorate %31 Location 0
)" + decorations + R"(
%2 = OpTypeVoid
%3 = OpTypeFunction %2
%4 = OpTypeInt 32 0
%5 = OpTypeBool
%6 = OpConstant %4 0
%7 = OpConstant %4 1
%30 = OpTypePointer Output %4
%31 = OpVariable %30 Output
)" + globals + R"(
%1 = OpFunction %2 None %3
%10 = OpLabel
)" + body + R"(
OpFunctionEnd
)";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Parse errors

struct ParseCase {
    const char* name;
    // A function rather than a finished module, so that assembling happens while the test runs and
    // a failed assembly is reported in that test, not during static initialization.
    std::function<Words()> module;
    std::string message;  // expected stderr, or its start when it ends with "*"
};

class SpirvParseErrors : public testing::TestWithParam<ParseCase> {};

TEST_P(SpirvParseErrors, FailWithTheirMessage) {
    const ParseCase& c = GetParam();
    Words words = c.module();
    SpirvShader shader;
    std::string messages;
    EXPECT_FALSE(parseQuietly(shader, words, &messages));
    // The star is cut off and the rest must match at position 0, since rfind with a start of 0
    // looks nowhere else. This suits messages that end in a word index or id depending on the
    // embedded module.
    if (!c.message.empty() && c.message.back() == '*') {
        EXPECT_EQ(messages.rfind(c.message.substr(0, c.message.size() - 1), 0), 0u) << messages;
    } else {
        EXPECT_EQ(messages, c.message);
    }
}

// Most cases damage one spot of a module that would otherwise parse, so the message identifies the
// check that fired. The name becomes part of the test's name and must therefore be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Messages, SpirvParseErrors,
    testing::Values(
        ParseCase{"Short", [] { return Words{0x07230203u, 0x10000u, 0, 10}; }, "Not enough words in SPIR-V.\n"},
        ParseCase{"Magic", [] { Words w = embeddedPixelModule(); w[0] = 0x03022307u; return w; },
                  "Invalid SPIR-V Magic Number on header.\n"},
        ParseCase{"Version", [] { Words w = embeddedPixelModule(); w[1] = 0x10700u; return w; },
                  "SPIR-V Version is too new for the library. Max version for the library is 0x10600.\n"},
        ParseCase{"ResultId", [] { Words w = embeddedPixelModule(); w[3] = 20; return w; },
                  "SPIR-V Parsing error. Invalid Result ID: *"},
        ParseCase{"Unsupported",
                  [] {
                      return assemble(fragment("%8 = OpSpecConstant %4 3\n%9 = OpSpecConstantOp %4 IAdd %8 %7",
                                               "OpReturn"));
                  },
                  "OpSpecConstantOp is not supported yet.\n"},
        ParseCase{"UnknownOpcode",
                  [] {
                      Words w = assemble(fragment("", "OpReturn"));
                      // The new word is a complete instruction of length one with opcode 65535. It
                      // goes in front of the final OpFunctionEnd, itself a single word, so the
                      // instruction boundaries stay intact and only the opcode is wrong.
                      w.insert(w.end() - 1, (1u << 16) | 0xFFFFu);
                      return w;
                  },
                  "An unknown opcode is not supported yet.\n"},
        ParseCase{"TypeIdOutOfRange", [] { return assemble(fragment("%8 = OpUndef %99", "OpReturn")); },
                  "SPIR-V Parsing error. Result 99 is not valid.\n"},
        ParseCase{"TypeIdBeyondBound",
                  [] {
                      Words w = assemble(fragment("%8 = OpConstant %4 1", "OpReturn"));
                      // The helper already declares two constants, %6 and %7, so index 2 is the
                      // one added here; the word after its opcode holds the type id. 5000 lies
                      // beyond the id bound, whereas the %99 of the previous case is within the
                      // bound but undefined, which gives a different message.
                      w[find(w, spv::OpConstant)[2].first + 1] = 5000;
                      return w;
                  },
                  "SPIR-V Parsing error. Invalid Type ID: 5000.\n"},
        ParseCase{"OperandUndefined",
                  [] { return assemble(fragment("", "%11 = OpIAdd %4 %6 %50\nOpReturn")); },
                  "SPIR-V Parsing error. Result 50 is not valid.\n"},
        ParseCase{"OperandBeyondBound",
                  [] {
                      Words w = assemble(fragment("", "%11 = OpIAdd %4 %6 %7\nOpReturn"));
                      // An OpIAdd consists of opcode, type, result and two operands, so offset 4
                      // is the second operand.
                      w[find(w, spv::OpIAdd)[0].first + 4] = 7000;
                      return w;
                  },
                  "SPIR-V Parsing error. Invalid Operand ID: 7000.\n"},
        ParseCase{"BranchTargetUndefined", [] { return assemble(fragment("", "OpBranch %40")); },
                  "SPIR-V Parsing error. Invalid Operand ID: 40.\n"},
        ParseCase{"PhiParentUndefined",
                  [] {
                      return assemble(fragment("", "OpBranch %11\n%11 = OpLabel\n%12 = OpPhi %4 %6 %41\nOpReturn"));
                  },
                  "SPIR-V Parsing error. Invalid Parent ID: 41.\n"},
        ParseCase{"SwitchWithoutIntegerConstant",
                  [] {
                      // A copy of the module above with its integer constants replaced by specialisation constants.
                      return assemble(R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %1 "main"
OpExecutionMode %1 OriginUpperLeft
%2 = OpTypeVoid
%3 = OpTypeFunction %2
%4 = OpTypeInt 32 0
%6 = OpSpecConstant %4 0
%1 = OpFunction %2 None %3
%10 = OpLabel
OpSelectionMerge %12 None
OpSwitch %6 %11 1 %12
%11 = OpLabel
OpBranch %12
%12 = OpLabel
OpReturn
OpFunctionEnd
)");
                  },
                  "Unable to find an OpConstantInt to use as replacement for switches. Adding this instruction "
                  "automatically is not supported yet.\n"},
        ParseCase{"Loop",
                  [] {
                      // A counting loop: the counter's phi and its increment depend on each other.
                      return assemble(fragment("", R"(OpBranch %11
%11 = OpLabel
%14 = OpPhi %4 %6 %10 %15 %12
OpLoopMerge %13 %12 None
OpBranch %12
%12 = OpLabel
%15 = OpIAdd %4 %14 %7
%16 = OpULessThan %5 %15 %7
OpBranchConditional %16 %11 %13
%13 = OpLabel
OpReturn)"));
                  },
                  "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph (possibly from "
                  "loop operations).\n"},
        ParseCase{"TruncatedInstruction",
                  [] {
                      Words w = embeddedPixelModule();
                      w.resize(w.size() - 1);
                      // The last word now announces nine words while only itself is left, so the
                      // instruction would reach eight words past the end.
                      w.back() = (9u << 16) | spv::OpNop;
                      return w;
                  },
                  "SPIR-V Parsing error. Invalid instruction length at word *"},
        ParseCase{"ZeroWordCount",
                  [] {
                      Words w = embeddedPixelModule();
                      // Word 5 is the first one after the header. With a length of zero, a parser
                      // that steps by length would never move on.
                      w[5] = 0;
                      return w;
                  },
                  "SPIR-V Parsing error. Invalid instruction length at word 5.\n"},
        ParseCase{"HugeIdBound", [] { Words w = embeddedPixelModule(); w[3] = 0xFFFFFFF0u; return w; },
                  "SPIR-V Parsing error. Invalid ID bound: 4294967280.\n"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// An instruction shorter than its opcode's required operands, last in the module, is refused:
// accepted, it was read past the module's end (a conditional branch's condition, a decoration's
// target). Each opcode whose operands the optimizer reads at fixed words, with its minimum.
struct Truncated {
    const char* name;
    spv::Op op;
    // Counted in words including the opcode word: OpBranch needs 2, one for the opcode and one for
    // its target.
    uint32_t minimum;
};

class SpirvTruncatedInstructions : public testing::TestWithParam<Truncated> {};

TEST_P(SpirvTruncatedInstructions, AreRefusedBelowTheirRequiredOperands) {
    const Truncated& c = GetParam();
    const Words module = assemble(fragment("", "OpReturn"));
    // For an opcode with a minimum of 2 the first two lengths are the same, and 1 is simply tried
    // twice; OpSelect, with 6, is tried at 1, 5 and 6.
    for (uint32_t count : {1u, c.minimum - 1, c.minimum}) {
        SCOPED_TRACE(count);
        // A copy of exactly the module's size, so that a read past its end is one past the block.
        Words words(module.begin(), module.end());
        // A first word of the given length is followed by length minus one fillers. The filler 31
        // is the id of the helper's output variable, so where an operand is an id it names
        // something the module defines.
        words.push_back((count << 16) | c.op);
        words.insert(words.end(), count - 1, 31u);
        // Spare capacity left by the appends could hide a read past the last word from
        // AddressSanitizer.
        words.shrink_to_fit();
        SpirvShader shader;
        std::string messages;
        const bool parsed = parseQuietly(shader, words, &messages);
        // The added instruction starts right behind the original module, so its word index equals
        // that module's size.
        const std::string lengthError =
            "SPIR-V Parsing error. Invalid instruction length at word " + std::to_string(module.size()) + ".\n";
        if (count < c.minimum) {
            EXPECT_FALSE(parsed);
            EXPECT_EQ(messages, lengthError);
        } else {
            // At the minimum length a different error is still allowed, since the filler operands
            // need not form a meaningful instruction. Only a complaint about the length would be
            // wrong.
            EXPECT_EQ(messages.find("Invalid instruction length"), std::string::npos) << messages;
        }
        // What is accepted runs within the module (a read past it aborts under AddressSanitizer).
        if (parsed) {
            Words output;
            // The return value is ignored because only the memory accesses matter here. The module
            // declares no specialization constants, so the five values passed match nothing.
            runQuietly(shader, renderParams(0, 0, 0, 0, 0), output, true);
        }
    }
}

// The minimum covers the fixed operands only: OpSwitch counts opcode, selector and default label
// but no case pairs, and OpPhi counts opcode, type and result but no value and parent pair.
INSTANTIATE_TEST_SUITE_P(
    Opcodes, SpirvTruncatedInstructions,
    testing::Values(Truncated{"Decorate", spv::OpDecorate, 3}, Truncated{"MemberDecorate", spv::OpMemberDecorate, 4},
                    Truncated{"Branch", spv::OpBranch, 2},
                    Truncated{"BranchConditional", spv::OpBranchConditional, 4},
                    Truncated{"Switch", spv::OpSwitch, 3}, Truncated{"SelectionMerge", spv::OpSelectionMerge, 3},
                    Truncated{"LoopMerge", spv::OpLoopMerge, 4}, Truncated{"ReturnValue", spv::OpReturnValue, 2},
                    Truncated{"Label", spv::OpLabel, 2}, Truncated{"Phi", spv::OpPhi, 3},
                    Truncated{"TypeInt", spv::OpTypeInt, 4}, Truncated{"Constant", spv::OpConstant, 4},
                    Truncated{"SpecConstant", spv::OpSpecConstant, 4}, Truncated{"Select", spv::OpSelect, 6},
                    Truncated{"IAdd", spv::OpIAdd, 5}, Truncated{"Store", spv::OpStore, 3},
                    Truncated{"EntryPoint", spv::OpEntryPoint, 4}, Truncated{"Function", spv::OpFunction, 5},
                    Truncated{"ExtInst", spv::OpExtInst, 5}),
    [](const testing::TestParamInfo<Truncated>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Run errors and plain patching

TEST(SpirvSpecialization, RunErrorsNameTheirCause) {
    SpirvShader shader;
    const Words module = embeddedPixelModule();
    ASSERT_TRUE(parseQuietly(shader, module));
    Words output;
    std::string messages;
    // SpecId 2 is a single 32-bit word, so a list of two values must be refused rather than cut
    // short or written over the next instruction.
    EXPECT_FALSE(runQuietly(shader, {{2, {1, 2}}}, output, true, &messages));
    EXPECT_EQ(messages, "Optimization error. Value count for specialization constant 2 differs from the expected size.\n");

    // A SpecId on an ordinary constant cannot be patched.
    const Words onConstant = assemble(fragment("OpDecorate %8 SpecId 0\n%8 = OpConstant %4 5", "OpReturn"));
    // The same record is parsed again throughout this test, so parse has to replace what the
    // previous module left in it.
    ASSERT_TRUE(parseQuietly(shader, onConstant));
    EXPECT_FALSE(runQuietly(shader, {{0, {1}}}, output, true, &messages));
    EXPECT_EQ(messages, "Optimization error. Can't patch opCode 43.\n");

    // An OpPhi outside any block.
    const Words strayPhi = assemble(fragment("%8 = OpPhi %4 %6 %10", "OpReturn"));
    ASSERT_TRUE(parseQuietly(shader, strayPhi));
    // Parsing accepts the stray phi, and the error appears only in run. It does so with
    // optimization off, so this check is not part of the folding alone.
    EXPECT_FALSE(runQuietly(shader, {}, output, false, &messages));
    EXPECT_EQ(messages, "Unable to find a label before OpPhi.\n");

    // A record whose parse failed is refused instead of read.
    Words broken = module;
    broken[0] = 0;
    // The record held a successfully parsed module just before. The failed parse must invalidate
    // it, or the following run would work on stale contents.
    EXPECT_FALSE(parseQuietly(shader, broken));
    EXPECT_FALSE(runQuietly(shader, {}, output, true, &messages));
    EXPECT_EQ(messages, "Optimization error. The shader was not parsed.\n");
}

TEST(SpirvSpecialization, WithoutOptimizationOnlyConstantsAndTheirSpecIdsChange) {
    const Words module = embeddedPixelModule();
    SpirvShader shader;
    ASSERT_TRUE(parseQuietly(shader, module));
    // Id 9 is not declared by the module and is ignored, as is every id beyond its table.
    const std::vector<SpirvSpecialization> entries = {{0, {0x10}}, {4, {8}}, {9, {1}}, {1000, {1}}};
    Words output;
    ASSERT_TRUE(runQuietly(shader, entries, output, false));

    // The expected module is rebuilt from the input word by word: the header is copied, the SpecId
    // decorations of the two patched ids are left out, and their constants are rewritten. An exact
    // comparison then shows that nothing else moved.
    Words expected;
    for (size_t w = 0; w < 5; w++) expected.push_back(module[w]);
    uint32_t patched = 0;
    for (size_t w = 5; w < module.size(); w += module[w] >> 16) {
        const uint32_t count = module[w] >> 16;
        const uint32_t op = module[w] & 0xFFFF;
        // The words of this OpDecorate are opcode, target, decoration and literal, so offset 2
        // tells whether it is a SpecId and offset 3 which one.
        if (op == spv::OpDecorate && module[w + 2] == spv::DecorationSpecId && (module[w + 3] == 0 || module[w + 3] == 4)) {
            continue;
        }
        Words instruction(module.begin() + static_cast<long>(w), module.begin() + static_cast<long>(w + count));
        if (op == spv::OpSpecConstant) {
            // Constants are declared in SpecId order in this module: ids 0, 1, 2, 3, 4.
            const uint32_t id = patched++;
            if (id == 0 || id == 4) {
                // The length, type and result id stay as they were, so instructions that refer to
                // the constant need no change. Word 3 holds the value; ids 1, 2 and 3 remain
                // specialization constants with their defaults.
                instruction[0] = (count << 16) | spv::OpConstant;
                instruction[3] = id == 0 ? 0x10 : 8;
            }
        }
        expected.insert(expected.end(), instruction.begin(), instruction.end());
    }
    // The rewriting above identifies constants by counting them, so this guards the assumption
    // that the module has exactly five.
    EXPECT_EQ(patched, 5u);
    EXPECT_EQ(output, expected);
    EXPECT_EQ(validationErrors(output), "");
}

// ---------------------------------------------------------------------------------------------
// Folding

TEST(SpirvSpecialization, KnownSelectionRemovesTheDeadBlockAndItsPhiPair) {
    // if (c == 1) x = 5 + 1 else y = 7 * 3; merge: phi(x, y). The constants feed only their block.
    const Words module = assemble(fragment(R"(%8 = OpSpecConstant %4 0
%9 = OpConstant %4 5
%20 = OpConstant %4 7
%21 = OpConstant %4 3)", R"(%11 = OpIEqual %5 %8 %7
OpSelectionMerge %14 None
OpBranchConditional %11 %12 %13
%12 = OpLabel
%15 = OpIAdd %4 %9 %7
OpBranch %14
%13 = OpLabel
%16 = OpIMul %4 %20 %21
OpBranch %14
%14 = OpLabel
%17 = OpPhi %4 %15 %12 %16 %13
OpStore %31 %17
OpReturn)", "OpDecorate %8 SpecId 0"));
    SpirvShader shader;
    ASSERT_TRUE(parseQuietly(shader, module));
    // With 1 the comparison is true and block %12 survives; with 0 it is false and %13 does. One
    // parsed record serves both runs, so run must leave it unchanged, as its const parameter
    // promises.
    for (uint32_t value : {1u, 0u}) {
        SCOPED_TRACE(value);
        Words output;
        ASSERT_TRUE(runQuietly(shader, {{0, {value}}}, output, true));
        const std::string text = disassemble(output);
        // Ids are not renumbered after blocks disappear, which is why the checks below can look
        // for the original numbers.
        EXPECT_EQ(output[3], module[3]) << "the id bound stays";
        EXPECT_EQ(find(output, spv::OpBranchConditional).size(), 0u) << text;
        EXPECT_EQ(find(output, spv::OpSelectionMerge).size(), 0u) << text;
        EXPECT_EQ(find(output, spv::OpName).size(), 0u) << text;
        EXPECT_EQ(text.find("SpecId"), std::string::npos) << text;
        const auto phis = find(output, spv::OpPhi);
        ASSERT_EQ(phis.size(), 1u) << text;
        // Five words are opcode, type, result and one value and parent pair. The input phi had two
        // pairs and seven words; the pair of the removed block must go, because a phi may only
        // name actual predecessors.
        EXPECT_EQ(phis[0].second, 5u) << text;
        if (value == 1) {
            EXPECT_NE(text.find("OpBranch %12"), std::string::npos) << text;
            EXPECT_EQ(text.find("%13 = OpLabel"), std::string::npos) << text;
            EXPECT_EQ(text.find("OpIMul"), std::string::npos) << text;
            EXPECT_EQ(text.find("%20 = OpConstant"), std::string::npos) << "used only by the dead block\n" << text;
            EXPECT_NE(text.find("OpPhi %4 %15 %12"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("OpBranch %13"), std::string::npos) << text;
            EXPECT_EQ(text.find("OpIAdd"), std::string::npos) << text;
            EXPECT_EQ(text.find("%9 = OpConstant"), std::string::npos) << "used only by the dead block\n" << text;
            EXPECT_NE(text.find("OpPhi %4 %16 %13"), std::string::npos) << text;
        }
        // Every type declaration stays.
        EXPECT_EQ(find(output, spv::OpTypeBool).size(), 1u);
        EXPECT_EQ(validationErrors(output), "");
    }
}

TEST(SpirvSpecialization, ABranchWithoutMergeKeepsTheInstructionBeforeIt) {
    // The condition's result id, three words before the branch, reads as an OpSelectionMerge word.
    constexpr uint32_t kMergeLookalike = (3u << 16) | spv::OpSelectionMerge;
    // The id is 3 * 65536 + 247 = 196855, the same bits as the first word of an OpSelectionMerge.
    // If the optimizer merely looked three words back, it would erase the end of the comparison as
    // if it were a merge; it has to know where the instruction starts.
    const std::string condition = "%" + std::to_string(kMergeLookalike);
    const Words module = assemble(fragment("%8 = OpSpecConstant %4 0", condition + R"( = OpIEqual %5 %8 %7
OpBranchConditional )" + condition + R"( %12 %13
%12 = OpLabel
OpStore %31 %6
OpReturn
%13 = OpLabel
OpStore %31 %7
OpReturn)", "OpDecorate %8 SpecId 0"));
    SpirvShader shader;
    ASSERT_TRUE(parseQuietly(shader, module));
    Words output;
    // The value 1 equals %7, so the true target %12 is kept and the comparison is left without a
    // user.
    ASSERT_TRUE(runQuietly(shader, {{0, {1}}}, output, true));
    const std::string text = disassemble(output);
    EXPECT_NE(text.find("OpBranch %12"), std::string::npos) << text;
    EXPECT_EQ(text.find("%13 = OpLabel"), std::string::npos) << text;
    EXPECT_EQ(text.find("OpIEqual"), std::string::npos) << "the condition is released\n" << text;
    EXPECT_NE(text.find("%1 = OpFunction"), std::string::npos) << text;
    EXPECT_EQ(validationErrors(output), "");
}

TEST(SpirvSpecialization, BlocksThatNoBranchReachesGoFirst) {
    // if (c == 0) {} else { x = c + 1; join: y = x + phi(x from else, 1 + 1 from %14) }, where
    // block %14 also branches to the join but no branch leads to it. Kept, it kept the join
    // alive after the else block and its x were gone.
    const Words module = assemble(fragment("%8 = OpSpecConstant %4 0", R"(%11 = OpIEqual %5 %8 %6
OpSelectionMerge %16 None
OpBranchConditional %11 %12 %13
%12 = OpLabel
OpBranch %16
%13 = OpLabel
%17 = OpIAdd %4 %8 %7
OpBranch %15
%14 = OpLabel
%18 = OpIAdd %4 %7 %7
OpBranch %15
%15 = OpLabel
%19 = OpPhi %4 %17 %13 %18 %14
%20 = OpIAdd %4 %17 %19
OpStore %31 %20
OpBranch %16
%16 = OpLabel
OpReturn)", "OpDecorate %8 SpecId 0"));
    // Unreachable blocks are legal in SPIR-V. Proving the input valid first means that an error
    // found later was introduced by the optimizer.
    ASSERT_EQ(validationErrors(module), "");
    SpirvShader shader;
    ASSERT_TRUE(parseQuietly(shader, module));
    // With 0 the condition holds, control goes through %12 straight to %16, and %15 loses both of
    // its predecessors. With 1, %13 and %15 stay, and only the phi entry from %14 has to go.
    for (uint32_t value : {0u, 1u}) {
        SCOPED_TRACE(value);
        Words output;
        ASSERT_TRUE(runQuietly(shader, {{0, {value}}}, output, true));
        const std::string text = disassemble(output);
        EXPECT_EQ(validationErrors(output), "") << text;
        EXPECT_EQ(text.find("%14 = OpLabel"), std::string::npos) << text;
        EXPECT_EQ(text.find("%18 = OpIAdd"), std::string::npos) << "used only by the unreachable block\n" << text;
        if (value == 0) {
            EXPECT_EQ(text.find("%15 = OpLabel"), std::string::npos) << "reached only from the removed blocks\n" << text;
        } else {
            // The newline in the pattern matters: it shows that the pair from %13 is the last one,
            // so the entry for %14 is really gone.
            EXPECT_NE(text.find("OpPhi %4 %17 %13\n"), std::string::npos) << text;
        }
    }
    // Without optimisation every block stays.
    Words output;
    ASSERT_TRUE(runQuietly(shader, {{0, {0}}}, output, false));
    EXPECT_NE(disassemble(output).find("%14 = OpLabel"), std::string::npos);
}

TEST(SpirvSpecialization, KnownSwitchKeepsOnlyTheMatchingCaseAsDefault) {
    const Words module = assemble(fragment(R"(%8 = OpSpecConstant %4 0
%40 = OpConstant %4 40
%41 = OpConstant %4 41
%42 = OpConstant %4 42)", R"(%11 = OpBitwiseAnd %4 %8 %7
OpSelectionMerge %15 None
OpSwitch %11 %12 0 %13 1 %14
%12 = OpLabel
OpBranch %15
%13 = OpLabel
OpBranch %15
%14 = OpLabel
OpBranch %15
%15 = OpLabel
%16 = OpPhi %4 %40 %12 %41 %13 %42 %14
OpStore %31 %16
OpReturn)", "OpDecorate %8 SpecId 1"));
    SpirvShader shader;
    ASSERT_TRUE(parseQuietly(shader, module));
    // A folded switch still needs a selector, and this constant takes that role. Its value does
    // not influence the result, because no case literals are left to compare it with.
    EXPECT_EQ(shader.defaultSwitchConstant, 6u) << "the first integer OpConstant";
    struct Case {
        uint32_t value;
        const char* taken;
        const char* phi;
    };
    // The selector is the constant masked with 1: 2 & 1 is 0 and picks case 0 at %13, while 3 & 1
    // is 1 and picks case 1 at %14. The phi keeps the matching constant, %41 or %42.
    for (const Case& c : {Case{2, "%13", "OpPhi %4 %41 %13"}, Case{3, "%14", "OpPhi %4 %42 %14"}}) {
        SCOPED_TRACE(c.value);
        Words output;
        ASSERT_TRUE(runQuietly(shader, {{1, {c.value}}}, output, true));
        const std::string text = disassemble(output);
        const auto switches = find(output, spv::OpSwitch);
        ASSERT_EQ(switches.size(), 1u) << text;
        // Three words are opcode, selector and default label. The input had seven, with two words
        // for each of its two cases.
        EXPECT_EQ(switches[0].second, 3u);
        EXPECT_NE(text.find(std::string("OpSwitch %6 ") + c.taken), std::string::npos) << text;
        EXPECT_NE(text.find(c.phi), std::string::npos) << text;
        EXPECT_EQ(text.find("OpBitwiseAnd"), std::string::npos) << "the selector is released\n" << text;
        EXPECT_EQ(validationErrors(output), "");
    }
}

TEST(SpirvSpecialization, EveryOutputOfTheEmbeddedModuleValidates) {
    const Words module = embeddedPixelModule();
    SpirvShader shader;
    ASSERT_TRUE(parseQuietly(shader, module));
    const size_t fullSamples = find(module, spv::OpImageSampleExplicitLod).size();
    // This baseline makes the later counts meaningful: a result of 0 or 1 proves that sampling
    // instructions were removed, and 2 that none was lost.
    ASSERT_EQ(fullSamples, 2u);
    for (uint32_t omL : {0u, 0x10u, 0xFFFFFFFFu}) {
        for (uint32_t omH : {0u, 0x10u, 0x20u, 0x30u}) {
            for (uint32_t cc : {0u, 3u}) {
                for (uint32_t flags : {0u, 8u}) {
                    SCOPED_TRACE(testing::Message() << omL << " " << omH << " " << cc << " " << flags);
                    Words output;
                    // The fourth value follows the third, 8 for 0 and 11 for 3, so the loops make
                    // 3 * 4 * 2 * 2 = 48 runs. All five SpecIds get a value, which is why no
                    // specialization constant may remain in the output.
                    ASSERT_TRUE(runQuietly(shader, renderParams(omL, omH, cc, 8 + cc, flags), output, true));
                    ASSERT_EQ(validationErrors(output), "") << disassemble(output);
                    EXPECT_EQ(find(output, spv::OpBranchConditional).size(), 0u);
                    EXPECT_EQ(find(output, spv::OpSpecConstant).size(), 0u);
                    // One sample depends on bit 0x10 of omL and the other on ccL being 3. With
                    // 0x10 and 3 both stay; with 0 and 0 neither does; 0xFFFFFFFF includes the bit
                    // and counts like 0x10.
                    const size_t samples = ((omL & 0x10) != 0 ? 1 : 0) + (cc == 3 ? 1 : 0);
                    EXPECT_EQ(find(output, spv::OpImageSampleExplicitLod).size(), samples);
                    // The output must shrink even when both samples are kept, since decorations
                    // and conditional branches disappear in any case.
                    EXPECT_LT(output.size(), module.size());
                }
            }
        }
    }
}

TEST(SpirvSpecialization, ConcurrentRunsOverOneRecordAgree) {
    const Words module = embeddedPixelModule();
    SpirvShader shader;
    ASSERT_TRUE(parseQuietly(shader, module));
    Words reference;
    ASSERT_TRUE(runQuietly(shader, renderParams(0x10, 0x20, 3, 9, 8), reference, true));
    // Sized before the threads start, so the vector does not reallocate while they write, and each
    // thread has a slot of its own. The parsed record is the only optimizer data they share.
    std::vector<Words> outputs(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < outputs.size(); t++) {
        // The index is captured by value because the loop changes it while threads are running.
        // The other captures are references, valid since the threads are joined before those
        // objects go out of scope.
        threads.emplace_back([&, t] {
            const auto entries = renderParams(0x10, 0x20, 3, 9, 8);
            for (int i = 0; i < 20; i++) {
                // Called directly because the quiet wrapper's stderr capture cannot be used
                // concurrently. The repeated calls write to the same vector, so run has to replace
                // its contents rather than append; a failed or mixed result shows up in the final
                // comparison.
                SpirvSpecializationOptimizer::run(shader, entries.data(), 5, outputs[t], true);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const Words& output : outputs) EXPECT_EQ(output, reference);
}

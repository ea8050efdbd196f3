/*
 * Parses a SPIR-V module into a graph of instructions, then writes copies in which given
 * specialization constants hold fixed values and, on request, the branches they decide are folded
 * away. parse links definitions to users and branches to labels and sorts instructions so that
 * sources come before users. run copies the words, patches the constants, walks that order to
 * compute values and fold branches, then repairs phis and closes the gaps. Until that last step
 * instructions keep their places: removed ones are overwritten with a marker word, so parsed
 * positions stay valid. The input must outlive the runs.
 */
#include "opal/spirv_specialization_optimizer.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#define SPV_ENABLE_UTILITY_CODE
#include <spirv/unified1/spirv.hpp>

#include "platform/thread_scratch.hpp"

namespace Opal {

namespace {

// Compared in host byte order, so a module stored with the other byte order fails the check in
// parse.
constexpr uint32_t kMagic = 0x07230203u;
constexpr uint32_t kMaxVersion = 0x10600u;
constexpr uint32_t kHeaderWords = 5;
// Fills the words of a removed instruction. No accepted instruction can start with it: its low
// half would be opcode 0xFFFF, which isSupported refuses.
constexpr uint32_t kRemoved = 0xFFFFFFFFu;
constexpr uint32_t kNone = SpirvShader::kNone;
// The universal limit of SPIR-V on the id bound; larger bounds (and SpecIds) are refused rather
// than sized into tables.
constexpr uint32_t kMaxIdBound = 0x3FFFFFu;
// Ready-made first words: the word count in the upper half, the opcode in the lower half. The
// count must match what fold writes, two words for a branch and three for a switch that has only
// its default.
constexpr uint32_t kBranchWord = (2u << 16) | spv::OpBranch;
constexpr uint32_t kSwitchWord = (3u << 16) | spv::OpSwitch;
constexpr uint32_t kSelectionMergeWord = (3u << 16) | spv::OpSelectionMerge;

// Each opcode of the grammar with its name and its minimum word count (the opcode word and one
// word for each operand the grammar requires), by opcode.
struct OpcodeInfo {
    uint32_t opcode;
    const char* name;
    uint32_t minimumWordCount;
};

// Must be in ascending opcode order, since opcodeInfo finds entries by binary search.
constexpr OpcodeInfo kOpcodes[] = {
#include "spirv_opcode_table.inc"
};

const OpcodeInfo* opcodeInfo(uint32_t opcode) {
    const auto* end = std::end(kOpcodes);
    const auto* it = std::lower_bound(std::begin(kOpcodes), end, opcode,
                                      [](const OpcodeInfo& n, uint32_t op) { return n.opcode < op; });
    // lower_bound gives the first entry not below the opcode, so a gap in the table lands on a
    // neighbour and the equality test turns that into null.
    return (it != end && it->opcode == opcode) ? it : nullptr;
}

const char* opcodeName(uint32_t opcode) {
    const OpcodeInfo* info = opcodeInfo(opcode);
    return info != nullptr ? info->name : "An unknown opcode";
}

// An opcode the grammar does not know has no minimum here: the graph refuses it as unsupported.
uint32_t minimumWordCount(uint32_t opcode) {
    const OpcodeInfo* info = opcodeInfo(opcode);
    return info != nullptr ? info->minimumWordCount : 1;
}

uint32_t opcodeOf(uint32_t word) { return word & 0xFFFFu; }
uint32_t wordCountOf(uint32_t word) { return word >> 16; }

// HasResultAndType is declared only because SPV_ENABLE_UTILITY_CODE is defined before spirv.hpp is
// included. The two flags place the result id: word 2 when a result type comes first, word 1
// otherwise, as in OpLabel or the type instructions.
void resultInfo(uint32_t opcode, bool& hasResult, bool& hasResultType) {
    hasResult = false;
    hasResultType = false;
    spv::HasResultAndType(static_cast<spv::Op>(opcode), &hasResult, &hasResultType);
}

// Gate for buildGraph. An opcode let through here that has no layout in operandLayout gets no
// operand edges, so it is neither ordered after its sources nor counted as a use of them. The
// ranges at the end depend on the numeric order of the opcodes.
bool isSupported(uint32_t op) {
    using namespace spv;
    switch (op) {
    case OpUndef: case OpSource: case OpName: case OpMemberName: case OpExtension: case OpExtInstImport:
    case OpExtInst: case OpMemoryModel: case OpEntryPoint: case OpExecutionMode: case OpCapability:
    case OpConstantTrue: case OpConstantFalse: case OpConstant: case OpConstantComposite: case OpConstantNull:
    case OpSpecConstant: case OpFunction: case OpFunctionParameter: case OpFunctionEnd: case OpFunctionCall:
    case OpVariable: case OpLoad: case OpStore: case OpAccessChain: case OpDecorate: case OpMemberDecorate:
    case OpVectorShuffle: case OpCompositeConstruct: case OpCompositeExtract: case OpCompositeInsert:
    case OpCopyObject: case OpTranspose: case OpImageQuerySizeLod: case OpImageQueryLevels: case OpBitcast:
    case OpIsNan: case OpIsInf: case OpDPdx: case OpDPdy: case OpFwidth: case OpCopyLogical:
        return true;
    default:
        break;
    }
    return (op >= OpTypeVoid && op <= OpTypeFunction && op != OpTypeOpaque) ||
           (op >= OpSampledImage && op <= OpImage) || (op >= OpConvertFToU && op <= OpConvertUToF) ||
           (op >= OpSNegate && op <= OpSMulExtended) || (op >= OpLogicalEqual && op <= OpFUnordGreaterThanEqual) ||
           (op >= OpShiftRightLogical && op <= OpBitCount) || (op >= OpPhi && op <= OpUnreachable);
}

// Where the id operands of an instruction are: from word `first`, `count` of them (kAll: up to
// the end), `step` words apart; operand number `skip` is a literal.
struct OperandLayout {
    static constexpr uint32_t kAll = 0xFFFFFFFFu;
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t step = 1;
    uint32_t skip = kNone;
};

// Result types and labels are left out on purpose of the layout: buildGraph links the type itself,
// and labels go through forEachLabel. Example: OpExtInst gives {3, all, 1, 1}, so word 3 (the
// instruction set) is operand 0, word 4 (the literal instruction number) is operand 1 and skipped,
// and the ids go on from word 5.
OperandLayout operandLayout(uint32_t op) {
    using namespace spv;
    constexpr uint32_t all = OperandLayout::kAll;
    switch (op) {
    case OpExtInst: return {3, all, 1, 1};
    case OpEntryPoint: return {2, all, 1, 1};
    // For the two branches this is just the condition or selector in word 1; the targets after it
    // are labels.
    case OpExecutionMode: case OpDecorate: case OpMemberDecorate: case OpBranchConditional: case OpSwitch:
    case OpReturnValue:
        return {1, 1, 1, kNone};
    case OpTypeVector: case OpTypeImage: case OpTypeSampledImage: case OpTypeRuntimeArray: return {2, 1, 1, kNone};
    case OpTypeArray: return {2, 2, 1, kNone};
    case OpTypeStruct: case OpTypeFunction: return {2, all, 1, kNone};
    case OpTypePointer: case OpLoad: case OpCompositeExtract: case OpCopyObject: case OpTranspose: case OpImage:
    case OpImageQueryLevels: case OpConvertFToU: case OpConvertFToS: case OpConvertSToF: case OpConvertUToF:
    case OpBitcast: case OpSNegate: case OpFNegate: case OpIsNan: case OpIsInf: case OpLogicalNot: case OpNot:
    case OpBitReverse: case OpBitCount: case OpDPdx: case OpDPdy: case OpFwidth: case OpCopyLogical:
        return {3, 1, 1, kNone};
    case OpConstantComposite: case OpFunctionCall: case OpAccessChain: case OpCompositeConstruct:
        return {3, all, 1, kNone};
    case OpFunction: case OpVariable: return {4, 1, 1, kNone};
    case OpStore: return {1, 2, 1, kNone};
    case OpVectorShuffle: case OpCompositeInsert: case OpSampledImage: case OpImageQuerySizeLod:
    case OpLogicalEqual: case OpLogicalNotEqual: case OpLogicalOr: case OpLogicalAnd:
        return {3, 2, 1, kNone};
    case OpSelect: case OpBitFieldSExtract: case OpBitFieldUExtract: return {3, 3, 1, kNone};
    case OpBitFieldInsert: return {3, 4, 1, kNone};
    // In the image instructions the skipped operand is the literal image operands mask. Here it
    // follows the image and the coordinate, so it is operand 2; forms with one more id before the
    // mask have it at 3.
    case OpImageSampleImplicitLod: case OpImageSampleExplicitLod: case OpImageSampleProjImplicitLod:
    case OpImageSampleProjExplicitLod: case OpImageFetch: case OpImageRead:
        return {3, all, 1, 2};
    case OpImageSampleDrefImplicitLod: case OpImageSampleDrefExplicitLod: case OpImageSampleProjDrefImplicitLod:
    case OpImageSampleProjDrefExplicitLod: case OpImageGather: case OpImageDrefGather:
        return {3, all, 1, 3};
    case OpImageWrite: return {1, all, 1, 3};
    // Phi operands are pairs of value and parent label, so a step of 2 visits the values alone.
    // The parents are linked separately in buildGraph.
    case OpPhi: return {3, all, 2, kNone};
    default:
        break;
    }
    if ((op >= OpIAdd && op <= OpSMulExtended) || (op >= OpIEqual && op <= OpFUnordGreaterThanEqual) ||
        (op >= OpShiftRightLogical && op <= OpBitwiseAnd)) {
        return {3, 2, 1, kNone};
    }
    // No operands to follow. OpName and OpMemberName end up here, so a debug name neither counts
    // as a use nor keeps its target alive.
    return {0, 0, 1, kNone};
}

// Calls visit(word position) for every id operand of the instruction at `in` (`wordCount` words);
// stops early when visit returns false, and returns false then.
template <typename Visit>
bool forEachOperand(const uint32_t* in, uint32_t wordCount, Visit visit) {
    // Works on the current words, so for an instruction that was shortened in the output it sees
    // the operands still there. The test against wordCount also covers optional operands, such as
    // a variable's initializer, that are absent.
    const uint32_t op = opcodeOf(in[0]);
    const OperandLayout layout = operandLayout(op);
    uint32_t position = layout.first;
    for (uint32_t operand = 0; position < wordCount && (layout.count == OperandLayout::kAll || operand < layout.count);
         operand++) {
        if (operand == layout.skip) {
            if (op == spv::OpEntryPoint) {
                // A literal string: its bytes, a terminating zero, padding to whole words.
                const char* text = reinterpret_cast<const char*>(in + position);
                const size_t room = size_t(wordCount - position) * 4;
                const size_t length = strnlen(text, room);
                // "main" has length 4 and takes (4 + 4) / 4 = 2 words, the second for the
                // terminating zero; "abc" takes 1. Without a terminator strnlen returns the whole
                // room, which puts the position past the end and stops the loop.
                position += static_cast<uint32_t>((length + 4) / 4);
            } else {
                position++;
            }
            continue;
        }
        if (!visit(position)) return false;
        position += layout.step;
    }
    return true;
}

// These are all the block-ending opcodes that isSupported admits. With one missing, removeBlock
// would run on into the next block and firstTerminator would report a later block's branch.
bool isTerminator(uint32_t op) {
    return op == spv::OpBranch || op == spv::OpBranchConditional || op == spv::OpSwitch || op == spv::OpKill ||
           op == spv::OpReturn || op == spv::OpReturnValue || op == spv::OpUnreachable;
}

// Calls visit(label id) for each label a branch or merge instruction names.
template <typename Visit>
void forEachLabel(const uint32_t* in, uint32_t wordCount, Visit visit) {
    switch (opcodeOf(in[0])) {
    // Merge and continue targets count as references just like branch targets, so a block named
    // only by a merge instruction is not taken for unreachable.
    case spv::OpLoopMerge:
        if (wordCount > 1) visit(in[1]);
        if (wordCount > 2) visit(in[2]);
        break;
    case spv::OpSelectionMerge:
    case spv::OpBranch:
        if (wordCount > 1) visit(in[1]);
        break;
    case spv::OpBranchConditional:
        if (wordCount > 2) visit(in[2]);
        if (wordCount > 3) visit(in[3]);
        break;
    case spv::OpSwitch:
        if (wordCount > 2) visit(in[2]);
        // The default label is word 2; then come pairs of a literal and a label, which puts the
        // case labels at words 4, 6, 8 and so on.
        for (uint32_t w = 4; w < wordCount; w += 2) visit(in[w]);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Parse

void addEdge(SpirvShader& s, uint32_t from, uint32_t to) {
    // The edges of one instruction form a linked list inside the shared vector: the new edge
    // points at the former head and becomes the head. A firstEdge or next of -1 ends the list, so
    // an instruction starts out with -1.
    s.edges.push_back({to, s.instructions[from].firstEdge});
    s.instructions[from].firstEdge = static_cast<int32_t>(s.edges.size() - 1);
}

// Every instruction accepted here holds at least its opcode's required operands (its result type
// and result id included): the graph and the run read those words without checking the length.
bool indexInstructions(SpirvShader& s) {
    // Word 3 of the header is the id bound; ids must be below it. It sizes the result table here
    // and the resolution table in each run.
    const uint32_t idBound = s.words[3];
    if (idBound > kMaxIdBound) {
        fprintf(stderr, "SPIR-V Parsing error. Invalid ID bound: %u.\n", idBound);
        return false;
    }
    // Results are collected over the whole module before buildGraph looks any up, because entry
    // points, decorations, branches and phis can name ids that are defined further on.
    s.results.assign(idBound, kNone);
    size_t w = kHeaderWords;
    while (w < s.wordCount) {
        const uint32_t count = wordCountOf(s.words[w]);
        const uint32_t op = opcodeOf(s.words[w]);
        // The minimum is at least 1, so a word count of zero is refused here and the loop moves
        // forward on each pass. The second test keeps an instruction from reaching past the end of
        // the module.
        if (count < minimumWordCount(op) || w + count > s.wordCount) {
            fprintf(stderr, "SPIR-V Parsing error. Invalid instruction length at word %zu.\n", w);
            return false;
        }
        bool hasResult, hasResultType;
        resultInfo(op, hasResult, hasResultType);
        const uint32_t index = static_cast<uint32_t>(s.instructions.size());
        if (hasResult) {
            const uint32_t id = s.words[w + (hasResultType ? 2 : 1)];
            if (id >= idBound) {
                fprintf(stderr, "SPIR-V Parsing error. Invalid Result ID: %u.\n", id);
                return false;
            }
            s.results[id] = index;
        }
        if (op == spv::OpDecorate || op == spv::OpMemberDecorate) s.decorations.push_back(index);
        if (op == spv::OpPhi) s.phis.push_back(index);
        s.instructions.push_back({static_cast<uint32_t>(w), -1});
        w += count;
    }
    return true;
}

// The defining instruction of `id`, or kNone after the message of an invalid or undefined id.
uint32_t definition(const SpirvShader& s, uint32_t id, const char* invalidMessage) {
    if (id >= s.results.size()) {
        // The message is the format string itself, so it has to contain exactly one %u for the id.
        fprintf(stderr, invalidMessage, id);
        return kNone;
    }
    if (s.results[id] == kNone) {
        fprintf(stderr, "SPIR-V Parsing error. Result %u is not valid.\n", id);
        return kNone;
    }
    return s.results[id];
}

// Branch targets and phi parents must name blocks.
uint32_t labelDefinition(const SpirvShader& s, uint32_t id, const char* message) {
    if (id >= s.results.size() || s.results[id] == kNone ||
        opcodeOf(s.words[s.instructions[s.results[id]].wordIndex]) != spv::OpLabel) {
        fprintf(stderr, message, id);
        return kNone;
    }
    return s.results[id];
}

// Adds the edges the sort and the use counts are built on: result type to instruction, operand to
// user, branch or merge to the label it names, and parent label to phi. Operand edges are checked
// as they are added, so later code can index the result table with these ids without testing them
// again.
bool buildGraph(SpirvShader& s) {
    bool hasSwitch = false;
    for (uint32_t i = 0; i < s.instructions.size(); i++) {
        const uint32_t* in = s.words + s.instructions[i].wordIndex;
        const uint32_t count = wordCountOf(in[0]);
        const uint32_t op = opcodeOf(in[0]);
        if (!isSupported(op)) {
            fprintf(stderr, "%s is not supported yet.\n", opcodeName(op));
            return false;
        }
        bool hasResult, hasResultType;
        resultInfo(op, hasResult, hasResultType);
        if (hasResultType) {
            const uint32_t type = definition(s, in[1], "SPIR-V Parsing error. Invalid Type ID: %u.\n");
            if (type == kNone) return false;
            addEdge(s, type, i);
            const uint32_t* typeIn = s.words + s.instructions[type].wordIndex;
            // Remembers the first integer OpConstant of the module. fold makes it the selector of
            // folded switches, where its value does not matter because just the default target is
            // left.
            if (op == spv::OpConstant && s.defaultSwitchConstant == kNone && opcodeOf(typeIn[0]) == spv::OpTypeInt) {
                s.defaultSwitchConstant = in[2];
            }
        }
        const bool operandsValid = forEachOperand(in, count, [&](uint32_t position) {
            const uint32_t source = definition(s, in[position], "SPIR-V Parsing error. Invalid Operand ID: %u.\n");
            if (source == kNone) return false;
            addEdge(s, source, i);
            return true;
        });
        if (!operandsValid) return false;
        bool labelsValid = true;
        forEachLabel(in, count, [&](uint32_t label) {
            if (!labelsValid) return;
            const uint32_t target = labelDefinition(s, label, "SPIR-V Parsing error. Invalid Operand ID: %u.\n");
            if (target == kNone) {
                labelsValid = false;
                return;
            }
            // This edge runs from the branch to the label, against the direction of the others
            // seen as definition and use. It places the label after the branches that name it and
            // makes the label's in-degree its number of references.
            addEdge(s, i, target);
        });
        if (!labelsValid) return false;
        hasSwitch = hasSwitch || op == spv::OpSwitch;
        if (op == spv::OpDecorate && count >= 4 && in[2] == spv::DecorationSpecId) {
            const uint32_t target = definition(s, in[1], "SPIR-V Parsing error. Invalid Operand ID: %u.\n");
            if (target == kNone) return false;
            const uint32_t specId = in[3];
            if (specId > kMaxIdBound) {
                fprintf(stderr, "SPIR-V Parsing error. Invalid Specialization ID: %u.\n", specId);
                return false;
            }
            // The table is indexed by SpecId and grows on demand: a first SpecId of 7 makes 8
            // entries, and the unused ones are told apart in patch by their kNone instruction. If
            // two decorations carry the same SpecId, the later one is kept.
            if (s.specializations.size() <= specId) s.specializations.resize(specId + 1);
            s.specializations[specId] = {target, i};
        }
        if (op == spv::OpPhi && count >= 4) {
            for (uint32_t w = 4; w < count; w += 2) {
                const uint32_t parent = labelDefinition(s, in[w], "SPIR-V Parsing error. Invalid Parent ID: %u.\n");
                if (parent == kNone) return false;
                // Sorts the phi after its parent labels, and so after the branches that lead to
                // those parents.
                addEdge(s, parent, i);
            }
        }
    }
    // Refusing the module here lets fold use defaultSwitchConstant without a test.
    if (hasSwitch && s.defaultSwitchConstant == kNone) {
        fprintf(stderr,
                "Unable to find an OpConstantInt to use as replacement for switches. Adding this instruction "
                "automatically is not supported yet.\n");
        return false;
    }
    return true;
}

// Orders the instructions so that each edge leads forward, and derives the two counts each run
// starts from. Example: an integer type has level 0, its constants level 1, a comparison of two of
// them level 2, the branch on it level 3, the labels it names level 4 and a phi with such a parent
// at least level 5.
bool sortInstructions(SpirvShader& s) {
    const size_t n = s.instructions.size();
    s.inDegrees.assign(n, 0);
    s.useCounts.assign(n, 0);
    for (uint32_t i = 0; i < n; i++) {
        for (int32_t e = s.instructions[i].firstEdge; e >= 0; e = s.edges[e].next) {
            // An id used twice by one instruction, as in x + x, has two edges and counts twice.
            // That matches releaseUses, which gives back one use for each operand.
            s.inDegrees[s.edges[e].target]++;
            s.useCounts[i]++;
        }
    }
    // Counted down on a copy: inDegrees itself is still needed to find unreachable blocks and as
    // the starting label references of each run.
    std::vector<uint32_t> remaining = s.inDegrees;
    std::vector<uint32_t> stack;
    std::vector<uint32_t> provisional;
    provisional.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        if (remaining[i] == 0) stack.push_back(i);
    }
    while (!stack.empty()) {
        const uint32_t i = stack.back();
        stack.pop_back();
        provisional.push_back(i);
        for (int32_t e = s.instructions[i].firstEdge; e >= 0; e = s.edges[e].next) {
            if (--remaining[s.edges[e].target] == 0) stack.push_back(s.edges[e].target);
        }
    }
    // Instructions on a cycle never get down to zero remaining edges, so they are missing from the
    // list. A phi that takes a value computed from itself further round a loop is such a case.
    if (provisional.size() < n) {
        fprintf(stderr,
                "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph (possibly from "
                "loop operations).\n");
        return false;
    }
    // The level is the longest path from an instruction without sources. The provisional order is
    // topological, so levels[i] is final by the time its edges are followed.
    std::vector<uint32_t> levels(n, 0);
    for (uint32_t i : provisional) {
        for (int32_t e = s.instructions[i].firstEdge; e >= 0; e = s.edges[e].next) {
            uint32_t& level = levels[s.edges[e].target];
            level = std::max(level, levels[i] + 1);
        }
    }
    s.order.resize(n);
    for (uint32_t i = 0; i < n; i++) s.order[i] = i;
    // An edge leads to a strictly higher level, so sorting by level keeps sources first; the
    // stable sort leaves instructions of one level in module order.
    std::stable_sort(s.order.begin(), s.order.end(), [&](uint32_t a, uint32_t b) { return levels[a] < levels[b]; });
    return true;
}

// The OpLabels that no branch or merge instruction names, each function's first block aside.
void findUnreachableBlocks(SpirvShader& s) {
    // Set by OpFunction and cleared by the next label: a function's entry block is named by no
    // branch, so its zero in-degree does not mean that it is unreachable.
    bool first = false;
    for (uint32_t i = 0; i < s.instructions.size(); i++) {
        const uint32_t op = opcodeOf(s.words[s.instructions[i].wordIndex]);
        if (op == spv::OpFunction) {
            first = true;
        } else if (op == spv::OpLabel) {
            if (!first && s.inDegrees[i] == 0) s.unreachableBlocks.push_back(i);
            first = false;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Run

struct Resolution {
    // UNRESOLVED means not visited yet. KNOWN means the value was computed here. VARIABLE covers
    // the rest: values that depend on run time and those evaluate does not work out, such as
    // floats or a specialization constant that was not patched.
    enum State : uint32_t { UNRESOLVED = 0, KNOWN = 1, VARIABLE = 2 };
    uint32_t state = UNRESOLVED;
    // Holds the bits of a 32-bit integer, signed or not, or 0 and 1 for a boolean. Meaningful just
    // for KNOWN.
    uint32_t value = 0;
};

// One run's working state; the arrays are the calling thread's and keep their capacity.
class Specializer {
public:
    // Copies the module and resets the counts to those of the parse, so nothing carries over from
    // an earlier run. The scratch belongs to the thread, so two Specializers must not be in use at
    // once on one thread.
    Specializer(const SpirvShader& shader, std::vector<uint32_t>& output) : s_(shader), out_(output) {
        thread_local platform::ThreadScratch<Scratch> scratch;
        k_ = &scratch.get();
        out_.assign(s_.words, s_.words + s_.wordCount);
        k_->labelReferences = s_.inDegrees;
        k_->uses = s_.useCounts;
        k_->resolutions.assign(s_.results.size(), Resolution());
    }

    bool patch(const SpirvSpecialization* entries, uint32_t entryCount);
    // Removes the blocks that no branch reaches (a function's first block aside) with what only
    // they use, and drops their references to the blocks they lead to, so that the folds remove a
    // block once no reachable block leads to it (with the definitions its successors use).
    void leaveOutUnreachableBlocks();
    bool resolve();
    void removeDeadDecorations();
    bool fixAllPhis();
    void compact(bool optimize);

private:
    struct Scratch {
        // labelReferences and uses are indexed by instruction, while resolutions is indexed by
        // result id.
        std::vector<uint32_t> labelReferences;
        std::vector<uint32_t> uses;
        std::vector<Resolution> resolutions;
        std::vector<uint32_t> labelList;
        std::vector<uint32_t> operandList;
        // Shared by releaseUse and fixPhi, so neither may be called while the other is still
        // filling or draining it.
        std::vector<uint32_t> releaseList;
    };

    // Stays valid while out_ keeps its size, which is until compact.
    uint32_t* at(uint32_t instruction) { return out_.data() + s_.instructions[instruction].wordIndex; }
    // Read from the input, so it also answers for instructions whose words in the output are
    // already overwritten.
    uint32_t originalOpcode(uint32_t instruction) const {
        return opcodeOf(s_.words[s_.instructions[instruction].wordIndex]);
    }
    bool removed(uint32_t instruction) { return *at(instruction) == kRemoved; }
    // The instruction's current length: its own word count, or its original one once removed.
    uint32_t length(uint32_t instruction) {
        return removed(instruction) ? wordCountOf(s_.words[s_.instructions[instruction].wordIndex])
                                    : wordCountOf(*at(instruction));
    }
    void remove(uint32_t instruction) {
        const uint32_t count = length(instruction);
        std::fill_n(at(instruction), count, kRemoved);
    }
    uint32_t labelInstruction(uint32_t id) const { return id < s_.results.size() ? s_.results[id] : kNone; }
    Resolution& resolution(uint32_t id) { return k_->resolutions[id]; }

    void evaluate(uint32_t instruction);
    void fold(uint32_t instruction);
    // Removes the block whose OpLabel is `block`, up to and with its terminator: the labels its
    // instructions name go on the label list, their id operands on the operand list.
    void removeBlock(uint32_t block);
    // Drops one reference to each label on the label list; a block whose last reference goes is
    // removed, and so on for the labels it names. Then releases the operands of everything removed.
    void dropLabelReferences();
    void dropLabelReference(uint32_t label);
    void releaseUses(std::vector<uint32_t>& ids);
    void releaseUse(uint32_t id) {
        k_->releaseList.clear();
        k_->releaseList.push_back(id);
        releaseUses(k_->releaseList);
    }
    bool fixPhi(uint32_t instruction);
    uint32_t firstTerminator(uint32_t labelInstruction);

    const SpirvShader& s_;
    std::vector<uint32_t>& out_;
    Scratch* k_ = nullptr;
};

// Turns the named specialization constants into ordinary ones in place, which lets evaluate treat
// them as known. Entries for a SpecId the module does not have are skipped. A second entry for the
// same constant fails, because the first has already made it an OpConstant.
bool Specializer::patch(const SpirvSpecialization* entries, uint32_t entryCount) {
    for (uint32_t e = 0; e < entryCount; e++) {
        const SpirvSpecialization& entry = entries[e];
        if (entry.constantId >= s_.specializations.size()) continue;
        const SpirvShader::Specialization& spec = s_.specializations[entry.constantId];
        if (spec.constantInstruction == kNone) continue;
        uint32_t* in = at(spec.constantInstruction);
        const uint32_t op = opcodeOf(in[0]);
        if (op != spv::OpSpecConstant) {
            fprintf(stderr, "Optimization error. Can't patch opCode %u.\n", op);
            return false;
        }
        const uint32_t count = wordCountOf(in[0]);
        // The words before the value are the opcode word, type and result id. A 32-bit constant
        // has 4 words and so takes exactly 1 value.
        if (entry.values.size() != count - 3) {
            fprintf(stderr, "Optimization error. Value count for specialization constant %u differs from the expected "
                            "size.\n", entry.constantId);
            return false;
        }
        in[0] = (count << 16) | spv::OpConstant;
        std::copy(entry.values.begin(), entry.values.end(), in + 3);
        // SpecId belongs on specialization constants only, so the decoration goes when the
        // constant becomes ordinary.
        if (!removed(spec.decorationInstruction)) remove(spec.decorationInstruction);
    }
    return true;
}

// Called by resolve once no operand is VARIABLE. It records the result's value in the resolution
// table and leaves the instruction as it is; the instruction disappears later if folding takes
// away its last use.
void Specializer::evaluate(uint32_t instruction) {
    const uint32_t* in = at(instruction);
    const uint32_t op = opcodeOf(in[0]);
    const uint32_t count = wordCountOf(in[0]);
    bool hasResult, hasResultType;
    resultInfo(op, hasResult, hasResultType);
    Resolution& result = resolution(in[hasResultType ? 2 : 1]);
    // Operand values; words that hold literals for this opcode are never looked up as ids.
    auto value = [&](uint32_t word) {
        // a and b are read before the opcode is looked at, so word 3 or 4 may be missing or, as in
        // OpConstant, be no id at all. The bounds give 0 then, and the cases that use a or b are
        // those where these words are operands.
        return (word < count && in[word] < k_->resolutions.size()) ? resolution(in[word]).value : 0u;
    };
    const uint32_t a = value(3), b = value(4);
    const auto sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
    auto known = [&](uint32_t v) { result = {Resolution::KNOWN, v}; };
    auto knownBool = [&](bool v) { known(v ? 1u : 0u); };
    using namespace spv;
    switch (op) {
    case OpConstantTrue: known(1); return;
    case OpConstantFalse: known(0); return;
    case OpConstant: {
        const uint32_t type = s_.results[in[1]];
        const uint32_t* typeIn = s_.words + s_.instructions[type].wordIndex;
        // Other widths and floats stay VARIABLE, since a resolution has room for one word and the
        // cases below compute with 32-bit integers.
        if (opcodeOf(typeIn[0]) == OpTypeInt && typeIn[2] == 32) {
            known(in[3]);
        } else {
            result = {Resolution::VARIABLE, 0};
        }
        return;
    }
    case OpBitcast: known(a); return;
    case OpNot: known(~a); return;
    case OpIAdd: known(a + b); return;
    case OpISub: known(a - b); return;
    case OpIMul: known(a * b); return;
    case OpUDiv:
        // Division by zero is not folded: the result becomes VARIABLE and the instruction stays in
        // the module.
        if (b == 0) break;
        known(a / b);
        return;
    case OpSDiv:
        // INT32_MIN / -1 would be 2147483648, which does not fit an int32_t and is undefined in
        // C++, so it is left unfolded as well.
        if (sb == 0 || (sa == INT32_MIN && sb == -1)) break;
        known(static_cast<uint32_t>(sa / sb));
        return;
    case OpLogicalEqual: knownBool((a != 0) == (b != 0)); return;
    case OpLogicalNotEqual: knownBool((a != 0) != (b != 0)); return;
    case OpLogicalOr: knownBool(a != 0 || b != 0); return;
    case OpLogicalAnd: knownBool(a != 0 && b != 0); return;
    case OpLogicalNot: knownBool(a == 0); return;
    case OpIEqual: knownBool(a == b); return;
    case OpINotEqual: knownBool(a != b); return;
    case OpUGreaterThan: knownBool(a > b); return;
    case OpUGreaterThanEqual: knownBool(a >= b); return;
    case OpULessThan: knownBool(a < b); return;
    case OpULessThanEqual: knownBool(a <= b); return;
    case OpSGreaterThan: knownBool(sa > sb); return;
    case OpSGreaterThanEqual: knownBool(sa >= sb); return;
    case OpSLessThan: knownBool(sa < sb); return;
    case OpSLessThanEqual: knownBool(sa <= sb); return;
    // In C++ a shift by 32 or more is undefined, so the amount is masked: 33 shifts by 1.
    case OpShiftRightLogical: known(a >> (b & 31)); return;
    case OpShiftRightArithmetic: known(static_cast<uint32_t>(sa >> (b & 31))); return;
    case OpShiftLeftLogical: known(a << (b & 31)); return;
    case OpBitwiseOr: known(a | b); return;
    case OpBitwiseXor: known(a ^ b); return;
    case OpBitwiseAnd: known(a & b); return;
    case OpSelect:
        result = resolution(a != 0 ? in[4] : in[5]);
        return;
    case OpPhi:
        // Five words mean one remaining pair of value and parent, so the phi is just that value.
        // With two or more pairs it is VARIABLE, even if the values are equal.
        if (count == 5) {
            result = resolution(in[3]);
            return;
        }
        break;
    default:
        break;
    }
    result = {Resolution::VARIABLE, 0};
}

// Uses ids as a work list and empties it. A definition whose last use goes is removed and its own
// operands are queued, so a whole chain of constants and comparisons can go after one branch is
// folded. Uses as a result type are counted but not given back here, so such types stay.
void Specializer::releaseUses(std::vector<uint32_t>& ids) {
    while (!ids.empty()) {
        const uint32_t id = ids.back();
        ids.pop_back();
        const uint32_t def = id < s_.results.size() ? s_.results[id] : kNone;
        if (def == kNone || removed(def)) continue;
        uint32_t& uses = k_->uses[def];
        if (uses > 0) uses--;
        // A function is kept with its body even when its last call is gone, and the constant
        // that folded switches select on stays for the switches folded later.
        if (uses > 0 || originalOpcode(def) == spv::OpFunction || id == s_.defaultSwitchConstant) continue;
        const uint32_t* in = at(def);
        // The operands must be read before remove overwrites the words that hold them.
        forEachOperand(in, wordCountOf(in[0]), [&](uint32_t position) {
            ids.push_back(in[position]);
            return true;
        });
        remove(def);
    }
}

// Only collects what the block refers to. The counts are lowered by dropLabelReferences, which the
// callers run afterwards, so removing blocks does not recurse.
void Specializer::removeBlock(uint32_t block) {
    for (uint32_t i = block; i < s_.instructions.size(); i++) {
        if (removed(i)) continue;
        const uint32_t* in = at(i);
        const uint32_t count = wordCountOf(in[0]);
        const uint32_t op = opcodeOf(in[0]);
        // Reads the current words, so a folded branch or a shortened phi hands back just what it
        // still names, and nothing is released twice.
        forEachLabel(in, count, [&](uint32_t target) { k_->labelList.push_back(target); });
        forEachOperand(in, count, [&](uint32_t position) {
            k_->operandList.push_back(in[position]);
            return true;
        });
        remove(i);
        if (isTerminator(op)) break;
    }
}

void Specializer::dropLabelReferences() {
    std::vector<uint32_t>& labels = k_->labelList;
    while (!labels.empty()) {
        const uint32_t id = labels.back();
        labels.pop_back();
        const uint32_t block = labelInstruction(id);
        if (block == kNone) continue;
        uint32_t& references = k_->labelReferences[block];
        // Keeps the unsigned count from wrapping round when a label has no references left.
        if (references == 0) continue;
        if (--references > 0) continue;
        if (removed(block)) continue;
        removeBlock(block);
    }
    // Waits until the label list is empty: by then the removed blocks are marked, and releaseUses
    // skips definitions that went with them.
    releaseUses(k_->operandList);
}

void Specializer::dropLabelReference(uint32_t label) {
    k_->labelList.assign(1, label);
    k_->operandList.clear();
    dropLabelReferences();
}

void Specializer::leaveOutUnreachableBlocks() {
    k_->labelList.clear();
    k_->operandList.clear();
    for (uint32_t block : s_.unreachableBlocks) {
        if (!removed(block)) removeBlock(block);
    }
    // Example: a merge block M is named by a reachable and by an unreachable block, so it starts
    // with 2 references. Dropping the unreachable one leaves 1, and M then goes as soon as the
    // reachable branch is folded away from it.
    dropLabelReferences();
}

// Replaces a branch on a KNOWN value by its one possible way on. The targets not taken lose a
// reference, which may remove their blocks; the rewrite fits into the old words, and the rest is
// marked removed.
void Specializer::fold(uint32_t instruction) {
    uint32_t* in = at(instruction);
    const uint32_t op = opcodeOf(in[0]);
    const uint32_t count = wordCountOf(in[0]);
    const uint32_t selector = in[1];
    const Resolution condition = resolution(selector);
    if (condition.state != Resolution::KNOWN) return;
    if (op == spv::OpBranchConditional) {
        const uint32_t taken = condition.value != 0 ? in[2] : in[3];
        const uint32_t other = condition.value != 0 ? in[3] : in[2];
        dropLabelReference(other);
        // The merge instruction right before the branch goes with it; three words before the branch
        // that only look like one (inside a longer instruction) stay.
        uint32_t* rewrite = in;
        const uint32_t wordIndex = s_.instructions[instruction].wordIndex;
        // Both tests are needed: the previous instruction must start exactly three words back, and
        // its first word must be that of a selection merge. A selection merge may not stand before
        // a plain OpBranch, so it cannot stay; an OpLoopMerge may, and is left alone.
        if (instruction > 0 && s_.instructions[instruction - 1].wordIndex + 3 == wordIndex &&
            in[-3] == kSelectionMergeWord) {
            dropLabelReference(in[-2]);
            rewrite = in - 3;
        }
        uint32_t* end = in + count;
        // With a merge of 3 words and a branch of 4, the 7 words become 2 for OpBranch and 5
        // removed. The new branch then sits at the merge's index and the old branch instruction
        // counts as removed.
        rewrite[0] = kBranchWord;
        rewrite[1] = taken;
        std::fill(rewrite + 2, end, kRemoved);
    } else {
        uint32_t taken = in[2];
        bool matched = false;
        // Example: cases 0 to A and 1 to B, default D, selector 1. A loses a reference, B is
        // taken, and D loses its reference after the loop because a case matched. Without a match
        // the cases lose theirs and the default stays taken.
        for (uint32_t w = 3; w + 1 < count; w += 2) {
            if (in[w] != condition.value) {
                dropLabelReference(in[w + 1]);
            } else {
                taken = in[w + 1];
                matched = true;
            }
        }
        if (matched) dropLabelReference(in[2]);
        in = at(instruction);
        // Remains a switch, cut down to its default, because the OpSelectionMerge before it is
        // kept and needs a conditional branch or a switch after it.
        in[0] = kSwitchWord;
        in[1] = s_.defaultSwitchConstant;
        in[2] = taken;
        std::fill(in + 3, in + count, kRemoved);
        const uint32_t constant = s_.results[s_.defaultSwitchConstant];
        // The rewritten switch is a new user of the constant. The count has to show that, as
        // removing the block later gives this use back.
        k_->uses[constant]++;
    }
    releaseUse(selector);
}

// Tests the current opcode, not the original one: after a fold the terminator may be the OpBranch
// written over the merge instruction.
uint32_t Specializer::firstTerminator(uint32_t block) {
    for (uint32_t i = block; i < s_.instructions.size(); i++) {
        if (removed(i)) continue;
        if (isTerminator(opcodeOf(*at(i)))) return i;
    }
    return kNone;
}

// Keeps the pairs whose parent block still exists and still branches to the phi's block, and
// releases the values of the others. Can be repeated on the same phi: a second call sees the
// shortened instruction.
bool Specializer::fixPhi(uint32_t instruction) {
    uint32_t block = kNone;
    for (uint32_t i = instruction; i >= 1; i--) {
        // Uses original opcodes, since instructions between the label and the phi may have been
        // overwritten already.
        if (originalOpcode(i) == spv::OpLabel) {
            block = i;
            break;
        }
    }
    if (block == kNone || removed(block)) {
        fprintf(stderr, "Unable to find a label before OpPhi.\n");
        return false;
    }
    const uint32_t blockLabel = s_.words[s_.instructions[block].wordIndex + 1];
    uint32_t* in = at(instruction);
    const uint32_t count = wordCountOf(in[0]);
    std::vector<uint32_t>& dropped = k_->releaseList;
    dropped.clear();
    uint32_t kept = 0;
    for (uint32_t w = 3; w + 1 < count; w += 2) {
        const uint32_t value = in[w], parent = in[w + 1];
        const uint32_t parentBlock = labelInstruction(parent);
        bool stays = false;
        if (parentBlock != kNone && !removed(parentBlock)) {
            const uint32_t terminator = firstTerminator(parentBlock);
            if (terminator != kNone) {
                const uint32_t* t = at(terminator);
                const uint32_t tCount = wordCountOf(t[0]);
                switch (opcodeOf(t[0])) {
                case spv::OpBranch: stays = tCount > 1 && t[1] == blockLabel; break;
                case spv::OpBranchConditional:
                    stays = (tCount > 2 && t[2] == blockLabel) || (tCount > 3 && t[3] == blockLabel);
                    break;
                case spv::OpSwitch:
                    // Word 2 is the default label and every second word after it a case label, so
                    // one loop covers both.
                    for (uint32_t l = 2, n = 0; l < tCount && n < 255; l += 2, n++) stays = stays || t[l] == blockLabel;
                    break;
                default: break;
                }
            }
        }
        if (stays) {
            // Kept pairs are moved to the front. The target is never beyond the pair being read,
            // and value and parent were copied first, so no unread pair is lost.
            in[3 + 2 * kept] = value;
            in[4 + 2 * kept] = parent;
            kept++;
        } else {
            dropped.push_back(value);
        }
    }
    // Opcode, type and result id take 3 words. A phi with three pairs has 9; if one is dropped, 7
    // remain and the last two are marked removed.
    const uint32_t newCount = 3 + 2 * kept;
    if (newCount < count) {
        in[0] = (newCount << 16) | spv::OpPhi;
        std::fill(in + newCount, in + count, kRemoved);
    }
    releaseUses(dropped);
    return true;
}

// Visits instructions with their sources first, so operands are settled before their users and a
// condition before the branch on it. Instructions with a result get a resolution, conditional
// branches and switches are folded, and others need no work.
bool Specializer::resolve() {
    for (uint32_t instruction : s_.order) {
        if (removed(instruction)) continue;
        const uint32_t* in = at(instruction);
        const uint32_t op = opcodeOf(in[0]);
        bool hasResult, hasResultType;
        resultInfo(op, hasResult, hasResultType);
        if (hasResult) {
            // Has to come before the evaluation: when folding has cut off one of two parents, the
            // phi shrinks from 7 words to 5 and evaluate can pass on the remaining value, so
            // branches on it fold too.
            if (op == spv::OpPhi && !fixPhi(instruction)) return false;
            in = at(instruction);
            const uint32_t result = in[hasResultType ? 2 : 1];
            bool variable = false, unsolved = false;
            forEachOperand(in, wordCountOf(in[0]), [&](uint32_t position) {
                const Resolution& r = resolution(in[position]);
                // Sources come first in the order, so an operand still unresolved lost its
                // definition before its turn while this user remained.
                if (r.state == Resolution::UNRESOLVED && op != spv::OpPhi) {
                    fprintf(stderr, "Error in resolution of the operations. Operand %u was not solved.\n",
                            in[position]);
                    unsolved = true;
                    return false;
                }
                if (r.state == Resolution::VARIABLE) {
                    variable = true;
                    return false;
                }
                return true;
            });
            if (unsolved) return false;
            // One VARIABLE operand is enough, even where the other would decide the result: a
            // logical and of false with a variable is VARIABLE.
            if (variable) {
                resolution(result) = {Resolution::VARIABLE, 0};
            } else {
                evaluate(instruction);
            }
        } else if (op == spv::OpBranchConditional || op == spv::OpSwitch) {
            fold(instruction);
        }
    }
    return true;
}

// A decoration counts as a use of its target, so releaseUses leaves decorated definitions in
// place; the ones found here went together with their block. Their decorations would otherwise
// name ids that no longer exist.
void Specializer::removeDeadDecorations() {
    for (uint32_t decoration : s_.decorations) {
        if (removed(decoration)) continue;
        const uint32_t target = s_.results[at(decoration)[1]];
        if (target != kNone && removed(target)) remove(decoration);
    }
}

// Needed after resolve as well: a phi can be visited there before the branch of one of its parents
// is folded. Without optimize it is the one place where phis are checked.
bool Specializer::fixAllPhis() {
    for (uint32_t phi : s_.phis) {
        if (!removed(phi) && !fixPhi(phi)) return false;
    }
    return true;
}

// Moves the remaining instructions together in module order. The header is left as it is,
// including the id bound, which is an upper limit and stays right when ids disappear.
void Specializer::compact(bool optimize) {
    size_t written = kHeaderWords;
    for (uint32_t i = 0; i < s_.instructions.size(); i++) {
        if (removed(i)) continue;
        const uint32_t* in = at(i);
        const uint32_t op = opcodeOf(in[0]);
        // Names have no edges, so they may refer to definitions that are gone. Dropping them all
        // avoids that; none of the three affects what the shader does.
        if (optimize && (op == spv::OpSource || op == spv::OpName || op == spv::OpMemberName)) continue;
        const uint32_t count = wordCountOf(in[0]);
        const size_t from = s_.instructions[i].wordIndex;
        // The ranges may overlap, hence memmove. The target is never past the source, so
        // instructions not yet copied are intact. The count is the current one, which leaves the
        // removed tail of a shortened phi or switch behind.
        std::memmove(out_.data() + written, out_.data() + from, size_t(count) * 4);
        written += count;
    }
    out_.resize(written);
}

}  // namespace

namespace SpirvSpecializationOptimizer {

// The shader keeps the pointer to data and run reads through it, so data must stay unchanged and
// suitably aligned for 32-bit words. Bytes after the last whole word are ignored.
bool parse(SpirvShader& shader, const void* data, size_t size) {
    shader = SpirvShader::init();
    shader.words = static_cast<const uint32_t*>(data);
    shader.wordCount = size / 4;
    if (data == nullptr || size < kHeaderWords * 4) {
        fprintf(stderr, "Not enough words in SPIR-V.\n");
        return false;
    }
    if (shader.words[0] != kMagic) {
        fprintf(stderr, "Invalid SPIR-V Magic Number on header.\n");
        return false;
    }
    if (shader.words[1] > kMaxVersion) {
        fprintf(stderr, "SPIR-V Version is too new for the library. Max version for the library is 0x%X.\n",
                kMaxVersion);
        return false;
    }
    if (!indexInstructions(shader) || !buildGraph(shader) || !sortInstructions(shader)) return false;
    findUnreachableBlocks(shader);
    return true;
}

// Reads the shader without changing it, so one parse can serve many runs with different entries.
// When patching or a later step fails, output holds a half-edited module and must not be used.
bool run(const SpirvShader& shader, const SpirvSpecialization* entries, uint32_t entryCount,
         std::vector<uint32_t>& output, bool optimize) {
    const size_t n = shader.instructions.size();
    // sortInstructions fills order last, so a parse that failed at any earlier point is caught by
    // these size tests.
    if (shader.words == nullptr || shader.order.size() != n || shader.inDegrees.size() != n || n == 0) {
        fprintf(stderr, "Optimization error. The shader was not parsed.\n");
        return false;
    }
    Specializer specializer(shader, output);
    // Patching comes before resolve, which otherwise would see specialization constants as
    // VARIABLE and fold nothing that depends on them.
    if (!specializer.patch(entries, entryCount)) return false;
    if (optimize) {
        specializer.leaveOutUnreachableBlocks();
        if (!specializer.resolve()) return false;
        specializer.removeDeadDecorations();
    }
    if (!specializer.fixAllPhis()) return false;
    specializer.compact(optimize);
    return true;
}

}  // namespace SpirvSpecializationOptimizer

}  // namespace Opal

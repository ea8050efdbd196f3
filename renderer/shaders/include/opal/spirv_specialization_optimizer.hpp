#pragma once

// Specialisation of loop-free SPIR-V modules for one set of specialisation-constant values:
// the constants become plain constants, integer and boolean expressions over constants decide
// the branches and switches they feed, and the blocks and instructions that can no longer run
// are removed. Blocks that no branch reaches are removed first, so that a valid module gives a
// valid one whatever blocks it holds.
//
// Threads: `parse` runs once per module on the thread that sets the modules up; `run` may run on
// any number of threads at once over the same record, which it only reads. Each thread keeps its
// own scratch arrays (created on first use, reused afterwards); the caller keeps the output and
// the entries per thread as well.
//
// Errors: one line on standard error and a false result; nothing is thrown.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Opal {

// A parsed module. It points at the module's words, which must stay in place and unchanged for
// as long as the record is used (the embedded modules are read-only data of the program).
struct SpirvShader {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    struct Instruction {
        uint32_t wordIndex = 0;
        int32_t firstEdge = -1;  // head of its edge list in `edges`
    };
    struct Specialization {
        uint32_t constantInstruction = kNone;
        uint32_t decorationInstruction = kNone;
    };
    // Y (target) must be evaluated after the instruction whose list holds this node.
    struct Edge {
        uint32_t target = 0;
        int32_t next = -1;
    };

    const uint32_t* words = nullptr;
    size_t wordCount = 0;
    std::vector<Instruction> instructions;
    std::vector<uint32_t> inDegrees;   // per instruction: edges ending at it (label references)
    std::vector<uint32_t> useCounts;   // per instruction: edges starting at it (its users)
    std::vector<uint32_t> order;       // instruction indices in evaluation order
    std::vector<uint32_t> results;     // per result id: defining instruction or kNone
    std::vector<Specialization> specializations;  // by specialisation id
    std::vector<uint32_t> decorations;  // OpDecorate and OpMemberDecorate
    std::vector<uint32_t> phis;
    std::vector<uint32_t> unreachableBlocks;  // OpLabels no branch names, not a function's first
    std::vector<Edge> edges;
    uint32_t defaultSwitchConstant = kNone;  // first 32-bit-or-other integer OpConstant

    static SpirvShader init() { return SpirvShader(); }
};

// One specialisation constant's value, by its SpecId.
struct SpirvSpecialization {
    uint32_t constantId = 0;
    std::vector<uint32_t> values;
};

namespace SpirvSpecializationOptimizer {

// Clears `shader` and builds it from the module at `data` (`size` bytes). Loops are rejected.
bool parse(SpirvShader& shader, const void* data, size_t size);

// Writes the module specialised with `entries` into `output` (resized to the words written).
// With `optimize` off only the constants are patched and their SpecId decorations removed.
bool run(const SpirvShader& shader, const SpirvSpecialization* entries, uint32_t entryCount,
         std::vector<uint32_t>& output, bool optimize);

}  // namespace SpirvSpecializationOptimizer

}  // namespace Opal

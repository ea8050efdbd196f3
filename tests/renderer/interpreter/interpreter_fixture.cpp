/*
 * Sets up the memory, the two-microcode database and the wiring that the interpreter tests share.
 * Each database row takes its hash from the call that stages its segment, so rows and RDRAM
 * contents agree by construction.
 */
#include "interpreter_fixture.hpp"

#include <xxhash.h>

#include "recomp/rdram.hpp"

namespace test {

std::uint64_t stageSegment(std::uint8_t* rdram, std::uint32_t address, std::uint32_t size, std::uint32_t seed) {
    std::uint32_t x = seed * 2654435761u + 1;
    // Writes whole words, so size must be a multiple of 4 or the last store would pass the end of
    // the segment.
    for (std::uint32_t o = 0; o < size; o += 4) {
        x = x * 1664525u + 1013904223u;
        recomp::store_u32(rdram, recomp::physical_to_kseg0(address + o), x);
    }
    return digestAt(rdram, address, size);
}

std::uint64_t digestAt(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t size) {
    return XXH3_64bits(rdram + address, size);
}

InterpreterTest::InterpreterTest()
    : rdram(memory.base()),
      textRows{{0x1400, stageSegment(memory.base(), kF3DText, 0x1400, 1), {&f3dRecord}},
               {0x1390, stageSegment(memory.base(), kF3DEX2Text, 0x1390, 2), {&f3dex2Record}}},
      dataRows{{0x800, stageSegment(memory.base(), kF3DData, 0x800, 3), {&f3dRecord}},
               {0x420, stageSegment(memory.base(), kF3DEX2Data, 0x420, 4), {&f3dex2Record}}},
      state(memory.base(), &miRegister, [this] { ++interruptChecks; }),
      interpreter(textRows, dataRows) {
    // The state must be attached before a test loads microcode or runs a list.
    interpreter.setGraphicsState(&state);
    state.rdp.setRawCommandTable(interpreter.gbiRegistry.rdpTable());
}

}  // namespace test

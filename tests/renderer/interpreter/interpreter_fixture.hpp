#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "opal/display_list_interpreter.hpp"
#include "opal/graphics_state.hpp"
#include "support/display_list_builder.hpp"
#include "support/test_rdram.hpp"

namespace test {

// The VI registers of a 320 x 240 NTSC picture of the given type (2: 16-bit, 3: 32-bit) at origin.
inline Opal::VideoInterfaceRegisters ntsc(std::uint32_t type, std::uint32_t origin) {
    Opal::VideoInterfaceRegisters r;
    r.status = type;
    r.origin = origin;
    r.width = 320;
    r.hStart = (108u << 16) | 748u;
    r.vStart = (37u << 16) | 511u;
    r.xScale = 0x200;
    r.yScale = 0x400;
    return r;
}

// A microcode staged in RDRAM with database rows that name it, so that detection finds it.
struct StagedUcode {
    std::uint32_t text;
    std::uint32_t data;
};

// Fills a segment with bytes that differ per seed and returns the XXH3 digest of its first size
// bytes as they lie in RDRAM.
std::uint64_t stageSegment(std::uint8_t* rdram, std::uint32_t address, std::uint32_t size, std::uint32_t seed);
std::uint64_t digestAt(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t size);

// The graphics state and an interpreter over the test RDRAM, with a test database of two
// microcodes: F3D (text 0x100000, data 0x108000) and F3DEX2 (text 0x110000, data 0x118000).
class InterpreterTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kF3DText = 0x100000;
    static constexpr std::uint32_t kF3DData = 0x108000;
    static constexpr std::uint32_t kF3DEX2Text = 0x110000;
    static constexpr std::uint32_t kF3DEX2Data = 0x118000;
    static constexpr std::uint32_t kList = 0x200000;

    InterpreterTest();

    void loadF3D() { interpreter.loadUcode(kF3DText, kF3DData, true); }
    void loadF3DEX2() { interpreter.loadUcode(kF3DEX2Text, kF3DEX2Data, true); }
    void run(std::uint32_t address) { interpreter.runDisplayList(address, commandsAt(address)); }
    const Opal::GfxCommand* commandsAt(std::uint32_t address) const {
        return reinterpret_cast<const Opal::GfxCommand*>(rdram + address);
    }
    DisplayListBuilder list(std::uint32_t address = kList) { return DisplayListBuilder(rdram, address); }

    TestRdram memory;
    std::uint8_t* rdram;
    std::uint32_t miRegister = 0;
    int interruptChecks = 0;
    std::vector<Opal::UcodeHashEntry> textRows;
    std::vector<Opal::UcodeHashEntry> dataRows;
    Opal::UcodeRecord f3dRecord{"test F3D", Opal::GBIFamilyId::F3D, 0, false};
    Opal::UcodeRecord f3dex2Record{"test F3DEX2", Opal::GBIFamilyId::F3DEX2, Opal::kNoNFlag, true};
    Opal::GraphicsState state;
    Opal::DisplayListInterpreter interpreter;
};

}  // namespace test

#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "interpreter_fixture.hpp"
#include "opal/render_switches.hpp"
#include "opal/workload.hpp"
#include "opal/n64_memory.hpp"

namespace test {

// Two workload slots: the one published last stays readable while the next one is filled.
struct TwoWorkloadSlots : Opal::WorkloadQueueInterface {
    std::array<Opal::Workload, 2> slots;
    std::size_t write = 0;
    Opal::Workload& writeSlot() override { return slots[write]; }
    void push() override { write ^= 1; }
};

// The interpreter fixture with the RDP at hand, the configurations the RDP reads, and helpers to
// run raw RDP commands and to read the frame being built.
class RDPTest : public InterpreterTest {
protected:
    static constexpr std::uint32_t kRaw = 0x300000;

    RDPTest() : rdp(state.rdp) {
        Opal::GraphicsStateSetup setup;
        setup.hostOptions = &enhancements;
        setup.debugToggles = &emulator;
        // No 2D upscaling, so that rectangles keep their native render flags in the goldens.
        user.upscale2D = Opal::UserConfiguration::Upscale2D::Original;
        setup.userConfiguration = &user;
        state.setup(setup);
        state.changes = 0;
    }

    // Runs 64-bit raw RDP words (each given as its first and second 32-bit word) from kRaw.
    void runRaw(const std::vector<std::uint32_t>& words) {
        std::memcpy(rdram + kRaw, words.data(), words.size() * 4);
        const std::uint8_t* first = rdram + kRaw;
        interpreter.runRDPCommands(kRaw, first, first + words.size() * 4);
    }
    Opal::Workload& frame() { return state.workload(); }
    Opal::FramebufferPair& pair() { return frame().currentFramebufferPair(); }
    // The draw calls of the current pair's projection p.
    const Opal::Projection& projection(std::uint32_t p) { return pair().projections.at(p); }
    void writeWord(std::uint32_t address, std::uint32_t value) { std::memcpy(rdram + address, &value, 4); }
    // Writes the N64 byte b at address (RDRAM keeps 32-bit words in host order).
    void writeByte(std::uint32_t address, std::uint8_t b) { Opal::n64::writeU8(rdram, address, b); }

    Opal::RDP& rdp;
    Opal::HostOptions enhancements;
    Opal::DebugToggles emulator;
    Opal::UserConfiguration user;
};

}  // namespace test

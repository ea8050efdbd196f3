// Runs arbitrary bytes as game memory through the display-list interpreter: as a GBI display list
// of the game's microcode family and as a raw RDP command buffer. Whatever the bytes, the walk must
// end and read nothing outside the memory it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "opal/display_list_interpreter.hpp"
#include "opal/graphics_state.hpp"

namespace {

constexpr std::uint32_t kMemorySize = 0x100000;  // 1 MiB of console memory
constexpr std::uint32_t kUcodeText = 0xF0000;
constexpr std::uint32_t kUcodeData = 0xF8000;

struct Harness {
    std::vector<std::uint64_t> words = std::vector<std::uint64_t>(kMemorySize / 8);  // 8-byte aligned
    std::uint8_t* memory = reinterpret_cast<std::uint8_t*>(words.data());
    std::uint32_t miRegister = 0;
    Opal::GraphicsState state{memory, &miRegister, nullptr, kMemorySize};
    Opal::DisplayListInterpreter interpreter;

    Harness() {
        interpreter.setGraphicsState(&state);
        state.rdp.setRawCommandTable(interpreter.gbiRegistry.rdpTable());
        interpreter.commandBudget = 1u << 14;
        // Zeroed memory matches no database row: the game's F3D family is taken.
        interpreter.loadUcode(kUcodeText, kUcodeData, true);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness h;
    const std::size_t length = size < kUcodeText ? size : kUcodeText;
    std::memset(h.memory, 0, kUcodeText);
    std::memcpy(h.memory, data, length);

    h.state.reset();
    h.state.workload().restart(0);
    h.interpreter.loadUcode(kUcodeText, kUcodeData, true);
    h.interpreter.runDisplayList(0, reinterpret_cast<const Opal::GfxCommand*>(h.memory));

    h.state.reset();
    h.interpreter.runRDPCommands(0, h.memory, h.memory + (length & ~std::size_t{7}));
    // A cut-off command waits for the next buffer: hand it one from the middle of memory.
    h.interpreter.runRDPCommands(0x800, h.memory + 0x800, h.memory + 0x900);
    return 0;
}

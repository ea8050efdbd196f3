// Runs arbitrary bytes as game memory through the display-list interpreter: as a GBI display list
// of the game's microcode family and as a raw RDP command buffer, then replays the TMEM loads they
// recorded and drives the RSP's vertex and triangle operations with values taken from the bytes.
// Whatever the bytes, the walk must end and read nothing outside the memory it was given.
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

// Reads little 32-bit values from the input, 0 once it runs out.
struct Values {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint32_t next() {
        std::uint32_t v = 0;
        for (int k = 0; k < 4 && at < size; ++k) v |= static_cast<std::uint32_t>(data[at++]) << (8 * k);
        return v;
    }
};

void replayLoads(Opal::GraphicsState& state) {
    const std::vector<Opal::LoadOperation> loads = state.workload().drawData.loadOperations;
    for (const Opal::LoadOperation& op : loads) state.rdp.replayLoad(op);
}

// Up to 64 RSP geometry operations chosen and parameterised by the input's bytes.
void driveGeometry(Harness& h, Values values) {
    Opal::RSPState& rsp = h.state.rsp;
    for (int i = 0; i < 64 && values.at < values.size; ++i) {
        const std::uint32_t op = values.next();
        const std::uint32_t a = values.next(), b = values.next(), c = values.next();
        switch (op % 10) {
            case 0: rsp.loadVertices(a, b & 0x1FF, c & 0x1FF); break;
            case 1: rsp.loadVerticesWithColorBase(a, b & 0x1FF, c & 0x1FF); break;
            case 2: rsp.loadVerticesExtended(a, b & 0x1FF, c & 0x1FF); break;
            case 3: rsp.setVertexAddressPair(static_cast<std::uint8_t>(a), b & 3, c, op >> 4); break;
            case 4: rsp.drawIndexedTri(a & 0x1FF, b & 0x1FF, c & 0x1FF); break;
            case 5: rsp.drawTriangle(a, b, c, true); break;
            case 6: rsp.modifyVertex(static_cast<std::uint16_t>(a), b & 0x1F, c); break;
            case 7: {
                const Opal::GfxCommand* cursor = reinterpret_cast<const Opal::GfxCommand*>(h.memory);
                rsp.branchZ(a, static_cast<std::uint16_t>(b), c, &cursor);
                rsp.branchZInteger(a, static_cast<std::uint16_t>(b), c, &cursor);
                break;
            }
            case 8: rsp.setGeometryMode(a); rsp.clearGeometryMode(b); rsp.setVertexColorBase(c); break;
            default: rsp.beginVertexZTest(static_cast<std::uint8_t>(a)); rsp.endVertexZTest(); break;
        }
    }
}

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
    replayLoads(h.state);

    h.state.reset();
    h.interpreter.runRDPCommands(0, h.memory, h.memory + (length & ~std::size_t{7}));
    // A cut-off command waits for the next buffer: hand it one from the middle of memory.
    h.interpreter.runRDPCommands(0x800, h.memory + 0x800, h.memory + 0x900);
    replayLoads(h.state);

    h.state.reset();
    h.state.workload().restart(0);
    driveGeometry(h, Values{data, size});
    return 0;
}

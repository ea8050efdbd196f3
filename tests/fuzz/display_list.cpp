// Runs arbitrary bytes as game memory through the display-list interpreter: as a GBI display list
// of a microcode family chosen by the first byte, then through the full-sync flush, as a raw RDP
// command buffer, and as the VI registers of a screen update; it replays the TMEM loads the lists
// recorded and drives the RSP's vertex and triangle operations with values taken from the bytes.
// Whatever the bytes, the walk must end and read or write nothing outside the memory it was given.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <xxhash.h>

#include "opal/display_list_interpreter.hpp"
#include "opal/graphics_state.hpp"
#include "opal/video_interface.hpp"

namespace {

constexpr std::uint32_t kMemorySize = 0x100000;  // 1 MiB of console memory
constexpr std::uint32_t kListArea = 0xF0000;      // the input goes below; microcodes lie above
constexpr std::uint32_t kSegmentSize = 0x100;
constexpr std::size_t kFamilyChoices = 10;

using Opal::GBIFamilyId;

constexpr std::array<GBIFamilyId, kFamilyChoices> kFamilies = {
    GBIFamilyId::F3D,    GBIFamilyId::F3DVariantA, GBIFamilyId::F3DVariantB, GBIFamilyId::F3DVariantC,
    GBIFamilyId::F3DEX,  GBIFamilyId::F3DEX2,      GBIFamilyId::F3DZEX2,     GBIFamilyId::S2DEX,
    GBIFamilyId::S2DEX2, GBIFamilyId::L3DEX2,
};

std::uint32_t textAddress(std::size_t choice) { return kListArea + static_cast<std::uint32_t>(choice) * 2 * kSegmentSize; }
std::uint32_t dataAddress(std::size_t choice) { return textAddress(choice) + kSegmentSize; }

class NullPresentQueue : public Opal::PresentQueueInterface {
public:
    Opal::PresentRecord& writeSlot() override { return record; }
    void push() override {}
    bool presentsFromRDRAM() const override { return false; }
    Opal::PresentRecord record;
};

struct Harness {
    std::vector<std::uint64_t> words = std::vector<std::uint64_t>(kMemorySize / 8);  // 8-byte aligned
    std::uint8_t* memory = reinterpret_cast<std::uint8_t*>(words.data());
    std::uint32_t miRegister = 0;
    std::array<Opal::UcodeRecord, kFamilyChoices> records{};
    std::vector<Opal::UcodeHashEntry> textRows;
    std::vector<Opal::UcodeHashEntry> dataRows;
    Opal::GraphicsState state{memory, &miRegister, nullptr, kMemorySize};
    Opal::DisplayListInterpreter interpreter;
    NullPresentQueue presentQueue;
    // Framebuffer copies and their reinterpretation, developer warnings, and one match-all preset
    // whose material places a light for every draw call.
    Opal::DebugToggles emulator{.copyWithGPU = true};
    Opal::HostOptions enhancements{.reinterpretationFixULS = true};
    Opal::UserConfiguration user{.developerMode = true};

    // One staged microcode per family, each text and data segment with bytes of its own.
    Harness() : textRows(stageRows(0)), dataRows(stageRows(1)), interpreter(textRows, dataRows) {
        interpreter.setGraphicsState(&state);
        state.rdp.setRawCommandTable(interpreter.gbiRegistry.rdpTable());
        state.setPresentQueue(&presentQueue);
        Opal::GraphicsStateSetup setup;
        setup.debugToggles = &emulator;
        setup.hostOptions = &enhancements;
        setup.userConfiguration = &user;
        state.setup(setup);
        state.lightPresets["lamp"].lights.resize(1);
        Opal::PresetMaterial& material = state.materialPresets["lit"];
        material.lightPresetName = "lamp";
        material.lightPrimColorTint = 1.0f;
        material.lightEnvAlphaAttenuation = 1.0f;
        material.attributes.enabledAttributes = 0xFFFFFFFFu;
        Opal::PresetDrawCall& everything = state.drawCallPresets.presets["all"];
        everything.enabled = true;
        everything.materialPresetName = "lit";
        interpreter.commandBudget = 1u << 14;
    }

    std::vector<Opal::UcodeHashEntry> stageRows(std::uint32_t which) {
        std::vector<Opal::UcodeHashEntry> rows;
        for (std::size_t i = 0; i < kFamilyChoices; ++i) {
            records[i] = {"fuzz", kFamilies[i], i % 2 == 0 ? Opal::kHFlag : 0u, false};
            const std::uint32_t address = which == 0 ? textAddress(i) : dataAddress(i);
            std::uint32_t x = static_cast<std::uint32_t>(i * 2 + which + 1);
            for (std::uint32_t o = 0; o < kSegmentSize; o += 4) {
                x = x * 1664525u + 1013904223u;
                std::memcpy(memory + address + o, &x, 4);
            }
            rows.push_back({kSegmentSize, XXH3_64bits(memory + address, kSegmentSize), {&records[i]}});
        }
        return rows;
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
    const std::size_t choice = size > 0 ? data[0] % kFamilyChoices : 0;
    const std::size_t length = size < kListArea ? size : kListArea;
    std::memset(h.memory, 0, kListArea);
    std::memcpy(h.memory, data, length);
    // Each input starts with no framebuffer records, so that none carries over from the last one.
    h.state.framebufferManager.removeAllFramebuffers();

    h.state.reset();
    h.state.workload().restart(0);
    h.interpreter.loadUcode(textAddress(choice), dataAddress(choice), true);
    h.interpreter.runDisplayList(0, reinterpret_cast<const Opal::GfxCommand*>(h.memory));
    replayLoads(h.state);
    h.state.flush();

    h.state.reset();
    h.interpreter.runRDPCommands(0, h.memory, h.memory + (length & ~std::size_t{7}));
    // A cut-off command waits for the next buffer: hand it one from the middle of memory.
    h.interpreter.runRDPCommands(0x800, h.memory + 0x800, h.memory + 0x900);
    replayLoads(h.state);
    h.state.flush();

    Opal::VideoInterfaceRegisters vi;
    std::memcpy(&vi, h.memory + 0x40, sizeof(vi));
    h.state.updateScreen(vi, size > 0 && (data[0] & 0x80) != 0);

    h.state.reset();
    h.state.workload().restart(0);
    driveGeometry(h, Values{data, size});
    return 0;
}

// Frame-sized display lists through the interpreter on one core, one per microcode family:
// - F3D and F3DEX2: a projection, then objects that each load a matrix, change modes, load
//   vertices and draw triangles, called as sub-lists;
// - S2DEX: sprites that each set the object render mode, load their texture and draw a texture
//   rectangle.
// Reports commands per second (items_per_second) and the time per frame (frame_time).
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "opal/display_list_interpreter.hpp"
#include "opal/graphics_state.hpp"
#include "support/display_list_builder.hpp"

namespace {

// All addresses below are offsets into one 4 MiB block of emulated memory, shared by the fake
// microcode, matrices, object lists and top-level list. The areas have no bounds check: object
// lists grow upward from kObjects and must end before kFrame, so a much larger kObjectCount needs
// a new layout.
constexpr std::uint32_t kMemorySize = 0x400000;
constexpr std::uint32_t kUcodeText = 0xE0000;
constexpr std::uint32_t kUcodeData = 0xE8000;
constexpr std::uint32_t kUcodeTextSize = 0x1000;
constexpr std::uint32_t kUcodeDataSize = 0x800;
constexpr std::uint32_t kMatrices = 0x100000;
constexpr std::uint32_t kObjects = 0x200000;
constexpr std::uint32_t kFrame = 0x300000;
constexpr int kObjectCount = 150;

enum class Family { F3D, F3DEX2, S2DEX };

using Memory = std::vector<std::uint64_t>;

// Fills a microcode segment with bytes of its own and returns its database row.
Opal::UcodeHashEntry stageSegment(Memory& words, std::uint32_t address, std::uint32_t size, std::uint32_t seed,
                                  const Opal::UcodeRecord* record) {
    // The hash is taken after the fill, so the row matches exactly the bytes detection will find
    // at this address. The size must be a multiple of 4 because whole words are written. Text and
    // data use different seeds, which gives each segment its own contents.
    auto* memory = reinterpret_cast<std::uint8_t*>(words.data());
    std::uint32_t x = seed;
    for (std::uint32_t o = 0; o < size; o += 4) {
        x = x * 1664525u + 1013904223u;
        std::memcpy(memory + address + o, &x, 4);
    }
    return {size, XXH3_64bits(memory + address, size), {record}};
}

// Member order matters here: memory points into words, state takes memory and miRegister, the rows
// hold the address of record, and interpreter is built from the rows. Since the object holds
// pointers into itself, it must stay where it was constructed and not be copied or moved.
struct Frame {
    Memory words = Memory(kMemorySize / 8);
    std::uint8_t* memory = reinterpret_cast<std::uint8_t*>(words.data());
    std::uint32_t miRegister = 0;
    Opal::UcodeRecord record;
    std::vector<Opal::UcodeHashEntry> textRows;
    std::vector<Opal::UcodeHashEntry> dataRows;
    Opal::GraphicsState state{memory, &miRegister, nullptr, kMemorySize};
    Opal::DisplayListInterpreter interpreter;
    // Summed once while the lists are built. The top-level list calls each object list exactly
    // once, so the sum is also the number of commands in one frame.
    std::uint64_t commands = 0;

    // F3D is what detection falls back to, so its frame needs no database rows.
    explicit Frame(Family family)
        : record{"benchmark", family == Family::F3DEX2 ? Opal::GBIFamilyId::F3DEX2 : Opal::GBIFamilyId::S2DEX,
                 family == Family::F3DEX2 ? Opal::kNoNFlag : 0, family == Family::F3DEX2},
          textRows(family == Family::F3D ? std::vector<Opal::UcodeHashEntry>{}
                                         : std::vector{stageSegment(words, kUcodeText, kUcodeTextSize, 1, &record)}),
          dataRows(family == Family::F3D ? std::vector<Opal::UcodeHashEntry>{}
                                         : std::vector{stageSegment(words, kUcodeData, kUcodeDataSize, 2, &record)}),
          interpreter(textRows, dataRows) {
        interpreter.setGraphicsState(&state);
        state.rdp.setRawCommandTable(interpreter.gbiRegistry.rdpTable());
        test::Matrix4 m = test::identity4();
        // Matrix 0 is the projection and matrix i + 1 belongs to object i, hence the extra one.
        // Matrix 10, for example, lies at 0x100000 + 10 * 64 = 0x100280 and translates by (10, 3,
        // -10).
        for (int i = 0; i < kObjectCount + 1; ++i) {
            m[3] = {float(i), float(i % 7), -float(i), 1};
            test::stageFixedMatrix(memory, kMatrices + i * 64, m);
        }
        // The viewport fills the 16 bytes just below the first matrix. Both 3D lists load it from
        // there.
        test::stageViewport(memory, kMatrices - 16, {640, 480, 511, 0}, {640, 480, 511, 0});
        switch (family) {
            case Family::F3D: buildF3D(); break;
            case Family::F3DEX2: buildF3DEX2(); break;
            case Family::S2DEX: buildS2DEX(); break;
        }
    }

    void buildF3D() {
        test::DisplayListBuilder frame(memory, kFrame);
        // From here on, 0x01xxxxxx means kMatrices plus the offset and 0x02xxxxxx means kObjects
        // plus the offset. Object 0's matrix at 0x01000040 thus resolves to 0x100040.
        frame.segment(0, 0).segment(1, kMatrices).segment(2, kObjects);
        frame.setColorImage(0, 2, 320, 0x1000).moveMem(test::kMoveMemViewport, kMatrices - 16);
        frame.matrix(0x01000000, test::kMtxProjection | test::kMtxLoad);
        std::uint32_t object = kObjects;
        for (int i = 0; i < kObjectCount; ++i) {
            test::DisplayListBuilder o(memory, object);
            // The push is undone by the pop at the end of the same list, so the matrix stack is
            // equally deep for every object. The vertex load reads from the start of the object
            // area, so the vertices are the bytes of the lists themselves and change when the
            // lists do.
            o.matrix(0x01000000 + (i + 1) * 64, test::kMtxPush | test::kMtxLoad)
                .setGeometryMode(0x20000)
                .clearGeometryMode(0x10000)
                .setOtherModeH(20, 2, 0x00100000)
                .texture(0, 0, 1, 0x8000, 0x8000)
                .raw(0xFD100000, 0x02000000)
                .moveWord(test::kMoveWordFog, 0, 0x01000080)
                .vertex(0x02000000, 16, 0);
            // The highest index is 7 + 2 = 9, within the 16 vertices loaded above.
            for (int t = 0; t < 8; ++t) o.tri1(t, t + 1, t + 2);
            o.popMatrix().end();
            commands += o.commandCount();
            // The call must be written before object moves on to the end of this list, where the
            // next one starts.
            frame.call(0x02000000 + (object - kObjects));
            object = o.here();
        }
        frame.end();
        commands += frame.commandCount();
    }

    // The same scene in the F3DEX2 layout: push bit inverted, indices times 2.
    void buildF3DEX2() {
        test::DisplayListBuilder frame(memory, kFrame);
        for (std::uint32_t s = 0; s < 3; ++s) {
            frame.raw(0xDB060000 | (s * 4), s == 0 ? 0 : (s == 1 ? kMatrices : kObjects));
        }
        frame.setColorImage(0, 2, 320, 0x1000).raw(0xDC080008, kMatrices - 16);
        frame.raw(0xDA380007, 0x01000000);  // projection, load, no push
        std::uint32_t object = kObjects;
        for (int i = 0; i < kObjectCount; ++i) {
            test::DisplayListBuilder o(memory, object);
            o.raw(0xDA380002, 0x01000000 + (i + 1) * 64)  // modelview, load, push
                .raw(0xD9FFFFFF, 0x20000)
                .raw(0xD9FEFFFF, 0)
                .raw(0xE3000A01, 0x00100000)
                .raw(0xD7000002, 0x80008000)
                .raw(0xFD100000, 0x02000000)
                .raw(0xDB080000, 0x01000080)
                .raw(0x01000000 | (16u << 12) | (16u << 1), 0x02000000);
            // With doubled indices the last triangle, 7-8-9, is encoded as 0x050E1012.
            for (std::uint32_t t = 0; t < 8; ++t) {
                o.raw(0x05000000 | (t * 2 << 16) | ((t + 1) * 2 << 8) | ((t + 2) * 2), 0);
            }
            // The pop amount is in bytes: 64 is one matrix, matching the single push.
            o.raw(0xD8380002, 64).raw(0xDF000000, 0);
            commands += o.commandCount();
            frame.raw(0xDE000000, 0x02000000 + (object - kObjects));
            object = o.here();
        }
        frame.raw(0xDF000000, 0);
        commands += frame.commandCount();
    }

    // Sprites: each loads its own texture record (a new status flag, so every load runs) and
    // draws a 32 x 32 texture rectangle.
    void buildS2DEX() {
        test::DisplayListBuilder frame(memory, kFrame);
        frame.segment(0, 0).segment(2, kObjects).setColorImage(0, 2, 320, 0x1000);
        std::uint32_t object = kObjects;
        for (int i = 0; i < kObjectCount; ++i) {
            // Each sprite takes a 24-byte texture record followed directly by its command list, so
            // the call below must skip the record.
            const std::uint32_t record = object;
            // The flag runs from 1 to 150. It fits a byte and stays distinct only up to 255
            // sprites.
            const auto flag = static_cast<std::uint8_t>(i + 1);
            // A block load of 32 texels' width from 0x380000.
            test::stageBytes(memory, record, {0, 0, 0, 0x33, 0, 0x38, 0, 0, 0, 0, 0, 0x1F, 0, 0x20, 0, 0,
                                              0, 0, 0, flag, 0xFF, 0xFF, 0xFF, 0xFF});
            test::DisplayListBuilder o(memory, record + 24);
            // Coordinates are in quarter pixels, ten sprites to a row. Sprite 37 gets x = 7 * 128
            // = 896 and y = 3 * 64 = 192, which is pixel (224, 48). Rows are 16 pixels apart and
            // rectangles 32 high, so neighbouring rows overlap.
            const std::uint32_t x = static_cast<std::uint32_t>(i % 10) * 128;
            const std::uint32_t y = static_cast<std::uint32_t>(i / 10) * 64;
            // The rectangle takes its texture coordinates and steps from the two commands after
            // it, so these three must stay together and in order.
            o.raw(0xB1000000, 8)
                .raw(0xC1000017, 0x02000000 + (record - kObjects))
                .raw(0xE4000000 | ((x + 128) << 12) | (y + 128), (x << 12) | y)
                .raw(0xB4000000, 0)
                .raw(0xB3000000, 0x04000400)
                .end();
            commands += o.commandCount();
            frame.call(0x02000000 + (record + 24 - kObjects));
            object = o.here();
        }
        frame.end();
        commands += frame.commandCount();
    }

    // Replays the prebuilt lists. The reset comes first so that no RSP state carries over from the
    // previous frame. Loading the microcode and flushing are part of each frame, so their cost is
    // in the measured time.
    void run() {
        state.rsp.reset();
        interpreter.loadUcode(kUcodeText, kUcodeData, true);
        interpreter.runDisplayList(kFrame, reinterpret_cast<const Opal::GfxCommand*>(memory + kFrame));
        state.flush();
    }
};

void runFrames(benchmark::State& s, Frame& frame, Opal::GBIFamilyId family) {
    frame.run();  // detection, outside the measured loop
    // Without this check a failed detection would go unnoticed, and the benchmark would time the
    // lists under another family's command table.
    if (frame.interpreter.currentGBI == nullptr || frame.interpreter.currentGBI->id != family) {
        s.SkipWithError("the frame's microcode was not detected as its family");
        return;
    }
    for (auto _ : s) {
        frame.run();
    }
    const double frames = static_cast<double>(s.iterations());
    s.SetItemsProcessed(static_cast<std::int64_t>(frame.commands) * s.iterations());
    s.counters["commands_per_frame"] = static_cast<double>(frame.commands);
    // Seconds per frame: the inverse of the rate of frames.
    s.counters["frame_time"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameDisplayList(benchmark::State& s) {
    // Static because the library may call this function several times to settle the iteration
    // count. The lists are then built only once, before the timed loop.
    static Frame frame(Family::F3D);
    runFrames(s, frame, Opal::GBIFamilyId::F3D);
}
BENCHMARK(BM_FrameDisplayList)->Unit(benchmark::kMicrosecond);

void BM_F3DEX2FrameDisplayList(benchmark::State& s) {
    static Frame frame(Family::F3DEX2);
    runFrames(s, frame, Opal::GBIFamilyId::F3DEX2);
}
BENCHMARK(BM_F3DEX2FrameDisplayList)->Unit(benchmark::kMicrosecond);

void BM_S2DEXFrameDisplayList(benchmark::State& s) {
    static Frame frame(Family::S2DEX);
    runFrames(s, frame, Opal::GBIFamilyId::S2DEX);
}
BENCHMARK(BM_S2DEXFrameDisplayList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

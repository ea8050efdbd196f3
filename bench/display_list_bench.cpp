// A frame-sized F3D display list through the interpreter on one core: a projection, then objects
// that each load a matrix, change modes, load vertices and draw triangles, called as sub-lists.
// Reports commands per second (items_per_second) and the time per frame (frame_time).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "opal/display_list_interpreter.hpp"
#include "opal/graphics_state.hpp"
#include "support/display_list_builder.hpp"

namespace {

constexpr std::uint32_t kMemorySize = 0x400000;
constexpr std::uint32_t kMatrices = 0x100000;
constexpr std::uint32_t kObjects = 0x200000;
constexpr std::uint32_t kFrame = 0x300000;
constexpr int kObjectCount = 150;

struct Frame {
    std::vector<std::uint64_t> words = std::vector<std::uint64_t>(kMemorySize / 8);
    std::uint8_t* memory = reinterpret_cast<std::uint8_t*>(words.data());
    std::uint32_t miRegister = 0;
    Opal::GraphicsState state{memory, &miRegister, nullptr, kMemorySize};
    Opal::DisplayListInterpreter interpreter;
    std::uint64_t commands = 0;

    Frame() {
        interpreter.setGraphicsState(&state);
        test::Matrix4 m = test::identity4();
        for (int i = 0; i < kObjectCount + 1; ++i) {
            m[3] = {float(i), float(i % 7), -float(i), 1};
            test::stageFixedMatrix(memory, kMatrices + i * 64, m);
        }
        test::stageViewport(memory, kMatrices - 16, {640, 480, 511, 0}, {640, 480, 511, 0});

        test::DisplayListBuilder frame(memory, kFrame);
        frame.segment(0, 0).segment(1, kMatrices).segment(2, kObjects);
        frame.setColorImage(0, 2, 320, 0x1000).moveMem(test::kMoveMemViewport, kMatrices - 16);
        frame.matrix(0x01000000, test::kMtxProjection | test::kMtxLoad);
        std::uint32_t object = kObjects;
        for (int i = 0; i < kObjectCount; ++i) {
            test::DisplayListBuilder o(memory, object);
            o.matrix(0x01000000 + (i + 1) * 64, test::kMtxPush | test::kMtxLoad)
                .setGeometryMode(0x20000)
                .clearGeometryMode(0x10000)
                .setOtherModeH(20, 2, 0x00100000)
                .texture(0, 0, 1, 0x8000, 0x8000)
                .raw(0xFD100000, 0x02000000)
                .moveWord(test::kMoveWordFog, 0, 0x01000080)
                .vertex(0x02000000, 16, 0);
            for (int t = 0; t < 8; ++t) o.tri1(t, t + 1, t + 2);
            o.popMatrix().end();
            commands += o.commandCount();
            frame.call(0x02000000 + (object - kObjects));
            object = o.here();
        }
        frame.end();
        commands += frame.commandCount();
    }

    void run() {
        state.rsp.reset();
        interpreter.loadUcode(0xF0000, 0xF8000, true);
        interpreter.runDisplayList(kFrame, reinterpret_cast<const Opal::GfxCommand*>(memory + kFrame));
    }

};

void BM_FrameDisplayList(benchmark::State& s) {
    static Frame frame;
    frame.run();  // detection, outside the measured loop
    for (auto _ : s) {
        frame.run();
    }
    const double frames = static_cast<double>(s.iterations());
    s.SetItemsProcessed(static_cast<std::int64_t>(frame.commands) * s.iterations());
    s.counters["commands_per_frame"] = static_cast<double>(frame.commands);
    // Seconds per frame: the inverse of the rate of frames.
    s.counters["frame_time"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDisplayList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Game frame matching and the interpolation of one output frame, per game frame, for a
// frame-sized workload: one projection group of 512 draw calls, each over its own moving world
// transform of 24 vertices. The argument is the number of distinct draw-call keys (render state
// and triangle count): 512 for a scene of distinct meshes, 8 for one of many equal ones, whose
// candidates multiply.
#include <benchmark/benchmark.h>

#include <memory>

#include "opal/game_frame_matching.hpp"
#include "opal/transform_interpolation.hpp"

namespace {

using namespace Opal;

constexpr std::uint32_t kDrawCalls = 512;
constexpr std::uint32_t kVerticesPerTransform = 24;

class NullSink final : public BufferUploadSink {
public:
    void submit(const std::vector<BufferUpload>&) override {}
};

void fillWorkload(Workload& workload, float time, std::uint32_t keys) {
    WorkloadDrawData& d = workload.drawData;
    d.clear();
    MatrixGroup moving;
    moving.vert = 1;
    d.matrixGroups.push_back(moving);
    d.viewTransforms.push_back(translationMatrix({0, 0, -time, 1}));
    d.projTransforms.push_back(identityMatrix());
    d.viewProjTransforms.push_back(d.viewTransforms.back());
    d.viewProjGroupIndices.push_back(0);
    workload.framebufferPairs.assign(1, FramebufferPair{});
    workload.framebufferPairCount = 1;
    FramebufferPair& pair = workload.framebufferPairs[0];
    Projection& projection = pair.projections[pair.addProjection(1, kProjectionPerspective)];
    for (std::uint32_t t = 0; t < kDrawCalls; ++t) {
        d.worldVertexStarts.push_back(d.vertexCount());
        d.worldTransforms.push_back(translationMatrix({float(t) + time, 0, 0, 1}));
        d.worldGroupIndices.push_back(1);
        for (std::uint32_t v = 0; v < kVerticesPerTransform; ++v) {
            d.positions.insert(d.positions.end(), {float(v) + time, float(t), 0});
            d.texcoords.insert(d.texcoords.end(), {float(v), 0});
            d.worldIndices.push_back(std::uint16_t(t + 1));
        }
        DrawCall call;
        call.minWorldMatrix = call.maxWorldMatrix = std::uint16_t(t + 1);
        call.triangleCount = kVerticesPerTransform / 3;
        call.otherMode[0] = t % keys;
        projection.addDrawCall(call);
    }
    d.velocities.assign(d.positions.size(), 0.0f);
    d.texcoordVelocities.assign(d.texcoords.size(), 0.0f);
}

void BM_MatchAndInterpolateFrame(benchmark::State& state) {
    std::array<std::unique_ptr<Workload>, 4> storage;
    WorkloadRing ring{};
    for (std::uint32_t i = 0; i < 4; ++i) {
        storage[i] = std::make_unique<Workload>();
        ring[i] = storage[i].get();
        fillWorkload(*ring[i], float(i), std::uint32_t(state.range(0)));
    }
    GameFrame frames[2];
    NullSink sink;
    InterpolationUploader uploader(&sink);
    std::uint32_t slot = 0;
    frames[1].build(ring, &slot, 1);
    for (auto _ : state) {
        GameFrame& current = frames[(slot + 1) & 1];
        const GameFrame& previous = frames[slot & 1];
        slot = (slot + 1) & 3;
        current.build(ring, &slot, 1);
        const MatchResult result = current.matchWithPrevious(ring, previous, sink);
        benchmark::DoNotOptimize(result);
        const InterpolationContext context{ring, current, previous, 0.5f, 0.0f};
        interpolateViewProjTransforms(context);
        interpolateWorldTransforms(context);
        uploader.uploadWorldTransforms(context);
    }
    state.counters["drawCalls"] = kDrawCalls;
}
BENCHMARK(BM_MatchAndInterpolateFrame)->Arg(512)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

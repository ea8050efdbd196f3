// Game frame matching and the interpolation of one output frame, per game frame, for a
// frame-sized workload: one projection group of 512 draw calls, each over its own moving world
// transform of 24 vertices and with one texture tile. The first argument is how the draw calls
// share their keys (render state, triangle count, transform groups): all distinct (a scene of
// distinct meshes), 8 keys of 64 calls, 1 key (one model drawn 512 times) and a few large groups
// (256, 128, 64 and 64 calls); equal keys multiply the candidates of every draw call. The second
// argument is the pairing: 1 the program's indexed pairing, 0 the literal pairing of every
// equal-key combination, its baseline in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

// The key of draw call t under distribution k.
std::uint32_t keyOf(std::uint32_t t, std::int64_t k) {
    switch (k) {
    case 0: return t;
    case 1: return t % 8;
    case 2: return 0;
    default: return t < 256 ? 0 : t < 384 ? 1 : t < 448 ? 2 : 3;
    }
}
const char* const kDistributions[] = {"all distinct", "8 keys", "1 key", "groups of 256, 128, 64, 64"};

void fillWorkload(Workload& workload, float time, std::int64_t distribution) {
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
        call.otherMode[0] = keyOf(t, distribution);
        call.tileIndex = std::uint32_t(d.rdpTiles.size());
        call.tileCount = 1;
        RDPTile tile;
        tile.masks = 32;
        tile.uls = 4.0f * time;
        tile.lrs = tile.uls + 124.0f;
        d.rdpTiles.push_back(tile);
        DrawCallTile hashed;
        hashed.tmemHash = call.otherMode[0];  // one texture per key
        d.drawCallTiles.push_back(hashed);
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
        fillWorkload(*ring[i], float(i), state.range(0));
    }
    GameFrame frames[2];
    for (GameFrame& frame : frames) frame.literalGroupPairing = state.range(1) == 0;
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
    state.counters["draw_calls"] = kDrawCalls;
    state.SetLabel(std::string(kDistributions[state.range(0)]) + (state.range(1) != 0 ? ", indexed" : ", literal (baseline)"));
}
BENCHMARK(BM_MatchAndInterpolateFrame)
    ->ArgNames({"keys", "indexed"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

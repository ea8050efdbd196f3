// The draw-buffer compute passes on lavapipe: a synthetic vertex list through the uploader, the
// processing pass and the modify pass, against a CPU reference of the microcode's vertex work.
#include <cmath>
#include <cstring>

#include "frame_gpu_fixture.hpp"
#include "opal/buffer_uploader.hpp"
#include "opal/pipeline_builders.hpp"
#include "opal/rsp_processing.hpp"
#include "opal/shader_constants.hpp"
#include "opal/shader_library.hpp"

using namespace Opal;
using frame_test::FrameGpuTest;

namespace {

using Vec4 = std::array<float, 4>;

// Multiplies a row vector by a matrix, so a translation sits in the matrix's last row.
Vec4 transform(const Vec4& v, const float4x4& m) {
    Vec4 out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) out[c] += v[r] * m[r][c];
    }
    return out;
}

// Transforms each row of a by b. With row vectors the product applies a first, then b, which is
// why the world matrix is the left operand in the reference.
float4x4 multiply(const float4x4& a, const float4x4& b) {
    float4x4 out{};
    for (int r = 0; r < 4; ++r) out[r] = transform(a[r], b);
    return out;
}

// Scales first, then translates. With the test's world matrix (2, 1, -1, -10), the point (10, 20,
// -30) becomes (21, 39, -70).
float4x4 scaleTranslate(float s, float tx, float ty, float tz) {
    return {{{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {tx, ty, tz, 1}}};
}

// The fog number is one-based and 0 means no fog. The lights used are lightCount entries from
// lightIndex on, the last of them the ambient one. The first three normCol bytes are a colour when
// lightCount is 0 and a signed normal otherwise; the fourth is the alpha of an unfogged vertex.
struct Vertex {
    std::array<float, 3> position, velocity;
    std::array<float, 2> texcoord, texcoordVelocity;
    std::array<std::uint8_t, 4> normCol;
    std::uint16_t fog, lightIndex;
    std::uint8_t lightCount;
};

// The reference of the processing pass for vertices without texture-coordinate generation.
struct Expected {
    // x, y and depth are in screen space, while the fourth component keeps the clip-space w.
    Vec4 position;
    std::array<float, 2> texcoord;
    Vec4 color;
};

// Computes on the CPU what the shader should write for one vertex: step back along the velocity,
// transform to clip space, derive fog and lighting, then divide by w and apply the viewport.
Expected reference(const Vertex& v, const float4x4& world, const float4x4& viewProj, const RSPViewport& viewport,
                   const std::vector<RSPFog>& fogs, const std::vector<RSPLight>& lights, float curWeight) {
    // The weight 1 leaves a vertex in place and smaller weights move it back along its velocity.
    // At 0.5, vertex 1 goes from (-5, 4, -50) with velocity (2, -2, 4) to (-6, 5, -52).
    const float a = 1.0f - curWeight;
    const float4x4 m = multiply(world, viewProj);
    const Vec4 p = {v.position[0] - v.velocity[0] * a, v.position[1] - v.velocity[1] * a,
                    v.position[2] - v.velocity[2] * a, 1.0f};
    const Vec4 c = transform(p, m);
    Expected e;
    float alpha = v.normCol[3] / 255.0f;
    if (v.fog > 0) {
        const RSPFog& fog = fogs[v.fog - 1];
        // Clip z is raised to 0 before the division. Vertex 3 lies behind the eye with z = -72 and
        // w = -70; the plain quotient would be above 1 and give full fog, whereas here it counts
        // as 0 and the negative offset clamps alpha to 0. Vertex 1 has 112 / 114 and clamps to 1.
        alpha = std::clamp((std::max(c[2], 0.0f) / c[3] * fog.mul + fog.offset) / 255.0f, 0.0f, 1.0f);
    }
    e.texcoord = {v.texcoord[0] - v.texcoordVelocity[0] * a, v.texcoord[1] - v.texcoordVelocity[1] * a};
    std::array<float, 3> colour = {v.normCol[0] / 255.0f, v.normCol[1] / 255.0f, v.normCol[2] / 255.0f};
    if (v.lightCount > 0) {
        const std::array<float, 3> n = {std::int8_t(v.normCol[0]) * (1.0f / 127.0f),
                                        std::int8_t(v.normCol[1]) * (1.0f / 127.0f),
                                        std::int8_t(v.normCol[2]) * (1.0f / 127.0f)};
        // The last light starts the sum as the ambient colour and the loop adds the ones before
        // it. Vertex 1 has index 0 and count 1, so the loop is empty; vertices 2 and 3 have index
        // 1 and count 2, so light 2 is ambient and light 1 directional.
        const std::uint32_t last = v.lightIndex + v.lightCount - 1u;
        colour = lights[last].col;
        for (std::uint32_t j = v.lightIndex; j < last; ++j) {
            // Directional lights through a uniformly scaled world: the direction only normalises.
            const std::array<float, 3>& d = lights[j].posDir;
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            const float dot = (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / length;
            // Lights facing away add nothing. Vertex 2's normal matches the light direction, so
            // its sum is (1, 0.75, 2) and is cut to (1, 0.75, 1) below.
            for (int k = 0; k < 3; ++k) colour[k] += lights[j].col[k] * std::max(dot, 0.0f);
        }
        for (float& k : colour) k = std::min(k, 1.0f);
    }
    e.color = {colour[0], colour[1], colour[2], alpha};
    // A zero w is replaced so that the division stays finite, and the replacement is also what the
    // position reports.
    const float w = c[3] == 0.0f ? 1e-6f : c[3];
    // Dividing y by -w flips it, as screen rows grow downwards. Vertex 0 has clip position (31.5,
    // 78, 68, 70) and lands at x = 31.5 / 70 * 160 + 160 = 232.
    e.position = {c[0] / w * viewport.scale[0] + viewport.translate[0], c[1] / -w * viewport.scale[1] + viewport.translate[1],
                  c[2] / w * viewport.scale[2] + viewport.translate[2], w};
    return e;
}

// Each matrix is 16 floats, 64 bytes, copied row by row as it lies in memory.
std::unique_ptr<rhi::RenderBuffer> matrices(rhi::RenderDevice& device, const std::vector<float4x4>& list) {
    auto buffer = device.create_buffer(rhi::BufferDescription::UploadBuffer(list.size() * 64, rhi::BufferFlag::STORAGE));
    std::memcpy(buffer->map(), list.data(), list.size() * 64);
    buffer->unmap();
    return buffer;
}

void expectNear(const float* got, const float* expected, int count, const char* what, std::size_t vertex) {
    for (int k = 0; k < count; ++k) {
        // The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-4 for a
        // colour, about 0.023 for a screen x of 232.
        EXPECT_NEAR(got[k], expected[k], 1e-4f * std::max(1.0f, std::fabs(expected[k])))
            << what << " " << k << " of vertex " << vertex;
    }
}

}  // namespace

TEST_F(FrameGpuTest, ProcessingAndModifyPassesMatchTheCpuReference) {
    // The list position is the vertex number used by the modify words and the checks below. The
    // byte 0x81 is -127 as a signed value, so vertex 3 has a normal along negative x.
    const std::vector<Vertex> vertices = {
        {{10, 20, -30}, {0, 0, 0}, {16, 32}, {0, 0}, {10, 20, 30, 200}, 0, 0, 0},         // unlit, unfogged
        {{-5, 4, -50}, {2, -2, 4}, {64, 8}, {8, 4}, {0, 127, 0, 255}, 1, 0, 1},          // ambient only, fogged
        {{1, -1, -20}, {0, 0, 0}, {0, 0}, {0, 0}, {0, 0, 127, 128}, 0, 1, 2},            // one directional light
        {{3, 3, 40}, {0, 0, 0}, {1, 1}, {0, 0}, {0x81, 0, 0, 0}, 1, 1, 2},               // behind the eye, fogged
    };
    WorkloadDrawData data;
    for (const Vertex& v : vertices) {
        data.positions.insert(data.positions.end(), v.position.begin(), v.position.end());
        data.velocities.insert(data.velocities.end(), v.velocity.begin(), v.velocity.end());
        data.texcoords.insert(data.texcoords.end(), v.texcoord.begin(), v.texcoord.end());
        data.texcoordVelocities.insert(data.texcoordVelocities.end(), v.texcoordVelocity.begin(),
                                       v.texcoordVelocity.end());
        data.normColBytes.insert(data.normColBytes.end(), v.normCol.begin(), v.normCol.end());
        data.viewProjIndices.push_back(0);
        data.worldIndices.push_back(0);
        data.fogIndices.push_back(v.fog);
        data.lightIndices.push_back(v.lightIndex);
        data.lightCounts.push_back(v.lightCount);
        data.lookAtIndices.push_back(0);
    }
    // Maps -1 to 1 onto 0 to 320 across, 0 to 240 down and 0 to 1 in depth.
    data.rspViewports[0].scale = {160.0f, 120.0f, 0.5f};
    data.rspViewports[0].translate = {160.0f, 120.0f, 0.5f};
    data.rspFogs.push_back({12800.0f, -6400.0f});
    RSPLight ambient;
    ambient.col = {0.75f, 0.5f, 1.5f};  // over 1: clamped
    RSPLight directional;
    // The direction has length 2 on purpose of the check: without normalising, vertex 2 would
    // receive twice the light.
    directional.posDir = {0.0f, 0.0f, 2.0f};
    directional.col = {0.25f, 0.25f, 0.5f};
    // Ambient appears twice because a range ends with its ambient light: entry 0 is vertex 1's
    // whole range, entries 1 and 2 are the range of vertices 2 and 3.
    data.rspLights = {ambient, directional, ambient};
    // Each vertex refers to look-at 0, so one entry has to exist even though none generates
    // texture coordinates.
    data.rspLookAts.push_back(RSPLookAt{});
    // Vertex 1 moves to (12.5, -3.25) on screen; vertex 2 takes the depth 0.5.
    data.modifyPos = {(1u << 1), (50u << 16) | std::uint16_t(-13), (2u << 1) | 1u, 0x8000u};
    data.countElements();

    const float4x4 world = scaleTranslate(2.0f, 1.0f, -1.0f, -10.0f);
    // Gives clip z = -z - 2 and w = -z. Points with negative z are in front of the eye; vertex 3
    // ends at world z = 70 and so gets w = -70.
    const float4x4 viewProj = {{{1.5f, 0, 0, 0}, {0, 2.0f, 0, 0}, {0, 0, -1.0f, -1.0f}, {0, 0, -2.0f, 0}}};
    auto viewProjBuffer = matrices(device(), {viewProj});
    auto worldBuffer = matrices(device(), {world});

    frame_test::ProcessingPass pass(device());
    DrawBufferSets& sets = pass.sets;
    TransformOutput &positions = pass.positions, &texcoords = pass.texcoords, &colors = pass.colors;
    const VertexOutputs outputs = pass.outputs();
    // The reference takes only the current weight 0.5. The different previous weight 0.25 would
    // show if the pass used it for these outputs.
    bindProcessing(pass, data, viewProjBuffer.get(), worldBuffer.get(), 0.25f, 0.5f);
    EXPECT_EQ(sets.vertexStart, 0u);
    EXPECT_EQ(sets.vertexCount, 4u);
    EXPECT_EQ(sets.modifyCount, 2u);
    // The offsets stand just past the four vertices: 4 * 16 bytes of positions here, 4 * 8 bytes
    // of texture coordinates on the next line.
    EXPECT_EQ(positions.offset, 64u);
    EXPECT_EQ(texcoords.offset, 32u);
    sets.record(worker(), library(), outputs);
    auto positionsBack = readBack(positions.buffer.get(), 64);
    auto texcoordsBack = readBack(texcoords.buffer.get(), 32);
    auto colorsBack = readBack(colors.buffer.get(), 64);
    submitAfterUploads(pass.uploader);

    const auto p = frame_test::mapped<float>(*positionsBack, 16);
    const auto t = frame_test::mapped<float>(*texcoordsBack, 8);
    const auto c = frame_test::mapped<float>(*colorsBack, 16);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        Expected e = reference(vertices[i], world, viewProj, data.rspViewports[0], data.rspFogs, data.rspLights, 0.5f);
        // The reference doesn't know the modify pass, so its effects are patched in. The packed
        // halves are signed quarter pixels: 50 / 4 = 12.5 and -13 / 4 = -3.25. Depth and w stay as
        // processed.
        if (i == 1) {
            e.position[0] = 12.5f;
            e.position[1] = -3.25f;
        }
        // The low bit of the first modify word selects depth instead of x and y, and the vertex
        // number sits above it. The value word 0x8000 means a depth of 0.5.
        if (i == 2) e.position[2] = 0.5f;
        expectNear(&p[i * 4], e.position.data(), 4, "position", i);
        expectNear(&t[i * 2], e.texcoord.data(), 2, "texcoord", i);
        expectNear(&c[i * 4], e.color.data(), 4, "colour", i);
    }
    EXPECT_FLOAT_EQ(c[1 * 4 + 2], 1.0f);  // the ambient colour clamped

    // The vertex depth test on vertex 0 (depth about 0.986) over the processed screen positions:
    // a nearer background empties the guarded indices into the vertex, a farther one copies them.
    const float depth0 = p[2];
    // The vertex must lie strictly between the two backgrounds, 0.5 and 1.0, or the two dispatches
    // could not give opposite results.
    ASSERT_GT(depth0, 0.5f);
    ASSERT_LT(depth0, 1.0f);
    // None of the indices is 0, so a copied index can't be mistaken for an emptied one.
    std::vector<std::uint32_t> faces = {5, 6, 7};
    auto faceBuffer = device().create_buffer(rhi::BufferDescription::UploadBuffer(12, rhi::BufferFlag::STORAGE));
    std::memcpy(faceBuffer->map(), faces.data(), 12);
    faceBuffer->unmap();
    // Both dispatches go into one list that runs only after the loop. These vectors keep the
    // resources of both rounds alive until then.
    std::vector<std::unique_ptr<rhi::RenderTexture>> backgrounds;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> staging, results;
    std::vector<std::unique_ptr<RSPVertexTestDescriptorSet>> testSets;
    std::vector<std::unique_ptr<rhi::RenderDescriptorSet>> depthSets;
    begin();
    for (const float background : {0.5f, 1.0f}) {
        // A single texel serves as the whole depth background, filled through a 4-byte upload
        // buffer.
        backgrounds.push_back(device().create_texture(rhi::TextureDescription::Texture2D(1, 1, 1, rhi::PixelFormat::R32_FLOAT)));
        staging.push_back(device().create_buffer(rhi::BufferDescription::UploadBuffer(4)));
        std::memcpy(staging.back()->map(), &background, 4);
        staging.back()->unmap();
        const rhi::TextureBarrier toCopy = {backgrounds.back().get(), rhi::TextureLayout::COPY_DEST};
        list().barriers(rhi::BarrierStage::COPY, nullptr, 0, &toCopy, 1);
        list().copy_texture_region(rhi::TextureCopyLocation::Subresource(backgrounds.back().get()),
                                   rhi::TextureCopyLocation::PlacedFootprint(staging.back().get(),
                                                                             rhi::PixelFormat::R32_FLOAT, 1, 1, 1, 1));
        const rhi::TextureBarrier toRead = {backgrounds.back().get(), rhi::TextureLayout::SHADER_READ};
        list().barriers(rhi::BarrierStage::COMPUTE, nullptr, 0, &toRead, 1);
        depthSets.push_back(DescriptorSets::framebufferParameters().create(device()));
        depthSets.back()->set_texture(2, backgrounds.back().get(), rhi::TextureLayout::SHADER_READ);
        results.push_back(device().create_buffer(
            rhi::BufferDescription::DefaultBuffer(12, rhi::BufferFlag::STORAGE | rhi::BufferFlag::UNORDERED_ACCESS)));
        testSets.push_back(std::make_unique<RSPVertexTestDescriptorSet>(&device()));
        // Element sizes of the views: 4 bytes for an index, 16 for a screen position of four
        // floats.
        const rhi::BufferStructuredView four = {4, 0}, sixteen = {16, 0};
        testSets.back()->get()->set_buffer(RSPVertexTestDescriptorSet::screenPos, positions.buffer.get(), 0, &sixteen);
        testSets.back()->get()->set_buffer(RSPVertexTestDescriptorSet::srcFaceIndices, faceBuffer.get(), 0, &four);
        testSets.back()->get()->set_buffer(RSPVertexTestDescriptorSet::dstFaceIndices, results.back().get(), 0, &four);
        const rhi::BufferBarrier toWrite = {results.back().get(), rhi::BufferAccess::WRITE};
        list().barriers(rhi::BarrierStage::COMPUTE, &toWrite, 1, nullptr, 0);
        list().set_pipeline(library().rspVertexTestZPipeline.get());
        list().set_compute_pipeline_layout(library().rspVertexTestZLayout.get());
        const RSPVertexTestZCB constants = {{0.0f, 0.0f}, 0, 0, 0, 3};
        list().set_compute_push_constants(0, &constants);
        list().set_compute_descriptor_set(testSets.back()->get(), 0);
        list().set_compute_descriptor_set(depthSets.back().get(), 1);
        list().dispatch(1, 1, 1);
    }
    auto nearer = readBack(results[0].get(), 12);
    auto farther = readBack(results[1].get(), 12);
    submitAndWait();
    EXPECT_EQ(frame_test::mapped<std::uint32_t>(*nearer, 3), (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_EQ(frame_test::mapped<std::uint32_t>(*farther, 3), faces);

    // A second bind in the frame without new vertices places nothing and dispatches nothing.
    sets.bind(worker(), data, viewProjBuffer.get(), worldBuffer.get(), outputs, 0.25f, 0.5f);
    // The data still holds the four vertices of the first bind, so the start moves to 4 and
    // nothing remains to process.
    EXPECT_EQ(sets.vertexStart, 4u);
    EXPECT_EQ(sets.vertexCount, 0u);
}

// Normals of a rotated, non-uniformly scaled and lit model on lavapipe: the world pass, given the
// matrices the transform interpolation produces, against a CPU reference that carries the
// surface's tangents through the world matrix (independent of any inverse), and the processing
// pass's lighting against the console's rule (light directions moved into model space).
#include <cmath>
#include <cstring>

#include "frame_gpu_fixture.hpp"
#include "opal/pipeline_builders.hpp"
#include "opal/rsp_processing.hpp"
#include "opal/shader_constants.hpp"
#include "opal/transform_interpolation.hpp"

using namespace Opal;
using frame_test::FrameGpuTest;

namespace {

using Vec3 = std::array<float, 3>;

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Divides by the length with no zero check, so v must be non-zero; a zero vector would come out as
// NaN.
Vec3 normalized(const Vec3& v) {
    const float l = std::sqrt(dot(v, v));
    return {v[0] / l, v[1] / l, v[2] / l};
}
// A direction as a row vector through the matrix's upper 3 x 3: d x M.
Vec3 rowTimes(const Vec3& d, const float4x4& m) {
    // Row 3 of the matrix is never read, so a translation has no effect on the result.
    Vec3 out{};
    for (int c = 0; c < 3; ++c) out[c] = d[0] * m[0][c] + d[1] * m[1][c] + d[2] * m[2][c];
    return out;
}

// The world normal of the surface whose model normal is n: two tangents through the world matrix,
// crossed (orientation kept for a positive determinant).
Vec3 referenceWorldNormal(const Vec3& n, const float4x4& world) {
    // The helper axis must not be parallel to n, or t1 would be zero. The x axis serves unless n
    // lies close to it; the 0.9 is scaled by the length because n is not a unit vector. For (127,
    // 0, 0), 127 < 114.3 fails and the y axis is taken.
    const Vec3 helper = std::fabs(n[0]) < 0.9f * std::sqrt(dot(n, n)) ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 t1 = cross(n, helper);
    // With this order, t1 x t2 = n * |t1|^2, so an identity matrix gives back n's own direction;
    // swapping the two would flip the reference normal.
    const Vec3 t2 = cross(n, t1);
    return normalized(cross(rowTimes(t1, world), rowTimes(t2, world)));
}

// 40 degrees about (1, 2, 3) after a scale of (2, 0.5, 3), then a translation.
float4x4 rotatedAndStretched() {
    const Vec3 a = normalized({1, 2, 3});
    const float c = std::cos(0.6981317f), s = std::sin(0.6981317f), t = 1.0f - c;
    // Laid out for row vectors, so it is the transpose of the usual column-vector rotation and
    // matches rowTimes.
    const float rotation[3][3] = {{t * a[0] * a[0] + c, t * a[0] * a[1] + s * a[2], t * a[0] * a[2] - s * a[1]},
                                  {t * a[0] * a[1] - s * a[2], t * a[1] * a[1] + c, t * a[1] * a[2] + s * a[0]},
                                  {t * a[0] * a[2] + s * a[1], t * a[1] * a[2] - s * a[0], t * a[2] * a[2] + c}};
    const float scale[3] = {2.0f, 0.5f, 3.0f};
    float4x4 m{};
    for (int r = 0; r < 3; ++r) {
        // Scaling whole rows applies the scale before the rotation for a row vector. The
        // determinant is 2 * 0.5 * 3 = 3, which is positive as referenceWorldNormal needs.
        for (int k = 0; k < 3; ++k) m[r][k] = scale[r] * rotation[r][k];
    }
    m[3] = {5.0f, -3.0f, 7.0f, 1.0f};
    return m;
}

// A buffer with what is needed to bind it: view is set for formatted buffers, stride for
// structured ones, and bind() tells them apart by whether view is null. The view is declared after
// the buffer, so it is destroyed before it.
struct GpuInput {
    std::unique_ptr<rhi::RenderBuffer> buffer;
    std::unique_ptr<rhi::RenderBufferFormattedView> view;
    std::uint32_t stride = 0;
};

// Fills a host-visible buffer straight away, so data need not outlive the call. View and stride
// stay unset; formatted() and structured() add the one they need.
GpuInput upload(rhi::RenderDevice& device, const void* data, std::size_t bytes, rhi::BufferFlags flags) {
    GpuInput input;
    input.buffer = device.create_buffer(rhi::BufferDescription::UploadBuffer(bytes, flags));
    std::memcpy(input.buffer->map(), data, bytes);
    input.buffer->unmap();
    return input;
}

// The format describes one T, not one vertex: positions go in as three R32_FLOAT elements per
// vertex and normals as four R8_SINT elements.
template <typename T>
GpuInput formatted(rhi::RenderDevice& device, const std::vector<T>& values, rhi::PixelFormat format) {
    GpuInput input = upload(device, values.data(), values.size() * sizeof(T), rhi::BufferFlag::FORMATTED);
    input.view = input.buffer->create_buffer_formatted_view(format);
    return input;
}

template <typename T>
GpuInput structured(rhi::RenderDevice& device, const std::vector<T>& values) {
    GpuInput input = upload(device, values.data(), values.size() * sizeof(T), rhi::BufferFlag::STORAGE);
    input.stride = sizeof(T);
    return input;
}

// The set receives raw pointers, so input must stay alive until the work that uses the set has
// finished.
void bind(rhi::RenderDescriptorSet& set, std::uint32_t index, const GpuInput& input) {
    if (input.view != nullptr) {
        set.set_buffer(index, input.buffer.get(), 0, nullptr, input.view.get());
    } else {
        const rhi::BufferStructuredView view = {input.stride, 0};
        set.set_buffer(index, input.buffer.get(), 0, &view);
    }
}

// Model normals as the vertices carry them (signed bytes; the fourth byte is not read).
const std::vector<std::int8_t> kNormals = {127, 0, 0, 0,  0, 127, 0, 0,   0,  0, 127, 0,
                                           73,  73, 73, 0, -90, 30, 60, 0, 20, -100, 45, 0};
// Must stay equal to kNormals.size() / 4, here 24 / 4; both tests size their vertex lists and
// readbacks from it.
constexpr std::uint32_t kVertexCount = 6;

// Returns the raw byte values, not a unit vector: (20, -100, 45) has length 111.5. Callers
// normalise or divide by 127 as their rule requires.
Vec3 modelNormal(std::uint32_t i) {
    return {float(kNormals[4 * i]), float(kNormals[4 * i + 1]), float(kNormals[4 * i + 2])};
}

}  // namespace

// Runs interpolateWorldTransforms on one matrix, feeds the resulting lists to the world pipeline
// in a single dispatch, and compares the normals it writes with referenceWorldNormal.
TEST_F(FrameGpuTest, WorldPassNormalsOfAStretchedRotatedModelMatchTheCpuReference) {
    const float4x4 world = rotatedAndStretched();
    Workload workload;
    workload.drawData.worldTransforms = {world};
    GameFrame current, previous;
    current.workloads = {0};
    const WorkloadRing ring = {&workload, nullptr, nullptr, nullptr};
    interpolateWorldTransforms({ring, current, previous, 1.0f, 0.0f});
    const auto& lists = workload.drawData.worldInterpolation;
    // Fatal rather than EXPECT, because the buffers below are built from these lists and the zero
    // indices need an entry 0 to refer to.
    ASSERT_EQ(lists[kInverseWorld].size(), 1u);

    const std::vector<float> positions(3 * kVertexCount, 1.0f), velocities(3 * kVertexCount, 0.0f);
    const std::vector<std::uint32_t> indices(kVertexCount, 0);
    // The order is the binding order: element i goes to descriptor i, and the three outputs follow
    // at 7 to 9.
    GpuInput in[7] = {formatted(device(), positions, rhi::PixelFormat::R32_FLOAT),
                      formatted(device(), velocities, rhi::PixelFormat::R32_FLOAT),
                      formatted(device(), kNormals, rhi::PixelFormat::R8_SINT),
                      formatted(device(), indices, rhi::PixelFormat::R32_UINT),
                      structured(device(), lists[kInterpolatedWorld]),
                      structured(device(), lists[kInverseWorld]),
                      structured(device(), lists[kPrevWorld])};
    GpuInput out[3];
    // 16 bytes per vertex is four floats. No view is created, so bind() takes the structured path
    // with this stride.
    for (GpuInput& o : out) {
        o.buffer = device().create_buffer(rhi::BufferDescription::DefaultBuffer(
            kVertexCount * 16, rhi::BufferFlag::STORAGE | rhi::BufferFlag::UNORDERED_ACCESS));
        o.stride = 16;
    }
    auto set = DescriptorSets::rspWorld().create(device());
    for (std::uint32_t i = 0; i < 7; ++i) bind(*set, i, in[i]);
    for (std::uint32_t i = 0; i < 3; ++i) bind(*set, 7 + i, out[i]);
    const RSPWorldCB constants = {0, kVertexCount, 0.0f, 1.0f};
    begin();
    const rhi::BufferBarrier toWrite[3] = {{out[0].buffer.get(), rhi::BufferAccess::WRITE},
                                           {out[1].buffer.get(), rhi::BufferAccess::WRITE},
                                           {out[2].buffer.get(), rhi::BufferAccess::WRITE}};
    list().barriers(rhi::BarrierStage::COMPUTE, toWrite, 3, nullptr, 0);
    list().set_pipeline(library().rspWorldPipeline.get());
    list().set_compute_pipeline_layout(library().rspWorldLayout.get());
    list().set_compute_push_constants(0, &constants);
    list().set_compute_descriptor_set(set.get(), 0);
    // This one group has to cover all six vertices; raising kVertexCount may call for more groups.
    list().dispatch(1, 1, 1);
    // Output 1 holds the normals. The copy is recorded before the submit, and its contents can be
    // mapped only after the wait.
    auto back = readBack(out[1].buffer.get(), kVertexCount * 16);
    submitAndWait();
    const auto normals = frame_test::mapped<std::array<float, 4>>(*back, kVertexCount);

    bool worldMatrixBends = false;
    for (std::uint32_t i = 0; i < kVertexCount; ++i) {
        SCOPED_TRACE(i);
        const Vec3 expected = referenceWorldNormal(modelNormal(i), world);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(normals[i][k], expected[k], 2e-5f);
        EXPECT_FLOAT_EQ(normals[i][3], 1.0f);
        // Proves that the test can tell the right matrix from the wrong one. For (73, 73, 73) the
        // world matrix scales by (2, 0.5, 3) and the correct normal by (1/2, 2, 1/3), so the
        // cosine between them is 3 / (3.64 * 2.09), about 0.39 and far below 0.99.
        worldMatrixBends |= dot(normalized(rowTimes(modelNormal(i), world)), expected) < 0.99f;
    }
    // The axis normals keep their direction under either matrix; the others tell them apart.
    EXPECT_TRUE(worldMatrixBends) << "the world matrix itself would give other normals";
}

// The processing pass lights in model space, as the console's microcode does: each light
// direction d goes through the world matrix from the other side (W x d, normalised) and meets the
// model normal; under a non-uniform scale this is the console's shading, not the world normal's.
TEST_F(FrameGpuTest, ProcessingPassLightsAStretchedRotatedModelAsTheConsoleDoes) {
    const float4x4 world = rotatedAndStretched();
    const float4x4 viewProj = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    WorkloadDrawData data;
    // Every per-vertex list gets its entries in the same pass, so their lengths agree. The zero
    // indices point all vertices at the single matrix, look-at and light range.
    for (std::uint32_t i = 0; i < kVertexCount; ++i) {
        data.positions.insert(data.positions.end(), {0.1f * float(i), 0.0f, 0.5f});
        data.velocities.insert(data.velocities.end(), {0.0f, 0.0f, 0.0f});
        data.texcoords.insert(data.texcoords.end(), {0.0f, 0.0f});
        data.texcoordVelocities.insert(data.texcoordVelocities.end(), {0.0f, 0.0f});
        // The cast keeps the bit pattern of the signed byte: -90 is stored as 166.
        for (int k = 0; k < 3; ++k) data.normColBytes.push_back(std::uint8_t(kNormals[4 * i + k]));
        data.normColBytes.push_back(255);
        data.viewProjIndices.push_back(0);
        data.worldIndices.push_back(0);
        data.fogIndices.push_back(0);
        data.lightIndices.push_back(0);
        // Two lights per vertex, starting at index 0: the directional one and then the ambient
        // one, in the order rspLights is filled below.
        data.lightCounts.push_back(2);
        data.lookAtIndices.push_back(0);
    }
    data.rspViewports[0].scale = {1.0f, 1.0f, 1.0f};
    RSPLight directional;
    directional.posDir = {0.3f, -0.5f, 0.8f};
    directional.col = {0.6f, 0.5f, 0.4f};
    RSPLight ambient;
    ambient.col = {0.1f, 0.2f, 0.05f};
    data.rspLights = {directional, ambient};
    data.rspLookAts.push_back(RSPLookAt{});
    data.countElements();

    // Moves the buffer out of the temporary GpuInput, so the caller owns it and must hold it until
    // the submit has finished.
    auto matrixBuffer = [&](const float4x4& m) {
        return upload(device(), &m, sizeof(m), rhi::BufferFlag::STORAGE).buffer;
    };
    auto viewProjBuffer = matrixBuffer(viewProj);
    auto worldBuffer = matrixBuffer(world);
    frame_test::ProcessingPass pass(device());
    bindProcessing(pass, data, viewProjBuffer.get(), worldBuffer.get(), 0.0f, 1.0f);
    pass.sets.record(worker(), library(), pass.outputs());
    auto colorsBack = readBack(pass.colors.buffer.get(), kVertexCount * 16);
    submitAfterUploads(pass.uploader);
    const auto c = frame_test::mapped<std::array<float, 4>>(*colorsBack, kVertexCount);

    // W x d: the column product, that is d through the transpose.
    Vec3 modelLight{};
    // Takes the dot product with rows of the matrix, where rowTimes would use columns. Normalising
    // comes afterwards, since the scale changes the length.
    for (int r = 0; r < 3; ++r) modelLight[r] = dot({world[r][0], world[r][1], world[r][2]}, directional.posDir);
    modelLight = normalized(modelLight);
    bool differsFromWorldShading = false;
    for (std::uint32_t i = 0; i < kVertexCount; ++i) {
        SCOPED_TRACE(i);
        const Vec3 n = modelNormal(i);
        // The normal is divided by 127 and not normalised, so a short one is lit less: (20, -100,
        // 45) has length 0.88 here. Normals facing away from the light clamp to 0 and keep just
        // the ambient colour.
        const float lambert = std::max(dot({n[0] / 127.0f, n[1] / 127.0f, n[2] / 127.0f}, modelLight), 0.0f);
        for (int k = 0; k < 3; ++k) {
            // With these colours the sum peaks at 0.7 (0.1 + 0.6 in red, 0.2 + 0.5 in green), so
            // the clamp at 1 is not reached.
            EXPECT_NEAR(c[i][k], std::min(ambient.col[k] + directional.col[k] * lambert, 1.0f), 1e-5f);
        }
        const float worldLambert =
            std::max(dot(referenceWorldNormal(n, world), normalized(directional.posDir)), 0.0f);
        // One vertex differing by more than 0.05 is enough; without it, a pass that lit with world
        // normals could also meet the expectations above.
        differsFromWorldShading |= std::fabs(worldLambert - lambert) > 0.05f;
    }
    EXPECT_TRUE(differsFromWorldShading) << "the scale is non-uniform enough to tell the two rules apart";
}

// The RSP vertex programs on lavapipe against CPU references of their arithmetic.
#include "gpu_fixture.hpp"

#include <array>
#include <cmath>

#include "opal/pipeline_builders.hpp"
#include "opal/shader_constants.hpp"

using namespace Opal;

namespace {

using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;
using Mat4 = std::array<float, 16>;  // row by row

// Multiplies a row vector by a row-major matrix, so translation sits in elements 12 to 14 and
// takes effect through v[3]. With the matrix named world in the first test, {1, 2, 3, 1} becomes
// {3, -2, 7, 1}: x is -2 + 5, y is 1 - 3 and z is 6 + 1.
Vec4 rowTimes(const Vec4& v, const Mat4& m) {
    Vec4 out = {0, 0, 0, 0};
    for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 4; i++) out[j] += v[i] * m[i * 4 + j];
    }
    return out;
}

// Uses the upper 3x3 in the opposite order to rowTimes, which is the same as multiplying by its
// transpose, and ignores translation. For a rotation this undoes rowTimes, so a world direction
// lands in model space and can be compared with an untransformed normal. With the first test's
// world matrix, {0, 1, 0} becomes {1, 0, 0}.
Vec3 matTimesDirection(const Mat4& m, const Vec3& d) {
    Vec3 out = {0, 0, 0};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) out[i] += m[i * 4 + j] * d[j];
    }
    return out;
}

float dot3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector comes back unchanged, which avoids a division by zero and the NaN that would
// follow.
Vec3 normalizedIfNotZero(const Vec3& v) {
    const float l = std::sqrt(dot3(v, v));
    return l > 0 ? Vec3{v[0] / l, v[1] / l, v[2] / l} : v;
}

// Two groups of three floats, each padded to 16 bytes. The structs here are uploaded byte for byte
// with sizeof as the stride, so a changed field order or padding would shift what the shader
// reads.
struct RSPViewport {
    float scale[3], scalePadding, translate[3], translatePadding;
};
struct RSPFog {
    float mul, offset;
};
// The three integers fill the fourth slot beside each float triple, for 48 bytes in all. A kc of 0
// marks a directional light, whose posDir is a direction; with another kc, posDir is a position
// and kc, kl and kq shape the attenuation.
struct RSPLight {
    float posDir[3];
    uint32_t kc;
    float col[3];
    uint32_t kl;
    float colc[3];
    uint32_t kq;
};
struct RSPLookAt {
    float x[3], xPadding, y[3], yPadding;
};

// Wraps the steps the tests share: put a vector into a shader-visible buffer, bind it in the
// matching way, and record a compute dispatch. The Inputs own their buffers, so a test keeps them
// alive until submitAndWait returns.
class RspShadersTest : public opal_test::GpuTest {
protected:
    // A shader input in upload memory: a formatted buffer with its view, or a structured buffer.
    struct Input {
        std::unique_ptr<rhi::RenderBuffer> buffer;
        // Null for a structured buffer, which is how bind tells the two kinds apart. Declared
        // after the buffer, so it is destroyed before the buffer it views.
        std::unique_ptr<rhi::RenderBufferFormattedView> view;
        uint32_t stride = 0;
    };

    // The format has to describe one T, such as R8_SINT for int8_t, because vectors are stored as
    // flat components: five positions are fifteen floats.
    template <typename T>
    Input formatted(const std::vector<T>& values, rhi::PixelFormat format) {
        Input input;
        input.buffer = inputBuffer(values.data(), values.size() * sizeof(T), rhi::BufferFlag::FORMATTED);
        input.view = input.buffer->create_buffer_formatted_view(format);
        return input;
    }

    // The values are also the starting contents of a writable buffer, so a test can hand in data
    // to be changed in place or a pattern that reveals stray writes.
    template <typename T>
    Input structured(const std::vector<T>& values, bool writable = false) {
        Input input;
        const rhi::BufferFlags flags = rhi::BufferFlag::STORAGE | (writable ? rhi::BufferFlag::UNORDERED_ACCESS : 0u);
        input.buffer = inputBuffer(values.data(), values.size() * sizeof(T), flags);
        input.stride = sizeof(T);
        return input;
    }

    static void bind(rhi::RenderDescriptorSet& set, uint32_t index, const Input& input) {
        if (input.view != nullptr) {
            set.set_buffer(index, input.buffer.get(), 0, nullptr, input.view.get());
        } else {
            const rhi::BufferStructuredView view = {input.stride, 0};
            set.set_buffer(index, input.buffer.get(), 0, &view);
        }
    }

    // Records into the list opened by begin; nothing runs until submitAndWait. The position of a
    // descriptor set in the list is the index it is bound at, so the order must follow the
    // pipeline layout.
    void dispatch(const rhi::RenderPipeline* pipeline, const rhi::RenderPipelineLayout* layout, const void* constants,
                  std::initializer_list<rhi::RenderDescriptorSet*> sets, uint32_t groups) {
        list().set_pipeline(pipeline);
        list().set_compute_pipeline_layout(layout);
        list().set_compute_push_constants(0, constants);
        uint32_t index = 0;
        for (rhi::RenderDescriptorSet* set : sets) list().set_compute_descriptor_set(set, index++);
        list().dispatch(groups, 1, 1);
    }
};

// The tolerance is absolute up to a magnitude of 1 and relative above it: an expected 0.01 allows
// 0.0001, an expected 500 allows 0.05.
void expectNear(const float* actual, const float* expected, int count, const std::string& what) {
    for (int k = 0; k < count; k++) {
        EXPECT_NEAR(actual[k], expected[k], 1e-4f * std::max(1.0f, std::fabs(expected[k]))) << what << "[" << k << "]";
    }
}

}  // namespace

// Runs five vertices through one dispatch, then works out position, texture coordinates and colour
// for each on the CPU and compares. The vertices differ in their index tables, so that together
// they reach each branch of the reference below.
TEST_F(RspShadersTest, ProcessTransformsFogsMapsAndLightsEveryVertex) {
    // Vertex 0: unlit, unfogged; 1: fog, ambient only (clamped); 2: a directional light with linear
    // texture generation; 3: a point light with texture generation; 4: a clip w of 0.
    const uint32_t n = 5;
    std::vector<float> pos = {1, 2, 3, -4, 0.5f, 2, 0.25f, -1, 7, 10, 20, -30, 1, 1, 1};
    std::vector<float> vel = {0.5f, 0, 0, 0, 1, 0, 0, 0, 2, 1, 1, 1, 0, 0, 0};
    std::vector<float> tc = {32, 64, 100, 200, 1024, 2048, 512, 256, 0, 0};
    std::vector<float> tcVel = {2, 4, 8, 16, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> col = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 1, 2, 3, 4};
    std::vector<int8_t> norm = {0, 127, 0, 0, 127, 0, 0, 0, 90, 90, 0, 0, 100, -30, 50, 0, 0, 0, 127, 0};
    std::vector<uint32_t> viewProjIndices = {0, 0, 0, 0, 1};
    std::vector<uint32_t> worldIndices = {0, 1, 1, 0, 0};
    // One-based: 0 means no fog and 1 selects fogs[0].
    std::vector<uint32_t> fogIndices = {0, 1, 0, 1, 0};
    // First light of the vertex's run; the matching count includes the ambient light, which comes
    // last. Vertex 3 starts at 3 with a count of 2, so lights[3] is its point light and lights[4]
    // its ambient.
    std::vector<uint32_t> lightIndices = {0, 0, 1, 3, 0};
    std::vector<uint32_t> lightCounts = {0, 1, 2, 2, 0};
    // Bit 0 turns texture generation on, bit 1 picks the arccosine mapping, and the bits above
    // index lookAts. Vertex 2 holds 3, entry 0 with arccosine; vertex 3 holds 5, entry 1 without
    // it.
    std::vector<uint32_t> lookAtIndices = {0, 0, 3 | (0 << 2), 1 | (1 << 2), 0};
    // Chosen by the view-projection index, so there is one viewport for each matrix in viewProj.
    std::vector<RSPViewport> viewports = {{{160, -120, 511}, 0, {160, 120, 512}, 0}, {{2, 2, 2}, 0, {1, 1, 1}, 0}};
    std::vector<RSPFog> fogs = {{600.0f, -100.0f}};
    std::vector<RSPLight> lights = {
        {{0, 0, 0}, 0, {1.5f, 2.0f, 0.5f}, 0, {0, 0, 0}, 0},        // ambient of vertex 1 (clamped)
        {{0, 1, 0}, 0, {0.5f, 0.25f, 0.125f}, 0, {0, 0, 0}, 0},    // directional
        {{0.1f, 0.1f, 0.1f}, 0, {0.2f, 0.2f, 0.2f}, 0, {0, 0, 0}, 0},  // ambient of vertex 2
        {{40, 10, -20}, 8, {0.9f, 0.8f, 0.7f}, 20, {0, 0, 0}, 3},  // point
        {{0.05f, 0.05f, 0.05f}, 0, {0.1f, 0.0f, 0.3f}, 0, {0, 0, 0}, 0},  // ambient of vertex 3
    };
    // The second entry has axes of length 2 and 3, so a shader that skipped normalizing them would
    // give different coordinates.
    std::vector<RSPLookAt> lookAts = {{{1, 0, 0}, 0, {0, 1, 0}, 0}, {{0, 0, 2}, 0, {0, 3, 0}, 0}};
    const Mat4 identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Clip w comes out as -z, so a point at z = -30 has w = 30.
    const Mat4 projection = {1.2f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, -1.01f, -1, 0, 0, -2, 0};
    const Mat4 flat = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};  // w = 0 for every point
    // A quarter turn about z, a doubling of z and a translation, which makes a swapped
    // multiplication order show in the results.
    const Mat4 world = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 5, -3, 1, 1};
    std::vector<Mat4> viewProj = {projection, flat};
    std::vector<Mat4> worlds = {identity, world};
    const RSPProcessCB cb = {0, n, 0.25f, 0.75f};

    // Array order is binding order: these take slots 0 to 11, the records 12 to 17 and the outputs
    // 18 to 20.
    Input in[12] = {formatted(pos, rhi::PixelFormat::R32_FLOAT),          formatted(vel, rhi::PixelFormat::R32_FLOAT),
                    formatted(tc, rhi::PixelFormat::R32_FLOAT),           formatted(tcVel, rhi::PixelFormat::R32_FLOAT),
                    formatted(col, rhi::PixelFormat::R8_UINT),            formatted(norm, rhi::PixelFormat::R8_SINT),
                    formatted(viewProjIndices, rhi::PixelFormat::R32_UINT), formatted(worldIndices, rhi::PixelFormat::R32_UINT),
                    formatted(fogIndices, rhi::PixelFormat::R32_UINT),    formatted(lightIndices, rhi::PixelFormat::R32_UINT),
                    formatted(lightCounts, rhi::PixelFormat::R32_UINT),   formatted(lookAtIndices, rhi::PixelFormat::R32_UINT)};
    Input records[6] = {structured(viewports), structured(fogs),     structured(lights),
                        structured(lookAts),   structured(viewProj), structured(worlds)};
    // The outputs start as zeros, so a vertex the shader skipped would fail the comparison on its
    // nonzero components.
    Input outputs[3] = {structured(std::vector<Vec4>(n), true), structured(std::vector<std::array<float, 2>>(n), true),
                        structured(std::vector<Vec4>(n), true)};
    auto set = DescriptorSets::rspProcess().create(device());
    for (uint32_t i = 0; i < 12; i++) bind(*set, i, in[i]);
    for (uint32_t i = 0; i < 6; i++) bind(*set, 12 + i, records[i]);
    for (uint32_t i = 0; i < 3; i++) bind(*set, 18 + i, outputs[i]);
    begin();
    dispatch(library().rspProcessPipeline.get(), library().rspProcessLayout.get(), &cb, {set.get()}, 1);
    auto posBack = readBack(outputs[0].buffer.get(), n * 16);
    auto tcBack = readBack(outputs[1].buffer.get(), n * 8);
    auto colBack = readBack(outputs[2].buffer.get(), n * 16);
    submitAndWait();
    const auto dstPos = opal_test::mapped<Vec4>(*posBack, n);
    const auto dstTc = opal_test::mapped<std::array<float, 2>>(*tcBack, n);
    const auto dstCol = opal_test::mapped<Vec4>(*colBack, n);

    for (uint32_t i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        const Mat4& VP = viewProj[viewProjIndices[i]];
        const Mat4& W = worlds[worldIndices[i]];
        const Vec3 nrm = {norm[4 * i] / 127.0f, norm[4 * i + 1] / 127.0f, norm[4 * i + 2] / 127.0f};
        const Vec3 p = {pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]};
        // The share of the velocity to take back: a current weight of 1 leaves the vertex where it
        // is, and 0 moves it back by the whole velocity.
        const float k = 1.0f - cb.curFrameWeight;
        Vec4 c = rowTimes(rowTimes({p[0] - vel[3 * i] * k, p[1] - vel[3 * i + 1] * k, p[2] - vel[3 * i + 2] * k, 1}, W), VP);
        float alpha = col[4 * i + 3] / 255.0f;
        if (fogIndices[i] > 0) {
            const RSPFog& f = fogs[fogIndices[i] - 1];
            // Negative z is raised to 0 before the division. Vertex 1 has z = -7.05, so it gets (0
            // - 100) / 255, clamped to alpha 0; vertex 3 has z / w of about 0.94, which gives
            // about 466 / 255, clamped to 1.
            alpha = std::clamp((std::max(c[2], 0.0f) / c[3] * f.mul + f.offset) / 255.0f, 0.0f, 1.0f);
        }
        std::array<float, 2> t;
        const uint32_t L = lookAtIndices[i];
        if ((L & 1) == 0) {
            t = {tc[2 * i] - tcVel[2 * i] * k, tc[2 * i + 1] - tcVel[2 * i + 1] * k};
        } else {
            const RSPLookAt& a = lookAts[L >> 2];
            // The axes are brought into model space instead of moving the normal to world space,
            // so nrm is used as stored, apart from the division by 127.
            const Vec3 X = normalizedIfNotZero(matTimesDirection(W, {a.x[0], a.x[1], a.x[2]}));
            const Vec3 Y = normalizedIfNotZero(matTimesDirection(W, {a.y[0], a.y[1], a.y[2]}));
            // Rounding can push the dot product of unit vectors slightly past 1, where acos would
            // return NaN.
            const float s = std::clamp(dot3(nrm, X), -1.0f, 1.0f), u = std::clamp(dot3(nrm, Y), -1.0f, 1.0f);
            // Both mappings run from 0 to 1024 and give 512 when normal and axis are
            // perpendicular; they differ in the curve between.
            const std::array<float, 2> g = (L & 2) ? std::array<float, 2>{std::acos(-s) * 325.9493f, std::acos(-u) * 325.9493f}
                                                   : std::array<float, 2>{(s + 1) * 512, (u + 1) * 512};
            // Here the vertex's own coordinates act as a scale: 1024 / 65536 * 512 gives 8. Their
            // velocity plays no part in this branch.
            t = {tc[2 * i] / 65536.0f * g[0], tc[2 * i + 1] / 65536.0f * g[1]};
        }
        Vec3 rgb;
        const uint32_t k0 = lightIndices[i], N = lightCounts[i];
        if (N == 0) {
            rgb = {col[4 * i] / 255.0f, col[4 * i + 1] / 255.0f, col[4 * i + 2] / 255.0f};
        } else {
            // The sum starts from the last light of the run, and the loop stops before it. Vertex
            // 1 has a count of 1, so the loop body never runs and just this colour remains.
            const RSPLight& ambient = lights[k0 + N - 1];
            Vec3 acc = {ambient.col[0], ambient.col[1], ambient.col[2]};
            for (uint32_t l = k0; l + 1 < k0 + N; l++) {
                const RSPLight& light = lights[l];
                if (light.kc == 0) {
                    // For vertex 2 the direction {0, 1, 0} turns into {1, 0, 0}; its dot product
                    // with the normal is 90 / 127, so red is 0.2 + 0.5 * 0.709, about 0.554.
                    const Vec3 d = normalizedIfNotZero(matTimesDirection(W, {light.posDir[0], light.posDir[1], light.posDir[2]}));
                    for (int ch = 0; ch < 3; ch++) acc[ch] += light.col[ch] * std::max(dot3(nrm, d), 0.0f);
                } else {
                    // Point lights use the position without the velocity step that the clip
                    // position gets.
                    const Vec4 q = rowTimes({p[0], p[1], p[2], 1}, W);
                    Vec3 e = {light.posDir[0] - q[0], light.posDir[1] - q[1], light.posDir[2] - q[2]};
                    // The z difference counts twice in the length, so e is generally not a unit
                    // vector after the division. For vertex 3, e is {30, -10, 10} and r is the
                    // square root of 900 + 100 + 200, about 34.64.
                    const float r = std::sqrt(e[0] * e[0] + e[1] * e[1] + 2 * e[2] * e[2]);
                    if (r > 0) e = {e[0] / r, e[1] / r, e[2] / r};
                    // The offset was taken in world space, so it is turned back into model space
                    // before it meets the normal.
                    const Vec3 d = matTimesDirection(W, e);
                    const float intensity = std::clamp(4 * dot3(nrm, d), 0.0f, 1.0f);
                    // For vertex 3 this is 0.5 + 8 / 16 + 0.0211 + 0.0069, about 1.028, which
                    // gives an attenuation of about 0.973.
                    const float denominator = 0.5f + light.kc / 16.0f + light.kl * r / 32768.0f + light.kq * r * r / 524288.0f;
                    const float x = 1.0f / denominator, y = 1.0000009536743164f;
                    // The remainder of x divided by y. Since y is just above 1, an x of exactly 1
                    // stays 1 instead of wrapping to 0, while a larger x wraps: 1.5 becomes about
                    // 0.5.
                    const float attenuation = x - y * std::trunc(x / y);
                    for (int ch = 0; ch < 3; ch++) acc[ch] += light.col[ch] * intensity * attenuation;
                }
            }
            rgb = {std::min(acc[0], 1.0f), std::min(acc[1], 1.0f), std::min(acc[2], 1.0f)};
        }
        // Replaced after the fog step, which divides by the original w; vertex 4 has no fog, so it
        // never divides by 0 there. Its x becomes 1 / 0.000001 * 2 + 1, about 2000001, which is
        // large but finite.
        if (c[3] == 0) c[3] = 0.000001f;
        const RSPViewport& v = viewports[viewProjIndices[i]];
        // Dividing y by -w flips the vertical axis before the viewport scale, and w itself is
        // passed through as the fourth component.
        const float screen[4] = {c[0] / c[3] * v.scale[0] + v.translate[0], c[1] / -c[3] * v.scale[1] + v.translate[1],
                                 c[2] / c[3] * v.scale[2] + v.translate[2], c[3]};
        expectNear(dstPos[i].data(), screen, 4, "dstPos");
        expectNear(dstTc[i].data(), t.data(), 2, "dstTc");
        const float colour[4] = {rgb[0], rgb[1], rgb[2], alpha};
        expectNear(dstCol[i].data(), colour, 4, "dstCol");
    }
    // These last checks use fixed expectations, so they hold independently of the CPU reference
    // above.
    EXPECT_TRUE(std::isfinite(dstPos[4][0]) && std::isfinite(dstPos[4][1])) << "a clip w of 0 stays finite";
    EXPECT_FLOAT_EQ(dstCol[1][0], 1.0f) << "ambient only, clamped to 1";
    EXPECT_FLOAT_EQ(dstCol[0][3], 40 / 255.0f) << "without fog the vertex keeps its alpha";
}

// The dispatch edits the screen positions in place, so the buffer that is bound as the target is
// also the one read back.
TEST_F(RspShadersTest, ModifyChangesOnlyTheNamedComponents) {
    std::vector<Vec4> screen = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // Vertex 1: z = 65536 / 65536; vertex 2: x, y from 0xFFFC0008 (-1, 2); vertex 0: z = 0.5.
    std::vector<uint32_t> modifications = {(1u << 1) | 1, 65536, (2u << 1), 0xFFFC0008u, 1, 0x8000};
    const RSPModifyCB cb = {3};
    Input source = formatted(modifications, rhi::PixelFormat::R32_UINT);
    Input target = structured(screen, true);
    auto set = DescriptorSets::rspModify().create(device());
    bind(*set, 0, source);
    bind(*set, 1, target);
    begin();
    dispatch(library().rspModifyPipeline.get(), library().rspModifyLayout.get(), &cb, {set.get()}, 1);
    auto back = readBack(target.buffer.get(), 3 * 16);
    submitAndWait();
    const auto result = opal_test::mapped<Vec4>(*back, 3);
    // Exact comparison works because these values have exact float forms, and the components not
    // named must come through unchanged.
    EXPECT_EQ(result[0], (Vec4{1, 2, 0.5f, 4}));
    EXPECT_EQ(result[1], (Vec4{5, 6, 1.0f, 8}));
    EXPECT_EQ(result[2], (Vec4{-1.0f, 2.0f, 11, 12}));
}

// Checks three outputs of one dispatch: the position under the current matrix, the normal under
// the inverse transpose, and the movement since the previous frame's matrix.
TEST_F(RspShadersTest, WorldPlacesNormalsAndVelocities) {
    const uint32_t n = 3;
    std::vector<float> pos = {1, 2, 3, -1, 0, 4, 0, 0, 0};
    std::vector<float> vel = {1, 0, 0, 0, 2, 0, 0, 0, 0};
    std::vector<int8_t> norm = {0, 0, 0, 0, 10, 20, -30, 0, 0, 127, 0, 0};
    std::vector<uint32_t> indices = {0, 1, 1};
    const Mat4 a = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    const Mat4 b = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    // The upper 3x3 of b is a quarter turn scaled by 2, so its inverse transpose is the same turn
    // scaled by 0.5.
    const Mat4 bInvT = {0, 0.5f, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    // Equal to b but without the translation, so vertex 2, which sits at the origin with no
    // velocity of its own, still gets the velocity {1, 1, 1, 0}.
    const Mat4 prevB = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    std::vector<Mat4> worldMats = {a, b}, invT = {a, bInvT}, prev = {a, prevB};
    const RSPWorldCB cb = {0, n, 0.5f, 1.0f};
    Input in[7] = {formatted(pos, rhi::PixelFormat::R32_FLOAT), formatted(vel, rhi::PixelFormat::R32_FLOAT),
                   formatted(norm, rhi::PixelFormat::R8_SINT),  formatted(indices, rhi::PixelFormat::R32_UINT),
                   structured(worldMats), structured(invT), structured(prev)};
    Input out[3] = {structured(std::vector<Vec4>(n), true), structured(std::vector<Vec4>(n), true),
                    structured(std::vector<Vec4>(n), true)};
    auto set = DescriptorSets::rspWorld().create(device());
    for (uint32_t i = 0; i < 7; i++) bind(*set, i, in[i]);
    for (uint32_t i = 0; i < 3; i++) bind(*set, 7 + i, out[i]);
    begin();
    dispatch(library().rspWorldPipeline.get(), library().rspWorldLayout.get(), &cb, {set.get()}, 1);
    auto posBack = readBack(out[0].buffer.get(), n * 16);
    auto normBack = readBack(out[1].buffer.get(), n * 16);
    auto velBack = readBack(out[2].buffer.get(), n * 16);
    submitAndWait();
    const auto dstPos = opal_test::mapped<Vec4>(*posBack, n);
    const auto dstNorm = opal_test::mapped<Vec4>(*normBack, n);
    const auto dstVel = opal_test::mapped<Vec4>(*velBack, n);
    for (uint32_t i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        const Mat4& M = worldMats[indices[i]];
        const Vec3 p = {pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]};
        const Vec3 v = {vel[3 * i], vel[3 * i + 1], vel[3 * i + 2]};
        const Vec4 position = rowTimes({p[0] - v[0] * (1 - cb.curFrameWeight), p[1] - v[1] * (1 - cb.curFrameWeight),
                                        p[2] - v[2] * (1 - cb.curFrameWeight), 1}, M);
        expectNear(dstPos[i].data(), position.data(), 4, "dstPos");
        // Not divided by 127 here, because the result is normalized after the transform and the
        // scale drops out.
        const Vec3 nv = {float(norm[4 * i]), float(norm[4 * i + 1]), float(norm[4 * i + 2])};
        Vec4 normal = {0, 0, 0, 1};
        if (nv[0] != 0 || nv[1] != 0 || nv[2] != 0) {
            // The w of 0 keeps the translation in the matrix away from the normal. For vertex 2,
            // {0, 127, 0} becomes {-63.5, 0, 0} and then {-1, 0, 0}.
            const Vec4 t = rowTimes({nv[0], nv[1], nv[2], 0}, invT[indices[i]]);
            const Vec3 nn = normalizedIfNotZero({t[0], t[1], t[2]});
            normal = {nn[0], nn[1], nn[2], 1};
        }
        expectNear(dstNorm[i].data(), normal.data(), 4, "dstNorm");
        // The earlier position uses its own weight and the previous matrix, so velocity combines
        // the vertex's movement with that of its matrix.
        const Vec4 before = rowTimes({p[0] - v[0] * (1 - cb.prevFrameWeight), p[1] - v[1] * (1 - cb.prevFrameWeight),
                                      p[2] - v[2] * (1 - cb.prevFrameWeight), 1}, prev[indices[i]]);
        const Vec4 velocity = {position[0] - before[0], position[1] - before[1], position[2] - before[2],
                               position[3] - before[3]};
        expectNear(dstVel[i].data(), velocity.data(), 4, "dstVel");
    }
    EXPECT_EQ(dstNorm[0], (Vec4{0, 0, 0, 1})) << "a zero normal";
}

// Nine separate corners form three triangles, and the expected normals come from comparing each
// corner with the corners of all three, limited to those of its own colour.
TEST_F(RspShadersTest, SmoothNormalsAverageCoincidentCornersOfOneColour) {
    // Two triangles folded along the edge (0,0,0)-(1,0,0); their shared corners are separate
    // vertices at the same places. A third triangle of another colour touches the edge too.
    std::vector<Vec4> positions = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1},  {0, 0, 0, 1}, {0, 0, 1, 1},
                                   {1, 0, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}};
    std::vector<uint32_t> colours = {7, 7, 7, 7, 7, 7, 9, 9, 9};
    // The 99 lies outside the nine positions, so a shader that ignored the start offset would pick
    // up a wrong corner.
    std::vector<uint32_t> faces = {99, 0, 1, 2, 3, 4, 5, 6, 7, 8};  // the range starts at 1
    const RSPSmoothNormalCB cb = {1, 9};
    Input in[3] = {structured(positions), structured(colours), structured(faces)};
    Input out = structured(std::vector<Vec4>(9), true);
    auto set = DescriptorSets::rspSmoothNormal().create(device());
    for (uint32_t i = 0; i < 3; i++) bind(*set, i, in[i]);
    bind(*set, 3, out);
    begin();
    dispatch(library().rspSmoothNormalPipeline.get(), library().rspSmoothNormalLayout.get(), &cb, {set.get()}, 1);
    auto back = readBack(out.buffer.get(), 9 * 16);
    submitAndWait();
    const auto normals = opal_test::mapped<Vec4>(*back, 9);
    // Face normals: triangle 0 (0,0,1), triangle 1 (0,-1,0)... computed as the shader's rule.
    auto faceNormal = [&](uint32_t t) {
        const Vec4& p0 = positions[faces[1 + 3 * t]];
        const Vec4& p1 = positions[faces[2 + 3 * t]];
        const Vec4& p2 = positions[faces[3 + 3 * t]];
        const Vec3 e1 = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, e2 = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        return normalizedIfNotZero({e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]});
    };
    for (uint32_t v = 0; v < 9; v++) {
        Vec3 sum = {0, 0, 0};
        for (uint32_t t = 0; t < 3; t++) {
            for (uint32_t q = 0; q < 3; q++) {
                const uint32_t Q = faces[1 + 3 * t + q];
                const float dx = positions[Q][0] - positions[v][0], dy = positions[Q][1] - positions[v][1],
                            dz = positions[Q][2] - positions[v][2];
                // A corner matches up to and including distance 1, and a face is added once for
                // each matching corner. Vertex 2 at (0, 1, 0) matches corners 0 and 2 of triangle
                // 0 and corner 3 of triangle 1, so the sum is {0, 1, 2} and the normal about {0,
                // 0.447, 0.894}.
                if (dx * dx + dy * dy + dz * dz <= 1 && colours[Q] == colours[v]) {
                    const Vec3 f = faceNormal(t);
                    for (int k = 0; k < 3; k++) sum[k] += f[k];
                }
            }
        }
        const Vec3 expected3 = normalizedIfNotZero(sum);
        const float expected[4] = {expected3[0], expected3[1], expected3[2], 1};
        expectNear(normals[v].data(), expected, 4, "vertex " + std::to_string(v));
    }
}

// Two dispatches share one depth texture and index source: one vertex lies behind the stored
// depth, the other in front of it.
TEST_F(RspShadersTest, VertexTestCollapsesTrianglesBehindTheBackground) {
    std::vector<Vec4> screen = {{1.5f, 1.5f, 0.5f, 1}, {3.2f, 0.7f, 0.1f, 1}};
    std::vector<uint32_t> source = {9, 10, 11, 12, 13, 14};
    const std::vector<float> depth = {0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.3f, 0.9f, 0.05f,
                                      0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f};
    auto depthTexture = texture2D(4, 4, rhi::PixelFormat::R32_FLOAT);
    Input screenInput = structured(screen), sourceInput = structured(source);
    // The fill pattern appears in none of the source indices, so any element written outside the
    // requested range is noticed.
    Input destination[2] = {structured(std::vector<uint32_t>(8, 0xAAAAAAAAu), true),
                            structured(std::vector<uint32_t>(8, 0xAAAAAAAAu), true)};
    auto parameters = DescriptorSets::framebufferParameters().create(device());
    begin();
    upload(depthTexture.get(), depth.data(), 4, 4, rhi::PixelFormat::R32_FLOAT, 4);
    parameters->set_texture(2, depthTexture.get(), rhi::TextureLayout::SHADER_READ);
    // Holds the descriptor sets until the end of the test, since the recorded dispatches use them
    // when the list is submitted.
    std::vector<std::unique_ptr<rhi::RenderDescriptorSet>> sets;
    // Vertex 0 at pixel (1, 1) (scale 1): depth 0.3 <= 0.5, so it collapses; vertex 1 at pixel
    // (1, 0) with scale 0.5: depth 0.9 > 0.1, so the indices are copied.
    const RSPVertexTestZCB cases[2] = {{{1, 1}, 0, 1, 2, 4}, {{0.5f, 1}, 1, 0, 1, 3}};
    for (int c = 0; c < 2; c++) {
        sets.push_back(DescriptorSets::rspVertexTest().create(device()));
        bind(*sets.back(), 0, screenInput);
        bind(*sets.back(), 1, sourceInput);
        bind(*sets.back(), 2, destination[c]);
        dispatch(library().rspVertexTestZPipeline.get(), library().rspVertexTestZLayout.get(), &cases[c],
                 {sets.back().get(), parameters.get()}, 1);
    }
    auto back0 = readBack(destination[0].buffer.get(), 32);
    auto back1 = readBack(destination[1].buffer.get(), 32);
    submitAndWait();
    const uint32_t u = 0xAAAAAAAAu;
    // Collapsing writes index 0 over the whole range, here elements 2 to 5, so the triangles lose
    // their area; the elements around it keep the pattern.
    EXPECT_EQ(opal_test::mapped<uint32_t>(*back0, 8), (std::vector<uint32_t>{u, u, 0, 0, 0, 0, u, u}));
    EXPECT_EQ(opal_test::mapped<uint32_t>(*back1, 8), (std::vector<uint32_t>{u, 9, 10, 11, u, u, u, u}));
}

#pragma once

// The framebuffer renderer: turns the draw calls of a workload's framebuffer pairs into prepared
// draw commands (one pass per pair), uploads the frame's own buffers, opens the frame's passes
// (upload copies, vertex processing, world pass) and replays each pass into the worker's list.
//
// Calling order per frame (one thread, the owner's recording thread: "Opal Workload" for the
// workload queue's renderer): snapshotTextureCache (with the cache's texture lock held until the
// frame's GPU work is done), beginFrame, recordFramebufferPair per pair with work, resolveTextures,
// then inside the command list uploadBuffers, beginPasses, recordPass per pass; after the list
// ends waitForUploads before it executes; nextFrame after the frame. The frame's list must have
// completed before the next frame's uploadBuffers rewrites the texture sets.
//
// Ownership: the renderer owns its uploader (and its "Opal Buffer" thread), its buffers,
// descriptor sets, dummy targets and pass resources; the worker's device, the shader library,
// the raster shader cache, the render targets and the workload outlive every call that names
// them. Descriptor sets refer to the workload's buffers until the next frame rewrites them.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "opal/buffer_uploader.hpp"
#include "opal/draw_preparation.hpp"
#include "opal/raster_pipeline_layout.hpp"
#include "opal/rsp_processing.hpp"
#include "opal/shader_constants.hpp"
#include "opal/shader_library.hpp"
#include "opal/texture_resolution.hpp"
#include "opal/workload.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

class FramebufferManager;
class RasterShaderCache;
class RenderTarget;
class TextureCache;
class RenderWorker;
class RSPWorld;

// One prepared command of a pass. Kinds: nothing, an indexed 3D draw, a triangle draw (2D
// triangles), a rectangle draw, a clear, a vertex depth-test compute pass.
struct DrawCommand {
    enum Kind : std::uint32_t { kNothing = 0, kIndexedDraw = 2, kTriangleDraw = 3, kRectangleDraw = 4, kClear = 5,
                                kVertexTest = 6 };
    enum Flag : std::uint8_t { kFilteredIndices = 1, kNoise = 2, kNegativeNoiseOnly = 4 };

    std::uint32_t kind = kNothing;
    RenderParams params;                        // draws
    ScissorRect clearRect{};                    // clears: native pixels
    Color4 clearValue{};                        // clears: colour, or depth in the first float
    RSPVertexTestZCB testConstants{};           // vertex depth tests
    const rhi::RenderPipeline* pipeline = nullptr;
    std::array<float, 2> screenScale{1.0f, 1.0f};
    std::array<float, 2> screenOffset{0.0f, 0.0f};
    ScissorRect scissor{};
    std::int32_t repeatFirst = 0;
    std::int32_t repeatLast = 0;
    float repeatStep = 0.0f;
    float repeatLeft = 0.0f;
    float repeatRight = 0.0f;
    float repeatScale = 0.0f;
    std::uint32_t first = 0;
    std::uint32_t triangleCount = 0;
    std::uint8_t flags = 0;
};

// The push-constant scale and offset of a 3D draw, whose vertices come in console screen pixels
// (y down) of a picture `resolution` large: the command's placement, which works in normalised
// coordinates, after the mapping of pixels to normalised coordinates.
std::array<float, 4> screenPixelPlacement(const std::array<float, 2>& scale, const std::array<float, 2>& offset,
                                          const std::array<float, 2>& resolution);

// The screen placement of a repeated draw's repetition i in a pass viewport `passWidth` wide:
// screen scale x and screen offset x.
std::array<float, 2> repetitionPlacement(const DrawCommand& command, std::int32_t i, float passWidth);

class FramebufferRenderer {
public:
    struct PairParams {
        RenderWorker* worker = nullptr;
        RenderTarget* colorTarget = nullptr;  // null: depth only
        RenderTarget* depthTarget = nullptr;  // always set (a spare one when the pair has no depth image)
        rhi::RenderFramebuffer* framebuffer = nullptr;              // depth writes
        rhi::RenderFramebuffer* readOnlyDepthFramebuffer = nullptr;  // depth reads only
        const Workload* workload = nullptr;
        std::uint32_t pairIndex = 0;
        std::uint32_t fbWidth = 320;
        std::uint32_t nativeWidth = 0;
        std::uint32_t nativeHeight = 0;
        const RasterShaderCache* shaderCache = nullptr;
        std::array<float, 4> resolutionScale{1.0f, 1.0f, 0.0f, 0.0f};
        float gameAspect = 4.0f / 3.0f;
        float targetAspect = 4.0f / 3.0f;
        float extendedFraction = 0.0f;
        float horizontalMisalignment = 0.0f;
        bool ubershadersOnly = false;
        bool postBlendNoise = false;
        bool postBlendNoiseNegative = false;
        std::uint32_t maxDrawCalls = 0;
        std::vector<RenderTarget*> sampledTargets;  // render targets the pass reads
    };

    struct PassResources {
        std::unique_ptr<rhi::RenderBuffer> constants;  // FramebufferParams, 256 bytes of upload memory
        std::unique_ptr<RasterFramebufferDescriptorSet> setA;  // depth read of the pair's depth target
        std::unique_ptr<RasterFramebufferDescriptorSet> setB;  // depth read of the depth dummy
        std::vector<RenderTarget*> sampledTargets;
        RenderTarget* colorTarget = nullptr;
        RenderTarget* depthTarget = nullptr;
        rhi::RenderFramebuffer* framebuffer = nullptr;
        rhi::RenderFramebuffer* readOnlyDepthFramebuffer = nullptr;
        std::vector<std::vector<std::uint32_t>> groups;
        std::vector<std::uint32_t> entries;
        rhi::Viewport viewport;
        std::array<float, 2> resolution{320.0f, 240.0f};  // the pair's picture in console pixels
        // The vertex views of the pass: 3D (screen positions, texture coordinates, colours), direct
        // (rectangles and 2D triangles); the face and filtered index views.
        std::array<rhi::VertexBufferView, 3> vertices3D{};
        std::array<rhi::VertexBufferView, 3> verticesDirect{};
        rhi::IndexBufferView faceIndices;
        rhi::IndexBufferView filteredIndices;
    };

    FramebufferRenderer(RenderWorker& worker, ShaderLibrary& library);
    ~FramebufferRenderer();
    FramebufferRenderer(const FramebufferRenderer&) = delete;
    FramebufferRenderer& operator=(const FramebufferRenderer&) = delete;

    // Copies the cache's texture list for this frame (under the cache's texture map lock).
    void snapshotTextureCache(TextureCache& cache);
    // Fills the GPU tile of every valid tile of the frame: framebuffer textures for tile copies,
    // the cache's texture (used in frame) for the others. framebuffers and cache may be null.
    void resolveTextures(const DrawCallTile* tiles, std::size_t count, GPUTile* gpuTiles,
                         const FramebufferManager* framebuffers, TextureCache* cache, std::uint64_t frame);
    void beginFrame(RenderWorker& worker, std::uint32_t ubershadersVisible, float ditherNoiseStrength,
                    const rhi::MultisamplingDescription& multisampling);
    // Prepares the pair's pass (pass number = the count of earlier calls this frame).
    void recordFramebufferPair(const PairParams& params);
    // Submits the frame's RenderIndices and FrameParams and writes set 0 and the texture array
    // over the workload's buffers and the depth-test set over its outputs.
    void uploadBuffers(RenderWorker& worker, Workload& workload);
    // Records the uploaders' copies with their barriers, the vertex-processing passes and the
    // world pass (each when given); keeps the uploaders for waitForUploads.
    void beginPasses(RenderWorker& worker, const std::vector<BufferUploader*>& uploaders, DrawBufferSets* drawSets,
                     RSPWorld* world, Workload& workload);
    void recordPass(RenderWorker& worker, std::uint32_t passIndex);
    void waitForUploads();
    void nextFrame() { ++frameParams.frameCount; }
    // Counts a rendered frame.
    void countDraw() { ++drawCount; }
    void releaseDummies();

    std::uint32_t passCount() const { return passCounter; }
    std::uint64_t drawnFrames() const { return drawCount; }
    const std::vector<DrawCommand>& commands() const { return commandList; }
    const std::vector<RenderIndices>& renderIndices() const { return indexList; }
    const PassResources& pass(std::uint32_t index) const { return *passes[index]; }
    std::uint32_t frameCounter() const { return frameParams.frameCount; }
    const RasterTextureBindings& textures() const { return *textureBindings; }

private:
    void prepareProjection(const PairParams& params, PassResources& pass, std::uint32_t projectionIndex,
                           std::uint32_t& prepared, std::vector<std::uint32_t>& group);
    void replayGroup(RenderWorker& worker, PassResources& pass, const std::vector<std::uint32_t>& group,
                     std::uint32_t& variant);
    void setGraphicsState(rhi::RenderCommandList& list, PassResources& pass, std::uint32_t variant);
    bool switchVariant(RenderWorker& worker, PassResources& pass, std::uint32_t& variant, std::uint32_t wanted);
    rhi::RenderBuffer* bufferOr(const StagedBuffer& staged);

    ShaderLibrary& library;
    rhi::RenderDevice& device;
    BufferUploader uploader;
    StagedBuffer renderIndicesBuffer;
    StagedBuffer frameParamsBuffer;
    RasterDrawDescriptorSet drawSet;
    std::unique_ptr<RasterTextureBindings> textureBindings;
    rhi::RenderDescriptorSet* boundTextureSet = nullptr;  // at sets 1 and 2 while a group replays
    std::vector<std::array<std::uint32_t, 2>> drawTileRanges;
    std::unique_ptr<RSPVertexTestDescriptorSet> vertexTestSet;
    std::unique_ptr<rhi::RenderTexture> colorDummy;
    std::unique_ptr<rhi::RenderTextureView> colorDummyView;
    bool colorDummyTransitioned = false;
    std::unique_ptr<rhi::RenderTexture> depthDummy;
    std::unique_ptr<rhi::RenderTextureView> depthDummyView;
    bool depthDummyTransitioned = false;
    // Stands in for every texture-array slot the frame's textures do not fill, and for a draw-data
    // buffer the frame left empty.
    std::unique_ptr<rhi::RenderTexture> emptyTexture;
    bool emptyTextureTransitioned = false;
    std::unique_ptr<rhi::RenderBuffer> emptyBuffer;
    std::vector<std::unique_ptr<PassResources>> passes;
    std::vector<DrawCommand> commandList;
    std::vector<RenderIndices> indexList;
    std::vector<BufferUploader*> passUploaders;
    FrameParams frameParams;
    std::uint32_t passCounter = 0;
    std::uint64_t drawCount = 0;
    rhi::RenderBuffer* filteredIndexBuffer = nullptr;
    const rhi::RenderPipelineLayout* rasterLayout = nullptr;
    const rhi::RenderPipeline* noisePipelines[3] = {};
    std::uint32_t sampleCount = 1;
    std::int64_t openBlock = -1;  // the command of the open vertex depth-test block
    std::uint32_t filteredIndexCount = 0;
};

}  // namespace Opal

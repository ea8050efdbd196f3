/*
 * Turns the draw calls of framebuffer pairs into DrawCommands and the pass resources they are
 * drawn with. beginFrame empties the command and index lists and must come first;
 * recordFramebufferPair then takes the next PassResources, fills its constants, descriptor sets
 * and buffer views, and runs prepareProjection on the pair's projections until the draw limit is
 * reached. prepareProjection appends one command and one index entry per draw call, so the same
 * position finds both. The open vertex-test block and the filtered index count live in members and
 * carry over from one projection or pair to the next.
 */
#include "opal/framebuffer_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "opal/raster_shader_cache.hpp"
#include "opal/render_target.hpp"
#include "opal/render_worker.hpp"

// Preparation of a pair's draw commands: the per-frame start with the dummy targets, and for
// each draw call its kind, pipeline, scissor and screen placement.
namespace Opal {

namespace {

// Bits 20 and 21 of the high mode word hold the cycle type: 0 is one-cycle, 2 copy and 3 fill.
bool isFillCycle(const DrawCall& call) { return ((call.otherMode[1] >> 20) & 3u) == 3u; }
bool isCopyCycle(const DrawCall& call) { return ((call.otherMode[1] >> 20) & 3u) == 2u; }
bool zCompare(const DrawCall& call) { return (call.otherMode[0] & 0x10u) != 0; }
bool zUpdate(const DrawCall& call) { return (call.otherMode[0] & 0x20u) != 0; }
// Takes the low mode word itself, since the caller tests the one in the render parameters and not
// the call's own.
bool zModeDecal(std::uint32_t omL) { return ((omL >> 10) & 3u) == 3u; }
bool noRectangleOrigins(const DrawCall& call) {
    // Values from kNoOrigin upwards mean that the edge is not anchored to a side of the screen;
    // both edges must be free.
    return call.rectLeftOrigin >= kNoOrigin && call.rectRightOrigin >= kNoOrigin;
}
bool spansHorizontally(const QuarterPixelRect& rect, const QuarterPixelRect& pair) {
    return rect.ulx <= pair.ulx && rect.lrx >= pair.lrx;
}

// The first tile's hash of a draw call (0 without tiles).
std::uint64_t firstTileHash(const WorkloadDrawData& data, const DrawCall& call) {
    // A tile index outside the list also yields 0, so callers must not take 0 for a real hash.
    if (call.tileCount == 0 || call.tileIndex >= data.drawCallTiles.size()) return 0;
    return data.drawCallTiles[call.tileIndex].tmemHash;
}

bool usesTileCopy(const WorkloadDrawData& data, const DrawCall& call) {
    for (std::uint32_t t = 0; t < call.tileCount; ++t) {
        const std::uint32_t index = call.tileIndex + t;
        if (index < data.drawCallTiles.size() && data.drawCallTiles[index].usesTileCopy) return true;
    }
    return false;
}

// The rectangle elements the wide-screen presentation draws across the whole target width.
constexpr std::uint64_t kFullWidthTileHashes[] = {0x764dfad2de1ccff8ull, 0xa7885397fc5fad93ull};

// Says whether a rectangle is stretched over the full target width; any one of four tests is
// enough, and anchored rectangles are refused first. callIndex must be a valid index into the
// projection's draw calls, as it is not checked here.
bool isFullWidthElement(const WorkloadDrawData& data, const FramebufferPair& pair, const Projection& projection,
                        std::uint32_t callIndex, bool earlier3D) {
    const DrawCall& call = projection.drawCalls[callIndex];
    const QuarterPixelRect& rect = call.rect;
    if (!noRectangleOrigins(call)) return false;
    // After a 3D scene, a rectangle that contains everything its projection draws is taken as an
    // overlay of the whole picture.
    if (earlier3D && rect.containsRect(projection.drawRect)) return true;
    // Drawn across the whole picture (a fade, a flash), its scissor letting most of it through (the
    // game's picture inside an overscan border): it covers what the wide target shows beside the
    // picture as the fill under it does, scene or none.
    QuarterPixelRect shown;
    if (call.scissorLeftOrigin >= kNoOrigin && call.scissorRightOrigin >= kNoOrigin &&
        spansHorizontally(rect, pair.scissorRect) && !rect.intersection(call.scissorRect, shown).isNull() &&
        coversMostOf(shown, pair.scissorRect)) {
        return true;
    }
    const std::uint64_t hash = firstTileHash(data, call);
    if (rect.containsRect(call.scissorRect) &&
        std::find(std::begin(kFullWidthTileHashes), std::end(kFullWidthTileHashes), hash) !=
            std::end(kFullWidthTileHashes)) {
        return true;
    }
    // The frame that closes a menu page: one textured one-cycle rectangle over nearly the picture.
    const bool last = callIndex + 1 == projection.drawCallCount;
    const bool oneCycle = ((call.otherMode[1] >> 20) & 3u) == 0u;
    // Rectangles are in quarter pixels: 64 and 48 are pixel 16 and 12, the right edge is 303 or
    // 304 and the bottom edge 227 or 228. The two accepted values for each far edge differ by one
    // pixel.
    return last && call.scissorLeftOrigin >= kNoOrigin && call.scissorRightOrigin >= kNoOrigin &&
           call.tileCount == 1 && oneCycle && !zCompare(call) && !zUpdate(call) && rect.ulx == 64 &&
           rect.uly == 48 && (rect.lrx == 1212 || rect.lrx == 1216) && (rect.lry == 908 || rect.lry == 912) &&
           call.scissorRect.ulx <= 64 && call.scissorRect.lrx > 1211 &&
           (call.colorCombiner[0] & 0xFFFFFFu) == 0x119623u && call.colorCombiner[1] == 0xFF2FFFFFu;
}

// The first tiles that tell the wide-screen rules which icons lean to the screen edges.
constexpr std::uint64_t kEdgeMarkerA = 0xb70cd06bfd5c83d4ull;
// Marker A counts when any rectangle projection of the pair holds it; marker B must be in the
// current projection, with 3D before it. In edgeShiftSide, A frees the icons at the top and at the
// bottom right, and B those at the bottom left.
constexpr std::uint64_t kEdgeMarkerB = 0x45b1e93c8f1a8c14ull;

bool projectionHasFirstTile(const WorkloadDrawData& data, const Projection& projection, std::uint64_t hash) {
    for (std::uint32_t d = 0; d < projection.drawCallCount && d < projection.drawCalls.size(); ++d) {
        // The tile count is tested as well because a call without tiles reports hash 0.
        if (firstTileHash(data, projection.drawCalls[d]) == hash && projection.drawCalls[d].tileCount > 0) return true;
    }
    return false;
}

// The first rectangle projection of a pair with 3D: between 6 and 16 of its draws (not fills,
// outside depth-test blocks) whose rectangles together cover the pair.
bool isWideGroup(const FramebufferPair& pair, const Projection& projection) {
    std::uint32_t count = 0;
    QuarterPixelRect covered;
    for (std::uint32_t d = 0; d < projection.drawCallCount && d < projection.drawCalls.size(); ++d) {
        const DrawCall& call = projection.drawCalls[d];
        if (isFillCycle(call) || call.vertexTestState != 0) continue;
        ++count;
        // The draws are merged into a single rectangle, so gaps between them do not count against
        // covering the pair.
        covered.merge(call.rect);
    }
    return count >= 6 && count <= 16 && covered.containsRect(pair.scissorRect);
}

// The side (-1 left, +1 right, 0 none) an icon of about 16 pixels is pushed to at full extension.
std::int32_t edgeShiftSide(const DrawCall& call, const QuarterPixelRect& pair, bool markerA, bool markerB) {
    // Quarter pixels are divided by 4 to get pixels; the centre divides the sum of both edges by
    // 8. The size test accepts 15 to 17 pixels each way.
    const QuarterPixelRect& r = call.rect;
    const double width = (r.lrx - r.ulx) / 4.0;
    const double height = (r.lry - r.uly) / 4.0;
    if (!noRectangleOrigins(call) || width < 15.0 || width > 17.0 || height < 15.0 || height > 17.0) return 0;
    const double pairLeft = pair.ulx / 4.0, pairWidth = (pair.lrx - pair.ulx) / 4.0;
    const double pairTop = pair.uly / 4.0, pairHeight = (pair.lry - pair.uly) / 4.0;
    const double centre = (r.ulx + r.lrx) / 8.0;
    std::int32_t side = 0;
    if (centre <= pairLeft + pairWidth * 2.0 / 5.0) side = -1;
    if (centre >= pairLeft + pairWidth * 3.0 / 5.0) side = 1;
    if (side == 0) return 0;
    const bool nearTop = r.lry / 4.0 <= pairTop + pairHeight * 3.0 / 10.0;
    const bool nearBottom = r.uly / 4.0 >= pairTop + pairHeight * 7.0 / 10.0;
    const bool shifts = (nearTop && markerA) || (nearBottom && ((side < 0 && markerB) || (side > 0 && markerA)));
    return shifts ? side : 0;
}

// A background of 18 tiles in two interleaved halves (3 rows of 3 columns each, 48 x 72 pixels a
// tile) that wide presentations repeat across the target. Returns each draw call's match number,
// or -1; all -1 unless the whole pattern holds.
std::vector<std::int32_t> tiledBackgroundMatches(const WorkloadDrawData& data, const Projection& projection) {
    const std::uint32_t count = std::min<std::uint32_t>(projection.drawCallCount,
                                                        static_cast<std::uint32_t>(projection.drawCalls.size()));
    std::vector<std::int32_t> match(count, -1);
    std::vector<std::uint32_t> calls;
    // Looks for one unbroken run of 18 matching calls. Fills before the run are skipped, but a
    // fill inside it, or any other call that does not match, ends the search.
    for (std::uint32_t d = 0; d < count && calls.size() < 18; ++d) {
        const DrawCall& call = projection.drawCalls[d];
        if (isFillCycle(call)) {
            if (calls.empty()) continue;
            break;
        }
        const bool matches = call.vertexTestState == 0 && call.tileCount == 1 && !zCompare(call) && !zUpdate(call) &&
                             call.rectLeftOrigin >= kNoOrigin && call.rectRightOrigin >= kNoOrigin &&
                             call.scissorLeftOrigin >= kNoOrigin && call.scissorRightOrigin >= kNoOrigin &&
                             !usesTileCopy(data, call) &&
                             (calls.empty() || call.scissorRect == projection.drawCalls[calls[0]].scissorRect);
        if (!matches) break;
        calls.push_back(d);
    }
    if (calls.size() != 18) return match;
    const DrawCall& first = projection.drawCalls[calls[0]];
    const QuarterPixelRect& scissor = first.scissorRect;
    const std::int32_t x0 = first.rect.ulx, y0 = first.rect.uly;
    const std::uint64_t hash0 = firstTileHash(data, first), hash9 = firstTileHash(data, projection.drawCalls[calls[9]]);
    // Each half shares one first-tile hash, read from calls 0 and 9. The halves must differ, and 0
    // would mean that no hash is known.
    if (hash0 == 0 || hash9 == 0 || hash0 == hash9) return match;
    // The grid is 288 by 216 pixels, so its last pixel starts 287 right and 215 down: 1148 and 860
    // in quarter pixels. Both corners must lie inside the scissor.
    if (!scissor.contains(x0, y0) || !scissor.contains(x0 + 1148, y0 + 860)) return match;
    for (std::int32_t h = 0; h < 2; ++h) {
        for (std::int32_t m = 0; m < 3; ++m) {
            for (std::int32_t c = 0; c < 3; ++c) {
                const DrawCall& call = projection.drawCalls[calls[9 * h + 3 * m + c]];
                // The halves alternate by column: half 0 starts at pixels 0, 96 and 192, half 1 at
                // 48, 144 and 240. For h 1 and c 2 the right edge is x0 + 1152, which is 288
                // pixels.
                const std::int32_t right = x0 + 192 + 192 * h + 384 * c;
                const std::int32_t bottom = y0 + 288 + 288 * m;
                const QuarterPixelRect& r = call.rect;
                if (r.ulx + 192 != right || r.uly + 288 != bottom) return match;
                // Left and top edges must match exactly, while the right and bottom edges may
                // instead be cut off at the scissor.
                if (r.lrx != right && r.lrx != std::min(right, scissor.lrx)) return match;
                if (r.lry != bottom && r.lry != std::min(bottom, scissor.lry)) return match;
                if (firstTileHash(data, call) != (h == 0 ? hash0 : hash9)) return match;
            }
        }
    }
    // The number is 9 * half + 3 * row + column, so its remainder by 3 gives the column.
    // prepareProjection relies on that to pick the calls that repeat.
    for (std::uint32_t k = 0; k < 18; ++k) match[calls[k]] = static_cast<std::int32_t>(k);
    return match;
}

}  // namespace

// Gives the horizontal scale and offset of repetition i of a command, in clip units. A command
// that does not repeat, or an empty pass width, gets its own placement back, so the divisions
// below never see a zero width.
std::array<float, 2> repetitionPlacement(const DrawCommand& c, std::int32_t i, float passWidth) {
    if (c.repeatStep <= 0.0f || passWidth <= 0.0f) return {c.screenScale[0], c.screenOffset[0]};
    const double o = passWidth;
    // The edges are measured from the middle of the target and snapped to pixels. At width 640,
    // repeatScale 2, step 96 and edges -160 and -112, repetition 0 covers pixels 0 to 96 and
    // repetition 1 covers 192 to 288.
    const std::int32_t t = nearestPixel((i * static_cast<double>(c.repeatStep) + c.repeatLeft) * c.repeatScale + o / 2);
    const std::int32_t u = nearestPixel((i * static_cast<double>(c.repeatStep) + c.repeatRight) * c.repeatScale + o / 2);
    // The offset is the centre of the two edges in clip units plus 1 / o, which is half a pixel.
    // Edges 0 and 96 at width 640 give scale 0.15 and offset -543 / 640.
    return {static_cast<float>((u - t) / o), static_cast<float>((t + 1 + u - o) / o)};
}

std::array<float, 4> screenPixelPlacement(const std::array<float, 2>& scale, const std::array<float, 2>& offset,
                                          const std::array<float, 2>& resolution) {
    // Folds the step from pixels to clip space into the placement, with y pointing down in pixels
    // and up in clip space. At scale 1, offset 0 and 320 x 240, pixel (0, 0) lands on (-1, 1) and
    // (320, 240) on (1, -1). The resolution must not be zero.
    return {2.0f * scale[0] / resolution[0], -2.0f * scale[1] / resolution[1], offset[0] - scale[0],
            offset[1] + scale[1]};
}

FramebufferRenderer::FramebufferRenderer(RenderWorker& worker, ShaderLibrary& shaderLibrary)
    : library(shaderLibrary),
      device(worker.device()),
      uploader(worker.device()),
      drawSet(shaderLibrary, worker.device().get_capabilities().raytracing, &worker.device()) {
    // Carries every usage flag needed here so that it can stand in for any missing vertex, index
    // or storage buffer. Its 256 bytes are the size that recordFramebufferPair gives for views of
    // it.
    emptyBuffer = device.create_buffer(rhi::BufferDescription::DefaultBuffer(
        256, rhi::BufferFlag::STORAGE | rhi::BufferFlag::CONSTANT | rhi::BufferFlag::VERTEX |
                 rhi::BufferFlag::INDEX | rhi::BufferFlag::UNORDERED_ACCESS));
    emptyTexture = device.create_texture(rhi::TextureDescription::Texture2D(1, 1, 1, rhi::PixelFormat::R8G8B8A8_UNORM));
    emptyTexture->set_name("Framebuffer Renderer Empty Texture");
    // Built after the empty texture because it is handed that texture's pointer.
    textureBindings = std::make_unique<RasterTextureBindings>(device, rasterTexturesIndexed(device.get_capabilities()),
                                                              emptyTexture.get());
}

FramebufferRenderer::~FramebufferRenderer() {
    // The passes go first, since their descriptor sets were filled with the dummy textures that
    // are released last.
    passes.clear();
    vertexTestSet.reset();
    textureBindings.reset();
    releaseDummies();
}

// beginFrame creates a dummy only when its pointer is null, so a new sample count or colour format
// reaches the dummies only after this call. Each view is dropped before its texture, and the
// transition flags are cleared because a new texture has no layout yet.
void FramebufferRenderer::releaseDummies() {
    colorDummyView.reset();
    colorDummy.reset();
    depthDummyView.reset();
    depthDummy.reset();
    colorDummyTransitioned = false;
    depthDummyTransitioned = false;
}

// Resets the per-frame lists and counters and creates the dummy targets if they are missing. Call
// it before the first recordFramebufferPair of a frame.
void FramebufferRenderer::beginFrame(RenderWorker& worker, std::uint32_t ubershadersVisible, float ditherNoiseStrength,
                                     const rhi::MultisamplingDescription& multisampling) {
    commandList.clear();
    indexList.clear();
    frameParams.viewUbershaders = ubershadersVisible;
    frameParams.ditherNoiseStrength = ditherNoiseStrength;
    // The passes themselves are kept; starting the counter at zero reuses their buffers and
    // descriptor sets from the first one.
    passCounter = 0;
    openBlock = -1;
    filteredIndexCount = 0;
    sampleCount = multisampling.sampleCount;
    rhi::RenderDevice& dev = worker.device();
    // The dummies take the same multisampling as the frame's targets.
    if (colorDummy == nullptr) {
        const rhi::PixelFormat format = colorFormatCode(library.highPrecisionColor);
        rhi::TextureDescription desc = rhi::TextureDescription::ColorTarget(4, 4, format, multisampling.sampleCount);
        desc.multisampling = multisampling;
        colorDummy = dev.create_texture(desc);
        colorDummy->set_name("Framebuffer Renderer Color Dummy");
        colorDummyView = colorDummy->create_texture_view(rhi::TextureViewDescription::Texture2D(format));
        colorDummyTransitioned = false;
    }
    if (depthDummy == nullptr) {
        rhi::TextureDescription desc =
            rhi::TextureDescription::DepthTarget(4, 4, rhi::PixelFormat::D32_FLOAT, multisampling.sampleCount);
        desc.multisampling = multisampling;
        depthDummy = dev.create_texture(desc);
        depthDummy->set_name("Framebuffer Renderer Depth Dummy");
        depthDummyView = depthDummy->create_texture_view(rhi::TextureViewDescription::Texture2D(rhi::PixelFormat::D32_FLOAT));
        depthDummyTransitioned = false;
    }
}

rhi::RenderBuffer* FramebufferRenderer::bufferOr(const StagedBuffer& staged) {
    return staged.deviceBuffer != nullptr ? staged.deviceBuffer.get() : emptyBuffer.get();
}

// Fills the next pass and prepares the commands of one pair. The workload, shader cache and depth
// target are dereferenced without a check, pairIndex must be in range, and both resolution scales
// must be non-zero because they are divisors.
void FramebufferRenderer::recordFramebufferPair(const PairParams& params) {
    const Workload& workload = *params.workload;
    const FramebufferPair& pair = workload.framebufferPairs[params.pairIndex];
    const float sx = params.resolutionScale[0];
    const float sy = params.resolutionScale[1];

    ++passCounter;
    // Grows the pool only when a frame records more pairs than any before it; otherwise the pass
    // from an earlier frame is overwritten.
    while (passes.size() < passCounter) {
        auto resources = std::make_unique<PassResources>();
        resources->constants = device.create_buffer(rhi::BufferDescription::UploadBuffer(256, rhi::BufferFlag::CONSTANT));
        resources->setA = std::make_unique<RasterFramebufferDescriptorSet>(&device);
        resources->setB = std::make_unique<RasterFramebufferDescriptorSet>(&device);
        passes.push_back(std::move(resources));
    }
    PassResources& pass = *passes[passCounter - 1];
    // Dividing by the scale turns the native size back into game pixels: 960 lines at scale 3 give
    // a resolution of 240.
    const FramebufferParams fbParams{{params.nativeWidth / sx, params.nativeHeight / sy}, {sx, sy},
                                     params.horizontalMisalignment};
    std::memcpy(pass.constants->map(), &fbParams, sizeof(fbParams));
    pass.resolution = {fbParams.resolution[0], fbParams.resolution[1]};
    pass.constants->unmap();

    // Colour reads see the colour target only through a texture it does not draw into (its
    // resolved copy); the image being drawn cannot be bound in the shader-read layout as well.
    const rhi::RenderTexture* colorRead = colorDummy.get();
    if (params.colorTarget != nullptr && params.colorTarget->resolvedTexture != nullptr) {
        colorRead = params.colorTarget->resolvedTexture.get();
    }
    // Both sets share constants and colour and differ only in depth: A reads the pair's real depth
    // image, while B gets the dummy and so leaves that image out of the shader's inputs.
    for (RasterFramebufferDescriptorSet* set : {pass.setA.get(), pass.setB.get()}) {
        set->get()->set_buffer(set->paramsIndex(), pass.constants.get(), sizeof(FramebufferParams));
        set->get()->set_texture(set->colorIndex(), colorRead, rhi::TextureLayout::SHADER_READ);
    }
    pass.setA->get()->set_texture(pass.setA->depthIndex(), params.depthTarget->texture.get(),
                                  rhi::TextureLayout::DEPTH_READ);
    pass.setB->get()->set_texture(pass.setB->depthIndex(), depthDummy.get(), rhi::TextureLayout::DEPTH_READ);

    const UberRasterShader* uber = params.shaderCache->uber();
    rasterLayout = uber->layout();
    noisePipelines[0] = uber->noiseAdditive();
    noisePipelines[1] = uber->noiseReverseSubtractive();
    noisePipelines[2] = uber->noiseNegative();

    const std::uint32_t n = workload.drawData.vertexCount();
    // Byte sizes are computed in 64 bits and capped, so a huge vertex count cannot wrap round to a
    // small view.
    const auto size32 = [](std::uint64_t bytes) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, UINT32_MAX)); };
    const std::array<std::uint32_t, 3> strides{16, 8, 16};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const TransformOutput& output = workload.transformOutputs[k];
        // Each of the first three transform outputs has its own stride: 1000 vertices give views
        // of 16000, 8000 and 16000 bytes. A missing buffer is replaced by the empty one at its
        // full 256 bytes.
        pass.vertices3D[k] = {output.buffer != nullptr ? output.buffer.get() : emptyBuffer.get(),
                              output.buffer != nullptr ? size32(std::uint64_t(n) * strides[k]) : 256u};
    }
    // Raw positions hold four values per vertex. Rectangle and triangle commands start at a raw
    // vertex number, whereas the indexed 3D draws start at an index.
    const std::uint32_t m = static_cast<std::uint32_t>(workload.drawData.rawPositions.size() / 4);
    const std::uint32_t directSlots[3] = {27, 28, 29};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const StagedBuffer& staged = workload.drawData.buffers[directSlots[k]];
        pass.verticesDirect[k] = {bufferOr(staged),
                                  staged.deviceBuffer != nullptr ? size32(std::uint64_t(m) * strides[k]) : 256u};
    }
    const StagedBuffer& faces = workload.drawData.buffers[11];
    pass.faceIndices = {bufferOr(faces),
                        faces.deviceBuffer != nullptr ? size32(workload.drawData.faceIndices.size() * 4) : 256u,
                        rhi::PixelFormat::R32_UINT};
    // This output holds the indices of draws inside vertex-test blocks; its view is sized by the
    // buffer's capacity, not by a count of indices.
    const TransformOutput& filtered = workload.transformOutputs[6];
    filteredIndexBuffer = filtered.buffer.get();
    pass.filteredIndices = {filtered.buffer != nullptr ? filtered.buffer.get() : emptyBuffer.get(),
                            filtered.buffer != nullptr ? size32(filtered.capacity) : 256u, rhi::PixelFormat::R32_UINT};

    // The pass may still hold the groups of an earlier frame, so they are cleared before new ones
    // are added.
    pass.groups.clear();
    pass.entries.clear();
    pass.colorTarget = params.colorTarget;
    pass.depthTarget = params.depthTarget;
    pass.framebuffer = params.framebuffer;
    pass.readOnlyDepthFramebuffer = params.readOnlyDepthFramebuffer;
    pass.sampledTargets = params.sampledTargets;
    const float W = params.fbWidth * sx;
    const float H = static_cast<float>(params.nativeHeight);
    pass.viewport = {0.0f, 0.0f, W, H, 0.0f, 1.0f};

    std::vector<std::uint32_t> group;
    std::uint32_t prepared = 0;
    for (std::uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); ++j) {
        // The count runs across all projections of the pair, so maxDrawCalls limits the pair as a
        // whole. Projections with a null draw rectangle are skipped and use up none of it.
        if (prepared >= params.maxDrawCalls) break;
        if (pair.projections[j].drawRect.isNull()) continue;
        prepareProjection(params, pass, j, prepared, group);
    }
    // The commands of all projections form one group, and the entry stores that group's position,
    // so the group must be pushed first. A pair without commands adds neither.
    if (!group.empty()) {
        pass.groups.push_back(std::move(group));
        pass.entries.push_back(static_cast<std::uint32_t>(pass.groups.size() - 1));
    }
}

// Appends the commands of projection j, placing each for the target's aspect ratio. It adds to
// prepared and group, which the caller carries from one projection to the next, and returns as
// soon as the draw limit is reached.
void FramebufferRenderer::prepareProjection(const PairParams& params, PassResources& pass, std::uint32_t j,
                                            std::uint32_t& prepared, std::vector<std::uint32_t>& group) {
    const Workload& workload = *params.workload;
    const WorkloadDrawData& data = workload.drawData;
    const FramebufferPair& pair = workload.framebufferPairs[params.pairIndex];
    const Projection& projection = pair.projections[j];
    const float sx = params.resolutionScale[0];
    const float sy = params.resolutionScale[1];
    const float W = params.fbWidth * sx;
    const float H = static_cast<float>(params.nativeHeight);
    const float halfW = W / 2.0f;
    // The space in target pixels on each side of the picture when it is drawn as wide as the
    // vertical scale asks. With fbWidth 320, sx 4 and sy 3 the target is 1280 wide, the picture
    // 960 and the margin 160.
    const float margin = halfW - sy * params.fbWidth / 2.0f;
    const float ext = params.extendedFraction;
    const float S = horizontalStretch(pair.scissorRect, params.gameAspect, params.targetAspect);
    const float inv = 1.0f / S;
    const bool wide = isWidePresentation(params.targetAspect, params.gameAspect);
    bool earlier3D = false;
    // Looks at all projections before j, including those skipped for a null rectangle.
    for (std::uint32_t k = 0; k < j; ++k) earlier3D = earlier3D || pair.projections[k].is3D();
    const bool rectangles = projection.type == kProjectionRectangle;
    bool pairHas3D = false;
    bool markerA = false;
    // Runs over the whole pair, so later projections count too: a first rectangle projection can
    // learn here that a 3D scene follows it.
    for (std::uint32_t k = 0; k < pair.projectionCount && k < pair.projections.size(); ++k) {
        const Projection& other = pair.projections[k];
        pairHas3D = pairHas3D || other.is3D();
        markerA = markerA || (other.type == kProjectionRectangle && projectionHasFirstTile(data, other, kEdgeMarkerA));
    }
    const bool markerB = earlier3D && rectangles && projectionHasFirstTile(data, projection, kEdgeMarkerB);
    const bool wideGroup = wide && j == 0 && rectangles && pairHas3D && isWideGroup(pair, projection);
    // The list stays empty when the background cannot repeat; the draw loop checks its size and
    // then treats each call as having no match.
    const std::vector<std::int32_t> tiled = wide && rectangles && params.colorTarget != nullptr
                                                ? tiledBackgroundMatches(data, projection)
                                                : std::vector<std::int32_t>();

    HorizontalPlacement base;
    base.scale = {sx, sy};
    base.fbWidth = params.fbWidth;
    base.ext = ext;

    // 3D projections: the viewport the scene is drawn in and its horizontal placement.
    float factor3D = inv;
    std::array<float, 2> scale3D{1.0f, 1.0f};
    // Clip space is 2 units across, so 1 / W is half a pixel to the right and -1 / H half a pixel
    // down.
    std::array<float, 2> offset3D{1.0f / W, -1.0f / H};
    rhi::Viewport viewport3D = pass.viewport;
    if (projection.is3D()) {
        const std::uint32_t t = projection.transformsIndex;
        // Missing viewports, clip ratios and origins fall back to defaults, so a transform index
        // beyond the lists is harmless to read with.
        RSPViewport v;
        if (t < data.rspViewports.size()) v = data.rspViewports[t];
        std::array<float, 4> r{1.0f, 1.0f, -1.0f, -1.0f};
        for (std::uint32_t k = 0; k < 4; ++k) {
            if (4 * t + k < data.viewportClipRatios.size()) r[k] = data.viewportClipRatios[4 * t + k];
        }
        const std::uint16_t o = t < data.viewportOrigins.size() ? data.viewportOrigins[t] : kNoOrigin;
        // Each edge is the centre minus ratio times half size, then in quarter pixels. Translate
        // 160 and scale 160 with ratios 1 and -1 give 0 and 1280, a width of 320 pixels.
        const std::int32_t x0 = nearestPixel((v.translate[0] - r[0] * v.scale[0]) * 4);
        const std::int32_t y0 = nearestPixel((v.translate[1] - r[1] * v.scale[1]) * 4);
        const std::int32_t x1 = nearestPixel((v.translate[0] - r[2] * v.scale[0]) * 4);
        const std::int32_t y1 = nearestPixel((v.translate[1] - r[3] * v.scale[1]) * 4);
        // The edges are sorted because a negative scale would swap them.
        const QuarterPixelRect clip(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
        QuarterPixelRect inside;
        clip.intersection(projection.drawRect, inside);
        const bool coversWidth = !inside.isEmpty() && spansHorizontally(inside, pair.scissorRect);
        const bool landscape = !inside.isEmpty() && (inside.lrx - inside.ulx) > (inside.lry - inside.uly);
        // An unanchored scene over the full width fills the target if it is wider than tall. Any
        // other scene is narrowed by sy * fbWidth / W, for instance 960 / 1280 = 0.75, which keeps
        // its proportions.
        if (o == kNoOrigin && coversWidth) {
            if (landscape) {
                factor3D = 1.0f;
            } else {
                scale3D[0] = sy * params.fbWidth / W;
            }
        } else {
            scale3D[0] = sy * params.fbWidth / W;
            if (o < kNoOrigin) {
                // Moves an anchored scene within the margin. At full extension origin 0 shifts it
                // left by the margin, 512 leaves it centred and 1024 shifts it right; with margin
                // 160 and half width 640 the first gives -0.25. At extension 0 the shift is zero
                // for any origin.
                offset3D[0] = (o * margin / 512.0f * ext + (1.0f - ext) * margin - margin) / halfW + 1.0f / W;
            }
        }
        HorizontalPlacement placement = base;
        placement.factor = factor3D;
        viewport3D = computeViewport(clip, placement, o, o);
        // The wide viewport covers the full width because scale3D and offset3D already do the
        // horizontal placement; only its vertical extent comes from the clip rectangle.
        if (wide) {
            viewport3D.x = 0.0f;
            viewport3D.width = W;
        }
    }

    const std::int32_t fullRight = nearestPixel(W);
    for (std::uint32_t d = 0; d < projection.drawCallCount && d < projection.drawCalls.size(); ++d) {
        if (prepared >= params.maxDrawCalls) return;
        const DrawCall& call = projection.drawCalls[d];
        // Taken before the command is appended, so it is the position that both the command and
        // its index entry will have.
        const std::uint32_t index = static_cast<std::uint32_t>(commandList.size());
        indexList.push_back({call.instanceIndex, call.faceIndicesStart, call.tileIndex, call.tileCount,
                             call.highlightColor});
        DrawCommand command;
        if (isFillCycle(call)) {
            command.kind = DrawCommand::kClear;
            command.clearValue =
                fillClearValue(call.highlightColor, call.fillColor, params.colorTarget != nullptr, pair.colorSiz);
            FillClear clear;
            clear.fillRect = call.rect;
            clear.scissor = call.scissorRect;
            clear.pairRect = pair.scissorRect;
            clear.originLeft = call.rectLeftOrigin;
            clear.originRight = call.rectRightOrigin;
            clear.wide = wide;
            clear.hasColorTarget = params.colorTarget != nullptr;
            // Tells fillClearRect whether this fill belongs to a rectangle projection that opens
            // the pair.
            clear.firstRectangleProjection = j == 0 && rectangles;
            HorizontalPlacement placement = base;
            placement.factor = inv;
            placement.offset = params.horizontalMisalignment;
            command.clearRect = fillClearRect(clear, placement, W);
        } else if (call.vertexTestState == 1) {
            command.kind = DrawCommand::kVertexTest;
            // Opens a block. The source starts 3 indices past this call's own start, and the
            // output starts where the filtered indices reserved so far end. The index count begins
            // at 0 and grows with each 3D draw in the block.
            command.testConstants = {{sx, sy}, call.vertexTestIndex, call.faceIndicesStart + 3, filteredIndexCount, 0};
            // Keeps the position of the test command so that later draws can find it. The block
            // stays open across projections until a call with state 2 or the next beginFrame.
            openBlock = static_cast<std::int64_t>(index);
        } else if (call.vertexTestState == 2) {
            // The closing call draws nothing but still gets a command, which keeps commandList and
            // indexList in step.
            command.kind = DrawCommand::kNothing;
            openBlock = -1;
        } else {
            const bool inBlock = openBlock >= 0;
            if (inBlock) command.flags |= DrawCommand::kFilteredIndices;
            command.params = call.renderParams;
            const RasterShader* specialised =
                params.ubershadersOnly ? nullptr : params.shaderCache->find(call.renderParams);
            // The ubershader steps in when no specialised shader is found, when its pipeline is
            // still null, or when only ubershaders are wanted.
            if (specialised != nullptr && specialised->pipeline() != nullptr) {
                command.pipeline = specialised->pipeline();
            } else {
                const bool copy = isCopyCycle(call);
                const std::uint32_t coverage = (call.renderParams.omL >> 8) & 3u;
                // Copy cycles use neither depth compare nor depth update, and decal draws are not
                // given the compare variant.
                command.pipeline = params.shaderCache->uber()->pipeline(UberRasterShader::selectPipeline(
                    !copy && zCompare(call) && !zModeDecal(call.renderParams.omL), !copy && zUpdate(call),
                    coverage == 1 || coverage == 3));
            }
            command.triangleCount = call.triangleCount;
            float factor = 1.0f;
            float offset = 0.0f;
            bool fullWidth = false;
            if (projection.is3D()) {
                command.kind = DrawCommand::kIndexedDraw;
                // Inside a block the draw reads filtered indices at the next free place. Two draws
                // of 10 and 4 triangles start 0 and 30 indices into the block and leave the test
                // command with a count of 42.
                command.first = inBlock ? filteredIndexCount : call.faceIndicesStart;
                if (inBlock) {
                    commandList[static_cast<std::size_t>(openBlock)].testConstants.indexCount += call.triangleCount * 3;
                    filteredIndexCount += call.triangleCount * 3;
                }
                factor = factor3D;
                command.screenScale = scale3D;
                command.screenOffset = offset3D;
            } else if (rectangles) {
                command.kind = DrawCommand::kRectangleDraw;
                command.first = call.rawVertexStart;
                const bool stretch = call.rectMode == 2 && noRectangleOrigins(call);
                // The tests from here on run from weakest to strongest, each overwriting factor
                // and offset: the normal choice, then the wide group, then stretch, then a
                // full-width element.
                if (usesTileCopy(data, call) ||
                    (noRectangleOrigins(call) && spansHorizontally(call.rect, pair.scissorRect)) ||
                    call.rectMode == 1) {
                    factor = 1.0f;
                } else {
                    factor = inv;
                    offset = params.horizontalMisalignment;
                }
                if (wideGroup && !stretch) {
                    factor = 1.0f;
                    offset = 0.0f;
                }
                if (stretch) {
                    // A 4:3 game on a 16:9 target gives 0.75.
                    factor = params.gameAspect / params.targetAspect;
                    offset = 0.0f;
                }
                fullWidth = wide && isFullWidthElement(data, pair, projection, d, earlier3D);
                // Icons move only at practically full extension and after a 3D scene.
                const std::int32_t shift =
                    wide && ext > 0.99f && earlier3D ? edgeShiftSide(call, pair.scissorRect, markerA, markerB) : 0;
                if (fullWidth) {
                    factor = 1.0f;
                    offset = 0.0f;
                }
                HorizontalPlacement placement = base;
                placement.factor = factor;
                placement.offset = offset;
                const rhi::Viewport vp = computeViewport(call.rect, placement, call.rectLeftOrigin, call.rectRightOrigin);
                float x = fullWidth ? 0.0f : vp.x;
                // The icon moves by the margin plus its own 16 pixels: with sy 3 and margin 160
                // that is 208 target pixels.
                if (shift != 0) x += (16.0f * sy + margin) * static_cast<float>(shift);
                const float width = fullWidth ? W : vp.width;
                command.screenScale = {width / W, vp.height / H};
                // The centre of the rectangle relative to the middle of the target, in clip units,
                // plus half a pixel. With x 160, width 960 and W 1280 the centre is 640, so just 1
                // / 1280 remains. The vertical part is mirrored because clip y points up.
                command.screenOffset = {(width / 2.0f + x - halfW) / halfW + 1.0f / W,
                                        (H / 2.0f - (vp.height / 2.0f + vp.y)) / (H / 2.0f) - 1.0f / H};
                const std::int32_t tile = d < tiled.size() ? tiled[d] : -1;
                if (tile >= 0) {
                    const double a = static_cast<double>(factor) * sx;
                    const double L = call.rect.left(true) - params.fbWidth / 2.0;
                    const double R = call.rect.right(true) - params.fbWidth / 2.0;
                    // Columns of one half lie 96 pixels apart, so one step lands on the next
                    // column. The edges are kept relative to the middle of the picture, as
                    // repetitionPlacement expects.
                    command.repeatStep = 96.0f;
                    command.repeatLeft = static_cast<float>(L);
                    command.repeatRight = static_cast<float>(R);
                    command.repeatScale = static_cast<float>(a);
                    if (a * 96 > 0 && (R - L) * a > 0 && W > 0) {
                        const double d1 = a * L + halfW;
                        // The first repetition is the lowest one whose right edge is past pixel 0.
                        // With a 3, L -160, R -112 and W 1280, d1 is 160 and the result is -1,
                        // covering pixels -128 to 16.
                        command.repeatFirst = static_cast<std::int32_t>(std::floor((-d1 - (R - L) * a) / (a * 96))) + 1;
                        // The last repetition is the highest one that starts before the right
                        // edge: 3 in the same example, starting at 1024. Columns 1 and 2 get an
                        // empty range, last below first, because the repeats of column 0 already
                        // cover their places.
                        command.repeatLast = tile % 3 == 0
                                                 ? static_cast<std::int32_t>(std::ceil((W - d1) / (a * 96))) - 1
                                                 : command.repeatFirst - 1;
                    }
                }
                const bool noise = ((call.otherMode[1] >> 6) & 3u) == 2u;
                // Noise is limited to rectangles that neither test nor write depth.
                if (params.postBlendNoise && noise && !zCompare(call) && !zUpdate(call)) {
                    command.flags |= DrawCommand::kNoise;
                    if (params.postBlendNoiseNegative) command.flags |= DrawCommand::kNegativeNoiseOnly;
                }
                // The scissor of these spans the whole target width.
                if ((stretch && wide) || wideGroup || shift != 0 || tile >= 0) fullWidth = true;
            } else {
                command.kind = DrawCommand::kTriangleDraw;
                command.first = call.rawVertexStart;
                // Raw triangles are narrowed like normal rectangles through the factor, which here
                // affects just the scissor, as the screen scale is left at its default.
                factor = inv;
                command.screenOffset = {1.0f / W, -1.0f / H};
            }
            HorizontalPlacement placement = base;
            placement.factor = factor;
            placement.offset = offset;
            // Uses the factor and offset settled above, so the scissor follows the placement of
            // the draw it cuts.
            command.scissor = computeScissorRect(call.scissorRect, placement, call.scissorLeftOrigin,
                                                 call.scissorRightOrigin);
            // Widens only the left and right edges; the top and bottom keep the call's own
            // scissor. By now fullWidth also covers stretched, grouped, shifted and repeated
            // rectangles, which would otherwise be cut at their old place.
            if ((wide && projection.is3D()) || fullWidth) {
                command.scissor[0] = 0;
                command.scissor[2] = fullRight;
            }
            if (projection.is3D()) {
                // The scissor is narrowed to the viewport, rounding outwards so that partly
                // covered pixels at its border are kept.
                command.scissor[0] = std::max(command.scissor[0], static_cast<std::int32_t>(std::floor(viewport3D.x)));
                command.scissor[1] = std::max(command.scissor[1], static_cast<std::int32_t>(std::floor(viewport3D.y)));
                command.scissor[2] = std::min(command.scissor[2],
                                              static_cast<std::int32_t>(std::ceil(viewport3D.x + viewport3D.width)));
                command.scissor[3] = std::min(command.scissor[3],
                                              static_cast<std::int32_t>(std::ceil(viewport3D.y + viewport3D.height)));
            }
        }
        commandList.push_back(command);
        // The group stores positions in commandList, not pointers, so they stay valid when the
        // list grows.
        group.push_back(index);
        ++prepared;
    }
}

}  // namespace Opal

#pragma once

#include <cstdint>

#include "opal/frame_records.hpp"
#include "opal/render_params.hpp"

// What the full sync needs of the receivers that render a finished frame, and the per-draw-call
// rules it applies before publishing the frame.
namespace Opal {

struct Workload;
struct WorkloadDrawData;

// The raster shader cache as the flush uses it: a specialised shader is requested for every draw
// call that is not a fill; compiling happens elsewhere. Called on the Gfx Thread.
class ShaderRequestSink {
public:
    virtual ~ShaderRequestSink() = default;
    virtual void request(const RenderParams& params) = 0;
};

// The texture manager as the flush uses it: TMEM (4096 bytes, console byte order) is read only
// during the call. Returns the hash the texture is known by. Called on the Gfx Thread.
class TextureUploadSink {
public:
    virtual ~TextureUploadSink() = default;
    // Makes sure the texture of an overriding hash is uploaded.
    virtual void uploadHash(std::uint64_t hash, std::uint16_t width, std::uint16_t height,
                            std::uint64_t workloadId) = 0;
    // The TMEM texels tile samples, decoded to a texture of width x height.
    virtual std::uint64_t uploadTMEM(const std::uint8_t* tmem, const TileDescriptor& tile, std::uint16_t width,
                                     std::uint16_t height, std::uint32_t tlut, std::uint64_t workloadId) = 0;
    // size raw TMEM bytes from start, decoded by the shaders.
    virtual std::uint64_t uploadRawTMEM(const std::uint8_t* tmem, std::uint32_t start, std::uint32_t size,
                                        std::uint64_t workloadId) = 0;
    // Evicts the textures no workload has used since before workloadId; their next use uploads
    // them again.
    virtual void evictUnused(std::uint64_t workloadId) = 0;
};

// The frame renderer's synchronous path for frames rendered to RAM: the flush hands it the frame's
// pairs in runs, each run after the TMEM loads of its pairs are replayed, and a run starts where a
// pair must see RDRAM as the earlier pairs left it. The renderer records, executes and waits for
// each run on the framebuffer worker and copies its framebuffers back into RDRAM, so the game's
// CPU reads them before the DP interrupt. Called on the Gfx Thread, inside the flush.
class RenderToRAMRenderer {
public:
    virtual ~RenderToRAMRenderer() = default;
    // Begins a command list and frame; the first call of a flush also takes the texture cache lock
    // (takeTextureLock) and grows the render targets that need it.
    virtual void beginFrame(Workload& frame, bool takeTextureLock) = 0;
    // Renders pairs [first, end) of the frame and writes them back into RDRAM.
    virtual void renderPairs(Workload& frame, std::uint32_t first, std::uint32_t end) = 0;
    // Releases the texture cache lock and moves the renderer to its next frame.
    virtual void endFrame() = 0;
};

// Warning kinds a workload carries in developer mode.
inline constexpr std::uint32_t kWarningLoad = 0;
inline constexpr std::uint32_t kWarningTextureTile = 1;
inline constexpr std::uint32_t kWarningBlender = 2;

// The blender's fast-path approximation (0 none, 1 or 2) of an other mode; simple is false when
// the blender needs more than one pass-through or plain blend.
struct BlenderApproximation {
    std::uint32_t approximation = 0;
    bool simple = true;
};
BlenderApproximation approximateBlender(std::uint32_t otherModeLow, std::uint32_t otherModeHigh);

// The settings the render flags depend on.
struct RenderFlagOptions {
    bool threePointFiltering = true;
    bool scaleLOD = false;
    std::uint32_t upscale2DMode = 0;  // 0 none, 1 scaled rectangles only, 2 all
    bool highPrecisionColor = false;
    std::uint32_t msaaIndex = 0;
};

// The RenderParams flags of a draw call under projection type projectionType (the blender bits
// from approximation). tiles are the frame's tiles the call's tile range indexes.
std::uint32_t renderFlags(const DrawCall& call, std::uint32_t projectionType, const WorkloadDrawData& data,
                          std::uint32_t approximation, const RenderFlagOptions& options);

// How a reinterpreted tile copy is sampled: with the upper-left scale in s (ulScaleS), or, when
// a 2D rectangle steps n whole texels per pixel over a copy of larger pixels, at texel step -n
// from offset uls mod n (the upper-left fix). Otherwise step 0 and offset -1.
struct TileCopyTexelStep {
    bool ulScaleS = true;
    std::int32_t step = 0;
    std::int32_t offset = -1;
};
TileCopyTexelStep tileCopyTexelStep(const DrawCallTile& tile, std::int16_t rectDsdx, bool fixULS);

struct Workload;
// The flush's check of the frame's valid tiles: a tile copy that covers the sampled extent (the
// recorded texture coordinates, limited by a clamp) is used in place of raw TMEM, else the copy is
// dropped; raw TMEM over more than 4096 texels is measured again. Developer mode adds warnings of
// inverted clamps and of tiles that can sample past TMEM.
void checkTextureTiles(Workload& w, bool developer);

}  // namespace Opal

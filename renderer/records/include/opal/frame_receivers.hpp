#pragma once

#include <cstdint>

#include "opal/frame_records.hpp"
#include "opal/render_params.hpp"

// What the display-list interpreter's full sync needs of the receivers that render a finished
// frame: the raster shader cache, the texture manager and the frame renderer's render-to-RAM path,
// each implemented above the interpreter.
namespace Opal {

struct Workload;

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

}  // namespace Opal

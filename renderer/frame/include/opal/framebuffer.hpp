#pragma once

// The GPU side of a framebuffer record (opal/framebuffer_manager.hpp): the buffers through which
// its pixels travel between RDRAM and the GPU, and the two conversions.
//
// Upload: RDRAM rows are put into the console's byte order on the CPU, copied into a GPU buffer
// and decoded by a compute pass into a temporary texture and its change mask, optionally compared
// with the previous upload (the count of differing pixels comes back). Download: a render target
// is encoded into RDRAM pixels in a GPU buffer, copied into a CPU-readable ring entry, and later
// written into RDRAM byte by byte at each byte's own address.
//
// Threads: a record and its storage are used by the thread that owns their manager. An upload
// with comparison ends, executes, waits for and begins again the worker's command list, so
// commands recorded before it run at that point. A download's command list is executed by the
// caller; readbackRows and copyReadbackToRam run only after it completed. Every RDRAM range a
// transfer reads or writes is clamped to the window it is given.

#include <cstdint>
#include <memory>
#include <vector>

#include "opal/framebuffer_manager.hpp"
#include "opal/transfer_descriptor_sets.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

class RenderTarget;
class RenderWorker;
class ShaderLibrary;
class TemporaryTexturePool;
struct TemporaryTexture;

// The formatted-view format a RAM image of that pixel size is read through.
rhi::PixelFormat ramViewFormat(std::uint8_t siz);

// One RAM image on the GPU.
struct FramebufferRamBuffer {
    std::unique_ptr<rhi::RenderBuffer> deviceBuffer;
    std::unique_ptr<rhi::RenderBuffer> uploadBuffer;
    std::unique_ptr<rhi::RenderBufferFormattedView> uploadView;
    std::unique_ptr<rhi::RenderBufferFormattedView> compareView;
    std::unique_ptr<rhi::RenderBufferFormattedView> downloadView;
    std::unique_ptr<FramebufferReadDescriptorSet> uploadSet;
    std::uint32_t capacity = 0;
    std::uint8_t uploadViewSiz = 0;
    std::uint8_t compareViewSiz = 0;
    std::uint8_t downloadViewSiz = 0;
};

struct FramebufferReadback {
    std::unique_ptr<FramebufferWriteDescriptorSet> set;
    std::unique_ptr<rhi::RenderBuffer> buffer;
    std::uint32_t capacity = 0;
};

class FramebufferStorage {
public:
    // Uploads `height` rows of `bytes` (console byte order) into the temporary texture; returns
    // the pixels that changed (all of them without a comparison), 0 for an empty upload.
    std::uint32_t uploadRam(RenderWorker& worker, TemporaryTexture& temporary, std::uint32_t width,
                            std::uint32_t height, std::uint32_t rowStart, std::uint8_t siz, std::uint8_t fmt,
                            const std::uint8_t* bytes, bool forceFull, ShaderLibrary& library);
    // Records the encoding of rows [rowStart, rowEnd) of the render target into the next
    // readback entry.
    void copyNativeToRam(RenderWorker& worker, RenderTarget& target, std::uint32_t width, std::uint32_t rowStart,
                         std::uint32_t rowEnd, std::uint8_t siz, std::uint8_t fmt, std::uint32_t ditherPattern,
                         std::uint32_t ditherRandomSeed, ShaderLibrary& library);
    // Copies rows [rowStart, rowEnd) of the next downloaded entry (in queue order) to destination,
    // in the console's byte order. False when no download is queued.
    bool readbackRows(std::uint32_t rowStart, std::uint32_t rowEnd, std::uint32_t width, std::uint8_t siz,
                      std::uint8_t* destination);
    // Closes a frame of transfers: the last RAM image becomes the next frame's comparison base.
    void keepLatestUpload();
    void release();

    std::unique_ptr<rhi::RenderBuffer> counterBuffer;
    std::unique_ptr<rhi::RenderBuffer> counterReadback;
    std::unique_ptr<FramebufferCountDescriptorSet> counterSet;
    std::vector<FramebufferRamBuffer> slots;
    std::vector<FramebufferReadback> readbacks;
    std::uint32_t slotCount = 0;
    std::uint32_t readbacksQueued = 0;
    std::uint32_t readbacksRead = 0;
    std::vector<std::uint8_t> swappedRows;
};

// The record's storage, made on first use.
FramebufferStorage& storageOf(Framebuffer& framebuffer);

// Copies rows [rowStart, rowStart + rows) of the framebuffer's RDRAM (clamped to the window;
// bytes outside it read as zero) in the console's byte order and uploads them.
std::uint32_t uploadRowsToTexture(Framebuffer& framebuffer, RenderWorker& worker, TemporaryTexture& temporary,
                                  const RdramWindow& rdram, std::uint32_t rowStart, std::uint32_t rows,
                                  std::uint8_t fmt, bool forceFull, ShaderLibrary& library);
// The same from bytes already in the console's byte order (a snapshot).
std::uint32_t uploadBytesToTexture(Framebuffer& framebuffer, RenderWorker& worker, TemporaryTexture& temporary,
                                   const std::uint8_t* bytes, std::uint32_t rowStart, std::uint32_t rows,
                                   std::uint8_t fmt, bool forceFull, ShaderLibrary& library);
// A temporary texture of kind 1 for usage 2, else kind 0, uploaded in full; null when the upload
// reported no pixel.
TemporaryTexture* uploadRamToTemporary(Framebuffer& framebuffer, RenderWorker& worker, TemporaryTexturePool& pool,
                                       std::int32_t usage, std::uint8_t fmt, const RdramWindow& rdram,
                                       std::uint32_t rowStart, std::uint32_t rows, ShaderLibrary& library);
// As uploadRamToTemporary from the snapshot entry of (tag, the rows' address); null when absent.
TemporaryTexture* uploadSnapshotRows(Framebuffer& framebuffer, RenderWorker& worker, const RamSnapshot& snapshot,
                                     TemporaryTexturePool& pool, std::int32_t usage, std::uint8_t fmt,
                                     std::uint32_t tag, std::uint32_t rowStart, std::uint32_t rows,
                                     ShaderLibrary& library);
void queueDownload(Framebuffer& framebuffer, RenderWorker& worker, RenderTarget& target, std::uint32_t width,
                   std::uint32_t rowStart, std::uint32_t rowEnd, std::uint8_t fmt, std::uint32_t ditherRandomSeed,
                   ShaderLibrary& library);
// Writes the next downloaded rows into RDRAM: byte i of the span goes to the byte at address
// + rowStart x rowBytes + i, each byte at its own address, and only inside the window.
void copyReadbackToRam(Framebuffer& framebuffer, const RdramWindow& rdram, std::uint32_t width,
                       std::uint32_t rowStart, std::uint32_t rowEnd);

}  // namespace Opal

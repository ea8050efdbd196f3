/*
 * Moves pixels between emulated N64 RAM and GPU textures, in both directions, for one framebuffer
 * at a time. Uploads go into a history of RAM-format buffer slots, and a compute shader writes
 * them to a temporary texture, optionally comparing them with the previous slot and counting
 * changed pixels. Downloads write a render target into the latest slot and copy the rows to a
 * queue of readback buffers. The free functions tie this storage to a framebuffer's address and
 * width and clamp access to RDRAM. Downloads are only recorded, so the command list must have
 * finished on the GPU before the rows are copied to RAM.
 */
#include "opal/framebuffer.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "opal/n64_memory.hpp"
#include "opal/render_target.hpp"
#include "opal/render_worker.hpp"
#include "opal/shader_constants.hpp"
#include "opal/shader_library.hpp"
#include "opal/temporary_textures.hpp"

namespace Opal {

namespace {

using namespace rhi::BufferFlag;

// Size code 0 is half a byte per pixel and each step doubles it, so shifting by siz counts half
// bytes and the final shift makes bytes. A width of 320 gives 160 bytes for siz 0 and 640 for siz
// 2. An odd width at siz 0 rounds down.
std::uint32_t rowBytesOf(std::uint32_t width, std::uint8_t siz) { return (width << siz) >> 1; }

// Takes the buffers and textures as braced lists so that one call can change several resources
// together. The lists live until the barriers call returns, which is long enough for the pointers
// passed on.
void bufferBarriers(RenderWorker& worker, rhi::BarrierStages stages, std::initializer_list<rhi::BufferBarrier> buffers,
                    std::initializer_list<rhi::TextureBarrier> textures = {}) {
    worker.commandList().barriers(stages, buffers.begin(), static_cast<std::uint32_t>(buffers.size()), textures.begin(),
                                  static_cast<std::uint32_t>(textures.size()));
}

// Remakes a formatted view when missing or made for another pixel size.
void ensureView(std::unique_ptr<rhi::RenderBufferFormattedView>& view, std::uint8_t& viewSiz, rhi::RenderBuffer& buffer,
                std::uint8_t siz) {
    // A view is tied to the buffer it was made from, so this test is only valid because growSlot
    // drops the views whenever it replaces the buffer.
    if (view != nullptr && viewSiz == siz) return;
    view = buffer.create_buffer_formatted_view(ramViewFormat(siz));
    viewSiz = siz;
}

// Grows a slot's device buffer to exactly `length` bytes; every view and set made for the old
// buffer goes.
void growSlot(RenderWorker& worker, FramebufferRamBuffer& slot, std::uint32_t length) {
    // The set and views go before the buffer they refer to. The upload buffer is dropped as well
    // because uploadRam sizes it from the slot's capacity and only makes one when it is missing.
    // The old contents are lost, so a caller that needs them must copy them from another slot.
    slot.uploadSet.reset();
    slot.uploadView.reset();
    slot.compareView.reset();
    slot.downloadView.reset();
    slot.uploadBuffer.reset();
    slot.deviceBuffer =
        worker.device().create_buffer(rhi::BufferDescription::DefaultBuffer(length, FORMATTED | STORAGE | UNORDERED_ACCESS));
    slot.capacity = length;
}

// One 4-byte element starting at the front of the buffer, matching the size of the counter that
// the clear and compare shaders share.
const rhi::BufferStructuredView kCounterView = {4, 0};

}  // namespace

// Half-byte pixels share the 8-bit format with siz 1 because this switch has no smaller element,
// so one element then holds two pixels. Sizes above 3 have no format.
rhi::PixelFormat ramViewFormat(std::uint8_t siz) {
    switch (siz) {
        case 0:
        case 1: return rhi::PixelFormat::R8_UINT;
        case 2: return rhi::PixelFormat::R16_UINT;
        case 3: return rhi::PixelFormat::R32_UINT;
        default: return rhi::PixelFormat::UNDEFINED;
    }
}

// Returns the number of pixels taken as changed: the shader's count when a previous slot is
// compared, otherwise width times height. Zero also stands for an empty upload, so callers that
// force a full upload can treat zero as "nothing written". A comparing call submits the command
// list and blocks until the GPU is done.
std::uint32_t FramebufferStorage::uploadRam(RenderWorker& worker, TemporaryTexture& temporary, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t rowStart, std::uint8_t siz,
                                            std::uint8_t fmt, const std::uint8_t* bytes, bool forceFull,
                                            ShaderLibrary& library) {
    rhi::RenderDevice& device = worker.device();
    rhi::RenderCommandList& list = worker.commandList();
    if (counterBuffer == nullptr) {
        counterBuffer = device.create_buffer(rhi::BufferDescription::DefaultBuffer(4, STORAGE | UNORDERED_ACCESS));
        counterReadback = device.create_buffer(rhi::BufferDescription::ReadbackBuffer(4));
        counterSet = std::make_unique<FramebufferCountDescriptorSet>(&device);
        counterSet->get()->set_buffer(FramebufferCountDescriptorSet::gOutputCount, counterBuffer.get(), 4,
                                      &kCounterView);
    }
    // The first upload has no earlier slot to compare with, so it takes the full-write path even
    // when the caller did not force one.
    const bool compare = !forceFull && slotCount > 0;
    const std::uint32_t length = height * rowBytesOf(width, siz);
    // Checked before slotCount is raised, so an empty upload never becomes the slot that the next
    // compare reads. rowStart is used for this message alone, since the bytes always begin at row
    // 0 of the temporary texture.
    if (length == 0) {
        std::fprintf(stderr,
                     "Opal skipped empty framebuffer RAM upload: width=%u height=%u rowStart=%u siz=%u fmt=%u "
                     "history=%u\n",
                     width, height, rowStart, unsigned(siz), unsigned(fmt), slotCount);
        std::fflush(stderr);
        return 0;
    }
    // Slots past slotCount stay allocated and are reused. The resize may move the elements, so
    // references into the vector are taken only after it.
    if (slots.size() < slotCount + 1) slots.resize(slotCount + 1);
    const std::uint32_t newIndex = slotCount++;
    FramebufferRamBuffer& slot = slots[newIndex];
    if (slot.capacity < length || slot.deviceBuffer == nullptr) growSlot(worker, slot, std::max(length, slot.capacity));
    if (slot.uploadBuffer == nullptr) {
        slot.uploadBuffer = device.create_buffer(rhi::BufferDescription::UploadBuffer(slot.capacity));
    }
    ensureView(slot.uploadView, slot.uploadViewSiz, *slot.deviceBuffer, siz);
    if (slot.uploadSet == nullptr) slot.uploadSet = std::make_unique<FramebufferReadDescriptorSet>(&device);
    using Read = FramebufferReadDescriptorSet;
    // Bound anew on each upload, because a reused slot may now have another length or a view for
    // another pixel size.
    slot.uploadSet->get()->set_buffer(Read::gNewInput, slot.deviceBuffer.get(), length, nullptr, slot.uploadView.get());
    slot.uploadSet->get()->set_buffer(Read::gOutputCount, counterBuffer.get(), 4, &kCounterView);
    if (compare) {
        FramebufferRamBuffer& previous = slots[newIndex - 1];
        const rhi::RenderBufferFormattedView* view;
        // The previous slot's own view serves when the pixel size matches. Otherwise a separate
        // compare view is made, so that the upload view, which that slot's descriptor set still
        // refers to, is left alone.
        if (previous.uploadView != nullptr && previous.uploadViewSiz == siz) {
            view = previous.uploadView.get();
        } else {
            ensureView(previous.compareView, previous.compareViewSiz, *previous.deviceBuffer, siz);
            view = previous.compareView.get();
        }
        // The bound range may not run past the previous buffer. If it holds 64000 bytes and this
        // upload has 153600, only 64000 are bound for the comparison.
        slot.uploadSet->get()->set_buffer(Read::gCurInput, previous.deviceBuffer.get(),
                                          std::min(length, previous.capacity), nullptr, view);
    }

    if (void* mapped = slot.uploadBuffer->map()) {
        std::memcpy(mapped, bytes, length);
        const rhi::Range written = {0, length};
        slot.uploadBuffer->unmap(0, &written);
    }

    // The counter has to be zeroed on the GPU before each compare, or the counts of earlier
    // uploads would add up. The second barrier makes the clear finish before the compare shader
    // writes the same buffer. A full write skips this because its count is never read.
    if (compare) {
        bufferBarriers(worker, rhi::BarrierStage::COMPUTE, {{counterBuffer.get(), rhi::BufferAccess::WRITE}});
        list.set_pipeline(library.fbChangesClearPipeline.get());
        list.set_compute_pipeline_layout(library.fbChangesClearLayout.get());
        list.set_compute_descriptor_set(counterSet->get(), 0);
        list.dispatch(1, 1, 1);
        bufferBarriers(worker, rhi::BarrierStage::COMPUTE, {{counterBuffer.get(), rhi::BufferAccess::WRITE}});
    }
    // The bytes travel from the CPU-visible upload buffer to the device buffer. The slot then
    // keeps them in device memory, where the next upload can compare against them.
    bufferBarriers(worker, rhi::BarrierStage::COPY, {{slot.deviceBuffer.get(), rhi::BufferAccess::WRITE}});
    list.copy_buffer_region({slot.deviceBuffer.get(), 0}, {slot.uploadBuffer.get(), 0}, length);
    bufferBarriers(worker, rhi::BarrierStage::COMPUTE, {{slot.deviceBuffer.get(), rhi::BufferAccess::READ}});

    // The shader writes both the texture and its change mask, so both need the general layout here
    // and return to the shader-read layout after the dispatch.
    bufferBarriers(worker, rhi::BarrierStage::COMPUTE, {{counterBuffer.get(), rhi::BufferAccess::WRITE}},
                   {{temporary.texture.get(), rhi::TextureLayout::GENERAL},
                    {temporary.changeMask.get(), rhi::TextureLayout::GENERAL}});
    list.set_pipeline(compare ? library.fbChangesComparePipeline.get() : library.fbChangesWritePipeline.get());
    list.set_compute_pipeline_layout(compare ? library.fbChangesCompareLayout.get() : library.fbChangesWriteLayout.get());
    list.set_compute_descriptor_set(slot.uploadSet->get(), 0);
    list.set_compute_descriptor_set(temporary.writeSet->get(), 1);
    // The offset is zero because the slot's buffer starts with the first uploaded row, unlike in
    // copyNativeToRam, where it is addressed from row 0 of the framebuffer.
    const FbCommonCB constants = {{0, 0}, {width, height}, fmt, siz, 0, 0, library.highPrecisionColor ? 1u : 0u};
    list.set_compute_push_constants(0, &constants);
    // The division rounds up so that a partly covered 8 by 8 block at the right or bottom edge
    // still runs. A width of 321 gives 41 groups and 320 gives 40.
    list.dispatch((width + 7) / 8, (height + 7) / 8, 1);
    bufferBarriers(worker, rhi::BarrierStage::GRAPHICS_AND_COMPUTE, {},
                   {{temporary.texture.get(), rhi::TextureLayout::SHADER_READ},
                    {temporary.changeMask.get(), rhi::TextureLayout::SHADER_READ}});
    // Nothing was compared, so every pixel counts as changed, and the submit and wait below are
    // avoided. The value cannot be zero because an empty upload has already returned.
    if (!compare) return width * height;

    bufferBarriers(worker, rhi::BarrierStage::COPY,
                   {{counterBuffer.get(), rhi::BufferAccess::READ}, {counterReadback.get(), rhi::BufferAccess::WRITE}});
    list.copy_buffer(counterReadback.get(), counterBuffer.get());
    // The count is needed on the CPU now, so everything recorded so far is submitted and waited
    // for. The list is opened again because the caller goes on recording into it, and pipelines or
    // sets bound before this point must be bound again.
    list.end();
    worker.execute();
    worker.wait();
    list.begin();
    std::uint32_t changed = 0;
    const rhi::Range read = {0, 4};
    if (const void* mapped = counterReadback->map(0, &read)) {
        std::memcpy(&changed, mapped, 4);
        counterReadback->unmap();
    }
    return changed;
}

// Records the conversion of a render target's rows to RAM format and queues one readback for them.
// The result goes into the latest slot, which is the one the next uploadRam compares against, so
// pixels written by the GPU are not mistaken for CPU changes.
void FramebufferStorage::copyNativeToRam(RenderWorker& worker, RenderTarget& target, std::uint32_t width,
                                         std::uint32_t rowStart, std::uint32_t rowEnd, std::uint8_t siz,
                                         std::uint8_t fmt, std::uint32_t ditherPattern,
                                         std::uint32_t ditherRandomSeed, ShaderLibrary& library) {
    rhi::RenderDevice& device = worker.device();
    rhi::RenderCommandList& list = worker.commandList();
    // Leaves before a readback is taken, so an empty target adds nothing to the queue that
    // readbackRows consumes in order.
    if (target.isEmpty()) return;
    target.resolve(worker, library);
    FramebufferWriteInputDescriptorSet& inputSet = target.downloadSetFor(worker);
    // Keeps the unsigned subtractions below from wrapping when the end lies before the start. The
    // call then covers zero rows and copies no bytes.
    rowEnd = std::max(rowEnd, rowStart);
    const FbCommonCB constants = {{0, rowStart}, {width, rowEnd - rowStart}, fmt, siz, ditherPattern, ditherRandomSeed,
                                  library.highPrecisionColor ? 1u : 0u};
    // Format 5 is handled as depth. Colour uses one pipeline for any sample count, while depth has
    // a separate one for two or more samples. The layout choice below must follow the same tests,
    // as pipeline and layout are used together.
    const bool depth = fmt == 5;
    const bool multisampled = target.multisampling.sampleCount >= 2;
    const rhi::RenderPipeline* pipeline = !depth       ? library.fbReadColorPipeline.get()
                                          : multisampled ? library.fbReadDepthMultisamplePipeline.get()
                                                         : library.fbReadDepthPipeline.get();
    const rhi::RenderPipelineLayout* layout = !depth       ? library.fbReadColorLayout.get()
                                              : multisampled ? library.fbReadDepthMultisampleLayout.get()
                                                             : library.fbReadDepthLayout.get();
    // A framebuffer that was never uploaded has no slot yet, so one is opened here to receive the
    // download.
    if (slots.empty()) {
        slots.resize(1);
        slotCount = 1;
    }
    slotCount = std::max<std::uint32_t>(slotCount, 1);
    if (readbacks.size() < readbacksQueued + 1) readbacks.resize(readbacksQueued + 1);
    FramebufferReadback& entry = readbacks[readbacksQueued++];
    const std::uint32_t rowSize = rowBytesOf(width, siz);
    // The slot is addressed from row 0 of the framebuffer, so the size depends on rowEnd and not
    // on the number of rows. Rows 200 to 240 at width 320 and siz 2 need 240 * 640 = 153600 bytes.
    // The minimum of 4 avoids making an empty buffer.
    const std::uint32_t length = std::max<std::uint32_t>(4, rowEnd * rowSize);
    std::uint32_t targetIndex = slotCount - 1;
    std::uint32_t leftBehind = ~0u;
    // A slot that is too small is not grown in place, because that would destroy its contents and
    // a buffer that commands already recorded may still use. A further slot becomes the latest and
    // receives the old bytes below. Indices are kept instead of references because the resize can
    // move the slots.
    if (slots[targetIndex].capacity < length && slots[targetIndex].deviceBuffer != nullptr) {
        leftBehind = targetIndex;
        targetIndex = slotCount++;
        if (slots.size() < slotCount) slots.resize(slotCount);
    }
    FramebufferRamBuffer& slot = slots[targetIndex];
    if (slot.capacity < length || slot.deviceBuffer == nullptr) growSlot(worker, slot, std::max(length, slot.capacity));
    ensureView(slot.downloadView, slot.downloadViewSiz, *slot.deviceBuffer, siz);
    // A readback entry is reused between batches and only replaced by a larger buffer. Its
    // capacity later limits what readbackRows may read.
    if (entry.capacity < length || entry.buffer == nullptr) {
        entry.buffer = device.create_buffer(rhi::BufferDescription::ReadbackBuffer(length));
        entry.capacity = length;
    }
    // Each queued download has its own set. Several can be recorded before the list runs, and
    // rewriting a shared set would change the earlier dispatches.
    if (entry.set == nullptr) entry.set = std::make_unique<FramebufferWriteDescriptorSet>(&device);
    entry.set->get()->set_buffer(FramebufferWriteDescriptorSet::gOutput, slot.deviceBuffer.get(), slot.capacity, nullptr,
                                 slot.downloadView.get());
    // Carries over the rows outside this download, so the new slot is still a full picture for the
    // next compare. The copy fits because the old capacity is below length, and the new slot holds
    // at least length.
    if (leftBehind != ~0u) {
        FramebufferRamBuffer& old = slots[leftBehind];
        bufferBarriers(worker, rhi::BarrierStage::COPY,
                       {{old.deviceBuffer.get(), rhi::BufferAccess::READ}, {slot.deviceBuffer.get(), rhi::BufferAccess::WRITE}});
        list.copy_buffer_region({slot.deviceBuffer.get(), 0}, {old.deviceBuffer.get(), 0}, old.capacity);
    }
    bufferBarriers(worker, rhi::BarrierStage::COMPUTE, {{slot.deviceBuffer.get(), rhi::BufferAccess::WRITE}},
                   {{target.currentTexture(), rhi::TextureLayout::SHADER_READ}});
    list.set_pipeline(pipeline);
    list.set_compute_pipeline_layout(layout);
    list.set_compute_push_constants(0, &constants);
    list.set_compute_descriptor_set(entry.set->get(), 0);
    list.set_compute_descriptor_set(inputSet.get(), 1);
    list.dispatch((width + 7) / 8, (rowEnd - rowStart + 7) / 8, 1);
    bufferBarriers(worker, rhi::BarrierStage::COPY,
                   {{slot.deviceBuffer.get(), rhi::BufferAccess::READ}, {entry.buffer.get(), rhi::BufferAccess::WRITE}});
    // The rows keep the same offset in the readback buffer as in the slot, and readbackRows relies
    // on that. Rows 10 to 20 at 640 bytes per row are the 6400 bytes from offset 6400.
    const std::uint64_t offset = std::uint64_t(rowStart) * rowSize;
    const std::uint64_t bytes = std::uint64_t(rowEnd - rowStart) * rowSize;
    if (bytes != 0) list.copy_buffer_region({entry.buffer.get(), offset}, {slot.deviceBuffer.get(), offset}, bytes);
}

// Takes the next queued download, so calls must come in the order of the copyNativeToRam calls and
// with the same rows, width and siz. False means that the queue has run out. True also covers an
// entry with nothing to copy, which is consumed and leaves the destination as it was.
bool FramebufferStorage::readbackRows(std::uint32_t rowStart, std::uint32_t rowEnd, std::uint32_t width,
                                      std::uint8_t siz, std::uint8_t* destination) {
    if (readbacksRead >= readbacksQueued || readbacksRead >= readbacks.size()) return false;
    FramebufferReadback& entry = readbacks[readbacksRead++];
    const std::uint64_t rowSize = rowBytesOf(width, siz);
    const std::uint64_t begin = std::uint64_t(rowStart) * rowSize;
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(rowEnd) * rowSize, entry.capacity);
    if (end <= begin || entry.buffer == nullptr) return true;
    const rhi::Range read = {begin, end};
    if (const auto* mapped = static_cast<const std::uint8_t*>(entry.buffer->map(0, &read))) {
        // The mapped pointer stands for the start of the buffer, so the offset is added here,
        // while the destination starts at the first requested row.
        std::memcpy(destination, mapped + begin, end - begin);
        entry.buffer->unmap();
    }
    return true;
}

// Ends a batch while keeping the newest RAM picture as slot 0 for later compares. With three slots
// in use, the third swaps with the first, and the other two stay allocated for reuse. Queued
// readbacks are forgotten, so read them first. The GPU must also be done with the earlier uploads,
// because their buffers will be written again.
void FramebufferStorage::keepLatestUpload() {
    if (slotCount > 1) {
        std::swap(slots[0], slots[slotCount - 1]);
        slotCount = 1;
    }
    readbacksQueued = 0;
    readbacksRead = 0;
}

// The set goes before the buffer it refers to. A null counterBuffer makes the next uploadRam build
// all three counter objects again, and with no slots left that upload is a full one.
void FramebufferStorage::release() {
    counterSet.reset();
    counterReadback.reset();
    counterBuffer.reset();
    slots.clear();
    readbacks.clear();
    slotCount = readbacksQueued = readbacksRead = 0;
}

// Storage is made on first use, so a framebuffer that never exchanges pixels with RAM holds no
// transfer buffers.
FramebufferStorage& storageOf(Framebuffer& framebuffer) {
    if (framebuffer.ramTransfer == nullptr) framebuffer.ramTransfer = std::make_shared<FramebufferStorage>();
    return *framebuffer.ramTransfer;
}

// Reads rows straight from RDRAM and uploads them. The result is uploadRam's count of changed
// pixels.
std::uint32_t uploadRowsToTexture(Framebuffer& f, RenderWorker& worker, TemporaryTexture& temporary,
                                  const RdramWindow& rdram, std::uint32_t rowStart, std::uint32_t rows,
                                  std::uint8_t fmt, bool forceFull, ShaderLibrary& library) {
    FramebufferStorage& storage = storageOf(f);
    const std::uint64_t rowSize = f.rowBytes();
    const std::uint64_t length = rows * rowSize;
    const std::uint64_t start = f.address + rowStart * rowSize;
    // Zero-filled first because the framebuffer may reach past the end of RDRAM. Only the part
    // inside is read, and the remaining rows upload as zeros.
    storage.swappedRows.assign(length, 0);
    const std::uint64_t inside = rdram.clampedLength(start, length);
    n64::readBytes(rdram.base, start, storage.swappedRows.data(), inside);
    return storage.uploadRam(worker, temporary, f.width, rows, rowStart, f.siz, fmt, storage.swappedRows.data(),
                             forceFull, library);
}

// Works like uploadRowsToTexture but with bytes from the caller, which must hold all the requested
// rows at the framebuffer's width and pixel size, since uploadRam copies that many.
std::uint32_t uploadBytesToTexture(Framebuffer& f, RenderWorker& worker, TemporaryTexture& temporary,
                                   const std::uint8_t* bytes, std::uint32_t rowStart, std::uint32_t rows,
                                   std::uint8_t fmt, bool forceFull, ShaderLibrary& library) {
    return storageOf(f).uploadRam(worker, temporary, f.width, rows, rowStart, f.siz, fmt, bytes, forceFull, library);
}

// Forces a full upload, so a zero result can only mean that there was nothing to upload. The
// texture then goes back to the pool and the result is null. Otherwise the pool still owns the
// returned texture, and the caller only borrows it.
TemporaryTexture* uploadRamToTemporary(Framebuffer& f, RenderWorker& worker, TemporaryTexturePool& pool,
                                       std::int32_t usage, std::uint8_t fmt, const RdramWindow& rdram,
                                       std::uint32_t rowStart, std::uint32_t rows, ShaderLibrary& library) {
    TemporaryTexture& t = pool.get(worker, usage == 2 ? 1 : 0, static_cast<std::int32_t>(f.width),
                                   static_cast<std::int32_t>(rows), library.highPrecisionColor);
    if (uploadRowsToTexture(f, worker, t, rdram, rowStart, rows, fmt, true, library) == 0) {
        pool.release(t.id);
        return nullptr;
    }
    return &t;
}

TemporaryTexture* uploadSnapshotRows(Framebuffer& f, RenderWorker& worker, const RamSnapshot& snapshot,
                                     TemporaryTexturePool& pool, std::int32_t usage, std::uint8_t fmt,
                                     std::uint32_t tag, std::uint32_t rowStart, std::uint32_t rows,
                                     ShaderLibrary& library) {
    const std::uint64_t rowSize = f.rowBytes();
    // The entry must start exactly at the address of the first requested row under the given tag.
    // Without one, the function returns before a temporary texture is taken.
    const RamSnapshot::Entry* entry = snapshot.find(tag, static_cast<std::uint32_t>(f.address + rowStart * rowSize));
    if (entry == nullptr) return nullptr;
    // A snapshot shorter than the rows asked for reads as zero past its end.
    FramebufferStorage& storage = storageOf(f);
    std::vector<std::uint8_t> bytes(rows * rowSize, 0);
    std::memcpy(bytes.data(), snapshot.data(*entry), std::min<std::uint64_t>(entry->length, bytes.size()));
    TemporaryTexture& t = pool.get(worker, usage == 2 ? 1 : 0, static_cast<std::int32_t>(f.width),
                                   static_cast<std::int32_t>(rows), library.highPrecisionColor);
    if (storage.uploadRam(worker, t, f.width, rows, rowStart, f.siz, fmt, bytes.data(), true, library) == 0) {
        pool.release(t.id);
        return nullptr;
    }
    return &t;
}

// Only records the work. The rows can be fetched with copyReadbackToRam once the command list has
// been executed and waited for.
void queueDownload(Framebuffer& f, RenderWorker& worker, RenderTarget& target, std::uint32_t width,
                   std::uint32_t rowStart, std::uint32_t rowEnd, std::uint8_t fmt, std::uint32_t ditherRandomSeed,
                   ShaderLibrary& library) {
    storageOf(f).copyNativeToRam(worker, target, width, rowStart, rowEnd, f.siz, fmt, f.dominantDitherPattern(),
                                 ditherRandomSeed, library);
}

void copyReadbackToRam(Framebuffer& f, const RdramWindow& rdram, std::uint32_t width, std::uint32_t rowStart,
                       std::uint32_t rowEnd) {
    if (rowEnd <= rowStart) return;
    const std::uint64_t rowSize = rowBytesOf(width, f.siz);
    const std::uint64_t n = (rowEnd - rowStart) * rowSize;
    FramebufferStorage& storage = storageOf(f);
    // Starts as zeros, so bytes that the readback does not cover are written as zero. If no
    // download is queued, RAM is left untouched.
    std::vector<std::uint8_t> span(n, 0);
    if (!storage.readbackRows(rowStart, rowEnd, width, f.siz, span.data())) return;
    const std::uint64_t start = f.address + rowStart * rowSize;
    // Rows that reach past the end of RDRAM are cut off here.
    const std::uint64_t inside = rdram.clampedLength(start, n);
    n64::writeBytes(rdram.base, start, span.data(), inside);
}

}  // namespace Opal

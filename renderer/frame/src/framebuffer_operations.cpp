/*
 * Carries out framebuffer operations of three kinds: kind 1 draws uploaded RAM pixels into a
 * render target, kind 2 copies a tile of a render target into a texture, and kind 3 rewrites such
 * a texture in another pixel size or format. A prepare pass sizes textures and render targets,
 * then a record pass checks them again and fills lists of copies and reinterprets, which are
 * written to the command list in batches. The passes share the manager's texture entries, whose
 * invalid, created and grown flags carry results from the first to the second. Prepare must
 * therefore run before record, with the same operations.
 */
#include "opal/framebuffer_operations.hpp"

#include <algorithm>
#include <cmath>

#include "opal/framebuffer.hpp"
#include "opal/render_target.hpp"
#include "opal/render_worker.hpp"
#include "opal/shader_library.hpp"
#include "opal/temporary_textures.hpp"

namespace Opal {

namespace {

// The negated test sends NaN to zero along with negative values, which keeps the cast to unsigned
// defined. 10.5 becomes 11, and 20000 is held at 16384.
std::uint32_t scaledOffset(double value) {
    const double rounded = std::round(value);
    if (!(rounded > 0.0)) return 0;
    return rounded > 16384.0 ? 16384u : static_cast<std::uint32_t>(rounded);
}

// The lower bound matters after a size change: a width of 1 halved is 0, and a texture needs at
// least one pixel.
std::uint32_t clampDimension(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(value, 1, 16384));
}

// 321 becomes 352, while 320 stays as it is.
std::uint32_t roundUp32(std::uint32_t v) { return (v + 31u) & ~31u; }

// Prepares a framebuffer texture's GPU texture for width x height: a smaller one is released and
// a missing one made (rounded up to 32), with a framebuffer object when asked.
void ensureTexture(FramebufferTexture& t, RenderWorker& worker, bool highPrecision, bool withFramebuffer) {
    // A larger texture is kept, so the allocated size can exceed the size in use, and users must
    // go by width and height. The framebuffer object goes first because it refers to the texture.
    if (t.texture != nullptr && (t.allocatedWidth < t.width || t.allocatedHeight < t.height)) {
        t.framebuffer.reset();
        t.texture.reset();
    }
    if (t.texture == nullptr) {
        // Rounding up lets small changes in tile size reuse the texture. One made for width 321 is
        // 352 wide and serves until a wider tile comes.
        t.allocatedWidth = roundUp32(t.width);
        t.allocatedHeight = roundUp32(t.height);
        t.texture = worker.device().create_texture(rhi::TextureDescription::Texture2D(
            t.allocatedWidth, t.allocatedHeight, 1, colorFormatCode(highPrecision),
            rhi::TextureFlag::RENDER_TARGET | rhi::TextureFlag::STORAGE | rhi::TextureFlag::UNORDERED_ACCESS));
        // Tells the record pass that this texture still needs its first layout change and discard.
        t.created = true;
    }
    if (withFramebuffer && t.framebuffer == nullptr) {
        const rhi::RenderTexture* colour = t.texture.get();
        rhi::FramebufferDescription desc;
        desc.colorAttachments = &colour;
        desc.colorAttachmentsCount = 1;
        t.framebuffer = worker.device().create_framebuffer(desc);
    }
}

// Usage is part of the key, so a framebuffer's colour target (1) and depth target (2) are separate
// entries even at the same address.
RenderTargetKey keyOf(const Framebuffer& f, std::uint32_t usage) { return {f.address, f.width, f.siz, usage}; }

}  // namespace

// Uploads each framebuffer and compares it with its previous upload. The operations list is
// replaced, while dropped is only added to. Each compare can stall on the GPU, as uploadRam waits
// for the count.
void FramebufferOperations::uploadFramebuffers(FramebufferManager&, RenderWorker& worker,
                                               const std::vector<Framebuffer*>& framebuffers,
                                               TemporaryTexturePool& pool, const RdramWindow& rdram, bool allowDrop,
                                               std::vector<FramebufferOperation>& operations,
                                               std::vector<std::uint32_t>& dropped, ShaderLibrary& library) {
    operations.clear();
    for (Framebuffer* f : framebuffers) {
        TemporaryTexture& t = pool.get(worker, f->fmt == 5 ? 1 : 0, static_cast<std::int32_t>(f->width),
                                       static_cast<std::int32_t>(f->height), library.highPrecisionColor);
        const std::uint32_t changed = uploadRowsToTexture(*f, worker, t, rdram, 0, f->height, f->fmt, false, library);
        // Turns the pixel count into bytes, so 100 changed pixels at siz 2 add 200. The sum is
        // added to and not set, which means that small changes over several uploads can together
        // reach the limit below.
        f->cpuChangedBytes += (changed << f->siz) >> 1;
        // From a quarter of the tracked bytes upwards, the framebuffer is reported by address
        // instead of being redrawn. With 153600 tracked bytes the limit is 38400. Its temporary
        // texture stays taken in the pool, and no operation refers to it.
        if (allowDrop && f->cpuChangedBytes >= f->trackedBytes / 4) {
            dropped.push_back(f->address);
            continue;
        }
        FramebufferOperation op;
        op.kind = 1;
        op.address = f->address;
        op.textureId = t.id;
        operations.push_back(op);
    }
}

// Kind 1 needs no preparation. The list order matters, because a reinterpret takes its size from
// its source texture, so the copy that fills that source must come earlier.
void FramebufferOperations::prepareOperations(FramebufferManager& manager, RenderWorker& worker,
                                              const std::vector<FramebufferOperation>& operations,
                                              std::array<float, 2> scale, RenderTargetManager& renderTargets,
                                              std::vector<RenderTarget*>& grownTargets) {
    for (const FramebufferOperation& op : operations) {
        if (op.kind == 2) prepareCopy(manager, worker, op, scale, renderTargets, grownTargets);
        if (op.kind == 3) prepareReinterpret(manager, worker, op, renderTargets.highPrecisionColor);
    }
}

void FramebufferOperations::prepareCopy(FramebufferManager& manager, RenderWorker& worker,
                                        const FramebufferOperation& op, std::array<float, 2> scale,
                                        RenderTargetManager& renderTargets, std::vector<RenderTarget*>& grownTargets) {
    // Makes the entry if it is missing, so a framebuffer that cannot be found still leaves an
    // invalid mark, which recordCopy uses to skip the operation.
    FramebufferTexture& t = manager.textures[op.textureId];
    t.id = op.textureId;
    Framebuffer* f = manager.findFramebuffer(op.address);
    if (f == nullptr) {
        t.invalid = true;
        return;
    }
    const FramebufferTile& tile = op.tile;
    t.address = op.address;
    t.width = scaledDimension(double(tile.right - tile.left) * scale[0]);
    t.height = scaledDimension(double(tile.bottom - tile.top) * scale[1]);
    // Position and size are in pixels of the scaled target. At scale 2 a tile starting at column
    // 10 starts at column 20, and the dither offset uses the same scaled position.
    t.x = scaledOffset(double(tile.left) * scale[0]);
    t.y = scaledOffset(double(tile.top) * scale[1]);
    t.ditherOffset = {t.x, t.y};
    t.ditherPattern = tile.ditherPattern;
    t.ulScaleS = true;
    t.texelShift = {0, 0};
    t.texelMask = {-1, -1};
    // Entries live on between batches, so flags from an earlier copy have to be cleared before
    // this one sets its own.
    t.colourTargetGrown = t.depthTargetGrown = t.invalid = false;
    ensureTexture(t, worker, renderTargets.highPrecisionColor, true);

    // Sized for the whole framebuffer and not just the tile, since other tiles may be copied from
    // the same target.
    const ScaledSize size = computeScaledSize(f->width, f->height, scale);
    RenderTarget& colour = renderTargets.get(keyOf(*f, 1));
    // When the size changed, the earlier contents cannot be relied on. The flag makes recordCopy
    // refill the target from the RAM snapshot, and grownTargets reports it to the caller. The flag
    // sits on this texture alone, so the refill is tied to this one operation.
    if (colour.ensureSize(worker, size.width, size.height)) {
        colour.resolutionScale = {scale[0], scale[1], 0.0f, 0.0f};
        grownTargets.push_back(&colour);
        t.colourTargetGrown = true;
    }
    // The depth target is kept at the same size as the colour target, because recordCopy may
    // transfer a rectangle between them using the same coordinates.
    if (f->usedAsDepth) {
        RenderTarget& depth = renderTargets.get(keyOf(*f, 2));
        if (depth.ensureSize(worker, size.width, size.height)) {
            depth.resolutionScale = {scale[0], scale[1], 0.0f, 0.0f};
            grownTargets.push_back(&depth);
            t.depthTargetGrown = true;
        }
    }
}

void FramebufferOperations::prepareReinterpret(FramebufferManager& manager, RenderWorker& worker,
                                               const FramebufferOperation& op, bool highPrecision) {
    auto source = manager.textures.find(op.srcTextureId);
    if (source == manager.textures.end()) return;
    FramebufferTexture& src = source->second;
    // Marks the source so that recordReinterpret skips the operation, even if the destination
    // still has a texture from earlier.
    if (src.texture == nullptr) {
        src.invalid = true;
        return;
    }
    src.invalid = false;
    std::uint64_t width = src.width;
    float sampleScale = 1.0f;
    // The bytes in a row stay the same, so the width shrinks as pixels grow. A source 64 wide
    // going from siz 1 to siz 2 becomes 32 wide with a sample scale of 2. From siz 2 to siz 1 it
    // becomes 128 wide with a scale of 0.5.
    if (op.dstSiz > op.srcSiz) {
        width >>= (op.dstSiz - op.srcSiz);
        sampleScale = float(1u << (op.dstSiz - op.srcSiz));
    } else if (op.dstSiz < op.srcSiz) {
        width <<= (op.srcSiz - op.dstSiz);
        sampleScale = 1.0f / float(1u << (op.srcSiz - op.dstSiz));
    }
    const std::uint32_t srcHeight = src.height;
    const std::array<std::uint32_t, 2> ditherOffset = src.ditherOffset;
    const std::uint32_t ditherPattern = src.ditherPattern;
    FramebufferTexture& dst = manager.textures[op.dstTextureId];  // may rehash: src is not used below
    dst.id = op.dstTextureId;
    dst.width = clampDimension(width);
    dst.height = clampDimension(srcHeight);
    dst.sampleScale = sampleScale;
    dst.ulScaleS = op.ulScaleS;
    dst.ulScaleT = op.ulScaleT;
    dst.texelShift = op.texelShift;
    dst.texelMask = op.texelMask;
    dst.ditherOffset = ditherOffset;
    dst.ditherPattern = ditherPattern;
    dst.invalid = false;
    // No framebuffer object is needed because a compute shader writes this texture.
    ensureTexture(dst, worker, highPrecision, false);
}

// Brings the colour target up to date, then adds one copy entry. Refills and the depth transfer go
// to the command list at once, while the tile copy itself is recorded later by recordOperations.
void FramebufferOperations::recordCopy(FramebufferManager& manager, RenderWorker& worker,
                                       TemporaryTexturePool& temporaryTextures, const RamSnapshot& snapshot,
                                       ShaderLibrary& library, const FramebufferOperation& op,
                                       RenderTargetManager& renderTargets, std::uint32_t snapshotTag) {
    auto found = manager.textures.find(op.textureId);
    if (found == manager.textures.end() || found->second.invalid || found->second.texture == nullptr) return;
    FramebufferTexture& t = found->second;
    Framebuffer* f = manager.findFramebuffer(op.address);
    if (f == nullptr) return;
    RenderTarget& colour = renderTargets.get(keyOf(*f, 1));
    if (colour.isEmpty()) return;
    // A grown target is cleared and then filled from the RAM snapshot. Without a matching snapshot
    // entry it stays cleared.
    if (t.colourTargetGrown) {
        colour.clearColor(worker);
        if (TemporaryTexture* ram = uploadSnapshotRows(*f, worker, snapshot, temporaryTextures, 1, f->fmt, snapshotTag,
                                                       0, f->height, library)) {
            colour.drawTexture(worker, *ram, f->width, f->height, 0, library);
        }
    }
    // The framebuffer is in use as depth, but tile copies always read the colour target. The drawn
    // part of the depth target is therefore copied into the colour target first.
    if (f->usage == 2) {
        RenderTarget& depth = renderTargets.get(keyOf(*f, 2));
        if (t.depthTargetGrown) {
            depth.clearDepth(worker);
            if (TemporaryTexture* ram = uploadSnapshotRows(*f, worker, snapshot, temporaryTextures, 2, 5, snapshotTag,
                                                           0, f->height, library)) {
                depth.drawTexture(worker, *ram, f->width, f->height, 0, library);
            }
        }
        if (!depth.isEmpty() && !f->drawRect.isEmpty()) {
            const float sx = colour.resolutionScale[0], sy = colour.resolutionScale[1];
            // Negative edges become zero before the unsigned cast, which would otherwise turn them
            // into huge values. The products are floats, cut to whole pixels and limited to the
            // colour target below.
            const auto left = std::uint32_t(std::max(0, f->drawRect.left(false))) * sx;
            const auto top = std::uint32_t(std::max(0, f->drawRect.top(false))) * sy;
            const auto right = std::uint32_t(std::max(0, f->drawRect.right(true))) * sx;
            const auto bottom = std::uint32_t(std::max(0, f->drawRect.bottom(true))) * sy;
            const std::uint32_t x = std::min<std::uint32_t>(std::uint32_t(left), colour.width);
            const std::uint32_t y = std::min<std::uint32_t>(std::uint32_t(top), colour.height);
            const std::uint32_t x1 = std::min<std::uint32_t>(std::uint32_t(right), colour.width);
            const std::uint32_t y1 = std::min<std::uint32_t>(std::uint32_t(bottom), colour.height);
            // A rectangle lying wholly outside the target collapses to equal edges here, so the
            // unsigned differences stay positive.
            if (x1 > x && y1 > y) colour.copyFromTarget(worker, depth, x, y, x1 - x, y1 - y, library);
        }
        f->resetUsage();
    }
    // Resolved after the refills and the depth transfer, so the texture taken as the copy source
    // includes them.
    colour.resolve(worker, library);
    // Collected as a set, so a target that several tiles are copied from gets a single barrier.
    sourceTargets.insert(&colour);
    CopyEntry entry;
    entry.source = colour.currentTexture();
    entry.destination = t.texture.get();
    entry.framebuffer = t.framebuffer.get();
    entry.set = colour.tileCopySetFor(worker).get();
    entry.x = float(t.x);
    entry.y = float(t.y);
    // Keeps only the part of the tile that lies on the target. With x 300, width 40 and a target
    // 320 wide, the result is 320 - 300 = 20. A tile wholly outside gives 0, since both ends are
    // limited before subtracting.
    entry.width = float(std::min(t.x + t.width, colour.width) - std::min(t.x, colour.width));
    entry.height = float(std::min(t.y + t.height, colour.height) - std::min(t.y, colour.height));
    entry.sourceWidth = float(colour.width);
    entry.sourceHeight = float(colour.height);
    copies.push_back(entry);
    // Cleared once the texture is listed, so later copies into it keep its contents and do not
    // discard them.
    if (t.created) {
        newTextures.push_back(t.texture.get());
        t.created = false;
    }
}

// Fills the constants and descriptor set for one reinterpret, but leaves the dispatch to
// recordOperations. Operations whose textures were not prepared are skipped.
void FramebufferOperations::recordReinterpret(FramebufferManager& manager, RenderWorker& worker,
                                              PaletteTextures* palettes, const FramebufferOperation& op, bool usesHDR) {
    auto source = manager.textures.find(op.srcTextureId);
    auto destination = manager.textures.find(op.dstTextureId);
    if (source == manager.textures.end() || destination == manager.textures.end()) return;
    FramebufferTexture& src = source->second;
    FramebufferTexture& dst = destination->second;
    if (src.invalid || src.texture == nullptr || dst.texture == nullptr) return;
    ReinterpretEntry entry;
    FbReinterpretCB& cb = entry.constants;
    cb.resolution[0] = dst.width;
    cb.resolution[1] = dst.height;
    cb.sampleScale = dst.sampleScale;
    cb.srcSiz = op.srcSiz;
    cb.srcFmt = op.srcFmt;
    cb.dstSiz = op.dstSiz;
    cb.dstFmt = op.dstFmt;
    // Zero means no palette, so the real formats are moved up by one.
    cb.tlutFormat = op.tlutHash != 0 ? op.tlutFormat + 1 : 0;
    cb.ditherPattern = dst.ditherPattern;
    // Mixing the use counter with the texture id gives textures in the same batch different dither
    // seeds.
    cb.ditherRandomSeed = static_cast<std::uint32_t>(manager.useCounter + op.dstTextureId);
    cb.ditherOffset[0] = dst.ditherOffset[0];
    cb.ditherOffset[1] = dst.ditherOffset[1];
    cb.usesHDR = usesHDR ? 1 : 0;
    // Each reinterpret needs a set of its own because all of them are filled before the first
    // dispatch is recorded. Sets are kept and reused from the start once applyOperationsAndRecord
    // resets the count.
    if (reinterpretSets.size() <= reinterpretSetsUsed) {
        reinterpretSets.push_back(std::make_unique<FramebufferReinterpretDescriptorSet>(&worker.device()));
    }
    rhi::RenderDescriptorSet* set = reinterpretSets[reinterpretSetsUsed++]->get();
    using Set = FramebufferReinterpretDescriptorSet;
    set->set_texture(Set::gInputColor, src.texture.get(), rhi::TextureLayout::SHADER_READ);
    set->set_texture(Set::gOutput, dst.texture.get(), rhi::TextureLayout::GENERAL);
    rhi::RenderTexture* palette = nullptr;
    if (op.tlutHash != 0 && palettes != nullptr) palette = palettes->paletteTexture(op.tlutHash);
    if (palette == nullptr) {
        // The palette binding is filled even when no palette is found, so a small placeholder is
        // made once and kept. It needs only this one layout change. The description is switched to
        // one dimension after being built as 2D.
        if (dummyPalette == nullptr) {
            rhi::TextureDescription desc = rhi::TextureDescription::Texture2D(4, 1, 1, rhi::PixelFormat::R8_UINT);
            desc.dimension = rhi::TextureDimension::TEXTURE_1D;
            dummyPalette = worker.device().create_texture(desc);
            const rhi::TextureBarrier toRead = {dummyPalette.get(), rhi::TextureLayout::SHADER_READ};
            worker.commandList().barriers(rhi::BarrierStage::COMPUTE, nullptr, 0, &toRead, 1);
        }
        palette = dummyPalette.get();
    }
    set->set_texture(Set::gInputTLUT, palette, rhi::TextureLayout::SHADER_READ);
    entry.source = src.texture.get();
    entry.destination = dst.texture.get();
    entry.set = set;
    reinterprets.push_back(entry);
    if (dst.created) {
        newTextures.push_back(dst.texture.get());
        dst.created = false;
    }
}

// Draws of uploaded RAM are recorded while walking the list, followed by all copies and then all
// reinterprets. A reinterpret can therefore read a texture copied in the same batch, and a copy
// sees RAM changes drawn earlier in the list.
void FramebufferOperations::recordOperations(FramebufferManager& manager, RenderWorker& worker,
                                             TemporaryTexturePool& temporaryTextures, const RamSnapshot& snapshot,
                                             ShaderLibrary& library, PaletteTextures* palettes,
                                             const std::vector<FramebufferOperation>& operations,
                                             RenderTargetManager& renderTargets, std::uint32_t snapshotTag,
                                             bool usesHDR, TemporaryTexturePool* changeTextures) {
    sourceTargets.clear();
    copies.clear();
    reinterprets.clear();
    newTextures.clear();
    for (const FramebufferOperation& op : operations) {
        if (op.kind == 1) {
            Framebuffer* f = manager.findFramebuffer(op.address);
            if (f == nullptr || f->usage == 0) continue;
            RenderTarget& target = renderTargets.get(keyOf(*f, static_cast<std::uint32_t>(f->usage)));
            // Texture ids only mean something within the pool that issued them, so operations made
            // by uploadChangedFramebuffers need that workload's pool passed as changeTextures.
            TemporaryTexture* ram = (changeTextures != nullptr ? *changeTextures : temporaryTextures).find(op.textureId);
            if (target.isEmpty() || ram == nullptr) continue;
            target.drawTexture(worker, *ram, f->width, f->height, 0, library);
        } else if (op.kind == 2) {
            recordCopy(manager, worker, temporaryTextures, snapshot, library, op, renderTargets, snapshotTag);
        } else if (op.kind == 3) {
            recordReinterpret(manager, worker, palettes, op, usesHDR);
        }
    }
    rhi::RenderCommandList& list = worker.commandList();
    std::vector<rhi::TextureBarrier> barriers;
    // New textures have no defined contents or layout. They go to the colour-write layout first,
    // because the discard expects a render target, and are then marked as having nothing to keep.
    // Reinterpret outputs pass through here too and move to the general layout later.
    if (!newTextures.empty()) {
        for (rhi::RenderTexture* t : newTextures) barriers.push_back({t, rhi::TextureLayout::COLOR_WRITE});
        list.barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, barriers.data(), std::uint32_t(barriers.size()));
        for (rhi::RenderTexture* t : newTextures) list.discard_texture(t);
    }
    if (!copies.empty()) {
        barriers.clear();
        for (const CopyEntry& c : copies) barriers.push_back({c.destination, rhi::TextureLayout::COLOR_WRITE});
        for (RenderTarget* target : sourceTargets) {
            barriers.push_back({target->currentTexture(), rhi::TextureLayout::SHADER_READ});
        }
        list.barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, barriers.data(), std::uint32_t(barriers.size()));
        list.set_pipeline(library.textureCopyPipeline.get());
        list.set_graphics_pipeline_layout(library.textureCopyLayout.get());
        // Tiles from the same target often share a descriptor set, so it is bound only when it
        // differs from the last one.
        rhi::RenderDescriptorSet* bound = nullptr;
        for (const CopyEntry& c : copies) {
            list.set_framebuffer(c.framebuffer);
            // Covers just the visible part of the tile, since the texture may be larger after
            // rounding up.
            const rhi::Viewport vp = {0.0f, 0.0f, c.width, c.height, 0.0f, 1.0f};
            const rhi::Rect scissor = {0, 0, std::int32_t(std::lround(c.width)), std::int32_t(std::lround(c.height))};
            list.set_viewports(&vp);
            list.set_scissors(&scissor);
            if (c.set != bound) {
                list.set_graphics_descriptor_set(c.set, 0);
                bound = c.set;
            }
            // The copy program samples in fractions of the source render target.
            const TextureCopyCB cb = {{c.x / c.sourceWidth, c.y / c.sourceHeight},
                                      {c.width / c.sourceWidth, c.height / c.sourceHeight}};
            list.set_graphics_push_constants(0, &cb);
            list.draw_instanced(3, 1, 0, 0);
        }
        barriers.clear();
        // Made readable for compute as well as graphics, because the reinterprets below may use
        // these textures as input.
        for (const CopyEntry& c : copies) barriers.push_back({c.destination, rhi::TextureLayout::SHADER_READ});
        list.barriers(rhi::BarrierStage::GRAPHICS_AND_COMPUTE, nullptr, 0, barriers.data(),
                      std::uint32_t(barriers.size()));
    }
    if (!reinterprets.empty()) {
        barriers.clear();
        for (const ReinterpretEntry& r : reinterprets) barriers.push_back({r.destination, rhi::TextureLayout::GENERAL});
        list.barriers(rhi::BarrierStage::COMPUTE, nullptr, 0, barriers.data(), std::uint32_t(barriers.size()));
        list.set_pipeline(library.fbReinterpretPipeline.get());
        list.set_compute_pipeline_layout(library.fbReinterpretLayout.get());
        for (const ReinterpretEntry& r : reinterprets) {
            list.set_compute_descriptor_set(r.set, 0);
            list.set_compute_push_constants(0, &r.constants);
            // Rounded up to whole 8 by 8 groups, so the last partial block is also written.
            list.dispatch((r.constants.resolution[0] + 7) / 8, (r.constants.resolution[1] + 7) / 8, 1);
        }
        barriers.clear();
        for (const ReinterpretEntry& r : reinterprets) {
            barriers.push_back({r.destination, rhi::TextureLayout::SHADER_READ});
        }
        list.barriers(rhi::BarrierStage::GRAPHICS_AND_COMPUTE, nullptr, 0, barriers.data(),
                      std::uint32_t(barriers.size()));
    }
}

// Prepares every operation before recording any, so all targets and textures have their final size
// before commands refer to them. Resizing in between could replace a texture that an earlier
// command uses.
void FramebufferOperations::applyOperationsAndRecord(
    FramebufferManager& manager, RenderWorker& worker, TemporaryTexturePool& temporaryTextures,
    const RamSnapshot& snapshot, ShaderLibrary& library, PaletteTextures* palettes,
    const std::vector<FramebufferOperation>& operations, std::array<float, 2> resolutionScale,
    RenderTargetManager& renderTargets, std::vector<RenderTarget*>& grownTargets, std::uint32_t snapshotTag,
    bool usesHDR) {
    // Starts reusing the descriptor sets from the first one. They are rewritten in place, so the
    // commands from the previous batch must have finished on the GPU.
    reinterpretSetsUsed = 0;
    prepareOperations(manager, worker, operations, resolutionScale, renderTargets, grownTargets);
    recordOperations(manager, worker, temporaryTextures, snapshot, library, palettes, operations, renderTargets,
                     snapshotTag, usesHDR);
}

}  // namespace Opal

/*
 * Holds the GPU textures that stand for one image in console memory, and the caches that find them
 * again by key. RenderTargetManager::get hands out a target that has no textures until ensureSize
 * creates them; the clear, draw and copy methods then record commands into the worker's list and
 * set needsResolve. resolve turns multisampled colour into a single-sample texture, and downsample
 * runs it first before filtering into a smaller one. Framebuffers and descriptor sets are built on
 * first use and dropped together when the textures are recreated. RenderTargetPairCache keeps
 * framebuffers that join a colour and a depth target.
 */
#include "opal/render_target.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <xxhash.h>

#include "opal/render_worker.hpp"
#include "opal/shader_constants.hpp"
#include "opal/shader_library.hpp"
#include "opal/temporary_textures.hpp"

namespace Opal {

namespace {

// Upper bound for each scaled axis; scaledDimension clamps to it instead of failing.
constexpr std::uint32_t kMaxDimension = 16384;

// The formats the colour paths accept. drawTexture and copyFromTarget return without recording
// anything when a format is neither one of these nor D32_FLOAT.
bool isColorFormat(rhi::PixelFormat f) {
    return f == rhi::PixelFormat::R16G16B16A16_UNORM || f == rhi::PixelFormat::R8G8B8A8_UNORM;
}

rhi::Viewport viewport(float x, float y, float w, float h) { return {x, y, w, h, 0.0f, 1.0f}; }

rhi::Rect rect(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(x + w),
            static_cast<std::int32_t>(y + h)};
}

// Null textures are dropped from the list, so a caller can name an optional attachment, such as
// the dummy colour texture, without testing for it first.
void barrier(RenderWorker& worker, rhi::BarrierStages stages, std::initializer_list<rhi::TextureBarrier> textures) {
    std::vector<rhi::TextureBarrier> list;
    for (const rhi::TextureBarrier& b : textures) {
        if (b.texture != nullptr) list.push_back(b);
    }
    worker.commandList().barriers(stages, nullptr, 0, list.data(), static_cast<std::uint32_t>(list.size()));
}

}  // namespace

// Hashes the raw bytes of the key, so two keys match only if every byte does, padding included.
// The maps store just this hash and do not compare the full key afterwards.
std::uint64_t RenderTargetKey::hash() const { return XXH3_64bits(this, sizeof(*this)); }

std::uint32_t scaledDimension(double value) {
    const double rounded = std::round(value);
    // Written as a negated comparison so that NaN also ends here; with "rounded < 1.0" it would
    // fall through to the integer cast, which is undefined for NaN.
    if (!(rounded >= 1.0)) return 1;
    return rounded > kMaxDimension ? kMaxDimension : static_cast<std::uint32_t>(rounded);
}

// Besides the scaled size, this works out how far the horizontal centring gap is from a multiple
// of the vertical scale. With width 320 and scale {4, 3} the widths are 1280 and 960, so the gap
// on each side is 160; 160 % 3 is 1, and the misalignment is 2, because 162 is the next multiple
// of 3.
ScaledSize computeScaledSize(std::uint32_t width, std::uint32_t height, const std::array<float, 2>& scale) {
    ScaledSize out;
    out.width = scaledDimension(double(width) * scale[0]);
    out.height = scaledDimension(double(height) * scale[1]);
    const std::uint32_t widthAtVertical = scaledDimension(double(width) * scale[1]);
    // At least 1, since a scale below 0.5 rounds to 0 and the modulo below would divide by zero.
    const std::uint32_t s = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(scale[1])));
    // The larger width is put first because the operands are unsigned; a plain difference would
    // wrap when the vertical scale is the greater one.
    const std::uint32_t gap =
        (out.width > widthAtVertical ? out.width - widthAtVertical : widthAtVertical - out.width) / 2;
    // The outer modulo turns a full step into none: a gap that is already a multiple of s gives s
    // - 0 = s, which must come out as 0.
    out.misalignment = (s - gap % s) % s;
    return out;
}

// Adjusts the caller's horizontal scale in place and also returns it. Width 321 at scale 3 gives
// 963, which is odd, so the scale becomes 964 / 321, about 3.0031. An even result also rewrites
// the scale, to the exact ratio of the rounded width: 320 at 1.501 gives 480 and a scale of 1.5. A
// zero width leaves the scale alone, as it would be the divisor.
std::array<float, 2> makeScaledWidthEven(std::uint32_t width, std::array<float, 2>& scale) {
    if (width == 0) return scale;
    const std::uint32_t n = scaledDimension(double(width) * scale[0]);
    scale[0] = float(double(n + n % 2) / double(width));
    return scale;
}

RenderTarget::RenderTarget(std::uint32_t address_, std::uint32_t usage_,
                           const rhi::MultisamplingDescription& multisampling_, bool highPrecisionColor_)
    : multisampling(multisampling_), address(address_), usage(usage_), highPrecisionColor(highPrecisionColor_) {}

// Drops what refers to a texture before the texture itself: descriptor sets, then framebuffers,
// then views, then the textures. Anything new that is cached against these textures has to be
// reset here too, or it would go on pointing at the old ones after a resize.
void RenderTarget::releaseTextures() {
    copySourceSet.reset();
    tileCopySet.reset();
    resolveSet.reset();
    downsampleSet.reset();
    downloadSet.reset();
    resolvedFramebuffer.reset();
    framebuffer.reset();
    dummyColorTexture.reset();
    downsampledTexture.reset();
    resolvedTextureView.reset();
    textureView.reset();
    resolvedTexture.reset();
    texture.reset();
}

// Replaces whatever the target held with new colour textures; the old pixels are not carried over,
// so the caller has to clear or refill it.
void RenderTarget::createColor(RenderWorker& worker, std::uint32_t w, std::uint32_t h) {
    releaseTextures();
    width = w;
    height = h;
    // downsample works with a factor of at least 1, so 0 never matches and forces a new
    // downsampled texture.
    downsampledFactor = 0;
    format = colorFormatCode(highPrecisionColor);
    rhi::RenderDevice& device = worker.device();
    rhi::ClearValue clear;
    clear.format = format;
    clear.color = {0.0f, 0.0f, 0.0f, 1.0f};
    rhi::TextureDescription desc = rhi::TextureDescription::ColorTarget(w, h, format, multisampling.sampleCount);
    desc.multisampling = multisampling;
    desc.committed = true;
    // Points at the local variable above, which therefore has to live until the last
    // create_texture call that uses this description. The colour is the same one clearColor
    // writes.
    desc.optimizedClearValue = &clear;
    texture = device.create_texture(desc);
    texture->set_name("Render Target Color #" + std::to_string(address));
    textureView = texture->create_texture_view(rhi::TextureViewDescription::Texture2D(format));
    // A multisampled target gets a second, single-sample texture of the same size and format,
    // which resolve fills. Its presence is what the other methods test to see whether resolving is
    // needed.
    if (multisampling.sampleCount > 1) {
        desc.multisampling = rhi::MultisamplingDescription();
        resolvedTexture = device.create_texture(desc);
        resolvedTexture->set_name("Render Target Color Resolved #" + std::to_string(address));
        resolvedTextureView = resolvedTexture->create_texture_view(rhi::TextureViewDescription::Texture2D(format));
    }
    // Marks the textures as new. Pair cache entries copy this number when they are built, so an
    // entry made before a resize can be told from a current one.
    ++generation;
}

// The depth counterpart of createColor. No resolved texture is made even with several samples, so
// resolve returns early for depth and readers get the depth texture itself.
void RenderTarget::createDepth(RenderWorker& worker, std::uint32_t w, std::uint32_t h) {
    releaseTextures();
    width = w;
    height = h;
    downsampledFactor = 0;
    format = rhi::PixelFormat::D32_FLOAT;
    rhi::ClearValue clear;
    clear.format = format;
    clear.depthStencil = {1.0f, 0};
    rhi::TextureDescription desc = rhi::TextureDescription::DepthTarget(w, h, format, multisampling.sampleCount);
    desc.multisampling = multisampling;
    desc.committed = true;
    desc.optimizedClearValue = &clear;
    texture = worker.device().create_texture(desc);
    texture->set_name("Render Target Depth #" + std::to_string(address));
    textureView = texture->create_texture_view(rhi::TextureViewDescription::Texture2D(format));
    ++generation;
}

// Grows the target but never shrinks it. A 320x240 target asked for 200x480 becomes 320x480, as
// each axis keeps its larger value. True means that the textures were recreated and the former
// contents are gone; false means that nothing changed.
bool RenderTarget::ensureSize(RenderWorker& worker, std::uint32_t w, std::uint32_t h) {
    if (texture != nullptr && width >= w && height >= h) return false;
    const std::uint32_t newWidth = std::max(width, w), newHeight = std::max(height, h);
    // Usage 2 is depth; every other value gets a colour texture.
    if (usage == 2) {
        createDepth(worker, newWidth, newHeight);
    } else {
        createColor(worker, newWidth, newHeight);
    }
    return true;
}

// Builds the framebuffer on first use and returns null while the target has no texture, which
// callers take as a reason to do nothing. For depth it also creates the dummy colour texture, so
// it has to be called before a barrier that names that texture.
rhi::RenderFramebuffer* RenderTarget::framebufferObject(RenderWorker& worker) {
    if (framebuffer != nullptr || texture == nullptr) return framebuffer.get();
    rhi::FramebufferDescription desc;
    const rhi::RenderTexture* colour = texture.get();
    if (format == rhi::PixelFormat::D32_FLOAT) {
        rhi::TextureDescription dummy =
            rhi::TextureDescription::ColorTarget(width, height, colorFormatCode(highPrecisionColor));
        // Attachments of one framebuffer must agree in sample count, so the dummy takes the depth
        // texture's multisampling as well as its size.
        dummy.multisampling = multisampling;
        dummy.committed = true;
        dummyColorTexture = worker.device().create_texture(dummy);
        dummyColorTexture->set_name("Render Target Dummy");
        colour = dummyColorTexture.get();
        desc.depthAttachment = texture.get();
    }
    desc.colorAttachments = &colour;
    desc.colorAttachmentsCount = 1;
    framebuffer = worker.device().create_framebuffer(desc);
    return framebuffer.get();
}

// The set is written once, with the texture that is current at the first call, and reused until
// releaseTextures drops it. The target therefore needs its textures before this is called.
FramebufferWriteInputDescriptorSet& RenderTarget::downloadSetFor(RenderWorker& worker) {
    if (downloadSet == nullptr) {
        downloadSet = std::make_unique<FramebufferWriteInputDescriptorSet>(&worker.device());
        downloadSet->get()->set_texture(FramebufferWriteInputDescriptorSet::gInput, currentTexture(),
                                        rhi::TextureLayout::SHADER_READ, currentView());
    }
    return *downloadSet;
}

TextureCopyDescriptorSet& RenderTarget::tileCopySetFor(RenderWorker& worker) {
    if (tileCopySet == nullptr) {
        tileCopySet = std::make_unique<TextureCopyDescriptorSet>(&worker.device());
        tileCopySet->get()->set_texture(TextureCopyDescriptorSet::gInput, currentTexture(),
                                        rhi::TextureLayout::SHADER_READ, currentView());
    }
    return *tileCopySet;
}

// Clears the whole target and leaves its framebuffer bound on the command list. An empty target is
// skipped.
void RenderTarget::clearColor(RenderWorker& worker) {
    rhi::RenderFramebuffer* fb = framebufferObject(worker);
    if (fb == nullptr) return;
    barrier(worker, rhi::BarrierStage::GRAPHICS, {{texture.get(), rhi::TextureLayout::COLOR_WRITE}});
    worker.commandList().set_framebuffer(fb);
    worker.commandList().clear_color(0, {0.0f, 0.0f, 0.0f, 1.0f});
    needsResolve = true;
}

void RenderTarget::clearDepth(RenderWorker& worker) {
    rhi::RenderFramebuffer* fb = framebufferObject(worker);
    if (fb == nullptr) return;
    // The dummy colour texture is attached as well, so it needs a writable layout too. It exists
    // by now because framebufferObject ran above.
    barrier(worker, rhi::BarrierStage::GRAPHICS,
            {{texture.get(), rhi::TextureLayout::DEPTH_WRITE}, {dummyColorTexture.get(), rhi::TextureLayout::COLOR_WRITE}});
    worker.commandList().set_framebuffer(fb);
    // Depth only; the stencil flag is false. The value 1.0 matches the optimised clear value given
    // in createDepth.
    worker.commandList().clear_depth_stencil(true, false, 1.0f, 0);
    needsResolve = true;
}

// Draws rows of an uploaded image, given in unscaled pixels, into this target at its resolution
// scale. The temporary's change mask is moved to a readable layout with its texture, since both
// are inputs of the pass.
void RenderTarget::drawTexture(RenderWorker& worker, TemporaryTexture& temporary, std::uint32_t w, std::uint32_t rows,
                               std::uint32_t rowStart, ShaderLibrary& library) {
    const bool depth = format == rhi::PixelFormat::D32_FLOAT;
    if (!depth && !isColorFormat(format)) return;
    rhi::RenderFramebuffer* fb = framebufferObject(worker);
    if (fb == nullptr) return;
    const rhi::RenderPipeline* pipeline =
        depth ? library.fbChangesDrawDepthPipeline.get() : library.fbChangesDrawColorPipeline.get();
    const rhi::RenderPipelineLayout* layout =
        depth ? library.fbChangesDrawDepthLayout.get() : library.fbChangesDrawColorLayout.get();
    barrier(worker, rhi::BarrierStage::GRAPHICS,
            {{texture.get(), depth ? rhi::TextureLayout::DEPTH_WRITE : rhi::TextureLayout::COLOR_WRITE},
             {temporary.texture.get(), rhi::TextureLayout::SHADER_READ},
             {temporary.changeMask.get(), rhi::TextureLayout::SHADER_READ},
             {depth ? dummyColorTexture.get() : nullptr, rhi::TextureLayout::COLOR_WRITE}});
    const float sx = resolutionScale[0], sy = resolutionScale[1];
    rhi::Viewport vp;
    // The image is drawn with the smaller of the two scales on both axes, so it is not stretched,
    // and centred along the other axis. For 320x240 at scale {2, 3} with rowStart 0, the viewport
    // is 640x480 and starts at y = (720 - 480) / 2 = 120.
    if (sx <= sy) {
        vp = viewport(0.0f, float(rowStart) * sy + (float(rows) * sy - float(rows) * sx) / 2.0f, float(w) * sx,
                      float(rows) * sx);
    } else {
        vp = viewport((float(w) * sx - float(w) * sy) / 2.0f, float(rowStart) * sy, float(w) * sy, float(rows) * sy);
    }
    // Rounded outwards so that partly covered edge pixels are not cut off: a viewport from 10.5 to
    // 31.5 gives a scissor from 10 to 32.
    const rhi::Rect scissor = {static_cast<std::int32_t>(std::floor(vp.x)), static_cast<std::int32_t>(std::floor(vp.y)),
                               static_cast<std::int32_t>(std::ceil(vp.x + vp.width)),
                               static_cast<std::int32_t>(std::ceil(vp.y + vp.height))};
    rhi::RenderCommandList& list = worker.commandList();
    list.set_framebuffer(fb);
    list.set_viewports(&vp);
    list.set_scissors(&scissor);
    list.set_pipeline(pipeline);
    list.set_graphics_pipeline_layout(layout);
    // The size goes over in unscaled pixels, matching the temporary texture and not the viewport.
    const FbChangesDrawCommonCB constants = {{w, rows}};
    list.set_graphics_push_constants(0, &constants);
    list.set_graphics_descriptor_set(temporary.readSet->get(), 0);
    list.draw_instanced(3, 1, 0, 0);
    needsResolve = true;
}

// Converts between kinds: depth into colour or colour into depth. Two targets of the same kind
// match neither case and nothing is recorded. The rectangle is in this target's own pixels,
// without any scaling.
void RenderTarget::copyFromTarget(RenderWorker& worker, RenderTarget& source, std::uint32_t x, std::uint32_t y,
                                  std::uint32_t w, std::uint32_t h, ShaderLibrary& library) {
    const bool toColor = isColorFormat(format) && source.format == rhi::PixelFormat::D32_FLOAT;
    const bool toDepth = format == rhi::PixelFormat::D32_FLOAT && isColorFormat(source.format);
    if (!toColor && !toDepth) return;
    rhi::RenderFramebuffer* fb = framebufferObject(worker);
    if (fb == nullptr) return;
    // The source's sample count picks the program, because the pass reads its raw texture and not
    // the resolved one; the source needs no resolve beforehand.
    const bool multisampled = source.multisampling.sampleCount >= 2;
    const rhi::RenderPipeline* pipeline;
    const rhi::RenderPipelineLayout* layout;
    if (toColor) {
        pipeline = multisampled ? library.renderTargetCopyMultisamplePipeline.get() : library.renderTargetCopyPipeline.get();
        layout = multisampled ? library.renderTargetCopyMultisampleLayout.get() : library.renderTargetCopyLayout.get();
    } else {
        pipeline = multisampled ? library.renderTargetCopyDepthMultisamplePipeline.get()
                                : library.renderTargetCopyDepthPipeline.get();
        layout = multisampled ? library.renderTargetCopyDepthMultisampleLayout.get()
                              : library.renderTargetCopyDepthLayout.get();
    }
    // Cached on the source, not on this target, so that the set is dropped along with the source's
    // textures and can serve several destinations.
    if (source.copySourceSet == nullptr) {
        source.copySourceSet = std::make_unique<TextureCopyDescriptorSet>(&worker.device());
        source.copySourceSet->get()->set_texture(TextureCopyDescriptorSet::gInput, source.texture.get(),
                                                 rhi::TextureLayout::SHADER_READ, source.textureView.get());
    }
    // The source moves to a readable layout while this target becomes writable, so source and
    // destination must be different targets.
    barrier(worker, rhi::BarrierStage::GRAPHICS,
            {{texture.get(), toColor ? rhi::TextureLayout::COLOR_WRITE : rhi::TextureLayout::DEPTH_WRITE},
             {source.texture.get(), rhi::TextureLayout::SHADER_READ},
             {toDepth ? dummyColorTexture.get() : nullptr, rhi::TextureLayout::COLOR_WRITE}});
    rhi::RenderCommandList& list = worker.commandList();
    list.set_framebuffer(fb);
    const rhi::Viewport vp = viewport(float(x), float(y), float(w), float(h));
    const rhi::Rect scissor = rect(x, y, w, h);
    list.set_viewports(&vp);
    list.set_scissors(&scissor);
    list.set_pipeline(pipeline);
    list.set_graphics_pipeline_layout(layout);
    list.set_graphics_descriptor_set(source.copySourceSet->get(), 0);
    const RenderTargetCopyCB constants = {highPrecisionColor ? 1u : 0u};
    list.set_graphics_push_constants(0, &constants);
    list.draw_instanced(3, 1, 0, 0);
    needsResolve = true;
}

// Draws a texture set into a rectangle of this target, choosing the resolved texture as
// destination when there is one. It records no barrier: the caller must already have put the input
// and the destination in the right layouts.
void RenderTarget::drawTextureRect(RenderWorker& worker, rhi::RenderDescriptorSet* set, std::uint32_t x,
                                   std::uint32_t y, std::uint32_t w, std::uint32_t h, ShaderLibrary& library) {
    rhi::RenderFramebuffer* fb;
    if (resolvedTexture != nullptr) {
        if (resolvedFramebuffer == nullptr) {
            const rhi::RenderTexture* colour = resolvedTexture.get();
            rhi::FramebufferDescription desc;
            desc.colorAttachments = &colour;
            desc.colorAttachmentsCount = 1;
            resolvedFramebuffer = worker.device().create_framebuffer(desc);
        }
        fb = resolvedFramebuffer.get();
    } else {
        fb = framebufferObject(worker);
    }
    // The size check also protects the divisions below.
    if (fb == nullptr || width == 0 || height == 0) return;
    // The texture-copy program samples in units of the source texture: the rectangle goes over
    // as fractions of this target's size.
    const bool multisampledSource = multisampling.sampleCount > 1 && resolvedTexture != nullptr;
    rhi::RenderCommandList& list = worker.commandList();
    list.set_framebuffer(fb);
    list.set_pipeline(multisampledSource ? library.textureCopyMultisamplePipeline.get()
                                         : library.textureCopyPipeline.get());
    list.set_graphics_pipeline_layout(multisampledSource ? library.textureCopyMultisampleLayout.get()
                                                         : library.textureCopyLayout.get());
    const rhi::Viewport vp = viewport(float(x), float(y), float(w), float(h));
    const rhi::Rect scissor = rect(x, y, w, h);
    list.set_viewports(&vp);
    list.set_scissors(&scissor);
    list.set_graphics_descriptor_set(set, 0);
    // Offset and size as fractions: a 160x120 rectangle at the origin of a 320x240 target gives
    // {0, 0} and {0.5, 0.5}.
    const TextureCopyCB constants = {{float(x) / float(width), float(y) / float(height)},
                                     {float(w) / float(width), float(h) / float(height)}};
    list.set_graphics_push_constants(0, &constants);
    list.draw_instanced(3, 1, 0, 0);
}

// Brings the resolved texture up to date. It costs nothing when no draw has happened since the
// last resolve or when the target has a single sample, so callers can run it without checking.
void RenderTarget::resolve(RenderWorker& worker, ShaderLibrary& library) {
    if (!needsResolve || resolvedTexture == nullptr) return;
    // Both branches fill the same resolved texture; they differ in the layouts they need, which is
    // why each records its own barrier.
    if (library.hardwareResolve) {
        barrier(worker, rhi::BarrierStage::COPY,
                {{texture.get(), rhi::TextureLayout::RESOLVE_SOURCE},
                 {resolvedTexture.get(), rhi::TextureLayout::RESOLVE_DEST}});
        worker.commandList().resolve_texture(resolvedTexture.get(), texture.get());
    } else {
        barrier(worker, rhi::BarrierStage::GRAPHICS,
                {{texture.get(), rhi::TextureLayout::SHADER_READ},
                 {resolvedTexture.get(), rhi::TextureLayout::COLOR_WRITE}});
        if (resolveSet == nullptr) {
            resolveSet = std::make_unique<TextureCopyDescriptorSet>(&worker.device());
            resolveSet->get()->set_texture(TextureCopyDescriptorSet::gInput, texture.get(),
                                           rhi::TextureLayout::SHADER_READ, textureView.get());
        }
        // resolvedTexture is known to exist here, so drawTextureRect picks it as the destination
        // together with the multisample pipeline that can read this texture.
        drawTextureRect(worker, resolveSet->get(), 0, 0, width, height, library);
    }
    needsResolve = false;
}

// Copies the area both targets share, from the top left corner. Pixels of this target outside the
// smaller size keep their contents.
void RenderTarget::copyTarget(RenderWorker& worker, RenderTarget& source, ShaderLibrary& library) {
    const std::uint32_t w = std::min(width, source.width), h = std::min(height, source.height);
    // A partial resolve needs its own device capability beyond the one resolve relies on; without
    // it the copy is drawn.
    if (library.hardwareResolve && worker.device().get_capabilities().regionResolve) {
        barrier(worker, rhi::BarrierStage::COPY,
                {{source.texture.get(), rhi::TextureLayout::RESOLVE_SOURCE},
                 {texture.get(), rhi::TextureLayout::RESOLVE_DEST}});
        const rhi::Rect region = rect(0, 0, w, h);
        worker.commandList().resolve_texture_region(texture.get(), 0, 0, source.texture.get(), &region);
    } else {
        barrier(worker, rhi::BarrierStage::GRAPHICS,
                {{source.texture.get(), rhi::TextureLayout::SHADER_READ},
                 {texture.get(), rhi::TextureLayout::COLOR_WRITE}});
        if (source.resolveSet == nullptr) {
            source.resolveSet = std::make_unique<TextureCopyDescriptorSet>(&worker.device());
            source.resolveSet->get()->set_texture(TextureCopyDescriptorSet::gInput, source.texture.get(),
                                                  rhi::TextureLayout::SHADER_READ, source.textureView.get());
        }
        drawTextureRect(worker, source.resolveSet->get(), 0, 0, w, h, library);
    }
    // The scale and alignment values describe how the copied pixels are laid out, so they travel
    // with them; later draws and downsample read them from this target.
    resolutionScale = source.resolutionScale;
    downsampleFactor = source.downsampleFactor;
    horizontalMisalignment = source.horizontalMisalignment;
    downsampleMisalignment = source.downsampleMisalignment;
    needsResolve = true;
}

// Shrinks the current image by a whole factor with a compute pass. The resolve comes first, as the
// filter reads the current texture, which would otherwise lack the latest draws.
void RenderTarget::downsample(RenderWorker& worker, ShaderLibrary& library) {
    resolve(worker, library);
    if (texture == nullptr) return;
    const std::uint32_t f = std::max<std::uint32_t>(1, downsampleFactor);
    // A new factor means a new output size. The set is dropped along with the texture because it
    // names that texture as its output.
    if (downsampledFactor != f) {
        downsampleSet.reset();
        downsampledTexture.reset();
    }
    if (downsampledTexture == nullptr) {
        // Integer division drops the remainder, so width 641 at factor 2 gives 320; the lower
        // bound of 1 keeps a tiny target from asking for an empty texture.
        downsampledTexture = worker.device().create_texture(rhi::TextureDescription::Texture2D(
            std::max(1u, width / f), std::max(1u, height / f), 1, colorFormatCode(highPrecisionColor),
            rhi::TextureFlag::STORAGE | rhi::TextureFlag::UNORDERED_ACCESS));
        downsampledTexture->set_name("Render Target Downsampled");
        downsampledFactor = f;
    }
    if (downsampleSet == nullptr) {
        downsampleSet = std::make_unique<TextureCacheDescriptorSet>(&worker.device());
        downsampleSet->get()->set_texture(TextureCacheDescriptorSet::gInput, currentTexture(),
                                          rhi::TextureLayout::SHADER_READ, currentView());
        downsampleSet->get()->set_texture(TextureCacheDescriptorSet::gOutput, downsampledTexture.get(),
                                          rhi::TextureLayout::GENERAL);
    }
    barrier(worker, rhi::BarrierStage::COMPUTE,
            {{currentTexture(), rhi::TextureLayout::SHADER_READ},
             {downsampledTexture.get(), rhi::TextureLayout::GENERAL}});
    rhi::RenderCommandList& list = worker.commandList();
    list.set_pipeline(library.boxFilterPipeline.get());
    list.set_compute_pipeline_layout(library.boxFilterLayout.get());
    const BoxFilterCB constants = {{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)},
                                   {static_cast<std::int32_t>(f), static_cast<std::int32_t>(f)},
                                   {static_cast<std::int32_t>(downsampleMisalignment), 0}};
    list.set_compute_push_constants(0, &constants);
    list.set_compute_descriptor_set(downsampleSet->get(), 0);
    // One group for each 8 output pixels, rounded up: 325 pixels need (325 + 7) / 8 = 41 groups,
    // where plain division would leave the last 5 uncovered.
    list.dispatch(std::max(1u, (width / f + 7) / 8), std::max(1u, (height / f + 7) / 8), 1);
}

// An override wins unless the caller asks for the target's own entry. Otherwise the target is
// created on first request, still without textures. It takes the manager's multisampling and
// colour precision at that moment, so changing those later does not affect targets that already
// exist.
RenderTarget& RenderTargetManager::get(const RenderTargetKey& key, bool ignoreOverrides) {
    const std::uint64_t hash = key.hash();
    if (!ignoreOverrides) {
        auto it = overrides.find(hash);
        if (it != overrides.end()) return *it->second;
    }
    std::unique_ptr<RenderTarget>& slot = targets[hash];
    if (slot == nullptr) slot = std::make_unique<RenderTarget>(key.address, key.usage, multisampling, highPrecisionColor);
    return *slot;
}

// Stores a plain pointer and takes no ownership; the target has to outlive the override or be
// taken out with removeOverride first. A second call for the same key replaces the first.
void RenderTargetManager::setOverride(const RenderTargetKey& key, RenderTarget* target) {
    overrides[key.hash()] = target;
}

void RenderTargetManager::removeOverride(const RenderTargetKey& key) { overrides.erase(key.hash()); }

RenderTargetPairCache::Entry& RenderTargetPairCache::get(const std::array<std::uint32_t, 9>& pairKey,
                                                         RenderTarget* colorTarget, RenderTarget* depthTarget) {
    // All nine words: a generated frame's target shares its keys with the game's own target and
    // differs only in the interpolation index.
    const std::uint64_t hash = XXH3_64bits(pairKey.data(), sizeof(pairKey));
    auto [it, inserted] = entries.try_emplace(hash);
    Entry& entry = it->second;
    // A hit returns the stored entry without looking at the target arguments. Its framebuffers
    // keep the textures they were built with until the entry is removed.
    if (!inserted) return entry;
    entry.key = pairKey;
    entry.colorTarget = colorTarget;
    entry.depthTarget = depthTarget;
    // Generation 0 stands for an absent target.
    entry.colorGeneration = colorTarget != nullptr ? colorTarget->generation : 0;
    entry.depthGeneration = depthTarget != nullptr ? depthTarget->generation : 0;
    const rhi::RenderTexture* colour = colorTarget != nullptr ? colorTarget->texture.get() : nullptr;
    rhi::FramebufferDescription desc;
    desc.colorAttachments = &colour;
    // With no colour texture the count is 0, so the address of the null pointer above is not read
    // as an attachment.
    desc.colorAttachmentsCount = colour != nullptr ? 1 : 0;
    desc.depthAttachment = depthTarget != nullptr ? depthTarget->texture.get() : nullptr;
    entry.framebuffer = device->create_framebuffer(desc);
    // The same attachments once more with read-only depth, for passes that test depth without
    // writing it. It stays null for a pair without depth.
    if (desc.depthAttachment != nullptr) {
        desc.depthAttachmentReadOnly = true;
        entry.readOnlyDepthFramebuffer = device->create_framebuffer(desc);
    }
    return entry;
}

// Drops every entry that uses the target on either side. Targets are matched by address, so this
// has to run before the address can be reused by a new target.
void RenderTargetPairCache::removeTarget(const RenderTarget* target) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.colorTarget == target || it->second.depthTarget == target) {
            // erase returns the next valid iterator; advancing the erased one would be undefined.
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Opal

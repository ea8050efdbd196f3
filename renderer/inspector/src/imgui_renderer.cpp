/*
 * Draws ImGui's finished draw data into a framebuffer with one pipeline, one descriptor set and
 * one font texture. The create functions build the fixed objects or return null. After that
 * setFontAtlas keeps a CPU copy of the atlas pixels, and the next draw uploads them through its
 * command list before it draws anything. Until an atlas has been uploaded, draw leaves the
 * framebuffer untouched. Vertex and index buffers are kept between draws and replaced only when
 * they are too small.
 */
#include "opal/inspector/imgui_renderer.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "opal/inspector_shaders.hpp"

namespace Opal {
namespace {

static_assert(sizeof(ImDrawIdx) == 2, "the index buffer is drawn as 16-bit indices");

// The stride is that of ImDrawVert, and the same slot goes to the pipeline and to
// set_vertex_buffers in draw, so the two agree. The element offsets below follow the struct
// through offsetof.
constexpr rhi::InputSlot kSlot{0, sizeof(ImDrawVert), rhi::InputClassification::PER_VERTEX_DATA};
const rhi::InputElement kElements[] = {
    {"POSITION", 0, 0, rhi::PixelFormat::R32G32_FLOAT, 0, offsetof(ImDrawVert, pos)},
    {"TEXCOORD", 0, 1, rhi::PixelFormat::R32G32_FLOAT, 0, offsetof(ImDrawVert, uv)},
    {"COLOR", 0, 2, rhi::PixelFormat::R8G8B8A8_UNORM, 0, offsetof(ImDrawVert, col)},
};
// Sampler at 0 and texture at 1, the numbers that set_sampler and set_texture are called with. The
// order and numbering must stay in step with the shaders.
constexpr rhi::DescriptorRange kRanges[] = {
    {rhi::DescriptorRangeType::SAMPLER, 1, 0, nullptr},
    {rhi::DescriptorRangeType::TEXTURE, 1, 1, nullptr},
};

}  // namespace

ImGuiRenderer::ImGuiRenderer(rhi::RenderDevice& device) : device(device) {}
ImGuiRenderer::~ImGuiRenderer() = default;

std::unique_ptr<ImGuiRenderer> ImGuiRenderer::create(rhi::RenderDevice& device, rhi::ShaderFormat format,
                                                     rhi::PixelFormat targetFormat) {
    return create(device, format, targetFormat, EmbeddedShaders::imguiDrawVS, EmbeddedShaders::imguiDrawPS);
}

std::unique_ptr<ImGuiRenderer> ImGuiRenderer::create(rhi::RenderDevice& device, rhi::ShaderFormat format,
                                                     rhi::PixelFormat targetFormat, const ShaderBinaryPair& vertexShader,
                                                     const ShaderBinaryPair& pixelShader) {
    const ShaderBinary vs = vertexShader.select(format);
    const ShaderBinary ps = pixelShader.select(format);
    // A format without a binary for either stage ends here, before any device object is made.
    if (vs.data == nullptr || vs.size == 0 || ps.data == nullptr || ps.size == 0) {
        std::fprintf(stderr, "The interface renderer has no shaders for this graphics API.\n");
        return nullptr;
    }
    std::unique_ptr<ImGuiRenderer> r(new ImGuiRenderer(device));
    r->vertexShader = device.create_shader(vs.data, vs.size, vertexShader.entryPoint, format);
    r->pixelShader = device.create_shader(ps.data, ps.size, pixelShader.entryPoint, format);

    rhi::PushConstantRange push;
    // Room for the four floats of the transform that draw pushes: scale x and y, then offset x and
    // y.
    push.size = 4 * sizeof(float);
    push.stageFlags = rhi::ShaderStage::VERTEX;
    rhi::DescriptorSetDescription setDesc;
    setDesc.descriptorRanges = kRanges;
    setDesc.descriptorRangesCount = 2;
    rhi::PipelineLayoutDescription layoutDesc;
    layoutDesc.pushConstantRanges = &push;
    layoutDesc.pushConstantRangesCount = 1;
    layoutDesc.descriptorSetDescs = &setDesc;
    layoutDesc.descriptorSetDescsCount = 1;
    layoutDesc.allowInputLayout = true;
    r->layout = device.create_pipeline_layout(layoutDesc);

    rhi::GraphicsPipelineDescription desc;
    desc.pipelineLayout = r->layout.get();
    desc.vertexShader = r->vertexShader.get();
    desc.pixelShader = r->pixelShader.get();
    desc.primitiveTopology = rhi::PrimitiveTopology::TRIANGLE_LIST;
    // The pipeline is tied to this colour format, so the framebuffer given to draw has to use it
    // as well.
    desc.renderTargetFormat[0] = targetFormat;
    desc.renderTargetBlend[0] = rhi::BlendDescription::AlphaBlend();
    desc.renderTargetCount = 1;
    desc.inputSlots = &kSlot;
    desc.inputSlotsCount = 1;
    desc.inputElements = kElements;
    desc.inputElementsCount = 3;
    r->pipeline = device.create_graphics_pipeline(desc);
    if (r->layout == nullptr || r->pipeline == nullptr) {
        std::fprintf(stderr, "The interface renderer's pipeline could not be created.\n");
        return nullptr;
    }

    rhi::SamplerDescription sampler;
    sampler.addressU = sampler.addressV = sampler.addressW = rhi::AddressMode::CLAMP;
    r->sampler = device.create_sampler(sampler);
    r->descriptors = device.create_descriptor_set(setDesc);
    if (r->sampler == nullptr || r->descriptors == nullptr) {
        std::fprintf(stderr, "The interface renderer's sampler or descriptor set could not be created.\n");
        return nullptr;
    }
    // The sampler never changes, so it is set once. The texture joins the set in uploadAtlas, and
    // draw does not bind the set before that texture exists.
    r->descriptors->set_sampler(0, r->sampler.get());
    return r;
}

// Takes a copy of the atlas pixels and records no GPU work, since there is no command list here.
// Repeated calls with the same built atlas return at once, so it can be called every frame; a
// different atlas, or one that was cleared, is taken again.
void ImGuiRenderer::setFontAtlas(ImFontAtlas& atlas) {
    if (atlasTaken == &atlas && atlas.IsBuilt()) return;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    // Nothing has been changed yet at this point, so a later call tries again.
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    atlasWidth = static_cast<std::uint32_t>(width);
    atlasHeight = static_cast<std::uint32_t>(height);
    // Four bytes per pixel: a 512 by 64 atlas gives 131072 bytes. Widening to size_t first keeps
    // the product from wrapping at 32 bits.
    pendingAtlas.assign(pixels, pixels + std::size_t{atlasWidth} * atlasHeight * 4);
    atlasTaken = &atlas;
    // One texture: the id only tells ImGui that the atlas is set.
    atlas.SetTexID(reinterpret_cast<ImTextureID>(this));
}

void ImGuiRenderer::uploadAtlas(rhi::RenderCommandList& list) {
    const std::uint32_t w = atlasWidth, h = atlasHeight;
    atlasTexture = device.create_texture(rhi::TextureDescription::Texture2D(w, h, 1, rhi::PixelFormat::R8G8B8A8_UNORM));
    // The staging buffer is a member because the copy is only recorded here and runs after this
    // function has returned.
    atlasStaging = device.create_buffer(rhi::BufferDescription::UploadBuffer(std::uint64_t{w} * h * 4));
    if (atlasTexture == nullptr || atlasStaging == nullptr) {
        std::fprintf(stderr, "The interface renderer could not create its %ux%u font texture.\n", w, h);
        // Dropping the pixels as well keeps draw from repeating the failed upload every frame;
        // without a texture it returns early.
        atlasTexture.reset();
        pendingAtlas.clear();
        return;
    }
    std::memcpy(atlasStaging->map(), pendingAtlas.data(), pendingAtlas.size());
    atlasStaging->unmap();
    pendingAtlas.clear();
    // The texture has to be in the copy layout before the copy and in the shader-read layout
    // before the first draw samples it, hence a barrier on each side.
    const rhi::TextureBarrier toDest = {atlasTexture.get(), rhi::TextureLayout::COPY_DEST};
    list.barriers(rhi::BarrierStage::COPY, nullptr, 0, &toDest, 1);
    list.copy_texture_region(rhi::TextureCopyLocation::Subresource(atlasTexture.get()),
                             rhi::TextureCopyLocation::PlacedFootprint(atlasStaging.get(),
                                                                       rhi::PixelFormat::R8G8B8A8_UNORM, w, h, 1, w));
    const rhi::TextureBarrier toRead = {atlasTexture.get(), rhi::TextureLayout::SHADER_READ};
    list.barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, &toRead, 1);
    descriptors->set_texture(1, atlasTexture.get(), rhi::TextureLayout::SHADER_READ);
}

// Grows a buffer to twice the need, with a minimum size, so slowly growing content does not cause
// a new buffer each frame. For example 40000 vertex bytes give a capacity of 80000, while 10000
// give 65536. Capacity never shrinks here, and a replaced buffer starts without the old contents,
// which is fine because draw rewrites everything.
void ImGuiRenderer::ensureBuffers(std::size_t vertexBytes, std::size_t indexBytes) {
    if (vertexBytes > vertexCapacity) {
        vertexCapacity = std::max<std::size_t>(vertexBytes * 2, 64 * 1024);
        vertices = device.create_buffer(rhi::BufferDescription::UploadBuffer(vertexCapacity, rhi::BufferFlag::VERTEX));
    }
    if (indexBytes > indexCapacity) {
        indexCapacity = std::max<std::size_t>(indexBytes * 2, 32 * 1024);
        indices = device.create_buffer(rhi::BufferDescription::UploadBuffer(indexCapacity, rhi::BufferFlag::INDEX));
    }
}

void ImGuiRenderer::draw(rhi::RenderCommandList& list, const ImDrawData& data, const rhi::RenderFramebuffer& framebuffer) {
    // Comes before the early return, so a new atlas is uploaded even when there is nothing to
    // draw, and before the framebuffer is set, so the copy precedes the drawing.
    if (!pendingAtlas.empty()) uploadAtlas(list);
    // The display size is a divisor further down, so an empty display, such as a minimised window,
    // must stop here.
    if (data.TotalVtxCount <= 0 || atlasTexture == nullptr || data.DisplaySize.x <= 0.0f || data.DisplaySize.y <= 0.0f) {
        return;
    }
    const std::size_t vertexBytes = static_cast<std::size_t>(data.TotalVtxCount) * sizeof(ImDrawVert);
    const std::size_t indexBytes = static_cast<std::size_t>(data.TotalIdxCount) * sizeof(ImDrawIdx);
    ensureBuffers(vertexBytes, indexBytes);
    if (vertices == nullptr || indices == nullptr) {
        // ensureBuffers has already recorded the new capacity, so without this reset the next draw
        // would take the missing buffer for large enough.
        vertexCapacity = indexCapacity = 0;
        return;
    }
    auto* vertexOut = static_cast<ImDrawVert*>(vertices->map());
    auto* indexOut = static_cast<ImDrawIdx*>(indices->map());
    // Packs the lists one after another into the shared buffers. The drawing loop below relies on
    // this same order for its base offsets.
    for (int n = 0; n < data.CmdListsCount; n++) {
        const ImDrawList* cmdList = data.CmdLists[n];
        std::memcpy(vertexOut, cmdList->VtxBuffer.Data, cmdList->VtxBuffer.Size * sizeof(ImDrawVert));
        std::memcpy(indexOut, cmdList->IdxBuffer.Data, cmdList->IdxBuffer.Size * sizeof(ImDrawIdx));
        vertexOut += cmdList->VtxBuffer.Size;
        indexOut += cmdList->IdxBuffer.Size;
    }
    vertices->unmap();
    indices->unmap();

    const auto width = static_cast<float>(framebuffer.get_width());
    const auto height = static_cast<float>(framebuffer.get_height());
    list.set_framebuffer(&framebuffer);
    list.set_pipeline(pipeline.get());
    list.set_graphics_pipeline_layout(layout.get());
    list.set_graphics_descriptor_set(descriptors.get(), 0);
    // Pixels of the display rectangle to clip space with y up: the top-left corner at (-1, 1).
    const float transform[4] = {2.0f / data.DisplaySize.x, -2.0f / data.DisplaySize.y,
                                -1.0f - data.DisplayPos.x * 2.0f / data.DisplaySize.x,
                                1.0f + data.DisplayPos.y * 2.0f / data.DisplaySize.y};
    // For an 800 by 600 display at the origin the values are 0.0025, -1/300, -1 and 1, which puts
    // pixel (800, 600) at (1, -1).
    list.set_graphics_push_constants(0, transform);
    const rhi::Viewport viewport = {0.0f, 0.0f, width, height, 0.0f, 1.0f};
    list.set_viewports(&viewport, 1);
    // The views cover the bytes written for this draw, not the larger capacity.
    const rhi::VertexBufferView vertexView = {rhi::BufferReference(vertices.get()), static_cast<std::uint32_t>(vertexBytes)};
    list.set_vertex_buffers(0, &vertexView, 1, &kSlot);
    const rhi::IndexBufferView indexView = {rhi::BufferReference(indices.get()), static_cast<std::uint32_t>(indexBytes),
                                            rhi::PixelFormat::R16_UINT};
    list.set_index_buffer(&indexView);

    // Clip rectangles are in display coordinates; the target may be larger or smaller.
    const ImVec2 scale = {width / data.DisplaySize.x, height / data.DisplaySize.y};
    // Indices in each list count from that list's own first vertex. After a first list with 100
    // vertices and 150 indices, the second one draws with indexBase 150 and vertexBase 100.
    std::uint32_t indexBase = 0;
    std::int32_t vertexBase = 0;
    for (int n = 0; n < data.CmdListsCount; n++) {
        const ImDrawList* cmdList = data.CmdLists[n];
        for (const ImDrawCmd& cmd : cmdList->CmdBuffer) {
            if (cmd.UserCallback != nullptr) {
                continue;  // the host installs no callbacks
            }
            // Moves the clip rectangle to the display origin, scales it to target pixels and
            // limits it to the target. At scale 2, a clip from x 10 to 60 becomes 20 to 120.
            const float x0 = std::max(0.0f, (cmd.ClipRect.x - data.DisplayPos.x) * scale.x);
            const float y0 = std::max(0.0f, (cmd.ClipRect.y - data.DisplayPos.y) * scale.y);
            const float x1 = std::min(width, (cmd.ClipRect.z - data.DisplayPos.x) * scale.x);
            const float y1 = std::min(height, (cmd.ClipRect.w - data.DisplayPos.y) * scale.y);
            // A rectangle wholly outside the target comes out empty or reversed after the limiting
            // and is skipped.
            if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) {
                continue;
            }
            const rhi::Rect scissor = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                                       static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)};
            list.set_scissors(&scissor, 1);
            list.draw_indexed_instanced(cmd.ElemCount, 1, indexBase + cmd.IdxOffset,
                                        vertexBase + static_cast<std::int32_t>(cmd.VtxOffset), 0);
        }
        // Advances by the whole list, outside the command loop, so skipped commands do not shift
        // the lists that follow.
        indexBase += static_cast<std::uint32_t>(cmdList->IdxBuffer.Size);
        vertexBase += cmdList->VtxBuffer.Size;
    }
}

}  // namespace Opal

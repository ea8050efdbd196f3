/*
 * Turns Dear ImGui's draw data into GPU commands. create builds the lasting objects,
 * upload_font_atlas fills the texture binding of their descriptor set, and draw merges the frame's
 * lists into one vertex and one index buffer and records a draw per visible command. The order
 * matters: until an atlas has been uploaded, draw records nothing. The vertex elements, bindings,
 * push constants and entry names set up here must agree with the shader programs.
 */
#include "imgui_host/imgui_renderer.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

extern const std::uint32_t imgui_draw_vs_spirv[];
// Counts bytes, not words: bytes_of uses it as the length of a byte span.
extern const std::size_t imgui_draw_vs_spirv_size;
extern const std::uint32_t imgui_draw_ps_spirv[];
extern const std::size_t imgui_draw_ps_spirv_size;

namespace zentorik::imgui_host {
namespace {

// Ties ImGui's build option to the R16_UINT view in draw, which would read each 32-bit index as
// two.
static_assert(sizeof(ImDrawIdx) == 2, "the index buffer is drawn as 16-bit indices");

constexpr rhi::InputSlot kSlot{0, sizeof(ImDrawVert), rhi::InputClassification::PER_VERTEX_DATA};
// The offsets come from ImDrawVert itself, so they follow its layout. UNORM turns the four packed
// colour bytes into values from 0 to 1.
const rhi::InputElement kElements[] = {
    {"POSITION", 0, 0, rhi::PixelFormat::R32G32_FLOAT, 0, offsetof(ImDrawVert, pos)},
    {"TEXCOORD", 0, 1, rhi::PixelFormat::R32G32_FLOAT, 0, offsetof(ImDrawVert, uv)},
    {"COLOR", 0, 2, rhi::PixelFormat::R8G8B8A8_UNORM, 0, offsetof(ImDrawVert, col)},
};
// The sampler is binding 0 and the texture binding 1; set_sampler in create and set_texture in
// upload_font_atlas use these numbers.
constexpr rhi::DescriptorRange kRanges[] = {
    {rhi::DescriptorRangeType::SAMPLER, 1, 0, nullptr},
    {rhi::DescriptorRangeType::TEXTURE, 1, 1, nullptr},
};

// Makes a view, not a copy, so the words must outlive the span. The embedded arrays last as long
// as the program.
std::span<const std::uint8_t> bytes_of(const std::uint32_t* words, std::size_t size) {
    return {reinterpret_cast<const std::uint8_t*>(words), size};
}

}  // namespace

DrawShaders spirv_draw_shaders() {
    return {rhi::ShaderFormat::SPIRV, bytes_of(imgui_draw_vs_spirv, imgui_draw_vs_spirv_size),
            bytes_of(imgui_draw_ps_spirv, imgui_draw_ps_spirv_size)};
}

ImGuiRenderer::ImGuiRenderer(rhi::RenderDevice& device) : device_(device) {}
ImGuiRenderer::~ImGuiRenderer() = default;

std::unique_ptr<ImGuiRenderer> ImGuiRenderer::create(rhi::RenderDevice& device, const DrawShaders& shaders,
                                                     rhi::PixelFormat target_format) {
    // A default-made DrawShaders has format NONE and ends here, before the device is touched.
    if (shaders.format == rhi::ShaderFormat::NONE || shaders.vertex.empty() || shaders.pixel.empty()) {
        std::fprintf(stderr, "The ImGui renderer has no shaders for this graphics API.\n");
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<ImGuiRenderer> r(new ImGuiRenderer(device));
    r->vertex_shader_ = device.create_shader(shaders.vertex.data(), shaders.vertex.size(), "VSMain", shaders.format);
    r->pixel_shader_ = device.create_shader(shaders.pixel.data(), shaders.pixel.size(), "PSMain", shaders.format);

    rhi::PushConstantRange push;
    // Room for the four floats of draw's transform: scale x and y, then offset x and y.
    push.size = 4 * sizeof(float);
    push.stageFlags = rhi::ShaderStage::VERTEX;
    rhi::DescriptorSetDescription set_desc;
    // The same description serves the pipeline layout and, further down, the descriptor set, which
    // keeps the two compatible.
    set_desc.descriptorRanges = kRanges;
    set_desc.descriptorRangesCount = 2;
    rhi::PipelineLayoutDescription layout_desc;
    layout_desc.pushConstantRanges = &push;
    layout_desc.pushConstantRangesCount = 1;
    layout_desc.descriptorSetDescs = &set_desc;
    layout_desc.descriptorSetDescsCount = 1;
    layout_desc.allowInputLayout = true;
    r->layout_ = device.create_pipeline_layout(layout_desc);

    rhi::GraphicsPipelineDescription desc;
    desc.pipelineLayout = r->layout_.get();
    desc.vertexShader = r->vertex_shader_.get();
    desc.pixelShader = r->pixel_shader_.get();
    desc.primitiveTopology = rhi::PrimitiveTopology::TRIANGLE_LIST;
    // The pipeline is built for this format, so the framebuffers given to draw must have it.
    desc.renderTargetFormat[0] = target_format;
    desc.renderTargetBlend[0] = rhi::BlendDescription::AlphaBlend();
    desc.renderTargetCount = 1;
    desc.inputSlots = &kSlot;
    desc.inputSlotsCount = 1;
    desc.inputElements = kElements;
    desc.inputElementsCount = 3;
    r->pipeline_ = device.create_graphics_pipeline(desc);
    if (r->pipeline_ == nullptr) {
        std::fprintf(stderr, "The ImGui renderer's pipeline could not be created.\n");
        return nullptr;
    }

    rhi::SamplerDescription sampler;
    // Keeps samples at the atlas edge from wrapping round to the opposite side.
    sampler.addressU = sampler.addressV = sampler.addressW = rhi::AddressMode::CLAMP;
    r->sampler_ = device.create_sampler(sampler);
    r->descriptors_ = device.create_descriptor_set(set_desc);
    r->descriptors_->set_sampler(0, r->sampler_.get());
    return r;
}

void ImGuiRenderer::upload_font_atlas(rhi::RenderCommandList& list, ImFontAtlas& atlas) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Builds the atlas if that has not happened yet, so fonts must be added before this call. The
    // pixels belong to the atlas and are not freed here.
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    // Assigning destroys the texture of an earlier upload, so the GPU must have finished with it.
    atlas_ = device_.create_texture(rhi::TextureDescription::Texture2D(w, h, 1, rhi::PixelFormat::R8G8B8A8_UNORM));
    // Widening w first makes the product 64-bit. An atlas of 512 by 256 needs 512 * 256 * 4 =
    // 524288 bytes.
    atlas_staging_ = device_.create_buffer(rhi::BufferDescription::UploadBuffer(std::uint64_t{w} * h * 4));
    std::memcpy(atlas_staging_->map(), pixels, std::size_t{w} * h * 4);
    atlas_staging_->unmap();
    // The texture has to be in the copy layout for the copy and in the shader-read layout before a
    // draw samples it, hence a barrier on each side.
    rhi::TextureBarrier to_dest = {atlas_.get(), rhi::TextureLayout::COPY_DEST};
    list.barriers(rhi::BarrierStage::COPY, nullptr, 0, &to_dest, 1);
    list.copy_texture_region(rhi::TextureCopyLocation::Subresource(atlas_.get()),
                             rhi::TextureCopyLocation::PlacedFootprint(atlas_staging_.get(),
                                                                       rhi::PixelFormat::R8G8B8A8_UNORM, w, h, 1, w));
    rhi::TextureBarrier to_read = {atlas_.get(), rhi::TextureLayout::SHADER_READ};
    list.barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, &to_read, 1);
    // draw binds this one set for the whole frame, so this call is what makes the new atlas
    // visible to it.
    descriptors_->set_texture(1, atlas_.get(), rhi::TextureLayout::SHADER_READ);
    atlas.SetTexID(reinterpret_cast<ImTextureID>(atlas_.get()));
}

// Grows a buffer to twice the need, with a floor: 50000 vertex bytes give 100000, and 10000 give
// 65536. Buffers never shrink. Growing drops the old buffer and its contents, which draw rewrites
// each time anyway, so the GPU must no longer be using it.
void ImGuiRenderer::ensure_buffers(std::size_t vertex_bytes, std::size_t index_bytes) {
    if (vertex_bytes > vertex_capacity_) {
        vertex_capacity_ = std::max<std::size_t>(vertex_bytes * 2, 64 * 1024);
        vertices_ = device_.create_buffer(rhi::BufferDescription::UploadBuffer(vertex_capacity_, rhi::BufferFlag::VERTEX));
    }
    if (index_bytes > index_capacity_) {
        index_capacity_ = std::max<std::size_t>(index_bytes * 2, 32 * 1024);
        indices_ = device_.create_buffer(rhi::BufferDescription::UploadBuffer(index_capacity_, rhi::BufferFlag::INDEX));
    }
}

void ImGuiRenderer::draw(rhi::RenderCommandList& list, const ImDrawData& data, const rhi::RenderFramebuffer& framebuffer) {
    // Without vertices the buffers may not exist yet, as ensure_buffers creates one only when the
    // need exceeds the capacity, which starts at 0.
    if (data.TotalVtxCount <= 0 || atlas_ == nullptr) {
        return;
    }
    const std::size_t vertex_bytes = static_cast<std::size_t>(data.TotalVtxCount) * sizeof(ImDrawVert);
    const std::size_t index_bytes = static_cast<std::size_t>(data.TotalIdxCount) * sizeof(ImDrawIdx);
    // Has to come before the maps, since it may replace the buffers.
    ensure_buffers(vertex_bytes, index_bytes);
    auto* vertex_out = static_cast<ImDrawVert*>(vertices_->map());
    auto* index_out = static_cast<ImDrawIdx*>(indices_->map());
    for (int n = 0; n < data.CmdListsCount; n++) {
        const ImDrawList* cmd_list = data.CmdLists[n];
        // The lists are laid end to end. Their indices are copied unchanged and still count from
        // their own list's first vertex, which the draw loop makes up for with vertex_base.
        std::memcpy(vertex_out, cmd_list->VtxBuffer.Data, cmd_list->VtxBuffer.Size * sizeof(ImDrawVert));
        std::memcpy(index_out, cmd_list->IdxBuffer.Data, cmd_list->IdxBuffer.Size * sizeof(ImDrawIdx));
        vertex_out += cmd_list->VtxBuffer.Size;
        index_out += cmd_list->IdxBuffer.Size;
    }
    vertices_->unmap();
    indices_->unmap();

    const auto width = static_cast<float>(framebuffer.get_width());
    const auto height = static_cast<float>(framebuffer.get_height());
    list.set_framebuffer(&framebuffer);
    list.set_pipeline(pipeline_.get());
    list.set_graphics_pipeline_layout(layout_.get());
    list.set_graphics_descriptor_set(descriptors_.get(), 0);
    // Pixels of the display rectangle to clip space, top-left at (-1, -1).
    const float transform[4] = {2.0f / data.DisplaySize.x, 2.0f / data.DisplaySize.y,
                                -1.0f - data.DisplayPos.x * 2.0f / data.DisplaySize.x,
                                -1.0f - data.DisplayPos.y * 2.0f / data.DisplaySize.y};
    // With DisplayPos.x 0 and a width of 1920, x = 960 gives 960 * 2 / 1920 - 1 = 0 and x = 1920
    // gives 1. The offsets also subtract DisplayPos, so a display that starts elsewhere still maps
    // its corner to -1.
    list.set_graphics_push_constants(0, transform);
    const rhi::Viewport viewport = {0.0f, 0.0f, width, height, 0.0f, 1.0f};
    list.set_viewports(&viewport, 1);
    const rhi::VertexBufferView vertex_view = {rhi::BufferReference(vertices_.get()),
                                               static_cast<std::uint32_t>(vertex_bytes)};
    list.set_vertex_buffers(0, &vertex_view, 1, &kSlot);
    const rhi::IndexBufferView index_view = {rhi::BufferReference(indices_.get()), static_cast<std::uint32_t>(index_bytes),
                                             rhi::PixelFormat::R16_UINT};
    list.set_index_buffer(&index_view);

    // Clip rectangles are in display units and scissors in framebuffer pixels: a 1920-pixel target
    // for a 960-unit display turns an edge at 100 into 200.
    const ImVec2 scale = {width / data.DisplaySize.x, height / data.DisplaySize.y};
    std::uint32_t index_base = 0;
    std::int32_t vertex_base = 0;
    for (int n = 0; n < data.CmdListsCount; n++) {
        const ImDrawList* cmd_list = data.CmdLists[n];
        for (const ImDrawCmd& cmd : cmd_list->CmdBuffer) {
            if (cmd.UserCallback != nullptr) {
                continue;  // the host installs no callbacks
            }
            // ClipRect holds left, top, right and bottom, not a size, and may reach past the
            // target, so each edge is limited to it.
            const float x0 = std::max(0.0f, (cmd.ClipRect.x - data.DisplayPos.x) * scale.x);
            const float y0 = std::max(0.0f, (cmd.ClipRect.y - data.DisplayPos.y) * scale.y);
            const float x1 = std::min(width, (cmd.ClipRect.z - data.DisplayPos.x) * scale.x);
            const float y1 = std::min(height, (cmd.ClipRect.w - data.DisplayPos.y) * scale.y);
            // Nothing of the command is visible, or its rectangle is empty.
            if (x1 <= x0 || y1 <= y0) {
                continue;
            }
            const rhi::Rect scissor = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                                       static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)};
            list.set_scissors(&scissor, 1);
            // A command's offsets count from its own list. After a first list of 300 indices and
            // 200 vertices, the second list's draws start from index 300 and add 200 to each
            // index.
            list.draw_indexed_instanced(cmd.ElemCount, 1, index_base + cmd.IdxOffset,
                                        vertex_base + static_cast<std::int32_t>(cmd.VtxOffset), 0);
        }
        // Advances by the whole list, including commands skipped above, to match how the buffers
        // were filled.
        index_base += static_cast<std::uint32_t>(cmd_list->IdxBuffer.Size);
        vertex_base += cmd_list->VtxBuffer.Size;
    }
}

}  // namespace zentorik::imgui_host

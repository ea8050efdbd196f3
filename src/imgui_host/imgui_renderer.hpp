#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "rhi/render_interface.hpp"

struct ImDrawData;
struct ImFontAtlas;

// Draws Dear ImGui's draw lists through the GPU interface, for either graphics API: the font atlas
// as one texture, the frame's vertices and indices in upload buffers that grow as needed, and one
// scissored indexed draw per draw command, alpha-blended over the target.
//
// Threads: one thread (the one that records the host's command list) uses a renderer at a time.
// The renderer owns its GPU objects; the device must outlive it. Buffers are reused from frame to
// frame, so the caller waits for the previous frame's GPU work before drawing the next one.
namespace zentorik::imgui_host {

// The shader programs for the device's format: "VSMain" and "PSMain" of one source.
struct DrawShaders {
    rhi::ShaderFormat format = rhi::ShaderFormat::NONE;
    std::span<const std::uint8_t> vertex;
    std::span<const std::uint8_t> pixel;
};
// The embedded SPIR-V pair (the DXIL pair is built where the DirectX shader compiler exists).
DrawShaders spirv_draw_shaders();

class ImGuiRenderer {
public:
    // Null (with the reason on standard error) when the pipeline cannot be made.
    static std::unique_ptr<ImGuiRenderer> create(rhi::RenderDevice& device, const DrawShaders& shaders,
                                                 rhi::PixelFormat target_format);
    ~ImGuiRenderer();
    ImGuiRenderer(const ImGuiRenderer&) = delete;
    ImGuiRenderer& operator=(const ImGuiRenderer&) = delete;

    // Records the atlas upload into list (which must be open) and sets the atlas's texture id;
    // the staging buffer lives until the next upload or the renderer's end.
    void upload_font_atlas(rhi::RenderCommandList& list, ImFontAtlas& atlas);
    // Records the draws of data into framebuffer (whose texture is in the colour-write layout).
    void draw(rhi::RenderCommandList& list, const ImDrawData& data, const rhi::RenderFramebuffer& framebuffer);

private:
    explicit ImGuiRenderer(rhi::RenderDevice& device);
    void ensure_buffers(std::size_t vertex_bytes, std::size_t index_bytes);

    rhi::RenderDevice& device_;
    std::unique_ptr<rhi::RenderShader> vertex_shader_, pixel_shader_;
    std::unique_ptr<rhi::RenderPipelineLayout> layout_;
    std::unique_ptr<rhi::RenderPipeline> pipeline_;
    std::unique_ptr<rhi::RenderSampler> sampler_;
    std::unique_ptr<rhi::RenderDescriptorSet> descriptors_;
    std::unique_ptr<rhi::RenderTexture> atlas_;
    std::unique_ptr<rhi::RenderBuffer> atlas_staging_;
    std::unique_ptr<rhi::RenderBuffer> vertices_, indices_;
    std::size_t vertex_capacity_ = 0, index_capacity_ = 0;
};

}  // namespace zentorik::imgui_host

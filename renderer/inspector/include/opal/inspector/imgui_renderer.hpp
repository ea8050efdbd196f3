#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rhi/render_interface.hpp"

struct ImDrawData;
struct ImFontAtlas;

// Draws Dear ImGui's draw lists through the GPU interface, for either graphics API: the font atlas
// as one texture, the frame's vertices and indices in upload buffers that grow as needed, and one
// scissored indexed draw per draw command, alpha-blended over the target.
//
// Threads: setFontAtlas runs on the thread that builds interface frames, draw on the thread that
// records the presented frame; the caller serialises them (the inspector's frame mutex). The
// renderer owns its GPU objects; the device must outlive it. The buffers are reused from frame to
// frame, so the caller waits for the GPU work of one draw before recording the next.
namespace Opal {

struct ShaderBinaryPair;

class ImGuiRenderer {
public:
    // Null (with the reason on standard error) when the device's shader format has no bytecode
    // of the interface shaders or the pipeline cannot be made.
    static std::unique_ptr<ImGuiRenderer> create(rhi::RenderDevice& device, rhi::ShaderFormat format,
                                                 rhi::PixelFormat targetFormat);
    static std::unique_ptr<ImGuiRenderer> create(rhi::RenderDevice& device, rhi::ShaderFormat format,
                                                 rhi::PixelFormat targetFormat, const ShaderBinaryPair& vertexShader,
                                                 const ShaderBinaryPair& pixelShader);
    ~ImGuiRenderer();
    ImGuiRenderer(const ImGuiRenderer&) = delete;
    ImGuiRenderer& operator=(const ImGuiRenderer&) = delete;

    // Builds the atlas's pixels when they are not yet built (ImGui's frame needs them) and keeps a
    // copy for the next draw to upload; a built atlas that was already taken is left alone.
    void setFontAtlas(ImFontAtlas& atlas);
    // Records the pending atlas upload, if any, then the draws of data into framebuffer (whose
    // texture is in the colour-write layout). Nothing is drawn before an atlas was set.
    void draw(rhi::RenderCommandList& list, const ImDrawData& data, const rhi::RenderFramebuffer& framebuffer);

private:
    explicit ImGuiRenderer(rhi::RenderDevice& device);
    void uploadAtlas(rhi::RenderCommandList& list);
    void ensureBuffers(std::size_t vertexBytes, std::size_t indexBytes);

    rhi::RenderDevice& device;
    std::unique_ptr<rhi::RenderShader> vertexShader, pixelShader;
    std::unique_ptr<rhi::RenderPipelineLayout> layout;
    std::unique_ptr<rhi::RenderPipeline> pipeline;
    std::unique_ptr<rhi::RenderSampler> sampler;
    std::unique_ptr<rhi::RenderDescriptorSet> descriptors;
    std::unique_ptr<rhi::RenderTexture> atlasTexture;
    std::unique_ptr<rhi::RenderBuffer> atlasStaging;
    std::vector<std::uint8_t> pendingAtlas;  // RGBA8 rows of the atlas not yet uploaded
    std::uint32_t atlasWidth = 0, atlasHeight = 0;
    const ImFontAtlas* atlasTaken = nullptr;
    std::unique_ptr<rhi::RenderBuffer> vertices, indices;
    std::size_t vertexCapacity = 0, indexCapacity = 0;
};

}  // namespace Opal

#pragma once

// The descriptor sets of the framebuffer transfer, copy and reinterpretation passes. Each class
// declares its ranges in a fixed order (the shader library builds its pipeline layouts from the
// same layouts, so a set made here fits the pipeline it is bound with); the enumerators are the
// descriptor indices of the ranges. A set is made when a device is given; without one only the
// layout is described. Values of one thread.

#include <memory>

#include "opal/pipeline_builders.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

class TransferDescriptorSet {
public:
    TransferDescriptorSet(DescriptorSetBuilder layout, rhi::RenderDevice* device);
    rhi::RenderDescriptorSet* get() const { return set.get(); }
    const rhi::DescriptorSetDescription& description() const { return layout.description(); }

private:
    DescriptorSetBuilder layout;
    std::unique_ptr<rhi::RenderDescriptorSet> set;
};

// 1 gColor, 2 gDepth, 3 gBoolean (textures).
struct FramebufferChangesDrawDescriptorSet : TransferDescriptorSet {
    enum : uint32_t { gColor, gDepth, gBoolean };
    explicit FramebufferChangesDrawDescriptorSet(rhi::RenderDevice* device = nullptr);
};
// 0 gOutputChangeColor, 1 gOutputChangeDepth, 2 gOutputChangeBoolean (read-write textures).
struct FramebufferChangesOutputDescriptorSet : TransferDescriptorSet {
    enum : uint32_t { gOutputChangeColor, gOutputChangeDepth, gOutputChangeBoolean };
    explicit FramebufferChangesOutputDescriptorSet(rhi::RenderDevice* device = nullptr);
};
// 0 gOutputCount (read-write structured buffer).
struct FramebufferCountDescriptorSet : TransferDescriptorSet {
    enum : uint32_t { gOutputCount };
    explicit FramebufferCountDescriptorSet(rhi::RenderDevice* device = nullptr);
};
// 1 gNewInput, 2 gCurInput (formatted buffers), 3 gOutputCount (read-write structured buffer).
struct FramebufferReadDescriptorSet : TransferDescriptorSet {
    enum : uint32_t { gNewInput, gCurInput, gOutputCount };
    explicit FramebufferReadDescriptorSet(rhi::RenderDevice* device = nullptr);
};
// 1 gOutput (read-write formatted buffer).
struct FramebufferWriteDescriptorSet : TransferDescriptorSet {
    enum : uint32_t { gOutput };
    explicit FramebufferWriteDescriptorSet(rhi::RenderDevice* device = nullptr);
};
// 0 gInput (texture).
struct FramebufferWriteInputDescriptorSet : TransferDescriptorSet {
    enum : uint32_t { gInput };
    explicit FramebufferWriteInputDescriptorSet(rhi::RenderDevice* device = nullptr);
};
// 1 gInput (texture).
struct TextureCopyDescriptorSet : TransferDescriptorSet {
    enum : uint32_t { gInput };
    explicit TextureCopyDescriptorSet(rhi::RenderDevice* device = nullptr);
};
// 1 gInputColor, 2 gInputTLUT (textures), 3 gOutput (read-write texture).
struct FramebufferReinterpretDescriptorSet : TransferDescriptorSet {
    enum : uint32_t { gInputColor, gInputTLUT, gOutput };
    explicit FramebufferReinterpretDescriptorSet(rhi::RenderDevice* device = nullptr);
};
// 1 texture, 2 read-write texture (render-target downsampling; the box filter's layout).
struct TextureCacheDescriptorSet : TransferDescriptorSet {
    enum : uint32_t { gInput, gOutput };
    explicit TextureCacheDescriptorSet(rhi::RenderDevice* device = nullptr);
};

}  // namespace Opal

// On lavapipe: a graphics pipeline from SPIR-V drawing into a render target that is read
// back and compared; framebuffers, clears and the pipeline state decisions.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vulkan_internal.hpp"
#include "vulkan_test_support.hpp"

using namespace rhi;

namespace {

// Draws with real pipelines into an offscreen target, copies the target to a buffer and compares
// pixels; other tests check the state a pipeline object takes from its description. The fixture
// prepares one vertex shader, pixel shader, pipeline layout and vertex format, and pipeline_desc()
// builds descriptions that point at them. draw_left_half() records and submits a whole frame,
// calling the test's own function at the point where a pipeline is bound. Tests for failed objects
// use the same path and expect just the clear colour, which proves that the draws were skipped.
// Textures are moved by barriers before each new use, and a barrier also ends the render pass that
// is running.
class VulkanGraphicsTest : public rhi_test::VulkanTest {
protected:
    std::unique_ptr<RenderShader> vertexShader;
    std::unique_ptr<RenderShader> pixelShader;
    std::unique_ptr<RenderPipelineLayout> layout;
    // The range, slot and element are members because descriptions refer to them by pointer. As
    // locals of SetUp() they would be gone before a pipeline is created.
    PushConstantRange push;
    InputSlot slot;
    InputElement element;

    void SetUp() override {
        // The base class goes first, since the lines below already need its device.
        rhi_test::VulkanTest::SetUp();
        vertexShader = device().create_shader(position_spirv, position_spirv_size, "main", ShaderFormat::SPIRV);
        pixelShader = device().create_shader(solid_color_spirv, solid_color_spirv_size, "main", ShaderFormat::SPIRV);
        // Sixteen bytes are the four floats of the colour given to the pixel shader.
        push.size = 16;
        push.stageFlags = ShaderStage::PIXEL;
        PipelineLayoutDescription layoutDesc;
        layoutDesc.pushConstantRanges = &push;
        layoutDesc.pushConstantRangesCount = 1;
        layoutDesc.allowInputLayout = true;
        layout = device().create_pipeline_layout(layoutDesc);
        // Slot 0 moves on by 8 bytes per vertex, the size of the two floats that the POSITION
        // element reads from offset 0.
        slot = {0, 8, InputClassification::PER_VERTEX_DATA};
        element = {"POSITION", 0, 0, PixelFormat::R32G32_FLOAT, 0, 0};
    }

    // Gives a starting point that tests change before creating a pipeline. The copy still points
    // into the fixture, so it is valid only as long as the fixture is.
    GraphicsPipelineDescription pipeline_desc(PrimitiveTopology topology) {
        GraphicsPipelineDescription desc;
        desc.pipelineLayout = layout.get();
        desc.vertexShader = vertexShader.get();
        desc.pixelShader = pixelShader.get();
        desc.primitiveTopology = topology;
        desc.renderTargetFormat[0] = PixelFormat::R8G8B8A8_UNORM;
        desc.renderTargetBlend[0] = BlendDescription::Copy();
        desc.renderTargetCount = 1;
        desc.inputSlots = &slot;
        desc.inputSlotsCount = 1;
        desc.inputElements = &element;
        desc.inputElementsCount = 1;
        return desc;
    }

    // Clears a 64x64 target to blue, binds a pipeline through `bind`, draws a red quad over the
    // left half twice and reads the target back. skipped: bind leaves the draws nothing to do.
    static constexpr uint32_t size = 64;
    // The order inside matters: the target is cleared before bind() runs, so the blue is there
    // even if bind() leaves nothing to draw with. The pipeline layout, push constants, viewport,
    // scissor and vertex buffer are set after bind(), and none of them may bring back draws that a
    // failed object has turned off.
    std::vector<uint32_t> draw_left_half(const std::function<void()>& bind, bool skipped = false) {
        auto target = device().create_texture(TextureDescription::ColorTarget(size, size, PixelFormat::R8G8B8A8_UNORM));
        const RenderTexture* attachments[] = {target.get()};
        FramebufferDescription fbDesc;
        fbDesc.colorAttachments = attachments;
        fbDesc.colorAttachmentsCount = 1;
        auto framebuffer = device().create_framebuffer(fbDesc);
        EXPECT_EQ(framebuffer->get_width(), size);
        EXPECT_EQ(framebuffer->get_height(), size);

        // A quad over the left half of the target (x from -1 to 0).
        const float quad[] = {-1.0f, -1.0f, 0.0f, -1.0f, -1.0f, 1.0f, 0.0f, 1.0f};
        auto vertices = device().create_buffer(BufferDescription::UploadBuffer(sizeof(quad), BufferFlag::VERTEX));
        memcpy(vertices->map(), quad, sizeof(quad));
        vertices->unmap();
        auto readback = device().create_buffer(BufferDescription::ReadbackBuffer(size * size * 4));

        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        list().begin();
        TextureBarrier toTarget = {target.get(), TextureLayout::COLOR_WRITE};
        list().barriers(BarrierStage::GRAPHICS, nullptr, 0, &toTarget, 1);
        list().set_framebuffer(framebuffer.get());
        list().clear_color(0, Color{0.0f, 0.0f, 1.0f, 1.0f});
        bind();
        list().set_graphics_pipeline_layout(layout.get());
        list().set_graphics_push_constants(0, red);  // size 0: the whole range
        const Viewport viewport = {0.0f, 0.0f, float(size), float(size), 0.0f, 1.0f};
        const Rect scissor = {0, 0, int32_t(size), int32_t(size)};
        list().set_viewports(&viewport, 1);
        list().set_scissors(&scissor, 1);
        const VertexBufferView view = {BufferReference(vertices.get()), sizeof(quad)};
        list().set_vertex_buffers(0, &view, 1, &slot);
        list().draw_instanced(4, 1, 0, 0);
        auto* vl = static_cast<VulkanCommandList*>(&list());
        // Remembered after the first draw, so that the second can be shown to stay in the same
        // pass.
        const VkRenderPass active = vl->activeRenderPass;
        // The flag changes nothing but this check. When draws are skipped for want of a valid
        // object, there need not be a pass running at this point.
        if (!skipped) {
            EXPECT_NE(active, VK_NULL_HANDLE);
        }
        list().draw_instanced(4, 1, 0, 0);  // a second draw does not begin the pass again
        EXPECT_EQ(vl->activeRenderPass, active);
        // Vulkan does not allow a copy inside a render pass, so the pass has to end here as well
        // as the layout change.
        TextureBarrier toCopy = {target.get(), TextureLayout::COPY_SOURCE};
        list().barriers(BarrierStage::COPY, nullptr, 0, &toCopy, 1);
        EXPECT_EQ(vl->activeRenderPass, VK_NULL_HANDLE);  // the barrier ended it
        // Rows are packed without padding, 64 texels each, so pixel (x, y) is found at index y *
        // 64 + x.
        list().copy_texture_region(
            TextureCopyLocation::PlacedFootprint(readback.get(), PixelFormat::R8G8B8A8_UNORM, size, size, 1, size),
            TextureCopyLocation::Subresource(target.get()));
        submit_and_wait();
        EXPECT_EQ(vl->targetFramebuffer, nullptr);  // forgotten at end

        const auto* pixels = static_cast<const uint32_t*>(readback->map());
        // Copied out before unmapping, because the mapped pointer may not be used afterwards and
        // the buffer ends with this function.
        std::vector<uint32_t> out(pixels, pixels + size * size);
        readback->unmap();
        return out;
    }
};

}  // namespace

TEST_F(VulkanGraphicsTest, DrawIntoARenderTargetAndReadItBack) {
    auto pipeline = device().create_graphics_pipeline(pipeline_desc(PrimitiveTopology::TRIANGLE_STRIP));
    // A failed creation still returns an object, so the handle is what has to be tested before
    // drawing.
    ASSERT_NE(static_cast<VulkanPipeline*>(pipeline.get())->vk, VK_NULL_HANDLE);
    const std::vector<uint32_t> pixels = draw_left_half([&] { list().set_pipeline(pipeline.get()); });
    for (uint32_t y = 0; y < size; y++) {
        for (uint32_t x = 0; x < size; x++) {
            // The quad ends at x = 0 in clip space, which is pixel (0 + 1) / 2 * 64 = 32, so
            // columns 0 to 31 are red. Red is stored as the bytes FF 00 00 FF and reads as
            // 0xFF0000FF on a little-endian machine.
            const uint32_t expected = x < size / 2 ? 0xFF0000FFu : 0xFFFF0000u;  // ABGR in memory order
            ASSERT_EQ(pixels[y * size + x], expected) << x << "," << y;
        }
    }
}

// A good pipeline is bound first and then a failed one, twice. If the failed one were simply
// ignored, the good one would stay bound and paint red, so a fully blue target shows that the
// draws were dropped.
TEST_F(VulkanGraphicsTest, DrawsAfterAPipelineThatFailedCreationAreSkippedAndReportedOnce) {
    auto pipeline = device().create_graphics_pipeline(pipeline_desc(PrimitiveTopology::TRIANGLE_STRIP));
    // Built directly and never given a Vulkan handle, which is the state a failed creation leaves.
    // It is bound by address, so it has to outlive the recording.
    VulkanPipeline failed(static_cast<VulkanDevice*>(&device()), VulkanPipeline::Type::Graphics);  // no VkPipeline
    ::testing::internal::CaptureStderr();
    const std::vector<uint32_t> pixels = draw_left_half(
        [&] {
            list().set_pipeline(pipeline.get());  // what a silent failure would draw with
            list().set_pipeline(&failed);
            list().set_pipeline(&failed);
        });
    const std::string printed = ::testing::internal::GetCapturedStderr();
    for (uint32_t i = 0; i < size * size; i++) ASSERT_EQ(pixels[i], 0xFFFF0000u) << i;  // only the clear
    const std::string message = "set_pipeline was given a pipeline whose creation failed";
    EXPECT_NE(printed.find(message), std::string::npos) << printed;
    // The first and the last occurrence are at the same place only when the message was printed
    // once.
    EXPECT_EQ(printed.find(message), printed.rfind(message)) << "reported once: " << printed;
}

// The same for framebuffers and descriptor sets: the draws that need one whose creation failed
// draw nothing (not into the framebuffer or with the sets bound before), and each failed object
// is reported once however often it is bound.
TEST_F(VulkanGraphicsTest, DrawsIntoAFramebufferOrWithADescriptorSetThatFailedCreationAreSkippedAndReportedOnce) {
    auto pipeline = device().create_graphics_pipeline(pipeline_desc(PrimitiveTopology::TRIANGLE_STRIP));
    // A texture other than the one being read back, so this framebuffer differs from the one
    // draw_left_half() binds first.
    auto other = device().create_texture(TextureDescription::ColorTarget(size, size, PixelFormat::R8G8B8A8_UNORM));
    const RenderTexture* attachments[] = {other.get()};
    FramebufferDescription fbDesc;
    fbDesc.colorAttachments = attachments;
    fbDesc.colorAttachmentsCount = 1;
    auto framebuffer = device().create_framebuffer(fbDesc);
    auto* failedFramebuffer = static_cast<VulkanFramebuffer*>(framebuffer.get());
    // The real handle is kept aside and put back at the end, so that the framebuffer object still
    // owns and destroys it.
    const VkFramebuffer kept = failedFramebuffer->vk;
    failedFramebuffer->vk = VK_NULL_HANDLE;  // as a failed vkCreateFramebuffer leaves it
    const DescriptorRange range = {DescriptorRangeType::CONSTANT_BUFFER, 1, 0};
    DescriptorSetDescription setDesc;
    setDesc.descriptorRanges = &range;
    setDesc.descriptorRangesCount = 1;
    auto set = device().create_descriptor_set(setDesc);
    static_cast<VulkanDescriptorSet*>(set.get())->vk = VK_NULL_HANDLE;  // its pool frees it

    const struct {
        const char* message;
        std::function<void()> bind;
    } cases[] = {
        {"set_framebuffer was given a framebuffer whose creation failed",
         [&] {
             list().set_pipeline(pipeline.get());
             // draw_left_half() has already bound a good framebuffer. Binding the failed one must
             // replace it, or the quad would land in the target that is read back.
             list().set_framebuffer(framebuffer.get());
             list().set_framebuffer(framebuffer.get());
         }},
        {"set_descriptor_set was given a descriptor set whose creation failed",
         [&] {
             list().set_pipeline(pipeline.get());
             list().set_graphics_pipeline_layout(layout.get());
             // After this, draw_left_half() sets the same pipeline layout once more, and the draws
             // must stay skipped all the same.
             list().set_graphics_descriptor_set(set.get(), 0);
             list().set_graphics_descriptor_set(set.get(), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ::testing::internal::CaptureStderr();
        // Capturing goes on through both frames, so the check for a single message covers repeats
        // within a list and across two recordings.
        std::vector<uint32_t> pixels = draw_left_half(c.bind, true);
        pixels = draw_left_half(c.bind, true);  // a second frame: not reported again
        const std::string printed = ::testing::internal::GetCapturedStderr();
        for (uint32_t i = 0; i < size * size; i++) ASSERT_EQ(pixels[i], 0xFFFF0000u) << i;  // only the clear
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_EQ(printed.find(c.message), printed.rfind(c.message)) << "reported once: " << printed;
    }
    failedFramebuffer->vk = kept;
}

// Clears a 16x16 target to green and then its top left corner to white, with a depth attachment in
// the same framebuffer. No pipeline is bound, so the pixels come from the clears alone.
TEST_F(VulkanGraphicsTest, ClearRectanglesAndDepthAttachment) {
    const uint32_t size = 16;
    auto target = device().create_texture(TextureDescription::ColorTarget(size, size, PixelFormat::R8G8B8A8_UNORM));
    auto depth = device().create_texture(TextureDescription::DepthTarget(size, size, PixelFormat::D32_FLOAT));
    const RenderTexture* attachments[] = {target.get()};
    FramebufferDescription fbDesc;
    fbDesc.colorAttachments = attachments;
    fbDesc.colorAttachmentsCount = 1;
    fbDesc.depthAttachment = depth.get();
    auto framebuffer = device().create_framebuffer(fbDesc);
    ASSERT_NE(static_cast<VulkanFramebuffer*>(framebuffer.get())->vk, VK_NULL_HANDLE);
    auto readback = device().create_buffer(BufferDescription::ReadbackBuffer(size * size * 4));

    list().begin();
    // Both attachments need their writing layouts before the framebuffer is used, so they change
    // in one call.
    TextureBarrier barriers[] = {{target.get(), TextureLayout::COLOR_WRITE}, {depth.get(), TextureLayout::DEPTH_WRITE}};
    list().barriers(BarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
    list().set_framebuffer(framebuffer.get());
    list().clear_color(0, Color{0.0f, 1.0f, 0.0f, 1.0f});
    // Covers columns and rows 0 to 3. The right and bottom edges are exclusive, which the pixels
    // at (3, 3) and (4, 4) check from both sides.
    const Rect corner = {0, 0, 4, 4};
    list().clear_color(0, Color{1.0f, 1.0f, 1.0f, 1.0f}, &corner, 1);
    // Clears depth and leaves stencil alone, since D32_FLOAT has no stencil part.
    list().clear_depth_stencil(true, false, 1.0f, 0);
    list().set_framebuffer(framebuffer.get());  // the same framebuffer ends the pass
    EXPECT_EQ(static_cast<VulkanCommandList*>(&list())->activeRenderPass, VK_NULL_HANDLE);
    TextureBarrier toCopy = {target.get(), TextureLayout::COPY_SOURCE};
    list().barriers(BarrierStage::COPY, nullptr, 0, &toCopy, 1);
    list().copy_texture_region(
        TextureCopyLocation::PlacedFootprint(readback.get(), PixelFormat::R8G8B8A8_UNORM, size, size, 1, size),
        TextureCopyLocation::Subresource(target.get()));
    submit_and_wait();
    const auto* pixels = static_cast<const uint32_t*>(readback->map());
    // These four pixels are (0, 0), (3, 3), (4, 4) and (15, 15): the first two lie in the white
    // corner and the other two in the green remainder.
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[3 * size + 3], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[4 * size + 4], 0xFF00FF00u);
    EXPECT_EQ(pixels[size * size - 1], 0xFF00FF00u);
    readback->unmap();
}

// Creates several pipelines and reads the decisions stored on the objects, without drawing. Each
// description starts again from pipeline_desc(), so a setting from one case does not leak into the
// next.
TEST_F(VulkanGraphicsTest, PipelinesTakeRestartViewportDepthBiasAndFrontFaceFromTheDescription) {
    auto strip = device().create_graphics_pipeline(pipeline_desc(PrimitiveTopology::TRIANGLE_STRIP));
    auto* s = static_cast<VulkanGraphicsPipeline*>(strip.get());
    // The description does not mention restart: a strip topology turns it on and the triangle list
    // below leaves it off.
    EXPECT_TRUE(s->primitiveRestart);
    EXPECT_EQ(s->viewportCount, 1u);
    EXPECT_FALSE(s->depthBiasEnabled);
    EXPECT_EQ(s->frontFace, VK_FRONT_FACE_CLOCKWISE);

    GraphicsPipelineDescription desc = pipeline_desc(PrimitiveTopology::TRIANGLE_LIST);
    // A bias other than zero is enough to enable depth bias, and its integer value is carried over
    // as the float 2.0.
    desc.depthBias = 2;
    desc.frontFace = FrontFace::COUNTER_CLOCKWISE;
    desc.depthTargetFormat = PixelFormat::D32_FLOAT;
    desc.depthEnabled = true;
    desc.depthWriteEnabled = true;
    desc.depthFunction = ComparisonFunction::LESS;
    // The trailing underscore keeps this variable from hiding the fixture's list() function.
    auto list_ = device().create_graphics_pipeline(desc);
    auto* l = static_cast<VulkanGraphicsPipeline*>(list_.get());
    EXPECT_NE(l->vk, VK_NULL_HANDLE);
    EXPECT_FALSE(l->primitiveRestart);
    EXPECT_TRUE(l->depthBiasEnabled);
    EXPECT_EQ(l->depthBiasConstant, 2.0f);
    EXPECT_EQ(l->frontFace, VK_FRONT_FACE_COUNTER_CLOCKWISE);

    desc = pipeline_desc(PrimitiveTopology::TRIANGLE_LIST);
    // Dynamic depth bias enables the feature although the fixed value stays 0, because the amount
    // is supplied while recording.
    desc.dynamicDepthBiasEnabled = true;
    // An unknown front face is accepted and becomes clockwise, the same result as in the untouched
    // description above.
    desc.frontFace = FrontFace::UNKNOWN;
    desc.multisampling.sampleCount = 4;
    desc.multisampling.sampleLocationsEnabled = true;  // not on lavapipe: ignored, not failing
    desc.multisampling.sampleLocations[0] = {-8, 7};
    testing::internal::CaptureStderr();
    auto dynamic = device().create_graphics_pipeline(desc);
    testing::internal::GetCapturedStderr();
    auto* d = static_cast<VulkanGraphicsPipeline*>(dynamic.get());
    EXPECT_NE(d->vk, VK_NULL_HANDLE);
    EXPECT_TRUE(d->depthBiasEnabled);
    EXPECT_EQ(d->depthBiasConstant, 0.0f);
    EXPECT_EQ(d->frontFace, VK_FRONT_FACE_CLOCKWISE);
    // Named programs belong to ray tracing pipelines, so a graphics pipeline answers 0 for any
    // name, even that of its shader entry point.
    EXPECT_EQ(strip->get_program("main"), 0u);

    desc = pipeline_desc(PrimitiveTopology::TRIANGLE_LIST);
    // A depth-only pipeline has neither a colour target nor a pixel shader, yet still needs its
    // one viewport.
    desc.renderTargetCount = 0;
    desc.depthTargetFormat = PixelFormat::D32_FLOAT;
    desc.pixelShader = nullptr;
    auto depthOnly = device().create_graphics_pipeline(desc);
    EXPECT_EQ(static_cast<VulkanGraphicsPipeline*>(depthOnly.get())->viewportCount, 1u);
}

// A multisampled image cannot be copied to a buffer directly in Vulkan. The test resolves the
// four-sample target into a single-sample texture and reads that one back.
TEST_F(VulkanGraphicsTest, MultisampledTargetResolves) {
    const uint32_t size = 8;
    auto msaa = device().create_texture(TextureDescription::ColorTarget(size, size, PixelFormat::R8G8B8A8_UNORM, 4));
    auto resolved = device().create_texture(TextureDescription::ColorTarget(size, size, PixelFormat::R8G8B8A8_UNORM));
    const RenderTexture* attachments[] = {msaa.get()};
    FramebufferDescription fbDesc;
    fbDesc.colorAttachments = attachments;
    fbDesc.colorAttachmentsCount = 1;
    auto framebuffer = device().create_framebuffer(fbDesc);
    auto readback = device().create_buffer(BufferDescription::ReadbackBuffer(size * size * 4));
    list().begin();
    TextureBarrier toTarget = {msaa.get(), TextureLayout::COLOR_WRITE};
    list().barriers(BarrierStage::GRAPHICS, nullptr, 0, &toTarget, 1);
    list().set_framebuffer(framebuffer.get());
    // One colour for the whole target gives every sample the same value, so averaging them returns
    // that colour exactly.
    list().clear_color(0, Color{1.0f, 0.0f, 1.0f, 1.0f});
    // Source and destination change layout together. This call also ends the pass left by the
    // clear, as a resolve command may not be recorded inside one.
    TextureBarrier toResolve[] = {{msaa.get(), TextureLayout::RESOLVE_SOURCE}, {resolved.get(), TextureLayout::RESOLVE_DEST}};
    list().barriers(BarrierStage::COPY, nullptr, 0, toResolve, 2);
    list().resolve_texture(resolved.get(), msaa.get());
    // The resolved texture was just written, so it needs another change of layout before the copy
    // may read it.
    TextureBarrier toCopy = {resolved.get(), TextureLayout::COPY_SOURCE};
    list().barriers(BarrierStage::COPY, nullptr, 0, &toCopy, 1);
    list().copy_texture_region(
        TextureCopyLocation::PlacedFootprint(readback.get(), PixelFormat::R8G8B8A8_UNORM, size, size, 1, size),
        TextureCopyLocation::Subresource(resolved.get()));
    submit_and_wait();
    const auto* pixels = static_cast<const uint32_t*>(readback->map());
    // Magenta is stored as the bytes FF 00 FF FF, which read as 0xFFFF00FF on a little-endian
    // machine.
    for (uint32_t i = 0; i < size * size; i++) ASSERT_EQ(pixels[i], 0xFFFF00FFu) << i;
    readback->unmap();
}

// Compute and graphics pipelines, render passes and framebuffers.
#include <cstdio>

#include "vulkan_internal.hpp"
#include "platform/thread_scratch.hpp"

namespace rhi {

namespace {

// An attachment that keeps what the target holds: loaded and stored, in its attachment layout.
VkAttachmentDescription color_attachment(VkFormat format, VkSampleCountFlagBits samples) {
    VkAttachmentDescription attachment = {};
    attachment.format = format;
    attachment.samples = samples;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    // Colour formats have no stencil part, so its load and store operations have nothing to act
    // on.
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // Equal initial and final layouts mean the render pass does no transition: the image must
    // already be in this layout when the pass begins, and is still in it afterwards. An undefined
    // initial layout would let the driver drop the contents that LOAD is meant to keep.
    attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    return attachment;
}

// Treats depth and stencil alike: both are loaded, and both use the storeOp the caller picked. The
// layout is a parameter because a read-only depth attachment stays in a different one, and as with
// colour there is no transition.
VkAttachmentDescription depth_attachment(VkFormat format, VkSampleCountFlagBits samples, VkAttachmentStoreOp storeOp,
                                         VkImageLayout layout) {
    VkAttachmentDescription attachment = {};
    attachment.format = format;
    attachment.samples = samples;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.storeOp = storeOp;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.stencilStoreOp = storeOp;
    attachment.initialLayout = layout;
    attachment.finalLayout = layout;
    return attachment;
}

// Owns the arrays that a VkSpecializationInfo only points to. The object must therefore stay alive
// and unchanged until the pipeline creation call has returned.
struct Specialization {
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<uint32_t> data;
    VkSpecializationInfo info = {};

    // Returns null when there are no constants, which Vulkan takes as no specialisation. Otherwise
    // the result points into this object, and the next build overwrites it.
    const VkSpecializationInfo* build(const SpecConstant* constants, uint32_t count) {
        entries.clear();
        data.clear();
        if (count == 0) return nullptr;
        for (uint32_t i = 0; i < count; i++) {
            // Values are packed as consecutive 32-bit words, so the byte offset is four times the
            // position: the third constant lies at offset 8. The entry's first member is the
            // constant's ID in the shader, which need not follow that order.
            entries.push_back({constants[i].index, 4 * i, 4});
            data.push_back(constants[i].value);
        }
        info.mapEntryCount = count;
        // The pointers are taken only after both vectors are filled, because a push_back may move
        // their storage.
        info.pMapEntries = entries.data();
        info.dataSize = 4 * count;
        info.pData = data.data();
        return &info;
    }
};

// The shader must not be null, since it is read without a check; callers test the optional stages
// first. The result borrows the shader's entry point string and the specialisation, so both must
// outlive the creation call. An empty entry point name falls back to "main".
VkPipelineShaderStageCreateInfo stage_info(VkShaderStageFlagBits stage, const RenderShader* shader,
                                           const VkSpecializationInfo* specialization) {
    const VulkanShader* vulkanShader = static_cast<const VulkanShader*>(shader);
    VkPipelineShaderStageCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage = stage;
    info.module = vulkanShader->vk;
    info.pName = vulkanShader->entryPointName.empty() ? "main" : vulkanShader->entryPointName.c_str();
    info.pSpecializationInfo = specialization;
    return info;
}

VkPipelineLayout layout_handle(const RenderPipelineLayout* layout) {
    return layout != nullptr ? static_cast<const VulkanPipelineLayout*>(layout)->vk : VK_NULL_HANDLE;
}

}  // namespace

// Destroys a pipeline that a derived destructor has not already released and cleared. Vulkan
// requires that submitted work using the pipeline has finished by then, and nothing here waits for
// it.
VulkanPipeline::~VulkanPipeline() {
    if (vk != VK_NULL_HANDLE) vkDestroyPipeline(device->vk, vk, nullptr);
}

// A failed creation is printed and leaves vk null, so the object exists without a usable pipeline
// and the handle is what shows the failure.
VulkanComputePipeline::VulkanComputePipeline(VulkanDevice* owner, const ComputePipelineDescription& desc)
    : VulkanPipeline(owner, Type::Compute) {
    // The scratch object is per thread, so pipelines can be built on several threads without
    // sharing these arrays. build empties it before refilling it.
    thread_local platform::ThreadScratch<Specialization> t_specialization;
    Specialization& specialization = t_specialization.get();
    const VkSpecializationInfo* specInfo = specialization.build(desc.specConstants, desc.specConstantsCount);
    VkComputePipelineCreateInfo info = {VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage = stage_info(VK_SHADER_STAGE_COMPUTE_BIT, desc.computeShader, specInfo);
    info.layout = layout_handle(desc.pipelineLayout);
    VkResult result = vkCreateComputePipelines(device->vk, device->pipelineCache, 1, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateComputePipelines", result);
        vk = VK_NULL_HANDLE;
    }
}

// Fills one create structure per fixed-function block and passes them all to a single Vulkan call
// at the end. These structures are locals that point to each other and to per-thread vectors, so
// none of those vectors may be changed after its address has been taken. Several values (primitive
// restart, viewport count, front face, depth bias, sample locations) are also stored in the
// object, where they outlive the constructor.
VulkanGraphicsPipeline::VulkanGraphicsPipeline(VulkanDevice* owner, const GraphicsPipelineDescription& desc)
    : VulkanPipeline(owner, Type::Graphics) {
    thread_local platform::ThreadScratch<Specialization> t_specialization;
    Specialization& specialization = t_specialization.get();
    const VkSpecializationInfo* specInfo = specialization.build(desc.specConstants, desc.specConstantsCount);

    // 1. Stages.
    thread_local platform::ThreadScratch<std::vector<VkPipelineShaderStageCreateInfo>> t_stages;
    std::vector<VkPipelineShaderStageCreateInfo>& stages = t_stages.get();
    // The vector is reused by later pipelines on the same thread, so entries from an earlier one
    // have to be removed first. The other scratch vectors below are emptied or reassigned for the
    // same reason.
    stages.clear();
    // Each stage is added only if its shader is given, so a depth-only pipeline can go without a
    // pixel shader. All the stages share the same specialisation constants.
    if (desc.vertexShader != nullptr) stages.push_back(stage_info(VK_SHADER_STAGE_VERTEX_BIT, desc.vertexShader, specInfo));
    if (desc.geometryShader != nullptr) {
        stages.push_back(stage_info(VK_SHADER_STAGE_GEOMETRY_BIT, desc.geometryShader, specInfo));
    }
    if (desc.pixelShader != nullptr) stages.push_back(stage_info(VK_SHADER_STAGE_FRAGMENT_BIT, desc.pixelShader, specInfo));

    // 2. Vertex input.
    thread_local platform::ThreadScratch<std::vector<VkVertexInputBindingDescription>> t_bindings;
    std::vector<VkVertexInputBindingDescription>& bindings = t_bindings.get();
    thread_local platform::ThreadScratch<std::vector<VkVertexInputAttributeDescription>> t_attributes;
    std::vector<VkVertexInputAttributeDescription>& attributes = t_attributes.get();
    bindings.clear();
    attributes.clear();
    // Slots become bindings and elements become attributes. They are linked by number and not by
    // position: an element's slotIndex must equal the index of one of the slots, as Vulkan
    // requires a binding for each attribute.
    for (uint32_t i = 0; i < desc.inputSlotsCount; i++) {
        const InputSlot& slot = desc.inputSlots[i];
        bindings.push_back({slot.index, slot.stride, to_vk_input_rate(slot.classification)});
    }
    for (uint32_t i = 0; i < desc.inputElementsCount; i++) {
        const InputElement& element = desc.inputElements[i];
        attributes.push_back({element.location, element.slotIndex, to_vk_format(element.format),
                              element.alignedByteOffset});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput = {VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
    vertexInput.pVertexBindingDescriptions = bindings.empty() ? nullptr : bindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.empty() ? nullptr : attributes.data();

    // 3. Input assembly.
    VkPipelineInputAssemblyStateCreateInfo inputAssembly = {
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    inputAssembly.topology = to_vk_primitive_topology(desc.primitiveTopology);
    primitiveRestart = desc.primitiveTopology == PrimitiveTopology::LINE_STRIP ||
                       desc.primitiveTopology == PrimitiveTopology::TRIANGLE_STRIP;
    // Restart is enabled for the two strip topologies only, where a special index value ends one
    // strip and begins the next. Vulkan doesn't allow it for list topologies without an additional
    // feature.
    inputAssembly.primitiveRestartEnable = primitiveRestart;

    // 4. Viewport state (dynamic).
    viewportCount = desc.renderTargetCount > 0 ? desc.renderTargetCount
                                               : (desc.depthTargetFormat != PixelFormat::UNDEFINED ? 1 : 0);
    // There is one viewport and scissor per render target, one for a depth-only pipeline and none
    // without any target, so three colour targets give 3. Only the counts are fixed here; the
    // rectangles are dynamic state, which is why their pointers stay null.
    VkPipelineViewportStateCreateInfo viewportState = {VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewportState.viewportCount = viewportCount;
    viewportState.scissorCount = viewportCount;

    // 5. Rasterisation.
    VkPipelineRasterizationStateCreateInfo raster = {VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    // Vulkan has no plain clip switch in this structure. Turning depth clamping on turns clipping
    // against the near and far planes off, hence the negation.
    raster.depthClampEnable = !desc.depthClipEnabled;
    raster.rasterizerDiscardEnable = VK_FALSE;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = to_vk_cull_mode(desc.cullMode);
    frontFace = desc.frontFace == FrontFace::COUNTER_CLOCKWISE ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                               : VK_FRONT_FACE_CLOCKWISE;
    raster.frontFace = frontFace;
    raster.lineWidth = 1.0f;
    // With dynamic bias the test is enabled but the factors stay zero, since the values come from
    // the command buffer. Otherwise bias is enabled as soon as one of the three static values is
    // not zero; a slope factor of 1.5 alone is enough.
    if (desc.dynamicDepthBiasEnabled) {
        raster.depthBiasEnable = VK_TRUE;
    } else if (desc.depthBias != 0 || desc.depthBiasClamp != 0.0f || desc.slopeScaledDepthBias != 0.0f) {
        raster.depthBiasEnable = VK_TRUE;
        raster.depthBiasConstantFactor = static_cast<float>(desc.depthBias);
        raster.depthBiasClamp = desc.depthBiasClamp;
        raster.depthBiasSlopeFactor = desc.slopeScaledDepthBias;
    }
    // Kept from the final raster state, so for a dynamic bias the stored constant is 0 while the
    // enabled flag is true.
    depthBiasEnabled = raster.depthBiasEnable;
    depthBiasConstant = raster.depthBiasConstantFactor;

    // 6. Multisampling (sample locations only on devices that have them).
    VkPipelineMultisampleStateCreateInfo multisample = {VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    // The count is cast straight to a flag bit, which works because Vulkan's sample bits have the
    // value of the count they stand for: 4 samples is bit value 4.
    multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(desc.multisampling.sampleCount);
    multisample.alphaToCoverageEnable = desc.alphaToCoverageEnabled;
    // Declared outside the block below because multisample.pNext may point to it until the
    // pipeline has been created.
    VkPipelineSampleLocationsStateCreateInfoEXT sampleLocationsState = {
        VK_STRUCTURE_TYPE_PIPELINE_SAMPLE_LOCATIONS_STATE_CREATE_INFO_EXT};
    sampleLocations.clear();
    if (desc.multisampling.sampleLocationsEnabled) {
        const float* range = device->sampleLocationProperties.sampleLocationCoordinateRange;
        // The loop stops at 16 locations. They are computed and stored even if the device can't
        // use them; only the link into the create structure depends on the capability.
        for (uint32_t i = 0; i < desc.multisampling.sampleCount && i < 16; i++) {
            sampleLocations.push_back({sample_location_coordinate(desc.multisampling.sampleLocations[i].x, range),
                                       sample_location_coordinate(desc.multisampling.sampleLocations[i].y, range)});
        }
        if (device->capabilities.sampleLocations) {
            sampleLocationsState.sampleLocationsEnable = VK_TRUE;
            sampleLocationsState.sampleLocationsInfo.sType = VK_STRUCTURE_TYPE_SAMPLE_LOCATIONS_INFO_EXT;
            sampleLocationsState.sampleLocationsInfo.sampleLocationsPerPixel = multisample.rasterizationSamples;
            // A grid of one pixel repeats the same pattern in every pixel, so the number of
            // locations has to equal the sample count.
            sampleLocationsState.sampleLocationsInfo.sampleLocationGridSize = {1, 1};
            sampleLocationsState.sampleLocationsInfo.sampleLocationsCount =
                static_cast<uint32_t>(sampleLocations.size());
            // Points into the member vector, which is complete by now; a later push_back could
            // move it and leave this pointer dangling.
            sampleLocationsState.sampleLocationsInfo.pSampleLocations = sampleLocations.data();
            multisample.pNext = &sampleLocationsState;
        } else {
            fprintf(stderr, "Sample locations are not supported by this device; the standard ones are used.\n");
        }
    }

    // 7. Colour blending.
    thread_local platform::ThreadScratch<std::vector<VkPipelineColorBlendAttachmentState>> t_blendStates;
    std::vector<VkPipelineColorBlendAttachmentState>& blendStates = t_blendStates.get();
    blendStates.clear();
    // The limit of eight is applied again to the formats and the colour count of the render pass
    // below. Vulkan needs the number of blend attachments to match the colour attachments of the
    // subpass, so these limits must change together.
    for (uint32_t i = 0; i < desc.renderTargetCount && i < 8; i++) {
        const BlendDescription& blend = desc.renderTargetBlend[i];
        VkPipelineColorBlendAttachmentState state = {};
        state.blendEnable = blend.blendEnabled;
        state.srcColorBlendFactor = to_vk_blend_factor(blend.srcBlend);
        state.dstColorBlendFactor = to_vk_blend_factor(blend.dstBlend);
        state.colorBlendOp = to_vk_blend_op(blend.blendOp);
        state.srcAlphaBlendFactor = to_vk_blend_factor(blend.srcBlendAlpha);
        state.dstAlphaBlendFactor = to_vk_blend_factor(blend.dstBlendAlpha);
        state.alphaBlendOp = to_vk_blend_op(blend.blendOpAlpha);
        // The mask is passed on without conversion, so its bits must already be in Vulkan's order:
        // red 1, green 2, blue 4, alpha 8.
        state.colorWriteMask = blend.renderTargetWriteMask;
        blendStates.push_back(state);
    }
    VkPipelineColorBlendStateCreateInfo blendState = {VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blendState.logicOpEnable = desc.logicOpEnabled;
    blendState.logicOp = desc.logicOpEnabled ? to_vk_logic_op(desc.logicOp) : VK_LOGIC_OP_NO_OP;
    blendState.attachmentCount = static_cast<uint32_t>(blendStates.size());
    blendState.pAttachments = blendStates.empty() ? nullptr : blendStates.data();

    // 8. Depth and stencil.
    VkPipelineDepthStencilStateCreateInfo depthStencil = {VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depthStencil.depthTestEnable = desc.depthEnabled;
    depthStencil.depthWriteEnable = desc.depthWriteEnabled;
    depthStencil.depthCompareOp = to_vk_compare_op(desc.depthFunction);
    depthStencil.depthBoundsTestEnable = VK_FALSE;
    depthStencil.minDepthBounds = 0.0f;
    depthStencil.maxDepthBounds = 1.0f;
    depthStencil.stencilTestEnable = desc.stencilEnabled;
    // Operations and the compare function come from the face, while both masks and the reference
    // come from the pipeline description. Front and back can therefore differ in what they do but
    // not in their masks or reference value.
    auto face = [&desc](const StencilFaceDescription& f) {
        VkStencilOpState state = {};
        state.failOp = to_vk_stencil_op(f.failOp);
        state.passOp = to_vk_stencil_op(f.passOp);
        state.depthFailOp = to_vk_stencil_op(f.depthFailOp);
        state.compareOp = to_vk_compare_op(f.compareFunction);
        state.compareMask = desc.stencilReadMask;
        state.writeMask = desc.stencilWriteMask;
        state.reference = desc.stencilReference;
        return state;
    };
    depthStencil.front = face(desc.stencilFrontFace);
    depthStencil.back = face(desc.stencilBackFace);

    // 9. Dynamic state.
    thread_local platform::ThreadScratch<std::vector<VkDynamicState>> t_dynamicStates;
    std::vector<VkDynamicState>& dynamicStates = t_dynamicStates.get();
    // Viewport and scissor are dynamic in every pipeline built here, so the command buffer must
    // set them before drawing.
    dynamicStates.assign({VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR});
    // Once depth bias is listed as dynamic, Vulkan ignores the static factors and expects them to
    // be set while recording. It is therefore listed only on request, and otherwise the values
    // from step 5 hold.
    if (desc.dynamicDepthBiasEnabled) dynamicStates.push_back(VK_DYNAMIC_STATE_DEPTH_BIAS);
    VkPipelineDynamicStateCreateInfo dynamicState = {VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamicState.dynamicStateCount = static_cast<uint32_t>(dynamicStates.size());
    dynamicState.pDynamicStates = dynamicStates.data();

    // 10. Render pass.
    VkFormat colorFormats[8] = {};
    for (uint32_t i = 0; i < desc.renderTargetCount && i < 8; i++) colorFormats[i] = to_vk_format(desc.renderTargetFormat[i]);
    // This pass serves to describe the attachments to the pipeline. Vulkan judges render pass
    // compatibility by formats, sample counts and attachment use, not by layouts or load and store
    // operations, so the pipeline can also draw inside a framebuffer's own pass, even one with
    // read-only depth, if those match.
    renderPass = create_vulkan_render_pass(device, colorFormats, std::min(desc.renderTargetCount, 8u),
                                           to_vk_format(desc.depthTargetFormat), multisample.rasterizationSamples);
    // The failure has already been printed by create_vulkan_render_pass, and no graphics pipeline
    // can be made here without the pass.
    if (renderPass == VK_NULL_HANDLE) return;

    // 11. The pipeline.
    VkGraphicsPipelineCreateInfo info = {VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = static_cast<uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &inputAssembly;
    info.pViewportState = &viewportState;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &blendState;
    info.pDynamicState = &dynamicState;
    info.layout = layout_handle(desc.pipelineLayout);
    info.renderPass = renderPass;
    info.subpass = 0;
    // Everything info points to is still alive here and may be reused once the call returns. If
    // the call fails, the render pass stays with the object and is released by the destructor.
    VkResult result = vkCreateGraphicsPipelines(device->vk, device->pipelineCache, 1, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateGraphicsPipelines", result);
        vk = VK_NULL_HANDLE;
    }
}

// Runs before the base destructor, so vk is cleared after it is destroyed; otherwise the base
// would destroy the same handle a second time. Doing it here also releases the pipeline before the
// render pass it was built with.
VulkanGraphicsPipeline::~VulkanGraphicsPipeline() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyPipeline(device->vk, vk, nullptr);
        vk = VK_NULL_HANDLE;
    }
    if (renderPass != VK_NULL_HANDLE) vkDestroyRenderPass(device->vk, renderPass, nullptr);
}

// Builds a pass with a single subpass whose attachments are the colours in order, followed by
// depth if there is one. The caller owns the returned handle and has to destroy it. On failure the
// error is printed and a null handle is returned.
VkRenderPass create_vulkan_render_pass(VulkanDevice* device, const VkFormat* colorFormats, uint32_t colorCount,
                                       VkFormat depthFormat, VkSampleCountFlagBits sampleCount) {
    thread_local platform::ThreadScratch<std::vector<VkAttachmentDescription>> t_attachments;
    std::vector<VkAttachmentDescription>& attachments = t_attachments.get();
    thread_local platform::ThreadScratch<std::vector<VkAttachmentReference>> t_colorReferences;
    std::vector<VkAttachmentReference>& colorReferences = t_colorReferences.get();
    attachments.clear();
    colorReferences.clear();
    for (uint32_t i = 0; i < colorCount; i++) {
        attachments.push_back(color_attachment(colorFormats[i], sampleCount));
        // The reference index equals the position in the attachment list, so shader output i
        // writes to colour format i.
        colorReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    }
    // Depth comes right after the colours, so its index is colorCount: with two colour targets at
    // 0 and 1, depth is 2. An undefined depth format leaves this reference unused.
    VkAttachmentReference depthReference = {colorCount, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    const bool hasDepth = depthFormat != VK_FORMAT_UNDEFINED;
    if (hasDepth) {
        attachments.push_back(depth_attachment(depthFormat, sampleCount, VK_ATTACHMENT_STORE_OP_STORE,
                                               VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL));
    }
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = colorCount;
    subpass.pColorAttachments = colorReferences.empty() ? nullptr : colorReferences.data();
    subpass.pDepthStencilAttachment = hasDepth ? &depthReference : nullptr;
    VkRenderPassCreateInfo info = {VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = static_cast<uint32_t>(attachments.size());
    info.pAttachments = attachments.empty() ? nullptr : attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkResult result = vkCreateRenderPass(device->vk, &info, nullptr, &renderPass);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateRenderPass", result);
        return VK_NULL_HANDLE;
    }
    return renderPass;
}

// ---------------------------------------------------------------------------------------------

VulkanFramebuffer::VulkanFramebuffer(VulkanDevice* owner, const FramebufferDescription& desc)
    : device(owner), depthAttachmentReadOnly(desc.depthAttachmentReadOnly) {
    // Three lists are filled side by side: descriptions and references for the render pass, and
    // image views for the framebuffer. Vulkan pairs views with descriptions by position, so each
    // attachment must be added to both lists in the same order.
    thread_local platform::ThreadScratch<std::vector<VkAttachmentDescription>> t_attachments;
    std::vector<VkAttachmentDescription>& attachments = t_attachments.get();
    thread_local platform::ThreadScratch<std::vector<VkAttachmentReference>> t_colorReferences;
    std::vector<VkAttachmentReference>& colorReferences = t_colorReferences.get();
    thread_local platform::ThreadScratch<std::vector<VkImageView>> t_imageViews;
    std::vector<VkImageView>& imageViews = t_imageViews.get();
    attachments.clear();
    colorReferences.clear();
    imageViews.clear();

    // 1. Colour attachments.
    for (uint32_t i = 0; i < desc.colorAttachmentsCount; i++) {
        // A view takes precedence over a texture. If the view array is missing, or its entry is
        // null, the texture at the same index is used, so each index needs at least one of the
        // two.
        const VulkanTextureView* view = desc.colorAttachmentViews != nullptr
                                            ? static_cast<const VulkanTextureView*>(desc.colorAttachmentViews[i])
                                            : nullptr;
        const VulkanTexture* texture = view != nullptr ? view->texture
                                                       : static_cast<const VulkanTexture*>(desc.colorAttachments[i]);
        // The format comes from the view when there is one, since a view may read the image in a
        // different format and the attachment description must match the view that is bound.
        const VkFormat format = view != nullptr ? to_vk_format(view->desc.format) : texture->imageFormat;
        imageViews.push_back(view != nullptr ? view->vk : texture->imageView);
        colorAttachments.push_back(texture);
        // The first colour attachment sets the size of the whole framebuffer. Vulkan needs the
        // others to be at least as large, which isn't checked here.
        if (i == 0) {
            width = texture->desc.width;
            height = texture->desc.height;
        }
        attachments.push_back(
            color_attachment(format, static_cast<VkSampleCountFlagBits>(texture->desc.multisampling.sampleCount)));
        colorReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    }

    // 2. Depth attachment.
    VkAttachmentReference depthReference = {};
    // Either a texture or a view is enough to make the framebuffer have depth; if both are given,
    // the view is used.
    const bool hasDepth = desc.depthAttachment != nullptr || desc.depthAttachmentView != nullptr;
    if (hasDepth) {
        const VulkanTextureView* view = static_cast<const VulkanTextureView*>(desc.depthAttachmentView);
        TextureViewDescription viewDesc;
        VkImageView imageView = VK_NULL_HANDLE;
        if (view != nullptr) {
            depthAttachment = view->texture;
            viewDesc = view->desc;
            imageView = view->vk;
        } else {
            depthAttachment = static_cast<const VulkanTexture*>(desc.depthAttachment);
            viewDesc.format = depthAttachment->desc.format;
            // The cast relies on both dimension enums giving the same value to the same shape.
            // Apart from the format, viewDesc is used only if a view is created below.
            viewDesc.dimension = static_cast<TextureViewDimension>(depthAttachment->desc.dimension);
            viewDesc.mipLevels = 0xFFFFFFFFu;
            viewDesc.arraySize = 0xFFFFFFFFu;
            imageView = depthAttachment->imageView;
        }
        // For this combined format the framebuffer creates a view of its own and binds it in place
        // of the one found above, even if the caller supplied a view. It belongs to the
        // framebuffer and lives as long as it does.
        if (viewDesc.format == PixelFormat::D32_FLOAT_S8_UINT) {
            depthStencilView = std::make_unique<VulkanTextureView>(const_cast<VulkanTexture*>(depthAttachment), viewDesc);
            imageView = depthStencilView->vk;
        }
        // Without colour attachments nothing has set the size yet, so it comes from the depth
        // texture.
        if (desc.colorAttachmentsCount == 0) {
            width = depthAttachment->desc.width;
            height = depthAttachment->desc.height;
        }
        // The read-only layout lets shaders sample the depth image while it is being used for
        // depth testing. The image must be in the chosen layout before the pass begins, since the
        // attachment does no transition.
        const VkImageLayout layout = depthAttachmentReadOnly ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                             : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        // A store operation counts as a write to the attachment even when no draw has changed it.
        // NONE avoids that for read-only depth but needs device support, so STORE is the fallback.
        depthStoreOp = (depthAttachmentReadOnly && device->loadStoreOpNoneSupported) ? VK_ATTACHMENT_STORE_OP_NONE_EXT
                                                                                     : VK_ATTACHMENT_STORE_OP_STORE;
        // The index has to be read before the push below: with two colour attachments the size is
        // 2, which is the place depth is about to take.
        depthReference = {static_cast<uint32_t>(attachments.size()), layout};
        attachments.push_back(depth_attachment(
            to_vk_format(viewDesc.format),
            static_cast<VkSampleCountFlagBits>(depthAttachment->desc.multisampling.sampleCount), depthStoreOp, layout));
        imageViews.push_back(imageView);
    }

    // 3. Render pass.
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<uint32_t>(colorReferences.size());
    subpass.pColorAttachments = colorReferences.empty() ? nullptr : colorReferences.data();
    subpass.pDepthStencilAttachment = hasDepth ? &depthReference : nullptr;
    VkRenderPassCreateInfo passInfo = {VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    passInfo.attachmentCount = static_cast<uint32_t>(attachments.size());
    passInfo.pAttachments = attachments.empty() ? nullptr : attachments.data();
    passInfo.subpassCount = 1;
    passInfo.pSubpasses = &subpass;
    // If this fails, the constructor returns before creating a framebuffer, and the destructor
    // still releases a depth view made above.
    VkResult result = vkCreateRenderPass(device->vk, &passInfo, nullptr, &renderPass);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateRenderPass", result);
        renderPass = VK_NULL_HANDLE;
        return;
    }

    // 4. Framebuffer.
    VkFramebufferCreateInfo info = {VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = renderPass;
    // Must equal the attachment count of the render pass, which holds because both lists grew by
    // one entry per attachment.
    info.attachmentCount = static_cast<uint32_t>(imageViews.size());
    info.pAttachments = imageViews.empty() ? nullptr : imageViews.data();
    info.width = width;
    info.height = height;
    // With a single layer, drawing reaches only the first layer of each bound view.
    info.layers = 1;
    result = vkCreateFramebuffer(device->vk, &info, nullptr, &vk);
    // The render pass is kept even if this fails and is released by the destructor, so a null vk
    // is the sign of an unusable framebuffer.
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateFramebuffer", result);
        vk = VK_NULL_HANDLE;
    }
}

// Releases in reverse order of creation: the framebuffer first, as it refers to the render pass
// and the views, then the pass, then the depth view owned by this object. Views and textures
// supplied by the caller are not destroyed here.
VulkanFramebuffer::~VulkanFramebuffer() {
    if (vk != VK_NULL_HANDLE) vkDestroyFramebuffer(device->vk, vk, nullptr);
    if (renderPass != VK_NULL_HANDLE) vkDestroyRenderPass(device->vk, renderPass, nullptr);
    depthStencilView.reset();
}

}  // namespace rhi

// Pipeline layouts (root signatures), compute and graphics pipelines, framebuffers.
#include <cstdio>

#include "d3d12_internal.hpp"
#include "platform/thread_scratch.hpp"

namespace rhi {

namespace {
// Turns API-neutral pipeline and framebuffer descriptions into D3D12 objects. A pipeline layout is
// planned first, then converted into root parameters and static samplers held in per-thread
// scratch vectors, and finally serialized into a root signature. Compute and graphics pipelines
// take that root signature and the shader bytecode to create a pipeline state, so the layout has
// to exist before them. Framebuffers reserve descriptors from the device's color and depth heaps,
// write one view per usable attachment and give the descriptors back on destruction. Failures do
// not throw; the object is left without its D3D12 counterpart or without the attachment concerned.
thread_local platform::ThreadScratch<std::vector<D3D12_ROOT_PARAMETER>> scratchParameters;
thread_local platform::ThreadScratch<std::vector<D3D12_STATIC_SAMPLER_DESC>> scratchStaticSamplers;
thread_local platform::ThreadScratch<std::vector<D3D12_DESCRIPTOR_RANGE>> scratchViewRanges;
thread_local platform::ThreadScratch<std::vector<D3D12_DESCRIPTOR_RANGE>> scratchSamplerRanges;

// Converts the planned ranges one for one and in order, because root parameters refer to them by
// index into this list. The output is cleared first since the scratch vectors still hold the
// ranges of the previous layout built on the same thread.
void to_d3d12_ranges(const std::vector<RootDescriptorRangePlan>& plans, std::vector<D3D12_DESCRIPTOR_RANGE>& out) {
    out.clear();
    for (const RootDescriptorRangePlan& plan : plans) {
        D3D12_DESCRIPTOR_RANGE range{};
        range.RangeType = static_cast<D3D12_DESCRIPTOR_RANGE_TYPE>(plan.rangeType);
        range.NumDescriptors = plan.count;
        range.BaseShaderRegister = plan.baseRegister;
        range.RegisterSpace = plan.registerSpace;
        range.OffsetInDescriptorsFromTableStart = plan.offset;
        out.push_back(range);
    }
}

// The result points into the shader's own bytecode vector, so the shader has to stay alive until
// the pipeline creation call returns. A null shader gives a null pointer with length 0, which
// D3D12 reads as an unused stage.
D3D12_SHADER_BYTECODE bytecode_of(const RenderShader* shader) {
    if (shader == nullptr) return {};
    const auto* d3dShader = static_cast<const D3D12Shader*>(shader);
    return {d3dShader->bytecode.data(), d3dShader->bytecode.size()};
}
}  // namespace

D3D12PipelineLayout::D3D12PipelineLayout(D3D12Device* device, const PipelineLayoutDescription& desc) : device(device) {
    const RootSignaturePlan plan = plan_root_signature(desc);
    // Copies the ranges, so the caller's description need not outlive the layout.
    pushConstantRanges.assign(desc.pushConstantRanges, desc.pushConstantRanges + desc.pushConstantRangesCount);
    // These two index lists map a descriptor set number to the root parameter holding its view
    // table or sampler table. The shader binding table code uses them to place each set's GPU
    // handle in the right slot.
    setViewRootIndices = plan.setViewRootIndices;
    setSamplerRootIndices = plan.setSamplerRootIndices;
    rootDescriptors = plan.rootDescriptors;
    setCount = desc.descriptorSetDescsCount;
    // Counts the root parameters of every kind, constants and tables alike. The shader binding
    // table reserves its per-record arguments from this number.
    rootCount = static_cast<uint32_t>(plan.parameters.size());

    // Both range lists must be complete before the parameter loop starts. Descriptor tables store
    // raw pointers into them, and a later push_back could reallocate the vector and leave those
    // pointers dangling.
    to_d3d12_ranges(plan.viewRanges, scratchViewRanges.get());
    to_d3d12_ranges(plan.samplerRanges, scratchSamplerRanges.get());
    scratchParameters.get().clear();
    for (const RootParameterPlan& parameter : plan.parameters) {
        D3D12_ROOT_PARAMETER root{};
        // Parameters are visible to all stages, so a table or constant block need not be repeated
        // per stage.
        root.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
        switch (parameter.kind) {
            case RootParameterKind::CONSTANTS:
                root.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
                // The order is register, space, then the number of 32-bit values, not bytes.
                root.Constants = {parameter.shaderRegister, parameter.registerSpace, parameter.valueCount};
                break;
            case RootParameterKind::VIEW_TABLE:
            case RootParameterKind::SAMPLER_TABLE: {
                // View and sampler ranges live in separate vectors because D3D12 does not allow
                // samplers in the same table as CBVs, SRVs or UAVs.
                auto& ranges = parameter.kind == RootParameterKind::VIEW_TABLE ? scratchViewRanges.get() : scratchSamplerRanges.get();
                root.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
                // firstRange is an index into the chosen vector. With firstRange 2 and rangeCount
                // 3, the table covers ranges 2, 3 and 4 of that vector.
                root.DescriptorTable = {parameter.rangeCount, ranges.data() + parameter.firstRange};
                break;
            }
            case RootParameterKind::CBV:
            case RootParameterKind::SRV:
            case RootParameterKind::UAV:
                root.ParameterType = parameter.kind == RootParameterKind::CBV   ? D3D12_ROOT_PARAMETER_TYPE_CBV
                                     : parameter.kind == RootParameterKind::SRV ? D3D12_ROOT_PARAMETER_TYPE_SRV
                                                                                : D3D12_ROOT_PARAMETER_TYPE_UAV;
                // Root descriptors need just a register and a space here; the buffer address
                // itself is supplied when the parameter is bound.
                root.Descriptor = {parameter.shaderRegister, parameter.registerSpace};
                break;
        }
        // Pushed in plan order, so position in this vector is the root parameter index that the
        // stored index lists refer to.
        scratchParameters.get().push_back(root);
    }
    scratchStaticSamplers.get().clear();
    for (const StaticSamplerPlan& planned : plan.staticSamplers) {
        const auto* sampler = static_cast<const D3D12Sampler*>(planned.sampler);
        D3D12_STATIC_SAMPLER_DESC stat{};
        if (sampler != nullptr) {
            const D3D12_SAMPLER_DESC& s = sampler->samplerDesc;
            stat.Filter = s.Filter;
            stat.AddressU = s.AddressU;
            stat.AddressV = s.AddressV;
            stat.AddressW = s.AddressW;
            stat.MipLODBias = s.MipLODBias;
            stat.MaxAnisotropy = s.MaxAnisotropy;
            stat.ComparisonFunc = s.ComparisonFunc;
            // A static sampler takes its border color from a fixed enumeration rather than four
            // floats, so this comes from the sampler's own borderColor and not from its D3D12
            // description.
            stat.BorderColor = static_cast<D3D12_STATIC_BORDER_COLOR>(to_d3d12_static_border_color(sampler->borderColor));
            stat.MinLOD = s.MinLOD;
            stat.MaxLOD = s.MaxLOD;
            stat.ShaderVisibility = static_cast<D3D12_SHADER_VISIBILITY>(to_d3d12_visibility(sampler->shaderVisibility));
        }
        // The register and space come from the layout plan, not from the sampler, so one sampler
        // object can be placed at different registers in different layouts.
        stat.ShaderRegister = planned.shaderRegister;
        stat.RegisterSpace = planned.registerSpace;
        scratchStaticSamplers.get().push_back(stat);
    }
    // This structure points into the scratch vectors, so they must stay unchanged until
    // serialization has finished.
    D3D12_ROOT_SIGNATURE_DESC rootDesc{};
    rootDesc.NumParameters = static_cast<UINT>(scratchParameters.get().size());
    rootDesc.pParameters = scratchParameters.get().data();
    rootDesc.NumStaticSamplers = static_cast<UINT>(scratchStaticSamplers.get().size());
    rootDesc.pStaticSamplers = scratchStaticSamplers.get().data();
    rootDesc.Flags = static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(plan.flags);
    ID3DBlob* blob = nullptr;
    ID3DBlob* errors = nullptr;
    // On failure the serializer's message goes to stderr, both blobs are released and the
    // constructor stops before CreateRootSignature, because there is no serialized data to pass
    // on.
    if (FAILED(d3d12_entry().serializeRootSignature(&rootDesc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors))) {
        fprintf(stderr, "%s\n", errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        release_com(errors);
        release_com(blob);
        return;
    }
    // The serializer may supply messages even when it succeeds, so this blob is released on the
    // success path too.
    release_com(errors);
    // The device reads the serialized bytes during this call, which is why the blob can be
    // released right after it. The node mask 0 is the single-adapter case.
    const HRESULT result = device->d3d->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                                            __uuidof(ID3D12RootSignature),
                                                            reinterpret_cast<void**>(&rootSignature));
    release_com(blob);
    if (FAILED(result)) {
        device->note_failure("CreateRootSignature", result);
        // Pipelines copy this pointer straight into their state description, so a failed creation
        // must leave null there.
        rootSignature = nullptr;
    }
}

D3D12PipelineLayout::~D3D12PipelineLayout() { release_com(rootSignature); }

// The name is converted to UTF-16, as SetName takes wide text. If there is no underlying object,
// for instance because creation failed, the call does nothing.
void D3D12Pipeline::set_name(const std::string& name) const {
    if (ID3D12Object* object = named_object()) object->SetName(utf8_to_utf16(name).c_str());
}

// ---------------------------------------------------------------------------------------------

D3D12ComputePipeline::D3D12ComputePipeline(D3D12Device* device, const ComputePipelineDescription& desc)
    : D3D12Pipeline(device, 1) {
    const auto* layout = static_cast<const D3D12PipelineLayout*>(desc.pipelineLayout);
    D3D12_COMPUTE_PIPELINE_STATE_DESC state{};
    // With a null root signature, D3D12 looks for one embedded in the shader bytecode instead.
    state.pRootSignature = layout != nullptr ? layout->rootSignature : nullptr;
    state.CS = bytecode_of(desc.computeShader);
    if (FAILED(device->d3d->CreateComputePipelineState(&state, __uuidof(ID3D12PipelineState),
                                                       reinterpret_cast<void**>(&d3d)))) {
        d3d = nullptr;  // not reported: callers do not depend on it
    }
}

D3D12ComputePipeline::~D3D12ComputePipeline() { release_com(d3d); }

// Builds the whole pipeline state from the description. Input slots, topology and stencil
// reference are kept as members because D3D12 sets vertex strides, the exact topology and the
// stencil reference on the command list, not in the pipeline state.
D3D12GraphicsPipeline::D3D12GraphicsPipeline(D3D12Device* device, const GraphicsPipelineDescription& desc)
    : D3D12Pipeline(device, 2),
      inputSlots(desc.inputSlots, desc.inputSlots + desc.inputSlotsCount),
      topology(to_d3d12_topology(desc.primitiveTopology)),
      stencilReference(desc.stencilReference) {
    D3D12_CULL_MODE cull;
    // The cull mode is resolved before anything else, so an unknown value ends construction with
    // only the initializer list's members filled in.
    switch (desc.cullMode) {
        case CullMode::NONE: cull = D3D12_CULL_MODE_NONE; break;
        case CullMode::FRONT: cull = D3D12_CULL_MODE_FRONT; break;
        case CullMode::BACK: cull = D3D12_CULL_MODE_BACK; break;
        default: return;  // no pipeline state at all
    }
    const auto* layout = static_cast<const D3D12PipelineLayout*>(desc.pipelineLayout);
    D3D12_GRAPHICS_PIPELINE_STATE_DESC state{};
    state.pRootSignature = layout != nullptr ? layout->rootSignature : nullptr;
    state.VS = bytecode_of(desc.vertexShader);
    state.GS = bytecode_of(desc.geometryShader);
    state.PS = bytecode_of(desc.pixelShader);
    // All bits set lets every sample be written; a mask of 0 would discard all color output.
    state.SampleMask = 0xFFFFFFFF;
    // The quality level stays 0 from the zero-initialized state. The count has to match that of
    // the targets the pipeline draws into.
    state.SampleDesc.Count = desc.multisampling.sampleCount;
    D3D12_RASTERIZER_DESC& raster = state.RasterizerState;
    raster.FillMode = D3D12_FILL_MODE_SOLID;
    raster.CullMode = cull;
    raster.FrontCounterClockwise = desc.frontFace == FrontFace::COUNTER_CLOCKWISE;
    raster.DepthBias = desc.depthBias;
    raster.DepthBiasClamp = desc.depthBiasClamp;
    raster.SlopeScaledDepthBias = desc.slopeScaledDepthBias;
    raster.DepthClipEnable = desc.depthClipEnabled;
    // A reference into the state structure, so the assignments below write directly to what is
    // passed to D3D12.
    D3D12_DEPTH_STENCIL_DESC& depth = state.DepthStencilState;
    depth.DepthEnable = desc.depthEnabled;
    depth.DepthWriteMask = desc.depthWriteEnabled ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    depth.DepthFunc = static_cast<D3D12_COMPARISON_FUNC>(to_d3d12_comparison(desc.depthFunction));
    depth.StencilEnable = desc.stencilEnabled;
    // D3D12 stencil masks are 8 bits wide, so higher bits are dropped: 0x1FF becomes 0xFF.
    depth.StencilReadMask = static_cast<UINT8>(desc.stencilReadMask & 0xFF);
    depth.StencilWriteMask = static_cast<UINT8>(desc.stencilWriteMask & 0xFF);
    // One conversion serves front and back faces, which keeps both sides mapped in the same way.
    auto face = [](const StencilFaceDescription& f) {
        D3D12_DEPTH_STENCILOP_DESC op{};
        op.StencilFailOp = static_cast<D3D12_STENCIL_OP>(to_d3d12_stencil_op(f.failOp));
        op.StencilDepthFailOp = static_cast<D3D12_STENCIL_OP>(to_d3d12_stencil_op(f.depthFailOp));
        op.StencilPassOp = static_cast<D3D12_STENCIL_OP>(to_d3d12_stencil_op(f.passOp));
        op.StencilFunc = static_cast<D3D12_COMPARISON_FUNC>(to_d3d12_comparison(f.compareFunction));
        return op;
    };
    depth.FrontFace = face(desc.stencilFrontFace);
    depth.BackFace = face(desc.stencilBackFace);
    state.BlendState.AlphaToCoverageEnable = desc.alphaToCoverageEnabled;
    state.BlendState.IndependentBlendEnable = FALSE;
    // The blend and format arrays in the D3D12 state have 8 entries, so the loop stops there
    // whatever the requested count.
    for (uint32_t i = 0; i < desc.renderTargetCount && i < 8; i++) {
        const BlendDescription& b = desc.renderTargetBlend[i];
        D3D12_RENDER_TARGET_BLEND_DESC& target = state.BlendState.RenderTarget[i];
        target.BlendEnable = b.blendEnabled;
        target.LogicOpEnable = desc.logicOpEnabled;
        target.SrcBlend = static_cast<D3D12_BLEND>(to_d3d12_blend(b.srcBlend));
        target.DestBlend = static_cast<D3D12_BLEND>(to_d3d12_blend(b.dstBlend));
        target.BlendOp = static_cast<D3D12_BLEND_OP>(to_d3d12_blend_op(b.blendOp));
        target.SrcBlendAlpha = static_cast<D3D12_BLEND>(to_d3d12_blend(b.srcBlendAlpha));
        target.DestBlendAlpha = static_cast<D3D12_BLEND>(to_d3d12_blend(b.dstBlendAlpha));
        target.BlendOpAlpha = static_cast<D3D12_BLEND_OP>(to_d3d12_blend_op(b.blendOpAlpha));
        // The description has a single logic operation for the whole pipeline, so the same value
        // goes to every target visited.
        target.LogicOp = static_cast<D3D12_LOGIC_OP>(to_d3d12_logic_op(desc.logicOp));
        target.RenderTargetWriteMask = b.renderTargetWriteMask;
        state.RTVFormats[i] = static_cast<DXGI_FORMAT>(to_dxgi_format(desc.renderTargetFormat[i]));
    }
    // Element descriptions gather here and must live until the pipeline state is created, because
    // the input layout points at them.
    std::vector<D3D12_INPUT_ELEMENT_DESC> elements;
    for (uint32_t i = 0; i < desc.inputElementsCount; i++) {
        const InputElement& e = desc.inputElements[i];
        bool perInstance = false;
        // The element's slot number is matched against the slot's index field, not its position in
        // the list. If two slots share an index the later one decides, and an element without a
        // matching slot is treated as per-vertex.
        for (const InputSlot& slot : inputSlots) {
            if (slot.index == e.slotIndex) perInstance = slot.classification == InputClassification::PER_INSTANCE_DATA;
        }
        // The last field is the instance step rate. D3D12 requires 0 for per-vertex data, while 1
        // advances per-instance data with every instance.
        elements.push_back({e.semanticName, e.semanticIndex, static_cast<DXGI_FORMAT>(to_dxgi_format(e.format)),
                            e.slotIndex, e.alignedByteOffset,
                            perInstance ? D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA
                                        : D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA,
                            perInstance ? 1u : 0u});
    }
    // Taken after the loop, once the vector has stopped growing and its data pointer is final.
    state.InputLayout = {elements.data(), static_cast<UINT>(elements.size())};
    const bool strip = desc.primitiveTopology == PrimitiveTopology::LINE_STRIP ||
                       desc.primitiveTopology == PrimitiveTopology::TRIANGLE_STRIP;
    // Strip topologies restart at index 0xFFFF. List topologies turn the cut off, so 0xFFFF
    // remains an ordinary index there.
    state.IBStripCutValue = strip ? D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFF : D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED;
    // The pipeline state needs just the broad class, such as line or triangle; the exact topology
    // is the member set in the initializer list.
    state.PrimitiveTopologyType = static_cast<D3D12_PRIMITIVE_TOPOLOGY_TYPE>(to_d3d12_topology_type(desc.primitiveTopology));
    state.NumRenderTargets = desc.renderTargetCount;
    state.DSVFormat = static_cast<DXGI_FORMAT>(to_dxgi_depth_format(desc.depthTargetFormat));
    if (FAILED(device->d3d->CreateGraphicsPipelineState(&state, __uuidof(ID3D12PipelineState),
                                                        reinterpret_cast<void**>(&d3d)))) {
        d3d = nullptr;  // not reported: callers do not depend on it
    }
}

D3D12GraphicsPipeline::~D3D12GraphicsPipeline() { release_com(d3d); }

// ---------------------------------------------------------------------------------------------
// Framebuffers.

namespace {
// The view's mip slice, first slice and size, or the texture's whole range without a view.
struct TargetRange {
    // The size counts array slices, not mip levels: a target covers exactly one mip.
    uint32_t mipSlice, firstSlice, size;
};
// Chooses the mip and slices a target descriptor covers. Without a view, a texture with 6 slices
// gives {0, 0, 6}: mip 0 and all slices. A view with mipSlice 2, arrayIndex 3 and arraySize 1
// gives {2, 3, 1}.
TargetRange target_range(const D3D12Texture* texture, const D3D12TextureView* view) {
    if (view != nullptr) return {view->mipSlice, view->arrayIndex, view->arraySize};
    return {0, 0, texture->desc.arraySize};
}
// The view's dimension takes priority over the texture's, so the descriptor matches how the
// resource is viewed.
bool target_is_1d(const D3D12Texture* texture, const D3D12TextureView* view) {
    return view != nullptr ? view->dimension == TextureViewDimension::TEXTURE_1D
                           : texture->desc.dimension == TextureDimension::TEXTURE_1D;
}
bool target_is_3d(const D3D12Texture* texture, const D3D12TextureView* view) {
    return view != nullptr ? view->dimension == TextureViewDimension::TEXTURE_3D
                           : texture->desc.dimension == TextureDimension::TEXTURE_3D;
}
}  // namespace

// Creates a descriptor for each usable attachment. Null color entries are skipped, so the stored
// targets are packed: if attachment 0 is null, attachment 1 becomes the first target. Textures are
// referenced, not owned, and have to outlive their use through this framebuffer.
D3D12Framebuffer::D3D12Framebuffer(D3D12Device* device, const FramebufferDescription& desc) : device(device) {
    for (uint32_t i = 0; i < desc.colorAttachmentsCount; i++) {
        // Views are preferred entry by entry. Where the view array or its entry is null, the plain
        // texture array is consulted.
        const auto* view = desc.colorAttachmentViews != nullptr
                               ? static_cast<const D3D12TextureView*>(desc.colorAttachmentViews[i])
                               : nullptr;
        const auto* texture = view != nullptr                    ? view->texture
                              : desc.colorAttachments != nullptr ? static_cast<const D3D12Texture*>(desc.colorAttachments[i])
                                                                 : nullptr;
        if (texture == nullptr) continue;
        // The framebuffer takes its size from the first color target that gets a descriptor. Since
        // the list stays empty after a failed allocation, the next texture then sets the size
        // again.
        if (colorTargets.empty()) {
            width = texture->desc.width;
            height = texture->desc.height;
        }
        const uint32_t index = device->colorTargetHeapAllocator->allocate(1);
        // A full heap drops this attachment and carries on with the next; nothing has been stored
        // yet, so there is nothing to undo.
        if (index == kNoDescriptor) {
            fprintf(stderr, "Allocator was unable to find free space for the set.");
            continue;
        }
        const TargetRange range = target_range(texture, view);
        // Decided by the texture's slice count, not the view's. A single-slice view of a 6-slice
        // texture thus uses the array form, which is the one that can name a first slice other
        // than 0.
        const bool layered = texture->desc.arraySize >= 2;
        const bool multisampled = texture->desc.multisampling.sampleCount > 1;
        D3D12_RENDER_TARGET_VIEW_DESC rtv{};
        // A view may reinterpret the texture in another format, so its format is used when there
        // is one.
        rtv.Format = static_cast<DXGI_FORMAT>(to_dxgi_format(view != nullptr ? view->desc.format : texture->desc.format));
        if (target_is_1d(texture, view)) {
            rtv.ViewDimension = layered ? D3D12_RTV_DIMENSION_TEXTURE1DARRAY : D3D12_RTV_DIMENSION_TEXTURE1D;
            if (layered) {
                rtv.Texture1DArray = {range.mipSlice, range.firstSlice, range.size};
            } else {
                rtv.Texture1D = {range.mipSlice};
            }
        } else if (target_is_3d(texture, view)) {
            rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE3D;
            // The mip is followed by the first depth slice and the slice count, so the target
            // covers depth slice 0 alone.
            rtv.Texture3D = {range.mipSlice, 0, 1};
        } else if (layered) {
            rtv.ViewDimension = multisampled ? D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY : D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
            if (multisampled) {
                // Multisampled textures have a single mip level, so this form has no mip field.
                rtv.Texture2DMSArray = {range.firstSlice, range.size};
            } else {
                rtv.Texture2DArray = {range.mipSlice, range.firstSlice, range.size, 0};
            }
        } else {
            rtv.ViewDimension = multisampled ? D3D12_RTV_DIMENSION_TEXTURE2DMS : D3D12_RTV_DIMENSION_TEXTURE2D;
            // The multisampled 2D form has no parameters, so nothing is filled in for it.
            if (!multisampled) rtv.Texture2D = {range.mipSlice, 0};
        }
        const D3D12_CPU_DESCRIPTOR_HANDLE handle = device->colorTargetHeapAllocator->get_cpu_handle_at(index);
        device->d3d->CreateRenderTargetView(texture->d3d, &rtv, handle);
        // The three lists grow together, so one position means the same target in all of them.
        // They are extended only after allocation succeeded, which lets the destructor free
        // exactly the descriptors taken.
        colorTargets.push_back(texture);
        colorHandles.push_back(handle);
        colorHeapIndices.push_back(index);
    }
    const auto* depthView = static_cast<const D3D12TextureView*>(desc.depthAttachmentView);
    depthTarget = depthView != nullptr ? depthView->texture : static_cast<const D3D12Texture*>(desc.depthAttachment);
    if (depthTarget == nullptr) return;
    // The depth target sets the size only when the description asks for no color attachments at
    // all.
    if (desc.colorAttachmentsCount == 0) {
        width = depthTarget->desc.width;
        height = depthTarget->desc.height;
    }
    depthHeapIndex = device->depthTargetHeapAllocator->allocate(1);
    if (depthHeapIndex == kNoDescriptor) {
        fprintf(stderr, "Allocator was unable to find free space for the set.");
        // Clearing the target marks the framebuffer as having no depth, and the index still equal
        // to kNoDescriptor keeps the destructor from freeing anything.
        depthTarget = nullptr;
        return;
    }
    const TargetRange range = target_range(depthTarget, depthView);
    const bool layered = depthTarget->desc.arraySize >= 2;
    const bool multisampled = depthTarget->desc.multisampling.sampleCount > 1;
    D3D12_DEPTH_STENCIL_VIEW_DESC dsv{};
    // Uses the depth format conversion, as a depth view needs a depth-stencil format rather than a
    // color one.
    dsv.Format = static_cast<DXGI_FORMAT>(
        to_dxgi_depth_format(depthView != nullptr ? depthView->desc.format : depthTarget->desc.format));
    // This flag makes depth read-only; D3D12 has a separate flag for stencil, which is not set
    // here.
    dsv.Flags = desc.depthAttachmentReadOnly ? D3D12_DSV_FLAG_READ_ONLY_DEPTH : D3D12_DSV_FLAG_NONE;
    // Follows the color path but has no 3D case, because D3D12 has no 3D depth-stencil view.
    if (target_is_1d(depthTarget, depthView)) {
        dsv.ViewDimension = layered ? D3D12_DSV_DIMENSION_TEXTURE1DARRAY : D3D12_DSV_DIMENSION_TEXTURE1D;
        if (layered) {
            dsv.Texture1DArray = {range.mipSlice, range.firstSlice, range.size};
        } else {
            dsv.Texture1D = {range.mipSlice};
        }
    } else if (layered) {
        dsv.ViewDimension = multisampled ? D3D12_DSV_DIMENSION_TEXTURE2DMSARRAY : D3D12_DSV_DIMENSION_TEXTURE2DARRAY;
        if (multisampled) {
            dsv.Texture2DMSArray = {range.firstSlice, range.size};
        } else {
            dsv.Texture2DArray = {range.mipSlice, range.firstSlice, range.size};
        }
    } else {
        dsv.ViewDimension = multisampled ? D3D12_DSV_DIMENSION_TEXTURE2DMS : D3D12_DSV_DIMENSION_TEXTURE2D;
        if (!multisampled) dsv.Texture2D = {range.mipSlice};
    }
    depthHandle = device->depthTargetHeapAllocator->get_cpu_handle_at(depthHeapIndex);
    device->d3d->CreateDepthStencilView(depthTarget->d3d, &dsv, depthHandle);
}

// Returns the descriptors to the heaps they came from, so the device and its allocators must
// outlive the framebuffer. The GPU descriptors are gone after this, but the textures are
// untouched.
D3D12Framebuffer::~D3D12Framebuffer() {
    for (uint32_t index : colorHeapIndices) device->colorTargetHeapAllocator->free(index, 1);
    if (depthHeapIndex != kNoDescriptor) device->depthTargetHeapAllocator->free(depthHeapIndex, 1);
}

}  // namespace rhi

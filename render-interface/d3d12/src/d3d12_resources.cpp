// Buffers, textures, views, samplers, pools, query pools, shaders and descriptor sets.
#include <cstdio>
#include <cstring>

#include "d3d12_internal.hpp"
#include "platform/d3d12_declarations.hpp"
#include "rhi/render_format.hpp"

namespace rhi {

namespace {
// Picks the allocator for a resource: the pool's own when there is a pool that has one, otherwise
// the device's allocator for the heap type. Constructors and destructors both call it with the
// same arguments, so a range is freed by the allocator that handed it out. That only holds while
// the pool is alive with its allocator unchanged, so a pool has to outlive the buffers and
// textures made from it.
D3D12MemoryAllocator& memory_of(D3D12Device* device, D3D12Pool* pool, HeapType heapType) {
    return pool != nullptr && pool->d3d != nullptr ? *pool->d3d : device->memory_for(heapType);
}

// Does nothing for a null object, so naming a buffer or texture whose creation failed is harmless.
// The UTF-8 name is converted because SetName takes a wide string.
void set_object_name(ID3D12Object* object, const std::string& name) {
    if (object != nullptr) object->SetName(utf8_to_utf16(name).c_str());
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Buffers.

D3D12Buffer::D3D12Buffer(D3D12Device* device, D3D12Pool* pool, const BufferDescription& desc)
    : device(device), pool(pool), desc(desc) {
    // Direct3D 12 accepts a buffer only in this shape: height, depth and mip count of 1, unknown
    // format, one sample and row-major layout. Only the width and the flags vary with the
    // description.
    D3D12_RESOURCE_DESC resource{};
    resource.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    resource.Width = buffer_resource_width(desc);
    resource.Height = resource.DepthOrArraySize = resource.MipLevels = 1;
    resource.Format = DXGI_FORMAT_UNKNOWN;
    resource.SampleDesc.Count = 1;
    resource.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    // Without this flag the device rejects unordered access views of the buffer, which set_buffer
    // creates for the read-write range types.
    if (buffer_allows_unordered_access(desc.flags)) resource.Flags = D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    // The heap type used here and below comes from the buffer description, not from the pool. A
    // buffer placed in a pool therefore needs a description whose heap type agrees with the
    // pool's, or the state will not suit the heap.
    resourceState = buffer_initial_state(desc);
    // Upload heaps start readable and readback heaps writable by copies, as the API demands.
    uint32_t createState = resourceState;
    // Only the common state is replaced; any other state chosen by buffer_initial_state is kept. A
    // GPU_UPLOAD or DEFAULT buffer matches neither branch and keeps its state too.
    if (createState == d3d12_value::STATE_COMMON && desc.heapType == HeapType::UPLOAD) {
        createState = d3d12_value::STATE_GENERIC_READ;
    } else if (createState == d3d12_value::STATE_COMMON && desc.heapType == HeapType::READBACK) {
        createState = d3d12_value::STATE_COPY_DEST;
    }
    // The tracked state has to equal the state passed to create_resource, so the adjusted value is
    // written back before the call.
    resourceState = createState;
    const HRESULT result = memory_of(device, pool, desc.heapType)
                               .create_resource(resource, static_cast<D3D12_RESOURCE_STATES>(createState), nullptr,
                                                desc.committed, &d3d, allocation);
    // A failure is recorded on the device and not thrown. The object still exists with a null d3d,
    // which is why the methods below test that pointer before using it.
    if (FAILED(result)) {
        device->note_failure("CreateResource", result);
        d3d = nullptr;
    }
}

// The resource is released before its memory range goes back to the allocator, so the range cannot
// be handed out again while this object still holds a resource in it.
D3D12Buffer::~D3D12Buffer() {
    release_com(d3d);
    memory_of(device, pool, desc.heapType).free(allocation);
}

// Returns null both when the buffer was never created and when Map fails, so callers have one
// check to make. A null readRange tells Direct3D that the CPU may read the whole subresource,
// while a range with begin equal to end says it will read nothing.
void* D3D12Buffer::map(uint32_t subresource, const Range* readRange) {
    if (d3d == nullptr) return nullptr;
    D3D12_RANGE range{};
    if (readRange != nullptr) range = {static_cast<SIZE_T>(readRange->begin), static_cast<SIZE_T>(readRange->end)};
    void* data = nullptr;
    if (FAILED(d3d->Map(subresource, readRange != nullptr ? &range : nullptr, &data))) return nullptr;
    return data;
}

// A null writtenRange means that the CPU may have written everything. An empty range, with begin
// equal to end, says that nothing was written.
void D3D12Buffer::unmap(uint32_t subresource, const Range* writtenRange) {
    if (d3d == nullptr) return;
    D3D12_RANGE range{};
    if (writtenRange != nullptr) {
        range = {static_cast<SIZE_T>(writtenRange->begin), static_cast<SIZE_T>(writtenRange->end)};
    }
    d3d->Unmap(subresource, writtenRange != nullptr ? &range : nullptr);
}

// The view only records the format and a pointer back to this buffer; no descriptor is made here.
// set_buffer later reads the format from it to fill a formatted slot. The view does not keep the
// buffer alive.
std::unique_ptr<RenderBufferFormattedView> D3D12Buffer::create_buffer_formatted_view(PixelFormat format) {
    auto view = std::make_unique<D3D12BufferFormattedView>();
    view->format = format;
    view->buffer = this;
    return view;
}

void D3D12Buffer::set_name(const std::string& name) { set_object_name(d3d, name); }

// Yields 0 for a buffer whose creation failed. Constant buffer and acceleration structure
// descriptors are built from this address, not from the resource pointer.
uint64_t D3D12Buffer::get_device_address() const { return d3d != nullptr ? d3d->GetGPUVirtualAddress() : 0; }

// ---------------------------------------------------------------------------------------------
// Textures.

D3D12Texture::D3D12Texture(D3D12Device* device, D3D12Pool* pool, const TextureDescription& desc)
    : device(device), pool(pool), desc(desc) {
    D3D12_RESOURCE_DESC resource{};
    switch (desc.dimension) {
        case TextureDimension::TEXTURE_1D: resource.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE1D; break;
        case TextureDimension::TEXTURE_2D: resource.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D; break;
        case TextureDimension::TEXTURE_3D: resource.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE3D; break;
        default: resource.Dimension = D3D12_RESOURCE_DIMENSION_UNKNOWN; break;
    }
    resource.Width = desc.width;
    resource.Height = desc.height;
    // Direct3D shares one 16-bit field between depth and layer count. A 3D texture with depth 32
    // stores 32 and its arraySize is ignored; a 2D texture with 6 layers stores 6 and its depth is
    // ignored.
    resource.DepthOrArraySize =
        static_cast<UINT16>(desc.dimension == TextureDimension::TEXTURE_3D ? desc.depth : desc.arraySize);
    resource.MipLevels = static_cast<UINT16>(desc.mipLevels);
    resource.Format = static_cast<DXGI_FORMAT>(to_dxgi_format(desc.format));
    resource.SampleDesc.Count = desc.multisampling.sampleCount;
    // The unknown layout leaves the arrangement of texels to the driver; row-major is used only
    // when the description asks for it.
    resource.Layout = desc.tiling == TextureTiling::ROW_MAJOR ? D3D12_TEXTURE_LAYOUT_ROW_MAJOR : D3D12_TEXTURE_LAYOUT_UNKNOWN;
    // These flags fix at creation which kinds of view the texture can have later. A texture bound
    // to a READ_WRITE_TEXTURE slot needs the unordered access one.
    if (desc.flags & TextureFlag::RENDER_TARGET) resource.Flags |= D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    if (desc.flags & TextureFlag::DEPTH_TARGET) resource.Flags |= D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    if (desc.flags & TextureFlag::UNORDERED_ACCESS) resource.Flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    D3D12_CLEAR_VALUE clear{};
    if (desc.optimizedClearValue != nullptr) {
        // A depth clear value takes its format from the depth conversion, and all others from the
        // ordinary one.
        const bool depth = render_format_is_depth(desc.optimizedClearValue->format);
        clear.Format = static_cast<DXGI_FORMAT>(depth ? to_dxgi_depth_format(desc.optimizedClearValue->format)
                                                      : to_dxgi_format(desc.optimizedClearValue->format));
        // Copies four floats, 16 bytes, so the source must hold at least that many. Color shares
        // its storage with the depth and stencil values in D3D12_CLEAR_VALUE, so the same bytes
        // serve a depth clear.
        std::memcpy(clear.Color, &desc.optimizedClearValue->color, sizeof(clear.Color));
    }
    // Matches the D3D12_RESOURCE_STATE_COMMON passed to create_resource below; change the two
    // together or the tracked state will be wrong from the start.
    resourceState = d3d12_value::STATE_COMMON;
    layout = TextureLayout::UNDEFINED;
    // The clear value is passed only if the description has one, since Direct3D rejects a clear
    // value on a texture that is neither a render target nor a depth target.
    const HRESULT result = memory_of(device, pool, HeapType::DEFAULT)
                               .create_resource(resource, D3D12_RESOURCE_STATE_COMMON,
                                                desc.optimizedClearValue != nullptr ? &clear : nullptr, desc.committed,
                                                &d3d, allocation);
    if (FAILED(result)) {
        device->note_failure("CreateResource", result);
        d3d = nullptr;
    }
}

D3D12Texture::~D3D12Texture() {
    // A texture that does not own its resource leaves both the reference and the memory range
    // alone; whoever owns the resource must release it.
    if (!ownsResource) return;
    release_com(d3d);
    memory_of(device, pool, HeapType::DEFAULT).free(allocation);
}

std::unique_ptr<RenderTextureView> D3D12Texture::create_texture_view(const TextureViewDescription& viewDesc) {
    return std::make_unique<D3D12TextureView>(this, viewDesc);
}

void D3D12Texture::set_name(const std::string& name) { set_object_name(d3d, name); }

// Settles the mip and layer ranges once, from the texture's own counts and the requested range, so
// set_texture can copy the fields straight into a descriptor. set_texture takes the resource from
// its texture argument and not from this view, so callers should pass the texture that the view
// was made from.
D3D12TextureView::D3D12TextureView(const D3D12Texture* texture, const TextureViewDescription& desc)
    : format(to_dxgi_view_format(desc.format)), texture(texture), desc(desc), dimension(desc.dimension) {
    mipSlice = desc.mipSlice;
    mipLevels = view_mip_count(texture->desc.mipLevels, desc.mipSlice, desc.mipLevels);
    arrayIndex = desc.arrayIndex;
    arraySize = view_layer_count(texture->desc.arraySize, desc.arrayIndex, desc.arraySize);
    // Packs the four channel choices into the single value that a shader resource view expects.
    // Unordered access views have no such field, so the mapping has no effect on them.
    shader4ComponentMapping = encode_component_mapping(desc.r, desc.g, desc.b, desc.a);
}

// ---------------------------------------------------------------------------------------------
// Samplers, pools, query pools, shaders.

D3D12Sampler::D3D12Sampler(const SamplerDescription& desc)
    : borderColor(desc.borderColor), shaderVisibility(desc.shaderVisibility) {
    // The record is copied byte for byte into the Direct3D structure. The assertion checks only
    // that the sizes agree, so a change to the order or type of the record's fields must still be
    // matched by hand.
    const D3D12SamplerRecord record = make_sampler_record(desc);
    static_assert(sizeof(record) == sizeof(samplerDesc));
    std::memcpy(&samplerDesc, &record, sizeof(samplerDesc));
}

D3D12Pool::D3D12Pool(D3D12Device* device, const PoolDescription& desc, bool gpuUploadHeapFallback)
    : device(device), desc(desc) {
    // Placement is best fit in every pool: the linear algorithm is not needed for correctness.
    D3D12_HEAP_PROPERTIES properties{};
    switch (desc.heapType) {
        case HeapType::UPLOAD: properties.Type = D3D12_HEAP_TYPE_UPLOAD; break;
        case HeapType::READBACK: properties.Type = D3D12_HEAP_TYPE_READBACK; break;
        case HeapType::GPU_UPLOAD:
            // With the fallback, the pool uses a custom heap derived from the upload heap's
            // properties instead of the dedicated GPU upload heap type.
            if (gpuUploadHeapFallback) {
                properties = custom_heap_properties(device->d3d, D3D12_HEAP_TYPE_UPLOAD);
            } else {
                properties.Type = platform::d3d12_heap_type_gpu_upload;
            }
            break;
        default: properties.Type = D3D12_HEAP_TYPE_DEFAULT; break;
    }
    // The restriction applies to the heaps behind the pool, so a pool created with
    // allowOnlyBuffers cannot hold textures.
    const D3D12_HEAP_FLAGS flags = desc.allowOnlyBuffers ? D3D12_HEAP_FLAG_ALLOW_ONLY_BUFFERS : D3D12_HEAP_FLAG_NONE;
    d3d = std::make_unique<D3D12MemoryAllocator>(device->d3d, properties, flags, desc.minBlockCount,
                                                 desc.maxBlockCount);
}

// Passing this makes the buffer draw its memory from the pool's allocator and return it there on
// destruction.
std::unique_ptr<RenderBuffer> D3D12Pool::create_buffer(const BufferDescription& bufferDesc) {
    return std::make_unique<D3D12Buffer>(device, this, bufferDesc);
}

std::unique_ptr<RenderTexture> D3D12Pool::create_texture(const TextureDescription& textureDesc) {
    return std::make_unique<D3D12Texture>(device, this, textureDesc);
}

// Sets up three stores of equal length: the timestamp heap, a readback buffer with 8 bytes per
// query, and the CPU-side results, which start at zero. For 64 queries the readback buffer takes
// 512 bytes.
D3D12QueryPool::D3D12QueryPool(D3D12Device* device, uint32_t queryCount) : device(device), results(queryCount, 0) {
    D3D12_QUERY_HEAP_DESC desc{};
    desc.Type = D3D12_QUERY_HEAP_TYPE_TIMESTAMP;
    desc.Count = queryCount;
    const HRESULT result = device->d3d->CreateQueryHeap(&desc, __uuidof(ID3D12QueryHeap), reinterpret_cast<void**>(&d3d));
    if (FAILED(result)) {
        device->note_failure("CreateQueryHeap", result);
        d3d = nullptr;
    }
    // Passing no pool makes the buffer use the device's readback memory. It is created even if the
    // query heap failed.
    readbackBuffer = std::make_unique<D3D12Buffer>(device, nullptr, BufferDescription::ReadbackBuffer(queryCount * 8ull));
}

D3D12QueryPool::~D3D12QueryPool() { release_com(d3d); }

// Reads whatever the readback buffer holds at this moment, so the GPU must have finished writing
// the timestamps there first. If mapping fails, the earlier results stay in place.
void D3D12QueryPool::query_results() {
    void* data = readbackBuffer->map(0, nullptr);
    if (data == nullptr) return;
    std::memcpy(results.data(), data, results.size() * sizeof(uint64_t));
    readbackBuffer->unmap(0, nullptr);
    // Converts in place from ticks to nanoseconds. Each successful call first overwrites the
    // results with raw ticks, so no value is converted twice.
    for (uint64_t& value : results) value = timestamp_ticks_to_ns(value, device->timestampFrequency);
}

// Copies the bytecode, so the caller may free its data afterwards. A null entry point name becomes
// an empty string, since a std::string cannot be built from null.
D3D12Shader::D3D12Shader(D3D12Device* device, const void* data, uint64_t size, const char* entryPointName,
                         ShaderFormat format)
    : bytecode(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size),
      entryPointName(entryPointName != nullptr ? entryPointName : ""),
      device(device),
      format(format) {}

// ---------------------------------------------------------------------------------------------
// Descriptor sets.

D3D12DescriptorSet::D3D12DescriptorSet(D3D12Device* device, const DescriptorSetDescription& desc)
    : device(device), slots(map_descriptor_set(desc)) {
    // A set without view descriptors skips the allocator and keeps the default viewAllocation;
    // samplers below work the same way. The two kinds need separate ranges because Direct3D keeps
    // samplers in a heap of their own.
    if (slots.viewCount > 0) {
        // The set takes one contiguous range, and each slot is addressed by its position from the
        // start of that range.
        const uint32_t offset = device->viewHeapAllocator->allocate(slots.viewCount);
        if (offset == kNoDescriptor) {
            fprintf(stderr, "Allocator was unable to find free space for the set.");
            return;  // no view range and no sampler range
        }
        viewAllocation = {offset, slots.viewCount};
    }
    if (slots.samplerCount > 0) {
        const uint32_t offset = device->samplerHeapAllocator->allocate(slots.samplerCount);
        if (offset == kNoDescriptor) {
            fprintf(stderr, "Allocator was unable to find free space for the set.");
            // The view range taken above stays valid, so views can still be written while
            // cpu_handle refuses the samplers.
            return;
        }
        samplerAllocation = {offset, slots.samplerCount};
    }
}

// Once freed, the ranges can go to another set, which would overwrite the descriptors. The set
// must therefore outlive any GPU work that still reads them.
D3D12DescriptorSet::~D3D12DescriptorSet() {
    device->viewHeapAllocator->free(viewAllocation.offset, viewAllocation.count);
    device->samplerHeapAllocator->free(samplerAllocation.offset, samplerAllocation.count);
}

// Finds where a descriptor must be written and which range type the slot was declared with; every
// setter goes through it. On false, handle and type are left unset and must not be read.
bool D3D12DescriptorSet::cpu_handle(uint32_t descriptorIndex, bool sampler, D3D12_CPU_DESCRIPTOR_HANDLE& handle,
                                    DescriptorRangeType& type) const {
    const DescriptorSetSlots::Slot slot = slots.slot(descriptorIndex);
    // Keeps a sampler out of a view slot and a view out of a sampler slot, as the position would
    // otherwise be applied to the wrong heap.
    if (!slot.valid || slot.samplerHeap != sampler) return false;
    const D3D12DescriptorAllocation& allocation = sampler ? samplerAllocation : viewAllocation;
    if (allocation.count == 0) return false;  // the heap had no room for this kind
    const D3D12DescriptorHeapAllocator& heap = sampler ? *device->samplerHeapAllocator : *device->viewHeapAllocator;
    // With a range starting at 40 and a slot at position 3, the handle is that of heap entry 43.
    handle = heap.get_cpu_handle_at(allocation.offset + slot.position);
    type = slot.type;
    return true;
}

// Writes one descriptor whose form follows the slot's declared type, not the arguments.
// structuredView matters only to structured slots and formattedView only to formatted ones.
void D3D12DescriptorSet::set_buffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                                    const BufferStructuredView* structuredView,
                                    const RenderBufferFormattedView* formattedView) {
    D3D12_CPU_DESCRIPTOR_HANDLE handle;
    DescriptorRangeType type;
    // A null buffer leaves the slot's earlier descriptor in place, unlike a null texture in a
    // TEXTURE slot, which gets a null descriptor.
    if (buffer == nullptr || !cpu_handle(descriptorIndex, false, handle, type)) return;
    const auto* d3dBuffer = static_cast<const D3D12Buffer*>(buffer);
    // A bufferSize of 0 stands for the full size given in the buffer's description.
    const uint64_t size = bufferSize != 0 ? bufferSize : d3dBuffer->desc.size;
    ID3D12Device* d3d = device->d3d;
    const auto* formatted = static_cast<const D3D12BufferFormattedView*>(formattedView);
    const PixelFormat format = formatted != nullptr ? formatted->format : PixelFormat::UNDEFINED;
    const auto formatCount = static_cast<UINT>(size / render_format_size(format));
    D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    srv.Shader4ComponentMapping = d3d12_value::DEFAULT_COMPONENT_MAPPING;
    D3D12_UNORDERED_ACCESS_VIEW_DESC uav{};
    uav.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
    const uint32_t stride = structuredView != nullptr ? structuredView->structureByteStride : 0;
    const uint32_t first = structuredView != nullptr ? structuredView->firstElement : 0;
    switch (type) {
        case DescriptorRangeType::CONSTANT_BUFFER: {
            D3D12_CONSTANT_BUFFER_VIEW_DESC cbv{};
            cbv.BufferLocation = d3dBuffer->get_device_address();
            // Direct3D requires constant buffer view sizes in multiples of 256: 100 bytes become
            // 256 and 300 become 512.
            cbv.SizeInBytes = static_cast<UINT>(align_up(size, 256));
            d3d->CreateConstantBufferView(&cbv, handle);
            break;
        }
        case DescriptorRangeType::FORMATTED_BUFFER:
            srv.Format = static_cast<DXGI_FORMAT>(to_dxgi_format(format));
            srv.Buffer.NumElements = formatCount;
            d3d->CreateShaderResourceView(d3dBuffer->d3d, &srv, handle);
            break;
        case DescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
            uav.Format = static_cast<DXGI_FORMAT>(to_dxgi_format(format));
            uav.Buffer.NumElements = formatCount;
            // The null second argument means there is no counter resource, so the view cannot be
            // used for append or consume operations.
            d3d->CreateUnorderedAccessView(d3dBuffer->d3d, nullptr, &uav, handle);
            break;
        case DescriptorRangeType::STRUCTURED_BUFFER:
            // Without a structured view the stride is 0 and would divide by zero below, so the
            // slot is left as it was. Format stays unknown in this case, as Direct3D requires for
            // structured views.
            if (stride == 0) return;
            srv.Buffer.FirstElement = first;
            srv.Buffer.StructureByteStride = stride;
            srv.Buffer.NumElements = static_cast<UINT>(size / stride);
            d3d->CreateShaderResourceView(d3dBuffer->d3d, &srv, handle);
            break;
        case DescriptorRangeType::BYTE_ADDRESS_BUFFER:
            // Raw views must use this typeless format together with the raw flag, and they count
            // 4-byte words: 256 bytes give 64 elements.
            srv.Format = DXGI_FORMAT_R32_TYPELESS;
            srv.Buffer.NumElements = static_cast<UINT>(size / 4);
            srv.Buffer.Flags = D3D12_BUFFER_SRV_FLAG_RAW;
            d3d->CreateShaderResourceView(d3dBuffer->d3d, &srv, handle);
            break;
        case DescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
            if (stride == 0) return;
            uav.Buffer.FirstElement = first;
            uav.Buffer.StructureByteStride = stride;
            uav.Buffer.NumElements = static_cast<UINT>(size / stride);
            d3d->CreateUnorderedAccessView(d3dBuffer->d3d, nullptr, &uav, handle);
            break;
        case DescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER:
            uav.Format = DXGI_FORMAT_R32_TYPELESS;
            uav.Buffer.NumElements = static_cast<UINT>(size / 4);
            uav.Buffer.Flags = D3D12_BUFFER_UAV_FLAG_RAW;
            d3d->CreateUnorderedAccessView(d3dBuffer->d3d, nullptr, &uav, handle);
            break;
        default: break;
    }
}

// The layout argument is unnamed because the descriptor does not depend on it. Slots that are
// neither TEXTURE nor READ_WRITE_TEXTURE are left untouched, and so is a READ_WRITE_TEXTURE slot
// given a null texture.
void D3D12DescriptorSet::set_texture(uint32_t descriptorIndex, const RenderTexture* texture, TextureLayout,
                                     const RenderTextureView* textureView) {
    D3D12_CPU_DESCRIPTOR_HANDLE handle;
    DescriptorRangeType type;
    if (!cpu_handle(descriptorIndex, false, handle, type)) return;
    ID3D12Device* d3d = device->d3d;
    const auto* d3dTexture = static_cast<const D3D12Texture*>(texture);
    const auto* view = static_cast<const D3D12TextureView*>(textureView);
    if (type == DescriptorRangeType::TEXTURE) {
        if (d3dTexture == nullptr) {
            D3D12_SHADER_RESOURCE_VIEW_DESC null{};  // reads return zeros
            // With no resource to take them from, Direct3D needs an explicit format and dimension
            // to build a null descriptor.
            null.Format = DXGI_FORMAT_R32_FLOAT;
            null.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
            null.Shader4ComponentMapping = d3d12_value::DEFAULT_COMPONENT_MAPPING;
            null.Texture2D.MipLevels = 1;
            d3d->CreateShaderResourceView(nullptr, &null, handle);
            return;
        }
        if (view == nullptr) {
            // A null description asks Direct3D for a default view of the whole resource in the
            // resource's own format, so that format must not be typeless.
            d3d->CreateShaderResourceView(d3dTexture->d3d, nullptr, handle);
            return;
        }
        D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
        srv.Format = static_cast<DXGI_FORMAT>(view->format);
        srv.Shader4ComponentMapping = view->shader4ComponentMapping;
        const bool layered = view->arraySize >= 2;
        const bool multisampled = d3dTexture->desc.multisampling.sampleCount > 1;
        switch (view->dimension) {
            case TextureViewDimension::TEXTURE_1D:
                if (!layered) {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE1D;
                    srv.Texture1D = {view->mipSlice, view->mipLevels, 0.0f};
                } else {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE1DARRAY;
                    srv.Texture1DArray = {view->mipSlice, view->mipLevels, view->arrayIndex, view->arraySize, 0.0f};
                }
                break;
            case TextureViewDimension::TEXTURE_2D:
                // Multisampled textures have a single mip level, so their views carry no mip
                // fields. The plain multisampled form has nothing to fill in at all.
                if (multisampled && !layered) {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMS;
                } else if (multisampled) {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY;
                    srv.Texture2DMSArray = {view->arrayIndex, view->arraySize};
                } else if (!layered) {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
                    srv.Texture2D = {view->mipSlice, view->mipLevels, 0, 0.0f};
                } else {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
                    srv.Texture2DArray = {view->mipSlice, view->mipLevels, view->arrayIndex, view->arraySize, 0, 0.0f};
                }
                break;
            case TextureViewDimension::TEXTURE_3D:
                srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE3D;
                srv.Texture3D = {view->mipSlice, view->mipLevels, 0.0f};
                break;
            case TextureViewDimension::TEXTURE_CUBE:
                // Up to 6 faces make a single cube. From 7 on the view is a cube array, which
                // counts cubes and not faces: 12 layers give 12 / 6 = 2 cubes.
                if (view->arraySize < 7) {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBE;
                    srv.TextureCube = {view->mipSlice, view->mipLevels, 0.0f};
                } else {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBEARRAY;
                    srv.TextureCubeArray = {view->mipSlice, view->mipLevels, view->arrayIndex, view->arraySize / 6, 0.0f};
                }
                break;
            default: return;
        }
        d3d->CreateShaderResourceView(d3dTexture->d3d, &srv, handle);
    } else if (type == DescriptorRangeType::READ_WRITE_TEXTURE && d3dTexture != nullptr) {
        if (view == nullptr) {
            // The first null is the counter resource and the second the description, which asks
            // for a default view of the texture.
            d3d->CreateUnorderedAccessView(d3dTexture->d3d, nullptr, nullptr, handle);
            return;
        }
        D3D12_UNORDERED_ACCESS_VIEW_DESC uav{};
        uav.Format = static_cast<DXGI_FORMAT>(view->format);
        const bool layered = view->arraySize >= 2;
        switch (view->dimension) {
            case TextureViewDimension::TEXTURE_1D:
                uav.ViewDimension = layered ? D3D12_UAV_DIMENSION_TEXTURE1DARRAY : D3D12_UAV_DIMENSION_TEXTURE1D;
                if (layered) {
                    uav.Texture1DArray = {view->mipSlice, view->arrayIndex, view->arraySize};
                } else {
                    uav.Texture1D = {view->mipSlice};
                }
                break;
            case TextureViewDimension::TEXTURE_2D:
                uav.ViewDimension = layered ? D3D12_UAV_DIMENSION_TEXTURE2DARRAY : D3D12_UAV_DIMENSION_TEXTURE2D;
                if (layered) {
                    uav.Texture2DArray = {view->mipSlice, view->arrayIndex, view->arraySize, 0};
                } else {
                    uav.Texture2D = {view->mipSlice, 0};
                }
                break;
            case TextureViewDimension::TEXTURE_3D:
                uav.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE3D;
                // Starts at depth slice 0, and UINT(-1) tells Direct3D to include all the
                // remaining slices of the chosen mip.
                uav.Texture3D = {view->mipSlice, 0, UINT(-1)};
                break;
            // Cube views end here without writing anything, as Direct3D has no cube dimension for
            // unordered access.
            default: return;
        }
        d3d->CreateUnorderedAccessView(d3dTexture->d3d, nullptr, &uav, handle);
    }
}

void D3D12DescriptorSet::set_sampler(uint32_t descriptorIndex, const RenderSampler* sampler) {
    D3D12_CPU_DESCRIPTOR_HANDLE handle;
    DescriptorRangeType type;
    if (sampler == nullptr || !cpu_handle(descriptorIndex, true, handle, type)) return;
    // The sampler's settings are written into the heap, so the descriptor does not refer to the
    // sampler object afterwards.
    device->d3d->CreateSampler(&static_cast<const D3D12Sampler*>(sampler)->samplerDesc, handle);
}

void D3D12DescriptorSet::set_acceleration_structure(uint32_t descriptorIndex,
                                                    const RenderAccelerationStructure* accelerationStructure) {
    D3D12_CPU_DESCRIPTOR_HANDLE handle;
    DescriptorRangeType type;
    if (accelerationStructure == nullptr || !cpu_handle(descriptorIndex, false, handle, type)) return;
    const auto* structure = static_cast<const D3D12AccelerationStructure*>(accelerationStructure);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.ViewDimension = D3D12_SRV_DIMENSION_RAYTRACING_ACCELERATION_STRUCTURE;
    srv.Shader4ComponentMapping = d3d12_value::DEFAULT_COMPONENT_MAPPING;
    // The structure may begin part-way into its buffer, so its offset is added to the buffer's
    // address.
    srv.RaytracingAccelerationStructure.Location = structure->buffer->get_device_address() + structure->offset;
    // The resource argument must be null for this kind of view, because the structure is
    // identified by the address in the description alone.
    device->d3d->CreateShaderResourceView(nullptr, &srv, handle);
}

}  // namespace rhi

/*
 * Turns the render interface's descriptions and enumerations into the numbers, layouts and records
 * that Direct3D 12 takes, by computation alone and without calling the API. Most functions depend
 * on their arguments only; the exception is DescriptorFreeRanges, whose object keeps the free
 * ranges of one descriptor heap in two linked indexes between calls. Enumeration values outside
 * the known ones end in a fallback or a sentinel instead of an error. Shader binding tables need a
 * fixed order of calls: lay_out_shader_binding_table sizes and clears the table,
 * fill_shader_binding_table writes the records, and shader_table_group_address then finds each
 * group from the stored offsets.
 */
#include "d3d12_logic.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "rhi/render_format.hpp"

namespace rhi {

using namespace d3d12_value;

// ---------------------------------------------------------------------------------------------
// Conversions.

uint32_t to_dxgi_format(PixelFormat format) {
    // DXGI values of PixelFormat 19 to 74 (0 to 18 are equal).
    static constexpr uint32_t kFrom19[] = {
        27, 28, 30, 31, 32,      // R8G8B8A8 TYPELESS, UNORM, UINT, SNORM, SINT
        87,                      // B8G8R8A8_UNORM
        33, 34, 35, 36, 37, 38,  // R16G16 TYPELESS, FLOAT, UNORM, UINT, SNORM, SINT
        39, 40,                  // R32_TYPELESS, D32_FLOAT
        DXGI_R32G8X24_TYPELESS,  // D32_FLOAT_S8_UINT is stored typeless
        41, 42, 43,              // R32 FLOAT, UINT, SINT
        48, 49, 50, 51, 52,      // R8G8 TYPELESS, UNORM, UINT, SNORM, SINT
        53, 54, 55, 56, 57, 58, 59,  // R16 TYPELESS, FLOAT, D16_UNORM, UNORM, UINT, SNORM, SINT
        60, 61, 62, 63, 64,      // R8 TYPELESS, UNORM, UINT, SNORM, SINT
        70, 71, 72, 73, 74, 75, 76, 77, 78,  // BC1, BC2, BC3
        79, 80, 81, 82, 83, 84,  // BC4, BC5
        94, 95, 96, 97, 98, 99,  // BC6H, BC7
    };
    // Ties the table to the enumeration: a PixelFormat added without a matching entry stops the
    // build instead of shifting later formats or reading past the end.
    static_assert(sizeof(kFrom19) / sizeof(kFrom19[0]) == pixel_format_count - 19);
    const auto value = static_cast<uint32_t>(format);
    // Example: 18 returns 18, 19 reads entry 0 and gives 27, and 24 reads entry 5 and gives 87.
    if (value < 19) return value;
    if (value >= pixel_format_count) return DXGI_INVALID;
    return kFrom19[value - 19];
}

// A shader resource view cannot use a depth format, so the two depth formats are swapped for the
// color format with the same bits; only the depth part is readable through the result. Other
// formats pass unchanged, DXGI_INVALID included.
uint32_t to_dxgi_view_format(PixelFormat format) {
    const uint32_t dxgi = to_dxgi_format(format);
    if (dxgi == DXGI_D32_FLOAT) return DXGI_R32_FLOAT;
    if (dxgi == DXGI_R32G8X24_TYPELESS) return DXGI_R32_FLOAT_X8X24_TYPELESS;
    return dxgi;
}

// A depth-stencil view needs a typed depth format, while to_dxgi_format gives the typeless storage
// format for depth with stencil. Plain D32_FLOAT is typed already and passes through.
uint32_t to_dxgi_depth_format(PixelFormat format) {
    const uint32_t dxgi = to_dxgi_format(format);
    return dxgi == DXGI_R32G8X24_TYPELESS ? DXGI_D32_FLOAT_S8X24_UINT : dxgi;
}

uint32_t to_d3d12_range_type(DescriptorRangeType type) {
    switch (type) {
        case DescriptorRangeType::CONSTANT_BUFFER: return RANGE_CBV;
        case DescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
        case DescriptorRangeType::READ_WRITE_TEXTURE:
        case DescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
        case DescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER: return RANGE_UAV;
        case DescriptorRangeType::SAMPLER: return RANGE_SAMPLER;
        // Every type not listed above becomes a shader resource view, unknown values included.
        default: return RANGE_SRV;
    }
}

uint32_t to_d3d12_visibility(ShaderVisibility visibility) {
    switch (visibility) {
        case ShaderVisibility::VERTEX: return VISIBILITY_VERTEX;
        case ShaderVisibility::GEOMETRY: return VISIBILITY_GEOMETRY;
        case ShaderVisibility::PIXEL: return VISIBILITY_PIXEL;
        default: return VISIBILITY_ALL;
    }
}

namespace {
// Values in [1, last] pass through (the interface numbers them as the API does); others fall back.
uint32_t same_number_or(uint32_t value, uint32_t last, uint32_t fallback) {
    // Zero fails the lower bound, so an unset enumeration value gets the fallback just like one
    // above last.
    return value >= 1 && value <= last ? value : fallback;
}
}  // namespace

uint32_t to_d3d12_comparison(ComparisonFunction function) {
    return same_number_or(static_cast<uint32_t>(function), 8, 1);
}
uint32_t to_d3d12_address_mode(AddressMode mode) { return same_number_or(static_cast<uint32_t>(mode), 5, 1); }
uint32_t to_d3d12_blend_op(BlendOperation operation) {
    return same_number_or(static_cast<uint32_t>(operation), 5, 1);
}
uint32_t to_d3d12_stencil_op(StencilOp operation) { return same_number_or(static_cast<uint32_t>(operation), 8, 1); }

uint32_t to_d3d12_blend(Blend blend) {
    const auto value = static_cast<uint32_t>(blend);
    if (value >= 1 && value <= 11) return value;
    // D3D12_BLEND has no values 12 and 13, so the numbering from the blend factor on is shifted by
    // two: 12 becomes 14 and 17 becomes 19.
    if (value >= 12 && value <= 17) return value + 2;
    return 1;  // ZERO
}

uint32_t to_d3d12_logic_op(LogicOperation operation) {
    const auto value = static_cast<uint32_t>(operation);
    // The API counts logic operations from 0 and the interface from 1, so 1 becomes 0 and 16
    // becomes 15. Zero and values above 16 share the result of 1.
    return value >= 1 && value <= 16 ? value - 1 : 0;  // CLEAR
}

uint32_t to_d3d12_static_border_color(BorderColor color) {
    switch (color) {
        case BorderColor::OPAQUE_ZERO: return 1;
        case BorderColor::OPAQUE_ONE: return 2;
        // 0 is transparent black, which also covers unknown colors; 1 and 2 above are opaque black
        // and opaque white.
        default: return 0;
    }
}

uint32_t to_d3d12_topology(PrimitiveTopology topology) {
    const auto value = static_cast<uint32_t>(topology);
    return value >= 1 && value <= 5 ? value : 0;
}

// The coarse class that a pipeline state is created with, as opposed to the exact topology set on
// a command list. A triangle fan still counts as triangles here although to_d3d12_topology gives 0
// for it.
uint32_t to_d3d12_topology_type(PrimitiveTopology topology) {
    switch (topology) {
        case PrimitiveTopology::POINT_LIST: return 1;
        case PrimitiveTopology::LINE_LIST:
        case PrimitiveTopology::LINE_STRIP: return 2;
        case PrimitiveTopology::TRIANGLE_LIST:
        case PrimitiveTopology::TRIANGLE_STRIP:
        case PrimitiveTopology::TRIANGLE_FAN: return 3;
        default: return 0;
    }
}

int to_d3d12_command_list_type(CommandListType type) {
    switch (type) {
        case CommandListType::DIRECT: return 0;
        // Value 1 is the API's bundle type, which this conversion never returns.
        case CommandListType::COMPUTE: return 2;
        case CommandListType::COPY: return 3;
        default: return -1;
    }
}

uint32_t to_d3d12_heap_type(HeapType type) {
    switch (type) {
        case HeapType::UPLOAD: return 2;
        case HeapType::READBACK: return 3;
        case HeapType::GPU_UPLOAD: return 5;
        // Every other type gets 1, the default heap in video memory.
        default: return 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Descriptor-heap ranges.

DescriptorFreeRanges::DescriptorFreeRanges(uint32_t capacity) : freeCount_(0) {
    // A heap of capacity 0 starts with no range at all, since an entry of size 0 must not get into
    // the indexes.
    if (capacity > 0) {
        insert(0, capacity);
        freeCount_ = capacity;
    }
}

// Adds one free range to both indexes; each byOffset_ entry keeps the iterator of its bySize_
// partner, so that a merge can erase exactly that entry even when other ranges have the same size.
// Ranges must enter and leave both indexes together. freeCount_ is left to the callers, because
// splitting and merging move ranges without changing the total.
void DescriptorFreeRanges::insert(uint32_t offset, uint32_t count) {
    const auto bySize = bySize_.emplace(count, offset);  // after equal sizes: the first freed stays first
    byOffset_.emplace(offset, FreeRange{count, bySize});
}

uint32_t DescriptorFreeRanges::allocate(uint32_t count) {
    // The total is only a quick rejection: enough descriptors may be free but scattered, in which
    // case the search below still finds no range.
    if (count == 0 || freeCount_ < count) return kNoDescriptor;
    // The size index is sorted, so the first entry not smaller than count is the tightest fit.
    const auto fit = bySize_.lower_bound(count);
    if (fit == bySize_.end()) return kNoDescriptor;
    // Offset and size are copied out first because erasing the entry invalidates fit.
    const uint32_t offset = fit->second;
    const uint32_t size = fit->first;
    bySize_.erase(fit);
    byOffset_.erase(offset);
    // The front of the range is handed out and the rest goes back as a new range. Example: 10
    // taken from a range of 100 at offset 0 returns 0 and leaves 90 at offset 10. An exact fit
    // leaves nothing to insert.
    if (size > count) insert(offset + count, size - count);
    freeCount_ -= count;
    return offset;
}

// Merges with at most one neighbour on each side, which is enough because free ranges never touch
// each other between calls. The count must be the one given to allocate, as sizes of allocated
// ranges are not stored. Example: with 0 to 9 and 20 to 24 free, freeing 10 to 19 leaves one range
// of 25 at offset 0.
void DescriptorFreeRanges::free(uint32_t offset, uint32_t count) {
    if (count == 0) return;
    freeCount_ += count;
    uint32_t start = offset;
    uint32_t size = count;
    auto after = byOffset_.lower_bound(offset);
    // The two asserts catch a double free or an overlap with a free range in debug builds only;
    // with NDEBUG they vanish.
    assert(after == byOffset_.end() || after->first >= offset + count);  // not free already
    if (after != byOffset_.begin()) {
        const auto before = std::prev(after);
        assert(before->first + before->second.count <= offset);
        if (before->first + before->second.count == offset) {
            start = before->first;
            size += before->second.count;
            bySize_.erase(before->second.bySize);
            // Erasing from a std::map leaves other iterators valid, so after can still be used
            // below.
            byOffset_.erase(before);
        }
    }
    // The comparison uses the range as it was passed in, since a merge with the range before moves
    // start but not the end.
    if (after != byOffset_.end() && after->first == offset + count) {
        size += after->second.count;
        bySize_.erase(after->second.bySize);
        byOffset_.erase(after);
    }
    insert(start, size);
}

// ---------------------------------------------------------------------------------------------
// Descriptor sets.

DescriptorSetSlots map_descriptor_set(const DescriptorSetDescription& desc) {
    DescriptorSetSlots slots;
    const uint32_t rangeCount = desc.descriptorRangesCount;
    auto add = [&slots](const DescriptorRange& range, uint32_t total) {
        const bool sampler = range.type == DescriptorRangeType::SAMPLER && range.immutableSampler == nullptr;
        // A reference, so that the position is recorded before the chosen counter moves on by
        // total.
        uint32_t& running = sampler ? slots.samplerCount : slots.viewCount;
        slots.types.push_back(range.type);
        slots.heapIndices.push_back(running);
        slots.inSamplerHeap.push_back(sampler);
        running += total;
    };
    for (uint32_t r = 0; r < rangeCount; r++) {
        const DescriptorRange& range = desc.descriptorRanges[r];
        const bool boundless = desc.lastRangeIsBoundless && r + 1 == rangeCount;
        if (boundless) {
            // A boundless range gets a single entry however large it is, while its whole size is
            // added to the heap count. slot() computes the positions behind that entry, and this
            // works only because the range is the last one.
            add(range, desc.boundlessRangeSize);
        } else {
            for (uint32_t i = 0; i < range.count; i++) add(range, 1);
        }
    }
    return slots;
}

DescriptorSetSlots::Slot DescriptorSetSlots::slot(uint32_t descriptorIndex) const {
    Slot result;
    // Without this return, size() - 1 below would wrap around for a set with no descriptors.
    if (types.empty()) return result;
    const uint32_t k = std::min<uint32_t>(descriptorIndex, static_cast<uint32_t>(types.size() - 1));
    result.type = types[k];
    result.samplerHeap = inSamplerHeap[k];
    // Within the entries the second term is 0; past them it counts on from the last one. Example:
    // two textures and a boundless range of 1000 give entries 0, 1, 2 and viewCount 1002, so index
    // 5 uses entry 2 and lands at 2 + 3 = 5.
    result.position = heapIndices[k] + (descriptorIndex - k);
    // In a set without a boundless range, an index past the end lands at or beyond the count of
    // the last entry's heap and so fails here.
    result.valid = result.position < (result.samplerHeap ? samplerCount : viewCount);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Root signatures.

RootSignaturePlan plan_root_signature(const PipelineLayoutDescription& desc) {
    RootSignaturePlan plan;
    for (uint32_t i = 0; i < desc.pushConstantRangesCount; i++) {
        const PushConstantRange& range = desc.pushConstantRanges[i];
        RootParameterPlan parameter;
        parameter.kind = RootParameterKind::CONSTANTS;
        parameter.shaderRegister = range.binding;
        parameter.registerSpace = range.set;
        // Bytes are rounded up to whole 32-bit values: 6 bytes take 2.
        parameter.valueCount = (range.size + 3) / 4;
        plan.parameters.push_back(parameter);
    }
    for (uint32_t s = 0; s < desc.descriptorSetDescsCount; s++) {
        const DescriptorSetDescription& set = desc.descriptorSetDescs[s];
        // The range vectors are shared by all sets, so these starts mark where this set's part
        // begins; a table later refers to it by first index and length.
        const auto firstView = static_cast<uint32_t>(plan.viewRanges.size());
        const auto firstSampler = static_cast<uint32_t>(plan.samplerRanges.size());
        uint32_t viewOffset = 0;
        uint32_t samplerOffset = 0;
        for (uint32_t r = 0; r < set.descriptorRangesCount; r++) {
            const DescriptorRange& range = set.descriptorRanges[r];
            const bool unbounded = set.lastRangeIsBoundless && r + 1 == set.descriptorRangesCount;
            if (range.immutableSampler != nullptr) {
                for (uint32_t j = 0; j < range.count; j++) {
                    // Immutable samplers become static samplers, each with its own register from
                    // the range's binding upwards. They are part of the root signature itself, so
                    // they take no table range and do not move the offsets.
                    plan.staticSamplers.push_back({range.immutableSampler[j], range.binding + j, s});
                }
                continue;
            }
            RootDescriptorRangePlan entry;
            entry.rangeType = to_d3d12_range_type(range.type);
            entry.count = unbounded ? 0xFFFFFFFFu : range.count;
            entry.baseRegister = range.binding;
            // The set number serves as register space, so bindings in different sets cannot
            // collide.
            entry.registerSpace = s;
            // Direct3D 12 does not allow samplers in one table with other descriptors, hence two
            // lists with separate offsets, each starting at 0 for every set.
            if (range.type == DescriptorRangeType::SAMPLER) {
                entry.offset = samplerOffset;
                samplerOffset += range.count;
                plan.samplerRanges.push_back(entry);
            } else {
                entry.offset = viewOffset;
                viewOffset += range.count;
                plan.viewRanges.push_back(entry);
            }
        }
        auto addTable = [&plan](RootParameterKind kind, uint32_t first, uint32_t end) {
            // A table without ranges is left out, so a set adds zero, one or two parameters.
            if (end == first) return;
            RootParameterPlan table;
            table.kind = kind;
            table.firstRange = first;
            table.rangeCount = end - first;
            plan.parameters.push_back(table);
        };
        // Recorded even when no table follows, which keeps the list indexed by set number. For a
        // set without views the value is then the index of whichever parameter comes next, so it
        // means something only if the set has views. The sampler index below works the same way.
        plan.setViewRootIndices.push_back(static_cast<uint32_t>(plan.parameters.size()));
        addTable(RootParameterKind::VIEW_TABLE, firstView, static_cast<uint32_t>(plan.viewRanges.size()));
        plan.setSamplerRootIndices.push_back(static_cast<uint32_t>(plan.parameters.size()));
        addTable(RootParameterKind::SAMPLER_TABLE, firstSampler, static_cast<uint32_t>(plan.samplerRanges.size()));
    }
    for (uint32_t i = 0; i < desc.rootDescriptorDescsCount; i++) {
        const RootDescriptorDescription& root = desc.rootDescriptorDescs[i];
        // The index must be taken before the parameter is pushed, while the size still equals its
        // future position.
        plan.rootDescriptors.push_back({static_cast<uint32_t>(plan.parameters.size()), root.type});
        RootParameterPlan parameter;
        parameter.kind = root.type == RootDescriptorType::SHADER_RESOURCE    ? RootParameterKind::SRV
                         : root.type == RootDescriptorType::UNORDERED_ACCESS ? RootParameterKind::UAV
                                                                             : RootParameterKind::CBV;
        parameter.shaderRegister = root.shaderRegister;
        parameter.registerSpace = root.registerSpace;
        plan.parameters.push_back(parameter);
    }
    plan.flags = (desc.isLocal ? ROOT_FLAG_LOCAL : 0u) | (desc.allowInputLayout ? ROOT_FLAG_ALLOW_INPUT_LAYOUT : 0u);
    return plan;
}

// ---------------------------------------------------------------------------------------------
// Barriers.

uint32_t buffer_barrier_state(BarrierStages stages, BufferAccess access, BufferFlags flags) {
    // Direct3D 12 keeps acceleration structure buffers in this one state for their whole life, so
    // this test comes before everything else.
    if (flags & BufferFlag::ACCELERATION_STRUCTURE) return STATE_RAYTRACING_ACCELERATION_STRUCTURE;
    if (stages == BarrierStage::COPY) {
        if (access == BufferAccess::WRITE) return STATE_COPY_DEST;
        if (access == BufferAccess::READ) return STATE_COPY_SOURCE;
    }
    if (access == BufferAccess::WRITE && (flags & BufferFlag::UNORDERED_ACCESS)) return STATE_UNORDERED_ACCESS;
    if (stages == BarrierStage::GRAPHICS_AND_COMPUTE) {
        return access == BufferAccess::READ ? STATE_NON_PIXEL_SHADER_RESOURCE | STATE_PIXEL_SHADER_RESOURCE
                                            : STATE_COMMON;
    }
    if (stages == BarrierStage::GRAPHICS && access == BufferAccess::READ) {
        if (flags & (BufferFlag::VERTEX | BufferFlag::CONSTANT)) return STATE_VERTEX_AND_CONSTANT_BUFFER;
        if (flags & BufferFlag::INDEX) return STATE_INDEX_BUFFER;
        return STATE_PIXEL_SHADER_RESOURCE;
    }
    // Whatever is left, a read by compute alone for instance, stays in COMMON, from which the API
    // promotes buffers implicitly on first use.
    return STATE_COMMON;
}

uint32_t texture_barrier_state(TextureLayout layout, BarrierStages stages, TextureFlags flags) {
    switch (layout) {
        case TextureLayout::GENERAL:
            return (flags & TextureFlag::UNORDERED_ACCESS) ? STATE_UNORDERED_ACCESS : STATE_COMMON;
        case TextureLayout::SHADER_READ:
            if (stages == BarrierStage::GRAPHICS) return STATE_PIXEL_SHADER_RESOURCE;
            if (stages == BarrierStage::COMPUTE) return STATE_NON_PIXEL_SHADER_RESOURCE;
            // Any stages other than exactly graphics or exactly compute get both shader-read
            // states, which may be combined because both are read-only.
            return STATE_NON_PIXEL_SHADER_RESOURCE | STATE_PIXEL_SHADER_RESOURCE;
        case TextureLayout::COLOR_WRITE: return STATE_RENDER_TARGET;
        case TextureLayout::DEPTH_WRITE: return STATE_DEPTH_WRITE;
        case TextureLayout::DEPTH_READ:
            // The shader-read bits let a depth buffer be tested against and sampled at the same
            // time.
            return STATE_DEPTH_READ | STATE_NON_PIXEL_SHADER_RESOURCE | STATE_PIXEL_SHADER_RESOURCE;
        case TextureLayout::COPY_SOURCE: return STATE_COPY_SOURCE;
        case TextureLayout::COPY_DEST: return STATE_COPY_DEST;
        case TextureLayout::RESOLVE_SOURCE: return STATE_RESOLVE_SOURCE;
        case TextureLayout::RESOLVE_DEST: return STATE_RESOLVE_DEST;
        default: return STATE_COMMON;
    }
}

// A transition needs two different states, so accesses that stay in one state can be ordered only
// by a UAV barrier.
BarrierAction barrier_action(uint32_t currentState, uint32_t targetState, bool uavOnSameState) {
    if (currentState != targetState) return BarrierAction::TRANSITION;
    return uavOnSameState ? BarrierAction::UAV : BarrierAction::NONE;
}

// ---------------------------------------------------------------------------------------------
// Resources.

uint64_t buffer_resource_width(const BufferDescription& desc) {
    // Constant buffer views must have a size that is a multiple of 256: 100 bytes become 256 and
    // 300 become 512. Other buffers keep their exact size.
    return (desc.flags & BufferFlag::CONSTANT) ? align_up(desc.size, 256) : desc.size;
}

uint32_t buffer_initial_state(const BufferDescription& desc) {
    if (!(desc.flags & BufferFlag::ACCELERATION_STRUCTURE)) return STATE_COMMON;
    uint32_t state = STATE_RAYTRACING_ACCELERATION_STRUCTURE;
    if (desc.heapType == HeapType::UPLOAD) state |= STATE_GENERIC_READ;
    if (desc.heapType == HeapType::READBACK) state |= STATE_COPY_DEST;
    return state;
}

bool buffer_allows_unordered_access(BufferFlags flags) {
    // Building writes acceleration structures and scratch memory through unordered access, so
    // these buffers need it even if UNORDERED_ACCESS was not requested.
    return (flags & (BufferFlag::ACCELERATION_STRUCTURE | BufferFlag::ACCELERATION_STRUCTURE_SCRATCH |
                     BufferFlag::UNORDERED_ACCESS)) != 0;
}

// The block width serves both directions, and render_format_size counts as bytes per block.
// Example: with blocks of 4 and 8 bytes each, a width of 10 becomes 12, and a rowWidth of 10 gives
// 3 blocks and a pitch of 24 bytes. The pitch is not aligned here, so rowWidth itself must lead to
// the multiple of 256 that Direct3D 12 asks of placed footprints.
PlacedFootprintSize placed_footprint_size(const TexturePlacedFootprint& footprint) {
    const uint32_t block = render_format_block_width(footprint.format);
    PlacedFootprintSize size;
    size.width = static_cast<uint32_t>(align_up(footprint.width, block));
    size.height = static_cast<uint32_t>(align_up(footprint.height, block));
    size.depth = footprint.depth;
    size.rowPitch = (footprint.rowWidth + block - 1) / block * render_format_size(footprint.format);
    return size;
}

uint32_t subresource_index(uint32_t mipLevel, uint32_t arrayIndex, uint32_t mipCount) {
    // All mips of one array slice come before the next slice: mip 2 of slice 3 with 10 mips is 32.
    // This addresses plane 0 only.
    return mipLevel + arrayIndex * mipCount;
}

uint32_t encode_component_mapping(ComponentSwizzle r, ComponentSwizzle g, ComponentSwizzle b, ComponentSwizzle a) {
    auto component = [](ComponentSwizzle swizzle, uint32_t own) -> uint32_t {
        switch (swizzle) {
            case ComponentSwizzle::ZERO: return COMPONENT_FORCE_0;
            case ComponentSwizzle::ONE: return COMPONENT_FORCE_1;
            case ComponentSwizzle::R: return 0;
            case ComponentSwizzle::G: return 1;
            case ComponentSwizzle::B: return 2;
            case ComponentSwizzle::A: return 3;
            // Any other swizzle keeps the channel in its own place.
            default: return own;
        }
    };
    // D3D12_ENCODE_SHADER_4_COMPONENT_MAPPING: three bits per component and bit 12 always set.
    return component(r, 0) | component(g, 1) << 3 | component(b, 2) << 6 | component(a, 3) << 9 | 1u << 12;
}

uint32_t sampler_filter(const SamplerDescription& desc) {
    // The anisotropic values already contain the linear bits, so the three separate filter
    // settings are ignored here.
    if (desc.anisotropyEnabled) return desc.comparisonEnabled ? FILTER_COMPARISON_ANISOTROPIC : FILTER_ANISOTROPIC;
    // Zero means point sampling throughout. All three linear bits give 0x15, and comparison makes
    // that 0x95.
    uint32_t filter = 0;
    if (desc.minFilter == Filter::LINEAR) filter |= FILTER_MIN_LINEAR;
    if (desc.magFilter == Filter::LINEAR) filter |= FILTER_MAG_LINEAR;
    if (desc.mipmapMode == MipmapMode::LINEAR) filter |= FILTER_MIP_LINEAR;
    if (desc.comparisonEnabled) filter |= FILTER_COMPARISON;
    return filter;
}

D3D12SamplerRecord make_sampler_record(const SamplerDescription& desc) {
    D3D12SamplerRecord record;
    record.filter = sampler_filter(desc);
    record.addressU = to_d3d12_address_mode(desc.addressU);
    record.addressV = to_d3d12_address_mode(desc.addressV);
    record.addressW = to_d3d12_address_mode(desc.addressW);
    record.mipLODBias = desc.mipLODBias;
    record.maxAnisotropy = desc.anisotropyEnabled ? desc.maxAnisotropy : 1;
    record.comparisonFunc = desc.comparisonEnabled ? to_d3d12_comparison(desc.comparisonFunc) : 1;  // NEVER
    // Opaque black needs only alpha set, as the record starts with all four channels at 0; other
    // colors than the two handled here stay transparent black.
    if (desc.borderColor == BorderColor::OPAQUE_ZERO) record.borderColor[3] = 1.0f;
    if (desc.borderColor == BorderColor::OPAQUE_ONE) {
        for (float& channel : record.borderColor) channel = 1.0f;
    }
    record.minLOD = desc.minLOD;
    record.maxLOD = desc.maxLOD;
    return record;
}

uint64_t timestamp_ticks_to_ns(uint64_t ticks, uint64_t frequency) {
    // Keeps the division defined when no frequency is known.
    if (frequency == 0) frequency = 1;
    // Multiplying integers by 1e9 first would overflow beyond about 18 billion ticks. Doubles
    // avoid that, but hold whole numbers exactly only up to 2^53, and the cast drops the fraction.
    // Example: 5 ticks at frequency 2 give 2500000000.
    return static_cast<uint64_t>(static_cast<double>(ticks) / static_cast<double>(frequency) * 1e9);
}

// ---------------------------------------------------------------------------------------------
// Device choice.

int choose_adapter(const std::vector<AdapterCandidate>& adapters, const std::string& preferredName) {
    int taken = -1;
    for (size_t i = 0; i < adapters.size(); i++) {
        const bool preferred = !preferredName.empty() && adapters[i].name == preferredName;
        // The test for taken < 0 has to stay first, since it keeps the memory comparison from
        // indexing with -1. Equal memory does not replace the earlier choice: sizes 2, 8, 8 give
        // index 1.
        if (taken < 0 || preferred ||
            adapters[i].dedicatedVideoMemory > adapters[static_cast<size_t>(taken)].dedicatedVideoMemory) {
            taken = static_cast<int>(i);
        }
        if (preferred) break;
    }
    return taken;
}

bool shader_model_is_usable(const std::string& adapterName, uint32_t queryResult, uint32_t highestShaderModel) {
    // Must precede the general failure test, because this code is nonzero too and would otherwise
    // rule the adapter out. highestShaderModel is not read on this path.
    if (queryResult == E_INVALIDARG_CODE) {  // the runtime does not know the model asked for
        fprintf(stderr, "%s: the Direct3D 12 runtime does not know shader model 6.3, which the renderer's shaders need.\n",
                adapterName.c_str());
        return true;
    }
    if (queryResult != 0) {
        fprintf(stderr, "CheckFeatureSupport(D3D12_FEATURE_SHADER_MODEL) failed with error code 0x%X on %s.\n",
                queryResult, adapterName.c_str());
        return false;
    }
    // A lower model is only reported; control goes on to return true.
    if (highestShaderModel < SHADER_MODEL_6_3) {
        fprintf(stderr, "%s supports shader model %u.%u; the renderer's shaders need 6.3.\n", adapterName.c_str(),
                highestShaderModel >> 4, highestShaderModel & 0xF);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Swap chains.

PresentParameters present_parameters(bool vsyncEnabled, bool presentWait, uint32_t swapChainFlags) {
    if (vsyncEnabled && !presentWait) return {1, 0};
    // DXGI accepts the tearing flag only with sync interval 0 and on a swap chain created with
    // tearing allowed, so both are checked. Vsync together with presentWait reaches the last line
    // and presents with interval 0 and no flags.
    if (!vsyncEnabled && (swapChainFlags & SWAP_CHAIN_FLAG_ALLOW_TEARING)) return {0, PRESENT_ALLOW_TEARING};
    return {0, 0};
}

// ---------------------------------------------------------------------------------------------
// Ray tracing.

RaytracingGeometryRecord make_geometry_record(const BottomLevelASMesh& mesh, uint64_t indexAddress,
                                              uint64_t vertexAddress) {
    RaytracingGeometryRecord record;
    // The type and transform3x4 fields keep their zeros, which mean triangles and no transform
    // matrix.
    record.flags = GEOMETRY_FLAG_NO_DUPLICATE_ANYHIT_INVOCATION | (mesh.isOpaque ? GEOMETRY_FLAG_OPAQUE : 0u);
    record.indexFormat = to_dxgi_format(mesh.indexFormat);
    record.vertexFormat = to_dxgi_format(mesh.vertexFormat);
    record.indexCount = mesh.indexCount;
    record.vertexCount = mesh.vertexCount;
    record.indexBuffer = indexAddress;
    record.vertexBuffer = vertexAddress;
    record.vertexStride = mesh.vertexStride;
    return record;
}

RaytracingInstanceRecord make_instance_record(const TopLevelASInstance& instance, uint64_t bottomLevelAddress) {
    RaytracingInstanceRecord record;
    // Copies 48 bytes, so the instance's transform must have the same layout of three rows of four
    // floats.
    std::memcpy(record.transform, instance.transform, sizeof(record.transform));
    // The mask is widened before the shift so that it cannot run into the sign bit of an int. Id 5
    // with mask 0xFF gives 0xFF000005; id bits above 23 are cut off so that they cannot change the
    // mask.
    record.idAndMask = (instance.instanceID & 0xFFFFFFu) | static_cast<uint32_t>(instance.instanceMask) << 24;
    record.contributionAndFlags = (instance.instanceContributionToHitGroupIndex & 0xFFFFFFu) |
                                  (instance.cullDisabled ? INSTANCE_FLAG_TRIANGLE_CULL_DISABLE << 24 : 0u);
    record.accelerationStructure = bottomLevelAddress;
    return record;
}

uint32_t acceleration_build_flags(bool preferFastBuild, bool preferFastTrace) {
    return (preferFastBuild ? BUILD_FLAG_PREFER_FAST_BUILD : 0u) | (preferFastTrace ? BUILD_FLAG_PREFER_FAST_TRACE : 0u);
}

uint64_t instance_data_size(uint32_t instanceCount) {
    // The count is widened first so that the product cannot overflow 32 bits. Five instances take
    // 320 bytes and become 512; none take 0.
    return align_up(uint64_t{instanceCount} * sizeof(RaytracingInstanceRecord), 256);
}

uint32_t shader_record_stride(uint32_t rootParameterCount) {
    // Each root parameter gets 8 bytes after the identifier: 4 parameters fill 64 bytes exactly,
    // and 5 need 72 and become 128. The API requires tables to start at multiples of 64, and
    // groups laid end to end with this stride do so if the buffer itself does.
    return static_cast<uint32_t>(align_up(kShaderIdentifierSize + 8ull * rootParameterCount, 64));
}

namespace {
// Pairs a group's input with the place for its layout. It holds references, so writes through info
// reach the caller's table.
struct GroupRef {
    const ShaderBindingGroup& group;
    ShaderBindingGroupInfo& info;
};
}  // namespace

void lay_out_shader_binding_table(ShaderBindingTableInfo& table, const ShaderBindingGroups& groups,
                                  uint32_t rootParameterCount) {
    const uint32_t stride = shader_record_stride(rootParameterCount);
    // The order here is the order of the groups in memory.
    const GroupRef order[] = {{groups.rayGen, table.groups.rayGen},
                              {groups.miss, table.groups.miss},
                              {groups.hitGroup, table.groups.hitGroup},
                              {groups.callable, table.groups.callable}};
    uint64_t total = 0;
    for (const GroupRef& ref : order) {
        // Clears values from an earlier layout, startIndex included, so a start index has to be
        // set after this call.
        ref.info = {};
        if (ref.group.pipelineProgramsCount == 0) continue;
        // Example: with stride 64, one ray generation, two miss, no hit and one callable program
        // get offsets 0, 64 and 192, and the total is 256.
        ref.info.offset = total;
        ref.info.size = uint64_t{stride} * ref.group.pipelineProgramsCount;
        ref.info.stride = stride;
        total += ref.info.size;
    }
    // Replaces the old contents, so records must be written again after each layout.
    table.tableBufferData.assign(static_cast<size_t>(align_up(total, 256)), 0);
}

// Needs a table laid out for the same groups, with a root parameter count of at least
// rootArguments.size(); otherwise the copies would run past their records.
bool fill_shader_binding_table(ShaderBindingTableInfo& table, const ShaderBindingGroups& groups,
                               const std::vector<const uint8_t*>& identifiers, const std::vector<uint64_t>& rootArguments) {
    const std::pair<const ShaderBindingGroup*, const ShaderBindingGroupInfo*> order[] = {
        {&groups.rayGen, &table.groups.rayGen},
        {&groups.miss, &table.groups.miss},
        {&groups.hitGroup, &table.groups.hitGroup},
        {&groups.callable, &table.groups.callable}};
    // All indices are checked before the first write, which is what leaves the table unchanged on
    // failure.
    for (const auto& [group, info] : order) {
        for (uint32_t k = 0; k < group->pipelineProgramsCount; k++) {
            const uint32_t program = group->pipelineProgramIndices[k];
            if (program >= identifiers.size() || identifiers[program] == nullptr) return false;
        }
    }
    for (const auto& [group, info] : order) {
        for (uint32_t k = 0; k < group->pipelineProgramsCount; k++) {
            uint8_t* record = table.tableBufferData.data() + info->offset + uint64_t{k} * info->stride;
            std::memcpy(record, identifiers[group->pipelineProgramIndices[k]], kShaderIdentifierSize);
            // Every record receives the same root arguments. With none, the bytes after the
            // identifier keep the zeros from the layout.
            if (!rootArguments.empty()) {
                std::memcpy(record + kShaderIdentifierSize, rootArguments.data(), rootArguments.size() * 8);
            }
        }
    }
    return true;
}

uint64_t shader_table_group_address(uint64_t tableAddress, const ShaderBindingGroupInfo& group) {
    if (group.size == 0) return 0;
    // startIndex selects a record inside the group: table 0x10000, offset 64, startIndex 2 and
    // stride 64 give 0x100C0.
    return tableAddress + group.offset + uint64_t{group.startIndex} * group.stride;
}

}  // namespace rhi

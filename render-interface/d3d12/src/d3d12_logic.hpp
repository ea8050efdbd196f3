#pragma once

// Pure decisions of the Direct3D 12 back end, kept apart from any device and from the Windows
// headers so that they are unit-tested natively: descriptor-heap ranges, descriptor-set slots,
// the root-parameter order, barrier states, copy footprints, sampler records, timestamp
// conversion, the ray-tracing record layouts, adapter choice and present parameters.
//
// Every number written here is the Direct3D 12 / DXGI value of the same name; the back end's
// sources check each one against the API headers at compile time (d3d12_api_checks.cpp).
// Nothing here locks: the caller owns each object (the heap allocator wraps its free list in
// its own mutex).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rhi/render_types.hpp"
#include "rhi/view_ranges.hpp"

namespace rhi {

// ---------------------------------------------------------------------------------------------
// API values.

namespace d3d12_value {
// D3D12_RESOURCE_STATES
constexpr uint32_t STATE_COMMON = 0x0;
constexpr uint32_t STATE_VERTEX_AND_CONSTANT_BUFFER = 0x1;
constexpr uint32_t STATE_INDEX_BUFFER = 0x2;
constexpr uint32_t STATE_RENDER_TARGET = 0x4;
constexpr uint32_t STATE_UNORDERED_ACCESS = 0x8;
constexpr uint32_t STATE_DEPTH_WRITE = 0x10;
constexpr uint32_t STATE_DEPTH_READ = 0x20;
constexpr uint32_t STATE_NON_PIXEL_SHADER_RESOURCE = 0x40;
constexpr uint32_t STATE_PIXEL_SHADER_RESOURCE = 0x80;
constexpr uint32_t STATE_COPY_DEST = 0x400;
constexpr uint32_t STATE_COPY_SOURCE = 0x800;
constexpr uint32_t STATE_RESOLVE_DEST = 0x1000;
constexpr uint32_t STATE_RESOLVE_SOURCE = 0x2000;
constexpr uint32_t STATE_RAYTRACING_ACCELERATION_STRUCTURE = 0x400000;
constexpr uint32_t STATE_GENERIC_READ = 0xAC3;

// D3D12_DESCRIPTOR_RANGE_TYPE
constexpr uint32_t RANGE_SRV = 0;
constexpr uint32_t RANGE_UAV = 1;
constexpr uint32_t RANGE_CBV = 2;
constexpr uint32_t RANGE_SAMPLER = 3;

// D3D12_SHADER_VISIBILITY
constexpr uint32_t VISIBILITY_ALL = 0;
constexpr uint32_t VISIBILITY_VERTEX = 1;
constexpr uint32_t VISIBILITY_GEOMETRY = 4;
constexpr uint32_t VISIBILITY_PIXEL = 5;

// D3D12_ROOT_SIGNATURE_FLAGS
constexpr uint32_t ROOT_FLAG_ALLOW_INPUT_LAYOUT = 0x1;
constexpr uint32_t ROOT_FLAG_LOCAL = 0x80;

// D3D12_FILTER pieces
constexpr uint32_t FILTER_MIN_LINEAR = 0x10;
constexpr uint32_t FILTER_MAG_LINEAR = 0x4;
constexpr uint32_t FILTER_MIP_LINEAR = 0x1;
constexpr uint32_t FILTER_COMPARISON = 0x80;
constexpr uint32_t FILTER_ANISOTROPIC = 0x55;
constexpr uint32_t FILTER_COMPARISON_ANISOTROPIC = 0xD5;

// D3D12_SHADER_COMPONENT_MAPPING
constexpr uint32_t COMPONENT_FORCE_0 = 4;
constexpr uint32_t COMPONENT_FORCE_1 = 5;
constexpr uint32_t DEFAULT_COMPONENT_MAPPING = 0x1688;

// DXGI_SWAP_CHAIN_FLAG, DXGI_PRESENT
constexpr uint32_t SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT = 0x40;
constexpr uint32_t SWAP_CHAIN_FLAG_ALLOW_TEARING = 0x800;
constexpr uint32_t PRESENT_ALLOW_TEARING = 0x200;

// DXGI formats that the conversions below name.
constexpr uint32_t DXGI_R32G8X24_TYPELESS = 19;
constexpr uint32_t DXGI_D32_FLOAT_S8X24_UINT = 20;
constexpr uint32_t DXGI_R32_FLOAT_X8X24_TYPELESS = 21;
constexpr uint32_t DXGI_D32_FLOAT = 40;
constexpr uint32_t DXGI_R32_FLOAT = 41;
constexpr uint32_t DXGI_INVALID = 0xFFFFFFFF;

// Ray-tracing flags
constexpr uint32_t GEOMETRY_FLAG_OPAQUE = 0x1;
constexpr uint32_t GEOMETRY_FLAG_NO_DUPLICATE_ANYHIT_INVOCATION = 0x2;
constexpr uint32_t INSTANCE_FLAG_TRIANGLE_CULL_DISABLE = 0x1;
constexpr uint32_t BUILD_FLAG_PREFER_FAST_TRACE = 0x4;
constexpr uint32_t BUILD_FLAG_PREFER_FAST_BUILD = 0x8;

// Shader models (D3D_SHADER_MODEL)
constexpr uint32_t SHADER_MODEL_6_0 = 0x60;
constexpr uint32_t SHADER_MODEL_6_3 = 0x63;

// HRESULT
constexpr uint32_t E_INVALIDARG_CODE = 0x80070057;
}  // namespace d3d12_value

// ---------------------------------------------------------------------------------------------
// Format and enumeration conversions (fallbacks as the render interface defines them).

uint32_t to_dxgi_format(PixelFormat format);        // 0xFFFFFFFF above 74
uint32_t to_dxgi_view_format(PixelFormat format);   // shader-readable views of depth formats
uint32_t to_dxgi_depth_format(PixelFormat format);  // depth-stencil views and pipeline depth formats
uint32_t to_d3d12_range_type(DescriptorRangeType type);
uint32_t to_d3d12_visibility(ShaderVisibility visibility);
uint32_t to_d3d12_comparison(ComparisonFunction function);
uint32_t to_d3d12_address_mode(AddressMode mode);
uint32_t to_d3d12_blend(Blend blend);
uint32_t to_d3d12_blend_op(BlendOperation operation);
uint32_t to_d3d12_logic_op(LogicOperation operation);
uint32_t to_d3d12_stencil_op(StencilOp operation);
uint32_t to_d3d12_static_border_color(BorderColor color);
// D3D_PRIMITIVE_TOPOLOGY (0 for TRIANGLE_FAN and unknown values) and the topology type.
uint32_t to_d3d12_topology(PrimitiveTopology topology);
uint32_t to_d3d12_topology_type(PrimitiveTopology topology);
// D3D12_COMMAND_LIST_TYPE, or -1 for a type that creates nothing.
int to_d3d12_command_list_type(CommandListType type);
// D3D12_HEAP_TYPE of a buffer heap type (GPU_UPLOAD is 5).
uint32_t to_d3d12_heap_type(HeapType type);

// ---------------------------------------------------------------------------------------------
// Descriptor-heap ranges: best fit with merging on free. Not locked (the heap allocator is).

constexpr uint32_t kNoDescriptor = 0xFFFFFFFF;

class DescriptorFreeRanges {
public:
    explicit DescriptorFreeRanges(uint32_t capacity);

    // First descriptor of a range of count (> 0) descriptors: the smallest free range that fits,
    // the earliest freed among equal sizes; kNoDescriptor when none fits.
    uint32_t allocate(uint32_t count);
    // Returns a range handed out by allocate, merging it with free neighbours.
    void free(uint32_t offset, uint32_t count);

    uint32_t free_count() const { return freeCount_; }
    size_t free_range_count() const { return byOffset_.size(); }

private:
    struct FreeRange {
        uint32_t count;
        std::multimap<uint32_t, uint32_t>::iterator bySize;
    };
    void insert(uint32_t offset, uint32_t count);

    uint32_t freeCount_;
    std::map<uint32_t, FreeRange> byOffset_;
    std::multimap<uint32_t, uint32_t> bySize_;  // count -> offset
};

// ---------------------------------------------------------------------------------------------
// Descriptor sets: where each descriptor index of a set lives inside its two heap ranges.

struct DescriptorSetSlots {
    std::vector<DescriptorRangeType> types;
    std::vector<uint32_t> heapIndices;
    std::vector<bool> inSamplerHeap;  // counted in the sampler range (samplers without immutable ones)
    uint32_t viewCount = 0;
    uint32_t samplerCount = 0;

    struct Slot {
        bool valid = false;  // false past the set's descriptors
        DescriptorRangeType type = DescriptorRangeType::UNKNOWN;
        bool samplerHeap = false;
        uint32_t position = 0;  // inside the set's range of that heap
    };
    // Indices past the last entry fall into the boundless last range; an index past every
    // descriptor of the set is not valid (writing it would reach another set's descriptors).
    Slot slot(uint32_t descriptorIndex) const;
};

DescriptorSetSlots map_descriptor_set(const DescriptorSetDescription& desc);

// ---------------------------------------------------------------------------------------------
// Root signatures: push constants, then per set its view table and its sampler table, then the
// root descriptors.

struct RootDescriptorRangePlan {
    uint32_t rangeType = 0;  // D3D12_DESCRIPTOR_RANGE_TYPE
    uint32_t count = 0;      // 0xFFFFFFFF when unbounded
    uint32_t baseRegister = 0;
    uint32_t registerSpace = 0;
    uint32_t offset = 0;  // from the table's start
};

enum class RootParameterKind : uint32_t { CONSTANTS, VIEW_TABLE, SAMPLER_TABLE, CBV, SRV, UAV };

struct RootParameterPlan {
    RootParameterKind kind = RootParameterKind::CONSTANTS;
    uint32_t shaderRegister = 0;
    uint32_t registerSpace = 0;
    uint32_t valueCount = 0;  // 32-bit values of a constants parameter
    uint32_t firstRange = 0;  // tables: first entry of viewRanges or samplerRanges
    uint32_t rangeCount = 0;
};

struct StaticSamplerPlan {
    const RenderSampler* sampler = nullptr;
    uint32_t shaderRegister = 0;
    uint32_t registerSpace = 0;
};

struct RootDescriptorEntry {
    uint32_t rootIndex = 0;
    RootDescriptorType type = RootDescriptorType::UNKNOWN;
};

struct RootSignaturePlan {
    std::vector<RootParameterPlan> parameters;
    std::vector<RootDescriptorRangePlan> viewRanges;
    std::vector<RootDescriptorRangePlan> samplerRanges;
    std::vector<StaticSamplerPlan> staticSamplers;
    std::vector<uint32_t> setViewRootIndices;
    std::vector<uint32_t> setSamplerRootIndices;
    std::vector<RootDescriptorEntry> rootDescriptors;
    uint32_t flags = 0;
};

RootSignaturePlan plan_root_signature(const PipelineLayoutDescription& desc);

// ---------------------------------------------------------------------------------------------
// Barriers.

uint32_t buffer_barrier_state(BarrierStages stages, BufferAccess access, BufferFlags flags);
uint32_t texture_barrier_state(TextureLayout layout, BarrierStages stages, TextureFlags flags);

enum class BarrierAction { NONE, TRANSITION, UAV };
// A different state is a transition; the same state a UAV barrier when the resource is written
// by shaders (uavOnSameState), else nothing.
BarrierAction barrier_action(uint32_t currentState, uint32_t targetState, bool uavOnSameState);

// ---------------------------------------------------------------------------------------------
// Resources.

// The resource width of a buffer (CONSTANT buffers grow to a multiple of 256).
uint64_t buffer_resource_width(const BufferDescription& desc);
uint32_t buffer_initial_state(const BufferDescription& desc);
bool buffer_allows_unordered_access(BufferFlags flags);

// Copy footprints: width and height aligned to the block width, row pitch in bytes.
struct PlacedFootprintSize {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t rowPitch = 0;
};
PlacedFootprintSize placed_footprint_size(const TexturePlacedFootprint& footprint);
uint32_t subresource_index(uint32_t mipLevel, uint32_t arrayIndex, uint32_t mipCount);

// Views.
uint32_t encode_component_mapping(ComponentSwizzle r, ComponentSwizzle g, ComponentSwizzle b, ComponentSwizzle a);

// A D3D12_SAMPLER_DESC, field for field.
struct D3D12SamplerRecord {
    uint32_t filter = 0;
    uint32_t addressU = 1;
    uint32_t addressV = 1;
    uint32_t addressW = 1;
    float mipLODBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    uint32_t comparisonFunc = 1;
    float borderColor[4] = {0, 0, 0, 0};
    float minLOD = 0.0f;
    float maxLOD = 0.0f;
};
static_assert(sizeof(D3D12SamplerRecord) == 52);
uint32_t sampler_filter(const SamplerDescription& desc);
D3D12SamplerRecord make_sampler_record(const SamplerDescription& desc);

// Queries: ticks at frequency (ticks per second) to nanoseconds, in double precision.
uint64_t timestamp_ticks_to_ns(uint64_t ticks, uint64_t frequency);

// Bit i set for each count 1 << i (1 to 64) that the device supports with one quality level.
template <typename QualityLevels>
uint32_t sample_count_mask(QualityLevels qualityLevels) {
    uint32_t mask = 0;
    for (uint32_t i = 0; i < 7; i++) {
        if (qualityLevels(1u << i) > 0) mask |= 1u << i;
    }
    return mask;
}

// ---------------------------------------------------------------------------------------------
// Device choice.

struct AdapterCandidate {
    std::string name;
    uint64_t dedicatedVideoMemory = 0;
};
// Walks the usable adapters in order: the first is taken, then any with strictly more memory;
// one named exactly preferredName is taken and ends the walk. -1 when there is none.
int choose_adapter(const std::vector<AdapterCandidate>& adapters, const std::string& preferredName);
// DXGI_ADAPTER_FLAG_REMOTE or _SOFTWARE.
constexpr bool adapter_is_skipped(uint32_t adapterFlags) { return (adapterFlags & 3u) != 0; }

// The shader-model query asks for 6.3, the level the renderer's shaders need. An adapter whose
// query fails (other than E_INVALIDARG, which older runtimes return for a model they do not
// know) is not usable; one that reports a lower model, or whose runtime does not know 6.3, stays
// usable (copies, compute on older shader models) but is reported by name, never taken silently.
bool shader_model_is_usable(const std::string& adapterName, uint32_t queryResult, uint32_t highestShaderModel);

// ---------------------------------------------------------------------------------------------
// Swap chains.

constexpr uint32_t swap_chain_flags(bool tearingSupported) {
    return d3d12_value::SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT |
           (tearingSupported ? d3d12_value::SWAP_CHAIN_FLAG_ALLOW_TEARING : 0u);
}
struct PresentParameters {
    uint32_t syncInterval = 0;
    uint32_t flags = 0;
};
PresentParameters present_parameters(bool vsyncEnabled, bool presentWait, uint32_t swapChainFlags);

// ---------------------------------------------------------------------------------------------
// Ray tracing: records that go to the GPU or the driver, byte for byte.

// D3D12_RAYTRACING_GEOMETRY_DESC of a triangles geometry.
struct RaytracingGeometryRecord {
    uint32_t type = 0;  // triangles
    uint32_t flags = 0;
    uint64_t transform3x4 = 0;
    uint32_t indexFormat = 0;
    uint32_t vertexFormat = 0;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    uint64_t indexBuffer = 0;
    uint64_t vertexBuffer = 0;
    uint64_t vertexStride = 0;
};
static_assert(sizeof(RaytracingGeometryRecord) == 56);

// D3D12_RAYTRACING_INSTANCE_DESC.
struct RaytracingInstanceRecord {
    float transform[3][4] = {};
    uint32_t idAndMask = 0;              // instance id in bits 0..23, mask in 24..31
    uint32_t contributionAndFlags = 0;   // hit-group contribution in 0..23, flags in 24..31
    uint64_t accelerationStructure = 0;
};
static_assert(sizeof(RaytracingInstanceRecord) == 64);

// Buffer addresses are the GPU addresses the caller resolved (0 without a buffer).
RaytracingGeometryRecord make_geometry_record(const BottomLevelASMesh& mesh, uint64_t indexAddress,
                                              uint64_t vertexAddress);
RaytracingInstanceRecord make_instance_record(const TopLevelASInstance& instance, uint64_t bottomLevelAddress);
uint32_t acceleration_build_flags(bool preferFastBuild, bool preferFastTrace);
// count x 64 bytes aligned up to 256.
uint64_t instance_data_size(uint32_t instanceCount);

constexpr uint32_t kShaderIdentifierSize = 32;
// (32 + 8 x root parameter count) aligned up to 64.
uint32_t shader_record_stride(uint32_t rootParameterCount);
// Offsets, sizes and strides of the four groups, and the zero-filled table sized up to 256.
void lay_out_shader_binding_table(ShaderBindingTableInfo& table, const ShaderBindingGroups& groups,
                                  uint32_t rootParameterCount);
// Writes each program's identifier followed by the root arguments into the laid-out table;
// false (nothing written) when a program index has no identifier.
bool fill_shader_binding_table(ShaderBindingTableInfo& table, const ShaderBindingGroups& groups,
                               const std::vector<const uint8_t*>& identifiers, const std::vector<uint64_t>& rootArguments);
// The start address of a group for DispatchRays: 0 for an empty group.
uint64_t shader_table_group_address(uint64_t tableAddress, const ShaderBindingGroupInfo& group);

}  // namespace rhi

// Pure decisions of the Direct3D 12 back end, tested without a device (natively and, in the
// Windows build, under wine).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "d3d12_logic.hpp"

using namespace rhi;
namespace v = rhi::d3d12_value;

// Feeds hand-written descriptions to the back end's planning and encoding functions and compares
// the plain structs and integers they return with the values Direct3D 12 takes. Most cases are
// single calls. The stateful ones are the descriptor free list, where each expectation depends on
// the calls before it, and the shader binding table, which has to be laid out before it is filled.
// Enum values outside the known set and empty inputs are passed on purpose, so the fallback
// results are part of what is pinned down. ASSERT guards sizes and positions that later lines
// index or rely on, EXPECT the rest.
TEST(D3D12DescriptorRanges, BestFitMergingAndExhaustion) {
    DescriptorFreeRanges ranges(8);
    EXPECT_EQ(ranges.allocate(3), 0u);
    // Slots [0,3) and [3,6) are now taken, which leaves the tail [6,8).
    EXPECT_EQ(ranges.allocate(3), 3u);
    ranges.free(0, 3);
    EXPECT_EQ(ranges.allocate(2), 6u);  // the exact 2-wide tail, not the 3-wide hole
    EXPECT_EQ(ranges.allocate(3), 0u);
    EXPECT_EQ(ranges.free_count(), 0u);
    // Exhaustion is reported by a sentinel, since 0 is a valid position.
    EXPECT_EQ(ranges.allocate(1), kNoDescriptor);
    // The frees arrive out of ascending order. Had the pieces 3, 2 and 3 stayed apart, the count
    // would still be 8 but the final request for 8 would fail.
    ranges.free(3, 3);
    ranges.free(6, 2);
    ranges.free(0, 3);  // joins both neighbours
    EXPECT_EQ(ranges.free_range_count(), 1u);
    EXPECT_EQ(ranges.free_count(), 8u);
    EXPECT_EQ(ranges.allocate(8), 0u);
}

TEST(D3D12DescriptorRanges, EnoughFreeButNoSingleRangeFails) {
    DescriptorFreeRanges ranges(6);
    // The frees below name these exact positions, so the test stops here if one differs.
    ASSERT_EQ(ranges.allocate(2), 0u);
    ASSERT_EQ(ranges.allocate(2), 2u);
    ASSERT_EQ(ranges.allocate(2), 4u);
    // Frees the two outer pairs. The pair at 2 stays in use and keeps [0,2) and [4,6) from
    // merging.
    ranges.free(0, 2);
    ranges.free(4, 2);
    EXPECT_EQ(ranges.allocate(7), kNoDescriptor);  // more than free_count at once
    EXPECT_EQ(ranges.allocate(3), kNoDescriptor);  // 4 free, split in two
    // The two failed requests must not have taken anything from the free list.
    EXPECT_EQ(ranges.free_count(), 4u);
    EXPECT_EQ(ranges.allocate(2), 0u);  // equal sizes: the first freed is taken
}

// Views and samplers live in separate heaps, so a descriptor's index in the set is translated to a
// position counted within its own heap.
TEST(D3D12DescriptorSets, ViewAndSamplerPositions) {
    const DescriptorRange ranges[] = {{DescriptorRangeType::TEXTURE, 4, 0},
                                      {DescriptorRangeType::SAMPLER, 2, 4},
                                      {DescriptorRangeType::CONSTANT_BUFFER, 1, 6}};
    const DescriptorSetSlots slots = map_descriptor_set({ranges, 3});
    EXPECT_EQ(slots.viewCount, 5u);
    EXPECT_EQ(slots.samplerCount, 2u);
    // Indices 0 to 3 are the textures, 4 and 5 the samplers, which restart at 0 in their heap.
    // Index 6, the constant buffer, continues the views at 4 because the samplers used up no view
    // position.
    const std::vector<uint32_t> positions = {0, 1, 2, 3, 0, 1, 4};
    for (uint32_t i = 0; i < positions.size(); i++) {
        const auto slot = slots.slot(i);
        EXPECT_TRUE(slot.valid) << i;
        EXPECT_EQ(slot.position, positions[i]) << i;
        EXPECT_EQ(slot.samplerHeap, i == 4 || i == 5) << i;
    }
    // Past the last descriptor of a bounded set: nothing to write.
    EXPECT_FALSE(slots.slot(7).valid);
    // A set without ranges has no valid slot, not even index 0.
    EXPECT_FALSE(map_descriptor_set({}).slot(0).valid);
}

TEST(D3D12DescriptorSets, BoundlessLastRangeAndImmutableSamplers) {
    const DescriptorRange boundless[] = {{DescriptorRangeType::CONSTANT_BUFFER, 2, 0},
                                         {DescriptorRangeType::TEXTURE, 1000, 2}};
    // The boundless range is given a size of 1000, so the set has 2 + 1000 = 1002 views.
    const DescriptorSetSlots slots = map_descriptor_set({boundless, 2, true, 1000});
    EXPECT_EQ(slots.viewCount, 1002u);
    EXPECT_EQ(slots.slot(500).position, 500u);
    // The two constant buffers cover indices 0 and 1, so 500 falls into the texture range.
    EXPECT_EQ(slots.slot(500).type, DescriptorRangeType::TEXTURE);
    EXPECT_TRUE(slots.slot(1001).valid);
    // Boundless does not mean unchecked: the first index past the given size is rejected.
    EXPECT_FALSE(slots.slot(1002).valid);

    // An immutable sampler takes a view position and never a place in the sampler heap.
    RenderSampler* const immutable[] = {nullptr};
    const DescriptorRange withImmutable[] = {{DescriptorRangeType::SAMPLER, 1, 0, immutable},
                                             {DescriptorRangeType::TEXTURE, 1, 1}};
    const DescriptorSetSlots mixed = map_descriptor_set({withImmutable, 2});
    EXPECT_EQ(mixed.samplerCount, 0u);
    EXPECT_FALSE(mixed.slot(0).samplerHeap);
    EXPECT_EQ(mixed.slot(1).position, 1u);
}

// Parameters come in a fixed order: push constants, then for each set its view table followed by
// its sampler table if it has samplers, then root descriptors. Binding code uses the recorded
// indices, so a change in this order has to reach them too.
TEST(D3D12RootSignature, ParameterOrderAndTableOffsets) {
    // The last field is a size in bytes, while root constants are counted in 32-bit values: 16
    // bytes make 4.
    const PushConstantRange constants[] = {{0, 0, 0, 16}, {1, 0, 0, 6}};
    const DescriptorRange set0[] = {{DescriptorRangeType::CONSTANT_BUFFER, 1, 0},
                                    {DescriptorRangeType::TEXTURE, 4, 1},
                                    {DescriptorRangeType::SAMPLER, 2, 5}};
    const DescriptorRange set1[] = {{DescriptorRangeType::STRUCTURED_BUFFER, 1, 0}};
    const DescriptorSetDescription sets[] = {{set0, 3}, {set1, 1}};
    const RootDescriptorDescription roots[] = {{3, 0, RootDescriptorType::UNORDERED_ACCESS}};
    PipelineLayoutDescription desc;
    desc.pushConstantRanges = constants;
    desc.pushConstantRangesCount = 2;
    desc.descriptorSetDescs = sets;
    desc.descriptorSetDescsCount = 2;
    desc.rootDescriptorDescs = roots;
    desc.rootDescriptorDescsCount = 1;
    desc.allowInputLayout = true;
    const RootSignaturePlan plan = plan_root_signature(desc);

    // Two constants, two tables for set 0, one table for set 1 and one root descriptor.
    ASSERT_EQ(plan.parameters.size(), 6u);
    EXPECT_EQ(plan.parameters[0].kind, RootParameterKind::CONSTANTS);
    EXPECT_EQ(plan.parameters[0].valueCount, 4u);
    EXPECT_EQ(plan.parameters[1].valueCount, 2u);  // 6 bytes round up to two values
    EXPECT_EQ(plan.parameters[1].shaderRegister, 1u);
    EXPECT_EQ(plan.parameters[2].kind, RootParameterKind::VIEW_TABLE);
    EXPECT_EQ(plan.parameters[3].kind, RootParameterKind::SAMPLER_TABLE);
    EXPECT_EQ(plan.parameters[4].kind, RootParameterKind::VIEW_TABLE);
    EXPECT_EQ(plan.parameters[5].kind, RootParameterKind::UAV);
    EXPECT_EQ(plan.setViewRootIndices, (std::vector<uint32_t>{2, 4}));
    // Set 1 has no samplers, yet gets an entry: 5, the index the table would have had. The root
    // descriptor holds that index here, so an entry alone does not prove that a sampler table
    // exists.
    EXPECT_EQ(plan.setSamplerRootIndices, (std::vector<uint32_t>{3, 5}));
    ASSERT_EQ(plan.rootDescriptors.size(), 1u);
    EXPECT_EQ(plan.rootDescriptors[0].rootIndex, 5u);

    ASSERT_EQ(plan.viewRanges.size(), 3u);
    EXPECT_EQ(plan.viewRanges[0].rangeType, v::RANGE_CBV);
    EXPECT_EQ(plan.viewRanges[0].offset, 0u);
    EXPECT_EQ(plan.viewRanges[1].rangeType, v::RANGE_SRV);
    // The texture range starts after the single constant buffer of the same table.
    EXPECT_EQ(plan.viewRanges[1].offset, 1u);
    // The register space is the index of the set, which lets both sets use binding 0.
    EXPECT_EQ(plan.viewRanges[2].registerSpace, 1u);
    EXPECT_EQ(plan.viewRanges[2].offset, 0u);  // offsets start again in each set
    // All sets share one list of view ranges. Set 0 puts two into it, so the table of set 1 starts
    // at entry 2.
    EXPECT_EQ(plan.parameters[4].firstRange, 2u);
    ASSERT_EQ(plan.samplerRanges.size(), 1u);
    EXPECT_EQ(plan.samplerRanges[0].count, 2u);
    EXPECT_EQ(plan.flags, v::ROOT_FLAG_ALLOW_INPUT_LAYOUT);
}

TEST(D3D12RootSignature, BoundlessRangesAndImmutableSamplers) {
    RenderSampler* const immutable[] = {nullptr, nullptr};
    const DescriptorRange ranges[] = {{DescriptorRangeType::SAMPLER, 2, 3, immutable},
                                      {DescriptorRangeType::READ_WRITE_TEXTURE, 1, 0},
                                      {DescriptorRangeType::TEXTURE, 64, 1}};
    const DescriptorSetDescription set{ranges, 3, true, 64};
    PipelineLayoutDescription desc;
    desc.descriptorSetDescs = &set;
    desc.descriptorSetDescsCount = 1;
    desc.isLocal = true;
    const RootSignaturePlan plan = plan_root_signature(desc);
    ASSERT_EQ(plan.staticSamplers.size(), 2u);
    // Static samplers take consecutive registers from the binding of their range: 3 for the first,
    // 3 + 1 = 4 for the second.
    EXPECT_EQ(plan.staticSamplers[1].shaderRegister, 4u);
    ASSERT_EQ(plan.viewRanges.size(), 2u);  // the immutable samplers have no table entry
    EXPECT_EQ(plan.viewRanges[0].rangeType, v::RANGE_UAV);
    // The boundless range is declared as unbounded in the root signature. The size of 64 given to
    // the set does not appear here.
    EXPECT_EQ(plan.viewRanges[1].count, 0xFFFFFFFFu);
    EXPECT_EQ(plan.viewRanges[1].offset, 1u);
    // The set's only parameter is its view table at 0, so the sampler entry is 1, one past the end
    // of the parameters.
    EXPECT_EQ(plan.setSamplerRootIndices, (std::vector<uint32_t>{1}));  // no sampler table
    EXPECT_EQ(plan.parameters.size(), 1u);
    EXPECT_EQ(plan.flags, v::ROOT_FLAG_LOCAL);
}

// One row of the table below: three inputs and the resource state expected for them.
struct BufferStateCase {
    BarrierStages stages;
    BufferAccess access;
    BufferFlags flags;
    uint32_t state;
};

TEST(D3D12Barriers, BufferStates) {
    using namespace BarrierStage;
    // The rows show which input wins. The acceleration structure flag decides before the stage,
    // and a copy stage before the unordered-access flag. A shader write without that flag falls
    // back to COMMON. For graphics reads, VERTEX is preferred to INDEX, and a buffer with neither
    // is treated as a shader resource.
    const BufferStateCase cases[] = {
        {COMPUTE, BufferAccess::WRITE, BufferFlag::ACCELERATION_STRUCTURE, v::STATE_RAYTRACING_ACCELERATION_STRUCTURE},
        {COPY, BufferAccess::WRITE, BufferFlag::UNORDERED_ACCESS, v::STATE_COPY_DEST},
        {COPY, BufferAccess::READ, BufferFlag::NONE, v::STATE_COPY_SOURCE},
        {COMPUTE, BufferAccess::WRITE, BufferFlag::UNORDERED_ACCESS, v::STATE_UNORDERED_ACCESS},
        {COMPUTE, BufferAccess::WRITE, BufferFlag::NONE, v::STATE_COMMON},
        {GRAPHICS_AND_COMPUTE, BufferAccess::READ, BufferFlag::NONE,
         v::STATE_NON_PIXEL_SHADER_RESOURCE | v::STATE_PIXEL_SHADER_RESOURCE},
        {GRAPHICS_AND_COMPUTE, BufferAccess::WRITE, BufferFlag::NONE, v::STATE_COMMON},
        {GRAPHICS, BufferAccess::READ, BufferFlag::VERTEX | BufferFlag::INDEX, v::STATE_VERTEX_AND_CONSTANT_BUFFER},
        {GRAPHICS, BufferAccess::READ, BufferFlag::INDEX, v::STATE_INDEX_BUFFER},
        {GRAPHICS, BufferAccess::READ, BufferFlag::STORAGE, v::STATE_PIXEL_SHADER_RESOURCE},
        {COMPUTE, BufferAccess::READ, BufferFlag::CONSTANT, v::STATE_COMMON},
    };
    for (const auto& c : cases) {
        // All rows fail on the same source line, so the inputs are printed to tell them apart.
        EXPECT_EQ(buffer_barrier_state(c.stages, c.access, c.flags), c.state)
            << c.stages << " " << static_cast<int>(c.access) << " " << c.flags;
    }
}

TEST(D3D12Barriers, TextureStatesAndActions) {
    using namespace BarrierStage;
    EXPECT_EQ(texture_barrier_state(TextureLayout::GENERAL, COMPUTE, TextureFlag::UNORDERED_ACCESS),
              v::STATE_UNORDERED_ACCESS);
    // The unordered-access state is valid only for a resource created with the matching flag, so
    // GENERAL without it becomes COMMON.
    EXPECT_EQ(texture_barrier_state(TextureLayout::GENERAL, COMPUTE, TextureFlag::NONE), v::STATE_COMMON);
    EXPECT_EQ(texture_barrier_state(TextureLayout::SHADER_READ, GRAPHICS, 0), v::STATE_PIXEL_SHADER_RESOURCE);
    EXPECT_EQ(texture_barrier_state(TextureLayout::SHADER_READ, COMPUTE, 0), v::STATE_NON_PIXEL_SHADER_RESOURCE);
    // A stage that is neither graphics nor compute does not narrow down who reads, so the result
    // covers pixel and non-pixel shaders together.
    EXPECT_EQ(texture_barrier_state(TextureLayout::SHADER_READ, COPY, 0), 0xC0u);
    EXPECT_EQ(texture_barrier_state(TextureLayout::DEPTH_READ, GRAPHICS, 0), 0xE0u);
    EXPECT_EQ(texture_barrier_state(TextureLayout::RESOLVE_DEST, GRAPHICS, 0), v::STATE_RESOLVE_DEST);
    EXPECT_EQ(texture_barrier_state(TextureLayout::PRESENT, GRAPHICS, 0), v::STATE_COMMON);
    // A value outside the enum yields COMMON instead of an undefined state.
    EXPECT_EQ(texture_barrier_state(static_cast<TextureLayout>(99), GRAPHICS, 0), v::STATE_COMMON);

    // Two GENERAL barriers of an unordered-access texture: a transition, then a UAV barrier.
    const uint32_t general = texture_barrier_state(TextureLayout::GENERAL, COMPUTE, TextureFlag::UNORDERED_ACCESS);
    EXPECT_EQ(barrier_action(v::STATE_COMMON, general, true), BarrierAction::TRANSITION);
    // A transition between equal states is not allowed, but the writes before and after still need
    // ordering, which the UAV barrier gives.
    EXPECT_EQ(barrier_action(general, general, true), BarrierAction::UAV);
    EXPECT_EQ(barrier_action(v::STATE_COPY_DEST, v::STATE_COPY_DEST, false), BarrierAction::NONE);
}

TEST(D3D12Resources, BufferWidthsStatesAndFootprints) {
    // Constant buffer views are sized in multiples of 256 bytes, so the resource is widened from
    // 100 to 256 to hold the whole view.
    EXPECT_EQ(buffer_resource_width(BufferDescription::DefaultBuffer(100, BufferFlag::CONSTANT)), 256u);
    EXPECT_EQ(buffer_resource_width(BufferDescription::DefaultBuffer(100)), 100u);
    EXPECT_EQ(buffer_initial_state(BufferDescription::UploadBuffer(64, BufferFlag::ACCELERATION_STRUCTURE)),
              0x400000u | 0xAC3u);
    EXPECT_EQ(buffer_initial_state(BufferDescription::ReadbackBuffer(64, BufferFlag::ACCELERATION_STRUCTURE)),
              0x400400u);
    // Without the acceleration structure flag the upload buffer starts in COMMON.
    EXPECT_EQ(buffer_initial_state(BufferDescription::UploadBuffer(64)), v::STATE_COMMON);
    EXPECT_TRUE(buffer_allows_unordered_access(BufferFlag::ACCELERATION_STRUCTURE_SCRATCH));
    EXPECT_FALSE(buffer_allows_unordered_access(BufferFlag::STORAGE));

    // BC1 stores blocks of 4x4 texels in 8 bytes. Ten texels need three blocks, so the size
    // becomes 12 and a row takes 24 bytes.
    const auto bc1 = placed_footprint_size({PixelFormat::BC1_UNORM, 10, 10, 1, 10, 0});
    EXPECT_EQ(bc1.width, 12u);
    EXPECT_EQ(bc1.height, 12u);
    EXPECT_EQ(bc1.rowPitch, 3u * 8u);
    const auto rgba = placed_footprint_size({PixelFormat::R8G8B8A8_UNORM, 10, 7, 2, 64, 0});
    EXPECT_EQ(rgba.width, 10u);
    EXPECT_EQ(rgba.height, 7u);
    EXPECT_EQ(rgba.depth, 2u);
    // The pitch follows the row width of 64 texels, not the copied width of 10: 64 * 4 bytes =
    // 256.
    EXPECT_EQ(rgba.rowPitch, 256u);
    // Mip levels are numbered within each layer: mip 2 of layer 3, with 4 mips per layer, is 2 + 3
    // * 4 = 14.
    EXPECT_EQ(subresource_index(2, 3, 4), 14u);
}

TEST(D3D12Resources, ViewsAndFormats) {
    // Eight mips are requested from mip 1 of a texture with 4, so the count is cut to the 3 that
    // remain.
    EXPECT_EQ(view_mip_count(4, 1, 8), 3u);
    // A first mip past the end gives 0. The unsigned subtraction 4 - 6 must not wrap to a huge
    // count.
    EXPECT_EQ(view_mip_count(4, 6, 8), 0u);
    EXPECT_EQ(view_layer_count(6, 2, 1), 1u);
    using S = ComponentSwizzle;
    EXPECT_EQ(encode_component_mapping(S::IDENTITY, S::IDENTITY, S::IDENTITY, S::IDENTITY), 0x1688u);
    EXPECT_EQ(encode_component_mapping(S::R, S::G, S::B, S::A), 0x1688u);
    // Each channel takes 3 bits, red lowest, and bit 12 is set in every mapping. IDENTITY resolves
    // to the channel's own position, which is why the two mappings above are equal.
    EXPECT_EQ(encode_component_mapping(S::A, S::ZERO, S::ONE, S::R), 3u | 4u << 3 | 5u << 6 | 0u << 9 | 1u << 12);

    EXPECT_EQ(to_dxgi_format(PixelFormat::R32G32_SINT), 18u);
    EXPECT_EQ(to_dxgi_format(PixelFormat::R8G8B8A8_UNORM), 28u);
    EXPECT_EQ(to_dxgi_format(PixelFormat::B8G8R8A8_UNORM), 87u);
    EXPECT_EQ(to_dxgi_format(PixelFormat::D16_UNORM), 55u);
    EXPECT_EQ(to_dxgi_format(PixelFormat::BC7_UNORM_SRGB), 99u);
    EXPECT_EQ(to_dxgi_format(static_cast<PixelFormat>(75)), v::DXGI_INVALID);
    // A depth format with stencil needs three DXGI formats: one for the resource, one for the
    // depth view and one for reading it in a shader.
    EXPECT_EQ(to_dxgi_format(PixelFormat::D32_FLOAT_S8_UINT), 19u);
    EXPECT_EQ(to_dxgi_depth_format(PixelFormat::D32_FLOAT_S8_UINT), 20u);
    EXPECT_EQ(to_dxgi_view_format(PixelFormat::D32_FLOAT_S8_UINT), 21u);
    EXPECT_EQ(to_dxgi_view_format(PixelFormat::D32_FLOAT), 41u);
    EXPECT_EQ(to_dxgi_depth_format(PixelFormat::D32_FLOAT), 40u);

    EXPECT_EQ(to_d3d12_blend(Blend::BLEND_FACTOR), 14u);
    EXPECT_EQ(to_d3d12_blend(Blend::INV_SRC1_ALPHA), 19u);
    // Unknown values get a fixed fallback that differs by function: 1 for blend factors and
    // comparisons, 0 for logic operations and -1 for command list types.
    EXPECT_EQ(to_d3d12_blend(Blend::UNKNOWN), 1u);
    EXPECT_EQ(to_d3d12_logic_op(LogicOperation::OR_INVERTED), 15u);
    EXPECT_EQ(to_d3d12_logic_op(LogicOperation::UNKNOWN), 0u);
    EXPECT_EQ(to_d3d12_comparison(static_cast<ComparisonFunction>(9)), 1u);
    EXPECT_EQ(to_d3d12_topology(PrimitiveTopology::TRIANGLE_FAN), 0u);
    EXPECT_EQ(to_d3d12_topology_type(PrimitiveTopology::TRIANGLE_STRIP), 3u);
    EXPECT_EQ(to_d3d12_command_list_type(CommandListType::COPY), 3);
    EXPECT_EQ(to_d3d12_command_list_type(CommandListType::UNKNOWN), -1);
}

struct FilterCase {
    Filter minFilter, magFilter;
    MipmapMode mip;
    bool anisotropy, comparison;
    uint32_t filter;
};

TEST(D3D12Samplers, FilterEncodingAndRecord) {
    // The rows show how the bits add up: mip linear 0x01, mag linear 0x04, min linear 0x10,
    // comparison 0x80. Linear min and mag with comparison give 0x10 + 0x04 + 0x80 = 0x94.
    // Anisotropy ignores the three filters and gives 0x55, or 0xD5 with comparison.
    const FilterCase cases[] = {
        {Filter::NEAREST, Filter::NEAREST, MipmapMode::NEAREST, false, false, 0x00},
        {Filter::LINEAR, Filter::LINEAR, MipmapMode::NEAREST, false, true, 0x94},
        {Filter::LINEAR, Filter::NEAREST, MipmapMode::LINEAR, false, false, 0x11},
        {Filter::NEAREST, Filter::LINEAR, MipmapMode::NEAREST, false, false, 0x04},
        {Filter::NEAREST, Filter::NEAREST, MipmapMode::NEAREST, true, false, 0x55},
        {Filter::NEAREST, Filter::NEAREST, MipmapMode::NEAREST, true, true, 0xD5},
    };
    for (const auto& c : cases) {
        SamplerDescription desc;
        desc.minFilter = c.minFilter;
        desc.magFilter = c.magFilter;
        desc.mipmapMode = c.mip;
        desc.anisotropyEnabled = c.anisotropy;
        desc.comparisonEnabled = c.comparison;
        EXPECT_EQ(sampler_filter(desc), c.filter);
    }

    SamplerDescription desc;
    desc.addressU = AddressMode::MIRROR_ONCE;
    desc.addressV = AddressMode::UNKNOWN;
    desc.borderColor = BorderColor::OPAQUE_ZERO;
    desc.comparisonFunc = ComparisonFunction::GREATER;
    const D3D12SamplerRecord plain = make_sampler_record(desc);
    EXPECT_EQ(plain.addressU, 5u);
    // An unknown address mode falls back to 1.
    EXPECT_EQ(plain.addressV, 1u);
    // Without anisotropy the limit is forced to 1.
    EXPECT_EQ(plain.maxAnisotropy, 1u);
    EXPECT_EQ(plain.comparisonFunc, 1u);  // NEVER without comparison
    EXPECT_EQ(plain.borderColor[0], 0.0f);
    EXPECT_EQ(plain.borderColor[3], 1.0f);
    // The same description is used again, so GREATER, set above but ignored until now, shows up in
    // the second record.
    desc.comparisonEnabled = true;
    desc.anisotropyEnabled = true;
    desc.borderColor = BorderColor::UNKNOWN;
    const D3D12SamplerRecord compared = make_sampler_record(desc);
    EXPECT_EQ(compared.comparisonFunc, 5u);
    EXPECT_EQ(compared.maxAnisotropy, 16u);
    EXPECT_EQ(compared.borderColor[3], 0.0f);
    EXPECT_EQ(to_d3d12_static_border_color(BorderColor::OPAQUE_ONE), 2u);
}

TEST(D3D12Queries, TicksToNanosecondsAndSampleCounts) {
    // At 10 MHz a tick lasts 100 ns, so 12345 ticks are 1,234,500 ns.
    EXPECT_EQ(timestamp_ticks_to_ns(12345, 10'000'000), 1'234'500u);
    EXPECT_EQ(timestamp_ticks_to_ns(3, 1'000'000'000), 3u);
    EXPECT_EQ(timestamp_ticks_to_ns(7, 0), 7'000'000'000u);  // a zero frequency counts as 1
    // Each supported sample count is its own bit. The callback accepts 1, 2, 4 and 8, which add up
    // to 0xF.
    EXPECT_EQ(sample_count_mask([](uint32_t count) { return count <= 8 ? 1u : 0u; }), 0xFu);
    EXPECT_EQ(sample_count_mask([](uint32_t count) { return count == 4 ? 2u : 0u; }), 0x4u);
}

TEST(D3D12AdapterChoice, MemoryTiesAndPreferredNames) {
    const std::vector<AdapterCandidate> equal = {{"A", 1024}, {"B", 1024}};
    // With equal memory the first adapter is kept, so the choice follows the enumeration order.
    EXPECT_EQ(choose_adapter(equal, ""), 0);
    const std::vector<AdapterCandidate> three = {{"Small", 1}, {"Named", 2}, {"Big", 9}};
    EXPECT_EQ(choose_adapter(three, "Named"), 1);  // and the walk stops before "Big"
    // A preferred name that matches nothing does not fail the choice; the adapter with the most
    // memory is taken.
    EXPECT_EQ(choose_adapter(three, "Nothing"), 2);
    EXPECT_EQ(choose_adapter({}, ""), -1);
    EXPECT_TRUE(adapter_is_skipped(2));
    EXPECT_FALSE(adapter_is_skipped(0));
}

TEST(D3D12AdapterChoice, ShaderModelBelowSixThreeIsReported) {
    EXPECT_TRUE(shader_model_is_usable("GPU", 0, v::SHADER_MODEL_6_3));
    testing::internal::CaptureStderr();
    // This error means that the runtime does not know the queried model, which says nothing about
    // the adapter. It is reported, but the adapter stays usable.
    EXPECT_TRUE(shader_model_is_usable("GPU", v::E_INVALIDARG_CODE, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("GPU: the Direct3D 12 runtime does not know shader model 6.3"),
              std::string::npos);
    // Reading the captured text also ends the capture, so each call needs a new one.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(shader_model_is_usable("Old GPU", 0, v::SHADER_MODEL_6_0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Old GPU supports shader model 6.0; the renderer's shaders need 6.3.\n");
    testing::internal::CaptureStderr();
    // Another failing code does reject the adapter, and the message carries the code in
    // hexadecimal.
    EXPECT_FALSE(shader_model_is_usable("GPU", 0x80004005, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("0x80004005"), std::string::npos);
}

TEST(D3D12SwapChain, PresentFlags) {
    EXPECT_EQ(swap_chain_flags(false), 0x40u);
    // Tearing adds 0x800 to the 0x40 that both swap chains have.
    EXPECT_EQ(swap_chain_flags(true), 0x840u);
    struct Case {
        bool vsync, presentWait, tearing;
        uint32_t interval, flags;
    };
    const Case cases[] = {
        {true, false, true, 1, 0},
        {true, true, true, 0, 0},  // paced by the waitable object; no tearing with vsync on
        {false, false, true, 0, v::PRESENT_ALLOW_TEARING},
        {false, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        // Tearing support reaches the present call through the swap chain's own flags, because
        // DXGI accepts a tearing present only on a chain created for it, and only with a sync
        // interval of 0.
        const PresentParameters p = present_parameters(c.vsync, c.presentWait, swap_chain_flags(c.tearing));
        EXPECT_EQ(p.syncInterval, c.interval);
        EXPECT_EQ(p.flags, c.flags);
    }
}

TEST(D3D12Raytracing, RecordLayouts) {
    BottomLevelASMesh mesh;
    mesh.indexFormat = PixelFormat::R32_UINT;
    mesh.vertexFormat = PixelFormat::R32G32B32_FLOAT;
    mesh.indexCount = 6;
    mesh.vertexCount = 4;
    mesh.vertexStride = 12;
    // The index address is 0, so the record has no index buffer even though the mesh gives an
    // index count and format.
    const RaytracingGeometryRecord noIndices = make_geometry_record(mesh, 0, 0x1000);
    EXPECT_EQ(noIndices.flags, v::GEOMETRY_FLAG_NO_DUPLICATE_ANYHIT_INVOCATION);
    EXPECT_EQ(noIndices.indexBuffer, 0u);
    EXPECT_EQ(noIndices.indexFormat, 42u);
    EXPECT_EQ(noIndices.vertexFormat, 6u);
    mesh.isOpaque = true;
    // Being opaque adds a flag and keeps the one against duplicate any-hit calls.
    EXPECT_EQ(make_geometry_record(mesh, 8, 16).flags, 3u);

    TopLevelASInstance instance;
    // The id has more than 24 bits on purpose: the top byte 0x12 has to be dropped, or it would
    // spill into the mask.
    instance.instanceID = 0x12345678;
    instance.instanceMask = 0x0F;
    instance.instanceContributionToHitGroupIndex = 0xFF000003;
    instance.cullDisabled = true;
    instance.transform[2][3] = 5.0f;
    const RaytracingInstanceRecord record = make_instance_record(instance, 0xABC0);
    // The GPU reads this record as raw bytes, so the packed fields are checked at their byte
    // offsets: 48 bytes of transform, two packed words, then the 64-bit address.
    uint8_t bytes[64];
    std::memcpy(bytes, &record, 64);
    uint32_t word = 0;
    std::memcpy(&word, bytes + 48, 4);
    EXPECT_EQ(word, 0x0F345678u);  // low 24 bits of the id, mask on top
    std::memcpy(&word, bytes + 52, 4);
    // The contribution is cut to its low 24 bits as well, 0x000003, and the instance flags fill
    // the top byte.
    EXPECT_EQ(word, 0x01000003u);
    uint64_t address = 0;
    std::memcpy(&address, bytes + 56, 8);
    EXPECT_EQ(address, 0xABC0u);
    EXPECT_EQ(record.transform[2][3], 5.0f);
    // Instances take 64 bytes each and the total is rounded up to 256: 3 * 64 = 192 becomes 256, 5
    // * 64 = 320 becomes 512.
    EXPECT_EQ(instance_data_size(3), 256u);
    EXPECT_EQ(instance_data_size(5), 512u);
    EXPECT_EQ(acceleration_build_flags(true, true), 12u);
}

TEST(D3D12Raytracing, ShaderBindingTable) {
    // A record is a 32-byte identifier and 8 bytes per argument, rounded up to 64: three arguments
    // need 56 bytes and fit, five need 72 and take 128.
    EXPECT_EQ(shader_record_stride(3), 64u);
    EXPECT_EQ(shader_record_stride(5), 128u);
    EXPECT_EQ(shader_record_stride(0), 64u);

    const uint32_t rayGen[] = {1, 0};
    const uint32_t miss[] = {2};
    ShaderBindingGroups groups;
    // The groups only point at the index arrays, which must outlive both the layout and the fill.
    groups.rayGen = {rayGen, 2};
    groups.miss = {miss, 1};
    ShaderBindingTableInfo table;
    lay_out_shader_binding_table(table, groups, 3);
    EXPECT_EQ(table.groups.rayGen.offset, 0u);
    EXPECT_EQ(table.groups.rayGen.size, 128u);
    // The miss group follows the two ray generation records of 64 bytes each.
    EXPECT_EQ(table.groups.miss.offset, 128u);
    EXPECT_EQ(table.groups.miss.stride, 64u);
    EXPECT_EQ(table.groups.hitGroup.size, 0u);
    EXPECT_EQ(table.groups.hitGroup.stride, 0u);
    EXPECT_EQ(table.groups.callable.offset, 0u);
    // Three records take 192 bytes, and the buffer is rounded up to 256.
    EXPECT_EQ(table.tableBufferData.size(), 256u);

    std::vector<uint8_t> ids(3 * kShaderIdentifierSize);
    // Every byte of a program's identifier is its index plus 1, so the first byte of a record
    // tells which program was written there.
    for (size_t i = 0; i < ids.size(); i++) ids[i] = static_cast<uint8_t>(i / kShaderIdentifierSize + 1);
    const std::vector<const uint8_t*> identifiers = {&ids[0], &ids[32], &ids[64]};
    const std::vector<uint64_t> arguments = {0x1111, 0, 0x3333};
    ASSERT_TRUE(fill_shader_binding_table(table, groups, identifiers, arguments));
    EXPECT_EQ(table.tableBufferData[0], 2u);    // ray generation record 0 is program 1
    EXPECT_EQ(table.tableBufferData[64], 1u);   // record 1 is program 0
    EXPECT_EQ(table.tableBufferData[128], 3u);  // the miss record
    uint64_t argument = 0;
    // Record 1 starts at 64, its arguments after the 32-byte identifier, and the third argument 16
    // bytes further on.
    std::memcpy(&argument, &table.tableBufferData[64 + 32 + 16], 8);
    EXPECT_EQ(argument, 0x3333u);
    EXPECT_EQ(table.tableBufferData[64 + 56], 0u);  // padding stays zero

    // There are identifiers for programs 0 to 2 only. The layout just counts records and accepts
    // index 7; it is the fill that looks the program up and reports failure.
    const uint32_t missing[] = {7};
    groups.callable = {missing, 1};
    ShaderBindingTableInfo other;
    lay_out_shader_binding_table(other, groups, 3);
    EXPECT_FALSE(fill_shader_binding_table(other, groups, identifiers, arguments));

    ShaderBindingGroupInfo group{128, 64, 64, 1};
    // The address is the base plus the group's offset of 128 plus its start index 1 times the
    // stride of 64.
    EXPECT_EQ(shader_table_group_address(0x10000, group), 0x10000u + 128 + 64);
    // An empty group gives address 0, not the table's base, so it is not mistaken for the first
    // group.
    EXPECT_EQ(shader_table_group_address(0x10000, ShaderBindingGroupInfo{}), 0u);
}

// Format sizes, records and enumerations, and the shape of the contract.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "rhi/render_format.hpp"
#include "rhi/render_interface.hpp"

using namespace rhi;

namespace {

// Takes a raw number so that the tests can also pass values that have no enumerator, such as 80 or
// 1000.
uint32_t size_of(uint32_t value) { return render_format_size(static_cast<PixelFormat>(value)); }

}  // namespace

TEST(RenderFormatSize, GivesEveryFormatValueItsBytesPerElement) {
    // The loop runs past 74, the last named value, so 75 to 80 also check the result for numbers
    // outside the enumeration.
    for (uint32_t v = 0; v <= 80; v++) {
        // The start value of 1 stands for whatever no branch below matches: 0, the one-byte
        // formats 49 to 53, and 75 to 80.
        uint32_t expected = 1;
        // The branches follow the runs of the enumeration. Value 33, D32_FLOAT_S8_UINT, sits
        // inside the four-byte run 19 to 36 but takes 8 bytes, so that run is split into 19 to 32
        // and 34 to 36.
        if (v >= 1 && v <= 4) expected = 16;
        else if (v >= 5 && v <= 8) expected = 12;
        else if ((v >= 9 && v <= 18) || v == 33) expected = 8;
        else if ((v >= 54 && v <= 56) || (v >= 63 && v <= 65)) expected = 8;
        else if ((v >= 57 && v <= 62) || (v >= 66 && v <= 74)) expected = 16;
        else if ((v >= 19 && v <= 32) || (v >= 34 && v <= 36)) expected = 4;
        else if (v >= 37 && v <= 48) expected = 2;
        EXPECT_EQ(size_of(v), expected) << "format " << v;
    }
}

TEST(RenderFormatSize, NamedSpotChecks) {
    EXPECT_EQ(render_format_size(PixelFormat::UNDEFINED), 1u);
    EXPECT_EQ(render_format_size(PixelFormat::R32G32B32A32_FLOAT), 16u);
    EXPECT_EQ(render_format_size(PixelFormat::R32G32B32_FLOAT), 12u);
    EXPECT_EQ(render_format_size(PixelFormat::R16G16B16A16_FLOAT), 8u);
    EXPECT_EQ(render_format_size(PixelFormat::D32_FLOAT_S8_UINT), 8u);
    EXPECT_EQ(render_format_size(PixelFormat::R8G8B8A8_UNORM), 4u);
    EXPECT_EQ(render_format_size(PixelFormat::D32_FLOAT), 4u);
    EXPECT_EQ(render_format_size(PixelFormat::R32_UINT), 4u);
    EXPECT_EQ(render_format_size(PixelFormat::D16_UNORM), 2u);
    EXPECT_EQ(render_format_size(PixelFormat::R8_UNORM), 1u);
    // For block-compressed formats the element is a block of 4x4 texels, not a texel: 8 bytes for
    // BC1 and BC4, 16 for BC3 and BC7.
    EXPECT_EQ(render_format_size(PixelFormat::BC1_UNORM), 8u);
    EXPECT_EQ(render_format_size(PixelFormat::BC4_SNORM), 8u);
    EXPECT_EQ(render_format_size(PixelFormat::BC3_UNORM_SRGB), 16u);
    EXPECT_EQ(render_format_size(PixelFormat::BC7_UNORM_SRGB), 16u);
    EXPECT_EQ(size_of(1000), 1u);  // no failure
}

TEST(RenderFormat, BlockCompressionAndDepth) {
    for (uint32_t v = 0; v < 80; v++) {
        // The compressed formats are one unbroken run, 54 to 74. Both functions must agree on its
        // ends: 53 gives false and width 1, 54 gives true and width 4.
        EXPECT_EQ(render_format_is_block_compressed(static_cast<PixelFormat>(v)), v >= 54 && v <= 74) << v;
        EXPECT_EQ(render_format_block_width(static_cast<PixelFormat>(v)), (v >= 54 && v <= 74) ? 4u : 1u) << v;
    }
    EXPECT_TRUE(render_format_is_depth(PixelFormat::D32_FLOAT));
    EXPECT_TRUE(render_format_is_depth(PixelFormat::D32_FLOAT_S8_UINT));
    EXPECT_TRUE(render_format_is_depth(PixelFormat::D16_UNORM));
    // R32_FLOAT has the same four bytes as D32_FLOAT but is a colour format, so size cannot decide
    // what counts as depth.
    EXPECT_FALSE(render_format_is_depth(PixelFormat::R32_FLOAT));
}

TEST(RenderFormat, NamesFollowTheValueOrder) {
    // The samples are spread from 0 to 74, so a name left out or added somewhere between them
    // shows up as a mismatch at the next sample. 75 is the first value past the end and gives a
    // fixed text rather than a null pointer.
    EXPECT_STREQ(render_format_name(PixelFormat::UNDEFINED), "UNDEFINED");
    EXPECT_STREQ(render_format_name(PixelFormat::R32G32_SINT), "R32G32_SINT");
    EXPECT_STREQ(render_format_name(PixelFormat::B8G8R8A8_UNORM), "B8G8R8A8_UNORM");
    EXPECT_STREQ(render_format_name(PixelFormat::D16_UNORM), "D16_UNORM");
    EXPECT_STREQ(render_format_name(PixelFormat::BC6H_TYPELESS), "BC6H_TYPELESS");
    EXPECT_STREQ(render_format_name(PixelFormat::BC7_UNORM_SRGB), "BC7_UNORM_SRGB");
    EXPECT_STREQ(render_format_name(static_cast<PixelFormat>(75)), "UNKNOWN");
}

// The interface's own numbering.
static_assert(static_cast<uint32_t>(PixelFormat::R32G32_SINT) == 18);
// Most of these pin the start or end of a run of formats. An enumerator inserted in the middle
// stops the build here, before the numeric ranges used in the tests above, such as 54 to 74,
// quietly come to mean other formats.
static_assert(static_cast<uint32_t>(PixelFormat::R8G8B8A8_TYPELESS) == 19);
static_assert(static_cast<uint32_t>(PixelFormat::B8G8R8A8_UNORM) == 24);
static_assert(static_cast<uint32_t>(PixelFormat::R16G16_TYPELESS) == 25);
static_assert(static_cast<uint32_t>(PixelFormat::R32_TYPELESS) == 31);
static_assert(static_cast<uint32_t>(PixelFormat::D32_FLOAT) == 32);
static_assert(static_cast<uint32_t>(PixelFormat::D32_FLOAT_S8_UINT) == 33);
static_assert(static_cast<uint32_t>(PixelFormat::R32_FLOAT) == 34);
static_assert(static_cast<uint32_t>(PixelFormat::R8G8_TYPELESS) == 37);
static_assert(static_cast<uint32_t>(PixelFormat::R16_TYPELESS) == 42);
static_assert(static_cast<uint32_t>(PixelFormat::D16_UNORM) == 44);
static_assert(static_cast<uint32_t>(PixelFormat::R8_TYPELESS) == 49);
static_assert(static_cast<uint32_t>(PixelFormat::BC1_TYPELESS) == 54);
static_assert(static_cast<uint32_t>(PixelFormat::BC6H_TYPELESS) == 69);
static_assert(static_cast<uint32_t>(PixelFormat::BC7_TYPELESS) == 72);
static_assert(static_cast<uint32_t>(PixelFormat::BC7_UNORM_SRGB) == 74);
// The other enumerations are pinned by one late value each, which moves if anything is inserted
// before it.
static_assert(static_cast<uint32_t>(Blend::INV_SRC1_ALPHA) == 17);
static_assert(static_cast<uint32_t>(LogicOperation::OR_INVERTED) == 16);
static_assert(static_cast<uint32_t>(TextureLayout::PRESENT) == 10);
static_assert(static_cast<uint32_t>(DescriptorRangeType::ACCELERATION_STRUCTURE) == 11);
static_assert(static_cast<uint32_t>(ResolveMode::AVERAGE) == 2);
static_assert(static_cast<uint32_t>(ShaderFormat::SPIRV) == 2);
static_assert(static_cast<uint32_t>(DeviceType::CPU) == 4);
static_assert(static_cast<uint32_t>(TextureTiling::ROW_MAJOR) == 1);
static_assert(static_cast<uint8_t>(ComponentSwizzle::A) == 6);
static_assert(sizeof(ComponentSwizzle) == 1);
// The four-byte PixelFormat also fixes the layout of ClearValue, whose union is expected at offset
// 4 further down.
static_assert(sizeof(PixelFormat) == 4 && sizeof(HeapType) == 4 && sizeof(TextureLayout) == 4);
// Flags are single bits that callers combine with |, so a changed value could overlap another
// flag.
static_assert(BufferFlag::UNORDERED_ACCESS == 0x200 && BufferFlag::SHADER_BINDING_TABLE == 0x100);
static_assert(TextureFlag::CUBE == 0x10 && ShaderStage::CALLABLE == 0x200 && BarrierStage::COPY == 0x4);

TEST(RenderRecords, DescriptionsDefaultToTheirSafeValues) {
    // The record is declared without an initializer, so the values read here have to come from the
    // type itself and not from zeroed memory.
    GraphicsPipelineDescription g;
    EXPECT_EQ(g.pipelineLayout, nullptr);
    // NEVER lets no fragment pass, so a pipeline that uses the depth test has to choose its own
    // function.
    EXPECT_EQ(g.depthFunction, ComparisonFunction::NEVER);
    EXPECT_FALSE(g.depthClipEnabled);
    // All bits set means the masks leave the stencil value whole, both when it is compared and
    // when it is written.
    EXPECT_EQ(g.stencilReadMask, 0xFFFFFFFFu);
    EXPECT_EQ(g.stencilWriteMask, 0xFFFFFFFFu);
    EXPECT_EQ(g.stencilFrontFace.passOp, StencilOp::KEEP);
    EXPECT_EQ(g.stencilBackFace.compareFunction, ComparisonFunction::ALWAYS);
    EXPECT_EQ(g.multisampling.sampleCount, 1u);
    EXPECT_FALSE(g.multisampling.sampleLocationsEnabled);
    EXPECT_EQ(g.primitiveTopology, PrimitiveTopology::TRIANGLE_LIST);
    EXPECT_EQ(g.cullMode, CullMode::NONE);
    EXPECT_EQ(g.frontFace, FrontFace::CLOCKWISE);
    // All eight slots carry defaults although renderTargetCount is 0, so a caller that raises the
    // count finds each slot already filled in.
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(g.renderTargetFormat[i], PixelFormat::UNDEFINED);
        EXPECT_EQ(g.renderTargetBlend[i].renderTargetWriteMask, 0xF);
        EXPECT_FALSE(g.renderTargetBlend[i].blendEnabled);
        // The Vulkan conversion turns UNKNOWN into VK_BLEND_FACTOR_MAX_ENUM, which is no usable
        // factor. Whoever enables blending must therefore set the factors too.
        EXPECT_EQ(g.renderTargetBlend[i].srcBlend, Blend::UNKNOWN);
    }
    EXPECT_EQ(g.renderTargetCount, 0u);
    EXPECT_EQ(g.logicOp, LogicOperation::NOOP);
    EXPECT_EQ(g.inputSlotsCount + g.inputElementsCount + g.specConstantsCount, 0u);

    TextureDescription t;
    // UNKNOWN has no Vulkan image type either, so the dimension has to be set before a texture is
    // described fully.
    EXPECT_EQ(t.dimension, TextureDimension::UNKNOWN);
    EXPECT_EQ(t.multisampling.sampleCount, 1u);
    EXPECT_EQ(t.format, PixelFormat::UNDEFINED);
    EXPECT_EQ(t.tiling, TextureTiling::OPTIMAL);
    EXPECT_EQ(t.optimizedClearValue, nullptr);
    EXPECT_FALSE(t.committed);

    DeviceDescription d;
    EXPECT_EQ(d.name, "Unknown");
    EXPECT_EQ(d.type, DeviceType::UNDEFINED);
    DeviceCapabilities c;
    EXPECT_FALSE(c.raytracing);
    EXPECT_EQ(c.maxTextureSize, 0u);
    InterfaceCapabilities ic;
    EXPECT_EQ(ic.shaderFormat, ShaderFormat::NONE);
}

TEST(RenderRecords, ClearValueIsAFormatAndASixteenByteUnion) {
    // The format takes bytes 0 to 3 and the union the next 16, which gives 4 + 16 = 20 with no
    // padding.
    EXPECT_EQ(offsetof(ClearValue, color), 4u);
    EXPECT_EQ(sizeof(ClearValue), 20u);
    ClearValue v;
    // The depth and the red channel share the first four bytes of the union, so setting one
    // overwrites the other. A clear value therefore holds either a colour or a depth and stencil
    // pair.
    v.depthStencil.depth = 0.5f;
    v.depthStencil.stencil = 7;
    EXPECT_EQ(v.color.r, 0.5f);
}

TEST(RenderRecords, CopyLocationHelpers) {
    // The mip level comes before the array index. The two numbers differ so that swapped arguments
    // would be noticed.
    TextureCopyLocation s = TextureCopyLocation::Subresource(nullptr, 3, 2);
    EXPECT_EQ(s.type, TextureCopyType::SUBRESOURCE);
    EXPECT_EQ(s.subresource.mipLevel, 3u);
    EXPECT_EQ(s.subresource.arrayIndex, 2u);
    TextureCopyLocation f = TextureCopyLocation::PlacedFootprint(nullptr, PixelFormat::BC1_UNORM, 6, 6, 1, 6, 128);
    EXPECT_EQ(f.type, TextureCopyType::PLACED_FOOTPRINT);
    // The row width stays at the 6 texels passed in. It is neither rounded up to 8 nor turned into
    // 2 blocks, although BC1 stores blocks four texels wide.
    EXPECT_EQ(f.placedFootprint.rowWidth, 6u);
    EXPECT_EQ(f.placedFootprint.offset, 128u);
}

// The contract's classes hold no state of their own and are abstract.
static_assert(std::is_abstract_v<RenderInterface> && std::is_abstract_v<RenderDevice>);
static_assert(std::is_abstract_v<RenderCommandList> && std::is_abstract_v<RenderSwapChain>);
// A virtual destructor lets an object be deleted through a pointer to its interface and still run
// the back end's own destructor.
static_assert(std::has_virtual_destructor_v<RenderTextureView> && std::has_virtual_destructor_v<RenderSampler>);
static_assert(sizeof(RenderCommandFence) == sizeof(void*));  // only the virtual table pointer

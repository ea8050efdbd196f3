/*
 * Carries the state of every resource, pipeline and copy as plain data, so calling code can fill
 * in a record and hand it over as a single argument. Zero-valued enumerators and null pointers
 * mark what has not been chosen yet, and static factories fill the common combinations. Records
 * refer to GPU objects, names and arrays through raw pointers, usually with a count beside them,
 * and own none of these. The pointed-to data must therefore outlive each use of the record, and
 * copying a record copies only the pointers. Only the ray-tracing build and table results, and the
 * device name, own their storage.
 */
#pragma once

// Records and enumerations of the render interface.
// Plain aggregates with safe defaults; no graphics API appears here.

#include <cstdint>
#include <string>
#include <vector>

namespace rhi {

// Forward declarations are enough because the records hold only pointers to these classes, so this
// header needs none of their definitions.
class RenderBuffer;
class RenderBufferFormattedView;
class RenderTexture;
class RenderTextureView;
class RenderSampler;
class RenderShader;
class RenderPipeline;
class RenderPipelineLayout;
class RenderAccelerationStructure;

// ---------------------------------------------------------------------------------------------
// Pixel formats: 75 values, numbered like the DXGI formats of the same names for 0 to 18.

enum class PixelFormat : uint32_t {
    UNDEFINED = 0,
    R32G32B32A32_TYPELESS,
    R32G32B32A32_FLOAT,
    R32G32B32A32_UINT,
    R32G32B32A32_SINT,
    R32G32B32_TYPELESS,
    R32G32B32_FLOAT,
    R32G32B32_UINT,
    R32G32B32_SINT,
    R16G16B16A16_TYPELESS,
    R16G16B16A16_FLOAT,
    R16G16B16A16_UNORM,
    R16G16B16A16_UINT,
    R16G16B16A16_SNORM,
    R16G16B16A16_SINT,
    R32G32_TYPELESS,
    R32G32_FLOAT,
    R32G32_UINT,
    R32G32_SINT,  // 18
    // From here on the numbers part from DXGI, where R8G8B8A8_TYPELESS is 27 and not 19. A plain
    // cast to DXGI_FORMAT is therefore right only up to 18; later values need a lookup.
    R8G8B8A8_TYPELESS,  // 19
    R8G8B8A8_UNORM,
    R8G8B8A8_UINT,
    R8G8B8A8_SNORM,
    R8G8B8A8_SINT,
    B8G8R8A8_UNORM,  // 24
    R16G16_TYPELESS,  // 25
    R16G16_FLOAT,
    R16G16_UNORM,
    R16G16_UINT,
    R16G16_SNORM,
    R16G16_SINT,
    R32_TYPELESS,  // 31
    D32_FLOAT,  // 32
    // Depth formats sit among the colour formats of similar size. A range test from R32_TYPELESS
    // (31) to R32_SINT (36) also catches D32_FLOAT and this format, which carries a stencil part
    // besides its 32-bit depth.
    D32_FLOAT_S8_UINT,  // 33
    R32_FLOAT,  // 34
    R32_UINT,
    R32_SINT,
    R8G8_TYPELESS,  // 37
    R8G8_UNORM,
    R8G8_UINT,
    R8G8_SNORM,
    R8G8_SINT,
    R16_TYPELESS,  // 42
    R16_FLOAT,
    D16_UNORM,  // 44
    R16_UNORM,
    R16_UINT,
    R16_SNORM,
    R16_SINT,
    R8_TYPELESS,  // 49
    R8_UNORM,
    R8_UINT,
    R8_SNORM,
    R8_SINT,
    // Values from here to the end, 54 to 74, are exactly the block-compressed formats. They store
    // 4x4 texel blocks, 8 bytes each for BC1 and BC4 and 16 for the others, so sizes must be
    // rounded up to whole blocks: a row 10 texels wide takes 3 blocks.
    BC1_TYPELESS,  // 54
    BC1_UNORM,
    BC1_UNORM_SRGB,
    BC2_TYPELESS,
    BC2_UNORM,
    BC2_UNORM_SRGB,
    BC3_TYPELESS,
    BC3_UNORM,
    BC3_UNORM_SRGB,
    BC4_TYPELESS,
    BC4_UNORM,
    BC4_SNORM,
    BC5_TYPELESS,
    BC5_UNORM,
    BC5_SNORM,
    BC6H_TYPELESS,  // 69
    BC6H_UF16,
    BC6H_SF16,
    BC7_TYPELESS,  // 72
    BC7_UNORM,
    BC7_UNORM_SRGB,  // 74
};

// Must stay one above the last enumerator, BC7_UNORM_SRGB at 74. The enumerators have no gaps, so
// a table of this length can be indexed directly by the format value.
constexpr uint32_t pixel_format_count = 75;

// ---------------------------------------------------------------------------------------------
// Enumerations (unsigned 32-bit; unless stated, 1-based and 0 means "not set").

enum class HeapType : uint32_t { UNKNOWN = 0, DEFAULT = 1, UPLOAD = 2, READBACK = 3, GPU_UPLOAD = 4 };

enum class CommandListType : uint32_t { UNKNOWN = 0, DIRECT = 1, COMPUTE = 2, COPY = 3 };

enum class PrimitiveTopology : uint32_t {
    UNKNOWN = 0,
    POINT_LIST = 1,
    LINE_LIST = 2,
    LINE_STRIP = 3,
    TRIANGLE_LIST = 4,
    TRIANGLE_STRIP = 5,
    TRIANGLE_FAN = 6,
};

// NONE (1) is the real choice of drawing both faces, while UNKNOWN (0) means no choice was made.
// Zeroed memory therefore does not mean "no culling".
enum class CullMode : uint32_t { UNKNOWN = 0, NONE = 1, FRONT = 2, BACK = 3 };

enum class FrontFace : uint32_t { UNKNOWN = 0, CLOCKWISE = 1, COUNTER_CLOCKWISE = 2 };

enum class ComparisonFunction : uint32_t {
    UNKNOWN = 0,
    NEVER = 1,
    LESS = 2,
    EQUAL = 3,
    LESS_EQUAL = 4,
    GREATER = 5,
    NOT_EQUAL = 6,
    GREATER_EQUAL = 7,
    ALWAYS = 8,
};

enum class StencilOp : uint32_t {
    UNKNOWN = 0,
    KEEP = 1,
    ZERO = 2,
    REPLACE = 3,
    INCREMENT_AND_CLAMP = 4,
    DECREMENT_AND_CLAMP = 5,
    INVERT = 6,
    INCREMENT_AND_WRAP = 7,
    DECREMENT_AND_WRAP = 8,
};

// The SRC1 factors read the second colour output of the pixel shader, which is dual-source
// blending. SRC_ALPHA_SAT uses min(source alpha, 1 - destination alpha) for the colour channels
// and 1 for alpha.
enum class Blend : uint32_t {
    UNKNOWN = 0,
    ZERO = 1,
    ONE = 2,
    SRC_COLOR = 3,
    INV_SRC_COLOR = 4,
    SRC_ALPHA = 5,
    INV_SRC_ALPHA = 6,
    DEST_ALPHA = 7,
    INV_DEST_ALPHA = 8,
    DEST_COLOR = 9,
    INV_DEST_COLOR = 10,
    SRC_ALPHA_SAT = 11,
    BLEND_FACTOR = 12,
    INV_BLEND_FACTOR = 13,
    SRC1_COLOR = 14,
    INV_SRC1_COLOR = 15,
    SRC1_ALPHA = 16,
    INV_SRC1_ALPHA = 17,
};

enum class BlendOperation : uint32_t { UNKNOWN = 0, ADD = 1, SUBTRACT = 2, REV_SUBTRACT = 3, MIN = 4, MAX = 5 };

enum class LogicOperation : uint32_t {
    UNKNOWN = 0,
    CLEAR = 1,
    SET = 2,
    COPY = 3,
    COPY_INVERTED = 4,
    NOOP = 5,
    INVERT = 6,
    AND = 7,
    NAND = 8,
    OR = 9,
    NOR = 10,
    XOR = 11,
    EQUIV = 12,
    AND_REVERSE = 13,
    AND_INVERTED = 14,
    OR_REVERSE = 15,
    OR_INVERTED = 16,
};

enum class InputClassification : uint32_t { UNKNOWN = 0, PER_VERTEX_DATA = 1, PER_INSTANCE_DATA = 2 };

enum class Filter : uint32_t { UNKNOWN = 0, NEAREST = 1, LINEAR = 2 };

enum class MipmapMode : uint32_t { UNKNOWN = 0, NEAREST = 1, LINEAR = 2 };

enum class AddressMode : uint32_t { UNKNOWN = 0, WRAP = 1, MIRROR = 2, CLAMP = 3, BORDER = 4, MIRROR_ONCE = 5 };

enum class BorderColor : uint32_t { UNKNOWN = 0, TRANSPARENT = 1, OPAQUE_ZERO = 2, OPAQUE_ONE = 3 };

enum class ShaderVisibility : uint32_t { UNKNOWN = 0, ALL = 1, VERTEX = 2, GEOMETRY = 3, PIXEL = 4 };

enum class TextureDimension : uint32_t { UNKNOWN = 0, TEXTURE_1D = 1, TEXTURE_2D = 2, TEXTURE_3D = 3 };

// Values 1 to 3 match TextureDimension, but a cube exists only as a view: the resource itself is a
// 2D texture array, and TextureFlag::CUBE marks it as usable this way.
enum class TextureViewDimension : uint32_t {
    UNKNOWN = 0,
    TEXTURE_1D = 1,
    TEXTURE_2D = 2,
    TEXTURE_3D = 3,
    TEXTURE_CUBE = 4,
};

// Zero is a real setting here, so a zeroed field means OPTIMAL.
enum class TextureTiling : uint32_t { OPTIMAL = 0, ROW_MAJOR = 1 };

// One byte wide, unlike its neighbours. IDENTITY is zero, so a zeroed set of four swizzles passes
// each channel through unchanged, whereas ZERO (1) forces the channel to the constant 0.
enum class ComponentSwizzle : uint8_t { IDENTITY = 0, ZERO = 1, ONE = 2, R = 3, G = 4, B = 5, A = 6 };

enum class TextureLayout : uint32_t {
    UNDEFINED = 0,
    GENERAL = 1,
    SHADER_READ = 2,
    COLOR_WRITE = 3,
    DEPTH_WRITE = 4,
    DEPTH_READ = 5,
    COPY_SOURCE = 6,
    COPY_DEST = 7,
    RESOLVE_SOURCE = 8,
    RESOLVE_DEST = 9,
    PRESENT = 10,
};

// A scoped enumeration, not a flag set: READ | WRITE does not compile without casts, and 3 has no
// named meaning.
enum class BufferAccess : uint32_t { UNKNOWN = 0, READ = 1, WRITE = 2 };

enum class DescriptorRangeType : uint32_t {
    UNKNOWN = 0,
    CONSTANT_BUFFER = 1,
    FORMATTED_BUFFER = 2,
    READ_WRITE_FORMATTED_BUFFER = 3,
    TEXTURE = 4,
    READ_WRITE_TEXTURE = 5,
    SAMPLER = 6,
    STRUCTURED_BUFFER = 7,
    READ_WRITE_STRUCTURED_BUFFER = 8,
    BYTE_ADDRESS_BUFFER = 9,
    READ_WRITE_BYTE_ADDRESS_BUFFER = 10,
    ACCELERATION_STRUCTURE = 11,
};

enum class RootDescriptorType : uint32_t { UNKNOWN = 0, CONSTANT_BUFFER = 1, SHADER_RESOURCE = 2, UNORDERED_ACCESS = 3 };

// Zero means MIN and there is no "not set" value, so a zeroed field asks for a minimum resolve and
// not for the usual average.
enum class ResolveMode : uint32_t { MIN = 0, MAX = 1, AVERAGE = 2 };

enum class ShaderFormat : uint32_t { NONE = 0, DXIL = 1, SPIRV = 2 };

enum class DeviceType : uint32_t { UNDEFINED = 0, INTEGRATED = 1, DISCRETE = 2, VIRTUAL = 3, CPU = 4 };

enum class AccelerationStructureType : uint32_t { UNKNOWN = 0, TOP_LEVEL = 1, BOTTOM_LEVEL = 2 };

enum class TextureCopyType : uint32_t { UNKNOWN = 0, SUBRESOURCE = 1, PLACED_FOOTPRINT = 2 };

enum class RaytracingShaderType : uint32_t {
    UNKNOWN = 0,
    RAYGEN = 1,
    MISS = 2,
    CLOSEST_HIT = 3,
    ANY_HIT = 4,
    INTERSECTION = 5,
    CALLABLE = 6,
};

// ---------------------------------------------------------------------------------------------
// Flag sets (unsigned 32-bit bit sets).

using BarrierStages = uint32_t;
namespace BarrierStage {
// These sets use unscoped enums inside a namespace, so values combine with | into a plain uint32_t
// without casts while their names stay qualified. GRAPHICS_AND_COMPUTE is 0x1 | 0x2 = 0x3 and
// leaves out COPY, which must be added as 0x4 to give 0x7.
enum : uint32_t { NONE = 0x0, GRAPHICS = 0x1, COMPUTE = 0x2, COPY = 0x4, GRAPHICS_AND_COMPUTE = 0x3 };
}

using BufferFlags = uint32_t;
namespace BufferFlag {
enum : uint32_t {
    NONE = 0x0,
    VERTEX = 0x1,
    INDEX = 0x2,
    STORAGE = 0x4,
    CONSTANT = 0x8,
    FORMATTED = 0x10,
    ACCELERATION_STRUCTURE = 0x20,
    ACCELERATION_STRUCTURE_INPUT = 0x40,
    ACCELERATION_STRUCTURE_SCRATCH = 0x80,
    SHADER_BINDING_TABLE = 0x100,
    UNORDERED_ACCESS = 0x200,
};
}

using TextureFlags = uint32_t;
namespace TextureFlag {
enum : uint32_t {
    NONE = 0x0,
    RENDER_TARGET = 0x1,
    DEPTH_TARGET = 0x2,
    STORAGE = 0x4,
    UNORDERED_ACCESS = 0x8,
    CUBE = 0x10,
};
}

using ShaderStageFlags = uint32_t;
namespace ShaderStage {
// The bits do not follow the numbering of RaytracingShaderType: CLOSEST_HIT is 3 there but 0x40
// here, and MISS is 2 there but 0x80 here. Shifting 1 by the type value gives wrong stages; map
// them case by case.
enum : uint32_t {
    NONE = 0x0,
    VERTEX = 0x1,
    GEOMETRY = 0x2,
    PIXEL = 0x4,
    COMPUTE = 0x8,
    RAYGEN = 0x10,
    ANY_HIT = 0x20,
    CLOSEST_HIT = 0x40,
    MISS = 0x80,
    INTERSECTION = 0x100,
    CALLABLE = 0x200,
};
}

// Colour write mask, one byte.
namespace ColorWrite {
// ALL is 0x1 | 0x2 | 0x4 | 0x8 = 0xF. Combining two of these values yields an int through integer
// promotion, so braces around a non-constant combination need a cast back to uint8_t.
enum : uint8_t { RED = 0x1, GREEN = 0x2, BLUE = 0x4, ALPHA = 0x8, ALL = 0xF };
}

// ---------------------------------------------------------------------------------------------
// The native window a swap chain presents to. On X11, `display` is the Xlib Display* and
// `window` the Window id; a Win32 back end would carry its HWND in `window`.

struct RenderWindow {
    void* display = nullptr;
    uint64_t window = 0;
};

// ---------------------------------------------------------------------------------------------
// Command records (used by resource records too).

struct BufferReference {
    RenderBuffer* ref = nullptr;
    uint64_t offset = 0;

    BufferReference() = default;
    // Left implicit on purpose of use: a bare RenderBuffer* converts to a reference at offset 0
    // wherever a BufferReference is expected. The offset is not checked against the size of the
    // buffer.
    BufferReference(RenderBuffer* buffer, uint64_t byteOffset = 0) : ref(buffer), offset(byteOffset) {}
};

struct Range {
    uint64_t begin = 0;
    uint64_t end = 0;
};

// Holds edges, not an origin and a size as Viewport does. The values are signed, so edges may lie
// left of or above the origin, which the unsigned Box cannot express.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct Box {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t front = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    uint32_t back = 0;
};

// The depth range already covers 0 to 1, but width and height start at 0 and have to be set before
// anything can be drawn.
struct Viewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// The index width comes from the format, normally R16_UINT or R32_UINT, and has no usable default.
// The size is 32-bit although buffer sizes are 64-bit, so one view spans less than 4 GiB.
struct IndexBufferView {
    BufferReference buffer;
    uint32_t size = 0;
    PixelFormat format = PixelFormat::UNDEFINED;
};

// There is no stride here; it belongs to the InputSlot of the pipeline, so the view and the
// pipeline must agree on the vertex layout.
struct VertexBufferView {
    BufferReference buffer;
    uint32_t size = 0;
};

struct BufferBarrier {
    RenderBuffer* buffer = nullptr;
    BufferAccess access = BufferAccess::UNKNOWN;
};

// Names only the layout to move to, with no field for the current one. Whoever records the
// transition has to know the earlier layout from elsewhere; BufferBarrier works the same way for
// access.
struct TextureBarrier {
    RenderTexture* texture = nullptr;
    TextureLayout layout = TextureLayout::UNDEFINED;
};

struct TextureCopySubresource {
    uint32_t mipLevel = 0;
    uint32_t arrayIndex = 0;
};

// The fields have no initializers, so the type keeps a trivial default constructor. That lets a
// plain assignment make it the active member of the union in TextureCopyLocation. A local variable
// of this type starts with indeterminate values, so set all six fields.
struct TexturePlacedFootprint {
    PixelFormat format;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t rowWidth;
    uint64_t offset;
};

// A tagged union: type tells which member may be read. SUBRESOURCE goes with texture and
// subresource, PLACED_FOOTPRINT with buffer and placedFootprint, and the factories leave the other
// pointer null. Reading the member that type does not name is undefined behaviour.
struct TextureCopyLocation {
    RenderTexture* texture = nullptr;
    RenderBuffer* buffer = nullptr;
    TextureCopyType type = TextureCopyType::UNKNOWN;
    union {
        // This initializer is required. TextureCopySubresource has a non-trivial default
        // constructor because of its own defaults, so without an initialized member the default
        // constructor of TextureCopyLocation would be deleted and both factories would stop
        // compiling.
        TextureCopySubresource subresource{};
        TexturePlacedFootprint placedFootprint;
    };

    static TextureCopyLocation Subresource(RenderTexture* texture, uint32_t mipLevel = 0, uint32_t arrayIndex = 0) {
        TextureCopyLocation loc;
        loc.texture = texture;
        loc.type = TextureCopyType::SUBRESOURCE;
        loc.subresource = {mipLevel, arrayIndex};
        return loc;
    }

    static TextureCopyLocation PlacedFootprint(RenderBuffer* buffer, PixelFormat format, uint32_t width, uint32_t height,
                                               uint32_t depth, uint32_t rowWidth, uint64_t offset = 0) {
        TextureCopyLocation loc;
        loc.buffer = buffer;
        loc.type = TextureCopyType::PLACED_FOOTPRINT;
        // Assigning the whole struct switches the active union member from subresource to
        // placedFootprint. The values go in by position, so this list must follow the field order
        // of TexturePlacedFootprint; four neighbours are uint32_t, and a swap among them would
        // compile unnoticed.
        loc.placedFootprint = {format, width, height, depth, rowWidth, offset};
        return loc;
    }
};

// ---------------------------------------------------------------------------------------------
// Resource records.

struct BufferDescription {
    uint64_t size = 0;
    HeapType heapType = HeapType::DEFAULT;
    BufferFlags flags = BufferFlag::NONE;
    bool committed = false;

    static BufferDescription DefaultBuffer(uint64_t size, BufferFlags flags = BufferFlag::NONE) {
        // Aggregate initialization by position: a field inserted or moved in BufferDescription has
        // to be matched in all three factories. The static member functions do not stop the type
        // from being an aggregate, but adding a constructor would.
        return {size, HeapType::DEFAULT, flags, false};
    }
    static BufferDescription UploadBuffer(uint64_t size, BufferFlags flags = BufferFlag::NONE) {
        return {size, HeapType::UPLOAD, flags, false};
    }
    static BufferDescription ReadbackBuffer(uint64_t size, BufferFlags flags = BufferFlag::NONE) {
        return {size, HeapType::READBACK, flags, false};
    }
};

struct SampleLocation {
    int8_t x = 0;
    int8_t y = 0;
};

// The array has 16 fixed entries, so a sampleCount above 16 would have no location for some
// samples. Locations come into play only when sampleLocationsEnabled is set as well.
struct MultisamplingDescription {
    uint32_t sampleCount = 1;
    SampleLocation sampleLocations[16] = {};
    bool sampleLocationsEnabled = false;
};

// Without initializers for the same reason as TexturePlacedFootprint: the trivial default
// constructor allows assignment to make it the active member in ClearValue.
struct DepthStencilValue {
    float depth;
    uint8_t stencil;
};

// Starts with color active. For a depth target assign the whole member, as in value.depthStencil =
// {1.0f, 0}, so that it becomes active. No tag is stored beside the union, so format is what tells
// a reader which member applies.
struct ClearValue {
    PixelFormat format = PixelFormat::UNDEFINED;
    union {
        Color color{};
        DepthStencilValue depthStencil;
    };
};

struct TextureDescription {
    TextureDimension dimension = TextureDimension::UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t mipLevels = 0;
    uint32_t arraySize = 0;
    MultisamplingDescription multisampling;
    PixelFormat format = PixelFormat::UNDEFINED;
    TextureTiling tiling = TextureTiling::OPTIMAL;
    // Borrowed, not copied: the ClearValue must still exist whenever the description is read,
    // including through copies of the description.
    const ClearValue* optimizedClearValue = nullptr;
    TextureFlags flags = TextureFlag::NONE;
    bool committed = false;

    // Sets depth and arraySize to 1, which a hand-filled description must also do because both
    // default to 0. Sample count 1, optimal tiling and no clear value come from the defaults. The
    // mip count is taken as given and not checked against the size.
    static TextureDescription Texture2D(uint32_t width, uint32_t height, uint32_t mipLevels, PixelFormat format,
                                        TextureFlags flags = TextureFlag::NONE) {
        TextureDescription desc;
        desc.dimension = TextureDimension::TEXTURE_2D;
        desc.width = width;
        desc.height = height;
        desc.depth = 1;
        desc.mipLevels = mipLevels;
        desc.arraySize = 1;
        desc.format = format;
        desc.flags = flags;
        return desc;
    }

    // Builds on Texture2D with a single mip and exactly the RENDER_TARGET flag. For further uses,
    // OR more flags into the result: adding STORAGE gives 0x1 | 0x4 = 0x5. The sample count is
    // stored unchecked.
    static TextureDescription ColorTarget(uint32_t width, uint32_t height, PixelFormat format,
                                          uint32_t sampleCount = 1) {
        TextureDescription desc = Texture2D(width, height, 1, format, TextureFlag::RENDER_TARGET);
        desc.multisampling.sampleCount = sampleCount;
        return desc;
    }

    static TextureDescription DepthTarget(uint32_t width, uint32_t height, PixelFormat format,
                                          uint32_t sampleCount = 1) {
        TextureDescription desc = Texture2D(width, height, 1, format, TextureFlag::DEPTH_TARGET);
        desc.multisampling.sampleCount = sampleCount;
        return desc;
    }
};

struct TextureViewDescription {
    PixelFormat format = PixelFormat::UNDEFINED;
    TextureViewDimension dimension = TextureViewDimension::UNKNOWN;
    uint32_t mipLevels = 0;
    uint32_t mipSlice = 0;
    uint32_t arraySize = 0;
    uint32_t arrayIndex = 0;
    ComponentSwizzle r = ComponentSwizzle::IDENTITY;
    ComponentSwizzle g = ComponentSwizzle::IDENTITY;
    ComponentSwizzle b = ComponentSwizzle::IDENTITY;
    ComponentSwizzle a = ComponentSwizzle::IDENTITY;

    // The view starts at mip 0 and layer 0 with identity swizzles. The default covers one mip
    // only, so a texture with 10 mips needs mipLevels = 10 for the whole chain to be visible.
    static TextureViewDescription Texture2D(PixelFormat format, uint32_t mipLevels = 1) {
        TextureViewDescription desc;
        desc.format = format;
        desc.dimension = TextureViewDimension::TEXTURE_2D;
        desc.mipLevels = mipLevels;
        desc.arraySize = 1;
        return desc;
    }
};

// The start is counted in elements, not bytes: stride 16 and firstElement 10 begin at byte 160.
// Widen to 64 bits before multiplying, since the product of two uint32_t values can wrap.
struct BufferStructuredView {
    uint32_t structureByteStride = 0;
    uint32_t firstElement = 0;
};

struct PoolDescription {
    HeapType heapType = HeapType::DEFAULT;
    uint32_t minBlockCount = 0;
    uint32_t maxBlockCount = 0;
    bool useLinearAlgorithm = false;
    bool allowOnlyBuffers = false;
};

// Anisotropy and comparison each take a value and a switch. The values are preset to 16 and
// LESS_EQUAL but both switches are off, so changing maxAnisotropy or comparisonFunc alone does not
// turn the feature on.
struct SamplerDescription {
    Filter minFilter = Filter::LINEAR;
    Filter magFilter = Filter::LINEAR;
    MipmapMode mipmapMode = MipmapMode::LINEAR;
    AddressMode addressU = AddressMode::WRAP;
    AddressMode addressV = AddressMode::WRAP;
    AddressMode addressW = AddressMode::WRAP;
    float mipLODBias = 0.0f;
    uint32_t maxAnisotropy = 16;
    bool anisotropyEnabled = false;
    ComparisonFunction comparisonFunc = ComparisonFunction::LESS_EQUAL;
    bool comparisonEnabled = false;
    BorderColor borderColor = BorderColor::OPAQUE_ONE;
    float minLOD = 0.0f;
    float maxLOD = 1000.0f;  // above every mip chain
    ShaderVisibility shaderVisibility = ShaderVisibility::ALL;
};

struct AccelerationStructureDescription {
    AccelerationStructureType type = AccelerationStructureType::UNKNOWN;
    BufferReference buffer;
    uint64_t size = 0;
};

// ---------------------------------------------------------------------------------------------
// Pipeline records.

struct SpecConstant {
    uint32_t index = 0;
    // Raw 32 bits. Assigning a float converts it numerically, so 1.0f would be stored as 1; copy
    // the bit pattern, 0x3F800000, when the shader constant is a float.
    uint32_t value = 0;
};

struct InputSlot {
    uint32_t index = 0;
    uint32_t stride = 0;
    InputClassification classification = InputClassification::PER_VERTEX_DATA;
};

// Identifies the input in two ways: semanticName with semanticIndex as HLSL does, and location as
// SPIR-V does. Filling both keeps one element usable with either shader format. The name is a
// borrowed string.
struct InputElement {
    const char* semanticName = nullptr;
    uint32_t semanticIndex = 0;
    uint32_t location = 0;
    PixelFormat format = PixelFormat::UNDEFINED;
    uint32_t slotIndex = 0;
    uint32_t alignedByteOffset = 0;
};

// Factors and operations default to UNKNOWN, so setting blendEnabled alone gives an incomplete
// state. Start from Copy() or AlphaBlend() and change what differs.
struct BlendDescription {
    bool blendEnabled = false;
    Blend srcBlend = Blend::UNKNOWN;
    Blend dstBlend = Blend::UNKNOWN;
    BlendOperation blendOp = BlendOperation::UNKNOWN;
    Blend srcBlendAlpha = Blend::UNKNOWN;
    Blend dstBlendAlpha = Blend::UNKNOWN;
    BlendOperation blendOpAlpha = BlendOperation::UNKNOWN;
    uint8_t renderTargetWriteMask = ColorWrite::ALL;

    // Blending off, every channel written, with valid factors for back ends that check them.
    static BlendDescription Copy() {
        BlendDescription desc;
        desc.srcBlend = Blend::ONE;
        desc.dstBlend = Blend::ZERO;
        desc.blendOp = BlendOperation::ADD;
        desc.srcBlendAlpha = Blend::ONE;
        desc.dstBlendAlpha = Blend::ZERO;
        desc.blendOpAlpha = BlendOperation::ADD;
        return desc;
    }

    // Colour: source x source alpha + destination x (1 - source alpha); alpha: source +
    // destination x (1 - source alpha).
    static BlendDescription AlphaBlend() {
        BlendDescription desc;
        desc.blendEnabled = true;
        desc.srcBlend = Blend::SRC_ALPHA;
        desc.dstBlend = Blend::INV_SRC_ALPHA;
        desc.blendOp = BlendOperation::ADD;
        // ONE and not SRC_ALPHA, so that coverage accumulates properly. Source 0.8 with alpha 0.25
        // over an opaque 0.4 gives colour 0.8 x 0.25 + 0.4 x 0.75 = 0.5 and alpha 0.25 + 1 x 0.75
        // = 1. With SRC_ALPHA the alpha would drop to 0.0625 + 0.75 = 0.8125. The source colour
        // must not be premultiplied.
        desc.srcBlendAlpha = Blend::ONE;
        desc.dstBlendAlpha = Blend::INV_SRC_ALPHA;
        desc.blendOpAlpha = BlendOperation::ADD;
        return desc;
    }
};

// With these defaults the test passes for every sample and the stencil buffer stays unchanged, so
// enabling stencil has no effect until a face is edited.
struct StencilFaceDescription {
    StencilOp passOp = StencilOp::KEEP;
    StencilOp failOp = StencilOp::KEEP;
    StencilOp depthFailOp = StencilOp::KEEP;
    ComparisonFunction compareFunction = ComparisonFunction::ALWAYS;
};

struct GraphicsPipelineDescription {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* vertexShader = nullptr;
    const RenderShader* geometryShader = nullptr;
    const RenderShader* pixelShader = nullptr;
    // NEVER rejects every fragment once the depth test is on, so depthEnabled = true must come
    // with a real comparison such as LESS. Depth writes have their own switch.
    ComparisonFunction depthFunction = ComparisonFunction::NEVER;
    bool depthClipEnabled = false;
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool dynamicDepthBiasEnabled = false;
    bool depthEnabled = false;
    bool depthWriteEnabled = false;
    bool stencilEnabled = false;
    uint32_t stencilReadMask = 0xFFFFFFFFu;
    uint32_t stencilWriteMask = 0xFFFFFFFFu;
    uint32_t stencilReference = 0;
    StencilFaceDescription stencilFrontFace;
    StencilFaceDescription stencilBackFace;
    MultisamplingDescription multisampling;
    bool alphaToCoverageEnabled = false;
    PrimitiveTopology primitiveTopology = PrimitiveTopology::TRIANGLE_LIST;
    CullMode cullMode = CullMode::NONE;
    FrontFace frontFace = FrontFace::CLOCKWISE;
    // Empty braces give UNDEFINED in all eight entries, since that enumerator is 0. In
    // renderTargetBlend they apply the member defaults instead: blending off and write mask ALL.
    // Only the first renderTargetCount entries of either array are meant, and the count must not
    // exceed 8.
    PixelFormat renderTargetFormat[8] = {};
    BlendDescription renderTargetBlend[8] = {};
    uint32_t renderTargetCount = 0;
    bool logicOpEnabled = false;
    LogicOperation logicOp = LogicOperation::NOOP;
    PixelFormat depthTargetFormat = PixelFormat::UNDEFINED;
    const InputSlot* inputSlots = nullptr;
    uint32_t inputSlotsCount = 0;
    const InputElement* inputElements = nullptr;
    uint32_t inputElementsCount = 0;
    const SpecConstant* specConstants = nullptr;
    uint32_t specConstantsCount = 0;
};

struct ComputePipelineDescription {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* computeShader = nullptr;
    const SpecConstant* specConstants = nullptr;
    uint32_t specConstantsCount = 0;
};

struct PushConstantRange {
    uint32_t binding = 0;
    uint32_t set = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    // Starts at NONE, so the stages that read the constants have to be named explicitly.
    ShaderStageFlags stageFlags = ShaderStage::NONE;
};

struct DescriptorRange {
    DescriptorRangeType type = DescriptorRangeType::UNKNOWN;
    uint32_t count = 0;
    uint32_t binding = 0;
    // Points to sampler pointers, not to a sampler, so even a single immutable sampler needs a
    // pointer variable whose address can be given. Null means the range has none.
    RenderSampler* const* immutableSampler = nullptr;
};

struct DescriptorSetDescription {
    const DescriptorRange* descriptorRanges = nullptr;
    uint32_t descriptorRangesCount = 0;
    // Applies to the final entry of descriptorRanges only, so an open-ended range has to be placed
    // last; boundlessRangeSize belongs to that same range.
    bool lastRangeIsBoundless = false;
    uint32_t boundlessRangeSize = 0;
};

struct RootDescriptorDescription {
    uint32_t shaderRegister = 0;
    uint32_t registerSpace = 0;
    RootDescriptorType type = RootDescriptorType::UNKNOWN;
};

// The borrowed data is nested: this record points to sets, these to ranges, and those to sampler
// pointers. Every level must stay alive while the description is in use, so beware of temporaries
// in helper functions.
struct PipelineLayoutDescription {
    const PushConstantRange* pushConstantRanges = nullptr;
    uint32_t pushConstantRangesCount = 0;
    const DescriptorSetDescription* descriptorSetDescs = nullptr;
    uint32_t descriptorSetDescsCount = 0;
    const RootDescriptorDescription* rootDescriptorDescs = nullptr;
    uint32_t rootDescriptorDescsCount = 0;
    bool isLocal = false;
    bool allowInputLayout = false;
};

// Textures and views are separate arrays, but there is only one count, colorAttachmentsCount, for
// colour attachments. An array of views therefore has no length of its own to check.
struct FramebufferDescription {
    const RenderTexture* const* colorAttachments = nullptr;
    const RenderTextureView* const* colorAttachmentViews = nullptr;
    uint32_t colorAttachmentsCount = 0;
    const RenderTexture* depthAttachment = nullptr;
    const RenderTextureView* depthAttachmentView = nullptr;
    bool depthAttachmentReadOnly = false;
};

// Defaults to two textures, one shown while the other is drawn, and one frame of latency.
// DeviceCapabilities has a presentWait field too, which tells whether the device supports what
// presentWait requests here.
struct SwapChainDescription {
    RenderWindow window;
    PixelFormat format = PixelFormat::B8G8R8A8_UNORM;
    uint32_t textureCount = 2;
    bool presentWait = false;
    uint32_t maxFrameLatency = 1;
};

// ---------------------------------------------------------------------------------------------
// Ray-tracing records.

struct BottomLevelASMesh {
    BufferReference indexBuffer;
    BufferReference vertexBuffer;
    PixelFormat indexFormat = PixelFormat::UNDEFINED;
    PixelFormat vertexFormat = PixelFormat::UNDEFINED;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    uint32_t vertexStride = 0;
    // False lets any-hit shaders run for this mesh. Set it for solid geometry, where skipping them
    // makes traversal cheaper.
    bool isOpaque = false;
};

// The two sizes stay 0 until the build has been measured, and they are needed before the scratch
// and result buffers can be allocated. preferFastBuild and preferFastTrace are independent
// booleans, so nothing here prevents setting both.
struct BottomLevelASBuildInfo {
    uint32_t meshCount = 0;
    uint32_t primitiveCount = 0;
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    uint64_t scratchSize = 0;
    uint64_t accelerationStructureSize = 0;
    std::vector<uint8_t> buildData;
};

struct TopLevelASInstance {
    BufferReference bottomLevelAS;
    // DXR and Vulkan both store this value and the hit group contribution in 24 bits, so anything
    // above 0xFFFFFF does not fit.
    uint32_t instanceID = 0;
    // An instance is hit only if its mask ANDed with the mask of the ray is not zero. 0xFF accepts
    // every ray with a nonzero mask; 0 hides the instance.
    uint8_t instanceMask = 0xFF;
    uint32_t instanceContributionToHitGroupIndex = 0;
    bool cullDisabled = false;
    // Three rows of four, with the translation in the last column; the default is the identity. To
    // move an instance by (5, 0, 2), set transform[0][3] = 5 and transform[2][3] = 2.
    float transform[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};

struct TopLevelASBuildInfo {
    std::vector<uint8_t> instancesBufferData;
    uint32_t instanceCount = 0;
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    uint64_t scratchSize = 0;
    uint64_t accelerationStructureSize = 0;
};

struct RaytracingLibrarySymbol {
    const char* importName = nullptr;
    RaytracingShaderType shaderType = RaytracingShaderType::UNKNOWN;
    const char* exportName = nullptr;
    const SpecConstant* specConstants = nullptr;
    uint32_t specConstantsCount = 0;
};

struct RaytracingLibrary {
    const RenderShader* shader = nullptr;
    const RaytracingLibrarySymbol* symbols = nullptr;
    uint32_t symbolsCount = 0;
};

struct RaytracingHitGroup {
    const char* hitGroupName = nullptr;
    const char* closestHitName = nullptr;
    const char* anyHitName = nullptr;
    // Needed for procedural geometry only; triangles use the built-in intersection test and leave
    // it null.
    const char* intersectionName = nullptr;
};

struct RaytracingPipelineDescription {
    const RaytracingLibrary* libraries = nullptr;
    uint32_t librariesCount = 0;
    const RaytracingHitGroup* hitGroups = nullptr;
    uint32_t hitGroupsCount = 0;
    const RenderPipelineLayout* pipelineLayout = nullptr;
    uint32_t maxPayloadSize = 0;
    // 2 x 4 = 8 bytes, enough for the two barycentric coordinates of a triangle hit. Intersection
    // shaders that report larger attributes need a higher value.
    uint32_t maxAttributeSize = 2 * sizeof(float);
    // Depth 1 lets ray generation shaders trace, but not the hit or miss shaders they reach.
    // Tracing a shadow ray from a closest-hit shader takes at least 2.
    uint32_t maxRecursionDepth = 1;
    bool stateUpdateEnabled = false;
};

struct ShaderBindingGroup {
    const uint32_t* pipelineProgramIndices = nullptr;
    uint32_t pipelineProgramsCount = 0;
};

struct ShaderBindingGroups {
    ShaderBindingGroup rayGen;
    ShaderBindingGroup miss;
    ShaderBindingGroup hitGroup;
    ShaderBindingGroup callable;
};

// Describes one group as a span within the table: record i begins at offset + i x stride, so
// offset 256 and stride 64 put record 3 at byte 448.
struct ShaderBindingGroupInfo {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t stride = 0;
    uint32_t startIndex = 0;
};

struct ShaderBindingGroupsInfo {
    ShaderBindingGroupInfo rayGen;
    ShaderBindingGroupInfo miss;
    ShaderBindingGroupInfo hitGroup;
    ShaderBindingGroupInfo callable;
};

// The bytes live in host memory owned by the vector and must be copied into a GPU buffer before
// rays are dispatched. The group offsets then count from where the table starts in that buffer.
struct ShaderBindingTableInfo {
    std::vector<uint8_t> tableBufferData;
    ShaderBindingGroupsInfo groups;
};

// ---------------------------------------------------------------------------------------------
// Device records.

struct InterfaceCapabilities {
    ShaderFormat shaderFormat = ShaderFormat::NONE;
};

struct DeviceDescription {
    std::string name = "Unknown";
    DeviceType type = DeviceType::UNDEFINED;
    uint32_t vendor = 0;
    uint64_t driverVersion = 0;
    uint64_t dedicatedVideoMemory = 0;
};

// Every feature starts as false, so one that is never filled in reads as unsupported. The sampled
// texture limit works the other way round: 0 means no reported limit, so a test such as count <=
// maxSampledTexturesPerStage must handle 0 first or it would refuse every texture.
struct DeviceCapabilities {
    bool geometryShader = false;
    bool raytracing = false;
    bool raytracingStateUpdate = false;
    bool sampleLocations = false;
    bool regionResolve = false;
    bool descriptorIndexing = false;
    bool scalarBlockLayout = false;
    bool bufferDeviceAddress = false;
    bool samplerMirrorClampToEdge = false;
    bool presentWait = false;
    bool displayTiming = false;
    uint64_t maxTextureSize = 0;
    // Sampled textures one shader stage may reach through all bound sets; 0 when the device
    // reports no limit.
    uint32_t maxSampledTexturesPerStage = 0;
    bool preferHDR = false;
    bool uma = false;
    bool gpuUploadHeap = false;
};

}  // namespace rhi

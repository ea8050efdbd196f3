/*
 * Decodes DDS and PNG files into a staging buffer whose rows and levels are already padded for
 * upload. decodeReplacementImage() chooses by the first four bytes: DDS goes through
 * parseDDSHeader() and loadDDSImage(), PNG through stb_image and createReplacementImage(). The
 * header parser only describes a file, and the loader then refuses what it cannot use. Each mip
 * records where its rows lie in the buffer, so the staging bytes and the mips belong together.
 */
#include "opal/textures/replacement_image.hpp"

#include <stb_image.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "little_endian.hpp"
#include "rhi/render_format.hpp"

namespace Opal {

namespace {

// Both constants are compared with a little-endian read, so the file's first byte is the lowest
// one.
constexpr std::uint32_t ddsMagic = 0x20534444;  // "DDS "
constexpr std::uint32_t pngMagic = 0x474E5089;  // the first four bytes of the PNG signature

// Packs the characters lowest byte first, as readU32() reads them from a file: "DXT1" gives
// 0x31545844.
constexpr std::uint32_t fourCC(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[0])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[3])) << 24;
}

struct CodeFormat {
    std::uint32_t code;
    std::uint32_t dxgi;
};

// Maps a four-character code or a plain number in the same field to a DXGI format. DXT2 shares 74
// with DXT3 and DXT4 shares 77 with DXT5, so the result no longer tells them apart.
constexpr CodeFormat legacyCodes[] = {
    {fourCC("DXT1"), 71}, {fourCC("DXT2"), 74}, {fourCC("DXT3"), 74}, {fourCC("DXT4"), 77}, {fourCC("DXT5"), 77},
    {fourCC("ATI1"), 80}, {fourCC("BC4U"), 80}, {fourCC("BC4S"), 81}, {fourCC("ATI2"), 83}, {fourCC("BC5U"), 83},
    {fourCC("BC5S"), 84}, {fourCC("RGBG"), 68}, {fourCC("GRGB"), 69}, {fourCC("YUY2"), 107},
    // Direct3D 9 format numbers
    {23, 85}, {25, 86}, {26, 115}, {28, 61}, {31, 24}, {36, 11}, {110, 13}, {111, 54}, {112, 34}, {113, 10},
    {114, 41}, {115, 16}, {116, 2},
};

// Bits of the flags at offset 80 of the file, which say how the rest of the pixel format is to be
// read.
enum PixelFormatFlags : std::uint32_t {
    alphaOnly = 0x2, hasFourCC = 0x4, rgb = 0x40, luminance = 0x20000, bumpDuDv = 0x80000
};

struct MaskFormat {
    std::uint32_t flag, bits, red, green, blue, alpha;
    // When true, the alpha mask of the file is not compared.
    bool anyAlpha;
    std::uint32_t dxgi;
};

// A row has to match in flag, bit count and masks. Alpha alone can decide: the 32-bit row with red
// 0xFF0000 gives 87 with alpha 0xFF000000 and 88 with alpha 0.
constexpr MaskFormat legacyMasks[] = {
    {rgb, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, false, 86},
    {rgb, 16, 0xF800, 0x7E0, 0x1F, 0, false, 85},
    {rgb, 16, 0xF00, 0xF0, 0xF, 0xF000, false, 115},
    {rgb, 24, 0xFF0000, 0xFF00, 0xFF, 0, true, 88},
    {rgb, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, 28},
    {rgb, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false, 87},
    {rgb, 32, 0xFF0000, 0xFF00, 0xFF, 0, false, 88},
    {rgb, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, false, 24},
    {rgb, 32, 0xFFFF, 0xFFFF0000, 0, 0, false, 35},
    {rgb, 32, 0xFFFFFFFF, 0, 0, 0, false, 41},
    {luminance, 8, 0xFF, 0, 0, 0, false, 61},
    {luminance, 8, 0xFF, 0, 0, 0xFF00, false, 49},
    {luminance, 16, 0xFFFF, 0, 0, 0, false, 56},
    {luminance, 16, 0xFF, 0, 0, 0xFF00, false, 49},
    {bumpDuDv, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, 31},
    {bumpDuDv, 32, 0xFFFF, 0xFFFF0000, 0, 0, false, 37},
    {bumpDuDv, 16, 0xFF, 0xFF00, 0, 0, false, 51},
};

// Finds the DXGI format of a header without the extension. 0 means that nothing matched;
// ddsFormatToRenderFormat() has no format for it, so loading is refused later with a message.
std::uint32_t legacyFormat(std::span<const std::uint8_t> bytes) {
    std::uint32_t flags = readU32(bytes, 80);
    // With a code present the masks are not consulted, even if the code is unknown.
    if (flags & hasFourCC) {
        std::uint32_t code = readU32(bytes, 84);
        for (const CodeFormat& entry : legacyCodes) {
            if (entry.code == code) return entry.dxgi;
        }
        return 0;
    }
    std::uint32_t flag = 0;  // the first of the flags that is set
    for (std::uint32_t candidate : {std::uint32_t{rgb}, std::uint32_t{luminance}, std::uint32_t{alphaOnly}, std::uint32_t{bumpDuDv}}) {
        if (flags & candidate) {
            flag = candidate;
            break;
        }
    }
    std::uint32_t bits = readU32(bytes, 88);
    // An alpha-only format is settled by its bit count, so it needs no row in the mask table.
    if (flag == alphaOnly) return bits == 8 ? 65 : 0;
    std::uint32_t red = readU32(bytes, 92), green = readU32(bytes, 96), blue = readU32(bytes, 100),
                  alpha = readU32(bytes, 104);
    for (const MaskFormat& entry : legacyMasks) {
        if (entry.flag == flag && entry.bits == bits && entry.red == red && entry.green == green &&
            entry.blue == blue && (entry.anyAlpha || entry.alpha == alpha)) {
            return entry.dxgi;
        }
    }
    return 0;
}

// Derives the block layout from dxgiFormat, which must be set before. Uncompressed formats count
// as blocks of 1x1 texel, so the size arithmetic is the same for both kinds. Formats not listed
// get 0 bits, which loadDDSImage() refuses.
void describeBlocks(DDSDescriptor& descriptor) {
    std::uint32_t f = descriptor.dxgiFormat;
    auto in = [f](std::uint32_t low, std::uint32_t high) { return f >= low && f <= high; };
    descriptor.compressed = in(70, 84) || in(94, 99);
    descriptor.blockWidth = descriptor.blockHeight = descriptor.compressed ? 4 : 1;
    if (in(70, 72) || in(79, 81)) descriptor.bitsPerBlock = 64;
    else if (descriptor.compressed) descriptor.bitsPerBlock = 128;
    else if (in(1, 4)) descriptor.bitsPerBlock = 128;
    else if (in(5, 8)) descriptor.bitsPerBlock = 96;
    else if (in(9, 18)) descriptor.bitsPerBlock = 64;
    else if (in(27, 43) || f == 87) descriptor.bitsPerBlock = 32;
    else if (in(48, 59)) descriptor.bitsPerBlock = 16;
    else if (in(60, 64)) descriptor.bitsPerBlock = 8;
    else descriptor.bitsPerBlock = 0;
    descriptor.srgb = f == 29 || f == 72 || f == 75 || f == 78 || f == 91 || f == 93 || f == 99;
}

// Rounds up: 5 texels in blocks of 4 take 2 blocks.
std::uint64_t blocks(std::uint64_t texels, std::uint32_t blockSize) { return (texels + blockSize - 1) / blockSize; }

// Always returns false, so a caller can set the reason and fail in one statement. The reason may
// be null.
bool refuse(std::string* reason, const char* text) {
    if (reason != nullptr) *reason = text;
    return false;
}

}  // namespace

// Success means that the header could be read, not that the image can be loaded: an unknown
// format, a cube map or a volume still returns true.
bool parseDDSHeader(std::span<const std::uint8_t> bytes, DDSDescriptor& descriptor, std::string* reason) {
    descriptor = {};
    if (bytes.size() < 4 || readU32(bytes, 0) != ddsMagic) return refuse(reason, "it is not a DDS file");
    if (bytes.size() < 128) return refuse(reason, "its DDS header is truncated");
    // Headers may leave unused sizes at 0; these count as 1, so the level and size arithmetic
    // needs no special case.
    auto orOne = [](std::uint32_t value) { return value == 0 ? 1u : value; };
    descriptor.height = orOne(readU32(bytes, 12));
    descriptor.width = orOne(readU32(bytes, 16));
    descriptor.depth = orOne(readU32(bytes, 24));
    descriptor.mipLevels = orOne(readU32(bytes, 28));
    descriptor.rowPitch = readU32(bytes, 20);
    // Both the flag and the code are needed, because the code field means nothing without the
    // flag.
    bool extended = (readU32(bytes, 80) & hasFourCC) && readU32(bytes, 84) == fourCC("DX10");
    if (extended) {
        if (bytes.size() < 148) return refuse(reason, "its extended DDS header is truncated");
        descriptor.dxgiFormat = readU32(bytes, 128);
        descriptor.arraySize = readU32(bytes, 140);
        // The dimension field of the extension decides which sizes apply: depth is forced to 1 for
        // the values 2 and 3, and the array size to 1 for 4.
        switch (readU32(bytes, 132)) {
            case 2:
                descriptor.type = DDSTextureType::OneDimensional;
                descriptor.depth = 1;
                break;
            case 3:
                descriptor.depth = 1;
                if (readU32(bytes, 136) & 0x4) descriptor.type = DDSTextureType::CubeMap;
                break;
            case 4:
                descriptor.type = DDSTextureType::Volume;
                descriptor.arraySize = 1;
                break;
            default: break;
        }
        descriptor.headerSize = 148;
    } else {
        descriptor.dxgiFormat = legacyFormat(bytes);
        std::uint32_t caps2 = readU32(bytes, 112);
        if ((readU32(bytes, 8) & 0x800000) || (caps2 & 0x200000)) {
            descriptor.type = DDSTextureType::Volume;
        } else if (caps2 & 0x200) {
            // 0xFE00 is the cube bit 0x200 together with the six face bits 0x400 to 0x8000, so one
            // missing face fails the test.
            if ((caps2 & 0xFE00) != 0xFE00) return refuse(reason, "its cube map lacks a face");
            descriptor.type = DDSTextureType::CubeMap;
            descriptor.depth = 1;
        }
        descriptor.headerSize = 128;
    }
    // Has to follow both branches, as each of them sets dxgiFormat.
    describeBlocks(descriptor);
    return true;
}

// The renderer's numbering skips some DXGI formats, so each range has its own offset: 71 becomes
// 55, and 87 becomes 24, between 32 (23) and 33 (25). The offsets depend on the order of
// rhi::PixelFormat and must change with it.
rhi::PixelFormat ddsFormatToRenderFormat(std::uint32_t f) {
    auto to = [](std::uint32_t v) { return static_cast<rhi::PixelFormat>(v); };
    if (f >= 1 && f <= 18) return to(f);
    if (f == 27) return to(19);
    if (f == 28) return to(20);
    if (f >= 30 && f <= 32) return to(f - 9);
    if (f >= 33 && f <= 40) return to(f - 8);
    if (f >= 41 && f <= 43) return to(f - 7);
    if (f >= 48 && f <= 64) return to(f - 11);
    if (f >= 70 && f <= 84) return to(f - 16);
    if (f == 87) return to(24);
    if (f >= 94 && f <= 99) return to(f - 25);
    return rhi::PixelFormat::UNDEFINED;
}

// Plans and checks the layout of all levels before it touches the image, so a refused file leaves
// the image unchanged. Just one image is read; further array elements in the file are ignored.
bool loadDDSImage(std::span<const std::uint8_t> bytes, ReplacementImage& image, std::string& reason) {
    DDSDescriptor dds;
    if (!parseDDSHeader(bytes, dds, &reason)) return false;
    if (dds.type == DDSTextureType::Volume) return refuse(&reason, "volume textures are not supported");
    if (dds.type == DDSTextureType::CubeMap) return refuse(&reason, "cube maps are not supported");
    rhi::PixelFormat format = ddsFormatToRenderFormat(dds.dxgiFormat);
    if (format == rhi::PixelFormat::UNDEFINED || dds.bitsPerBlock == 0) {
        reason = "its pixel format (DXGI " + std::to_string(dds.dxgiFormat) + ") is not supported";
        return false;
    }
    if (dds.width > maxReplacementImageDimension || dds.height > maxReplacementImageDimension) {
        return refuse(&reason, "it is larger than 16384 texels");
    }
    // The larger side's bit count is the length of a full chain: 16384 allows 15 levels.
    std::uint32_t possibleLevels = static_cast<std::uint32_t>(std::bit_width(std::max(dds.width, dds.height)));
    if (dds.mipLevels > possibleLevels) return refuse(&reason, "it declares more mip levels than its size allows");

    const std::uint32_t blockWidth = dds.blockWidth, blockHeight = dds.blockHeight;
    // The texture is created in whole blocks: 10x9 texels with 4x4 blocks become 12x12.
    const std::uint64_t width = rhi::align_up(dds.width, blockWidth), height = rhi::align_up(dds.height, blockHeight);
    const std::uint32_t formatSize = rhi::render_format_size(format);

    // The staging plan and the file's own layout of the levels, all in 64-bit arithmetic.
    std::vector<ReplacementImageMip> mips(dds.mipLevels);
    std::vector<std::uint64_t> sourceOffsets(dds.mipLevels), sourceRows(dds.mipLevels);
    std::uint64_t stagingSize = 0, sourceSize = 0;
    for (std::uint32_t i = 0; i < dds.mipLevels; i++) {
        ReplacementImageMip& mip = mips[i];
        std::uint64_t blocksWide = blocks(std::max<std::uint64_t>(dds.width >> i, 1), blockWidth);
        std::uint64_t rowBytes = (blocksWide * dds.bitsPerBlock + 7) / 8;
        // Levels start at multiples of 512 and rows at multiples of 256. A row of 100 texels at 32
        // bits has 400 bytes and a pitch of 512.
        mip.offset = rhi::align_up(stagingSize, 512);
        mip.rowBytes = static_cast<std::uint32_t>(rowBytes);
        mip.rowPitch = static_cast<std::uint32_t>(rhi::align_up(rowBytes, 256));
        // Counted from the rounded height, unlike sourceRows below. For height 9, rounded to 12,
        // level 1 has 6 texels and 2 block rows here, but 4 texels and 1 row in the file.
        mip.rows = static_cast<std::uint32_t>(blocks(std::max<std::uint64_t>(height >> i, 1), blockHeight));
        mip.width = static_cast<std::uint32_t>(std::max<std::uint64_t>(width >> i, 1));
        mip.height = static_cast<std::uint32_t>(std::max<std::uint64_t>(height >> i, 1));
        // The pitch in texels: 512 bytes at 4 bytes per texel give 128.
        mip.rowWidth = blockWidth * ((mip.rowPitch + formatSize - 1) / formatSize);
        stagingSize = mip.offset + std::uint64_t{mip.rows} * mip.rowPitch;

        // The file packs its levels and rows without padding, so its offsets are summed separately
        // from the staging offsets.
        sourceOffsets[i] = sourceSize;
        sourceRows[i] = blocks(std::max<std::uint64_t>(dds.height >> i, 1), blockHeight);
        sourceSize += blocksWide * sourceRows[i] * dds.bitsPerBlock / 8;
    }
    // parseDDSHeader() has made sure that the header is there, so the subtraction cannot wrap.
    // Bytes beyond the declared data are accepted.
    if (bytes.size() - dds.headerSize < sourceSize) return refuse(&reason, "it is shorter than the data its header declares");

    image = {};
    image.format = format;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.mipLevels = dds.mipLevels;
    image.memorySize = stagingSize;
    // The zero fill also gives the padding between rows and levels a defined value.
    image.staging.assign(stagingSize, 0);
    const std::uint8_t* pixels = bytes.data() + dds.headerSize;
    for (std::uint32_t i = 0; i < dds.mipLevels; i++) {
        const ReplacementImageMip& mip = mips[i];
        // A level may have fewer rows in the file than in the block-rounded texture; the rest stays zero.
        std::uint64_t rows = std::min<std::uint64_t>(mip.rows, sourceRows[i]);
        const std::uint8_t* source = pixels + sourceOffsets[i];
        std::uint8_t* destination = image.staging.data() + mip.offset;
        // Without padding the rows are contiguous on both sides and can be copied at once.
        if (mip.rowBytes == mip.rowPitch) {
            std::memcpy(destination, source, rows * mip.rowBytes);
        } else {
            for (std::uint64_t row = 0; row < rows; row++) {
                std::memcpy(destination + row * mip.rowPitch, source + row * mip.rowBytes, mip.rowBytes);
            }
        }
    }
    image.mips = std::move(mips);
    return true;
}

// Wraps 4-byte RGBA pixels as an image with one level. The pixels are copied, so the caller may
// free them afterwards. rowPitch is the distance between source rows in bytes.
ReplacementImage createReplacementImage(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                        std::uint32_t rowPitch) {
    ReplacementImage image;
    image.format = rhi::PixelFormat::R8G8B8A8_UNORM;
    image.width = width;
    image.height = height;
    image.mipLevels = 1;
    const std::uint64_t pitch = rhi::align_up(rowPitch, 256);
    image.memorySize = height * pitch;
    image.staging.assign(image.memorySize, 0);
    // Leaves out source padding: a row of 100 texels copies 400 bytes even if its source pitch is
    // larger.
    const std::uint32_t rowBytes = std::min(rowPitch, width * 4);
    if (pitch == rowPitch) {
        // Copies whole pitches, so the source must hold height * rowPitch bytes, the last row's
        // padding included.
        std::memcpy(image.staging.data(), pixels, image.memorySize);
    } else {
        for (std::uint64_t row = 0; row < height; row++) {
            std::memcpy(image.staging.data() + row * pitch, pixels + row * rowPitch, rowBytes);
        }
    }
    image.mips.push_back(ReplacementImageMip{0, width, height, static_cast<std::uint32_t>(pitch), rowBytes, height,
                                             static_cast<std::uint32_t>(pitch / 4)});
    return image;
}

// The name serves for the message alone; the type comes from the content, so a PNG named ".dds"
// still loads. A failure is printed and gives an empty result.
std::optional<ReplacementImage> decodeReplacementImage(std::span<const std::uint8_t> bytes, const std::string& name) {
    auto reject = [&](const std::string& reason) -> std::optional<ReplacementImage> {
        std::fprintf(stderr, "Replacement image %s is not loaded: %s.\n", name.c_str(), reason.c_str());
        return std::nullopt;
    };
    // Fewer than four bytes give 0, which matches neither type and ends in the last rejection.
    std::uint32_t magic = bytes.size() >= 4 ? readU32(bytes, 0) : 0;
    if (magic == ddsMagic) {
        ReplacementImage image;
        std::string reason;
        if (!loadDDSImage(bytes, image, reason)) return reject(reason);
        return image;
    }
    if (magic == pngMagic) {
        // stb_image takes the length as an int.
        if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return reject("the file is too large");
        const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
        const int size = static_cast<int>(bytes.size());
        int width = 0, height = 0, channels = 0;
        // Reads the dimensions without decoding, so an oversized image is turned away before
        // memory for its pixels is allocated.
        if (!stbi_info_from_memory(data, size, &width, &height, &channels)) return reject(stbi_failure_reason());
        if (width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) > maxReplacementImageDimension ||
            static_cast<std::uint32_t>(height) > maxReplacementImageDimension) {
            return reject("it is larger than 16384 texels");
        }
        // The final 4 asks for four channels whatever the file has, which is the layout
        // createReplacementImage() expects; channels still receives the file's own count.
        stbi_uc* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
        if (pixels == nullptr) return reject(stbi_failure_reason());
        ReplacementImage image = createReplacementImage(pixels, static_cast<std::uint32_t>(width),
                                                        static_cast<std::uint32_t>(height),
                                                        static_cast<std::uint32_t>(width) * 4);
        // Possible here because the image holds its own copy of the pixels.
        stbi_image_free(pixels);
        return image;
    }
    return reject("it is neither a DDS nor a PNG file");
}

}  // namespace Opal

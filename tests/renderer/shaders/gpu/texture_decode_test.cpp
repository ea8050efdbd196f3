// The texture-decode program on lavapipe against a CPU reference of its arithmetic, for every
// format and size over small TMEM contents.
#include "gpu_fixture.hpp"

#include <array>
#include <random>

#include "opal/pipeline_builders.hpp"
#include "opal/shader_constants.hpp"

using namespace Opal;

namespace {

using Texel = std::array<uint8_t, 4>;
using Tmem = std::array<uint8_t, 4096>;

// Five bits widen to eight by repeating the top three bits at the bottom, so 0 stays 0, 16 becomes
// 132 and 31 becomes 255. The lowest bit of v is the whole alpha: 0xF800 gives {255, 0, 0, 0}.
Texel rgba16(uint32_t v) {
    auto widen = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
    return {widen((v >> 11) & 31), widen((v >> 6) & 31), widen((v >> 1) & 31), static_cast<uint8_t>((v & 1) ? 255 : 0)};
}

Texel grey(uint32_t i, uint32_t a) { return {uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(a)}; }

// The decode of texel (x, y), written from the texture-decode rules.
Texel referenceTexel(const Tmem& tmem, const TextureDecodeCB& cb, uint32_t x, uint32_t y) {
    const bool rgba32 = cb.fmt == 0 && cb.siz == 3;
    // A 32-bit RGBA texel is split over the two halves of TMEM, two bytes in each, so its offset
    // within a half advances as for a 16-bit texel.
    const uint32_t e = rgba32 ? 2 : cb.siz;
    // The smaller mask keeps texel addresses in the lower 2048 bytes, because the upper half then
    // holds either the second half of each RGBA32 texel or the palette.
    const uint32_t m = (rgba32 || cb.tlut > 0) ? 2047 : 4095;
    // Shifting by the size and then halving gives bytes from half-byte units: x = 5 is at byte 2
    // of its row for 4-bit texels, 5 for 8-bit and 10 for 16-bit.
    const uint32_t b = y * cb.stride + ((x << e) >> 1);
    auto byteAt = [&](uint32_t k, uint32_t u) -> uint32_t {
        uint32_t a;
        if (y % 2 == 0) {
            a = cb.address + k;
        } else {
            // Odd rows have the two 4-byte words of each 8-byte group swapped. With stride 8, k =
            // 9 lies in the row starting at 8, its word 0 becomes 1, and the byte is read at
            // address + 13. The stride must not be zero, and a multiple of 8 keeps the swap inside
            // the row.
            const uint32_t r = (k / cb.stride) * cb.stride;
            const uint32_t w = ((k - r) / 4) ^ 1;
            a = cb.address + r + 4 * w + (k & 3);
        }
        // The mask comes before the OR: with u = 2048 the mask has cleared that bit, so the OR
        // selects the same offset in the upper half.
        return tmem[((a & m) | u) & 4095];
    };
    const uint32_t b0 = byteAt(b, 0), b1 = byteAt(b + 1, 0);
    // Two 4-bit texels share a byte, with the even x in the high nibble.
    const uint32_t n = (x % 2 == 0) ? (b0 >> 4) & 15 : b0 & 15;
    const Texel black = {0, 0, 0, 255};
    if (cb.tlut > 0) {
        // Palette entries are 8 bytes apart, and a 4-bit palette has 16 of them, 128 bytes.
        // Palette 3 with index 2 is read at 2048 + 384 + 16 = 2448. Larger sizes use the whole
        // first byte as index and ignore the palette number.
        const uint32_t p = cb.siz == 0 ? 2048 + (cb.palette << 7) + (n << 3) : 2048 + (b0 << 3);
        // Entries are stored high byte first.
        const uint32_t v = (uint32_t(tmem[p & 4095]) << 8) | tmem[(p + 1) & 4095];
        if (cb.tlut == 0x8000) return rgba16(v);
        if (cb.tlut == 0xC000) return grey(v >> 8, v & 255);
        return black;
    }
    const uint32_t b2 = rgba32 ? byteAt(b, 2048) : byteAt(b + 2, 0);
    const uint32_t b3 = rgba32 ? byteAt(b + 1, 2048) : byteAt(b + 3, 0);
    const bool ciIaI = cb.fmt == 2 || cb.fmt == 3 || cb.fmt == 4;
    switch (cb.siz) {
    case 3:
        if (cb.fmt == 0) return {uint8_t(b0), uint8_t(b1), uint8_t(b2), uint8_t(b3)};
        if (ciIaI) {
            // For these formats one 4-byte read yields a two-byte pair: odd x takes the first
            // pair, even x the second, and each pair fills both red-green and blue-alpha.
            return (x % 2) ? Texel{uint8_t(b0), uint8_t(b1), uint8_t(b0), uint8_t(b1)}
                           : Texel{uint8_t(b2), uint8_t(b3), uint8_t(b2), uint8_t(b3)};
        }
        return black;
    case 2: {
        const uint32_t v = (b0 << 8) | b1;
        if (cb.fmt == 0) return rgba16(v);
        if (cb.fmt == 3) return grey(v >> 8, v & 255);
        if (cb.fmt == 2 || cb.fmt == 4) return {uint8_t(b0), uint8_t(b1), uint8_t(b0), uint8_t(b1)};
        return black;
    }
    case 1:
        if (cb.fmt == 3) {
            const uint32_t i = b0 >> 4, a = b0 & 15;
            return grey((i << 4) | i, (a << 4) | a);
        }
        if (cb.fmt == 0 || cb.fmt == 2 || cb.fmt == 4) return grey(b0, b0);
        return black;
    case 0:
        if (cb.fmt == 0 || cb.fmt == 4) return grey((n << 4) | n, (n << 4) | n);
        if (cb.fmt == 3) {
            const uint32_t c = n & 14;
            // Three intensity bits are repeated to fill eight, and the lowest bit is alpha. For n
            // = 11, c is 10, so the grey is 160 | 20 | 2 = 182 with alpha 255.
            return grey((c << 4) | (c << 1) | (c >> 2), (n & 1) ? 255 : 0);
        }
        if (cb.fmt == 2) {
            // Without a palette lookup the index itself is shown: palette 5 and n = 3 give 0x53 in
            // all four channels.
            const uint32_t v = (cb.palette << 4) | n;
            return grey(v, v);
        }
        return black;
    default:
        return black;
    }
}

struct DecodeCase {
    uint32_t fmt, siz, width, height, address, stride, tlut, palette;
};

class TextureDecodeTest : public opal_test::GpuTest {};

}  // namespace

TEST_F(TextureDecodeTest, EveryFormatAndSizeMatchesTheReference) {
    Tmem tmem;
    std::mt19937 random(17);
    // The fixed seed gives the same contents on each run, so a mismatch can be reproduced.
    for (uint8_t& byte : tmem) byte = static_cast<uint8_t>(random());
    // Known texels for the edge cases: 0xFFFF and 0xF800 as the first two RGBA16 texels at 0.
    tmem[0] = 0xFF, tmem[1] = 0xFF, tmem[2] = 0xF8, tmem[3] = 0x00;

    std::vector<DecodeCase> cases;
    for (uint32_t fmt = 0; fmt <= 5; fmt++) {
        for (uint32_t siz = 0; siz <= 3; siz++) {
            // Row strides in whole 8-byte groups; an odd width and two odd rows.
            const uint32_t width = 7, height = 5;
            // With width 7 the strides come out as 8, 8, 16 and 32 bytes for sizes 0 to 3, and 16
            // for 32-bit RGBA, which counts only the two bytes per texel of one half.
            const uint32_t rowBytes = siz == 3 && fmt == 0 ? width * 2 : (width << siz) / 2 + 1;
            cases.push_back({fmt, siz, width, height, fmt == 0 && siz == 3 ? 0u : 256u, (rowBytes + 7) / 8 * 8, 0, 0});
        }
    }
    cases.push_back({2, 0, 8, 4, 512, 8, 0, 5});           // 4-bit CI without a palette: (palette << 4) | n
    cases.push_back({2, 0, 8, 4, 512, 8, 0x8000, 3});      // 4-bit CI, RGBA16 palette 3
    cases.push_back({2, 0, 8, 4, 512, 8, 0xC000, 1});      // 4-bit CI, IA16 palette 1
    cases.push_back({2, 1, 8, 4, 1024, 8, 0x8000, 0});     // 8-bit CI, RGBA16 palette
    cases.push_back({3, 1, 6, 3, 1800, 8, 0xC000, 0});     // IA palette, address near the mask
    cases.push_back({0, 2, 4, 2, 0, 8, 0, 0});             // the known RGBA16 texels
    cases.push_back({0, 2, 16, 8, 3000, 32, 0, 0});        // wrapping past the end of TMEM
    cases.push_back({4, 1, 4, 4, 100, 8, 0x4000, 0});      // an unknown palette type: opaque black

    auto tmemTexture = texture1D(4096, rhi::PixelFormat::R8_UINT);
    begin();
    upload(tmemTexture.get(), tmem.data(), 4096, 1, rhi::PixelFormat::R8_UINT, 1);
    // All cases are recorded into one command list, so the textures, sets and buffers it uses are
    // kept in these vectors until the submit has finished.
    std::vector<std::unique_ptr<rhi::RenderTexture>> outputs;
    std::vector<std::unique_ptr<rhi::RenderDescriptorSet>> sets;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> readbacks;
    const DescriptorSetBuilder layout = DescriptorSets::textureCache();
    for (const DecodeCase& c : cases) {
        outputs.push_back(texture2D(c.width, c.height, rhi::PixelFormat::R8G8B8A8_UNORM,
                                    rhi::TextureFlag::STORAGE | rhi::TextureFlag::UNORDERED_ACCESS));
        sets.push_back(layout.create(device()));
        sets.back()->set_texture(0, tmemTexture.get(), rhi::TextureLayout::SHADER_READ);
        sets.back()->set_texture(1, outputs.back().get(), rhi::TextureLayout::GENERAL);
        // The output must be in the GENERAL layout before the shader writes to it as a storage
        // image.
        rhi::TextureBarrier toWrite = {outputs.back().get(), rhi::TextureLayout::GENERAL};
        list().barriers(rhi::BarrierStage::COMPUTE, nullptr, 0, &toWrite, 1);
        const TextureDecodeCB cb = {{c.width, c.height}, c.fmt, c.siz, c.address, c.stride, c.tlut, c.palette};
        list().set_pipeline(library().textureDecodePipeline.get());
        list().set_compute_pipeline_layout(library().textureDecodeLayout.get());
        list().set_compute_push_constants(0, &cb);
        list().set_compute_descriptor_set(sets.back().get(), 0);
        // Rounds up to one group per 8 by 8 texels, so the odd width 7 still gets a group and 16
        // gets two.
        list().dispatch((c.width + 7) / 8, (c.height + 7) / 8, 1);
        readbacks.push_back(readBack(outputs.back().get(), c.width, c.height, rhi::PixelFormat::R8G8B8A8_UNORM, 4));
    }
    submitAndWait();

    for (size_t i = 0; i < cases.size(); i++) {
        const DecodeCase& c = cases[i];
        const TextureDecodeCB cb = {{c.width, c.height}, c.fmt, c.siz, c.address, c.stride, c.tlut, c.palette};
        // The readback is indexed as tightly packed rows, width texels each, with no padding
        // between them.
        const std::vector<Texel> texels = opal_test::mapped<Texel>(*readbacks[i], c.width * c.height);
        for (uint32_t y = 0; y < c.height; y++) {
            for (uint32_t x = 0; x < c.width; x++) {
                const Texel expected = referenceTexel(tmem, cb, x, y);
                const Texel& actual = texels[y * c.width + x];
                ASSERT_EQ(actual, expected) << "fmt " << c.fmt << " siz " << c.siz << " tlut 0x" << std::hex << c.tlut
                                            << std::dec << " at (" << x << ", " << y << ")";
            }
        }
    }
    // The edge cases, read from the case of the known texels.
    const std::vector<Texel> known = opal_test::mapped<Texel>(*readbacks[cases.size() - 3], 8);
    EXPECT_EQ(known[0], (Texel{255, 255, 255, 255}));
    EXPECT_EQ(known[1], (Texel{255, 0, 0, 0}));
    // Index 24 is the first handwritten case, after the 6 formats times 4 sizes of the loops.
    // Another format or size in the loops moves it.
    const std::vector<Texel> ciWithoutPalette = opal_test::mapped<Texel>(*readbacks[24], 2);
    EXPECT_EQ(ciWithoutPalette[0][0] >> 4, 5) << "the palette number in the high nibble";
}

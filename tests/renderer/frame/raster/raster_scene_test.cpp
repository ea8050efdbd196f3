// Small scenes drawn with the uber and the specialised raster pipelines on lavapipe, each pixel
// compared with a CPU reference of the combiner, the blender and the tile sampling written here
// from the RDP's equations. Targets are made directly through rhi.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame_gpu.hpp"
#include "opal/frame_records.hpp"
#include "opal/raster_pipeline_layout.hpp"
#include "opal/raster_pipelines.hpp"

namespace frame_test {
namespace {

using Opal::RenderParams;
namespace F = Opal::RenderFlags;

// Width and height of the square target in pixels. The quad covers all of it, and the default
// texture span is also kSize, which gives one texel per pixel.
constexpr int kSize = 16;
// A channel may be off the reference by two 8-bit steps but not by three.
constexpr float kTolerance = 2.5f / 255.0f;

// Channels are plain floats with no clamping of their own, so a difference of two colours may be
// negative and a sum may exceed 1 until saturate() is applied.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};
Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
Color splat(float v) { return {v, v, v, v}; }
Color saturate(Color c) {
    auto s = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {s(c.r), s(c.g), s(c.b), s(c.a)};
}

// The clear colour of the target, the memory colour of the reference blender, and the expected
// value wherever a depth or alpha test rejects the pixel. The channels are 51, 102, 153 and 255 in
// 8 bits, so the clear itself adds no rounding.
const Color kBackground{0.2f, 0.4f, 0.6f, 1.0f};

// One corner as quad() builds it. draw() splits these into three separate vertex streams, so the
// order of the members here is not the GPU's vertex layout.
struct Vertex {
    float position[4];
    float uv[2];
    float color[4];
};

// --- The CPU reference ----------------------------------------------------------------------------

struct Inputs {
    // All colour sources of one pixel except the combined colour, which combine() passes
    // separately because it changes between cycles.
    Color texel0, texel1, prim, shade, env;
    float primLod = 0;
    float lodFraction = 0;
};

// The SetCombine fields of one cycle: colour a, b, c, d and alpha a, b, c, d.
struct Selectors {
    // The scenes fill this by position, so the order of the members is part of their meaning:
    // changing it silently rewires every combiner written as a brace list.
    unsigned a, b, c, d, aa, ab, ac, ad;
};
Selectors selectors(std::uint32_t w0, std::uint32_t w1, int cycle) {
    if (cycle == 0) {
        // Unpacks what combiner() packs, so the two must stay exact inverses. The fields are 4
        // bits for colour a and b, 5 for colour c, and 3 for colour d and each alpha selector.
        return {(w0 >> 20) & 15, (w1 >> 28) & 15, (w0 >> 15) & 31, (w1 >> 15) & 7,
                (w0 >> 12) & 7,  (w1 >> 12) & 7,  (w0 >> 9) & 7,   (w1 >> 9) & 7};
    }
    // The second cycle's fields are spread over both words in another order than the first's: its
    // alpha a and c sit in the high part of w1, above the first cycle's colour d.
    return {(w0 >> 5) & 15, (w1 >> 24) & 15, w0 & 31, (w1 >> 6) & 7, (w1 >> 21) & 7, (w1 >> 3) & 7, (w1 >> 18) & 7, w1 & 7};
}

// The inputs 0 to 5 of every selector: combined, texel 0, texel 1, primitive, shade, environment.
std::optional<Color> common(unsigned sel, Color combined, const Inputs& in) {
    const Color table[6] = {combined, in.texel0, in.texel1, in.prim, in.shade, in.env};
    // Above 5 the meaning depends on which operand is being selected, so the caller decides; an
    // empty result tells it to do so.
    if (sel < 6) return table[sel];
    return std::nullopt;
}

Color cycleResult(const Selectors& s, Color combined, const Inputs& in) {
    // The shared inputs win, then the operand's own extra input, then zero. That last fallback is
    // what makes selectors such as 15 for b and 31 for c read as black.
    auto rgb = [&](unsigned sel, std::optional<Color> extra) { return common(sel, combined, in).value_or(extra.value_or(Color{})); };
    const Color one = splat(1);
    // Selector 6 means one for operands a and d only; b gets no extra input, so the same number
    // yields zero there.
    const Color a = rgb(s.a, s.a == 6 ? std::optional<Color>(one) : std::nullopt);
    const Color b = rgb(s.b, std::nullopt);
    std::optional<Color> cExtra;
    // Operand c alone can take a scalar spread over all channels: the alphas of the inputs for 7
    // to 12, the LOD fraction for 13 and the primitive LOD for 14. Other values above 5 leave it
    // at zero.
    switch (s.c) {
    case 7: cExtra = splat(combined.a); break;
    case 8: cExtra = splat(in.texel0.a); break;
    case 9: cExtra = splat(in.texel1.a); break;
    case 10: cExtra = splat(in.prim.a); break;
    case 11: cExtra = splat(in.shade.a); break;
    case 12: cExtra = splat(in.env.a); break;
    case 13: cExtra = splat(in.lodFraction); break;
    case 14: cExtra = splat(in.primLod); break;
    default: break;
    }
    const Color c = rgb(s.c, cExtra);
    const Color d = rgb(s.d, s.d == 6 ? std::optional<Color>(one) : std::nullopt);
    // For alpha a, b and d selector 6 is one, and 7 falls through to the zero colour's alpha.
    auto alpha = [&](unsigned sel) { return sel == 6 ? 1.0f : common(sel, combined, in).value_or(Color{}).a; };
    // Alpha c reads its selectors differently: 0 is the LOD fraction instead of the combined
    // alpha, and 6 is the primitive LOD instead of one.
    const float ac = s.ac == 0 ? in.lodFraction : (s.ac == 6 ? in.primLod : alpha(s.ac));
    // The difference may go negative and is not clamped here; only the finished sum is saturated.
    // The alpha this vector expression yields is dropped and computed again below from the alpha
    // selectors.
    const Color out = (a - b) * c + d;
    return saturate({out.r, out.g, out.b, (alpha(s.aa) - alpha(s.ab)) * ac + alpha(s.ad)});
}

// One cycle runs the second cycle's selectors; the second of two cycles sees the texels swapped.
Color combine(std::uint32_t w0, std::uint32_t w1, bool twoCycles, const Inputs& in) {
    // With a single cycle there is no earlier result, so the combined input is zero.
    if (!twoCycles) return cycleResult(selectors(w0, w1, 1), {}, in);
    // The first result comes back already saturated, so the second cycle reads it within 0 to 1.
    const Color first = cycleResult(selectors(w0, w1, 0), {}, in);
    Inputs swapped = in;
    std::swap(swapped.texel0, swapped.texel1);
    return cycleResult(selectors(w0, w1, 1), first, swapped);
}

// The blender's selectors, both cycles: P, A, M, B (P, M: 0 pixel, 1 memory, 2 blend, 3 fog; A: 0
// pixel alpha, 1 fog alpha, 2 shade alpha, 3 zero; B: 0 one minus A, 2 one, 3 zero).
constexpr std::uint32_t blender(std::uint32_t p0, std::uint32_t a0, std::uint32_t m0, std::uint32_t b0,
                                std::uint32_t p1 = 0, std::uint32_t a1 = 0, std::uint32_t m1 = 0, std::uint32_t b1 = 0) {
    // Each first-cycle field sits two bits above its second-cycle twin. For example (3, 2, 0, 0)
    // packs to 0xC8000000: 3 << 30 for fog as P and 2 << 26 for shade alpha as A.
    return p0 << 30 | p1 << 28 | a0 << 26 | a1 << 24 | m0 << 22 | m1 << 20 | b0 << 18 | b1 << 16;
}

// (P * A + M * B) of one cycle, the memory colour being `memory`.
Color blendCycle(std::uint32_t omL, int cycle, Color pixel, float pixelAlpha, float shadeAlpha, Color memory,
                 const Opal::RDPParams& rdp) {
    // Shifting by two less reaches the second cycle's fields: P is at bit 30 for cycle 0 and at
    // bit 28 for cycle 1.
    const unsigned down = cycle * 2;
    const unsigned p = (omL >> (30 - down)) & 3, a = (omL >> (26 - down)) & 3, m = (omL >> (22 - down)) & 3,
                   b = (omL >> (18 - down)) & 3;
    const Color blend{rdp.blendColor[0], rdp.blendColor[1], rdp.blendColor[2], rdp.blendColor[3]};
    const Color fog{rdp.fogColor[0], rdp.fogColor[1], rdp.fogColor[2], rdp.fogColor[3]};
    const Color colors[4] = {pixel, memory, blend, fog};
    // Selector 3 gives a zero weight, which with B as one minus A passes M through unchanged.
    const float alphas[4] = {pixelAlpha, fog.a, shadeAlpha, 0.0f};
    const float wa = alphas[a];
    // A B selector of 1 ends in the last branch and is handled like 0, as one minus A.
    const float wb = b == 0 ? 1.0f - wa : (b == 2 ? 1.0f : (b == 3 ? 0.0f : 1.0f - wa));
    // The weights need not add up to 1. With blend colour times shade alpha plus the pixel, red
    // reaches 0.3 * 1 + 0.8 = 1.1 at full alpha, and reference() clamps it afterwards.
    return colors[p] * wa + colors[m] * wb;
}

// --- Tiles and TMEM ---------------------------------------------------------------------------

struct TileSpec {
    // Together they pick the decoding in decodeTexel(); siz is also the exponent of the texel
    // size, from 0 for 4 bits to 3 for 32 bits.
    int fmt = 0, siz = 2;
    int width = 8, height = 8;
    // A count of texels, not the number of mask bits. The default equals the width, so the pattern
    // repeats exactly at the tile's edge.
    int mask = 8;  // wrap size in texels, 0 for none
    int palette = 0;
    std::uint32_t cm = 0;  // the same clamp/mirror bits for s and t
    // The alignment matters: storeTile() swaps words by flipping bit 2 of the whole address, which
    // only stays inside one 8-byte word when rows start on such a boundary.
    int address = 0;       // TMEM byte address (a multiple of 8)
    float shift = 1.0f;    // the coordinate scale of its shift field (LOD levels halve it)
    int seed = 0;          // tells the texels of tiles apart
};

// The texel value of (s, t) in a tile of `bits` per texel: a pattern that differs between
// neighbours and rows (and between tiles of another seed).
std::uint32_t rawTexel(int s, int t, int bits, int seed = 0) {
    // The unsigned multiplication wraps on purpose and mixes the bits. Callers pass coordinates
    // that address() has already brought into range, or loop counters from zero.
    const std::uint32_t v = std::uint32_t(s * 37 + t * 91 + s * t * 13 + 5 + seed * 1009) * 2654435761u;
    // Takes bits from the seventh up, which depend on more of the position than the lowest ones
    // do. The result fits in `bits`, and the nibble packing in storeTile() relies on that.
    return bits >= 32 ? v : (v >> 7) & ((1u << bits) - 1u);
}

// Gives 4, 8, 16 and 32 for siz 0 to 3.
int texelBits(const TileSpec& t) { return 4 << t.siz; }

int strideOf(const TileSpec& t) {
    // A 32-bit texel counts as two bytes, because a row holds only its red-green half and the
    // other half lies 2048 bytes higher. Eight texels therefore take 16 bytes both at 16 and at 32
    // bits.
    const int rowBytes = t.siz == 3 ? t.width * 2 : std::max(1, t.width * texelBits(t) / 8);
    // Rows are rounded up to whole 8-byte words: eight 4-bit texels need 4 bytes but have a stride
    // of 8. draw() puts the same value in the tile record, so writer and sampler agree.
    return (rowBytes + 7) / 8 * 8;
}

// Addresses wrap at the end of the 4096 bytes.
void putByte(std::array<std::uint8_t, 4096>& tmem, int address, std::uint8_t value) { tmem[address & 4095] = value; }

// Stores every texel in the TMEM layout: rows at the stride, odd rows with their words swapped,
// 32-bit texels split into a red-green half and a blue-alpha half 2048 bytes above.
void storeTile(std::array<std::uint8_t, 4096>& tmem, const TileSpec& tile) {
    const int stride = strideOf(tile);
    for (int t = 0; t < tile.height; t++) {
        // Flipping bit 2 exchanges the two 4-byte halves of an 8-byte word. With a stride of 16,
        // texel 0 of row 1 lands at byte 20 instead of 16.
        const int swap = (t & 1) ? 4 : 0;
        for (int s = 0; s < tile.width; s++) {
            const std::uint32_t v = rawTexel(s, t, texelBits(tile), tile.seed);
            const int row = tile.address + t * stride;
            switch (tile.siz) {
            case 0: {
                const int at = (row + s / 2) ^ swap;
                // Two texels share a byte, the even one in the high nibble. Each write replaces
                // its own half and keeps the neighbour's.
                tmem[at] = std::uint8_t((s & 1) ? ((tmem[at] & 0xF0) | v) : ((tmem[at] & 0x0F) | (v << 4)));
                break;
            }
            case 1: putByte(tmem, (row + s) ^ swap, std::uint8_t(v)); break;
            case 2:
                putByte(tmem, (row + 2 * s) ^ swap, std::uint8_t(v >> 8));
                // The swap is applied to the texel's address before adding 1. That address is
                // even, so the two bytes stay next to each other with the high one first.
                putByte(tmem, ((row + 2 * s) ^ swap) + 1, std::uint8_t(v));
                break;
            default: {
                const int at = (row + 2 * s) ^ swap;
                putByte(tmem, at, std::uint8_t(v >> 24));
                putByte(tmem, at + 1, std::uint8_t(v >> 16));
                // The blue-alpha half uses the same row and swap, only 2048 bytes up, so the
                // tile's own address has to stay in the lower half of the memory.
                putByte(tmem, at + 2048, std::uint8_t(v >> 8));
                putByte(tmem, at + 2049, std::uint8_t(v));
            }
            }
        }
    }
}

// Five-bit channels widen by repeating their top bits.
Color rgba5551(std::uint32_t v) {
    // Repeating the top bits maps the full range: 31 becomes 255, 0 stays 0 and 16 becomes 132.
    auto widen = [](std::uint32_t c) { return float((c << 3) | (c >> 2)) / 255; };
    return {widen((v >> 11) & 31), widen((v >> 6) & 31), widen((v >> 1) & 31), float(v & 1)};
}
// The high byte is the intensity of all three colour channels and the low byte the alpha.
Color ia88(std::uint32_t v) { const float i = float(v >> 8) / 255; return {i, i, i, float(v & 255) / 255}; }

// The sum wraps to 16 bits: entry 1 is 0xB06B and entry 2 is 0x4EA2. The multiplier is odd, so all
// 256 entries differ and a wrong index changes the entry read.
std::uint16_t paletteEntry(std::uint32_t index) { return std::uint16_t(0x1234 + index * 0x9E37); }

void storePalette(std::array<std::uint8_t, 4096>& tmem) {
    for (std::uint32_t i = 0; i < 256; i++) {
        // Each entry is stored four times in a row and takes 8 bytes, so 256 entries fill the
        // upper 2048 bytes completely. Entry 16, the first of palette 1, starts at byte 2176.
        for (int copy = 0; copy < 4; copy++) {
            tmem[2048 + i * 8 + copy * 2] = std::uint8_t(paletteEntry(i) >> 8);
            tmem[2048 + i * 8 + copy * 2 + 1] = std::uint8_t(paletteEntry(i));
        }
    }
}

Color decodeTexel(const TileSpec& tile, std::uint32_t v, bool tlutIA) {
    // The same 16 bits are read either as intensity and alpha or as 5551 colour, depending on the
    // palette type.
    auto palette = [&](std::uint32_t index) { return tlutIA ? ia88(paletteEntry(index)) : rgba5551(paletteEntry(index)); };
    // A 4-bit index gets the palette number as its upper four bits: value 5 in palette 1 reads
    // entry 21. An 8-bit index is used whole, and the palette number is ignored.
    if (tile.fmt == 2) return palette(tile.siz == 0 ? (std::uint32_t(tile.palette) << 4 | v) : v);
    // The key is the size times 8 plus the format, so the case labels read as size * 8 + format. A
    // pair not listed decodes to transparent black.
    switch (tile.siz * 8 + tile.fmt) {
    // Three bits of intensity over one bit of alpha: the value 13 gives an intensity of 6/7 and an
    // alpha of 1.
    case 0 * 8 + 3: { const float i = float(v >> 1) / 7; return {i, i, i, float(v & 1)}; }
    // Intensity formats put the same value in alpha as in the colour channels.
    case 0 * 8 + 4: return splat(float(v) / 15);
    case 1 * 8 + 3: { const float i = float(v >> 4) / 15; return {i, i, i, float(v & 15) / 15}; }
    case 1 * 8 + 4: return splat(float(v) / 255);
    case 2 * 8 + 3: return ia88(v);
    case 2 * 8 + 0: return rgba5551(v);
    // Red is the top byte, which is the byte storeTile() writes first.
    case 3 * 8 + 0: return {float(v >> 24) / 255, float((v >> 16) & 255) / 255, float((v >> 8) & 255) / 255, float(v & 255) / 255};
    default: return {};
    }
}

// A texel coordinate through clamp (or no mask), mirror and mask.
int address(int v, int clampMax, int mask, std::uint32_t cm) {
    // The clamp comes before the mask. When tile width and mask are equal, a clamped coordinate is
    // already inside the first period, so with both bits set the mirror has nothing left to flip.
    if ((cm & 2) || mask == 0) v = std::clamp(v, 0, clampMax);
    if (mask != 0) {
        // Rounds down, not toward zero, so that -1 with a mask of 8 belongs to period -1 and not
        // to period 0.
        const int period = int(std::floor(double(v) / mask));
        // The % operator keeps the sign of v; adding the mask and reducing again turns -1 into 7.
        v = ((v % mask) + mask) % mask;
        // Odd periods run backwards, the negative ones included: -1 wraps to 7 and is flipped to
        // 0, and 8 wraps to 0 and is flipped to 7, so the edge texel appears twice.
        if ((cm & 1) && (period & 1)) v = mask - 1 - v;
    }
    return v;
}

// --- Scenes ----------------------------------------------------------------------------------------

constexpr std::uint32_t kNoDither = 0xF0;  // other-mode high: no colour or alpha dither
// The cycle type is a two-bit field at bit 20: 0 is one cycle, 1 two cycles and 3 fill.
// reference() reads the whole field, so these values are not independent flags.
constexpr std::uint32_t kTwoCycles = 1u << 20, kFill = 3u << 20, kBilinear = 0x2000, kTextureLOD = 1u << 16;
// Without this bit reference() skips the blender and expects the combiner's colour to be written
// as it is.
constexpr std::uint32_t kForceBlend = 1u << 14;
// Other-mode low: depth from the primitive, depth compare, depth update, decal z mode.
constexpr std::uint32_t kPrimDepth = 1u << 2, kDepthCompare = 1u << 4, kDepthUpdate = 1u << 5, kDecal = 3u << 10;
// quad() writes its depth as a literal, which has to stay equal to this value for the depth and
// decal scenes to hold.
constexpr float kVertexDepth = 0.5f;  // the quad's depth
constexpr std::uint32_t kSetCombine = 0xFC000000u;

// A combiner word pair from the selectors of both cycles (colour a, b, c, d; alpha a, b, c, d).
constexpr std::pair<std::uint32_t, std::uint32_t> combiner(Selectors c0, Selectors c1) {
    // The selectors are shifted in without masking, so a value too wide for its field would spill
    // into the next one. Zero colour operands in the second cycle, 15 for a and 31 for c, fill the
    // low nine bits with 0x1FF.
    const std::uint32_t w0 = kSetCombine | c0.a << 20 | c0.c << 15 | c0.aa << 12 | c0.ac << 9 | c1.a << 5 | c1.c;
    const std::uint32_t w1 = c0.b << 28 | c1.b << 24 | c1.aa << 21 | c1.ac << 18 | c0.d << 15 | c0.ab << 12 |
                             c0.ad << 9 | c1.d << 6 | c1.ab << 3 | c1.ad;
    return {w0, w1};
}
// The same number means different things per operand, hence the prefixes: 7 is zero for colour d
// and for alpha, but as colour c it is the combined alpha, where zero is 31.
enum Sel : unsigned { COMBINED = 0, TEXEL0 = 1, TEXEL1 = 2, PRIM = 3, SHADE = 4, ENV = 5, ONE = 6, ZERO_ABD = 7,
                      C_ZERO = 31, C_SHADE_ALPHA = 11, C_ENV_ALPHA = 12, C_PRIM_LOD = 14, C_TEXEL0_ALPHA = 8,
                      B_ZERO = 15, AC_ZERO = 7, AC_PRIM_LOD = 6 };
// Colour = x, alpha = y, in both cycles.
constexpr Selectors passColor(unsigned x, unsigned y) { return {B_ZERO, B_ZERO, C_ZERO, x, ZERO_ABD, ZERO_ABD, AC_ZERO, y}; }

// One draw and its expectation. The same fields drive both sides: draw() turns them into GPU
// records and reference() decodes the same mode words and registers, so a scene is described only
// once.
struct Scene {
    std::string name;
    RenderParams params;
    Opal::RDPParams rdp;
    Color left{1, 1, 1, 1}, right{1, 1, 1, 1};  // shade across the quad
    // In texels of the tile. The same span serves s across and t down.
    float uv0 = 0, uv1 = kSize;                 // texture coordinates at the quad's edges
    // With more than one tile and LOD switched on, the index in this list is the LOD level. When
    // it is empty, both texel inputs stay zero.
    std::vector<TileSpec> tiles;                // raw TMEM tiles (slot 0)
    bool decodedTexture = false;                // tile 0 reads the decoded RGBA8 texture of slot 1
    int decodedScale = 1;                       // its texels per tile texel in s and t (a larger replacement)
    // Changes only the record given to the GPU. The reference keeps using the mask of the spec,
    // which lets a scene show that the record is not what decides the addressing.
    bool tileRecordWithoutMask = false;         // the RDP tile record says no mask (clamp) whatever the spec
    float clearDepth = 1.0f;                    // of the depth target before the draw
    // The background depth the decal mode reads at a pixel (1.0 everywhere when empty).
    std::function<float(int x, int y)> backgroundDepth;
    // The expected pixel (null where the pixel is not checked).
    std::function<std::optional<Color>(const Scene&, int x, int y)> expected;
};

// Evaluated at the pixel's centre, as the rasteriser interpolates: column 0 lies at 0.5 / 16 =
// 0.03125 of the way across.
Color shadeAt(const Scene& s, int x) { return s.left + (s.right - s.left) * ((x + 0.5f) / kSize); }
// With a span of -4 to 12, pixel 0 falls at -3.5, in the middle of a texel, where small
// interpolation errors cannot change the texel chosen by point sampling.
float uvAt(const Scene& s, int p) { return s.uv0 + (s.uv1 - s.uv0) * ((p + 0.5f) / kSize); }

// Texel (si, ti) of the tile's texture: with a decoded texture, in its decodedScale-times finer
// texels, the tile's clamp and mask limits scaled alike.
Color texelOf(const Scene& s, const TileSpec& tile, int si, int ti) {
    // Only a decoded texture can have finer texels than its tile; raw tiles ignore the scale.
    const int k = s.decodedTexture ? s.decodedScale : 1;
    // A mask of 0 stays 0 after scaling, so a tile without a mask still clamps in the larger
    // texture.
    const int u = address(si, tile.width * k - 1, tile.mask * k, tile.cm);
    const int v = address(ti, tile.height * k - 1, tile.mask * k, tile.cm);
    // The decoded texture holds the 32-bit pattern of seed 0, which draw() fills in the same way,
    // so it is decoded as 32-bit colour whatever the tile's own format says.
    if (s.decodedTexture) return decodeTexel(TileSpec{0, 3}, rawTexel(u, v, 32), false);
    return decodeTexel(tile, rawTexel(u, v, texelBits(tile), tile.seed), (s.params.omH & 0x4000) != 0);
}

// The filtered texel of tile `index` of the scene at pixel (x, y).
Color sampleAt(const Scene& s, int x, int y, std::size_t index = 0) {
    const TileSpec& tile = s.tiles[index];
    // The tile's shift and the finer texels of a replacement both scale the coordinate before any
    // texel is chosen.
    const float k = (s.decodedTexture ? float(s.decodedScale) : 1.0f) * tile.shift;
    const float fs = uvAt(s, x) * k, ft = uvAt(s, y) * k;
    // Rounding down keeps the fractions between 0 and 1 for negative coordinates too. No
    // half-texel offset is taken off, so the first texel is the one that contains the coordinate.
    const int s0 = int(std::floor(fs)), t0 = int(std::floor(ft));
    const float a = fs - s0, b = ft - t0;
    const Color c00 = texelOf(s, tile, s0, t0);
    // With both filter bits clear the containing texel is used alone.
    if ((s.params.omH & 0x3000) == 0) return c00;
    const Color c10 = texelOf(s, tile, s0 + 1, t0), c01 = texelOf(s, tile, s0, t0 + 1), c11 = texelOf(s, tile, s0 + 1, t0 + 1);
    // Plain bilinear weights all four texels.
    if (s.params.flags & F::kPlainBilinear) return (c00 * (1 - a) + c10 * a) * (1 - b) + (c01 * (1 - a) + c11 * a) * b;
    // Three-point filtering splits the texel square along its diagonal and uses the corner of the
    // half hit. At a = 0.75, b = 0.5 the weights are 0.25 for c11, 0.25 for c01 and 0.5 for c10.
    // On the diagonal both formulas agree, so the choice of >= does not matter.
    if (a + b >= 1) return c11 + (c01 - c11) * (1 - a) + (c10 - c11) * (1 - b);
    return c00 + (c10 - c00) * a + (c01 - c00) * b;
}

Inputs inputsAt(const Scene& s, int x, int y) {
    // Whatever the scene does not supply keeps its zero default, the texels and the LOD fraction
    // among them.
    Inputs in;
    in.prim = {s.rdp.primColor[0], s.rdp.primColor[1], s.rdp.primColor[2], s.rdp.primColor[3]};
    in.env = {s.rdp.envColor[0], s.rdp.envColor[1], s.rdp.envColor[2], s.rdp.envColor[3]};
    // Flat shading takes the provoking (first) vertex of each triangle: the left colour.
    in.shade = (s.params.flags & F::kSmoothShading) ? shadeAt(s, x) : s.left;
    in.primLod = s.rdp.primLOD[0];
    // Without LOD both texel inputs are the same sample of tile 0.
    if (!s.tiles.empty()) in.texel0 = in.texel1 = sampleAt(s, x, y);
    if ((s.params.omH & kTextureLOD) && (s.params.omH & kTwoCycles) && s.tiles.size() > 1) {
        // Texels per pixel pick the level; the last level is read alone with fraction 1.
        const float footprint = std::abs(s.uv1 - s.uv0) / kSize;
        const std::size_t last = s.tiles.size() - 1;
        // A magnified texture counts as one texel per pixel, so the logarithm does not go below
        // zero and level 0 is picked.
        const float level = std::floor(std::log2(std::max(footprint, 1.0f)));
        // Starts from the case at or past the last level, where both texels come from it; the
        // branch below replaces that when a coarser level still follows.
        std::size_t first = last, second = last;
        in.lodFraction = 1.0f;
        if (level < float(last)) {
            first = std::size_t(level);
            second = first + 1;
            // The fraction is how far the footprint has moved from this level to the next. At 3
            // texels a pixel the level is 1 and the fraction 3 / 2 - 1 = 0.5; at 0.5 it is 0; at 5
            // the level is the last one and this line is not reached.
            in.lodFraction = footprint < 1.0f ? 0.0f : std::clamp(footprint / std::exp2(level) - 1.0f, 0.0f, 1.0f);
        }
        in.texel0 = sampleAt(s, x, y, first);
        in.texel1 = sampleAt(s, x, y, second);
    }
    return in;
}

// The pattern value (0 to 7) of the colour dither at a pixel: magic square, Bayer, or the
// shader's hash noise of frame 0.
float ditherAt(std::uint32_t pattern, int x, int y) {
    static constexpr std::uint32_t magic[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    static constexpr std::uint32_t bayer[16] = {0, 4, 1, 5, 6, 2, 7, 3, 1, 5, 0, 4, 7, 3, 6, 2};
    // The 4 by 4 tables repeat over the target. Pixel (6, 1) reads index 6, which is 5 in the
    // magic square and 7 in the Bayer pattern.
    const int index = (y & 3) * 4 + (x & 3);
    if (pattern == 0) return float(magic[index]);
    if (pattern == 1) return float(bayer[index]);
    // From here on every step must match the shader's hash bit for bit; the unsigned products wrap
    // at 32 bits.
    std::uint32_t h = std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(y) * 0xd8163841u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The factor just under 8 keeps the largest hash, 65535, at 7 after rounding down.
    return std::floor(float(h & 0xFFFFu) / 65535.0f * 7.999f);
}

// The combiner and the blender of the scene over the background.
std::optional<Color> reference(const Scene& s, int x, int y) {
    const Inputs in = inputsAt(s, x, y);
    // 0 is one cycle, 1 two cycles, 3 fill.
    const std::uint32_t cycle = (s.params.omH >> 20) & 3;
    // Depth: from the primitive or the vertices; decal keeps what meets the background depth,
    // the compare what lies in front of the cleared depth.
    const float depth = (s.params.omL & kPrimDepth) ? s.rdp.primDepth[0] : kVertexDepth;
    // Without the compare bit depth plays no part and the pixel is drawn over whatever depth was
    // cleared.
    if (s.params.omL & kDepthCompare) {
        // The decal mode is a two-bit field, so both bits must be set; testing for non-zero would
        // also accept other modes.
        if ((s.params.omL & kDecal) == kDecal) {
            const float background = s.backgroundDepth ? s.backgroundDepth(x, y) : 1.0f;
            // Decal keeps a pixel whose depth is nearly equal to the background's. The scene's
            // depths are either 0.5 or 0.7, far from this limit.
            if (std::abs(background - depth) > 1.0f / 4096.0f) return kBackground;
        } else if (!(depth < s.clearDepth)) {
            // The comparison is strict, so a pixel at exactly the cleared depth is rejected.
            return kBackground;
        }
    }
    // Fill writes the primitive colour directly and skips the combiner, the alpha test, the
    // blender and the dither.
    if (cycle == 3) return in.prim;
    const Color combined = combine(s.params.ccL, s.params.ccH, cycle == 1, in);
    if ((s.params.omL & 3) == 1) {
        const float threshold = s.rdp.blendColor[3];
        // Close to the threshold a small rounding difference decides the test either way, so such
        // pixels are not checked. In the scene that uses it, columns 7 and 8 have alpha 0.469 and
        // 0.531 against 0.5, so all columns are still compared.
        if (std::abs(combined.a - threshold) < 0.02f) return std::nullopt;
        if (combined.a < threshold) return kBackground;
    }
    Color out = combined;
    if (s.params.omL & kForceBlend) {
        const int emulation = int((s.params.flags >> F::kBlenderModeShift) & 3);
        // In this mode only the first cycle's selectors count, and they see the real background as
        // memory.
        if (cycle == 1 && emulation == 2) {
            out = blendCycle(s.params.omL, 0, combined, combined.a, in.shade.a, kBackground, s.rdp);
        } else if (cycle == 1) {
            // In the other modes the first cycle has no access to the background; its memory input
            // is the combiner's own colour.
            const Color first = blendCycle(s.params.omL, 0, combined, combined.a, in.shade.a, combined, s.rdp);
            // The first blend result replaces the pixel colour only. The alpha used as a weight is
            // still the combiner's.
            out = blendCycle(s.params.omL, 1, first, combined.a, in.shade.a, kBackground, s.rdp);
        } else {
            // A single cycle takes the first cycle's blender fields, unlike the combiner, which
            // takes the second's.
            out = blendCycle(s.params.omL, 0, combined, combined.a, in.shade.a, kBackground, s.rdp);
        }
    }
    // The target receives the combiner's alpha, not the one the blender formula happens to
    // produce.
    out.a = combined.a;
    out = saturate(out);
    // The colour dither: the console's 16-bit write, the pattern added before the cut to five bits.
    const std::uint32_t dither = (s.params.omH >> 6) & 3;
    // A pattern of 3 means no dither, which is what kNoDither sets. Cycle types from 2 up and
    // high-precision colour are not cut to five bits either.
    if (dither != 3 && cycle < 2 && !(s.params.flags & F::kHighPrecisionColor)) {
        auto written = [&](float c) {
            // A channel of 130 with pattern value 0 gives 130 / 8, rounded down to 16; from a
            // pattern value of 6 on it gives 17. The limit of 255 keeps bright channels from
            // passing 31.
            const float q = std::floor(std::min(std::nearbyint(c * 255.0f) + ditherAt(dither, x, y), 255.0f) / 8.0f);
            // Widens back to eight bits by repeating the top bits: 16 becomes 132 and 17 becomes
            // 140.
            return (q * 8.0f + std::floor(q / 4.0f)) / 255.0f;
        };
        // Alpha is passed on without dither or cut.
        out = {written(out.r), written(out.g), written(out.b), out.a};
    }
    return out;
}

// The registers hold different values, so reading one in place of another changes the pixel. The
// blend colour's alpha, 0.5, is also the threshold of the alpha compare.
Opal::RDPParams rdpColors() {
    Opal::RDPParams rdp;
    rdp.primColor = {0.8f, 0.3f, 0.1f, 0.75f};
    rdp.envColor = {0.1f, 0.5f, 0.9f, 0.4f};
    rdp.fogColor = {0.9f, 0.9f, 0.2f, 0.6f};
    rdp.blendColor = {0.3f, 0.2f, 0.7f, 0.5f};
    rdp.primLOD = {0.625f, 0.0f};
    return rdp;
}

// The base of all other scenes. The default mode word means one cycle, in which only c1 has an
// effect.
Scene combinerScene(std::string name, Selectors c0, Selectors c1, std::uint32_t omH = kNoDither) {
    Scene s;
    s.name = std::move(name);
    const auto [w0, w1] = combiner(c0, c1);
    // Filled by position: the two combiner words, the low mode word (empty here), the high mode
    // word and the flags.
    s.params = {w0, w1, 0, omH, F::kSmoothShading};
    s.rdp = rdpColors();
    // Alpha rises from 0 to 1 across the quad, so one draw covers the range of weights in the
    // blender scenes and both outcomes of the alpha compare.
    s.left = {0.0f, 0.2f, 1.0f, 0.0f};
    s.right = {1.0f, 0.8f, 0.0f, 1.0f};
    // The reference receives the scene as an argument and keeps no link to this object, so a scene
    // may be copied and changed afterwards and its expectation follows.
    s.expected = reference;
    return s;
}

Scene blenderScene(std::string name, std::uint32_t blend, std::uint32_t omH = kNoDither, std::uint32_t emulation = 0) {
    // The combiner gives the primitive colour with the shade alpha.
    Scene s = combinerScene(std::move(name), passColor(PRIM, SHADE), passColor(PRIM, SHADE), omH);
    // Replaces the whole low mode word, so depth or alpha-compare bits have to be added after this
    // call.
    s.params.omL = blend | kForceBlend;
    s.params.flags |= emulation << F::kBlenderModeShift;
    return s;
}

Scene textureScene(std::string name, TileSpec tile, std::uint32_t omH = kNoDither) {
    Scene s = combinerScene(std::move(name), passColor(TEXEL0, TEXEL0), passColor(TEXEL0, TEXEL0), omH);
    // The wrap bits are repeated in the flags for both texel inputs and both axes; the flags have
    // to agree with the tile record that draw() builds from the same spec.
    s.params.flags |= F::kUsesTexel0 | F::kRawTMEM | tile.cm << F::kTile0CmsShift | tile.cm << F::kTile0CmtShift |
                      tile.cm << F::kTile1CmsShift | tile.cm << F::kTile1CmtShift;
    // One texel per pixel from -4 to 12 over a tile of 8: four pixels before the tile, eight
    // inside and four past it, so wrapping, mirroring and clamping each show on both sides.
    s.uv0 = -4.0f;
    s.uv1 = kSize - 4.0f;
    s.tiles = {tile};
    return s;
}

// Scenes are copied into the list, which lets a block push one, alter its local copy and push that
// as a variant.
std::vector<Scene> scenes() {
    std::vector<Scene> list;
    {
        Scene fill = combinerScene("fill", passColor(PRIM, PRIM), passColor(PRIM, PRIM), kNoDither | kFill);
        list.push_back(fill);
    }
    list.push_back(combinerScene("shaded quad", passColor(SHADE, SHADE), passColor(SHADE, SHADE)));
    {
        Scene flat = combinerScene("flat shade takes the first vertex", passColor(SHADE, SHADE), passColor(SHADE, SHADE));
        // The reference then expects the left colour everywhere, because both triangles of the
        // quad start with a left vertex.
        flat.params.flags &= ~F::kSmoothShading;
        list.push_back(flat);
    }
    // The first cycle's selectors all give zero while one cycle runs the second's, so a mix-up of
    // the two would turn the quad black.
    list.push_back(combinerScene("one cycle (prim - env) * shade alpha + env",
                                 passColor(ZERO_ABD, ZERO_ABD),
                                 {PRIM, ENV, C_SHADE_ALPHA, ENV, PRIM, ENV, SHADE, ENV}));
    // Uses the primitive LOD in both places where it can be selected. Red is (1 - 0.8) * 0.625 +
    // shade = 0.125 + shade, which also saturates near the right edge.
    list.push_back(combinerScene("one cycle (1 - prim) * prim LOD + shade",
                                 passColor(ZERO_ABD, ZERO_ABD),
                                 {ONE, PRIM, C_PRIM_LOD, SHADE, ONE, PRIM, AC_PRIM_LOD, SHADE}));
    list.push_back(combinerScene("one cycle (shade - prim) * env + prim, alpha (1 - shade) * prim + 0",
                                 passColor(ZERO_ABD, ZERO_ABD),
                                 {SHADE, PRIM, ENV, PRIM, ONE, SHADE, PRIM, ZERO_ABD}));
    // The colour and the alpha of the second cycle both start from COMBINED, so a lost first
    // result changes all channels.
    list.push_back(combinerScene("two cycles read the first cycle's result",
                                 {PRIM, ENV, SHADE, ENV, PRIM, ZERO_ABD, SHADE, ZERO_ABD},
                                 {COMBINED, B_ZERO, C_ENV_ALPHA, SHADE, COMBINED, ZERO_ABD, ENV, ZERO_ABD},
                                 kNoDither | kTwoCycles));
    {
        Scene compare = combinerScene("alpha compare against the blend alpha", passColor(SHADE, SHADE),
                                      passColor(SHADE, SHADE));
        // The value 1 in the low two bits selects the comparison with the blend colour's alpha. No
        // blending is forced, so pixels that pass are written as they are.
        compare.params.omL = 1;
        list.push_back(compare);
    }
    // Shade alpha reaches the blender as the pixel alpha. In column 0 red is 0.8 * 0.03125 + 0.2 *
    // 0.96875 = 0.219, nearly the background.
    list.push_back(blenderScene("blender pixel over memory", blender(0, 0, 1, 0)));
    list.push_back(blenderScene("blender memory over pixel", blender(1, 0, 0, 0)));
    list.push_back(blenderScene("blender fog by shade alpha", blender(3, 2, 0, 0)));
    list.push_back(blenderScene("blender blend colour, B one", blender(2, 2, 0, 2)));
    list.push_back(blenderScene("two-cycle fog then memory, mode 0", blender(3, 2, 0, 0, 0, 0, 1, 0),
                                kNoDither | kTwoCycles));
    // The reference treats modes 0 and 1 alike, so this scene expects the same pixels as the one
    // before it.
    list.push_back(blenderScene("two-cycle fog then memory, mode 1", blender(3, 2, 0, 0, 0, 0, 1, 0),
                                kNoDither | kTwoCycles, 1));
    // The second cycle holds fog selectors that this mode must ignore; running them would bring
    // the fog colour into the result.
    list.push_back(blenderScene("two-cycle memory first, mode 2", blender(0, 0, 1, 0, 3, 2, 0, 0),
                                kNoDither | kTwoCycles, 2));
    // Each TMEM format, wrapped; then clamp and mirror.
    const struct {
        const char* name;
        int fmt, siz, palette;
        // Extra mode bits: 0x8000 turns the palette on and makes draw() store it, and 0x4000 makes
        // its entries intensity and alpha.
        std::uint32_t omH;
    } formats[] = {
        {"RGBA16", 0, 2, 0, 0},  {"RGBA32", 0, 3, 0, 0},  {"IA4", 3, 0, 0, 0}, {"IA8", 3, 1, 0, 0},
        {"IA16", 3, 2, 0, 0},    {"I4", 4, 0, 0, 0},      {"I8", 4, 1, 0, 0},  {"CI4 RGBA palette", 2, 0, 1, 0x8000},
        {"CI8 IA palette", 2, 1, 0, 0xC000},
    };
    for (const auto& f : formats) {
        TileSpec tile;
        tile.fmt = f.fmt;
        tile.siz = f.siz;
        tile.palette = f.palette;
        list.push_back(textureScene(std::string("texture ") + f.name + " wrap", tile, kNoDither | f.omH));
    }
    for (std::uint32_t cm : {1u, 2u, 3u}) {
        TileSpec tile;
        tile.cm = cm;
        list.push_back(textureScene(std::string("texture RGBA16 ") + (cm == 1 ? "mirror" : cm == 2 ? "clamp" : "mirror clamp"),
                                    tile));
    }
    {
        TileSpec tile;
        // With no mask the coordinate clamps although the clamp bit is not set.
        tile.mask = 0;
        list.push_back(textureScene("texture without mask clamps", tile));
    }
    {
        TileSpec tile;
        tile.cm = 1;
        Scene decoded = textureScene("decoded texture mirror", tile);
        // Clearing the flag moves sampling from the raw bytes in slot 0 to the decoded texture;
        // decodedTexture makes draw() and the reference follow.
        decoded.params.flags &= ~F::kRawTMEM;
        decoded.decodedTexture = true;
        list.push_back(decoded);
        decoded.name = "decoded texture twice the tile's size, mirror";
        // The texture becomes 16 by 16 while the tile stays 8 by 8, so the mirror has to happen at
        // 16 fine texels.
        decoded.decodedScale = 2;
        list.push_back(decoded);
    }
    for (bool plain : {true, false}) {
        TileSpec tile;
        tile.fmt = 4;
        tile.siz = 1;
        Scene filtered = textureScene(plain ? "texture I8 bilinear" : "texture I8 three-point", tile,
                                      kNoDither | kBilinear);
        if (plain) filtered.params.flags |= F::kPlainBilinear;
        // Half a texel per pixel puts the fractions at 0.25 and 0.75, so a + b is 0.5, 1 or 1.5
        // and both halves of the three-point square and its diagonal are covered.
        filtered.uv0 = 0.0f;
        filtered.uv1 = kSize * 0.5f;
        list.push_back(filtered);
    }
    // Decoded tiles whose clamp and mask fit their texture: the hardware samples them with the
    // sampler of their native code (point or plain bilinear, each addressing), also in a
    // replacement twice the size.
    for (std::uint32_t cm : {0u, 1u, 2u}) {
        for (bool bilinear : {false, true}) {
            TileSpec tile;
            tile.cm = cm;
            // The clamp case drops the mask as well, so the record and the sampler describe the
            // same addressing.
            if (cm == 2) tile.mask = 0;
            Scene native = textureScene(std::string("native sampler ") + (cm == 0 ? "wrap" : cm == 1 ? "mirror" : "clamp") +
                                            (bilinear ? " bilinear" : " point"),
                                        tile, kNoDither | (bilinear ? kBilinear : 0u));
            native.params.flags &= ~F::kRawTMEM;
            if (bilinear) native.params.flags |= F::kPlainBilinear;
            // One plus three times the mode of one axis plus the mode of the other. Both axes
            // share a mode here, giving 1 for wrap, 5 for mirror and 9 for clamp.
            const std::uint32_t code = 1 + 3 * std::min(cm, 2u) + std::min(cm, 2u);
            native.params.flags |= code << F::kTile0SamplerShift | code << F::kTile1SamplerShift;
            native.decodedTexture = true;
            // Steps of 0.75 texels, with pixel centres from -4.875 to 6.375. The fractions are odd
            // eighths, so no centre lies on a texel edge where point sampling could go either way.
            native.uv0 = -5.25f;
            native.uv1 = kSize * 0.75f - 5.25f;
            list.push_back(native);
            // Reuses the local scene, already pushed under its first name, for one variant with a
            // larger texture.
            if (cm == 1 && bilinear) {
                native.name += ", a replacement twice the size";
                native.decodedScale = 2;
                list.push_back(native);
            }
        }
    }
    {
        // The native code alone decides the addressing: the tile record says clamp (no mask),
        // the code wraps, and the wrap shows.
        TileSpec tile;
        Scene native = textureScene("native wrap sampler over a clamping tile record", tile);
        native.params.flags &= ~F::kRawTMEM;
        // Code 1 is wrap on both axes. The spec keeps its mask of 8, so the reference wraps as
        // well while the record sent to the GPU has none.
        native.params.flags |= 1u << F::kTile0SamplerShift | 1u << F::kTile1SamplerShift;
        native.decodedTexture = true;
        native.tileRecordWithoutMask = true;
        list.push_back(native);
    }
    // LOD: three levels of halved coordinates (point sampled, two cycles), the colour and alpha
    // (texel 1 - texel 0) x LOD fraction + texel 0; magnified, between levels 1 and 2, beyond the last.
    for (float footprint : {0.5f, 3.0f, 5.0f}) {
        // LOD fraction is selector 13 for colour c but 0 for alpha c. The second cycle only passes
        // the result on, because level selection needs two-cycle mode.
        Scene lod = combinerScene("LOD at " + std::to_string(footprint) + " texels a pixel",
                                  {TEXEL1, TEXEL0, 13, TEXEL0, TEXEL1, TEXEL0, 0, TEXEL0}, passColor(COMBINED, COMBINED),
                                  kNoDither | kTwoCycles | kTextureLOD);
        lod.params.flags |= F::kUsesTexel0 | F::kUsesTexel1 | F::kRawTMEM;
        for (int level = 0; level < 3; level++) {
            TileSpec tile;
            // An 8 by 8 tile of 16-bit texels takes 8 rows of 16 bytes, so the levels follow each
            // other at 128 bytes without overlap.
            tile.address = level * 128;
            // The scales are 1, 0.5 and 0.25; the different seeds below make a sample from the
            // wrong level visible.
            tile.shift = std::exp2(-float(level));
            tile.seed = level;
            lod.tiles.push_back(tile);
        }
        lod.uv0 = 0.0f;
        // The span over 16 pixels gives the wanted number of texels per pixel.
        lod.uv1 = footprint * kSize;
        list.push_back(lod);
    }
    // The colour dither of a flat colour in each pattern: the console's 16-bit write.
    for (std::uint32_t pattern : {0u, 1u, 2u}) {
        // The 0x30 bits keep alpha dither off, while the two bits above them, which kNoDither
        // would set to 3, take the pattern.
        Scene dither = combinerScene(std::string("dither ") + (pattern == 0 ? "magic square" : pattern == 1 ? "Bayer" : "noise"),
                                     passColor(SHADE, SHADE), passColor(SHADE, SHADE), 0x30u | pattern << 6);
        // The same colour on both sides, so neighbouring pixels differ through the pattern alone.
        // The value 253 exercises the upper limit of the dither sum.
        dither.left = dither.right = {130.0f / 255, 61.0f / 255, 253.0f / 255, 1.0f};
        list.push_back(dither);
    }
    // Depth from the primitive instead of the quad's vertices: in front of the cleared depth
    // where the quad is not, and behind it where the quad is not.
    for (float primDepth : {0.25f, 0.75f}) {
        Scene prim = combinerScene("primitive depth " + std::to_string(primDepth), passColor(SHADE, SHADE),
                                   passColor(SHADE, SHADE));
        prim.params.omL = kPrimDepth | kDepthCompare | kDepthUpdate;
        prim.rdp.primDepth = {primDepth, 0.0f};
        // The clear depth lies between the primitive's depth and the quad's 0.5, so using the
        // wrong one flips the test: 0.25 passes against 0.4 where 0.5 fails, and 0.75 fails
        // against 0.6 where 0.5 passes.
        prim.clearDepth = primDepth < kVertexDepth ? 0.4f : 0.6f;
        list.push_back(prim);
    }
    {
        // Decal: only where the background depth is the quad's own (the left half and a corner).
        Scene decal = combinerScene("decal reads the background depth", passColor(SHADE, SHADE), passColor(SHADE, SHADE));
        decal.params.omL = kDecal | kDepthCompare;
        // No depth update or primitive depth is involved; the quad's 0.5 is compared with this
        // texture, either equal or 0.2 away.
        decal.backgroundDepth = [](int x, int y) { return x < kSize / 2 || (x >= 12 && y >= 12) ? kVertexDepth : 0.7f; };
        list.push_back(decal);
    }
    return list;
}

// --- Drawing ------------------------------------------------------------------------------------

std::unique_ptr<rhi::RenderBuffer> uploadBuffer(const void* data, size_t size, rhi::BufferFlags flags) {
    // Buffers are at least 16 bytes, while only `size` bytes are copied. The caller has to keep
    // the result alive until the GPU has finished with it.
    auto buffer = gpu().device->create_buffer(rhi::BufferDescription::UploadBuffer(std::max<size_t>(size, 16), flags));
    void* mapped = buffer->map();
    std::memcpy(mapped, data, size);
    buffer->unmap();
    return buffer;
}

std::vector<Vertex> quad(const Scene& s) {
    auto v = [&](float x, float y, const Color& c, float u, float t) {
        // Positions are pixels with y pointing down; the push constants in draw() turn them into
        // clip space.
        return Vertex{{x, y, 0.5f, 1.0f}, {u, t}, {c.r, c.g, c.b, c.a}};
    };
    const float k = kSize;
    // The first vertex is the top-left one (the flat colour's provoking vertex).
    return {v(0, 0, s.left, s.uv0, s.uv0), v(k, 0, s.right, s.uv1, s.uv0), v(0, k, s.left, s.uv0, s.uv1),
            v(0, k, s.left, s.uv0, s.uv1), v(k, 0, s.right, s.uv1, s.uv0), v(k, k, s.right, s.uv1, s.uv1)};
}

class RasterScenes : public GpuTest {
protected:
    void upload(rhi::RenderTexture& texture, const void* data, uint32_t width, uint32_t height, size_t bytes) {
        // The copy is only recorded here and runs at submission, so the source buffer is kept in
        // `staging` until then.
        staging.push_back(uploadBuffer(data, bytes, rhi::BufferFlag::NONE));
        test::record_rgba8_upload(*gpu().list, texture, *staging.back(), width, height);
        // The shaders sample the texture in the same command list, so it has to leave its copy
        // layout before the draw.
        const rhi::TextureBarrier toRead = {&texture, rhi::TextureLayout::SHADER_READ};
        gpu().list->barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, &toRead, 1);
    }

    // Draws the scene with `pipeline` and returns the target's RGBA8 pixels.
    std::vector<std::uint32_t> draw(const Scene& s, const rhi::RenderPipeline* pipeline) {
        rhi::RenderDevice& device = *gpu().device;
        rhi::RenderCommandList& list = *gpu().list;
        Opal::RasterShaderCache& shaders = cache();
        // The buffers of the previous draw can go now, because that draw waited for the GPU before
        // returning.
        staging.clear();

        auto color = device.create_texture(rhi::TextureDescription::ColorTarget(kSize, kSize, rhi::PixelFormat::R8G8B8A8_UNORM));
        auto depth = device.create_texture(rhi::TextureDescription::DepthTarget(kSize, kSize, rhi::PixelFormat::D32_FLOAT));
        const rhi::RenderTexture* colors[] = {color.get()};
        rhi::FramebufferDescription fbDesc;
        fbDesc.colorAttachments = colors;
        fbDesc.colorAttachmentsCount = 1;
        fbDesc.depthAttachment = depth.get();
        auto framebuffer = device.create_framebuffer(fbDesc);

        // Textures: TMEM (1024 RGBA8 texels) at slot 0, the decoded texture at slot 1, the
        // background depth, and a filler for the remaining slots.
        std::array<std::uint8_t, 4096> tmem{};
        // Tiles go in first. The palette then takes the whole upper half, so palette tiles must
        // lie in the lower one.
        for (const TileSpec& tile : s.tiles) storeTile(tmem, tile);
        if (s.params.omH & 0x8000) storePalette(tmem);
        // Eight is the default width and height of TileSpec; a decoded scene with another tile
        // size would need this changed with it.
        const std::uint32_t decodedSize = 8 * std::uint32_t(s.decodedScale);
        std::vector<std::uint32_t> decoded(decodedSize * decodedSize);
        for (std::uint32_t t = 0; t < decodedSize; t++) {
            for (std::uint32_t u = 0; u < decodedSize; u++) {
                const std::uint32_t v = rawTexel(int(u), int(t), 32);
                // Reverses the bytes, so that red, the top byte of the pattern, becomes the first
                // byte in memory: 0x11223344 turns into 0x44332211.
                decoded[t * decodedSize + u] = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
            }
        }
        // 1024 texels of four bytes carry the 4096 bytes of TMEM unchanged.
        auto tmemTexture = device.create_texture(rhi::TextureDescription::Texture2D(1024, 1, 1, rhi::PixelFormat::R8G8B8A8_UNORM));
        auto decodedTexture = device.create_texture(rhi::TextureDescription::Texture2D(decodedSize, decodedSize, 1, rhi::PixelFormat::R8G8B8A8_UNORM));
        auto background = device.create_texture(rhi::TextureDescription::Texture2D(kSize, kSize, 1, rhi::PixelFormat::R32_FLOAT));
        // Recording has to begin before the uploads, which add their copies and barriers to this
        // list.
        list.begin();
        upload(*tmemTexture, tmem.data(), 1024, 1, tmem.size());
        upload(*decodedTexture, decoded.data(), decodedSize, decodedSize, decoded.size() * 4);
        {
            std::vector<float> depths(kSize * kSize, 1.0f);
            // An empty function ends the loop at once and leaves the depth at 1.0 everywhere, the
            // same default the reference uses.
            for (int y = 0; y < kSize && s.backgroundDepth; y++) {
                for (int x = 0; x < kSize; x++) depths[y * kSize + x] = s.backgroundDepth(x, y);
            }
            staging.push_back(uploadBuffer(depths.data(), depths.size() * 4, rhi::BufferFlag::NONE));
            const rhi::TextureBarrier toCopy = {background.get(), rhi::TextureLayout::COPY_DEST};
            list.barriers(rhi::BarrierStage::COPY, nullptr, 0, &toCopy, 1);
            list.copy_texture_region(rhi::TextureCopyLocation::Subresource(background.get()),
                                     rhi::TextureCopyLocation::PlacedFootprint(staging.back().get(), rhi::PixelFormat::R32_FLOAT,
                                                                               kSize, kSize, 1, kSize));
            const rhi::TextureBarrier toRead = {background.get(), rhi::TextureLayout::SHADER_READ};
            list.barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, &toRead, 1);
        }

        // The draw's records.
        const Opal::FrameParams frame;
        // The tile count is at least 1, in step with the padding of the tile arrays below.
        const Opal::RenderIndices indices{0, 0, 0, std::uint32_t(std::max<size_t>(s.tiles.size(), 1)), 0};
        std::vector<Opal::RDPTile> tiles;
        std::vector<Opal::RasterGPUTile> gpuTiles;
        for (const TileSpec& t : s.tiles) {
            Opal::RDPTile r;
            r.fmt = t.fmt;
            r.siz = t.siz;
            r.stride = strideOf(t);
            r.address = t.address;
            r.palette = t.palette;
            // Passed as a texel count, like the mask in the spec.
            r.masks = r.maskt = s.tileRecordWithoutMask ? 0 : t.mask;
            r.shifts = r.shiftt = t.shift;
            // The last texel in quarter texels: 28 for a tile 8 wide.
            r.lrs = float((t.width - 1) * 4);
            r.lrt = float((t.height - 1) * 4);
            r.cms = r.cmt = int(t.cm);
            tiles.push_back(r);
            Opal::RasterGPUTile g;
            // Slot 1 is the decoded texture and slot 0 the raw memory, as bound further down.
            g.textureIndex = s.decodedTexture ? 1 : 0;
            // Scales tile coordinates to the finer texels of a replacement, matching the factor k
            // in sampleAt().
            g.tcScale[0] = g.tcScale[1] = g.ulScale[0] = g.ulScale[1] = float(s.decodedScale);
            gpuTiles.push_back(g);
        }
        // Scenes without a texture still get one default record in each array, so the buffers hold
        // a whole element.
        tiles.resize(std::max<size_t>(tiles.size(), 1));
        gpuTiles.resize(std::max<size_t>(gpuTiles.size(), 1));
        constexpr rhi::BufferFlags kStorage = rhi::BufferFlag::STORAGE;
        auto frameBuffer = uploadBuffer(&frame, sizeof(frame), rhi::BufferFlag::CONSTANT);
        auto rdpBuffer = uploadBuffer(&s.rdp, sizeof(s.rdp), kStorage);
        auto tileBuffer = uploadBuffer(tiles.data(), tiles.size() * sizeof(Opal::RDPTile), kStorage);
        auto gpuTileBuffer = uploadBuffer(gpuTiles.data(), gpuTiles.size() * sizeof(Opal::RasterGPUTile), kStorage);
        auto indexBuffer = uploadBuffer(&indices, sizeof(indices), kStorage);
        auto paramsBuffer = uploadBuffer(&s.params, sizeof(s.params), kStorage);
        const Opal::FramebufferParams fbParams{{float(kSize), float(kSize)}, {1.0f, 1.0f}, 0.0f};
        auto fbParamsBuffer = uploadBuffer(&fbParams, sizeof(fbParams), rhi::BufferFlag::CONSTANT);

        Opal::RasterDrawDescriptorSet drawSet(library(), device.get_capabilities().raytracing, &device);
        using B = Opal::RasterDrawDescriptorSet;
        // The stride of each structured buffer is the size of its C++ record, so the shader's
        // layout of a record must match it.
        const rhi::BufferStructuredView rdpView{sizeof(Opal::RDPParams)}, tileView{sizeof(Opal::RDPTile)},
            gpuTileView{sizeof(Opal::RasterGPUTile)}, indexView{sizeof(Opal::RenderIndices)}, paramsView{sizeof(RenderParams)};
        drawSet.get()->set_buffer(drawSet.descriptorIndex(B::kFrameParams), frameBuffer.get());
        drawSet.get()->set_buffer(drawSet.descriptorIndex(B::kRDPParams), rdpBuffer.get(), 0, &rdpView);
        drawSet.get()->set_buffer(drawSet.descriptorIndex(B::kRDPTiles), tileBuffer.get(), 0, &tileView);
        drawSet.get()->set_buffer(drawSet.descriptorIndex(B::kGPUTiles), gpuTileBuffer.get(), 0, &gpuTileView);
        drawSet.get()->set_buffer(drawSet.descriptorIndex(B::kRenderIndices), indexBuffer.get(), 0, &indexView);
        drawSet.get()->set_buffer(drawSet.descriptorIndex(B::kDynamicRenderParams), paramsBuffer.get(), 0, &paramsView);
        Opal::RasterTextureDescriptorSet textureSet(
            Opal::rasterTextureLayoutCapacity(Opal::rasterTexturesIndexed(device.get_capabilities())), &device);
        // Every bounded slot gets a texture, used or not; all but slot 1 hold the raw memory.
        for (std::uint32_t slot = 0; slot < Opal::kBoundedTextureSlots; slot++) {
            textureSet.get()->set_texture(slot, slot == 1 ? decodedTexture.get() : tmemTexture.get(),
                                          rhi::TextureLayout::SHADER_READ);
        }
        Opal::RasterFramebufferDescriptorSet fbSet(&device);
        fbSet.get()->set_buffer(fbSet.paramsIndex(), fbParamsBuffer.get());
        // The decal reads this texture, not the depth target attached to the framebuffer, which
        // holds only the cleared depth.
        fbSet.get()->set_texture(fbSet.depthIndex(), background.get(), rhi::TextureLayout::SHADER_READ);

        const std::vector<Vertex> vertices = quad(s);
        // Splits the corners into one tightly packed stream per attribute.
        std::vector<float> positions, uvs, vertexColors;
        for (const Vertex& v : vertices) {
            positions.insert(positions.end(), v.position, v.position + 4);
            uvs.insert(uvs.end(), v.uv, v.uv + 2);
            vertexColors.insert(vertexColors.end(), v.color, v.color + 4);
        }
        auto positionBuffer = uploadBuffer(positions.data(), positions.size() * 4, rhi::BufferFlag::VERTEX);
        auto uvBuffer = uploadBuffer(uvs.data(), uvs.size() * 4, rhi::BufferFlag::VERTEX);
        auto colorBuffer = uploadBuffer(vertexColors.data(), vertexColors.size() * 4, rhi::BufferFlag::VERTEX);
        const rhi::VertexBufferView views[3] = {{positionBuffer.get(), std::uint32_t(positions.size() * 4)},
                                                {uvBuffer.get(), std::uint32_t(uvs.size() * 4)},
                                                {colorBuffer.get(), std::uint32_t(vertexColors.size() * 4)}};
        // Strides in bytes for four, two and four floats, in the order of the views above.
        const rhi::InputSlot slots[3] = {{0, 16}, {1, 8}, {2, 16}};

        const rhi::TextureBarrier targets[2] = {{color.get(), rhi::TextureLayout::COLOR_WRITE},
                                                {depth.get(), rhi::TextureLayout::DEPTH_WRITE}};
        list.barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, targets, 2);
        list.set_framebuffer(framebuffer.get());
        list.clear_color(0, {kBackground.r, kBackground.g, kBackground.b, kBackground.a});
        // Clears depth only. Besides the depth scenes' own values this is 1.0, behind the quad.
        list.clear_depth_stencil(true, false, s.clearDepth, 0);
        const rhi::Viewport viewport{0, 0, float(kSize), float(kSize), 0, 1};
        const rhi::Rect scissor{0, 0, kSize, kSize};
        list.set_viewports(&viewport);
        list.set_scissors(&scissor);
        list.set_pipeline(pipeline);
        // The uber pipeline's layout is set for the specialised pipelines too, so both kinds must
        // accept the same sets and push constants.
        list.set_graphics_pipeline_layout(shaders.uber()->layout());
        Opal::RasterParams push;
        // Maps pixels to clip space: x runs from 0 * 2 / 16 - 1 = -1 to 1, and y from 1 at the top
        // down to -1, which puts row 0 of the readback at the top of the quad.
        push.screenScale[0] = 2.0f / kSize;
        push.screenScale[1] = -2.0f / kSize;
        push.screenOffset[0] = -1.0f;
        push.screenOffset[1] = 1.0f;
        list.set_graphics_push_constants(0, &push, 0, sizeof(push));
        list.set_graphics_descriptor_set(drawSet.get(), 0);
        list.set_graphics_descriptor_set(textureSet.get(), 1);
        // The same texture set serves two set numbers.
        list.set_graphics_descriptor_set(textureSet.get(), 2);
        list.set_graphics_descriptor_set(fbSet.get(), 3);
        list.set_vertex_buffers(0, views, 3, slots);
        list.draw_instanced(6, 1, 0, 0);
        // The target has to be released from rendering before it can become a copy source.
        list.set_framebuffer(nullptr);

        auto readback = device.create_buffer(rhi::BufferDescription::ReadbackBuffer(kSize * kSize * 4));
        const rhi::TextureBarrier toCopy = {color.get(), rhi::TextureLayout::COPY_SOURCE};
        list.barriers(rhi::BarrierStage::COPY, nullptr, 0, &toCopy, 1);
        list.copy_texture_region(
            rhi::TextureCopyLocation::PlacedFootprint(readback.get(), rhi::PixelFormat::R8G8B8A8_UNORM, kSize, kSize, 1, kSize),
            rhi::TextureCopyLocation::Subresource(color.get()));
        // The readback buffer holds the pixels only after the GPU is done, and the local textures,
        // buffers and sets must outlive that moment too.
        gpu().submit_and_wait();
        const auto* pixels = static_cast<const std::uint32_t*>(readback->map());
        // Copied out before unmapping. The footprint used a row length of kSize, so the rows
        // follow each other without gaps.
        std::vector<std::uint32_t> result(pixels, pixels + kSize * kSize);
        readback->unmap();
        return result;
    }

    std::vector<std::unique_ptr<rhi::RenderBuffer>> staging;
};

Color unpack(std::uint32_t p) {
    // Red is the lowest byte, as in the target's RGBA8 memory order.
    return {float(p & 255) / 255, float((p >> 8) & 255) / 255, float((p >> 16) & 255) / 255, float(p >> 24) / 255};
}

// Pixels off the reference by more than the tolerance, as text (empty when all match).
std::string mismatches(const Scene& s, const std::vector<std::uint32_t>& pixels) {
    std::string report;
    int count = 0;
    for (int y = 0; y < kSize; y++) {
        for (int x = 0; x < kSize; x++) {
            const std::optional<Color> want = s.expected(s, x, y);
            // Pixels too close to a threshold have no expectation and are skipped.
            if (!want) continue;
            const Color got = unpack(pixels[y * kSize + x]);
            const Color d = got - *want;
            // The counter moves only for a pixel that is off, so the report holds the first four
            // of them and is empty exactly when none is.
            if (std::max({std::abs(d.r), std::abs(d.g), std::abs(d.b), std::abs(d.a)}) > kTolerance && count++ < 4) {
                char line[160];
                snprintf(line, sizeof(line), "(%d,%d) got %.3f %.3f %.3f %.3f want %.3f %.3f %.3f %.3f\n", x, y, got.r,
                         got.g, got.b, got.a, want->r, want->g, want->b, want->a);
                report += line;
            }
        }
    }
    return report;
}

TEST_F(RasterScenes, UberAndSpecialisedPipelinesMatchTheReference) {
    const std::vector<Scene> list = scenes();
    Opal::RasterShaderCache& shaders = cache();
    // All specialised pipelines are requested before any is needed, then waited for together, so
    // that find() below can expect each one to be there.
    for (const Scene& s : list) shaders.request(s.params);
    shaders.waitForQueue();
    for (const Scene& s : list) {
        SCOPED_TRACE(s.name);
        // The uber shader has several pipelines as well; the scene's parameters decide which one
        // fits.
        const rhi::RenderPipeline* uber = shaders.uber()->pipeline(Opal::UberRasterShader::selectPipeline(s.params));
        ASSERT_NE(uber, nullptr);
        const Opal::RasterShader* specialised = shaders.find(s.params);
        ASSERT_NE(specialised, nullptr);
        // The scene is drawn twice with the same inputs rebuilt from scratch, so only the pipeline
        // differs.
        const std::vector<std::uint32_t> byUber = draw(s, uber);
        EXPECT_EQ(mismatches(s, byUber), "") << "uber";
        const std::vector<std::uint32_t> bySpecialised = draw(s, specialised->pipeline());
        EXPECT_EQ(mismatches(s, bySpecialised), "") << "specialised";
        int differing = 0;
        for (int i = 0; i < kSize * kSize; i++) {
            const Color d = unpack(byUber[i]) - unpack(bySpecialised[i]);
            // Stricter than the comparison with the reference: one 8-bit step is allowed and two
            // are not. It also covers pixels the reference leaves unchecked, and catches two
            // results that stray from it in opposite directions.
            if (std::max({std::abs(d.r), std::abs(d.g), std::abs(d.b), std::abs(d.a)}) > 1.5f / 255) differing++;
        }
        EXPECT_EQ(differing, 0) << "uber and specialised pixels differ";
    }
}

}  // namespace
}  // namespace frame_test

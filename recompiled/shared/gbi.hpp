#pragma once

#include <cstdint>

#include "recomp/rdram.hpp"

// The display-list vocabulary of all game code: the command words of the game's microcode family,
// builders for the fields inside them, and the writer every drawing function appends through. A
// writer is given the N64 address of the word that holds the list's write address; a command
// stores its two words there (command word first) and advances the word by 8. Nothing checks the
// end of the list's buffer (the object drawing's bounded writer, objects/object_list.hpp, does).
//
// A builder writes each field at its place, masked to its width, exactly as the game's own code
// packs it; a value read from game data that is already at its place goes in unchanged.
namespace game::gbi {

// ---- command words: the opcode in the top byte, every field zero -------------------------------

inline constexpr std::uint32_t kMatrix = 0x01000000, kMoveMemory = 0x03000000, kVertex = 0x04000000,
                               kCallList = 0x06000000;
inline constexpr std::uint32_t kRdpHalf2 = 0xB3000000, kRdpHalf1 = 0xB4000000, kClearGeometryMode = 0xB6000000,
                               kSetGeometryMode = 0xB7000000, kEndList = 0xB8000000, kOtherModeL = 0xB9000000,
                               kOtherModeH = 0xBA000000, kTexture = 0xBB000000, kMoveWord = 0xBC000000,
                               kPopMatrix = 0xBD000000, kTriangle = 0xBF000000;
inline constexpr std::uint32_t kTextureRectangle = 0xE4000000, kLoadSync = 0xE6000000, kPipeSync = 0xE7000000,
                               kTileSync = 0xE8000000, kFullSync = 0xE9000000, kSetConvert = 0xEC000000,
                               kScissor = 0xED000000, kPrimDepth = 0xEE000000, kLoadTlut = 0xF0000000,
                               kSetTileSize = 0xF2000000, kLoadBlock = 0xF3000000, kLoadTile = 0xF4000000,
                               kSetTile = 0xF5000000, kFillRectangle = 0xF6000000, kFillColour = 0xF7000000,
                               kFogColour = 0xF8000000, kBlendColour = 0xF9000000, kPrimColour = 0xFA000000,
                               kEnvColour = 0xFB000000, kCombine = 0xFC000000, kTextureImage = 0xFD000000,
                               kDepthImage = 0xFE000000, kColourImage = 0xFF000000;

// The opcode of a command word.
constexpr std::uint32_t opcode(std::uint32_t w0) { return w0 >> 24; }

// One command: its command word and second word.
struct Command {
    std::uint32_t w0, w1;
};

// ---- coordinates and colours -------------------------------------------------------------------

// A pair of 12-bit fields, x in bits 12-23 and y in 0-11: screen coordinates in 10.2 (rectangles,
// the scissor box) and texel coordinates in 10.2 (tile sizes and loads).
constexpr std::uint32_t screen_xy(std::uint32_t x4, std::uint32_t y4) { return ((x4 & 0xFFF) << 12) | (y4 & 0xFFF); }

// A colour word of red, green, blue and alpha bytes (red's high bits fall away with the shift).
constexpr std::uint32_t rgba(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha) {
    return (red << 24) | ((green & 0xFF) << 16) | ((blue & 0xFF) << 8) | (alpha & 0xFF);
}

// The fill colour word of a 16-bit colour image: the colour twice.
constexpr std::uint32_t fill_colour16(std::uint32_t colour) { return (colour << 16) | (colour & 0xFFFF); }

// Two 16-bit halves in one word (texture starts and steps, texture scales).
constexpr std::uint32_t halves(std::uint32_t high, std::uint32_t low) { return (high << 16) | (low & 0xFFFF); }

// ---- the RSP's commands ------------------------------------------------------------------------

// Matrix parameters: which stack, multiply or load, push or not.
inline constexpr std::uint32_t kMatrixModelView = 0x00, kMatrixProjection = 0x01, kMatrixMultiply = 0x00,
                               kMatrixLoad = 0x02, kMatrixNoPush = 0x00, kMatrixPush = 0x04;
inline constexpr std::uint32_t kMatrixBytes = 64;
constexpr std::uint32_t matrix(std::uint32_t params) { return kMatrix | ((params & 0xFF) << 16) | kMatrixBytes; }

// Move word: index (what is set) and offset within it.
inline constexpr std::uint32_t kMoveWordLightCount = 0x02, kMoveWordClip = 0x04, kMoveWordSegment = 0x06,
                               kMoveWordFog = 0x08, kMoveWordPerspNorm = 0x0E;
constexpr std::uint32_t move_word(std::uint32_t index, std::uint32_t offset) {
    return kMoveWord | ((offset & 0xFFFF) << 8) | (index & 0xFF);
}
// The second word of the light-count move word for n directional lights.
constexpr std::uint32_t light_count(std::uint32_t n) { return 0x80000000u + 32 * (n + 1); }

// Move memory: the slot the bytes go to and their count.
inline constexpr std::uint32_t kViewportSlot = 0x80, kLightBytes = 0x10;
constexpr std::uint32_t move_memory(std::uint32_t slot, std::uint32_t bytes) {
    return kMoveMemory | ((slot & 0xFF) << 16) | (bytes & 0xFFFF);
}
// The slot of light i, from 0 (the directional lights first, the ambient light after them).
constexpr std::uint32_t light_slot(std::uint32_t i) { return 0x86 + 2 * i; }

// Vertices: count (1 to 16) loaded at buffer place first, 16 bytes each.
inline constexpr std::uint32_t kVertexBytes = 16;
constexpr std::uint32_t vertices(std::uint32_t count, std::uint32_t first) {
    return kVertex | (((count - 1) & 0xF) << 20) | ((first & 0xF) << 16) | ((count * kVertexBytes) & 0xFFFF);
}
// The second word of a triangle over buffer places a, b and c (flag: which vertex gives the flat colour).
constexpr std::uint32_t triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t flag = 0) {
    return (flag << 24) | ((10 * a) << 16) | ((10 * b) << 8) | (10 * c);
}

// Texture scaling: on or off for the next triangles, with the s and t scales.
constexpr Command texture(bool on, std::uint32_t scale_s, std::uint32_t scale_t) {
    return {kTexture | (on ? 1u : 0u), halves(scale_s, scale_t)};
}
inline constexpr std::uint32_t kHalfScale = 0x8000;

// Geometry-mode bits (set and clear geometry mode).
inline constexpr std::uint32_t kGeometryZBuffer = 0x00000001, kGeometryShade = 0x00000004,
                               kGeometrySmooth = 0x00000200, kGeometryCullFront = 0x00001000,
                               kGeometryCullBack = 0x00002000, kGeometryFog = 0x00010000,
                               kGeometryLighting = 0x00020000, kGeometryTextureGen = 0x00040000,
                               kGeometryTextureGenLinear = 0x00080000;

// ---- images, tiles and loads -------------------------------------------------------------------

enum class ImageFormat : std::uint32_t { kRgba = 0, kYuv = 1, kColourIndexed = 2, kIntensityAlpha = 3, kIntensity = 4 };
enum class TexelSize : std::uint32_t { k4Bit = 0, k8Bit = 1, k16Bit = 2, k32Bit = 3 };

// The format and texel-size fields of an image or tile command, each alone or both; the number
// forms take them as game data holds them.
constexpr std::uint32_t format_field(std::uint32_t format) { return (format & 7) << 21; }
constexpr std::uint32_t size_field(std::uint32_t size) { return (size & 3) << 19; }
constexpr std::uint32_t size_field(TexelSize size) { return size_field(static_cast<std::uint32_t>(size)); }
constexpr std::uint32_t format_bits(std::uint32_t format, std::uint32_t size) { return format_field(format) | size_field(size); }
constexpr std::uint32_t format_bits(ImageFormat format, TexelSize size) {
    return format_bits(static_cast<std::uint32_t>(format), static_cast<std::uint32_t>(size));
}

// Colour, depth and texture images: format bits and the image's width in texels.
constexpr std::uint32_t image_width(std::uint32_t width) { return (width - 1) & 0xFFF; }
constexpr std::uint32_t colour_image(std::uint32_t format_and_size, std::uint32_t width) {
    return kColourImage | format_and_size | image_width(width);
}
constexpr std::uint32_t texture_image(std::uint32_t format_and_size, std::uint32_t width = 1) {
    return kTextureImage | format_and_size | image_width(width);
}

// Tile numbers: the game loads through tile 7 and draws with tile 0.
inline constexpr std::uint32_t kLoadingTile = 7, kRenderTile = 0;
constexpr std::uint32_t tile(std::uint32_t number) { return (number & 7) << 24; }

// Set tile's command word: format bits, line length in 64-bit words, TMEM address in words.
constexpr std::uint32_t set_tile(std::uint32_t format_and_size, std::uint32_t line, std::uint32_t tmem) {
    return kSetTile | format_and_size | ((line & 0x1FF) << 9) | (tmem & 0x1FF);
}
// Set tile's second word: tile, palette, and how t and s address the texels (mode, mask, shift).
inline constexpr std::uint32_t kWrap = 0, kMirror = 1, kClamp = 2;
struct TileAxis {
    std::uint32_t mode = kWrap, mask = 0, shift = 0;
};
constexpr std::uint32_t tile_attributes(std::uint32_t number, std::uint32_t palette, TileAxis t, TileAxis s) {
    return tile(number) | ((palette & 0xF) << 20) | ((t.mode & 3) << 18) | ((t.mask & 0xF) << 14) |
           ((t.shift & 0xF) << 10) | ((s.mode & 3) << 8) | ((s.mask & 0xF) << 4) | (s.shift & 0xF);
}
// A tile clamped in s and t, without masks.
constexpr std::uint32_t clamped_tile(std::uint32_t number, std::uint32_t palette = 0) {
    return tile_attributes(number, palette, {kClamp}, {kClamp});
}

// Load block's second word: tile, the last texel loaded and the line step (dxt).
constexpr std::uint32_t load_block(std::uint32_t number, std::uint32_t last_texel, std::uint32_t dxt) {
    return tile(number) | ((last_texel & 0xFFF) << 12) | (dxt & 0xFFF);
}
// Load palette's second word: tile and the last entry loaded.
constexpr std::uint32_t load_tlut(std::uint32_t number, std::uint32_t last_entry) {
    return tile(number) | ((last_entry & 0x3FF) << 14);
}
// Tile size and load tile's second word: tile and the lower-right corner in 10.2.
constexpr std::uint32_t tile_corner(std::uint32_t number, std::uint32_t s4, std::uint32_t t4) {
    return tile(number) | screen_xy(s4, t4);
}

// ---- the other-mode words ----------------------------------------------------------------------

// One field of the two other-mode words: its own command (high or low word) sets it, the shift and
// length in the command word, the field's value at its place in the second word.
struct OtherModeField {
    std::uint32_t word, shift, length;
    constexpr std::uint32_t command() const { return word | (shift << 8) | length; }
    constexpr Command set(std::uint32_t value) const { return {command(), value}; }
};

// The high word's fields.
inline constexpr OtherModeField kAlphaDither{kOtherModeH, 4, 2}, kRgbDither{kOtherModeH, 6, 2},
    kTextureConvert{kOtherModeH, 9, 3}, kTextureFilter{kOtherModeH, 12, 2}, kTextureLut{kOtherModeH, 14, 2},
    kTextureLod{kOtherModeH, 16, 1}, kTextureDetail{kOtherModeH, 17, 2}, kTexturePerspective{kOtherModeH, 19, 1},
    kCycleType{kOtherModeH, 20, 2}, kPipeline{kOtherModeH, 23, 1};
// The low word's fields.
inline constexpr OtherModeField kAlphaCompare{kOtherModeL, 0, 2}, kDepthSource{kOtherModeL, 2, 1},
    kRenderMode{kOtherModeL, 3, 29};

// Field values at their places.
inline constexpr std::uint32_t kOneCycle = 0u << kCycleType.shift, kTwoCycle = 1u << kCycleType.shift,
                               kCopyCycle = 2u << kCycleType.shift, kFillCycle = 3u << kCycleType.shift;
inline constexpr std::uint32_t kPointFilter = 0u << kTextureFilter.shift, kBilinearFilter = 2u << kTextureFilter.shift,
                               kAverageFilter = 3u << kTextureFilter.shift;
inline constexpr std::uint32_t kConvertOnly = 0u << kTextureConvert.shift,
                               kFilterAndConvert = 5u << kTextureConvert.shift,
                               kFilterOnly = 6u << kTextureConvert.shift;
inline constexpr std::uint32_t kNoLut = 0u << kTextureLut.shift, kRgba16Lut = 2u << kTextureLut.shift;
inline constexpr std::uint32_t kNoPerspective = 0u << kTexturePerspective.shift,
                               kPerspective = 1u << kTexturePerspective.shift;
inline constexpr std::uint32_t kDetailClamp = 0u << kTextureDetail.shift, kLodTile = 0u << kTextureLod.shift;
inline constexpr std::uint32_t kOnePrimitive = 1u << kPipeline.shift;
inline constexpr std::uint32_t kNoAlphaCompare = 0, kAlphaCompareThreshold = 1, kAlphaCompareDither = 3;

// Render modes game code writes: surfaces without depth, opaque and translucent, and an opaque
// surface with depth test and update.
inline constexpr std::uint32_t kOpaqueSurface = 0x00552048, kTranslucentSurface = 0x005041C8,
                               kOpaqueDepthSurface = 0x00552078;

// Colour-combiner settings (both words of the combine command) that more than one drawing
// function writes: the shade colour alone, and the texel colour times the primitive colour with
// the texel's alpha.
inline constexpr Command kCombineShade{0xFCFFFFFF, 0xFFFE793C}, kCombineTexelTimesPrimitive{0xFC11FE23, 0xFFFFF3F9};

// ---- writing -----------------------------------------------------------------------------------

// Appends a command at the list whose write address is held in the word at cursor.
inline void append(std::uint8_t* rdram, std::uint32_t cursor, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t at = recomp::load_u32(rdram, cursor);
    recomp::store_u32(rdram, at, w0);
    recomp::store_u32(rdram, at + 4, w1);
    recomp::store_u32(rdram, cursor, at + 8);
}
inline void append(std::uint8_t* rdram, std::uint32_t cursor, const Command& command) {
    append(rdram, cursor, command.w0, command.w1);
}

// The same bound to one list's cursor word, for functions that write many commands.
class ListWriter {
public:
    ListWriter(std::uint8_t* rdram, std::uint32_t cursor) : rdram_(rdram), cursor_(cursor) {}

    void append(std::uint32_t w0, std::uint32_t w1) const { gbi::append(rdram_, cursor_, w0, w1); }
    void append(const Command& command) const { gbi::append(rdram_, cursor_, command); }
    // A command without a second word (the syncs, the list's end).
    void append(std::uint32_t w0) const { gbi::append(rdram_, cursor_, w0, 0); }

private:
    std::uint8_t* rdram_;
    std::uint32_t cursor_;
};

// ---- the renderer's extended commands ----------------------------------------------------------

// Words of the port renderer's extended command set, which the port's hooks write (their first
// word: opcode 0x64 and the extended command's number).
namespace extended {
inline constexpr std::uint32_t kEnable0 = 0x00525464, kEnable1 = 0x10000064;
inline constexpr std::uint32_t kAddressing = 0x6400002C, kRectangleMode = 0x64000033, kRectangle = 0x64000002;
inline constexpr std::uint32_t kRectangleOrigins = 0x04004000;
}  // namespace extended

}  // namespace game::gbi

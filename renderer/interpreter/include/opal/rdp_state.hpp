#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "opal/frame_records.hpp"
#include "opal/gbi_registry.hpp"
#include "opal/matrix_math.hpp"
#include "opal/quarter_pixel_rect.hpp"

namespace Opal {

class GraphicsState;
struct GfxCommand;

struct OtherMode {
    std::uint32_t low = 0;
    std::uint32_t high = 0;  // without the opcode
};

// Placement of rectangles or scissors relative to the screen (origins in 1024ths of the colour
// image width, 2048 = none), offsets in quarter pixels, and the bounds scissor edges clamp to.
struct ExtendedAlignment {
    std::uint16_t leftOrigin = 2048;
    std::uint16_t rightOrigin = 2048;
    std::int32_t ulxOffset = 0;
    std::int32_t ulyOffset = 0;
    std::int32_t lrxOffset = 0;
    std::int32_t lryOffset = 0;
    QuarterPixelRect bounds{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
};
inline constexpr std::uint32_t kRDPStackDepth = 16;

// The emulated rasteriser state owned by the graphics state: TMEM, tiles, images, other mode,
// combiner, colours and scissor on 16-level stacks, convert and key values, alignments and the
// raw-command carry buffer. Setters mark draw-state changes on the graphics state; draws extend the
// draw call under construction. Gfx Thread only.
class RDP {
public:
    static constexpr std::uint32_t kTMEMSize = 4096;

    explicit RDP(GraphicsState* graphicsState);

    void reset();               // game reset: everything, then resetDrawState
    void resetDrawState();      // after construction
    void resetExtendedState();  // at every full sync

    void setRawCommandTable(GBIFamilyTable* table) { rawCommandTable = table; }

    // State setters.
    void setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
    void setDepthImage(std::uint32_t address);
    void setTextureImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
    void setCombine(std::uint64_t command);
    void setEnvColor(std::uint32_t rgba);
    void setPrimColor(std::uint8_t lodFraction, std::uint8_t minLevel, std::uint32_t rgba);
    void setBlendColor(std::uint32_t rgba);
    void setFogColor(std::uint32_t rgba);
    void setFillColor(std::uint32_t value);
    void setTile(std::uint8_t tile, std::uint8_t fmt, std::uint8_t siz, std::uint16_t line, std::uint16_t tmem,
                 std::uint8_t palette, std::uint8_t cmt, std::uint8_t cms, std::uint8_t maskt, std::uint8_t masks,
                 std::uint8_t shiftt, std::uint8_t shifts);
    void setTileSize(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt);
    void setOtherMode(std::uint32_t high, std::uint32_t low);
    void setPrimDepth(std::uint16_t z, std::uint16_t deltaZ);
    void setScissor(std::uint8_t mode, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry);
    void setScissorWithAlignment(std::uint8_t mode, std::int32_t ulx, std::int32_t uly, std::int32_t lrx,
                                 std::int32_t lry, const ExtendedAlignment& align);
    void setConvert(std::int32_t k0, std::int32_t k1, std::int32_t k2, std::int32_t k3, std::int32_t k4,
                    std::int32_t k5);
    void setKeyR(std::uint8_t centerR, std::uint8_t scaleR);
    void setKeyGB(std::uint8_t centerG, std::uint8_t scaleG, std::uint8_t centerB, std::uint8_t scaleB);

    // Extended-GBI state.
    void setRectAlign(const ExtendedAlignment& align) { rectAlign = align; }
    void setScissorAlign(const ExtendedAlignment& align) { scissorAlign = align; }
    void setRectMode(std::uint8_t mode) { rectMode = mode; }
    void setExtendedFlag0(bool value);
    void setExtendedField1(std::uint8_t value);
    void setExtendedFlag3(bool value);
    void pushCombine();
    void pushEnvColor();
    void pushPrimColor();
    void pushBlendColor();
    void pushFogColor();
    void pushFillColor();
    void pushScissor();
    void popCombine();
    void popEnvColor();
    void popPrimColor();
    void popBlendColor();
    void popFogColor();
    void popFillColor();
    void popScissor();
    void setTileOverride(std::uint8_t tile, const std::uint64_t* hash);
    void clearTileOverride(std::uint8_t tile);

    // x moved by the alignment origin (in 1024ths of the colour image width; 2048 = none).
    std::int32_t applyOrigin(std::int32_t x, std::uint16_t origin) const;

    // TMEM loads: record during interpretation (tracking), copy at the flush's replay.
    void loadBlock(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t dxt);
    void loadTile(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt);
    void loadTLUT(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt);
    void loadBlockOperation(const TileDescriptor& tile, const TextureImage& image, bool track);
    void loadTileOperation(const TileDescriptor& tile, const TextureImage& image, bool track);
    void loadTLUTOperation(const TileDescriptor& tile, const TextureImage& image, bool track);
    // The flush's replay of one recorded load: stored in loadHistory, then copied into TMEM.
    void replayLoad(const LoadOperation& operation);
    void checkFramebufferRead(std::uint32_t start, std::uint32_t end);
    // Whether a tile load of these coordinates would read a rectangle of a framebuffer (the S2DEX
    // background's check; it closes the pair as a load would).
    bool isTileInFramebuffer(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                             std::uint16_t lrt);
    // Whether the texture cache replaces the RDRAM rows a tile load of these coordinates would read
    // (bounded to RDRAM), hashed with the four extras; the hash is written to hash unless uls > lrs.
    bool tileHasReplacement(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                            std::uint16_t lrt, std::uint8_t extra1, std::uint8_t extra2, std::uint16_t extra3,
                            std::uint16_t extra4, std::uint64_t& hash);

    // Draws.
    void drawFillRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry);
    void drawFillRectAligned(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                             const ExtendedAlignment& align);
    void drawTexRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, std::uint8_t tile,
                     std::int16_t s, std::int16_t t, std::int16_t dsdx, std::int16_t dtdy, bool flip);
    void drawTexRectAligned(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                            std::uint8_t tile, std::int16_t s, std::int16_t t, std::int16_t dsdx, std::int16_t dtdy,
                            bool flip, const ExtendedAlignment& align);
    void drawRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, std::int16_t s,
                  std::int16_t t, std::int16_t dsdx, std::int16_t dtdy, bool flip, const ExtendedAlignment& align);
    void drawTriangles(std::uint32_t count, const float4* positions, const float* texcoords, const float4* colors,
                       std::uint8_t tile, std::uint8_t levels);
    void applyFramebufferChange() {
        if (colorImageChanged || depthImageChanged) startFramebufferPair();
    }
    void extendTexcoordBounds(float s, float t);

    // Current values of the stacks.
    std::uint64_t combine() const { return combineStack[combineDepth - 1]; }
    const QuarterPixelRect& scissor() const { return scissorStack[scissorDepth - 1]; }
    std::uint32_t cycleType() const { return (otherMode.high >> 20) & 3; }

    GraphicsState* graphicsState;
    void startFramebufferPair();
    GBIFamilyTable* rawCommandTable = nullptr;
    std::array<std::uint8_t, 256> commandWordLengths{};  // raw command length in 64-bit words
    std::array<std::uint8_t, 256> carryBuffer{};
    std::uint32_t carryFilled = 0;
    std::uint32_t carryRemaining = 0;

    std::array<std::uint8_t, kTMEMSize> TMEM{};  // N64 byte order
    TextureImage textureImage;
    std::array<TileDescriptor, 8> tiles{};
    std::array<const std::uint64_t*, 8> tileOverrides{};  // not owned
    ColorImage colorImage;
    bool colorImageChanged = false;
    std::uint32_t depthImageAddress = 0;
    bool depthImageChanged = false;
    ExtendedAlignment rectAlign;
    ExtendedAlignment scissorAlign;
    std::uint8_t rectMode = 0;
    std::array<std::uint16_t, kRDPStackDepth> scissorLeftOrigin{};
    std::array<std::uint16_t, kRDPStackDepth> scissorRightOrigin{};
    std::uint32_t extendedFlags = 0;
    std::vector<LoadOperation> loadHistory = std::vector<LoadOperation>(512);
    OtherMode otherMode;
    std::array<std::uint64_t, kRDPStackDepth> combineStack{};
    std::array<float4, kRDPStackDepth> envColorStack{};
    std::array<float4, kRDPStackDepth> primColorStack{};
    std::array<float4, kRDPStackDepth> primLODStack{};
    std::array<float4, kRDPStackDepth> primDepthStack{};
    std::array<float4, kRDPStackDepth> blendColorStack{};
    std::array<float4, kRDPStackDepth> fogColorStack{};
    std::array<std::uint32_t, kRDPStackDepth> fillColorStack{};
    std::array<QuarterPixelRect, kRDPStackDepth> scissorStack{};
    std::array<std::uint8_t, kRDPStackDepth> scissorModeStack{};
    std::int32_t combineDepth = 1;
    std::int32_t envColorDepth = 1;
    std::int32_t primColorDepth = 1;
    std::int32_t primDepthDepth = 1;
    std::int32_t blendColorDepth = 1;
    std::int32_t fogColorDepth = 1;
    std::int32_t fillColorDepth = 1;
    std::int32_t scissorDepth = 1;
    std::array<std::int32_t, 6> convertK{};
    float4 keyCenter{};
    float4 keyScale{};

    // Scratch of raw triangle decoding.
    std::vector<const GfxCommand*> triangleCommands;
    std::vector<float4> trianglePositions;
    std::vector<float4> triangleColors;
    std::vector<float> triangleTexcoords;

private:
    std::uint32_t imageAddress(std::uint32_t address) const;
    void markChanged(std::uint32_t kind) const;
    void storeScissor(std::uint8_t mode, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                      const ExtendedAlignment& align);
    void recordLoad(LoadOperation::Type type, std::uint8_t tile, std::uint16_t uls, std::uint16_t ult,
                    std::uint16_t lrs, std::uint16_t lrt);
    void setTileSizeFields(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                           std::uint16_t lrt);
    void warnSizeMismatch(const char* format, std::uint32_t a, std::uint32_t b, std::uint32_t c);
};

// Decodes one raw RDP triangle command (at most maxWords 64-bit words readable at command) and
// draws it; returns the pointer after it, or command when nothing was decoded.
const std::uint64_t* decodeRDPTriangles(GraphicsState* state, const std::uint64_t* command, std::uint32_t maxWords);

}  // namespace Opal

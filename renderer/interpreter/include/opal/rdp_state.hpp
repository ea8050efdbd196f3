#pragma once

#include <array>
#include <cstdint>

#include "opal/gbi_registry.hpp"

namespace Opal {

class GraphicsState;

struct ColorImage {
    std::uint32_t address = 0;
    std::uint8_t fmt = 0;
    std::uint8_t siz = 0;
    std::uint16_t width = 0;
    bool operator==(const ColorImage&) const = default;
};
using TextureImage = ColorImage;

struct OtherMode {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

// The emulated rasteriser state owned by the graphics state: the images, the other mode and the
// raw-command carry buffer of the interpreter. Gfx Thread only.
class RDP {
public:
    explicit RDP(GraphicsState* graphicsState);

    void reset();              // game reset: everything, then resetDrawState
    void resetDrawState();     // after construction
    void resetExtendedState();  // at every full sync

    void setRawCommandTable(GBIFamilyTable* table) { rawCommandTable = table; }

    void setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
    void setDepthImage(std::uint32_t address);
    void setTextureImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
    void setOtherMode(std::uint32_t high, std::uint32_t low);

    // x moved by the alignment origin (in 1024ths of the colour image width; 2048 = none).
    std::int32_t applyOrigin(std::int32_t x, std::uint16_t origin) const;

    GraphicsState* graphicsState;
    GBIFamilyTable* rawCommandTable = nullptr;
    std::array<std::uint8_t, 256> commandWordLengths{};  // raw command length in 64-bit words
    std::array<std::uint8_t, 256> carryBuffer{};
    std::uint32_t carryFilled = 0;
    std::uint32_t carryRemaining = 0;

    ColorImage colorImage;
    bool colorImageChanged = false;
    std::uint32_t depthImageAddress = 0;
    bool depthImageChanged = false;
    TextureImage textureImage;
    OtherMode otherMode;

private:
    std::uint32_t imageAddress(std::uint32_t address) const;
};

}  // namespace Opal

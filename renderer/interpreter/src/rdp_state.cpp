#include "opal/rdp_state.hpp"

#include "opal/draw_call_changes.hpp"
#include "opal/graphics_state.hpp"

namespace Opal {

RDP::RDP(GraphicsState* graphicsState) : graphicsState(graphicsState) {
    commandWordLengths.fill(1);
    for (std::uint32_t op = 0x08; op <= 0x0F; ++op) {
        commandWordLengths[op] =
            static_cast<std::uint8_t>(4 + ((op & 4) ? 8 : 0) + ((op & 2) ? 8 : 0) + ((op & 1) ? 2 : 0));
    }
    commandWordLengths[0x24] = 2;
    commandWordLengths[0x25] = 2;
}

void RDP::reset() {
    colorImage = {};
    colorImageChanged = false;
    depthImageAddress = 0;
    depthImageChanged = false;
    textureImage = {};
    carryBuffer.fill(0);
    resetDrawState();
}

void RDP::resetDrawState() {
    otherMode = {};
    carryFilled = 0;
    carryRemaining = 0;
}

void RDP::resetExtendedState() {}

std::uint32_t RDP::imageAddress(std::uint32_t address) const {
    if (graphicsState->extendedAddressing && (address & 0x80000000u) != 0) {
        return address - 0x80000000u;
    }
    return address & 0xFFFFFFu;
}

void RDP::setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    const ColorImage image = {imageAddress(address), fmt, siz, width};
    if (!(image == colorImage)) {
        colorImage = image;
        colorImageChanged = true;
    }
}

void RDP::setDepthImage(std::uint32_t address) {
    const std::uint32_t resolved = imageAddress(address);
    if (resolved != depthImageAddress) {
        depthImageAddress = resolved;
        depthImageChanged = true;
    }
}

void RDP::setTextureImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    textureImage = {imageAddress(address), fmt, siz, width};
    graphicsState->markStateChanged(DrawCallChange::Texture);
}

void RDP::setOtherMode(std::uint32_t high, std::uint32_t low) {
    if (high != otherMode.high || low != otherMode.low) {
        otherMode = {low, high};
        graphicsState->markStateChanged(DrawCallChange::OtherMode);
    }
}

std::int32_t RDP::applyOrigin(std::int32_t x, std::uint16_t origin) const {
    if (origin >= 2048) {
        return x;
    }
    return x + static_cast<std::int32_t>(colorImage.width) * origin * 4 / 1024;
}

}  // namespace Opal

#pragma once

#include <cstdint>

#include "opal/quarter_pixel_rect.hpp"

// The RDP rectangle, scissor and state-stack operations and the RSP vertex operations that the
// family handlers and the extended GBI call. They belong to the RDP state and to vertex
// processing; until those land on this branch they are declared here as free functions over the
// state objects, so that the handlers' calls are already in place. Gfx Thread only.
namespace Opal {

class RDP;
class RSPState;

// How an aligned rectangle or scissor follows the sides of a screen wider than the game's:
// origins in 1024ths of the colour image width (2048 = none), offsets and bounds in quarter pixels.
struct ExtendedAlignment {
    std::uint16_t leftOrigin = 0x800;
    std::uint16_t rightOrigin = 0x800;
    std::int32_t ulxOffset = 0;
    std::int32_t ulyOffset = 0;
    std::int32_t lrxOffset = 0;
    std::int32_t lryOffset = 0;
    QuarterPixelRect bounds{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    bool operator==(const ExtendedAlignment&) const = default;
};

// A texture rectangle's texture fields as the command carries them.
struct TexRectCoordinates {
    std::uint8_t tile = 0;
    std::int16_t s = 0;
    std::int16_t t = 0;
    std::int16_t dsdx = 0;
    std::int16_t dtdy = 0;
    bool flip = false;
};

void rdpDrawTexRectAligned(RDP& rdp, const QuarterPixelRect& rect, const TexRectCoordinates& tex,
                           const ExtendedAlignment& alignment);
void rdpDrawFillRectAligned(RDP& rdp, const QuarterPixelRect& rect, const ExtendedAlignment& alignment);
void rdpSetScissorWithAlignment(RDP& rdp, std::uint8_t mode, const QuarterPixelRect& rect,
                                const ExtendedAlignment& alignment);
void rdpSetRectAlign(RDP& rdp, const ExtendedAlignment& alignment);
void rdpSetScissorAlign(RDP& rdp, const ExtendedAlignment& alignment);
void rdpSetExtendedFlag0(RDP& rdp, bool value);
void rdpSetExtendedField1(RDP& rdp, std::uint8_t value);
void rdpSetExtendedFlag3(RDP& rdp, bool value);
void rdpSetRectMode(RDP& rdp, std::uint8_t value);

// The RDP state stacks (16 levels each, starting at depth 1).
enum class RDPStack : std::uint8_t { Scissor, Combine, EnvColor, BlendColor, FogColor, FillColor, PrimColor };
void rdpPushState(RDP& rdp, RDPStack stack);
void rdpPopState(RDP& rdp, RDPStack stack);

void rspBeginVertexZTest(RSPState& rsp, std::uint8_t vertex);
void rspEndVertexZTest(RSPState& rsp);
// 24-byte records: a 16-byte vertex followed by a second position of three signed halfwords.
void rspLoadVerticesExtended(RSPState& rsp, std::uint32_t address, std::uint8_t count, std::uint8_t first);
// entry is 0 or 1 (callers check).
void rspSetVertexAddressPair(RSPState& rsp, bool enable, std::uint8_t entry, std::uint32_t address,
                             std::uint32_t reference);

}  // namespace Opal

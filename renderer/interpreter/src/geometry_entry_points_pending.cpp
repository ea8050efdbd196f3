#include "opal/geometry_entry_points.hpp"

// Stand-ins for the RDP state and vertex-processing operations that are not on this branch yet.
// Each does nothing; this file goes when those operations land and the declarations forward to them.
namespace Opal {

void rdpDrawTexRectAligned(RDP&, const QuarterPixelRect&, const TexRectCoordinates&, const ExtendedAlignment&) {}
void rdpDrawFillRectAligned(RDP&, const QuarterPixelRect&, const ExtendedAlignment&) {}
void rdpSetScissorWithAlignment(RDP&, std::uint8_t, const QuarterPixelRect&, const ExtendedAlignment&) {}
void rdpSetRectAlign(RDP&, const ExtendedAlignment&) {}
void rdpSetScissorAlign(RDP&, const ExtendedAlignment&) {}
void rdpSetExtendedFlag0(RDP&, bool) {}
void rdpSetExtendedField1(RDP&, std::uint8_t) {}
void rdpSetExtendedFlag3(RDP&, bool) {}
void rdpSetRectMode(RDP&, std::uint8_t) {}
void rdpPushState(RDP&, RDPStack) {}
void rdpPopState(RDP&, RDPStack) {}
void rspBeginVertexZTest(RSPState&, std::uint8_t) {}
void rspEndVertexZTest(RSPState&) {}
void rspLoadVerticesExtended(RSPState&, std::uint32_t, std::uint8_t, std::uint8_t) {}
void rspSetVertexAddressPair(RSPState&, bool, std::uint8_t, std::uint32_t, std::uint32_t) {}

}  // namespace Opal

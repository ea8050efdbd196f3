#include "opal/geometry_entry_points.hpp"

// Stand-ins for the vertex-processing and triangle operations that are not on this branch yet. Each does
// nothing; this file goes when those operations land and their callers call them directly.
namespace Opal {

void rspLoadVertices(RSPState&, std::uint32_t, std::uint32_t, std::uint32_t) {}
void rspLoadVerticesWithColorBase(RSPState&, std::uint32_t, std::uint32_t, std::uint32_t) {}
void rspSetVertexColorBase(RSPState&, std::uint32_t) {}
void rspDrawIndexedTri(RSPState&, std::uint32_t, std::uint32_t, std::uint32_t) {}
void rspModifyVertex(RSPState&, std::uint16_t, std::uint16_t, std::uint32_t) {}
void rspBranchZ(RSPState&, std::uint32_t, std::uint16_t, std::uint32_t, const GfxCommand**) {}
void rspBranchZInteger(RSPState&, std::uint32_t, std::uint16_t, std::uint32_t, const GfxCommand**) {}
void rspBeginVertexZTest(RSPState&, std::uint8_t) {}
void rspEndVertexZTest(RSPState&) {}
void rspLoadVerticesExtended(RSPState&, std::uint32_t, std::uint8_t, std::uint8_t) {}
void rspSetVertexAddressPair(RSPState&, bool, std::uint8_t, std::uint32_t, std::uint32_t) {}

}  // namespace Opal

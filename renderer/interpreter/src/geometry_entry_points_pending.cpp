#include "opal/geometry_entry_points.hpp"

// Stand-ins for the vertex-processing operations that are not on this branch yet. Each does
// nothing; this file goes when those operations land and their callers call them directly.
namespace Opal {

void rspBeginVertexZTest(RSPState&, std::uint8_t) {}
void rspEndVertexZTest(RSPState&) {}
void rspLoadVerticesExtended(RSPState&, std::uint32_t, std::uint8_t, std::uint8_t) {}
void rspSetVertexAddressPair(RSPState&, bool, std::uint8_t, std::uint32_t, std::uint32_t) {}

}  // namespace Opal

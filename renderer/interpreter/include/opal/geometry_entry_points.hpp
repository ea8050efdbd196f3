#pragma once

#include <cstdint>

// The RSP vertex and triangle operations that the family handlers and the extended GBI call. They belong to vertex processing; until
// that lands on this branch they are declared here as free functions over the RSP state, so that
// the handlers' calls are already in place. Gfx Thread only.
namespace Opal {

class RSPState;
struct GfxCommand;

// Loads count vertices from a segmented address into the slots from first on; a range past the
// slots does nothing.
void rspLoadVertices(RSPState& rsp, std::uint32_t address, std::uint32_t count, std::uint32_t first);
void rspLoadVerticesWithColorBase(RSPState& rsp, std::uint32_t address, std::uint32_t count, std::uint32_t first);
void rspSetVertexColorBase(RSPState& rsp, std::uint32_t address);
void rspDrawIndexedTri(RSPState& rsp, std::uint32_t a, std::uint32_t b, std::uint32_t c);
void rspModifyVertex(RSPState& rsp, std::uint16_t vertex, std::uint16_t where, std::uint32_t value);
// When the vertex's depth (or, for the integer form, its clip-space w) passes the test against
// the value, the cursor branches to the segmented address.
void rspBranchZ(RSPState& rsp, std::uint32_t branchAddress, std::uint16_t vertex, std::uint32_t z,
                const GfxCommand** cursor);
void rspBranchZInteger(RSPState& rsp, std::uint32_t branchAddress, std::uint16_t vertex, std::uint32_t value,
                       const GfxCommand** cursor);

void rspBeginVertexZTest(RSPState& rsp, std::uint8_t vertex);
void rspEndVertexZTest(RSPState& rsp);
// 24-byte records: a 16-byte vertex followed by a second position of three signed halfwords.
void rspLoadVerticesExtended(RSPState& rsp, std::uint32_t address, std::uint8_t count, std::uint8_t first);
// entry is 0 or 1 (callers check).
void rspSetVertexAddressPair(RSPState& rsp, bool enable, std::uint8_t entry, std::uint32_t address,
                             std::uint32_t reference);

}  // namespace Opal

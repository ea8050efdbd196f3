#pragma once

#include <cstdint>

// The RSP vertex operations that the extended GBI calls. They belong to vertex processing; until
// that lands on this branch they are declared here as free functions over the RSP state, so that
// the handlers' calls are already in place. Gfx Thread only.
namespace Opal {

class RSPState;

void rspBeginVertexZTest(RSPState& rsp, std::uint8_t vertex);
void rspEndVertexZTest(RSPState& rsp);
// 24-byte records: a 16-byte vertex followed by a second position of three signed halfwords.
void rspLoadVerticesExtended(RSPState& rsp, std::uint32_t address, std::uint8_t count, std::uint8_t first);
// entry is 0 or 1 (callers check).
void rspSetVertexAddressPair(RSPState& rsp, bool enable, std::uint8_t entry, std::uint32_t address,
                             std::uint32_t reference);

}  // namespace Opal

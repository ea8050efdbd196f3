#pragma once

#include <cstdint>
#include <vector>

namespace test {

// Encodes bytes in the game's compressed-data format: the adaptive Huffman code over bytes with
// its end-of-stream and escape symbols, most significant bit first, no header. The encoder keeps
// its own copy of the code tree (host memory, the same update rules as the decoder) so that
// tests, the benchmark and the fuzz target can make streams the game's decoder must read back.
std::vector<std::uint8_t> encode_adaptive_huffman(const std::vector<std::uint8_t>& bytes);

}  // namespace test

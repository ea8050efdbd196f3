#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "recomp/register_context.hpp"

// Staging of test data in the console's byte order (big-endian), through the same rule the
// runtime uses for ROM, save and RSP copies.
namespace test {

void stage_bytes(std::uint8_t* rdram, std::uint32_t addr, const std::vector<std::uint8_t>& bytes);
void stage_words(std::uint8_t* rdram, std::uint32_t addr, std::initializer_list<std::uint32_t> words);
std::vector<std::uint8_t> read_bytes(const std::uint8_t* rdram, std::uint32_t addr, std::size_t size);

// Big-endian encoding of words, for building ROM images and byte buffers.
void append_be32(std::vector<std::uint8_t>& out, std::uint32_t word);
std::uint32_t read_be32(const std::uint8_t* bytes);

// A register context ready for a call: sp at stack_top, everything else as the runtime builds it.
RegisterContext context_with_stack(std::uint32_t stack_top);

}  // namespace test

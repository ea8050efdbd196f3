#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What the checked character input (shared/character_input.hpp) reports, once per process, for an
// input pointer that leads outside the console's memory. Tests of its callers run in a child
// process to see it.
namespace test {

inline std::string missing_input_report(std::uint32_t pointer, std::uint32_t character) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "character input: the input pointer 0x%08X of character %u lies outside the console's memory; the "
                  "input reads as released\n",
                  pointer, character);
    return text;
}

}  // namespace test

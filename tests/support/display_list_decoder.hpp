#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Prints the game's display lists as readable commands, one line per 8-byte command, for tests
// that check what a drawing function emitted. Coordinates of rectangles and scissors are shown in
// pixels (10.2 fixed point, fractions as .25/.5/.75); addresses and colours in hex.
//   "SETCIMG rgba 16b w=320 0x003B5000"   "FILLRECT (0,0)-(319,239)"   "ENDDL"
// A command the decoder does not know is shown as its two words: "0xC0000000 0x00000000".
namespace test {

struct DisplayListCommand {
    std::uint32_t w0, w1;
};

// One command as text.
std::string describe_command(std::uint32_t w0, std::uint32_t w1);

// The commands stored in RDRAM from start up to (not including) end.
std::vector<DisplayListCommand> read_display_list(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t end);

// The text of the commands from start up to end.
std::vector<std::string> decode_display_list(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t end);

// The text of the commands from start through the first end-of-list command, or of max_commands
// commands when none comes first.
std::vector<std::string> decode_until_end(const std::uint8_t* rdram, std::uint32_t start,
                                          std::uint32_t max_commands = 4096);

}  // namespace test

#pragma once

#include <cstdint>

// The object manager's kinds: the slots of the object table each kind's spawns take, [first, end).
namespace test::cartridge {

struct KindRange {
    std::uint16_t first, end;
};
// Slots 0-3 are the player characters' and 20-39 the defeatable actors'; 1 holds the stage
// objects, 4 the players' projectiles (slots 76 to 85, the ones the manager counts per owner and
// tests against the actors), 6 the shadows and 8 the scene actors.
inline constexpr KindRange kKindRanges[10] = {{0, 4},     {4, 20},    {20, 40},   {40, 76},   {76, 86},
                                              {86, 120},  {120, 200}, {200, 220}, {220, 240}, {240, 256}};

}  // namespace test::cartridge

#pragma once

#include <cstdint>
#include <vector>

// Object placement lists in the game's format: per entry a header word (kind, type, the long form
// with rotations, a group, the count of behaviour words), the position as integers, then the
// rotations, the group and the words as the header says, and a block of modifiers where one is
// asked for (the placement word); the list ends with 0xFFFFFFFF.
namespace test::cartridge {

class PlacementListWriter {
public:
    struct Placement {
        std::uint32_t kind = 0, type = 0;
        std::int32_t x = 0, y = 0, z = 0;
        std::int32_t rotation[3] = {0, 0, 0};  // degrees; written in the long form when not all 0
        bool has_group = false;
        std::uint16_t group = 0;
        std::vector<std::uint32_t> words;       // the object's first behaviour words
        // The object's placement word (+0x68), written by a modifier after the words when set.
        bool has_placement_word = false;
        std::int16_t placement_word = 0;

        // Sets the behaviour word at byte `field` of the object's record (a field of a behaviour's
        // words view, such as PouncingHopperWords::kVariant), with the words before it 0.
        void set_word(std::uint32_t field, std::uint32_t value);
    };

    void add(Placement placement) { placements_.push_back(std::move(placement)); }
    // The list's words.
    std::vector<std::uint32_t> words() const;
    // The list at address in a console image; returns the address after its end word.
    std::uint32_t write(std::uint8_t* rdram, std::uint32_t address) const;

private:
    std::vector<Placement> placements_;
};

}  // namespace test::cartridge

/*
 * Placements gathered in memory become one flat run of words: set_word fills an entry's behaviour
 * words, words() checks and encodes the entries in the order they were added, and write() stores
 * the result in the console image.
 */
#include "support/cartridge/placement_lists.hpp"

#include <stdexcept>

#include "recomp/rdram.hpp"
#include "recompiled/shared_records.hpp"

namespace test::cartridge {

namespace {

constexpr std::uint32_t kEnd = 0xFFFFFFFF;
constexpr std::uint32_t kLongForm = 1u << 31, kHasGroup = 1u << 21, kModifierBlock = 1u << 20;
constexpr std::uint32_t kPlacementWordModifier = 4;  // a modifier's operation: the placement word
constexpr std::uint32_t kMaxWords = 31, kMaxKind = 15;

}  // namespace

void PlacementListWriter::Placement::set_word(std::uint32_t field, std::uint32_t value) {
    if (field < game::GameObject::kVars || field % 4 != 0 ||
        field >= game::GameObject::kVars + 4 * game::GameObject::kVarsCount) {
        throw std::invalid_argument("a placement word outside the object's behaviour words");
    }
    const std::size_t index = (field - game::GameObject::kVars) / 4;
    // Grows only, so fields can be set in any order: byte kVars + 8 is index 2 and makes three
    // words.
    if (words.size() <= index) words.resize(index + 1, 0);
    words[index] = value;
}

std::vector<std::uint32_t> PlacementListWriter::words() const {
    std::vector<std::uint32_t> out;
    for (const Placement& p : placements_) {
        // Wider values would spill into neighbouring header bits: the count has five, the kind
        // four, the type sixteen.
        if (p.kind > kMaxKind || p.type > 0xFFFF || p.words.size() > kMaxWords) {
            throw std::invalid_argument("a placement the list's header cannot hold");
        }
        const bool rotated = p.rotation[0] != 0 || p.rotation[1] != 0 || p.rotation[2] != 0;
        // Three words, kind 2, type 5, unrotated and ungrouped give 0x0C800005. Bits 16 to 20 stay
        // clear, so no header equals kEnd.
        out.push_back((rotated ? kLongForm : 0u) | (static_cast<std::uint32_t>(p.words.size()) << 26) | (p.kind << 22) |
                      (p.has_group ? kHasGroup : 0u) | p.type);
        for (std::int32_t c : {p.x, p.y, p.z}) out.push_back(static_cast<std::uint32_t>(c));
        if (rotated) {
            for (std::int32_t r : p.rotation) out.push_back(static_cast<std::uint32_t>(r));
        }
        if (p.has_group) out.push_back(p.group);
        out.insert(out.end(), p.words.begin(), p.words.end());
        if (p.has_placement_word) {
            out.push_back(kModifierBlock | 1);
            // The cast stops a negative value's sign bits from overwriting the operation: -1 gives
            // 0x0004FFFF.
            out.push_back((kPlacementWordModifier << 16) | static_cast<std::uint16_t>(p.placement_word));
        }
    }
    out.push_back(kEnd);
    return out;
}

std::uint32_t PlacementListWriter::write(std::uint8_t* rdram, std::uint32_t address) const {
    // The whole list is encoded before the first store, so a rejected placement leaves the image
    // untouched.
    for (std::uint32_t w : words()) {
        recomp::store_u32(rdram, address, w);
        address += 4;
    }
    return address;
}

}  // namespace test::cartridge

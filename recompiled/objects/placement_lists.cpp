// Placement lists of the stage data: each entry spawns one object (with its shadow) and presets
// its group, behaviour words, draw hook and placement word. Game thread only (the stage set-up
// calls them). The lists are game data: a list that runs out of the console's memory ends there,
// reported once.
#include <cstdint>
#include <string>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {

constexpr std::uint32_t kEnd = 0xFFFFFFFF;
// Flag bits of an entry's header, whose other fields are the type (bits 0-15), the kind (22-25)
// and the count of behaviour words (26-30). Header 0x08C00005 thus means type 5, kind 3, two
// words, no rotation and no group. The modifier bit is tested in the word after the entry, not in
// the header.
constexpr std::uint32_t kLongForm = 1u << 31, kHasGroup = 1u << 21, kModifierBlock = 1u << 20;

enum Modifier : std::uint32_t { kSlotToWord = 0, kDrawHook = 1, kWordsToFloats = 2, kPlacementWord = 4 };

// Reads a list word by word; past the console's memory it yields the end mark.
class ListReader {
public:
    ListReader(std::uint8_t* rdram, std::uint32_t at) : rdram_(rdram), at_(at) {}
    // The list ran past the console's memory.
    bool exhausted() const { return !recomp::console_memory_range_valid(at_, 4); }
    // Reads without moving on, so a word that turns out to belong to the next entry stays in place
    // for it.
    std::uint32_t peek() const {
        if (exhausted()) {
            obj::report_once("placement list: the list runs out of the console's memory; placement ended");
            return kEnd;
        }
        return recomp::load_u32(rdram_, at_);
    }
    std::uint32_t next() {
        const std::uint32_t word = peek();
        at_ += 4;
        return word;
    }
    std::int32_t next_s32() { return static_cast<std::int32_t>(next()); }

private:
    std::uint8_t* rdram_;
    std::uint32_t at_;
};

// Applies one modifier to a spawned object. It runs after the behaviour words are stored, so it
// can overwrite or convert them.
void apply_modifier(std::uint8_t* rdram, const GameObject& o, std::int32_t slot, std::uint32_t op, std::uint32_t p) {
    switch (op) {
        case kSlotToWord:
            if (p < GameObject::kVarsCount) {
                o.set_vars(p, static_cast<std::uint32_t>(slot));
            }
            break;
        case kDrawHook:
            o.set_draw_hook(recomp::load_u32(rdram, game::kDrawHookTable + 4 * p));
            break;
        case kWordsToFloats:
            // The operand packs the first word in its high byte and the count in its low byte:
            // 0x0403 converts words 4, 5 and 6. Each integer is replaced by the bits of the equal
            // float.
            for (std::uint32_t w = p >> 8; w < (p >> 8) + (p & 0xFF) && w < GameObject::kVarsCount; w++) {
                o.set_vars(w, recomp::float_bits(recomp::s32_to_f32(static_cast<std::int32_t>(o.vars(w)))));
            }
            break;
        case kPlacementWord:
            // The operand is taken as signed 16 bits, so 0xFFFF stores -1.
            o.set_placement_word(static_cast<std::int16_t>(p));
            break;
        default:
            break;
    }
}

bool is_modifier(std::uint32_t op) { return op == kSlotToWord || op == kDrawHook || op == kWordsToFloats || op == kPlacementWord; }

}  // namespace

// Spawns every object of a placement list, its positions moved by the offsets.
void func_80022F7C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [list, dx, dy, dz] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    ListReader reader(rdram, list);
    for (std::uint32_t header = reader.next(); header != kEnd; header = reader.next()) {
        const std::uint32_t words = (header >> 26) & 31, kind = (header >> 22) & 15, type = header & 0xFFFF;
        // Coordinates are stored as signed integers. Each read moves the reader, so the order of
        // these statements is the order of the list.
        const float x = recomp::s32_to_f32(reader.next_s32()) + dx;
        const float y = recomp::s32_to_f32(reader.next_s32()) + dy;
        const float z = recomp::s32_to_f32(reader.next_s32()) + dz;
        float rotation[3] = {0.0f, 0.0f, 0.0f};
        if ((header & kLongForm) != 0) {
            for (float& r : rotation) {
                r = recomp::s32_to_f32(reader.next_s32());
            }
        }
        const std::int32_t slot = game::spawn_slot(rdram, ctx, kind, type, {x, y, z, rotation[0], rotation[1], rotation[2]});
        const bool spawned = slot != -1 && obj::is_slot(slot);
        // After a failed spawn this refers to slot 0 only as a placeholder; every write through it
        // below is guarded by spawned.
        const GameObject o = GameObject::element(rdram, game::kGameObjects, spawned ? static_cast<std::uint32_t>(slot) : 0);
        if ((header & kHasGroup) != 0) {
            // The word is consumed even when nothing was spawned, otherwise the reader would take
            // it for the next field.
            const std::uint32_t group = reader.next();
            if (spawned) {
                o.set_group(recomp::low_half(group));
            }
        }
        // The count has five bits, so an entry can carry up to 31 words.
        if (words > GameObject::kVarsCount) {
            obj::report_once("placement list: an entry of more than 24 behaviour words",
                             "placement list: an entry carries " + std::to_string(words) +
                             " behaviour words; those past 24 are skipped");
        }
        for (std::uint32_t i = 0; i < words; i++) {
            const std::uint32_t word = reader.next();
            if (spawned && i < GameObject::kVarsCount) {
                o.set_vars(i, word);
            }
        }
        // The end mark is tested first because it has all bits set, the modifier bit included.
        // Without that bit the word is the next header and is left for the outer loop.
        const std::uint32_t block = reader.peek();
        if (block == kEnd || (block & kModifierBlock) == 0) {
            continue;
        }
        reader.next();
        for (std::uint32_t m = block & 0xFFFF; m > 0;) {
            // The end mark's high half is no modifier, so past the end m would never fall; this
            // check is what ends the loop there.
            if (reader.exhausted()) {
                // Called only for its report; the value is not needed.
                reader.peek();
                return;
            }
            const std::uint32_t word = reader.next();
            if (!is_modifier(word >> 16)) {
                // Unknown operations are skipped without being counted: a block of 2 still applies
                // two known modifiers, however many others lie between.
                continue;
            }
            m--;
            if (spawned) {
                apply_modifier(rdram, o, slot, word >> 16, word & 0xFFFF);
            }
        }
    }
}

// Spawns every object of a placement list at its own coordinates.
void func_80023468(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [list] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::call<void>(rdram, ctx, func_80022F7C, list, 0.0f, 0.0f, 0.0f);
}

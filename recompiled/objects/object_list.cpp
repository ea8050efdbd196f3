// The bounded appender of the object drawing (see the header). Game-loop thread only.
#include "objects/object_list.hpp"

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace game::object_list {

namespace {

constexpr std::uint32_t kCommandBytes = 8;
// One total for all cursor words; nothing here resets it.
std::uint32_t g_refusals = 0;

// Whether this is a GfxFrame's cursor word, and then where that frame's list starts.
bool frame_of(std::uint32_t cursor_word, std::uint32_t& list_start) {
    for (std::uint32_t i = 0; i < kGfxFrames.count(); i++) {
        const std::uint32_t frame = kGfxFrames + GfxFrame::kSize * i;
        // Only an exact address match counts. On a miss list_start keeps the caller's value, which
        // append relies on for its lower bound.
        if (cursor_word == frame + GfxFrame::kCursor) {
            list_start = frame + GfxFrame::kDisplayList;
            return true;
        }
    }
    return false;
}

}  // namespace

std::uint32_t limit(std::uint32_t cursor_word) {
    std::uint32_t start = 0;
    if (frame_of(cursor_word, start)) {
        // An exclusive end: a command may finish exactly here but not cross it.
        return start + GfxFrame::kListBytes - kLaterLayersRoom;
    }
    return recomp::kKseg0Base + recomp::kRdramWindow;
}

bool append(std::uint8_t* rdram, std::uint32_t cursor_word, std::uint32_t w0, std::uint32_t w1) {
    std::uint32_t start = recomp::kKseg0Base;
    frame_of(cursor_word, start);
    // An unreadable cursor word gives 0, which lies below any start and so is refused by the next
    // test.
    const std::uint32_t at = recomp::rdram_range_valid(cursor_word, 4) ? recomp::load_u32(rdram, cursor_word) : 0;
    // The last command may start 8 bytes below the limit; one starting 4 bytes below it would
    // cross and is refused.
    if (at < start || at % 4 != 0 || !recomp::rdram_range_valid(at, kCommandBytes) ||
        at > limit(cursor_word) - kCommandBytes) {
        g_refusals++;
        return false;
    }
    recomp::store_u32(rdram, at, w0);
    recomp::store_u32(rdram, at + 4, w1);
    // The cursor moves only after both words are stored. A refusal leaves it where it was, so
    // later appends there are refused too until the cursor is changed.
    recomp::store_u32(rdram, cursor_word, at + kCommandBytes);
    return true;
}

std::uint32_t refusals() { return g_refusals; }

}  // namespace game::object_list

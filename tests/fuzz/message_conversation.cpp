// The conversation step over any message data (group table word, entry, page list, companion
// element address) and any sequence of advance-button, window-state and layout values: it stays
// inside RDRAM, keeps the element pool within its capacity, and a conversation that answers 0 has
// ended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_rdram.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"

namespace {

constexpr std::uint32_t kStackTop = 0x80180000;
constexpr std::uint32_t kInput = 0x80190000;
constexpr std::uint32_t kScratch = 0x80200000;
constexpr std::uint32_t kScratchBytes = 0x10000 + 8 * 256;
constexpr std::uint32_t kCanary = 0xEEEEEEEE;
constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kFrameBytes = 3;
constexpr std::uint32_t kPoolCapacity = 88;

std::uint8_t* rdram() {
    static std::uint8_t* base = test::process_rdram();
    return base;
}

using fuzz::check;

std::uint32_t word(const std::uint8_t* data) {
    return (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) | (std::uint32_t{data[2]} << 8) | data[3];
}

}  // namespace

// Input: group byte, entry byte, options byte, page-count byte, the group table word, the
// page-list word, the companion element word; then three bytes a frame: the advance button's hold
// counter, the window state and the layout byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderBytes) return 0;
    std::uint8_t* memory = rdram();
    const std::uint32_t guard = game::kMessageConversation + game::MessageConversation::kSize;
    recomp::store_u32(memory, guard, kCanary);
    recomp::store_u8(memory, game::kConversationRunning, 0);
    game::MessageWindow(memory, game::kMessageWindow).set_conversation_flags(0);

    const std::uint32_t group = data[0];
    const std::uint32_t entry = data[1];
    // A group word with its top bit clear lies in a scratch area where the entry is planted;
    // otherwise it is taken as it stands and the entry is whatever memory holds there.
    const std::uint32_t raw_group = word(data + 4);
    const std::uint32_t group_address = (raw_group & 0x80000000u) != 0 ? raw_group : kScratch + (raw_group & 0xFFF8u);
    recomp::store_u32(memory, game::kMessageGroupTable + 4 * group, group_address);
    const std::uint32_t entry_address = group_address + 8 * entry;
    if (entry_address >= kScratch && entry_address < kScratch + kScratchBytes) {
        const game::MessageEntry message(memory, entry_address);
        message.set_page_count(data[3]);
        message.set_pages(word(data + 8));
    }
    recomp::store_u32(memory, game::kCompanionElement, word(data + 12));
    const game::PlayState play(memory, game::kPlayState);
    play.set_current_character(0);
    play.set_hold_counters(0, game::PlayerInput(memory, kInput).hold_address(0));
    const game::PlayerInput input(memory, kInput);
    const game::MessageWindow window(memory, game::kMessageWindow);
    const game::ScreenWindow screen(memory, game::kScreenWindow);

    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    // The high nibble starts without asking the character to stop (no character here).
    const std::uint32_t options = std::uint32_t{data[2]} | 0x10;
    for (std::size_t at = kHeaderBytes; at + kFrameBytes <= size; at += kFrameBytes) {
        const auto answer = recomp::call<std::uint32_t>(memory, &ctx, func_80012D40, group, entry, options);
        input.set_hold(15, data[at]);
        window.set_state(static_cast<std::int16_t>(data[at + 1] % 5));
        screen.set_kind(static_cast<std::uint8_t>(data[at + 2] % 7));
        const bool running = recomp::load_u8(memory, game::kConversationRunning) != 0;
        check(answer != 0 || !running);
        check(game::GamePool(memory, game::kImagePool).in_use() <= kPoolCapacity);
        for (std::uint32_t action = 0; action < 16; action++) check(input.lock(action) <= 1);
    }
    check(recomp::load_u32(memory, guard) == kCanary);
    return 0;
}

// The message window over any page (the game's text or a translation the front-end encoded from a
// language's files) and any layout: laying out, revealing and drawing stay inside the window
// record, the colour stack and the blank-cell flags, and the window reaches its complete state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_rdram.hpp"
#include "recomp/game_code.hpp"
#include "recomp/sections.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace {

constexpr std::uint32_t kStackTop = 0x80180000;
constexpr std::uint32_t kAtlas = 0x80190000;
constexpr std::uint32_t kColours = 0x801A0000;
constexpr std::uint32_t kPage = 0x801B0000;  // below every address the window draws to
constexpr std::uint32_t kFramebuffer = 0x80200000;
constexpr std::uint32_t kLayoutBytes = 8;
constexpr std::uint32_t kCanary = 0xEEEEEEEE;
constexpr int kRetraces = 48;

std::uint8_t* rdram() {
    static std::uint8_t* base = [] {
        std::uint8_t* memory = test::process_rdram();
        recomp::map_function_at_vram(static_cast<std::int32_t>(game::MessageWindow::kOpaqueBlit), func_800120F8);
        recomp::map_function_at_vram(static_cast<std::int32_t>(game::MessageWindow::kTransparentBlit), func_800121E0);
        for (std::uint32_t i = 0; i < 0x9000; i++) recomp::store_u8(memory, kAtlas + i, static_cast<std::uint8_t>(i % 8));
        for (std::uint32_t i = 0; i < 8; i++) recomp::store_u16(memory, kColours + 2 * i, static_cast<std::uint16_t>(0x1111 * i));
        return memory;
    }();
    return base;
}

using fuzz::check;

// The words right after the window record, the blank-cell flags and the colour stack's depth and colour.
constexpr std::uint32_t kGuards[] = {game::kMessageWindow + game::MessageWindow::kSize,
                                     game::kBlankCellFlags + game::kBlankCellFlags.count(),
                                     game::kCurrentTextColour + 2};

}  // namespace

// Input: x, y (one byte each), blit mode, line spacing, glyph spacing, speed, marker frames,
// marker period, then the page from its byte 1 (byte 0, the portrait, is 0: no ROM here).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kLayoutBytes) return 0;
    std::uint8_t* memory = rdram();
    for (const std::uint32_t guard : kGuards) recomp::store_u32(memory, guard, kCanary);
    recomp::store_u8(memory, kPage, 0);
    for (std::size_t k = kLayoutBytes; k < size; k++) {
        recomp::store_u8(memory, kPage + 1 + static_cast<std::uint32_t>(k - kLayoutBytes), data[k]);
    }
    recomp::store_u8(memory, kPage + 1 + static_cast<std::uint32_t>(size - kLayoutBytes), 255);

    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    recomp::call(memory, &ctx, func_80012C24, game::kMessageWindow.address, kAtlas, kColours, std::uint32_t{data[0]},
                 std::uint32_t{data[1]}, std::uint32_t{data[2]}, std::uint32_t{data[3]}, std::uint32_t{data[4]},
                 std::uint32_t{data[5]});
    const game::MessageWindow window(memory, game::kMessageWindow);
    // Whoever sets the end marker keeps its period and frame count non-zero.
    window.set_marker_glyph(11);
    window.set_marker_frames(static_cast<std::uint8_t>(data[6] | 1));
    window.set_marker_period(static_cast<std::uint8_t>(data[7] | 1));
    window.set_text(kPage);
    window.set_state(game::MessageWindow::kPageRequested);
    const bool shown = data[1] <= game::MessageWindow::kLowestY;
    for (int retrace = 0; retrace < kRetraces; retrace++) {
        recomp::call(memory, &ctx, func_80012B80, game::kMessageWindow.address, kFramebuffer);
    }

    for (const std::uint32_t guard : kGuards) check(recomp::load_u32(memory, guard) == kCanary);
    check(recomp::load_u8(memory, game::kTextColourDepth) <= game::kTextColourStack.count());
    check(window.cell_count() <= game::MessageWindow::kCellsCount);
    check(window.revealed() <= window.cell_count());
    if (!shown) {
        check(window.state() == game::MessageWindow::kClosed);
    } else if (static_cast<std::uint32_t>(window.speed()) * (window.cell_count() + 1) < kRetraces) {
        check(window.state() == game::MessageWindow::kComplete);
    }
    return 0;
}

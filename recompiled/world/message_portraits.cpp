// The speaker's portrait of a message page: byte 0 of each page names it, the text step and the
// in-play update call the loader. The portrait and companion elements are 2-D images of the
// game's data that the conversation puts into the element pool. Game threads only (the scheduler
// thread's text step and the game-loop thread), one at a time.
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

using game::ImageElement;
using game::MessageWindow;

namespace {

constexpr std::uint32_t kPortraitImageBytes = 2016;
constexpr std::uint32_t kPortraitPaletteBytes = 512;

// Where portrait n lies in the ROM: its image and the palette of its group.
struct PortraitGroup {
    std::uint32_t first;  // the first portrait number of the group
    std::uint32_t images;  // ROM address of portrait number `base`
    std::uint32_t base;
    std::uint32_t palette;
};
constexpr PortraitGroup kGroups[] = {
    {210, 0x3F42E0, 210, 0x3FAB40},
    {160, 0x3F9980, 160, 0x3FAF40},
    {110, 0x3F5A80, 110, 0x3FAD40},
    {0, 0x3DF820, 10, 0x3FA940},
};

const PortraitGroup& group_of(std::uint32_t n) {
    for (const PortraitGroup& g : kGroups) {
        if (n >= g.first) {
            return g;
        }
    }
    return kGroups[3];
}

// Shows or hides the portrait and, while the conversation shows it, the companion element.
void show(std::uint8_t* rdram, bool shown) {
    const std::uint8_t visible = shown ? 1 : 0;
    ImageElement(rdram, game::kPortraitElement).set_visible(visible);
    if ((MessageWindow(rdram, game::kMessageWindow).conversation_flags() & MessageWindow::kShowsCompanion) == 0) {
        return;
    }
    const std::uint32_t companion = game::kCompanionElement.load(rdram);
    if (companion >= recomp::kKseg0Base && recomp::rdram_range_valid(companion, ImageElement::kVisible + 1)) {
        ImageElement(rdram, companion).set_visible(visible);
    }
}

}  // namespace

// Portrait loader: a0 portrait number (0 hides the portrait); reads a new portrait's image and
// palette from the ROM, and shows it.
void func_8001392C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [number] = recomp::args<std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0x20);
    const std::uint8_t n = recomp::low_byte(number);
    if (n == 0) {
        show(rdram, false);
        return;
    }
    show(rdram, true);
    if (n == game::kLoadedPortrait.load(rdram)) {
        return;
    }
    game::kLoadedPortrait.store(rdram, n);
    const PortraitGroup& group = group_of(n);
    recomp::call(rdram, ctx, func_800111F0, group.images + (std::uint32_t{n} - group.base) * kPortraitImageBytes,
                 game::kPortraitImage.address, kPortraitImageBytes);
    recomp::call(rdram, ctx, func_800111F0, group.palette, game::kPortraitPalette.address, kPortraitPaletteBytes);
    ImageElement(rdram, game::kPortraitElement).set_palette(game::kPortraitPalette);
    show(rdram, true);
}

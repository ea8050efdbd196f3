// The menu's images and the four save-slot panels: the set-up that fills the menu's element pool,
// the panel graphics built from each save slot (picture, flag-count digits, group icons and
// counters), and the moves, draw orders and visibility of a panel's seventeen images.
// Game-loop thread only.
#include <cstdint>

#include "menus/menu_screen.hpp"
#include "shared/routines.hpp"

namespace {
namespace slot_panels {

using namespace game::menus;

constexpr std::uint32_t kMenuBackdrop = 2;
constexpr std::uint32_t kPictureBytes = 2016, kPaletteBytes = 512, kDigitBytes = 256;
constexpr std::uint32_t kPicturesRom = 0x3DF820, kPictureStride = 14112, kPicturesPaletteRom = 0x3FA940;
constexpr std::uint32_t kEmptyPictureRom = 0x3FB080, kEmptyPaletteRom = 0x3FB860;
constexpr std::uint32_t kElementARecord = 0, kElementBRecord = 23;

// Image indexes of slot s in the menu's list.
constexpr std::uint32_t group_icon(std::uint32_t s, std::uint32_t g) { return 28 + 3 * s + g; }
constexpr std::uint32_t group_counter(std::uint32_t s, std::uint32_t g) { return 40 + 3 * s + g; }
constexpr std::uint32_t flag_tens(std::uint32_t s) { return 52 + 2 * s; }
constexpr std::uint32_t shade_upper(std::uint32_t s) { return 72 + 2 * s; }

// One image of a panel: its index for slot s, its place in the panel and its draw-order addend.
struct PanelImage {
    std::uint32_t base, per_slot;
    std::int32_t dx, dy;
    std::uint32_t order;
    bool group_counter;
    std::uint32_t index(std::uint32_t s) const { return base + per_slot * s; }
};
constexpr PanelImage kPanel[] = {
    {5, 2, 0, 0, 30, false},    {6, 2, 0, 32, 30, false},   {72, 2, 0, 0, 60, false},  {73, 2, 0, 32, 60, false},
    {17, 2, 2, 2, 20, false},   {18, 2, 2, 34, 20, false},  {68, 1, 5, 4, 40, false},  {28, 3, 52, 6, 40, false},
    {29, 3, 75, 6, 40, false},  {30, 3, 98, 6, 40, false},  {40, 3, 59, 7, 50, true},  {41, 3, 82, 7, 50, true},
    {42, 3, 105, 7, 50, true},  {60, 1, 57, 34, 50, false}, {52, 2, 77, 41, 50, false}, {53, 2, 91, 41, 50, false},
    {64, 1, 104, 43, 40, false},
};

struct GroupIcons {
    std::uint32_t open_image, open_palette, done_image, done_palette;
};
constexpr GroupIcons kGroupIcons[3] = {
    {game::kGroup0OpenImage, game::kGroup0OpenPalette, game::kGroup0DoneImage, game::kGroup0DonePalette},
    {game::kGroup1OpenImage, game::kGroup1OpenPalette, game::kGroup1DoneImage, game::kGroup1DonePalette},
    {game::kGroup2OpenImage, game::kGroup2OpenPalette, game::kGroup2DoneImage, game::kGroup2DonePalette},
};
constexpr std::uint32_t kGroupBaseFlags[3] = {32, 36, 40};

bool flag_set(std::uint64_t flags, std::uint32_t n) { return ((flags >> n) & 1) != 0; }

void read_rom(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t rom, std::uint32_t to, std::uint32_t bytes) {
    recomp::call<void>(rdram, ctx, func_800111F0, rom, to, bytes);
}

std::uint32_t take(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t record) {
    return take_record(rdram, ctx, game::kImagePool, record);
}

// Elements A and B: taken from the pooled-element records, placed, ordered, hidden.
void take_selection_element(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t record_index,
                            std::uint32_t handle_word, std::int32_t x, std::int32_t y, std::uint8_t order,
                            std::uint8_t alpha) {
    recomp::store_u32(rdram, handle_word,
                      take(rdram, ctx, game::kPooledElementRecords.load(rdram, record_index)));
    const auto e = pooled(rdram, game::kImagePool, recomp::load_u32(rdram, handle_word));
    if (!e) {
        return;
    }
    place(*e, x, y);
    e->set_sort_key(order);
    e->set_alpha(alpha);
    e->set_visible(0);
}

}  // namespace slot_panels
}  // namespace

// Mode 300's set-up: the backdrop, the 85 menu images, the four slot panels, elements A and B.
void func_80082730(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_panels;
    recomp::Frame frame(ctx, 0x20);
    recomp::call<void>(rdram, ctx, func_80089130, kMenuBackdrop);
    game::init_pool(rdram, ctx, game::kImagePool.address, game::kImagePoolElements.address,
                    game::kImagePoolHandles.address, game::kImagePoolElements.count());
    game::kMenuElementCount.store(rdram, 0);
    for (std::uint32_t i = 0; i < game::kMenuElementRecords.count(); i++) {
        const std::uint32_t handle = take(rdram, ctx, game::kMenuElementRecords.load(rdram, i));
        const std::uint16_t count = game::kMenuElementCount.load(rdram);
        recomp::store_u32(rdram, game::kMenuElements + 4 * std::uint32_t{count}, handle);
        game::kMenuElementCount.store(rdram, static_cast<std::uint16_t>(count + 1));
    }
    for (std::uint32_t s = 0; s < kSlots; s++) {
        recomp::call<void>(rdram, ctx, func_800826FC, s);
    }
    for (std::uint32_t k = shade_upper(0); k < shade_upper(kSlots); k++) {
        if (const auto e = image(rdram, k)) {
            e->set_alpha(k < shade_upper(1) ? 0 : 64);
        }
    }
    take_selection_element(rdram, ctx, kElementARecord, game::kElementAHandle, 128, 172, 255, 255);
    take_selection_element(rdram, ctx, kElementBRecord, game::kElementBHandle, 132, 176, 250, 136);
}

// A slot's panel graphics from its save slot: picture, group icons and counters, flag digits.
void func_800826FC(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t s = recomp::low_byte(recomp::arg_u32(ctx, reg::a0));
    recomp::Frame frame(ctx, 0x18);
    recomp::call<void>(rdram, ctx, func_800820FC, s);
    recomp::call<void>(rdram, ctx, func_80082380, s);
    recomp::call<void>(rdram, ctx, func_80082210, s);
}

// A slot's picture and palette from the ROM: by its progress, or the empty slot's.
void func_800820FC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_panels;
    const std::uint32_t s = recomp::low_byte(recomp::arg_u32(ctx, reg::a0));
    recomp::Frame frame(ctx, 0x18);
    const std::uint32_t picture = game::kSlotPictures + kPictureBytes * s;
    const std::uint32_t palette = game::kSlotPalettes + kPaletteBytes * s;
    const std::uint8_t p = slot(rdram, s).started_progress();
    if (p != 0) {
        read_rom(rdram, ctx, kPicturesRom + (p - 1u) * kPictureStride, picture, kPictureBytes);
        read_rom(rdram, ctx, kPicturesPaletteRom, palette, kPaletteBytes);
    } else {
        read_rom(rdram, ctx, kEmptyPictureRom, picture, kPictureBytes);
        read_rom(rdram, ctx, kEmptyPaletteRom, palette, kPaletteBytes);
    }
}

// The two digits of the slot's count of set flags among flags 0 to 31.
void func_80082210(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_panels;
    const std::uint32_t s = recomp::low_byte(recomp::arg_u32(ctx, reg::a0));
    const std::uint64_t flags = slot(rdram, s).progress();
    std::uint32_t c = 0;
    for (std::uint32_t n = 0; n < 32; n++) {
        c += flag_set(flags, n) ? 1 : 0;
    }
    if (const auto tens = image(rdram, flag_tens(s))) {
        tens->set_texels(game::kDigitImages + kDigitBytes * (c / 10));
    }
    if (const auto ones = image(rdram, flag_tens(s) + 1)) {
        ones->set_texels(game::kDigitImages + kDigitBytes * (c % 10));
    }
}

// The slot's three group icons, with each open group's counter of its three flags.
void func_80082380(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_panels;
    const std::uint32_t s = recomp::low_byte(recomp::arg_u32(ctx, reg::a0));
    const std::uint64_t flags = slot(rdram, s).progress();
    for (std::uint32_t g = 0; g < 3; g++) {
        const std::uint32_t b = kGroupBaseFlags[g];
        const auto icon = image(rdram, group_icon(s, g));
        const auto counter = image(rdram, group_counter(s, g));
        const std::uint32_t shown_at = game::kSlotGroupShown + 3 * s + g;
        const bool open = !flag_set(flags, b);
        if (icon) {
            icon->set_texels(open ? kGroupIcons[g].open_image : kGroupIcons[g].done_image);
            icon->set_palette(open ? kGroupIcons[g].open_palette : kGroupIcons[g].done_palette);
        }
        if (open) {
            const std::uint32_t c = (flag_set(flags, b + 1) ? 1u : 0u) + (flag_set(flags, b + 2) ? 1u : 0u) +
                                    (flag_set(flags, b + 3) ? 1u : 0u);
            if (counter) {
                counter->set_texels(game::kDigitImages + kDigitBytes * c);
            }
        }
        if (counter) {
            counter->set_visible(open ? 1 : 0);
        }
        set_byte(rdram, shown_at, open ? 1 : 0);
    }
}

// Moves slot a0's panel to (a1, a2), each image at its place in the panel.
void func_80082B88(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_panels;
    const std::uint32_t s = recomp::low_byte(recomp::arg_u32(ctx, reg::a0));
    const auto x = static_cast<std::int16_t>(recomp::arg_u32(ctx, reg::a1));
    const auto y = static_cast<std::int16_t>(recomp::arg_u32(ctx, reg::a2));
    for (const PanelImage& p : kPanel) {
        place(image(rdram, p.index(s)), x + p.dx, y + p.dy);
    }
}

// Gives slot a0's panel the draw orders above base a1, layer by layer.
void func_80083758(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_panels;
    const std::uint32_t s = recomp::arg_u32(ctx, reg::a0);
    const std::uint32_t d = recomp::arg_u32(ctx, reg::a1);
    for (const PanelImage& p : kPanel) {
        if (const auto e = image(rdram, p.index(s))) {
            e->set_sort_key(recomp::low_byte(d + p.order));
        }
    }
}

// Shows (a1 = 1) or hides slot a0's panel; a group counter the slot hides stays hidden.
void func_80083A18(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_panels;
    const std::uint32_t s = recomp::low_byte(recomp::arg_u32(ctx, reg::a0));
    const std::uint8_t shown = recomp::low_byte(recomp::arg_u32(ctx, reg::a1));
    for (const PanelImage& p : kPanel) {
        if (p.group_counter && byte(rdram, game::kSlotGroupShown + 3 * s + (p.base - group_counter(0, 0))) == 0) {
            continue;
        }
        if (const auto e = image(rdram, p.index(s))) {
            e->set_visible(shown);
        }
    }
}

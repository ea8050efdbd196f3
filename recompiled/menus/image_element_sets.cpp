// The pooled image element sets: the tiled backdrop (the scene pool), and the choice page, the
// option page, the dialogue panel and the prompt set (the image pool, one set at a time). Each set
// is opened (its elements taken into the pool and placed), restyled every frame where it has a
// cursor, and closed (its handles released in list order). Game-loop thread only.
//
// Every element record comes from a record table of the game's data and goes through
// menus::element_record: a record outside the console's memory is reported, never written or taken
// into a pool, and its place in the set's list of handles holds menus::kNoHandle.
#include <cstdint>
#include <optional>

#include "menus/menu_screen.hpp"
#include "shared/routines.hpp"

namespace {
namespace image_element_sets {

constexpr std::uint32_t kBackdropKinds = 5, kGalleryBackdrop = 1, kChoiceBackdrop = 0, kOptionBackdrop = 3;
constexpr std::uint32_t kFirstTileRecord = 5, kTilesPerPass = 9, kFirstExtraRecord = 24, kExtras = 10;
constexpr std::uint8_t kTileLayer = 10, kExtraLayer = 20;
constexpr std::uint32_t kSkippedChoiceRecord = 5, kChoiceElements = 28;
constexpr std::uint32_t kOptionElements = 55;
constexpr std::uint8_t kDimmed = 0x88, kOpaque = 0xFF, kHidden = 0;
constexpr std::uint8_t kBlinkBit = 0x20;
constexpr std::uint8_t kPanelLayer = 110, kPromptLayer = 100;
constexpr std::uint16_t kPanelPaletteEntry = 13;
constexpr std::uint8_t kOptionFormWithoutExit = 3;

void init_pool(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t header, std::uint32_t elements,
               std::uint32_t handles) {
    game::init_pool(rdram, ctx, header, elements, handles, game::kImagePoolElements.count());
}
void init_image_pool(std::uint8_t* rdram, RegisterContext* ctx) {
    init_pool(rdram, ctx, game::kImagePool, game::kImagePoolElements, game::kImagePoolHandles);
}
std::uint32_t take(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t pool, std::uint32_t record) {
    return game::menus::take_record(rdram, ctx, pool, record);
}
std::uint32_t record_at(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t i) {
    return recomp::load_u32(rdram, table + 4 * i);
}
std::optional<game::ImageElement> image(std::uint8_t* rdram, std::uint32_t handle) {
    return game::menus::pooled(rdram, game::kImagePool, handle);
}
std::optional<game::ImageElement> listed(std::uint8_t* rdram, std::uint32_t list, std::uint32_t position) {
    return image(rdram, recomp::load_u32(rdram, list + 4 * position));
}
void set_alpha(const std::optional<game::ImageElement>& e, std::uint8_t alpha) {
    if (e) {
        e->set_alpha(alpha);
    }
}

// The alpha of a highlighted element this frame, then the blink counter's step: back to 0x20 on
// a cursor move, else one more (a byte).
bool blinked_off(const std::uint8_t* rdram, std::uint32_t counter) {
    return (recomp::load_u8(rdram, counter) & kBlinkBit) != 0;
}
void step_blink(std::uint8_t* rdram, std::uint32_t counter, std::uint32_t last, std::uint8_t cursor) {
    if (cursor != recomp::load_u8(rdram, last)) {
        recomp::store_u8(rdram, counter, kBlinkBit);
    } else {
        recomp::store_u8(rdram, counter, static_cast<std::uint8_t>(recomp::load_u8(rdram, counter) + 1));
    }
    recomp::store_u8(rdram, last, cursor);
}

// The palette address is the record's, from data like the record itself.
void write_first_palette_entry(std::uint8_t* rdram, const game::ImageElement& e) {
    if (game::menus::in_console_memory(e.palette(), 2, "An image element's palette",
                                       "its first entry is not written")) {
        recomp::store_u16(rdram, e.palette(), kPanelPaletteEntry);
    }
}

}  // namespace image_element_sets
}  // namespace

// Builds the tiled backdrop of kind a0 in the scene pool (a kind of 5 or more: none).
void func_80089130(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    const std::uint32_t kind = recomp::arg_u32(ctx, reg::a0);
    recomp::Frame frame(ctx, 0x20);
    init_pool(rdram, ctx, game::kSceneImagePool, game::kSceneImagePoolElements, game::kSceneImagePoolHandles);
    if (kind >= kBackdropKinds) {
        return;
    }
    game::kBackdropCount.store(rdram, 0);
    const auto append = [&](std::uint32_t record, std::uint8_t layer, bool placed, std::int32_t x, std::int32_t y) {
        std::uint32_t handle = game::menus::kNoHandle;
        if (const auto e = game::menus::element_record(rdram, record)) {
            if (placed) {
                e->set_x(recomp::low_half(static_cast<std::uint32_t>(x)));
                e->set_y(recomp::low_half(static_cast<std::uint32_t>(y)));
            }
            e->set_sort_key(layer);
            handle = take(rdram, ctx, game::kSceneImagePool, record);
        }
        const std::int16_t count = game::kBackdropCount.load(rdram);
        recomp::store_u16(rdram, game::kBackdropHandles + 2 * static_cast<std::uint32_t>(count), recomp::low_half(handle));
        game::kBackdropCount.store(rdram, static_cast<std::int16_t>(count + 1));
    };
    for (std::uint32_t pass = 0; pass < 2; pass++) {
        const std::int32_t x0 = 16 + 48 * static_cast<std::int32_t>(pass);
        std::uint32_t entry = kFirstTileRecord + kTilesPerPass * pass;
        for (const std::int32_t top : {12, 84, 156}) {
            for (std::int32_t column = 0; column < 3; column++) {
                append(record_at(rdram, game::kPooledElementRecords, entry++), kTileLayer, true, x0 + 96 * column, top);
            }
        }
    }
    const std::uint32_t palette = game::kBackdropPalettes.load(rdram, kind);
    for (std::uint32_t pass = 0; pass < 2; pass++) {
        if (const auto e = game::menus::element_record(
                rdram, record_at(rdram, game::kPooledElementRecords, kFirstTileRecord + kTilesPerPass * pass))) {
            e->set_palette(palette);
        }
    }
    if (kind == kGalleryBackdrop) {
        for (std::uint32_t i = 0; i < kExtras; i++) {
            append(record_at(rdram, game::kPooledElementRecords, kFirstExtraRecord + i), kExtraLayer, false, 0, 0);
        }
    }
}

// Releases every backdrop handle; the count keeps its value.
void func_8008943C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    recomp::Frame frame(ctx, 0x18);
    const std::int16_t count = game::kBackdropCount.load(rdram);
    for (std::int32_t i = 0; i < count; i++) {
        game::release_pool_handle(rdram, ctx, game::kSceneImagePool.address,
                recomp::load_u16(rdram, game::kBackdropHandles + 2 * static_cast<std::uint32_t>(i)));
    }
}

// Opens the choice page: backdrop 0 and its 28 elements, styled for cursor 0.
void func_80088640(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    recomp::Frame frame(ctx, 0x18);
    init_image_pool(rdram, ctx);
    recomp::call<void>(rdram, ctx, func_80089130, kChoiceBackdrop);
    game::kChoicePageCount.store(rdram, 0);
    for (std::uint32_t entry = 0; entry <= kChoiceElements; entry++) {
        if (entry == kSkippedChoiceRecord) {
            continue;
        }
        const std::uint16_t count = game::kChoicePageCount.load(rdram);
        recomp::store_u32(rdram, game::kChoicePageHandles + 4 * std::uint32_t{count},
                          take(rdram, ctx, game::kImagePool, record_at(rdram, game::kChoicePageRecords, entry)));
        game::kChoicePageCount.store(rdram, static_cast<std::uint16_t>(count + 1));
    }
    recomp::call<void>(rdram, ctx, func_80088844, 0u);
}

// Restyles the choice page for cursor a0: the chosen choice blinks (choice 0 with its three marks).
void func_80088844(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    const std::uint8_t cursor = recomp::low_byte(recomp::arg_u32(ctx, reg::a0));
    const bool off = blinked_off(rdram, game::kChoiceBlink);
    for (std::uint32_t j = 0; j < 4; j++) {
        set_alpha(listed(rdram, game::kChoicePageHandles, 21 + j), j == cursor && off ? kHidden : kDimmed);
    }
    for (std::uint32_t p = 25; p <= 27; p++) {
        set_alpha(listed(rdram, game::kChoicePageHandles, p), cursor == 0 && off ? kHidden : kDimmed);
    }
    step_blink(rdram, game::kChoiceBlink, game::kChoiceLastCursor, cursor);
}

// Closes the choice page: the backdrop, then the page's handles in list order.
void func_800887C4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    recomp::Frame frame(ctx, 0x18);
    recomp::call<void>(rdram, ctx, func_8008943C);
    const std::uint16_t count = game::kChoicePageCount.load(rdram);
    for (std::uint32_t i = 0; i < count; i++) {
        game::release_pool_handle(rdram, ctx, game::kImagePool.address, game::kChoicePageHandles.load(rdram, i));
    }
}

// Opens the option page in mode a0: backdrop 3 and its 55 elements (mode 3 without the exit row).
void func_80088A80(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    const std::uint8_t mode = recomp::low_byte(recomp::arg_u32(ctx, reg::a0));
    recomp::Frame frame(ctx, 0x18);
    init_image_pool(rdram, ctx);
    recomp::call<void>(rdram, ctx, func_80089130, kOptionBackdrop);
    for (std::uint32_t i = 0; i < kOptionElements; i++) {
        game::kOptionPageHandles.store(rdram, i,
                          take(rdram, ctx, game::kImagePool, record_at(rdram, game::kOptionPageRecords, i)));
    }
    for (const std::uint32_t p : {9u, 23u, 37u, 50u}) {
        if (const auto e = listed(rdram, game::kOptionPageHandles, p)) {
            e->set_visible(mode == kOptionFormWithoutExit ? 0 : 1);
        }
    }
    recomp::call<void>(rdram, ctx, func_80088CC4, 0u);
}

// Restyles the option page for cursor a0 and the four option bits' on/off pairs.
void func_80088CC4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    const std::uint8_t cursor = recomp::low_byte(recomp::arg_u32(ctx, reg::a0));
    const bool off = blinked_off(rdram, game::kOptionBlink);
    for (std::uint32_t j = 0; j < 5; j++) {
        set_alpha(listed(rdram, game::kOptionPageHandles, 46 + j), j == cursor && off ? kHidden : kDimmed);
    }
    step_blink(rdram, game::kOptionBlink, game::kOptionLastCursor, cursor);
    const std::uint8_t options = game::PlayState(rdram, game::kPlayState).options();
    for (std::uint32_t i = 0; i < 4; i++) {
        const bool on = ((options >> i) & 1) != 0;
        set_alpha(listed(rdram, game::kOptionPageHandles, 42 + i), on ? kDimmed : kHidden);
        set_alpha(listed(rdram, game::kOptionPageHandles, 51 + i), on ? kHidden : kDimmed);
    }
}

// Closes the option page: the backdrop, then its 55 handles.
void func_80088C64(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    recomp::Frame frame(ctx, 0x18);
    recomp::call<void>(rdram, ctx, func_8008943C);
    for (std::uint32_t i = 0; i < kOptionElements; i++) {
        game::release_pool_handle(rdram, ctx, game::kImagePool.address, game::kOptionPageHandles.load(rdram, i));
    }
}

// Opens the dialogue panel at (a0, a1): four elements in a 2 x 2 block, and tells the message
// window that the panel is open.
void func_800894B8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    const auto x = static_cast<std::int16_t>(recomp::arg_u32(ctx, reg::a0));
    const auto y = static_cast<std::int16_t>(recomp::arg_u32(ctx, reg::a1));
    recomp::Frame frame(ctx, 0x20);
    init_image_pool(rdram, ctx);
    for (std::uint32_t i = 0; i < game::kDialoguePanelRecords.count(); i++) {
        game::kDialoguePanelHandles.store(rdram, i,
                          recomp::low_half(take(rdram, ctx, game::kImagePool,
                                                record_at(rdram, game::kDialoguePanelRecords, i))));
    }
    const auto panel = [&](std::uint32_t i) {
        return image(rdram, game::kDialoguePanelHandles.load(rdram, i));
    };
    for (std::uint32_t i = 0; i < game::kDialoguePanelRecords.count(); i++) {
        game::menus::place(panel(i), x + 128 * static_cast<std::int32_t>(i & 1),
                           y + 24 * static_cast<std::int32_t>(i >> 1));
    }
    if (const auto first = panel(0)) {
        write_first_palette_entry(rdram, *first);
    }
    for (std::uint32_t i = 0; i < game::kDialoguePanelRecords.count(); i++) {
        if (const auto e = panel(i)) {
            e->set_alpha(kDimmed);
            e->set_sort_key(kPanelLayer);
            e->set_visible(1);
        }
    }
    const game::MessageWindow w(rdram, game::kMessageWindow);
    w.set_conversation_flags(w.conversation_flags() | game::MessageWindow::kPoolReady);
}

// Closes the dialogue panel.
void func_80089A4C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    recomp::Frame frame(ctx, 0x18);
    for (std::uint32_t i = 0; i < game::kDialoguePanelRecords.count(); i++) {
        game::release_pool_handle(rdram, ctx, game::kImagePool.address, game::kDialoguePanelHandles.load(rdram, i));
    }
    const game::MessageWindow w(rdram, game::kMessageWindow);
    w.set_conversation_flags(static_cast<std::uint8_t>(w.conversation_flags() & ~game::MessageWindow::kPoolReady));
}

// Opens the prompt set of variant a0 (1 to 3), hidden.
void func_80089AC0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    const std::uint32_t variant = recomp::arg_u32(ctx, reg::a0);
    recomp::Frame frame(ctx, 0x18);
    init_image_pool(rdram, ctx);
    game::kPromptSetCount.store(rdram, 0);
    struct Variant {
        std::uint32_t first, count;
        std::uint8_t alpha;
    };
    // Another variant opens an empty set.
    const Variant v = variant == 1 ? Variant{0, 4, kOpaque}
                      : variant == 2 ? Variant{4, 4, kOpaque}
                      : variant == 3 ? Variant{8, 2, kDimmed}
                                     : Variant{0, 0, 0};
    for (std::uint32_t i = 0; i < v.count; i++) {
        const std::uint32_t handle = take(rdram, ctx, game::kImagePool, record_at(rdram, game::kPromptSetRecords, v.first + i));
        const std::int16_t count = game::kPromptSetCount.load(rdram);
        recomp::store_u16(rdram, game::kPromptSetHandles + 2 * static_cast<std::uint32_t>(count), recomp::low_half(handle));
        game::kPromptSetCount.store(rdram, static_cast<std::int16_t>(count + 1));
        const auto e = image(rdram, handle);
        if (!e) {
            continue;
        }
        e->set_alpha(v.alpha);
        e->set_sort_key(kPromptLayer);
        e->set_visible(0);
        if (variant == 3) {
            write_first_palette_entry(rdram, *e);
        }
    }
}

// Releases the prompt set's handles.
void func_80089C90(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace image_element_sets;
    recomp::Frame frame(ctx, 0x18);
    const std::int16_t count = game::kPromptSetCount.load(rdram);
    for (std::int32_t i = 0; i < count; i++) {
        game::release_pool_handle(rdram, ctx, game::kImagePool.address,
                recomp::load_u16(rdram, game::kPromptSetHandles + 2 * static_cast<std::uint32_t>(i)));
    }
}

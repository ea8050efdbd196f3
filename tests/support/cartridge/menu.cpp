// The save-slot menu: where each of its images lies and what it shows. The menu's code places,
// orders, shows, hides and fades the images by their numbers (the element list's indexes); the
// records put every image where page 0 shows it, each save-slot panel on its place of the 2 x 2
// grid with its images at their offsets in it.
#include "support/cartridge/menu.hpp"

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/images.hpp"
#include "support/cartridge/pause.hpp"
#include "support/cartridge/text_bank.hpp"

namespace test::cartridge {

namespace {
namespace menu {

using F = ImageFormat;

constexpr std::uint32_t kSlots = 4;
constexpr std::uint32_t kMenuImages = game::kMenuElementRecords.count();  // 85
constexpr std::uint32_t kOptionImages = game::kOptionPageRecords.count();  // 55
constexpr std::uint32_t kDigitBytes = 256;

// Where the parts of the menu block lie: texels below the group icons, which lie at the places
// the menu's code names; the records behind the icons' last palette; the pages between the
// element list and the text list.
constexpr std::uint32_t kIconPaletteBytes = 32;
constexpr std::uint32_t kMenuBlockEnd = game::kModeData + 0x5CE0;

// The menu's part of the main data block: the backdrops' palettes (their addresses are in the
// code sections' data, so they lie at a fixed place), then the rest in order.
constexpr std::uint32_t kMainDataMenuArea = game::kDigitImages + 10 * kDigitBytes;
constexpr std::uint32_t kBackdropKinds = 5, kBackdropPaletteBytes = 32;
constexpr std::uint32_t kBackdropPalettes = kMainDataMenuArea;
constexpr std::uint32_t kMainDataMenuAreaRest = kBackdropPalettes + kBackdropKinds * kBackdropPaletteBytes;

// ---- the colours ----

constexpr std::uint16_t kClear = 0x0000;
constexpr std::uint16_t kBlack = rgba16(0, 0, 0), kWhite = rgba16(255, 255, 255), kGold = rgba16(250, 200, 64),
                        kNavy = rgba16(24, 32, 72), kSlate = rgba16(56, 64, 88), kPale = rgba16(200, 208, 224),
                        kInkShadow = rgba16(16, 16, 32);
// The panel frames: clear, the rim, the fill, the highlight; the shades: black.
constexpr std::uint16_t kFramePalette[16] = {kClear, kGold, kNavy, rgba16(255, 240, 160)};
constexpr std::uint16_t kShadePalette[16] = {kClear, kBlack};
// Text and marks: clear, the ink, its shadow.
constexpr std::uint16_t kTextPalette[16] = {kClear, kWhite, kInkShadow};
constexpr std::uint16_t kGoldTextPalette[16] = {kClear, kGold, kInkShadow};
// The buttons at the foot of the screen.
constexpr std::uint16_t kButtonPalette[16] = {kClear, kPale, kSlate};
// The backdrops, one palette per kind: two tones for the tiles of the first pass, two for the
// second (a checkerboard).
constexpr std::uint16_t kBackdrops[kBackdropKinds][16] = {
    {kClear, rgba16(60, 60, 60), rgba16(72, 72, 72), rgba16(84, 84, 84), rgba16(96, 96, 96)},
    {kClear, rgba16(60, 40, 20), rgba16(72, 48, 24), rgba16(84, 56, 28), rgba16(96, 64, 32)},
    {kClear, rgba16(32, 56, 120), rgba16(40, 68, 136), rgba16(48, 80, 152), rgba16(56, 92, 168)},
    {kClear, rgba16(40, 100, 64), rgba16(48, 116, 76), rgba16(56, 132, 88), rgba16(64, 148, 100)},
    {kClear, rgba16(90, 40, 90), rgba16(104, 48, 104), rgba16(118, 56, 118), rgba16(132, 64, 132)},
};

// ---- pictures ----

// A pointer to the right (the selection's).
Raster pointer() {
    Raster r(16, 16);
    for (std::int32_t row = 0; row < 12; row++) {
        const std::int32_t half = row < 6 ? row : 11 - row;
        r.fill(2, 2 + row, 2 + 2 * half, 1, 1);
    }
    return r;
}
// A 16 x 16 icon of filled blocks (x, y, width, height, index): a small flag, a ribbon, a corner mark.
struct Block {
    std::int32_t x, y, w, h;
    std::uint8_t index;
};
Raster icon(std::initializer_list<Block> blocks) {
    Raster r(16, 16);
    for (const Block& b : blocks) r.fill(b.x, b.y, b.w, b.h, b.index);
    return r;
}
Raster flag_icon() { return icon({{3, 1, 2, 14, 2}, {5, 2, 8, 6, 1}}); }
Raster ribbon_icon() { return icon({{4, 3, 8, 8, 1}, {4, 11, 3, 4, 1}, {9, 11, 3, 4, 1}}); }
Raster corner_mark() { return icon({{0, 0, 8, 2, 1}, {0, 0, 2, 8, 1}}); }
// The group icons: a gem, outlined while its group is open, filled once it is done.
Raster gem(bool done) {
    Raster r(16, 16);
    for (std::int32_t row = 0; row < 12; row++) {
        const std::int32_t half = row < 6 ? row : 11 - row;
        const std::int32_t left = 6 - half, width = 2 + 2 * half;
        if (done || row == 0 || row == 11) {
            r.fill(left, 2 + row, width, 1, 1);
        } else {
            r.put(left, 2 + row, 1);
            r.put(left + width - 1, 2 + row, 1);
        }
    }
    return r;
}
constexpr std::uint16_t kGemColours[3] = {rgba16(232, 64, 64), rgba16(64, 200, 96), rgba16(80, 136, 248)};

// ---- the menu's images ----

// The home of panel s (page 4's targets).
constexpr std::int32_t home_x(std::uint32_t s) { return 28 + 136 * static_cast<std::int32_t>(s & 1); }
constexpr std::int32_t home_y(std::uint32_t s) { return 44 + 68 * (s >= 2 ? 1 : 0); }

// The buttons: the L group (erase) at 28, the third group (options) at 120 and the R group
// (copy) at 212, each a plate with its letter and its label, under a shade. Images by group:
// plate 13 + g, letter 25 + g, label 1 + g, shade 80 + g.
constexpr std::int32_t kButtonX[3] = {28, 120, 212}, kButtonY = 196;
constexpr std::string_view kButtonLetters[3] = {"L", "Z", "R"};
constexpr std::string_view kButtonLabels[3] = {"ERASE", "OPTIONS", "COPY"};

class MenuBlockWriter {
public:
    explicit MenuBlockWriter(std::uint8_t* rdram)
        : rdram_(rdram),
          texels_(game::kModeData, game::kGroup0DoneImage),
          records_(game::kGroup2OpenPalette + kIconPaletteBytes, game::kMenuElementRecords),
          setup_(write_image_setup(rdram, texels_)) {}

    void write() {
        write_group_icons();
        const Image frame_top = texels(frame_half(true)), frame_bottom = texels(frame_half(false));
        const std::uint32_t frame_palette = palette(kFramePalette), shade_palette = palette(kShadePalette);
        const std::uint32_t text_palette = palette(kTextPalette), gold_palette = palette(kGoldTextPalette);
        const std::uint32_t button_palette = palette(kButtonPalette);
        const Image corner = texels(corner_mark()), flag = texels(flag_icon()), ribbon = texels(ribbon_icon());
        const Image hidden = texels(Raster(16, 16));
        // A shade is a black block drawn twice over its half panel (128 x 16, one above the other).
        const Image shade{texels(Raster(128, 16, 1)).address, 128, 16, F::kIndexed4, 1, 2};
        const std::uint32_t unused = element({hidden, 0, 0, 0, text_palette, 0, false});
        for (std::uint32_t k = 0; k < kMenuImages; k++) set(k, unused);

        set(0, element({texels(text_image("TEST CARTRIDGE FILES", 2)), 40, 18, 10, gold_palette}));
        for (std::uint32_t s = 0; s < kSlots; s++) {
            const std::int32_t x = home_x(s), y = home_y(s);
            set(5 + 2 * s, element({frame_top, x, y, 30, frame_palette}));
            set(6 + 2 * s, element({frame_bottom, x, y + 32, 30, frame_palette}));
            set(72 + 2 * s, element({shade, x, y, 60, shade_palette}));
            set(73 + 2 * s, element({shade, x, y + 32, 60, shade_palette}));
            // The slot's picture, loaded from the ROM by the panel's set-up, and its caption.
            set(17 + 2 * s, element({{game::kSlotPictures + 2016 * s, 48, 42, F::kIndexed8}, x + 2, y + 2, 20,
                                     game::kSlotPalettes + 512 * s}));
            Raster caption(48, 10, 2);
            caption.text(2, 2, "FILE " + std::to_string(s + 1), 1, 1);
            set(18 + 2 * s, element({texels(caption), x + 2, y + 34, 20, text_palette}));
            set(68 + s, element({corner, x + 5, y + 4, 40, gold_palette}));
            for (std::uint32_t g = 0; g < 3; g++) {
                // The icon's texels and palette, and the counter's digit, are the set-up's.
                const std::int32_t dx = 23 * static_cast<std::int32_t>(g);
                set(28 + 3 * s + g, element({{game::kGroup0OpenImage, 16, 16, F::kIndexed4}, x + 52 + dx, y + 6, 40,
                                             game::kGroup0OpenPalette}));
                set(40 + 3 * s + g, element({digit(0), x + 59 + dx, y + 7, 50, digit_palette()}));
            }
            set(60 + s, element({flag, x + 57, y + 34, 50, gold_palette}));
            set(52 + 2 * s, element({digit(0), x + 77, y + 41, 50, digit_palette()}));
            set(53 + 2 * s, element({digit(0), x + 91, y + 41, 50, digit_palette()}));
            set(64 + s, element({ribbon, x + 104, y + 43, 40, gold_palette}));
        }
        Raster plate(80, 20, 2);
        plate.border(1, 1);
        const Image plate_texels = texels(plate);
        for (std::uint32_t g = 0; g < 3; g++) {
            const std::int32_t x = kButtonX[g];
            set(13 + g, element({plate_texels, x, kButtonY, 10, button_palette}));
            set(25 + g, element({texels(text_image(kButtonLetters[g], 2)), x + 3, kButtonY + 3, 20, gold_palette}));
            // The R group's label stands where its letter does, so it leads with room for it.
            const std::uint32_t lead = g == 2 ? 28 : 0;
            set(1 + g, element({texels(text_image(kButtonLabels[g], 1, lead)), x + (g == 2 ? 4 : 35), kButtonY + 1, 20,
                                text_palette}));
            set(80 + g, element({plate_texels, x, kButtonY, 30, shade_palette, 64}));
        }
        // The copy road's marks of the source and the destination, shown by its pages.
        set(83, element({texels(text_image("FROM", 1)), 0, 0, 70, gold_palette, 255, false}));
        set(84, element({texels(text_image("TO", 1)), 0, 0, 70, gold_palette, 255, false}));
        write_texts();
    }

private:
    struct Image {
        std::uint32_t address, width, height;
        ImageFormat format = F::kIndexed4;
        std::uint8_t columns = 1, rows = 1;  // a repeated image's grid
    };
    struct Placed {
        Image image;
        std::int32_t x, y;
        std::uint8_t sort_key;
        std::uint32_t palette;
        std::uint8_t alpha = 255;
        bool visible = true;
    };

    Image texels(const Raster& r) { return {store_texels(rdram_, texels_, r, F::kIndexed4), r.width(), r.height()}; }
    std::uint32_t palette(const std::uint16_t (&colours)[16]) { return store_palette(rdram_, texels_, colours); }
    std::uint32_t element(const Placed& p) {
        return write_element(rdram_, records_,
                             {p.image.width, p.image.height, p.x, p.y, p.image.format, p.image.address, p.palette,
                              p.alpha, p.sort_key, p.visible, true, true, p.image.columns, p.image.rows},
                             setup_);
    }
    void set(std::uint32_t k, std::uint32_t record) { recomp::store_u32(rdram_, game::kMenuElementRecords + 4 * k, record); }

    static Image digit(std::uint32_t d) { return {game::kDigitImages + kDigitBytes * d, 16, 16, F::kIndexed8}; }
    static std::uint32_t digit_palette();

    // A half of a panel's frame: its rim and its fill, clear where the slot's picture and its
    // caption show through (they lie below the frame).
    static Raster frame_half(bool top) {
        Raster r(128, 32, 2);
        r.border(2, 1, top, !top, true, true);
        r.fill(4, top ? 3 : 28, 120, 1, 3);  // a highlight inside the rim
        r.fill(2, top ? 2 : 0, 48, top ? 30 : 12, 0);
        return r;
    }

    void write_group_icons() {
        const std::uint32_t places[3][4] = {
            {game::kGroup0OpenImage, game::kGroup0OpenPalette, game::kGroup0DoneImage, game::kGroup0DonePalette},
            {game::kGroup1OpenImage, game::kGroup1OpenPalette, game::kGroup1DoneImage, game::kGroup1DonePalette},
            {game::kGroup2OpenImage, game::kGroup2OpenPalette, game::kGroup2DoneImage, game::kGroup2DonePalette}};
        for (std::uint32_t g = 0; g < 3; g++) {
            const std::uint16_t colours[16] = {kClear, kGemColours[g]};
            for (const bool done : {false, true}) {
                store_texels_at(rdram_, places[g][done ? 2 : 0], gem(done), F::kIndexed4);
                store_palette_at(rdram_, places[g][done ? 3 : 1], colours);
            }
        }
    }

    void write_texts() {
        DataArea pages(game::kMenuElementRecords + 4 * kMenuImages, game::kMenuTexts);
        constexpr std::string_view kTexts[game::kMenuTexts.count()] = {
            "SELECT A FILE.", "START THIS FILE?", "ERASE WHICH FILE?", "ERASE IT?",
            "COPY WHICH FILE?", "COPY TO WHICH FILE?", "COPY IT?", "ALL FILES ERASED."};
        for (std::uint32_t i = 0; i < game::kMenuTexts.count(); i++) {
            recomp::store_u32(rdram_, game::kMenuTexts + 4 * i, write_page(rdram_, pages, kTexts[i]));
        }
    }

    std::uint8_t* rdram_;
    DataArea texels_, records_;
    std::uint32_t setup_;
};

static_assert(game::kMenuTexts + 4 * game::kMenuTexts.count() <= kMenuBlockEnd);
static_assert(game::kGroup2OpenPalette + kIconPaletteBytes <= game::kMenuElementRecords);

// The digits' palette lies in the main data's part of the menu, first of what follows the
// backdrops' palettes.
constexpr std::uint32_t kDigitPalette = kMainDataMenuAreaRest;
std::uint32_t MenuBlockWriter::digit_palette() { return kDigitPalette; }

// ---- the main data's part ----

// Pooled element records: the selection pointer (element A) and its shadow (element B), and the
// backdrop's tiles (18, two passes of 3 x 3, placed by the backdrop's set-up).
constexpr std::uint32_t kElementA = 0, kFirstTile = 5, kTilesPerPass = 9, kElementB = 23;
constexpr std::uint32_t kFirstGalleryExtra = 24, kGalleryExtras = 10;

// The options screen: a title, then five rows (four options with their on and off marks, and the
// way back), the row labels the screen's cursor blinks.
constexpr std::string_view kOptionLabels[5] = {"OPTION ONE", "MONO SOUND", "FAST TEXT", "GAMMA", "BACK"};
constexpr std::int32_t option_row_y(std::uint32_t j) { return 64 + 28 * static_cast<std::int32_t>(j); }

void write_digits(std::uint8_t* rdram) {
    for (std::uint32_t d = 0; d < 10; d++) {
        Raster r(16, 16);
        shadowed_text(r, 3, 1, std::string(1, static_cast<char>('0' + d)), 2);
        store_texels_at(rdram, game::kDigitImages + kDigitBytes * d, r, F::kIndexed8);
    }
    std::uint16_t colours[256] = {kClear, kWhite, kInkShadow};
    store_palette_at(rdram, kDigitPalette, colours);
}

}  // namespace menu
}  // namespace

void write_menu_block(std::uint8_t* rdram) {
    using namespace menu;
    MenuBlockWriter(rdram).write();
}

void write_menu_main_data(std::uint8_t* rdram) {
    using namespace menu;
    for (std::uint32_t k = 0; k < kBackdropKinds; k++) {
        store_palette_at(rdram, kBackdropPalettes + kBackdropPaletteBytes * k, kBackdrops[k]);
    }
    write_digits(rdram);
    DataArea area(kDigitPalette + 512, game::kChoicePageRecords);
    const std::uint32_t setup = write_image_setup(rdram, area);
    const auto record = [&](const Raster& r, std::int32_t x, std::int32_t y, std::uint32_t palette, std::uint8_t alpha,
                            std::uint8_t sort_key, bool visible = true) {
        return write_element(rdram, area,
                             {r.width(), r.height(), x, y, F::kIndexed4, store_texels(rdram, area, r, F::kIndexed4),
                              palette, alpha, sort_key, visible},
                             setup);
    };
    const std::uint32_t gold = store_palette(rdram, area, kGoldTextPalette);
    const std::uint16_t shadow_colours[16] = {kClear, kInkShadow};
    const std::uint32_t shadow = store_palette(rdram, area, shadow_colours);
    const std::uint32_t text = store_palette(rdram, area, kTextPalette);
    const auto pooled = [&](std::uint32_t i, std::uint32_t address) {
        recomp::store_u32(rdram, game::kPooledElementRecords + 4 * i, address);
    };
    // The selection's set-up places both and gives them their order and alpha.
    pooled(kElementA, record(pointer(), 0, 0, gold, 255, 255, false));
    pooled(kElementB, record(pointer(), 0, 0, shadow, 136, 250, false));
    // Each pass's first tile loads the texels and the palette the backdrop's kind gives it; the
    // others draw the texture loaded before them.
    for (std::uint32_t pass = 0; pass < 2; pass++) {
        Raster tile(48, 72, static_cast<std::uint8_t>(1 + 2 * pass));
        for (std::int32_t d = 0; d < 48 + 72; d += 8) {
            for (std::int32_t i = 0; i < 72; i++) tile.put(d - i, i, static_cast<std::uint8_t>(2 + 2 * pass));
        }
        const std::uint32_t texels = store_texels(rdram, area, tile, F::kIndexed4);
        for (std::uint32_t i = 0; i < kTilesPerPass; i++) {
            const bool first = i == 0;
            pooled(kFirstTile + kTilesPerPass * pass + i,
                   write_element(rdram, area,
                                 {48, 72, 0, 0, F::kIndexed4, texels, kBackdropPalettes, 255, 0, true, first, first},
                                 setup));
        }
    }
    // The item gallery's backdrop adds ten records after the tiles: hidden blanks here.
    const std::uint32_t gallery_blank = record(Raster(16, 16), 0, 0, text, 255, 0, false);
    for (std::uint32_t i = 0; i < kGalleryExtras; i++) pooled(kFirstGalleryExtra + i, gallery_blank);
    // The options page. Rows 9, 23, 37 and 50 make the way back, which the form before a first
    // game leaves out; the records the screen does not name stay hidden.
    const std::uint32_t blank = record(Raster(16, 16), 0, 0, text, 255, 100, false);
    const auto option = [&](std::uint32_t i, std::uint32_t address) {
        recomp::store_u32(rdram, game::kOptionPageRecords + 4 * i, address);
    };
    for (std::uint32_t i = 0; i < kOptionImages; i++) option(i, blank);
    option(0, record(text_image("OPTIONS", 2), 118, 28, gold, 255, 100));
    for (std::uint32_t j = 0; j < 5; j++) {
        option(46 + j, record(text_image(kOptionLabels[j], 1), 64, option_row_y(j), text, 0x88, 100));
    }
    for (std::uint32_t i = 0; i < 4; i++) {
        option(42 + i, record(text_image("ON", 1), 208, option_row_y(i), gold, 0x88, 100));
        option(51 + i, record(text_image("OFF", 1), 208, option_row_y(i), text, 0x88, 100));
    }
    option(9, record(text_image("B", 1), 44, option_row_y(4), gold, 255, 100));
    option(23, record(Raster(16, 16), 0, 0, text, 255, 100));
    option(37, record(Raster(16, 16), 0, 0, text, 255, 100));
}

void write_menu_tables(std::uint8_t* rdram) {
    using namespace menu;
    // Up, down, right and left from each panel of the 2 x 2 grid; 255 where the grid ends.
    constexpr std::uint8_t kMoves[kSlots][4] = {{255, 2, 1, 255}, {255, 3, 255, 0}, {0, 255, 3, 255}, {1, 255, 255, 2}};
    for (std::uint32_t s = 0; s < kSlots; s++) {
        for (std::uint32_t m = 0; m < 4; m++) recomp::store_u8(rdram, game::kSlotCursorTable + 4 * s + m, kMoves[s][m]);
    }
    for (std::uint32_t k = 0; k < kBackdropKinds; k++) {
        recomp::store_u32(rdram, game::kBackdropPalettes + 4 * k, kBackdropPalettes + kBackdropPaletteBytes * k);
    }
}

void write_slot_pictures(CartridgeImage& cartridge) {
    using namespace menu;
    // An empty slot: a slate field with its word; a played one: a sky over green hills and a sun.
    Raster empty(48, 42, 1);
    empty.border(1, 2);
    empty.text(10, 17, "EMPTY", 1, 2);
    Raster played(48, 42);
    for (std::int32_t y = 0; y < 42; y++) played.fill(0, y, 48, 1, static_cast<std::uint8_t>(16 + y));
    for (std::int32_t x = 0; x < 48; x++) {
        const std::int32_t hill = 28 + (x % 24 < 12 ? x % 12 : 12 - x % 12) / 3;
        played.fill(x, hill, 1, 42 - hill, 8);
    }
    played.fill(34, 6, 6, 6, 9);
    std::vector<std::uint16_t> empty_colours(256, kClear), played_colours(256, kClear);
    empty_colours[1] = kSlate;
    empty_colours[2] = kPale;
    for (std::uint32_t y = 0; y < 42; y++) {
        played_colours[16 + y] = rgba16(80 + 3 * y, 140 + 2 * y, 248);
    }
    played_colours[8] = rgba16(64, 160, 72);
    played_colours[9] = rgba16(255, 224, 96);
    add_portrait_colours(played_colours);  // the palette of every portrait below 110
    const auto big_endian = [](const std::vector<std::uint16_t>& colours) {
        std::vector<std::uint8_t> bytes;
        for (const std::uint16_t c : colours) {
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
        return bytes;
    };
    cartridge.place_bytes(kPlayedSlotPicture, played.ci8());
    cartridge.place_bytes(kPlayedSlotPalette, big_endian(played_colours));
    cartridge.place_bytes(kEmptySlotPicture, empty.ci8());
    cartridge.place_bytes(kEmptySlotPalette, big_endian(empty_colours));
}

std::vector<std::uint8_t> save_file(const std::array<SlotContents, 4>& slots, std::size_t file_size) {
    using namespace menu;
    // The slots are written through their record view into a console image, at the place the
    // game keeps them, and read back in the console's byte order.
    ConsoleImage image;
    std::uint8_t* rdram = image.rdram();
    for (std::uint32_t n = 0; n < kSlots; n++) {
        const game::SaveSlot slot = game::SaveSlot::element(rdram, game::kSaveSlots, n);
        const SlotContents& c = slots[n];
        slot.set_started_progress(c.progress);
        slot.set_health(c.health);
        slot.set_lives(c.lives);
        slot.set_items(c.items);
        slot.set_progress(c.flags);
        slot.set_saved_word(c.saved_word);
        slot.set_options(c.options);
    }
    std::vector<std::uint8_t> file(kSaveSignatureText.begin(), kSaveSignatureText.end());
    const std::vector<std::uint8_t> slot_bytes = image.read(game::kSaveSlots, game::SaveSlot::kSize * kSlots);
    file.insert(file.end(), slot_bytes.begin(), slot_bytes.end());
    if (file.size() > file_size) throw std::length_error("a save file holds the signature and the four slots");
    file.resize(file_size, 0);
    return file;
}

SlotContents slot_of(const std::vector<std::uint8_t>& save_file, std::uint32_t n) {
    using namespace menu;
    const std::uint32_t offset = static_cast<std::uint32_t>(kSaveSignatureText.size()) + game::SaveSlot::kSize * n;
    if (n >= kSlots || save_file.size() < offset + game::SaveSlot::kSize) throw std::out_of_range("no such save slot");
    ConsoleImage image;
    image.write(game::kSaveSlots, std::span(save_file).subspan(offset, game::SaveSlot::kSize));
    const game::SaveSlot slot(image.rdram(), game::kSaveSlots);
    return {slot.started_progress(), slot.health(), slot.lives(), slot.items(), slot.progress(), slot.saved_word(),
            slot.options()};
}

}  // namespace test::cartridge

#include "support/cartridge/pause.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/images.hpp"
#include "support/cartridge/text_bank.hpp"

namespace test::cartridge {

namespace {

using F = ImageFormat;

constexpr std::uint32_t kPortraitWidth = 48, kPortraitHeight = 42;
static_assert(kPortraitWidth * kPortraitHeight == kPortraitBytes);

// The portraits' indexes in their group's palette: a body colour for each selection, then the
// plate behind the figure, the face and the ink. The played slot picture uses 8, 9 and 16 to 57.
constexpr std::uint8_t kFirstBody = 100, kPlate = 110, kFace = 111, kInk = 112;
constexpr std::uint16_t kBodies[kPauseSelections] = {rgba16(48, 112, 224), rgba16(224, 112, 48), rgba16(48, 192, 96),
                                                     rgba16(208, 64, 160), rgba16(224, 208, 64), rgba16(120, 120, 136)};

// Where the conversation shows the portrait (the pause moves it to the middle while it is up).
constexpr std::int32_t kConversationPortraitX = 20, kConversationPortraitY = 180;
constexpr std::uint8_t kPortraitOrder = 200;

// The choice page: its title, the four choices (the cursor's rows; the first is the selection
// shown in the picture above it) and the three marks that blink with the first (the arrows beside
// the picture and its frame). The page's other records stay hidden; entry 5 is never taken.
constexpr std::uint32_t kTitleEntry = 0, kFirstChoiceEntry = 22, kFirstMarkEntry = 26;
constexpr std::string_view kChoices[4] = {"PLAYER", "LEAVE STAGE", "ITEMS", "OPTIONS"};
constexpr std::int32_t kPictureX = 136, kPictureY = 84;  // where the pause puts the picture
constexpr std::int32_t kChoiceY[4] = {132, 156, 172, 188};
constexpr std::uint8_t kPageOrder = 100, kFrameOrder = 210, kDimmed = 0x88;

constexpr std::uint16_t kClear = 0x0000;
constexpr std::uint16_t kTextColours[16] = {kClear, rgba16(255, 255, 255), rgba16(16, 16, 32)};
constexpr std::uint16_t kGoldColours[16] = {kClear, rgba16(250, 200, 64), rgba16(16, 16, 32)};

// Selection s: a figure in its colour on a plate, its number beside it.
Raster portrait(std::uint32_t s) {
    Raster r(kPortraitWidth, kPortraitHeight, kPlate);
    r.border(2, kInk);
    r.fill(12, 17, 16, 20, static_cast<std::uint8_t>(kFirstBody + s));
    r.fill(15, 6, 10, 10, kFace);
    r.text(33, 17, std::to_string(s + 1), 2, kInk);
    return r;
}

// An arrow of ink 1 pointing left or right.
Raster arrow(bool to_the_right) {
    Raster r(16, 16);
    for (std::int32_t row = 0; row < 12; row++) {
        const std::int32_t half = row < 6 ? row : 11 - row;
        r.fill(to_the_right ? 4 : 12 - 2 * half, 2 + row, 2 * half, 1, 1);
    }
    return r;
}

}  // namespace

void add_portrait_colours(std::span<std::uint16_t> palette) {
    for (std::uint32_t s = 0; s < kPauseSelections; s++) palette[kFirstBody + s] = kBodies[s];
    palette[kPlate] = rgba16(176, 200, 232);
    palette[kFace] = rgba16(240, 208, 176);
    palette[kInk] = rgba16(24, 24, 40);
}

void write_pause_tables(std::uint8_t* rdram) {
    for (std::uint32_t s = 0; s < kPauseSelections; s++) {
        recomp::store_u8(rdram, game::kPausePictures + s, static_cast<std::uint8_t>(kFirstPausePortrait + s));
    }
}

void write_pause_main_data(std::uint8_t* rdram, DataArea& area) {
    const std::uint32_t setup = write_image_setup(rdram, area);
    // The portrait element shows the portrait loaded last (the loader writes its palette's place).
    write_element(rdram, game::kPortraitElement,
                  {kPortraitWidth, kPortraitHeight, kConversationPortraitX, kConversationPortraitY, F::kIndexed8,
                   game::kPortraitImage, game::kPortraitPalette, 255, kPortraitOrder, false},
                  setup);
    const std::uint32_t text = store_palette(rdram, area, kTextColours), gold = store_palette(rdram, area, kGoldColours);
    const auto record = [&](const Raster& r, std::int32_t x, std::int32_t y, std::uint32_t palette, std::uint8_t alpha,
                            std::uint8_t order, bool visible) {
        return write_element(rdram, area,
                             {r.width(), r.height(), x, y, F::kIndexed4, store_texels(rdram, area, r, F::kIndexed4),
                              palette, alpha, order, visible},
                             setup);
    };
    const auto centred = [](const Raster& r) { return 160 - static_cast<std::int32_t>(r.width()) / 2; };
    const auto set = [&](std::uint32_t entry, std::uint32_t address) {
        recomp::store_u32(rdram, game::kChoicePageRecords + 4 * entry, address);
    };
    const std::uint32_t blank = record(Raster(16, 16), 0, 0, text, 255, kPageOrder, false);
    for (std::uint32_t entry = 0; entry < game::kChoicePageRecords.count(); entry++) set(entry, blank);
    const Raster title = text_image("PAUSE", 2);
    set(kTitleEntry, record(title, centred(title), 40, gold, 255, kPageOrder, true));
    for (std::uint32_t j = 0; j < 4; j++) {
        const Raster choice = text_image(kChoices[j], 1);
        set(kFirstChoiceEntry + j, record(choice, centred(choice), kChoiceY[j], text, kDimmed, kPageOrder, true));
    }
    const Raster left = arrow(false), right = arrow(true);
    set(kFirstMarkEntry, record(left, kPictureX - 20, kPictureY + 13, gold, kDimmed, kPageOrder, true));
    set(kFirstMarkEntry + 1, record(right, kPictureX + 52, kPictureY + 13, gold, kDimmed, kPageOrder, true));
    // The frame 2 pixels around the picture (in an image 16-wide as 4-bit images are).
    constexpr std::int32_t kFrameWidth = kPortraitWidth + 4, kFrameHeight = kPortraitHeight + 4;
    Raster frame(64, kFrameHeight);
    frame.fill(0, 0, kFrameWidth, 2, 1);
    frame.fill(0, kFrameHeight - 2, kFrameWidth, 2, 1);
    frame.fill(0, 0, 2, kFrameHeight, 1);
    frame.fill(kFrameWidth - 2, 0, 2, kFrameHeight, 1);
    set(kFirstMarkEntry + 2, record(frame, kPictureX - 2, kPictureY - 2, gold, kDimmed, kFrameOrder, true));
}

void write_pause_portraits(CartridgeImage& cartridge) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t s = 0; s < kPauseSelections; s++) {
        const std::vector<std::uint8_t> texels = portrait(s).ci8();
        bytes.insert(bytes.end(), texels.begin(), texels.end());
    }
    cartridge.place_bytes(kPausePortraits, bytes);
}

}  // namespace test::cartridge

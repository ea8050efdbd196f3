#include "support/cartridge/background.hpp"

#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/scenes_records.hpp"
#include "support/cartridge/assets.hpp"
#include "support/cartridge/game_lists.hpp"
#include "support/cartridge/images.hpp"

namespace test::cartridge {

namespace {
namespace background {

constexpr std::uint32_t kColumns = 4, kRows = 3, kPanels = kColumns * kRows;
constexpr std::uint32_t kPanelWidth = 88, kPanelHeight = 60, kPanelBytes = kPanelWidth * kPanelHeight;
constexpr std::uint32_t kPaletteOffset = kPanels * kPanelBytes;
// Where the set loader puts the set: the scene segment, whose base the mode init records.
constexpr std::uint32_t kLoadedAt = game::kSceneSegment;
constexpr std::uint32_t kSkySet = 0, kMorningSkySet = 2;

struct Rgb {
    std::uint32_t r, g, b;
};
struct Sky {
    const RomBlock* block;
    std::uint32_t set;
    Rgb top, horizon;  // the colours of the top row (palette entry 0) and of the horizon (255)
};
constexpr Sky kSkies[] = {{&kBackgroundSky, kSkySet, {16, 24, 72}, {250, 170, 120}},
                          {&kBackgroundMorningSky, kMorningSkySet, {40, 90, 200}, {230, 236, 250}}};

// Palette entry i: from the sky's top colour (0) to its horizon (255).
std::uint16_t sky_colour(const Sky& sky, std::uint32_t i) {
    const auto mix = [i](std::uint32_t top, std::uint32_t horizon) { return (top * (255 - i) + horizon * i) / 255; };
    return rgba16(mix(sky.top.r, sky.horizon.r), mix(sky.top.g, sky.horizon.g), mix(sky.top.b, sky.horizon.b));
}

}  // namespace background
}  // namespace

void write_background_tables(std::uint8_t* rdram) {
    using namespace background;
    for (const Sky& s : kSkies) {
        const game::BackgroundSet sky = game::BackgroundSet::element(rdram, game::kBackgroundSets, s.set);
        sky.set_rom_start(s.block->rom);
        sky.set_rom_end(s.block->rom_end());
        for (std::uint32_t p = 0; p < kPanels; p++) {
            sky.panels(p).set_image(kLoadedAt + p * kPanelBytes);
            sky.panels(p).set_palette(kLoadedAt + kPaletteOffset);
        }
    }
    // The panels are drawn as they are: one cycle, point-sampled, opaque, the texel's colour.
    GameList(rdram, game::kBackgroundStateList)
        .pipe_sync()
        .other_mode_h(kCycleType, kOneCycle)
        .other_mode_h(kTextureFilter, kPointFilter)
        .other_mode_h(kTexturePerspective, 0)
        .other_mode_l(kRenderMode, kOpaqueSurface)
        .prim_colour(0xFFFFFFFF)
        .combine(kCombineTextureTimesPrimAlpha)
        .end_list();
    static_assert(kLoadedAt + kBackgroundSky.size <= kSpriteAssetArea && kBackgroundMorningSky.size == kBackgroundSky.size,
                  "a sky leaves the scene segment");
}

void write_background_rom(CartridgeImage& cartridge) {
    using namespace background;
    ConsoleImage image;
    const std::uint32_t at = recomp::kKseg0Base;
    // Row r of the panorama (0 at the top, kRows * kPanelHeight - 1 at the bottom) takes palette
    // entry r * 255 / (last row): each panel row is the same in every column.
    constexpr std::uint32_t kLastRow = kRows * kPanelHeight - 1;
    for (std::uint32_t p = 0; p < kPanels; p++) {
        const std::uint32_t panel_row = p / kColumns;
        for (std::uint32_t y = 0; y < kPanelHeight; y++) {
            const auto index = static_cast<std::uint8_t>((panel_row * kPanelHeight + y) * 255 / kLastRow);
            for (std::uint32_t x = 0; x < kPanelWidth; x++) recomp::store_u8(image.rdram(), at + p * kPanelBytes + y * kPanelWidth + x, index);
        }
    }
    for (const Sky& sky : kSkies) {
        for (std::uint32_t i = 0; i < 256; i++) recomp::store_u16(image.rdram(), at + kPaletteOffset + 2 * i, sky_colour(sky, i));
        cartridge.place_bytes(*sky.block, image.read(at, sky.block->size));
    }
}

}  // namespace test::cartridge

/*
 * Turns pictures drawn in memory into the texels, palettes and element records of the game's image
 * drawer. A `Raster` is drawn first, then packed to 4 or 8 bits a texel and stored, either in
 * space taken from a `DataArea` or at a fixed address. The addresses returned for texels, palette
 * and set-up list then go into an element record, so those must be stored before the element is
 * written.
 */
#include "support/cartridge/images.hpp"

#include <stdexcept>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/game_lists.hpp"
#include "support/cartridge/text_bank.hpp"

namespace test::cartridge {

// One factor is widened first, so the product is not computed in 32 bits.
Raster::Raster(std::uint32_t width, std::uint32_t height, std::uint8_t fill)
    : width_(width), height_(height), index_(std::size_t{width} * height, fill) {}

// The clipping for all drawing happens here. The sides are cast to signed because a negative
// coordinate compared as unsigned would turn into a huge one.
void Raster::put(std::int32_t x, std::int32_t y, std::uint8_t index) {
    if (x < 0 || y < 0 || x >= static_cast<std::int32_t>(width_) || y >= static_cast<std::int32_t>(height_)) return;
    index_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] = index;
}

// A width or height of zero or less draws nothing, and shapes may hang over the edge since each
// pixel passes through `put`.
void Raster::fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t index) {
    for (std::int32_t row = y; row < y + h; row++) {
        for (std::int32_t column = x; column < x + w; column++) put(column, row, index);
    }
}

// Each side runs the full length of the picture, so corners are drawn twice when two sides meet
// and stay filled when only one of them is asked for.
void Raster::border(std::uint32_t thickness, std::uint8_t index, bool top, bool bottom, bool left, bool right) {
    const auto w = static_cast<std::int32_t>(width_), h = static_cast<std::int32_t>(height_);
    const auto t = static_cast<std::int32_t>(thickness);
    if (top) fill(0, 0, w, t, index);
    if (bottom) fill(0, h - t, w, t, index);
    if (left) fill(0, 0, t, h, index);
    if (right) fill(w - t, 0, t, h, index);
}

void Raster::text(std::int32_t x, std::int32_t y, std::string_view text, std::uint32_t scale, std::uint8_t index) {
    for_each_text_pixel(text, scale, [&](std::uint32_t px, std::uint32_t py) {
        put(x + static_cast<std::int32_t>(px), y + static_cast<std::int32_t>(py), index);
    });
}

void shadowed_text(Raster& r, std::int32_t x, std::int32_t y, std::string_view text, std::uint32_t scale) {
    r.text(x + 1, y + 1, text, scale, 2);
    r.text(x, y, text, scale, 1);
}

Raster text_image(std::string_view text, std::uint32_t scale, std::uint32_t lead) {
    // The 2 spare pixels are the left margin and the shadow's overhang; the sum is then rounded up
    // to the multiple of 16 that `ci4` demands. With no lead, a text 30 wide gives 32 and one 31
    // wide gives 48.
    const std::uint32_t width = (lead + text_width(text, scale) + 2 + 15) & ~15u;
    Raster r(width, 16);
    // Small text starts lower, at row 4 instead of 1, to sit nearer the middle of the 16 rows.
    shadowed_text(r, static_cast<std::int32_t>(lead) + 1, scale == 1 ? 4 : 1, text, scale);
    return r;
}

std::vector<std::uint8_t> Raster::ci4() const {
    // A line of 4-bit texels is read in whole 8-byte words: the width is a multiple of 16.
    if (width_ % 16 != 0) throw std::invalid_argument("a 4-bit image's width is a multiple of 16");
    std::vector<std::uint8_t> bytes(index_.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i++) {
        // Checked before packing, as a larger index would spill into its neighbour or lose bits.
        // Indexes 3 and 10 pack to 0x3A.
        if (index_[2 * i] > 15 || index_[2 * i + 1] > 15) throw std::invalid_argument("a 4-bit image holds indexes below 16");
        bytes[i] = static_cast<std::uint8_t>((index_[2 * i] << 4) | index_[2 * i + 1]);
    }
    return bytes;
}

std::vector<std::uint8_t> Raster::ci8() const {
    if (width_ % 8 != 0) throw std::invalid_argument("an 8-bit image's width is a multiple of 8");
    return index_;
}

namespace {

constexpr std::uint8_t kRepeatedImage = 0x10;  // the flip byte's high nibble: a grid of the image

// Any format other than the 4-bit one is stored as 8-bit.
std::vector<std::uint8_t> texels_of(const Raster& raster, ImageFormat format) {
    return format == ImageFormat::kIndexed4 ? raster.ci4() : raster.ci8();
}

void store_bytes(std::uint8_t* rdram, std::uint32_t at, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); i++) recomp::store_u8(rdram, at + static_cast<std::uint32_t>(i), bytes[i]);
}

}  // namespace

std::uint32_t store_texels(std::uint8_t* rdram, DataArea& area, const Raster& raster, ImageFormat format) {
    // The texels are converted before space is taken, so a raster that `ci4` or `ci8` rejects
    // leaves the area untouched.
    const std::vector<std::uint8_t> bytes = texels_of(raster, format);
    const std::uint32_t at = area.take(static_cast<std::uint32_t>(bytes.size()), 8);
    store_bytes(rdram, at, bytes);
    return at;
}

// The caller must have room at the address: half a byte or one byte for each pixel, depending on
// the format.
void store_texels_at(std::uint8_t* rdram, std::uint32_t at, const Raster& raster, ImageFormat format) {
    store_bytes(rdram, at, texels_of(raster, format));
}

std::uint32_t store_palette(std::uint8_t* rdram, DataArea& area, std::span<const std::uint16_t> colours) {
    const std::uint32_t at = area.take(2 * static_cast<std::uint32_t>(colours.size()), 8);
    store_palette_at(rdram, at, colours);
    return at;
}

void store_palette_at(std::uint8_t* rdram, std::uint32_t at, std::span<const std::uint16_t> colours) {
    for (std::size_t i = 0; i < colours.size(); i++) recomp::store_u16(rdram, at + 2 * static_cast<std::uint32_t>(i), colours[i]);
}

std::uint32_t write_image_setup(std::uint8_t* rdram, DataArea& area) {
    // Room for eight commands, of which the list uses seven; adding more than one means raising
    // this.
    const std::uint32_t at = area.take(8 * 8, 8);
    GameList(rdram, at)
        .pipe_sync()
        .other_mode_h(kCycleType, kOneCycle)
        .other_mode_h(kTextureFilter, kPointFilter)
        .other_mode_h(kTexturePerspective, 0)
        .other_mode_l(kRenderMode, kTranslucentSurface)
        .combine(kCombineTextureTimesPrimAlpha)
        .end_list();
    return at;
}

void write_element(std::uint8_t* rdram, std::uint32_t at, const ElementSpec& spec, std::uint32_t setup) {
    const game::ImageElement e(rdram, at);
    e.set_width(static_cast<std::uint16_t>(spec.width));
    e.set_height(static_cast<std::uint16_t>(spec.height));
    e.set_x(static_cast<std::uint16_t>(spec.x));
    e.set_y(static_cast<std::uint16_t>(spec.y));
    // The right and bottom edges lie one past the last pixel: x = 16 and width 32 give 48. The sum
    // is signed, so an element starting at x = -8 ends at 24.
    e.set_right(static_cast<std::uint16_t>(spec.x + static_cast<std::int32_t>(spec.width)));
    e.set_bottom(static_cast<std::uint16_t>(spec.y + static_cast<std::int32_t>(spec.height)));
    e.set_format(static_cast<std::uint8_t>(spec.format));
    e.set_texels(spec.texels);
    e.set_palette(spec.palette);
    e.set_setup_list(setup);
    e.set_alpha(spec.alpha);
    // The grid mark is set when either count exceeds one; width, height and the edges still
    // describe a single copy.
    const bool repeated = spec.columns > 1 || spec.rows > 1;
    e.set_flip(repeated ? kRepeatedImage : 0);
    e.set_columns(spec.columns);
    e.set_rows(spec.rows);
    e.set_sort_key(spec.sort_key);
    e.set_load_flags(static_cast<std::uint8_t>((spec.load_texels ? game::ImageElement::kLoadTexels : 0) |
                                               (spec.load_palette ? game::ImageElement::kLoadPalette : 0)));
    e.set_visible(spec.visible ? 1 : 0);
}

// Takes the record's space, then fills it through the fixed-address overload, so both forms write
// the same fields.
std::uint32_t write_element(std::uint8_t* rdram, DataArea& area, const ElementSpec& spec, std::uint32_t setup) {
    const std::uint32_t at = area.take(kImageElementBytes, 4);
    write_element(rdram, at, spec, setup);
    return at;
}

}  // namespace test::cartridge

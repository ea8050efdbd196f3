#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The cartridge's 2-D images: pictures drawn as colour indexes, stored as the colour-indexed texels
// the game's image drawer loads (4 or 8 bits a texel, with their palettes of 16-bit RGBA colours),
// and the image element records that name them.
namespace test::cartridge {

class DataArea;

// A picture of colour indexes, row by row; index 0 is clear in every palette of the cartridge.
class Raster {
public:
    Raster(std::uint32_t width, std::uint32_t height, std::uint8_t fill = 0);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return index_[y * width_ + x]; }
    // Pixels outside the picture are left out.
    void put(std::int32_t x, std::int32_t y, std::uint8_t index);
    void fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t index);
    // A frame of the given thickness along the sides named (top, bottom, left, right).
    void border(std::uint32_t thickness, std::uint8_t index, bool top = true, bool bottom = true, bool left = true,
                bool right = true);
    // Text in the cartridge's font, each stroke pixel scale x scale, from (x, y).
    void text(std::int32_t x, std::int32_t y, std::string_view text, std::uint32_t scale, std::uint8_t index);

    // The texels in the console's byte order: two indexes a byte (high nibble first), or one.
    std::vector<std::uint8_t> ci4() const;
    std::vector<std::uint8_t> ci8() const;

private:
    std::uint32_t width_, height_;
    std::vector<std::uint8_t> index_;
};

// Text with a shadow one pixel down and right: ink 1, shadow 2.
void shadowed_text(Raster& r, std::int32_t x, std::int32_t y, std::string_view text, std::uint32_t scale);
// A line of shadowed text in an image as wide as it needs (a multiple of 16), its height 16 (scale
// 1 or 2), the text `lead` pixels in.
Raster text_image(std::string_view text, std::uint32_t scale, std::uint32_t lead = 0);

// 16-bit RGBA (5-5-5-1) from 8-bit channels; alpha on.
constexpr std::uint16_t rgba16(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | 1);
}

// The texture formats of the image drawer (an element's format byte).
enum class ImageFormat : std::uint8_t { kIndexed4 = 30, kIndexed8 = 20 };

// Stores the raster's texels in the given format, or a palette's colours, into the area or at a
// fixed place; the address.
std::uint32_t store_texels(std::uint8_t* rdram, DataArea& area, const Raster& raster, ImageFormat format);
void store_texels_at(std::uint8_t* rdram, std::uint32_t at, const Raster& raster, ImageFormat format);
std::uint32_t store_palette(std::uint8_t* rdram, DataArea& area, std::span<const std::uint16_t> colours);
void store_palette_at(std::uint8_t* rdram, std::uint32_t at, std::span<const std::uint16_t> colours);

// The set-up list every 2-D image of the cartridge is drawn with: one cycle, point-sampled, no
// perspective, the texture's colour and alpha times the primitive alpha the drawer sets to the
// element's alpha, blended over the picture. The drawer's loads set the palette mode.
std::uint32_t write_image_setup(std::uint8_t* rdram, DataArea& area);

// What an image element record holds.
struct ElementSpec {
    std::uint32_t width, height;
    std::int32_t x, y;
    ImageFormat format;
    std::uint32_t texels, palette;
    std::uint8_t alpha = 255;
    std::uint8_t sort_key = 0;
    bool visible = true;
    bool load_palette = true;  // the element loads its palette (else it draws with the one loaded before)
    bool load_texels = true;   // the element loads its texels (else it draws the texture loaded before)
    // More than one: the image is repeated over a grid of columns x rows, width and height apart.
    std::uint8_t columns = 1, rows = 1;
};
// The record's bytes (44), at a fixed place or in the area; the address.
inline constexpr std::uint32_t kImageElementBytes = 44;
void write_element(std::uint8_t* rdram, std::uint32_t at, const ElementSpec& spec, std::uint32_t setup);
std::uint32_t write_element(std::uint8_t* rdram, DataArea& area, const ElementSpec& spec, std::uint32_t setup);

}  // namespace test::cartridge

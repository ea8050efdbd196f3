#pragma once

#include <cstdint>

#include "shared/gbi.hpp"

// The cartridge's own display lists, in the game code's display-list vocabulary (shared/gbi.hpp):
// written into a console image at the address they are read from, command word first, the way
// the game's drawing functions append them.
namespace test::cartridge {

// RDP other-mode fields and the values the cartridge sets them to.
using ModeField = game::gbi::OtherModeField;
using game::gbi::kAlphaCompare;
using game::gbi::kBilinearFilter;
using game::gbi::kCopyCycle;
using game::gbi::kCycleType;
using game::gbi::kDepthSource;
using game::gbi::kFillCycle;
using game::gbi::kOneCycle;
using game::gbi::kPointFilter;
using game::gbi::kRenderMode;
using game::gbi::kTextureFilter;
using game::gbi::kTextureLut;
using game::gbi::kTexturePerspective;

// Render modes (the low other-mode word): opaque and translucent surfaces without depth, and an
// opaque surface with depth test and update.
using game::gbi::kOpaqueDepthSurface;
using game::gbi::kOpaqueSurface;
using game::gbi::kTranslucentSurface;

// Geometry-mode bits of the microcode.
using game::gbi::kGeometryCullBack;
using game::gbi::kGeometryFog;
using game::gbi::kGeometryLighting;
using game::gbi::kGeometryShade;
using game::gbi::kGeometrySmooth;
using game::gbi::kGeometryZBuffer;

// Colour-combiner settings (the two words of the combine command): the shade colour, a texture's
// colour and alpha times the primitive alpha, and a texture times the shade colour.
using game::gbi::kCombineShade;
inline constexpr game::gbi::Command kCombineTextureTimesPrimAlpha{0xFCFF97FF, 0xFF2CFE7F},
                                    kCombineTextureTimesShade{0xFC121824, 0xFF33FFFF};

class GameList {
public:
    GameList(std::uint8_t* rdram, std::uint32_t address) : rdram_(rdram), start_(address), cursor_(address) {}

    std::uint32_t address() const { return start_; }
    std::uint32_t end() const { return cursor_; }

    GameList& command(std::uint32_t w0, std::uint32_t w1);

    // The RSP's commands.
    GameList& viewport(std::uint32_t viewport);  // a 16-byte scale and translation record
    GameList& matrix(std::uint32_t matrix, std::uint32_t params);
    GameList& pop_matrix();
    GameList& set_geometry(std::uint32_t bits);
    GameList& clear_geometry(std::uint32_t bits);
    GameList& texture(bool on, std::uint16_t scale_s = 0xFFFF, std::uint16_t scale_t = 0xFFFF);
    GameList& vertices(std::uint32_t vertices, std::uint32_t count, std::uint32_t first = 0);
    GameList& triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    GameList& call(std::uint32_t list);
    GameList& end_list();

    // The RDP's commands.
    GameList& pipe_sync();
    GameList& other_mode_h(ModeField field, std::uint32_t value);
    GameList& other_mode_l(ModeField field, std::uint32_t value);
    GameList& combine(const game::gbi::Command& setting);
    GameList& scissor(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom);
    GameList& prim_colour(std::uint32_t rgba);
    // A 16-bit RGBA texture of width x height texels at texels, loaded into tile 0 as one block.
    GameList& load_rgba16(std::uint32_t texels, std::uint32_t width, std::uint32_t height, bool wrap);
    // A texture rectangle over (left, top)-(right, bottom) in pixels, texel (s, t) at its corner and
    // the given steps per pixel in 5.10 fixed point.
    GameList& texture_rectangle(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom,
                                std::uint32_t s, std::uint32_t t, std::uint32_t step_s, std::uint32_t step_t);

private:
    std::uint8_t* rdram_;
    std::uint32_t start_;
    std::uint32_t cursor_;
};

// The physical address the RSP reads an RDRAM address at.
constexpr std::uint32_t physical(std::uint32_t address) { return address & 0x1FFFFFFF; }

// One microcode vertex (16 bytes): position, texture coordinates in 10.5, colour or normal.
void store_vertex(std::uint8_t* rdram, std::uint32_t at, std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t s,
                  std::int16_t t, std::uint32_t rgba);

}  // namespace test::cartridge

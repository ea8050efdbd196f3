// The render-mode selector: a complete set of rasteriser state commands written from one render
// mode record (pipeline, geometry, other modes, one of the 27 combiner settings, alpha compare and
// dither, the four colours and the fixed texture set-up). Reached through the draw callback an
// object behaviour installs; game-loop thread, inside the object display-list build.
//
// The record's table indexes are the behaviour's: an entry outside the game's memory reads as 0.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/gbi.hpp"

namespace gbi = game::gbi;
using game::RenderModeRecord;

namespace {
namespace render_mode {

// The combiner settings, by case.
constexpr std::uint32_t kCombiners[RenderModeRecord::kCombinerCases][2] = {
    {0xFCFFFFFF, 0xFFFDF6FB}, {0xFCFFFFFF, 0xFFFE793C}, {0xFC127E24, 0xFFFFF9FC}, {0xFC121824, 0xFF33FFFF},
    {0xFC127E24, 0xFFFFF3F9}, {0xFC127E24, 0xFFFFF9FC}, {0xFC121824, 0xFF33FFFF}, {0xFC127E24, 0xFFFFF3F9},
    {0xFC11FE23, 0xFFFFF7FB}, {0xFC119623, 0xFF2FFFFF}, {0xFC11FE23, 0xFFFFF3F9}, {0xFC11FE23, 0xFFFFF7FB},
    {0xFC119623, 0xFF2FFFFF}, {0xFC119623, 0xFF2FFFFF}, {0xFCFFFFFF, 0xFFFCF87C}, {0xFCFFFFFF, 0xFFFCF279},
    {0xFC50FEA1, 0x44FE793C}, {0xFC5098A1, 0x44327F3F}, {0xFC50FEA1, 0x44FE7339}, {0xFC147E28, 0x44FE793C},
    {0xFC147E28, 0x44FE7339}, {0xFC30FE61, 0x44FE793C}, {0xFC30B261, 0x44664924}, {0xFC26A04D, 0x11409249},
    {0xFC111422, 0xFF2BFFFF}, {0xFC309861, 0x5532FF7F}, {0xFC30FE61, 0x55FEF379},
};

constexpr std::uint32_t kAllGeometry = gbi::kGeometryZBuffer | gbi::kGeometryShade | gbi::kGeometrySmooth |
                                      gbi::kGeometryCullFront | gbi::kGeometryCullBack | gbi::kGeometryFog |
                                      gbi::kGeometryLighting | gbi::kGeometryTextureGen | gbi::kGeometryTextureGenLinear;
constexpr std::uint32_t kDepthAndLighting = gbi::kGeometryZBuffer | gbi::kGeometryLighting;

// A table entry the record's index names; an index that leaves the game's memory reads as 0
// (reported once).
bool entry_readable(std::uint32_t address, std::uint32_t size) {
    if (recomp::rdram_range_valid(address, size)) {
        return true;
    }
    game::objects::report_once("func_800226E4: a render mode record's table index leaves the game's memory; read as 0");
    return false;
}

std::uint32_t mode_value(std::uint8_t* rdram, std::uint32_t table, std::int32_t index) {
    const game::ModeValue entry = game::ModeValue::element(rdram, table, static_cast<std::uint32_t>(index));
    return entry_readable(entry.address(), game::ModeValue::kSize) ? entry.value() : 0;
}

// Four colour words packed as R, G, B, A bytes (the first only shifted: its high bits fall away).
std::uint32_t colour_word(const RenderModeRecord& r, bool blend) {
    const auto part = [&](std::uint32_t i) {
        return static_cast<std::uint32_t>(blend ? r.blend_colour(i) : r.primitive_colour(i));
    };
    return gbi::rgba(part(0), part(1), part(2), part(3));
}

// The geometry modes: a non-empty table adds depth and lighting, and each entry whose mask meets
// the record's flags its own bits; the table ends at the first entry without a mask.
std::uint32_t geometry_bits(std::uint8_t* rdram, const RenderModeRecord& r) {
    std::uint32_t bits = 0;
    for (std::uint32_t i = 0;; i++) {
        const game::GeometryModeEntry entry = game::GeometryModeEntry::element(rdram, game::kGeometryModeTable, i);
        if (entry.mask() == 0 || !recomp::rdram_range_valid(entry.address(), game::GeometryModeEntry::kSize)) {
            return bits;
        }
        if ((entry.mask() & r.geometry_flags()) != 0) {
            bits |= entry.bits();
        }
        bits |= kDepthAndLighting;
    }
}

}  // namespace render_mode
}  // namespace

// Writes the rasteriser state of render mode record a0 at the display-list cursor word a1.
void func_800226E4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [number, cursor] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const RenderModeRecord r = RenderModeRecord::element(
        rdram, game::kRenderModeRecords, static_cast<std::uint32_t>(static_cast<std::int16_t>(recomp::low_half(number))));
    const gbi::ListWriter list(rdram, cursor);
    list.append(gbi::kPipeSync);
    list.append(gbi::kCycleType.set(gbi::kOneCycle));
    list.append(gbi::kPipeline.set(render_mode::mode_value(rdram, game::kPipelineModes, r.pipeline())));
    list.append(gbi::kClearGeometryMode, render_mode::kAllGeometry);
    list.append(gbi::kSetGeometryMode, render_mode::geometry_bits(rdram, r));
    const game::OtherModeEntry other = game::OtherModeEntry::element(rdram, game::kOtherModeTable,
                                                                     static_cast<std::uint32_t>(r.other_mode()));
    const bool readable = render_mode::entry_readable(other.address(), game::OtherModeEntry::kSize);
    list.append(gbi::kRenderMode.set(readable ? other.words(0) | other.words(1) : 0));
    const auto combiner = static_cast<std::uint32_t>(r.combiner());
    if (combiner < RenderModeRecord::kCombinerCases) {
        list.append(render_mode::kCombiners[combiner][0], render_mode::kCombiners[combiner][1]);
    }
    list.append(gbi::kAlphaCompare.set(render_mode::mode_value(rdram, game::kAlphaCompareModes, r.alpha_compare())));
    list.append(gbi::kRgbDither.set(render_mode::mode_value(rdram, game::kRgbDitherModes, r.rgb_dither())));
    list.append(gbi::kAlphaDither.set(render_mode::mode_value(rdram, game::kAlphaDitherModes, r.alpha_dither())));
    list.append(gbi::kPrimColour, render_mode::colour_word(r, false));
    const std::uint32_t blend = render_mode::colour_word(r, true);
    list.append(gbi::kBlendColour, blend);
    list.append(gbi::kFogColour, blend);
    list.append(gbi::kEnvColour, blend);
    list.append(gbi::texture(true, gbi::kHalfScale, gbi::kHalfScale));
    list.append(gbi::kTexturePerspective.set(gbi::kPerspective));
    list.append(gbi::kTextureDetail.set(gbi::kDetailClamp));
    list.append(gbi::kTextureLod.set(gbi::kLodTile));
    list.append(gbi::kTextureLut.set(gbi::kNoLut));
    list.append(gbi::kTextureFilter.set(gbi::kBilinearFilter));
    list.append(gbi::kTextureConvert.set(gbi::kFilterOnly));
}

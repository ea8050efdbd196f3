// Recolouring of RGBA 5-5-5-1 palettes: colours to grey levels through the game's grey table, and
// the entry-by-entry blend of two palettes; and the object that shows its model in grey with them.
// Game thread only.
#include <cstdint>
#include <string>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"

namespace obj = game::objects;

namespace {
namespace palette_grey {

constexpr std::uint32_t kPaletteEntries = 256, kGreyedEntries = 112;
constexpr std::int32_t kGreyOffset = -6;
constexpr std::int32_t kTopLevel = 31;

struct Colour {
    std::int32_t r, g, b;
};
Colour split(std::uint16_t c) { return {c >> 11, (c >> 6) & 31, (c >> 1) & 31}; }

// Whether count u16 entries at the address lie in the console's memory (reported once if not).
bool palette_valid(std::uint32_t address, std::uint32_t count, const char* function) {
    if (recomp::console_memory_range_valid(address, 2ull * count)) {
        return true;
    }
    obj::report_once(std::string(function) + ": a palette lies outside the console's memory; left alone");
    return false;
}

}  // namespace palette_grey
}  // namespace

// Turns count colours of a0 into grey levels shifted by a3, mapped through the grey table into a1.
void func_8007E6B0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace palette_grey;
    const auto [source, destination, count, offset] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint16_t, std::int16_t>(rdram, ctx);
    if (!palette_valid(source, count, __func__) || !palette_valid(destination, count, __func__)) {
        return;
    }
    for (std::uint32_t i = 0; i < count; i++) {
        const Colour c = split(recomp::load_u16(rdram, source + 2 * i));
        std::int32_t level = static_cast<std::int16_t>((c.r + c.g + c.b) / 3 + offset);
        if (level < 0) level = 0;
        if (level > kTopLevel) level = kTopLevel;
        recomp::store_u16(rdram, destination + 2 * i,
                          recomp::load_u16(rdram, game::kGreyTable + 2 * static_cast<std::uint32_t>(level)));
    }
}

// Blends count entries of palettes a0 and a1 by t/256 (a3) into a2, alpha set.
void func_8007E7D0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace palette_grey;
    const auto [a, b, destination, t, count] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint16_t, std::uint16_t>(rdram, ctx);
    if (!palette_valid(a, count, __func__) || !palette_valid(b, count, __func__) ||
        !palette_valid(destination, count, __func__)) {
        return;
    }
    const std::int32_t factor = t;
    for (std::uint32_t i = 0; i < count; i++) {
        const Colour ca = split(recomp::load_u16(rdram, a + 2 * i));
        const Colour cb = split(recomp::load_u16(rdram, b + 2 * i));
        const std::int32_t red = ca.r + (((cb.r - ca.r) * factor) >> 8);
        const std::int32_t green = ca.g + (static_cast<std::int16_t>((cb.g - ca.g) * factor) >> 8);
        const std::int32_t blue = ca.b + (static_cast<std::int16_t>((cb.b - ca.b) * factor) >> 8);
        recomp::store_u16(rdram, destination + 2 * i,
                          static_cast<std::uint16_t>(red << 11 | green << 6 | blue << 1 | 1));
    }
}

// The grey object: shows its type's palette with the first 112 colours greyed and darkened.
void func_80077630(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace palette_grey;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto o = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    if (!o || o->state() > 1) {
        return;
    }
    const std::uint32_t palette = recomp::load_u32(rdram, game::kTypePalettes + 4u * o->type());
    if (!palette_valid(palette, kPaletteEntries, __func__)) {
        return;
    }
    if (o->state() == 0) {
        for (std::uint32_t i = 0; i < kPaletteEntries; i++) {
            const std::uint16_t c = recomp::load_u16(rdram, palette + 2 * i);
            game::kGreyWorkPalette.store(rdram, i, c);
            game::kGreyShownPalette.store(rdram, i, c);
        }
        recomp::call<void>(rdram, ctx, func_8007E6B0, game::kGreyWorkPalette.address, game::kGreyWorkPalette.address, kGreyedEntries,
                           kGreyOffset);
        o->set_texture_override(game::kGreyShownPalette);
        o->set_state(1);
    } else {
        recomp::call<void>(rdram, ctx, func_8007E7D0, game::kGreyWorkPalette.address, palette, game::kGreyShownPalette.address, 0u,
                           kGreyedEntries);
        o->set_state(2);
    }
}

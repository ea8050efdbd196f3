// The object display-list builder over any object, model and light data (flags, render modes,
// colours, scales, draw-entry links and frames, texture lists, frame tables, light kinds and the
// triangle effect list): it ends, and it writes nothing past the room its frame keeps for the
// objects, least of all the frame's cursor word or the other frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_rdram.hpp"
#include "objects/object_list.hpp"
#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"

namespace {

constexpr std::uint32_t kStackTop = 0x80180000;
constexpr std::uint32_t kCanary = 0xEEEEEEEE;
constexpr std::uint32_t kObjects = 4, kEntries = 24;
constexpr std::size_t kObjectBytes = 20, kEntryBytes = 12, kHeaderBytes = 8;

std::uint8_t* rdram() {
    static std::uint8_t* base = test::process_rdram();
    return base;
}

std::uint32_t word(const std::uint8_t* d) {
    return (std::uint32_t{d[0]} << 24) | (std::uint32_t{d[1]} << 16) | (std::uint32_t{d[2]} << 8) | d[3];
}
std::uint16_t half(const std::uint8_t* d) { return static_cast<std::uint16_t>((d[0] << 8) | d[1]); }

// A word of the input that names memory: kept when its top bit is set (anywhere, valid or not),
// else an address in a small area of planted data.
std::uint32_t pointer(const std::uint8_t* d) {
    const std::uint32_t w = word(d);
    return (w & 0x80000000u) != 0 ? w : 0x80300000u + (w & 0xFFFCu);
}

}  // namespace

// Input: light switches and kinds, the triangle effect count, then four objects of 20 bytes and
// up to 24 draw entries of 12 bytes; what remains plants bytes in the data area.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderBytes + kObjects * kObjectBytes) return 0;
    std::uint8_t* memory = rdram();
    const std::uint32_t records = zentorik::draw_distance::element_array_address();
    const std::uint32_t table = zentorik::draw_distance::first_table_address();
    for (std::uint32_t i = 0; i < 256; i++) recomp::store_u32(memory, table + 4 * i, records + game::DrawEntry::kSize * i);
    for (std::uint32_t s = 0; s < 256; s++) recomp::store_u16(memory, game::kGameObjects + game::GameObject::kSize * s, 0);

    for (std::uint32_t n = 0; n < 9; n++) {
        recomp::store_u8(memory, game::kLightOffFlags + n, (data[0] >> (n % 8)) & 1);
        game::GameLight::element(memory, game::kLightRecords, n).set_kind(static_cast<std::uint16_t>((data[1 + n % 4] >> (2 * (n / 4))) & 7));
        game::GameLight::element(memory, game::kLightRecords, n).set_brightness(255.0f);
    }
    recomp::store_s16(memory, game::kTriangleEffectCount, static_cast<std::int16_t>(half(data + 5)));
    for (std::uint32_t k = 0; k < 128; k++) recomp::store_u8(memory, game::kTriangleEffects + 5 * k, static_cast<std::uint8_t>(k * data[7]));
    game::PlayState(memory, game::kPlayState).set_pause(0);
    recomp::store_f32(memory, game::kDrawLimitDefault, 100000.0f);
    recomp::store_f32(memory, game::kDrawLimitFlagged, 100000.0f);
    game::CameraState(memory, game::kCameraState).set_target(2, 1.0f);

    for (std::uint32_t o = 0; o < kObjects; o++) {
        const std::uint8_t* d = data + kHeaderBytes + kObjectBytes * o;
        const game::GameObject object = game::GameObject::element(memory, game::kGameObjects, o);
        object.set_in_use(1);
        object.set_flags(word(d) & ~0x100u);
        object.set_render_mode(static_cast<std::int16_t>(d[4] % 40));
        object.set_default_render_mode(static_cast<std::int16_t>(d[5] % 4));
        for (std::uint32_t i = 0; i < 4; i++) object.set_colour(i, d[6 + (i & 1)]);
        for (std::uint32_t i = 0; i < 3; i++) object.set_scale(i, d[8] == 0 ? 0.0f : 1.0f + d[8] / 64.0f);
        object.set_pos(2, static_cast<float>(d[9]) * 4.0f);
        object.set_camera_distance(static_cast<float>(d[9]) * 4.0f);
        object.set_first_entry(d[10] == 0xFF ? game::GameObject::kNoEntries : d[10] % kEntries);
        object.set_model_number(half(d + 11));
        object.set_texture_override(d[13] & 1 ? pointer(d + 14) : 0);
        object.set_draw_hook(0);
        object.set_group(0);
        recomp::store_u32(memory, game::kModelFrameTables + 4 * (half(d + 11) & 0xFF), pointer(d + 16));
    }
    std::size_t at = kHeaderBytes + kObjects * kObjectBytes;
    for (std::uint32_t e = 0; e < kEntries; e++, at += kEntryBytes) {
        const game::DrawEntry entry(memory, records + game::DrawEntry::kSize * e);
        const bool given = at + kEntryBytes <= size;
        const std::uint8_t* d = data + at;
        // Most links end a chain, so that a walk that loops is one case among others.
        entry.set_sibling(given && (d[0] & 0xC0) == 0 ? d[0] % 32 : 0xFFFF);
        entry.set_first_child(given && (d[1] & 0xC0) == 0 ? d[1] % 32 : 0xFFFF);
        entry.set_attribute(given ? d[2] : 0);
        entry.set_display_list(given ? half(d + 3) : 0xFFFF);
        entry.set_tile_list(given && (d[5] & 1) ? pointer(d + 6) : 0);
        entry.set_tile_images(given ? 0x80310000u + (d[10] << 4) : 0);
        for (std::uint32_t i = 0; i < 3; i++) {
            entry.set_anim_rotation(i, given ? static_cast<float>(static_cast<std::int8_t>(d[11])) * 7.0f : 0.0f);
            entry.set_part_scale(i, 1.0f);
        }
    }
    if (at < size) recomp::copy_to_rdram(memory, 0x80300000, data + at, std::min<std::size_t>(size - at, 0x20000));

    const game::GfxFrame gfx = game::GfxFrame::element(memory, game::kGfxFrames, 0);
    const std::uint32_t limit = game::object_list::limit(gfx.cursor_address());
    for (std::uint32_t a = limit; a < gfx.address() + game::GfxFrame::kSize + 8; a += 4) {
        if (a != gfx.cursor_address()) recomp::store_u32(memory, a, kCanary);
    }
    // Start with little room left, so the bound is reached often.
    gfx.set_cursor(limit - 8 * (64 + data[4] * 4));
    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    recomp::call<void>(memory, &ctx, func_8001FA04, gfx.cursor_address(), 0u);

    fuzz::check(gfx.cursor() <= limit && gfx.cursor() % 8 == 0);
    for (std::uint32_t a = limit; a < gfx.address() + game::GfxFrame::kSize + 8; a += 4) {
        if (a != gfx.cursor_address()) fuzz::check(recomp::load_u32(memory, a) == kCanary);
    }
    fuzz::check(static_cast<std::uint32_t>(ctx.r[reg::sp]) == kStackTop);
    return 0;
}

// The heads-up display: up to five panels over the play screen each frame (the current
// character's hit points as icons, a counter, the lives, a picture of the camera's follow mode
// while its notice runs, and an extra counter), each a sprite layer whose grid the HUD fills from
// the game state before drawing it. The frame draw callback runs it on the game-loop thread.
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"

using game::HudPanel;

namespace {
namespace hud {

enum Panel : std::uint32_t { kHealth, kCounter, kLives, kCameraPicture, kExtra };
// The HUD switches (PlayState +0x44): all of panels 1 to 4, or one of them.
constexpr std::uint16_t kHideMain = 0x01, kHideHealth = 0x20, kHideCounter = 0x40, kHideLives = 0x80,
                        kHideCameraPicture = 0x100;
constexpr std::uint32_t kPanelSlots = 5, kExtraSlots = 40;
constexpr std::uint32_t kPanelListBytes = 672, kPanelListStride = 0x590, kExtraListBytes = 4032;
constexpr std::uint32_t kExtraRow = 7;
constexpr std::uint32_t kDebugAction = 13;
constexpr std::uint16_t kDebugSwitchBit = 0x08;
constexpr std::uint32_t kSecondPlayer = 2;
constexpr std::uint8_t kPaused = 1;
constexpr std::int32_t kShownMaximum = 250, kHealthUnlimited = 251, kPerIcon = 50, kPerTenth = 10;

HudPanel panel(std::uint8_t* rdram, Panel p) { return HudPanel::element(rdram, game::kHudPanels, p); }

std::uint32_t data_word(std::uint8_t* rdram, std::uint32_t address) { return recomp::load_u32(rdram, address); }

// The first tile of the list a game data word names; a word outside the game's memory gives tile
// 0 (reported once).
std::uint16_t first_tile(std::uint8_t* rdram, std::uint32_t word) {
    const std::uint32_t at = data_word(rdram, word);
    if (!recomp::rdram_range_valid(at, 2)) {
        game::objects::report_once("HUD: a tile list's word names a place outside the game's memory; tile 0 is used");
        return 0;
    }
    return recomp::load_u16(rdram, at);
}

std::uint16_t blank_tile(std::uint8_t* rdram) { return first_tile(rdram, game::kHudBlankList); }

void fill(std::uint8_t* rdram, RegisterContext* ctx, Panel p, std::uint32_t slots, std::uint16_t tile) {
    recomp::call<void>(rdram, ctx, func_80080F4C, panel(rdram, p).grid_address(), 0u, slots, std::uint32_t{tile});
}

void write_list(std::uint8_t* rdram, RegisterContext* ctx, Panel p, std::uint32_t list, std::uint32_t column,
                std::uint32_t row) {
    recomp::call<void>(rdram, ctx, func_80080FCC, panel(rdram, p).grid_address(), list, column, row);
}

void write_number(std::uint8_t* rdram, RegisterContext* ctx, Panel p, std::uint32_t column, std::uint32_t row,
                  std::uint16_t value) {
    recomp::call<void>(rdram, ctx, func_800810EC, panel(rdram, p).grid_address(), data_word(rdram, game::kHudDigitTiles),
                       column, row, std::uint32_t{value});
}

std::uint32_t frame_index(std::uint8_t* rdram) { return game::GameLoopContext(rdram, game::kGameLoopContext).frame_index() & 1; }

// Points the panel's layer at this frame's list buffer and draws it.
void draw(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t cursor, Panel p) {
    const std::uint32_t buffer = p == kExtra ? game::kHudExtraPanelLists + kExtraListBytes * frame_index(rdram)
                                             : game::kHudPanelLists + kPanelListStride * p +
                                                   kPanelListBytes * frame_index(rdram);
    panel(rdram, p).layer().set_list_buffer(buffer);
    recomp::call<void>(rdram, ctx, func_80080F10, cursor, panel(rdram, p).grid_address());
}

bool hidden(std::uint8_t* rdram, std::uint16_t bit) {
    return (game::PlayState(rdram, game::kPlayState).draw_skip() & bit) != 0;
}

// A counter with its mark right before its first digit.
void counter_panel(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t cursor, Panel p, std::uint16_t hide,
                   std::uint16_t value, std::uint32_t mark) {
    fill(rdram, ctx, p, kPanelSlots, blank_tile(rdram));
    if (hidden(rdram, hide)) {
        return;
    }
    write_number(rdram, ctx, p, 0, 0, value);
    const std::uint32_t column = value < 10 ? 3 : value < 100 ? 2 : 1;
    write_list(rdram, ctx, p, data_word(rdram, mark), column, 0);
    draw(rdram, ctx, cursor, p);
}

// A character's hold counter of an action (0 without an input record).
std::int32_t held(std::uint8_t* rdram, std::uint32_t character, std::uint32_t action) {
    const auto input = game::character_input(rdram, character);
    return input ? input->hold(action) : 0;
}

bool debug_switch(std::uint8_t* rdram) { return (game::kDebugSwitch.load(rdram) & kDebugSwitchBit) != 0; }

}  // namespace hud
}  // namespace

// The frame's HUD at cursor word a0: panels 1 to 4 (unless switched off), the test screen's
// counters while paused with the debug switch, and panel 5 while the second player holds its
// action with the debug switch.
void func_8007FD00(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const game::PlayState play(rdram, game::kPlayState);
    if (!hud::hidden(rdram, hud::kHideMain)) {
        recomp::call<void>(rdram, ctx, func_8007F958, cursor);
    }
    if (static_cast<std::int8_t>(play.pause()) == hud::kPaused && hud::held(rdram, play.current_character() & 3, hud::kDebugAction) != 0 &&
        hud::debug_switch(rdram)) {
        recomp::call<void>(rdram, ctx, func_80010F48, cursor);
    }
    if (hud::held(rdram, hud::kSecondPlayer, hud::kDebugAction) != 0 && hud::debug_switch(rdram)) {
        hud::fill(rdram, ctx, hud::kExtra, hud::kExtraSlots, hud::blank_tile(rdram));
        hud::write_number(rdram, ctx, hud::kExtra, 0, hud::kExtraRow, game::kHudCounter.load(rdram));
        hud::write_list(rdram, ctx, hud::kExtra, hud::data_word(rdram, game::kHudExtraList), 1, hud::kExtraRow);
        hud::draw(rdram, ctx, cursor, hud::kExtra);
    }
}

// Panels 1 to 4 at cursor word a0: hit points, the counter, the lives and the camera picture.
void func_8007F958(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const game::PlayState play(rdram, game::kPlayState);
    hud::fill(rdram, ctx, hud::kHealth, hud::kPanelSlots, hud::blank_tile(rdram));
    if (!hud::hidden(rdram, hud::kHideHealth)) {
        recomp::call<void>(rdram, ctx, func_8007FE6C);
        hud::draw(rdram, ctx, cursor, hud::kHealth);
    }
    hud::counter_panel(rdram, ctx, cursor, hud::kCounter, hud::kHideCounter, play.items(), game::kHudCounterMark);
    hud::counter_panel(rdram, ctx, cursor, hud::kLives, hud::kHideLives, play.lives(), game::kHudLivesMark);

    const std::int32_t notice = game::kCameraNoticeFrames.load(rdram);
    if (notice > 0) {
        game::kCameraNoticeFrames.store(rdram, notice - 1);
    }
    if (!hud::hidden(rdram, hud::kHideCameraPicture) && game::kCameraNoticeFrames.load(rdram) != 0) {
        hud::fill(rdram, ctx, hud::kCameraPicture, hud::kPanelSlots, hud::blank_tile(rdram));
        const bool second_mode = (game::CameraState(rdram, game::kCameraState).mode() & 1) != 0;
        hud::write_list(rdram, ctx, hud::kCameraPicture,
                        hud::data_word(rdram, game::kHudCameraPictures + (second_mode ? 4 : 0)), 0, 0);
        hud::draw(rdram, ctx, cursor, hud::kCameraPicture);
    }
}

// Fills panel 1's grid with the current character's hit points: a full icon for every 50 begun,
// the last one filled by the tenths of its 50.
void func_8007FE6C(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x28);
    const game::PlayState play(rdram, game::kPlayState);
    const std::uint16_t slot =
        game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character() & 3).object_slot();
    const auto object = game::objects::slot_object(rdram, slot, __func__);
    std::int32_t shown = 0;
    if (object) {
        shown = object->hit_points();
        if (shown < 0) {
            object->set_hit_points(zentorik::cheats::filter_health_store(rdram, object->hit_points_address(), 0));
            shown = 0;
        } else if (shown >= hud::kHealthUnlimited) {
            shown = hud::kShownMaximum;
        }
    }
    const std::uint32_t empty_list = game::kHudHealthIcons + 4 * 5;
    hud::fill(rdram, ctx, hud::kHealth, hud::kPanelSlots, hud::first_tile(rdram, empty_list));
    const std::int32_t icons = (shown + hud::kPerIcon - 1) / hud::kPerIcon;
    for (std::int32_t column = 0; column < icons; column++) {
        hud::write_list(rdram, ctx, hud::kHealth, hud::data_word(rdram, game::kHudHealthIcons),
                        static_cast<std::uint32_t>(column), 0);
    }
    const std::int32_t part = shown % hud::kPerIcon;
    if (part != 0) {
        const std::int32_t tenths = (part + hud::kPerTenth - 1) / hud::kPerTenth;
        hud::write_list(rdram, ctx, hud::kHealth, hud::data_word(rdram, empty_list - 4 * static_cast<std::uint32_t>(tenths)),
                        static_cast<std::uint32_t>(icons - 1), 0);
    }
}

// Returns the word at a0 (and writes it back unchanged).
void func_8007FE60(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    const std::uint32_t word = recomp::load_u32(rdram, address);
    recomp::store_u32(rdram, address, word);
    recomp::set_result(ctx, word);
}

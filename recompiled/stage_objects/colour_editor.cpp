// The colour-settings editor: while it lives, the third character's action buttons pick one of
// 23 settings (four colours of four components, seven small selectors) and raise or lower it;
// and two draw hooks of the same group. The behaviour runs on the game thread from the object
// manager, the draw hooks inside its display pass on the same thread.
#include <array>
#include <cstdint>

#include "objects/object_list.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stage_objects_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/gbi.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace colour_editor {

// One setting: its word (a byte offset into the settings record), its top value, its step and
// the value the editor starts it at.
struct Setting {
    std::uint32_t word;
    std::int32_t top, step, first;
};

constexpr std::array<Setting, 23> kSettings{{
    {0x44, 1, 1, 0},    {0x40, 26, 1, 0},    {0x54, 21, 1, 0},    {0x58, 63, 1, 27},  {0x48, 2, 1, 0},
    {0x4C, 4, 1, 4},    {0x50, 3, 1, 3},     {0x20, 255, 10, 0},  {0x24, 255, 10, 0}, {0x28, 255, 10, 0},
    {0x2C, 255, 10, 255}, {0x10, 255, 10, 0}, {0x14, 255, 10, 0}, {0x18, 255, 10, 0}, {0x1C, 255, 10, 255},
    {0x00, 255, 10, 0}, {0x04, 255, 10, 0},  {0x08, 255, 10, 0},  {0x0C, 255, 10, 255}, {0x30, 255, 10, 0},
    {0x34, 255, 10, 0}, {0x38, 255, 10, 0},  {0x3C, 255, 10, 255},
}};
constexpr std::int32_t kLastItem = static_cast<std::int32_t>(kSettings.size()) - 1;
constexpr std::uint32_t kEditingCharacter = 2;
constexpr std::uint8_t kCharacterAlpha = 50;
constexpr std::uint32_t kRenderMode = 0;
enum Action : std::uint32_t { kRaise = 0, kLower = 1, kNext = 2, kPrevious = 3 };
constexpr std::uint32_t kOpaqueRed = game::gbi::rgba(0xFF, 0x00, 0x00, 0xFF);

std::uint32_t setting_address(const Setting& s) { return game::kColourSettings + s.word; }

}  // namespace colour_editor
}  // namespace

// Colour-settings editor: makes the current character translucent, starts the settings and then
// edits them with the third character's buttons.
void func_8002A80C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace colour_editor;
    obj::run_behaviour(rdram, ctx, 0x18, __func__, [&](std::int32_t, const GameObject& o) {
        const game::ColourEditorWords w(rdram, o.address());
        if (o.state() == 0) {
            o.set_draw_hook(game::address_of::func_8002B028);
            const game::PlayState play(rdram, game::kPlayState);
            const auto character = game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character() & 3);
            if (const auto c = obj::slot_object(rdram, character.object_slot(), "func_8002A80C")) {
                c->set_colour(3, kCharacterAlpha);
            }
            for (const Setting& s : kSettings) recomp::store_s32(rdram, setting_address(s), s.first);
            w.set_selected(0);
            o.set_state(1);
            return;
        }
        if (o.state() != 1) {
            return;
        }
        const auto input = game::character_input(rdram, kEditingCharacter);
        if (!input) {
            return;
        }
        const auto pressed = [&](Action a) { return input->hold(a) == 1; };
        std::int32_t item = w.selected();
        if (pressed(kPrevious) && item > 0) item--;
        if (pressed(kNext) && item < kLastItem) item++;
        w.set_selected(item);
        const std::int32_t d = pressed(kRaise) ? 1 : pressed(kLower) ? -1 : 0;
        if (d == 0 || item < 0 || item > kLastItem) {
            return;
        }
        const Setting& s = kSettings[static_cast<std::size_t>(item)];
        std::int32_t v = recomp::load_s32(rdram, setting_address(s)) + d * s.step;
        if (v < 0) v = 0;
        if (v > s.top) v = s.top;
        recomp::store_s32(rdram, setting_address(s), v);
    });
}

// Draw hook of the editor: render mode 0 before the object's model.
void func_8002B028(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, cursor] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    (void)a0;
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, func_800226E4, colour_editor::kRenderMode, cursor);
}

// Draw hook of the placement data: an opaque red primitive colour before the object's model.
void func_8002B000(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, cursor] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    (void)a0;
    game::object_list::append(rdram, cursor, game::gbi::kPrimColour, colour_editor::kOpaqueRed);
}

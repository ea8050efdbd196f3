// The item gallery: eight pages of four cells showing the collected items, a cursor moved over
// the cells and across the pages, page arrows, a viewer that brings the chosen item forward to be
// turned with the stick while its description shows, and the fade out of the scene. Behaviour
// callbacks (a0 = slot) and their helpers (a0 = object address), game thread only.
#include <cstdint>
#include <optional>

#include "objects/draw_entries.hpp"
#include "objects/object_geometry.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

namespace obj = game::objects;
namespace so = game::stage_objects;
using game::GalleryItem;
using game::GalleryState;
using game::GameObject;

namespace {
namespace item_gallery {

constexpr std::uint32_t kBlockRom = 0x329DA0, kBlockBytes = 0x12D70;
constexpr std::uint32_t kGalleryBackdrop = 1;
constexpr std::uint16_t kFigureItem = 0, kPairedItem = 28;
// Group ids let whole sets of objects be freed at once: the item group on a page turn, and the
// item, arrow and frame groups on leaving. A paired item's companion must carry the item group
// too, or it would outlive its page.
constexpr std::int32_t kItemGroup = 300, kViewerGroup = 301, kPanelGroup = 302, kArrowGroup = 303, kFrameGroup = 304;
constexpr std::int32_t kPages = 8, kCells = 4, kGrowFrames = 20;
// A counter equal to 1 is taken as a fresh press, so a button kept down does not choose or back
// out again on later frames. The turn button is tested for non-zero instead, since it acts for as
// long as it is held.
constexpr std::uint32_t kTurn = 13, kBack = 14, kChoose = 15;  // hold counters
constexpr std::uint32_t kLeftSpin = 10, kRightSpin = 11;      // the arrows' counters of character 1
constexpr std::uint16_t kHighlight = 0x0451, kPlain = 0x0209;
constexpr std::uint32_t kHighlightStride = 32;
constexpr std::uint32_t kFirstFrameDisplayList = 342;
constexpr std::uint32_t kWords = game::GameObject::kVarsCount;

GalleryState state(std::uint8_t* rdram) { return GalleryState(rdram, game::kGalleryState); }
// Cells are numbered across, then down: row 1, column 0 is cell 2. Row and column each stay within
// 0 to 1, which gives 0 to 3.
std::int32_t cursor(const GalleryState& g) { return g.row() * 2 + g.column(); }

// The record of cell i of the current page (page and cell brought into the table).
game::GalleryRecord record(std::uint8_t* rdram, std::int32_t cell) {
    const GalleryState g = state(rdram);
    // The mask works as a modulo because kPages is a power of two. Page 3, cell 2 gives record 3 *
    // 4 + 2 = 14, and the last of the 32 records is 31.
    const auto page = static_cast<std::uint32_t>(g.page()) & (kPages - 1);
    return game::GalleryRecord::element(rdram, game::kGalleryRecords, page * kCells + (static_cast<std::uint32_t>(cell) & 3));
}

std::optional<game::PlayerInput> current_input(std::uint8_t* rdram) {
    return game::character_input(rdram, game::PlayState(rdram, game::kPlayState).current_character() & 3);
}

// The state is written last, once duration and kind are in place. The host then watches the same
// state field: kIdle ends the wait after the opening fade, kFinishedCovered the wait after the
// leaving one.
void start_fade(std::uint8_t* rdram, std::uint8_t kind) {
    const game::ScreenFade fade(rdram, game::kScreenFade);
    fade.set_duration(15);
    fade.set_kind(kind);
    fade.set_state(game::ScreenFade::kStartRequested);
}

// The host's item of cell i, or nothing for an empty cell or a slot outside the 256.
std::optional<GameObject> item(std::uint8_t* rdram, const game::GalleryHost& host, std::uint32_t i) {
    // build_cell stores kNoObject for a cell it leaves unfilled, so callers must expect an empty
    // result even for a valid cell index.
    const std::int32_t slot = host.items(i);
    if (slot < 0) {
        return std::nullopt;
    }
    return obj::slot_object(rdram, slot, "item gallery");
}
// The viewer and move_items reach the cells through the host slot that set_up stores in the shared
// gallery state. The slot is looked up afresh on each call, so a host that no longer resolves
// yields nothing.
std::optional<game::GalleryHost> host(std::uint8_t* rdram) {
    const auto o = obj::slot_object(rdram, state(rdram).host_slot(), "item gallery");
    if (!o) {
        return std::nullopt;
    }
    return game::GalleryHost(rdram, o->address());
}

// A type-28 item takes its companion along.
void copy_to_companion(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    // The companion is spawned at scale 0 with no behaviour of its own, so it shows and moves only
    // by copying the item. Code that changes a paired item's pose has to call this afterwards, as
    // growing, travelling and turning by the stick do.
    if (o.type() != kPairedItem) {
        return;
    }
    if (const auto companion = obj::slot_object(rdram, GalleryItem(rdram, o.address()).companion(), "item gallery")) {
        recomp::call<void>(rdram, ctx, func_800774FC, o.address(), companion->address());
    }
}

// Moves every item of the page one step of the viewer's interpolation.
void move_items(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t p, std::uint32_t q, std::int32_t n, std::int32_t m) {
    // p and q are word offsets of two position-and-scale poses in the item. Since n counts down to
    // 0, the items end on q: opening passes 2 and 6, closing swaps them. The rotation words are
    // not swapped; both directions run from words 10 to 12 towards words 13 to 15.
    const auto h = host(rdram);
    if (!h) {
        return;
    }
    recomp::Frame frame(ctx, 0x28);
    for (std::uint32_t i = 0; i < kCells; i++) {
        if (const auto o = item(rdram, *h, i)) {
            recomp::call<void>(rdram, ctx, func_8007734C, o->address(), p, q, 10u, 13u, static_cast<std::uint32_t>(n),
                               static_cast<std::uint32_t>(m));
            copy_to_companion(rdram, ctx, *o);
        }
    }
}

void set_up(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    so::load_set_piece_block(rdram, ctx, kBlockRom, kBlockBytes);
    recomp::call<void>(rdram, ctx, func_80089130, kGalleryBackdrop);
    const game::CameraState cam(rdram, game::kCameraState);
    cam.set_frozen(1);
    recomp::call<void>(rdram, ctx, func_80005F3C);
    const float eye[3] = {0.0f, 0.0f, 250.0f};
    // The eye sits at z 250 and looks at the origin, so larger distances lie towards negative z.
    // The arrows at z -900 are 1150 units in front of it.
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_eye(i, eye[i]);
        cam.set_target(i, 0.0f);
    }
    // The shared state has to be reset before the cells are built below, because record() takes
    // the page from it. Values left from an earlier visit would otherwise select another page's
    // items.
    const GalleryState g = state(rdram);
    g.set_host_slot(static_cast<std::int16_t>(slot));
    g.set_page(0);
    g.set_column(0);
    g.set_row(0);
    g.set_mode(GalleryState::kBrowsing);
    game::kLightOverride.store(rdram, 1);
    recomp::call<void>(rdram, ctx, func_8007BE04, o.address());
    recomp::call<void>(rdram, ctx, func_80022528, 4, 1, 0.0f, 0.0f, 0.0f, 255.0f, 255.0f, 255.0f);
    recomp::call<void>(rdram, ctx, func_80022528, 7, 1, 0.0f, 0.0f, 0.0f, 120.0f, 120.0f, 120.0f);
    game::GameLight::element(rdram, game::kLightRecords, 4).set_heading(45.0f);
    recomp::call<void>(rdram, ctx, func_800226B0);
    struct Arrow {
        float x, rx, ry;
    };
    // The two arrows run the same behaviour, which tells them apart by the sign of x alone. Moving
    // one across x = 0 would also change the page on which it is hidden.
    for (const Arrow a : {Arrow{-380.0f, 180.0f, 168.0f}, Arrow{380.0f, 0.0f, -12.0f}}) {
        const std::int32_t arrow = game::spawn_slot(rdram, ctx, game::kinds::kGallery, game::types::kGalleryArrow, {a.x, 0.0f, -900.0f, a.rx, a.ry});
        if (const auto ao = arrow != GameObject::kNoObject ? obj::slot_object(rdram, arrow, "func_8007CE34") : std::nullopt) {
            ao->set_group(kArrowGroup);
            game::set_behaviour(rdram, ctx, arrow, game::address_of::func_8007BC44);
        }
    }
    // The host repaints the highlights only from its state 2 on, so they are painted here to be
    // right during the fade-in as well.
    recomp::call<void>(rdram, ctx, func_8007CCFC);
    for (std::uint32_t i = 0; i < kCells; i++) {
        const auto at = [&](std::uint32_t k) {
            // Each cell has three 16-bit coordinates in the table, 6 bytes in all. The y of cell 2
            // is at offset 2 * (3 * 2 + 1) = 14.
            return recomp::s32_to_f32(recomp::load_s16(rdram, game::kGalleryFrameCells + 2 * (3 * i + k)));
        };
        const std::int32_t frame_slot = game::spawn_slot(rdram, ctx, game::kinds::kGallery, game::types::kGalleryFrame, {at(0), at(1), at(2)});
        if (const auto f = frame_slot != GameObject::kNoObject ? obj::slot_object(rdram, frame_slot, "func_8007CE34") : std::nullopt) {
            if (const auto part = obj::object_entry(rdram, *f, 0)) {
                // Each frame gets its own display list, 342 to 345 for cells 0 to 3.
                part->set_display_list(static_cast<std::uint16_t>(kFirstFrameDisplayList + i));
            }
            f->set_group(kFrameGroup);
        }
    }
    const game::ScreenFade fade(rdram, game::kScreenFade);
    fade.set_colour(1);
    start_fade(rdram, 1);
}

void leave(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) {
    // The viewer and panel groups are not listed because the viewer frees its panel and then
    // itself while closing.
    for (const std::int32_t group : {kItemGroup, kArrowGroup, kFrameGroup}) {
        so::free_group(rdram, ctx, group);
    }
    // The host's own slot is given up here. What follows touches global records only, and nothing
    // after this may use the host object.
    game::free_object(rdram, ctx, slot);
    const game::MessageWindow window(rdram, game::kMessageWindow);
    // The viewer moved this window and zeroed its marker and speed for the descriptions. These
    // values replace that setup for the scenes that follow, with the speed taken from the play
    // state.
    window.set_y(183);
    window.set_x(75);
    window.set_marker_period(5);
    window.set_marker_frames(4);
    window.set_marker_glyph(11);
    window.set_blit_mode(1);
    window.set_default_speed(game::PlayState(rdram, game::kPlayState).reveal_speed());
    game::CameraState(rdram, game::kCameraState).set_frozen(0);
    recomp::call<void>(rdram, ctx, func_80005F80);
    game::kLightOverride.store(rdram, 0);
    game::kPauseScreenState.store(rdram, 0);
    game::kPauseMode.store(rdram, 1);
    // Ids 4 and 7 are the ones set_up passed to func_80022528, so a change to the ids there has to
    // be made here too.
    recomp::call<void>(rdram, ctx, func_8002263C, 4);
    recomp::call<void>(rdram, ctx, func_8002263C, 7);
    recomp::call<void>(rdram, ctx, func_8002267C);
}

// The pose the item is given when its cell is built: home, display scale and rotation.
void build_cell(std::uint8_t* rdram, RegisterContext* ctx, const game::GalleryHost& h, std::uint32_t i) {
    const game::GalleryRecord r = record(rdram, static_cast<std::int32_t>(i));
    // The cell is marked empty before anything can fail. After a page turn the old slot number is
    // still stored here although its item has been freed, and an early return must not leave it
    // behind.
    h.set_items(i, GameObject::kNoObject);
    // A non-zero result leaves the cell empty: it keeps its frame, but the cursor finds nothing
    // there to choose.
    if (recomp::call<std::int32_t>(rdram, ctx, func_80076FA0, static_cast<std::uint32_t>(r.item())) != 0) {
        return;
    }
    const auto cell = [&](std::uint32_t k) { return recomp::s32_to_f32(recomp::load_s16(rdram, game::kGalleryCells + 2 * (3 * i + k))); };
    const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kGallery, r.item(), {cell(0), cell(1), cell(2)}, game::ShadowChild::kWithout);
    h.set_items(i, slot);
    const auto o = slot != GameObject::kNoObject ? obj::slot_object(rdram, slot, "func_8007BE04") : std::nullopt;
    if (!o) {
        return;
    }
    const GalleryItem w(rdram, o->address());
    if (r.item() == kFigureItem) {
        o->set_texture_override(game::kGalleryFigurePalette);
        if (const auto e = obj::object_entry(rdram, *o, 2)) {
            e->set_tile_list(game::kFigureTileList);
            e->set_tile_images(game::kFigureTileImages);
        }
        // The two entries get mirrored angles, since 320 degrees is the same as -40.
        if (const auto e = obj::object_entry(rdram, *o, 3)) e->set_anim_rotation(2, 40.0f);
        if (const auto e = obj::object_entry(rdram, *o, 4)) e->set_anim_rotation(2, 320.0f);
        recomp::call<void>(rdram, ctx, func_8002443C, slot, 1, 0.0f, -20.0f, 0.0f);
    }
    if (r.item() == kPairedItem) {
        const std::int32_t companion = game::spawn_slot(rdram, ctx, game::kinds::kGallery, game::types::kCompanionItem, {o->pos(0), o->pos(1), o->pos(2)}, game::ShadowChild::kWithout);
        w.set_companion(companion);
        if (const auto c = companion != GameObject::kNoObject ? obj::slot_object(rdram, companion, "func_8007BE04") : std::nullopt) {
            // Sharing the item group means a page turn frees the companion together with its item.
            // Scale 0 and no behaviour keep it out of sight until the first copy_to_companion.
            c->set_group(kItemGroup);
            game::set_scale(rdram, ctx, companion, 0.0f);
            game::set_behaviour(rdram, ctx, companion, 0);
        }
    }
    o->set_group(kItemGroup);
    game::set_behaviour(rdram, ctx, slot, game::address_of::func_8007BB80);
    recomp::call<void>(rdram, ctx, func_8002443C, slot, 0, 0.0f, 0.0f, 0.0f);
    // The item starts at nothing and func_8007BB80 grows it, so the real size is kept apart in
    // display_scale and the countdown must start at kGrowFrames for the growth to begin near zero.
    game::set_scale(rdram, ctx, slot, 0.0f);
    w.set_grow_countdown(kGrowFrames);
    w.set_display_scale(r.display_scale());
    for (std::uint32_t k = 0; k < 3; k++) {
        w.set_move_to(k, 0.0f);
        w.set_home(k, o->pos(k));
        // The record's angle is stored three times: as the current rotation, as the start of the
        // next move, and as the home rotation. The viewer later overwrites the start value but
        // reads the home value, which is how an item finds its way back to this pose.
        const float angle = recomp::s32_to_f32(r.rotation(k));
        o->set_rotation(k, angle);
        w.set_start_rotation(k, angle);
        w.set_home_rotation(k, angle);
    }
}

void choose(std::uint8_t* rdram, RegisterContext* ctx, const game::GalleryHost& h) {
    const GalleryState g = state(rdram);
    const std::int32_t index = cursor(g);
    // An empty cell ends the choice here, before any sound is played or object spawned.
    if (index < 0 || index >= kCells || !item(rdram, h, static_cast<std::uint32_t>(index))) {
        return;
    }
    game::play_sound(rdram, ctx, game::kCameraFartherSound.load(rdram), 0);
    game::play_sound(rdram, ctx, record(rdram, index).sound(), 2);
    const std::int32_t viewer = game::spawn_slot(rdram, ctx, game::kinds::kGallery, game::types::kGalleryViewer, {0.0f, 60.0f, 0.0f});
    const auto v = viewer != GameObject::kNoObject ? obj::slot_object(rdram, viewer, "func_8007C9A4") : std::nullopt;
    if (!v) {
        return;  // no viewer: the gallery stays in browsing rather than waiting for one
    }
    game::set_behaviour(rdram, ctx, viewer, game::address_of::func_8007C1BC);
    v->set_group(kViewerGroup);
    // The mode changes only once the viewer exists, since in kShowing the host handles neither the
    // cursor nor the back button. From then on it is the viewer that has to return the mode to
    // kBrowsing.
    g.set_mode(GalleryState::kShowing);
    const std::int32_t panel = game::spawn_slot(rdram, ctx, game::kinds::kGallery, game::types::kGalleryPanel, {0.0f, 200.0f, -10.7f});
    if (const auto p = panel != GameObject::kNoObject ? obj::slot_object(rdram, panel, "func_8007C9A4") : std::nullopt) {
        p->set_group(kPanelGroup);
        p->set_colour(3, 200);
    }
    // The viewer needs the panel's slot because it frees the panel when the player backs out.
    game::GalleryViewer(rdram, v->address()).set_panel(panel);
}

// The turn of a rotation by a stick value (none within -9 to 9), wrapped.
float turned(std::uint8_t* rdram, RegisterContext* ctx, float angle, std::int16_t stick, std::uint32_t factor) {
    // The dead zone is not subtracted: 9 gives no turn, while 10 gives the full ten times the
    // factor. The product is formed in double precision and narrowed once, just before the wrap.
    const double step = (stick >= -9 && stick <= 9) ? 0.0 : stick * recomp::load_f64(rdram, factor);
    return game::wrap_angle(rdram, ctx, recomp::f64_to_f32(angle + step));
}

}  // namespace item_gallery
}  // namespace

// The gallery host: sets the scene up, waits for the fade-in, then browses until the leave fade.
void func_8007CE34(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_gallery;
    // State 0 builds the scene, state 1 ignores input until the fade is idle, and state 2 stays
    // for the rest of the visit. Within state 2 the shared mode decides who is in charge: the host
    // when browsing, the viewer when showing, the fade when leaving.
    obj::run_behaviour(rdram, ctx, 0x40, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const game::ScreenFade fade(rdram, game::kScreenFade);
        const GalleryState g = state(rdram);
        switch (o.state()) {
            case 0:
                set_up(rdram, ctx, slot, o);
                o.set_state(1);
                break;
            case 1:
                if (fade.state() == game::ScreenFade::kIdle) {
                    o.set_state(2);
                }
                break;
            case 2:
                recomp::call<void>(rdram, ctx, func_8007CCFC);
                // The delay holds back all input, including the back button. After a page turn it
                // is 20, so the next 20 calls only count down and the 21st reads input, by which
                // time the new items have had their 20 frames to grow.
                if (g.input_delay() != 0) {
                    g.set_input_delay(static_cast<std::int16_t>(g.input_delay() - 1));
                    break;
                }
                if (g.mode() == GalleryState::kBrowsing) {
                    // Backing out is tested before the cursor code, so a press of back wins over a
                    // choice or a movement on the same frame.
                    if (const auto in = current_input(rdram); in && in->hold(kBack) == 1) {
                        g.set_mode(GalleryState::kLeaving);
                        start_fade(rdram, 2);
                        game::play_sound(rdram, ctx, 173, 0);
                    } else {
                        recomp::call<void>(rdram, ctx, func_8007C9A4, o.address());
                    }
                } else if (g.mode() == GalleryState::kLeaving && fade.state() == game::ScreenFade::kFinishedCovered) {
                    // Teardown waits for the finished fade, so the objects disappear and the
                    // camera is released behind a covered screen.
                    leave(rdram, ctx, slot);
                }
                break;
            default:
                break;
        }
    });
}

// Builds the four cells of the current page (a0 = host address).
void func_8007BE04(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_gallery;
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    const game::GalleryHost h(rdram, o->address());
    // The previous page's items are not freed here; the caller does that first, because build_cell
    // overwrites the slots that refer to them. The page in the shared state must already be the
    // new one.
    for (std::uint32_t i = 0; i < kCells; i++) {
        build_cell(rdram, ctx, h, i);
    }
}

// The cursor over the cells and across the pages, and the choice of an item (a0 = host address).
void func_8007C9A4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_gallery;
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    const game::GalleryHost h(rdram, o->address());
    const GalleryState g = state(rdram);
    const auto in = current_input(rdram);
    if (!in) {
        return;
    }
    // The old position is kept so that the sound and the page rebuild depend on a real change, not
    // on the stick merely being pushed.
    const std::int32_t old_cursor = cursor(g), old_page = g.page();
    std::int32_t column = g.column(), row = g.row(), page = g.page();
    const std::int16_t x = in->stick_x(), y = in->stick_y();
    // The counters are read as signed 16-bit values so that the opposite direction shows as a
    // negative count and can be compared with -26.
    const auto x_held = static_cast<std::int16_t>(in->x_counter()), y_held = static_cast<std::int16_t>(in->y_counter());
    // A step is taken when the stick crosses the threshold, and again on each frame with the
    // counter at 26 or more. Going from 30 to 60 moves once; staying at 60 does nothing more until
    // the counter gets there.
    if ((x >= 51 && in->prev_stick_x() <= 50) || x_held >= 26) column++;
    if ((x <= -51 && in->prev_stick_x() >= -50) || x_held <= -26) column--;
    // Rows are set rather than stepped, so up and down stop at the edge and never turn a page.
    if ((y >= 51 && in->prev_stick_y() <= 50) || y_held >= 26) row = 0;
    if ((y <= -51 && in->prev_stick_y() >= -50) || y_held <= -26) row = 1;
    // Stepping past the right column of page 3 lands on the left column of page 4. On page 7 the
    // column is put back to 1, and the mirrored rule holds at page 0.
    if (column >= 2) {
        if (page == kPages - 1) {
            column = 1;
        } else {
            page++;
            column = 0;
        }
    } else if (column < 0) {
        if (page == 0) {
            column = 0;
        } else {
            page--;
            column = 1;
        }
    }
    g.set_column(static_cast<std::int8_t>(column));
    g.set_row(static_cast<std::int8_t>(row));
    // The comparison comes after the clamping, so pushing against the first or last page is
    // silent.
    if (cursor(g) != old_cursor || page != old_page) {
        game::play_sound(rdram, ctx, 38, 0);
    }
    // Order matters: the new page is stored and the old items freed before the cells are rebuilt.
    // The return drops a choose press made on the same frame, when the new items are still at
    // scale 0.
    if (page != old_page) {
        g.set_input_delay(20);
        g.set_page(static_cast<std::int16_t>(page));
        so::free_group(rdram, ctx, kItemGroup);
        recomp::call<void>(rdram, ctx, func_8007BE04, o->address());
        return;
    }
    if (in->hold(kChoose) == 1) {
        choose(rdram, ctx, h);
    }
}

// Colours the four cells' highlights: the cell under the cursor bright, the others plain.
void func_8007CCFC(std::uint8_t* rdram, RegisterContext*) {
    using namespace item_gallery;
    const std::int32_t under = cursor(state(rdram));
    for (std::int32_t i = 0; i < kCells; i++) {
        // The 16-bit values lie 32 bytes apart, so cell 3 is written at offset 96. All four are
        // rewritten on each call, which makes it unnecessary to remember the cell last lit.
        recomp::store_u16(rdram, game::kGalleryHighlights + kHighlightStride * static_cast<std::uint32_t>(i),
                          i == under ? kHighlight : kPlain);
    }
}

// An item growing into its cell over 20 frames.
void func_8007BB80(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_gallery;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const GalleryItem w(rdram, o.address());
        // Counting down before scaling makes the first frame show 1/20 of the size and the last
        // exactly 20/20. With a display scale of 1.5 the first frame gives 0.075.
        w.set_grow_countdown(w.grow_countdown() - 1);
        const std::int32_t c = w.grow_countdown();
        game::set_scale(rdram, ctx, slot, recomp::s32_to_f32(kGrowFrames - c) * w.display_scale() / 20.0f);
        // Growth ends by removing this behaviour, which leaves the scale free for the viewer to
        // change later.
        if (c == 0) {
            game::set_behaviour(rdram, ctx, slot, 0);
        }
        // This also runs on the last frame, so the companion reaches full size along with its
        // item.
        copy_to_companion(rdram, ctx, o);
    });
}

// The viewer: brings the chosen item forward, lets it be turned while its description shows,
// and sends everything back when the player backs out.
void func_8007C1BC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_gallery;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto o = obj::slot_object(rdram, slot, __func__);
    const auto h = host(rdram);
    if (!o || !h) {
        return;
    }
    const GalleryState g = state(rdram);
    // The chosen cell is not stored but read from the cursor on each frame. That holds because the
    // cursor code does not run in kShowing, and the input delay keeps it still while the viewer
    // closes.
    const std::int32_t chosen = cursor(g);
    const game::GalleryRecord r = record(rdram, chosen);
    if (const auto part = obj::object_entry(rdram, *o, 0)) {
        // The picture table holds 4-byte addresses and the parameter table 16-byte entries, so the
        // two indices of the record are scaled differently.
        part->set_tile_list(recomp::load_u32(rdram, game::kGalleryPictures + 4u * r.picture()));
        part->set_tile_images(game::kGalleryPictureParams + 16u * r.picture_params());
    }
    const game::GalleryViewer v(rdram, o->address());
    const game::MessageWindow window(rdram, game::kMessageWindow);
    switch (o->state()) {
        case 0:
            o->set_texture_override(game::kSceneExtraData);
            v.set_countdown(20);
            // The spawned size is saved before state 1 starts writing the scale, since both the
            // growth and the shrinking are computed from it.
            v.set_full_scale(o->scale(0));
            for (std::uint32_t i = 0; i < kCells; i++) {
                const auto it = item(rdram, *h, i);
                if (!it) continue;
                const GalleryItem w(rdram, it->address());
                if (static_cast<std::int32_t>(i) == chosen) {
                    w.set_move_to(1, 0.0f);
                    w.set_shown_scale(w.display_scale());
                } else {
                    // The other items stay at their home positions and only shrink to half their
                    // display scale while one is being shown.
                    for (std::uint32_t k = 0; k < 3; k++) w.set_move_to(k, w.home(k));
                    w.set_shown_scale(w.display_scale() / 2.0f);
                }
                for (std::uint32_t k = 0; k < 3; k++) w.set_start_rotation(k, w.home_rotation(k));
            }
            o->set_state(1);
            break;
        case 1:
            // 36 degrees on each of the 20 frames adds up to 720, two whole turns, so the picture
            // comes to rest at the angle it started from.
            o->set_rotation(2, o->rotation(2) + 36.0f);
            game::set_scale(rdram, ctx, slot, recomp::f64_to_f32(v.full_scale() - (v.countdown() - 1) * game::kViewerScaleStep.load(rdram)));
            // The count passed runs from 19 down to 0 of 20, so the last step lands exactly on the
            // target pose. It is one less than the stored countdown, as in the scale above.
            move_items(rdram, ctx, 2, 6, v.countdown() - 1, 20);
            v.set_countdown(v.countdown() - 1);
            // The text starts only once the items have arrived. The window's layout and text are
            // set before its state asks for the page.
            if (v.countdown() == 0) {
                window.set_marker_glyph(0);
                window.set_marker_frames(0);
                window.set_marker_period(0);
                window.set_default_speed(0);
                window.set_y(176);
                window.set_x(32);
                window.set_text(recomp::load_u32(rdram, game::kGalleryTexts + 4u * r.text_index()));
                window.set_state(game::MessageWindow::kPageRequested);
                o->set_state(2);
            }
            break;
        case 2: {
            if (const auto it = chosen >= 0 && chosen < kCells ? item(rdram, *h, static_cast<std::uint32_t>(chosen)) : std::nullopt) {
                // The turn is applied before the back button is looked at, so the rotation saved
                // below on closing includes this frame's movement.
                recomp::call<void>(rdram, ctx, func_8007C7C8, it->address());
            }
            if (const auto in = current_input(rdram); in && in->hold(kBack) == 1) {
                game::play_sound(rdram, ctx, game::kCameraCloserSound.load(rdram), 0);
                // The mode goes back to browsing at once, while the viewer still needs 10 frames
                // to close. The delay matches that countdown and keeps the host from reading input
                // in the meantime; change both together.
                g.set_input_delay(10);
                g.set_mode(GalleryState::kBrowsing);
                v.set_countdown(10);
                game::free_object(rdram, ctx, v.panel());
                window.set_state(game::MessageWindow::kClosed);
                for (std::uint32_t i = 0; i < kCells; i++) {
                    if (const auto it = item(rdram, *h, i)) {
                        const GalleryItem w(rdram, it->address());
                        // The way back starts from the rotation the player has left the item in.
                        // Without this it would jump to the old start rotation on the first
                        // closing frame.
                        for (std::uint32_t k = 0; k < 3; k++) w.set_start_rotation(k, it->rotation(k));
                    }
                }
                o->set_state(3);
            }
            break;
        }
        case 3:
            game::set_scale(rdram, ctx, slot, recomp::s32_to_f32(v.countdown() - 1) * v.full_scale() / 10.0f);
            // The two poses are swapped compared with opening, so the items return home in 10
            // frames, half the time. The viewer shrinks by the same count and frees itself when it
            // reaches zero.
            move_items(rdram, ctx, 6, 2, v.countdown() - 1, 10);
            v.set_countdown(v.countdown() - 1);
            if (v.countdown() == 0) {
                game::free_object(rdram, ctx, slot);
            }
            break;
        default:
            break;
    }
}

// Interpolates an object between the pose in words Q (position and scale) and Rq (rotation) and
// the pose in words P and Rp, by n/m (a0 = object address).
void func_8007734C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_gallery;
    const auto [address, p, q, rp, rq, n, m] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint16_t, std::uint16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    // A pose takes four words, three for the position and one for the scale, and a rotation takes
    // three. Offsets reaching past the object's words are reported and the pose stays unchanged.
    if (p + 4 > kWords || q + 4 > kWords || rp + 3 > kWords || rq + 3 > kWords) {
        obj::report_once("func_8007734C: a pose word past the object's behaviour words; pose left");
        return;
    }
    const auto word = [&](std::uint32_t k) { return recomp::bits_float(o->vars(k)); };
    // m must not be zero; the viewer passes 20 or 10. The fraction is the share of pose P that
    // remains: with n = 19 and m = 20, a value going from 10 in P to 0 in Q becomes 9.5, and n = 0
    // gives Q.
    const float t = recomp::u32_to_f32(n) / recomp::u32_to_f32(m);
    for (std::uint32_t j = 0; j < 4; j++) {
        const float v = word(q + j) + (word(p + j) - word(q + j)) * t;
        if (j < 3) {
            o->set_pos(j, v);
        } else {
            // The fourth word is a single scale applied to all three axes, so an uneven scale
            // cannot be carried by a pose.
            for (std::uint32_t k = 0; k < 3; k++) o->set_scale(k, v);
        }
    }
    for (std::uint32_t j = 0; j < 3; j++) {
        // Angles go through heading_difference and wrap_angle instead of the plain subtraction
        // used for positions, because the numeric gap between two angles need not be the turn
        // between them.
        const float d = game::heading_difference(rdram, ctx, word(rq + j), word(rp + j));
        o->set_rotation(j, game::wrap_angle(rdram, ctx, word(rq + j) + d * t));
    }
}

// Copies the position, scale and rotation of the object at a0 to the object at a1.
void func_800774FC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [from, to] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const auto a = obj::object_at(rdram, from, __func__);
    const auto b = obj::object_at(rdram, to, __func__);
    // Nothing is copied unless both objects resolve. Flags, group and behaviour are left alone, so
    // the target keeps its own.
    if (!a || !b) {
        return;
    }
    for (std::uint32_t k = 0; k < 3; k++) {
        b->set_pos(k, a->pos(k));
        b->set_scale(k, a->scale(k));
        b->set_rotation(k, a->rotation(k));
    }
}

// Turns the shown item with the stick: yaw (or roll while the turn button is held) and pitch.
void func_8007C7C8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_gallery;
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    if (const auto in = current_input(rdram)) {
        // The stick's x axis drives one of two rotations, axis 1 normally and axis 2 while the
        // button is held, never both in one frame. The y axis turns axis 0 in either case.
        if (in->hold(kTurn) == 0) {
            o->set_rotation(1, turned(rdram, ctx, o->rotation(1), in->stick_x(), game::kTurnYawFactor));
        } else {
            o->set_rotation(2, turned(rdram, ctx, o->rotation(2), in->stick_x(), game::kTurnRollFactor));
        }
        o->set_rotation(0, turned(rdram, ctx, o->rotation(0), in->stick_y(), game::kTurnPitchFactor));
    }
    copy_to_companion(rdram, ctx, *o);
}

// A page arrow: hidden at the end of the pages, bobbing, and spun by character 1's buttons.
void func_8007BC44(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_gallery;
    obj::run_behaviour(rdram, ctx, 0x28, __func__, [&](std::int32_t, const game::GameObject& o) {
        const std::int16_t page = state(rdram).page();
        const bool left = o.pos(0) < 0.0f;
        // Visibility is worked out again on each frame from the page, so the arrows need no notice
        // of a page turn. The flag is both set and cleared here, and a hidden arrow still bobs and
        // spins.
        const bool hidden = left ? page == 0 : page == kPages - 1;
        o.set_flags(hidden ? o.flags() | obj::kHidden : o.flags() & ~obj::kHidden);
        const game::GalleryArrow w(rdram, o.address());
        switch (o.state()) {
            case 0:
                // The resting height is saved once, before the first bob. Each later height is
                // this base plus 4 times the sine, so the arrow stays within 4 units of it and
                // errors do not build up.
                w.set_base_y(o.pos(1));
                w.set_phase(0);
                o.set_state(1);
                break;
            case 1: {
                w.set_phase(recomp::trunc_to_s32(game::wrap_angle(rdram, ctx, recomp::s32_to_f32(w.phase() + 10))));
                const double k = game::kArrowBobPi.load(rdram);
                const float s = game::sine(rdram, ctx,
                                           recomp::f64_to_f32(w.phase() * k / game::kArrowBobHalfTurn.load(rdram)));
                o.set_pos(1, w.base_y() + 4.0f * s);
                break;
            }
            default:
                break;
        }
        // This reads character 1 whichever character is current, unlike current_input, which the
        // cursor and the viewer use.
        const auto second = game::character_input(rdram, 1);
        if (!second) {
            return;
        }
        const auto spin_left = static_cast<std::int16_t>(second->hold(kLeftSpin));
        const auto spin_right = static_cast<std::int16_t>(second->hold(kRightSpin));
        // A press turns the arrow one step at count 1, nothing happens from 2 to 20, and from 21
        // on it turns every frame. The other direction has the same limits, written as >= 21.
        if (spin_left == 1 || spin_left > 20) {
            o.set_rotation(1, recomp::f64_to_f32(o.rotation(1) + game::kArrowSpinRight.load(rdram)));
        }
        if (spin_right == 1 || spin_right >= 21) {
            o.set_rotation(1, recomp::f64_to_f32(o.rotation(1) - game::kArrowSpinLeft.load(rdram)));
        }
    });
}

// The slow spin of the page's items that are not under the cursor (a0 = host address).
void func_8007CD64(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_gallery;
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    const std::int32_t under = cursor(state(rdram));
    for (std::uint32_t i = 0; i < kCells; i++) {
        // Slots are read directly as signed 16-bit values 4 bytes apart, so cell 3 is 12 bytes
        // past the first. A negative value is an empty cell.
        const std::int16_t slot = recomp::load_s16(rdram, o->address() + game::GalleryHost::kItemSlotHalves + 4 * i);
        if (slot < 0 || static_cast<std::int32_t>(i) == under) {
            continue;
        }
        if (const auto it = obj::slot_object(rdram, slot, __func__)) {
            // Half a degree per call makes a full turn in 720 calls. The item under the cursor is
            // skipped and keeps the angle it had when the cursor reached it.
            it->set_rotation(1, game::wrap_angle(rdram, ctx, it->rotation(1) + 0.5f));
        }
    }
}

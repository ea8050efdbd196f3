// The frame's display-list build and its small emitters. The game-loop thread builds the list
// of the GfxFrame it is about to submit; no other thread touches that frame until its task is
// submitted. Every emitter appends at the write address held in the cursor word it is given.
#include "port_hooks/frame_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_division.hpp"
#include "shared/gbi.hpp"

namespace gbi = game::gbi;
using game::GameLoopContext;
using game::GameState;
using game::PlayState;

namespace {

// Offsets of the clip move word.
constexpr std::uint32_t kClipNegativeX = 0x04, kClipNegativeY = 0x0C, kClipPositiveX = 0x14,
                        kClipPositiveY = 0x1C;
constexpr std::uint32_t kClipRatio = 2, kClipRatioNegated = 0xFFFE;
constexpr std::uint32_t kSegmentSize = 4;

// The colour image command of a 320-pixel-wide 16-bit RGBA image.
constexpr std::uint32_t kColourImage320 = gbi::colour_image(gbi::format_bits(gbi::ImageFormat::kRgba, gbi::TexelSize::k16Bit), 320);
constexpr std::uint32_t kFillDepthFar = 0xFFFCFFFC, kFillColourZero = 0x00010001;
// Quarter-pixel corners of the whole image, the clear window and the full picture.
constexpr std::uint32_t kWholeImageLowerRight = gbi::screen_xy(319 * 4, 239 * 4);
constexpr std::uint32_t kWindowLowerRight = gbi::screen_xy(302 * 4, 226 * 4), kWindowUpperLeft = gbi::screen_xy(16 * 4, 12 * 4);
constexpr std::uint32_t kPictureLowerRight = gbi::screen_xy(303 * 4, 227 * 4);

std::uint32_t physical(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t address) {
    return recomp::call<std::uint32_t>(rdram, ctx, osVirtualToPhysical_recomp, address);
}

void append_fill_whole_image(std::uint8_t* rdram, std::uint32_t cursor, std::uint32_t fill) {
    gbi::append(rdram, cursor, gbi::kFillColour, fill);
    gbi::append(rdram, cursor, gbi::kFillRectangle | kWholeImageLowerRight, 0);
}

// The three layers that end every list: the scissor reset the message window asks for, then
// the fade overlay and the image pool, in the order the fade record selects.
void append_overlays(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t cursor) {
    const game::MessageWindow window(rdram, game::kMessageWindow);
    if ((window.conversation_flags() & game::MessageWindow::kResetScissor) != 0) {
        gbi::append(rdram, cursor, gbi::kScissor | kWindowUpperLeft, kPictureLowerRight);
    }
    if (game::ScreenFade(rdram, game::kScreenFade).order() != 0) {
        recomp::call(rdram, ctx, func_80014358, cursor, game::kScreenFade.address);
        recomp::call(rdram, ctx, func_80014ECC, cursor, game::kImagePool.address);
    } else {
        recomp::call(rdram, ctx, func_80014ECC, cursor, game::kImagePool.address);
        recomp::call(rdram, ctx, func_80014358, cursor, game::kScreenFade.address);
    }
}

}  // namespace

// Display-list build of every mode: a0 game-loop record; writes the whole list of the frame being
// built (set-up, clears, the layers of the mode's draw kind, overlays, end) and hands the frame
// slot to the light capture.
void func_8000BDE0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    recomp::store_u32(rdram, frame.home(0), glc_addr);
    const GameLoopContext glc(rdram, glc_addr);
    const std::uint32_t slot = glc.frame_index();
    const game::GfxFrame gfx = game::GfxFrame::element(rdram, game::kGfxFrames, slot);
    gfx.set_cursor(gfx.display_list_address());
    const std::uint32_t cursor = gfx.cursor_address();

    recomp::call(rdram, ctx, func_8000C320, cursor, 0u, game::kSceneSegmentBase.load(rdram),
                 game::kFrameStaticListA.address, game::kFrameStaticListB.address);
    recomp::call(rdram, ctx, func_8000C60C, cursor, game::kDepthImage.address);
    const game::FrameFog fog(rdram, game::kFrameFog);
    recomp::call(rdram, ctx, func_8000C71C, cursor, gfx.framebuffer(), std::uint32_t{fog.clear_colour()});

    const PlayState play(rdram, game::kPlayState);
    auto camera_view = [&] {
        recomp::call(rdram, ctx, func_80006250, cursor, game::kCameraProjection.address, game::kCameraState.address,
                     gfx.projection_address(), gfx.view_address(), gfx.persp_norm_address());
    };
    auto unless_skipped = [&](std::uint16_t bit) { return (play.draw_skip() & bit) == 0; };
    switch (glc.draw_kind()) {
    case GameLoopContext::kDrawStage:
        camera_view();
        recomp::call(rdram, ctx, func_8000B99C, cursor, game::kScreenWindow.address);
        recomp::call(rdram, ctx, func_80014ECC, cursor, game::kSceneImagePool.address);
        if (unless_skipped(PlayState::kSkipBackground)) {
            recomp::call(rdram, ctx, func_80080B48, cursor);
        }
        if (unless_skipped(PlayState::kSkipAreas)) {
            recomp::call(rdram, ctx, func_80015360, cursor, slot, std::uint32_t{play.stage()});
        }
        if (unless_skipped(PlayState::kSkipObjects)) {
            recomp::call(rdram, ctx, func_8001FA04, cursor, slot);
        }
        recomp::call(rdram, ctx, func_8007FD00, cursor);
        break;
    case GameLoopContext::kDrawFogScene:
        camera_view();
        recomp::call(rdram, ctx, func_8000C830, cursor, fog.fog_min(), fog.fog_max(), fog.fog_colour(0),
                     fog.fog_colour(1), fog.fog_colour(2), fog.fog_colour(3));
        recomp::call(rdram, ctx, func_8000B99C, cursor, game::kScreenWindow.address);
        if (unless_skipped(PlayState::kSkipBackground)) {
            recomp::call(rdram, ctx, func_80080B48, cursor);
        }
        recomp::call(rdram, ctx, func_8001FA04, cursor, slot);
        break;
    case GameLoopContext::kDrawImages:
        camera_view();
        recomp::call(rdram, ctx, func_80014ECC, cursor, game::kSceneImagePool.address);
        break;
    case GameLoopContext::kDrawScene:
        camera_view();
        recomp::call(rdram, ctx, func_8000B99C, cursor, game::kScreenWindow.address);
        recomp::call(rdram, ctx, func_80014ECC, cursor, game::kSceneImagePool.address);
        recomp::call(rdram, ctx, func_8001FA04, cursor, slot);
        break;
    default:  // kinds 0 and 2 and those past the table's six entries draw no layer
        break;
    }

    append_overlays(rdram, ctx, cursor);
    recomp::call(rdram, ctx, func_8000C444, cursor);
    zentorik::lights::capture_frame_lights(rdram, slot);
}

// Segments and clipping: a0 cursor, a2 segment 2 base, a3 and the stack word two display lists
// to call.
void func_8000C320(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, unused, segment2, first_list, second_list] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    (void)unused;
    recomp::Frame frame(ctx, 0x20);
    gbi::append(rdram, cursor, gbi::move_word(gbi::kMoveWordSegment, 0), 0);
    gbi::append(rdram, cursor, gbi::move_word(gbi::kMoveWordSegment, 2 * kSegmentSize), physical(rdram, ctx, segment2));
    gbi::append(rdram, cursor, gbi::kCallList, first_list);
    gbi::append(rdram, cursor, gbi::kCallList, second_list);
    gbi::append(rdram, cursor, gbi::move_word(gbi::kMoveWordClip, kClipNegativeX), kClipRatio);
    gbi::append(rdram, cursor, gbi::move_word(gbi::kMoveWordClip, kClipNegativeY), kClipRatio);
    gbi::append(rdram, cursor, gbi::move_word(gbi::kMoveWordClip, kClipPositiveX), kClipRatioNegated);
    gbi::append(rdram, cursor, gbi::move_word(gbi::kMoveWordClip, kClipPositiveY), kClipRatioNegated);
}

// End of the frame's list: a0 cursor; full sync and the end command.
void func_8000C444(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor] = recomp::args<std::uint32_t>(rdram, ctx);
    gbi::append(rdram, cursor, gbi::kFullSync, 0);
    gbi::append(rdram, cursor, gbi::kEndList, 0);
}

namespace {

// The depth clear: the depth image a1 set and filled with the far value in fill mode.
void append_depth_clear(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t cursor, std::uint32_t depth) {
    gbi::append(rdram, cursor, gbi::kDepthImage, physical(rdram, ctx, depth));
    gbi::append(rdram, cursor, gbi::kPipeSync, 0);
    gbi::append(rdram, cursor, gbi::kCycleType.set(gbi::kFillCycle));
    gbi::append(rdram, cursor, kColourImage320, physical(rdram, ctx, depth));
    gbi::append(rdram, cursor, gbi::kRenderMode.set(0));
    append_fill_whole_image(rdram, cursor, kFillDepthFar);
}

void append_colour_image(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t cursor, std::uint32_t image) {
    gbi::append(rdram, cursor, gbi::kPipeSync, 0);
    gbi::append(rdram, cursor, kColourImage320, physical(rdram, ctx, image));
}

}  // namespace

// Depth clear: a0 cursor, a1 depth image.
void func_8000C60C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, depth] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    append_depth_clear(rdram, ctx, cursor, depth);
}

// Colour image and clear: a0 cursor, a1 colour image, a2 clear colour; the game state's frame
// clear bits choose the fills.
void func_8000C71C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, image, colour] = recomp::args<std::uint32_t, std::uint32_t, std::uint16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    append_colour_image(rdram, ctx, cursor, image);
    const std::uint8_t clear = GameState(rdram, game::kGameState).frame_clear_bits();
    if ((clear & GameState::kClearWhole) == 0) {
        return;
    }
    append_fill_whole_image(rdram, cursor, kFillColourZero);
    if ((clear & GameState::kClearWindow) != 0) {
        gbi::append(rdram, cursor, gbi::kFillColour, gbi::fill_colour16(colour));
        gbi::append(rdram, cursor, gbi::kFillRectangle | kWindowLowerRight, kWindowUpperLeft);
    }
}

// Fog: a0 cursor, a1 fog minimum, a2 maximum, a3 and the stack words red, green, blue, alpha.
void func_8000C830(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, min, max, red, green, blue, alpha] =
        recomp::args<std::uint32_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t>(rdram, ctx);
    const std::int32_t span = max - min;
    const std::int32_t multiplier = game::divide_s32(128000, span, game::address_of::func_8000C830);
    const std::int32_t offset = game::divide_s32((500 - min) * 256, span, game::address_of::func_8000C830);
    gbi::append(rdram, cursor, gbi::move_word(gbi::kMoveWordFog, 0),
                gbi::halves(static_cast<std::uint32_t>(multiplier), static_cast<std::uint32_t>(offset)));
    gbi::append(rdram, cursor, gbi::kFogColour, gbi::rgba(red, green, blue, alpha));
}

// Depth and colour clear in one (no caller in the game): a0 cursor, a1 depth image, a2 colour image.
void func_8000C478(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, depth, image] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    append_depth_clear(rdram, ctx, cursor, depth);
    append_colour_image(rdram, ctx, cursor, image);
    append_fill_whole_image(rdram, cursor, kFillColourZero);
}

// Scissor of the screen window: a0 cursor, a1 window; steps the window, then clips to its
// current rectangle.
void func_8000B99C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, window_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, func_8000B350, window_addr);
    const game::ScreenWindow window(rdram, window_addr);
    auto quarter = [&](std::uint32_t i) {
        return static_cast<std::uint32_t>(recomp::trunc_to_s32(recomp::s32_to_f32(window.current(i)) * 4.0f));
    };
    gbi::append(rdram, cursor, gbi::kScissor | gbi::screen_xy(quarter(0), quarter(1)),
                gbi::screen_xy(quarter(2), quarter(3)));
}

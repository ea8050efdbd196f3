// The message window: one page of text laid out into 12 x 12 glyph cells, revealed one cell at a
// time like a typewriter and drawn straight into the displayed framebuffer on every retrace, with
// an animated end marker after the last glyph. The scheduler thread steps it (func_80012B80, once
// per retrace); game code on the game-loop thread resets it and opens pages by writing the text
// and then the state 2. Game threads run one at a time, so no lock guards the record.
//
// The translations reach in at two points: the text step lets restore_text_pointer_hook swap the
// page and the font before it reads them, and the glyph advance is the localized one while the
// window shows the localized font (active_message_marker_hook).
#include <algorithm>
#include <array>

#include "port_hooks/localization_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_division.hpp"
#include "world/message_text.hpp"

using game::GlyphCell;
using game::MessageWindow;
using game::TextColourEntry;
namespace text = game::message_text;

namespace {

// The framebuffer the window draws into: 240 rows of 320 pixels of 16 bits.
constexpr std::uint32_t kFramebufferWidth = 320, kFramebufferHeight = 240;
constexpr std::uint32_t kPixelBytes = 2;
constexpr std::uint32_t kRowBytes = kFramebufferWidth * kPixelBytes;

// The font atlas: 8-bit colour indexes, 16 glyphs of 12 x 12 per atlas row.
constexpr std::uint32_t kGlyphSide = GlyphCell::kSide;
constexpr std::uint32_t kAtlasWidth = 16 * kGlyphSide;
constexpr std::uint32_t kAtlasGlyphRowBytes = kAtlasWidth * kGlyphSide;

// The colours a colour digit "0" to "7" selects: table entries 1 (the text colour), 2 and 3.
constexpr std::array<std::array<std::uint16_t, 3>, 8> kDigitColours{{
    {0xFFFF, 0x39C7, 0x18C7},
    {0xF801, 0x3801, 0x1801},
    {0x07C1, 0x01C1, 0x00C1},
    {0x07C1, 0x01C1, 0x00C1},
    {0xFFC1, 0x39C1, 0x18C1},
    {0xF83F, 0x3807, 0x1807},
    {0x07FF, 0x01C7, 0x00C7},
    {0x07FF, 0x01C7, 0x00C7},
}};
constexpr std::uint32_t kFirstSelectableColour = 1;

std::uint16_t text_colour(std::uint8_t* rdram, std::uint32_t entry) {
    return game::kTextColourTable.load(rdram, entry);
}

// Pixels from one glyph to the next: the localized font's advance while the window shows it,
// else the glyph width plus the spacing.
std::uint32_t glyph_advance(std::uint8_t* rdram, std::uint32_t window, std::uint8_t spacing) {
    const auto localized = static_cast<std::int32_t>(zentorik::localization::active_message_marker_hook(rdram, window));
    return localized > 0 ? static_cast<std::uint32_t>(localized) : kGlyphSide + spacing;
}

// Glyph code of the atlas into the cell, each pixel's colour index resolved through the colour
// table as it stands now. An atlas outside RDRAM gives an empty cell.
void render_glyph(std::uint8_t* rdram, std::uint32_t atlas, std::uint8_t code, const GlyphCell& cell) {
    const std::uint32_t glyph = atlas + (code >> 4) * kAtlasGlyphRowBytes + (code & 15) * kGlyphSide;
    const bool readable = recomp::rdram_range_valid(glyph, (kGlyphSide - 1) * kAtlasWidth + kGlyphSide);
    for (std::uint32_t y = 0; y < kGlyphSide; y++) {
        for (std::uint32_t x = 0; x < kGlyphSide; x++) {
            const std::uint8_t index = readable ? recomp::load_u8(rdram, glyph + y * kAtlasWidth + x) : 0;
            cell.set_pixels(y * kGlyphSide + x, text_colour(rdram, index));
        }
    }
}

// The cell into the framebuffer row by row; a transparent blit skips the pixels of colour 0.
void blit_cell(std::uint8_t* rdram, std::uint32_t destination, const GlyphCell& cell, bool transparent) {
    for (std::uint32_t y = 0; y < kGlyphSide; y++) {
        for (std::uint32_t x = 0; x < kGlyphSide; x++) {
            const std::uint16_t colour = cell.pixels(y * kGlyphSide + x);
            if (!transparent || colour != 0) {
                recomp::store_u16(rdram, destination + y * kRowBytes + x * kPixelBytes, colour);
            }
        }
    }
}

// One typewriter tick: every speed retraces the next cell shows, and blank cells after it at once.
void reveal_next(std::uint8_t* rdram, const MessageWindow& window) {
    window.set_reveal_tick(window.reveal_tick() + 1);
    if (game::remainder_u32(window.reveal_tick(), window.speed(), game::address_of::func_8001282C) != 0) {
        return;
    }
    window.set_reveal_tick(0);
    std::uint32_t revealed = window.revealed();
    const std::uint32_t cells = window.cell_count();
    if (revealed < cells) {
        revealed++;
    }
    while (revealed < cells && game::kBlankCellFlags.load(rdram, revealed) != 0) {
        revealed++;
    }
    window.set_revealed(static_cast<std::uint16_t>(revealed));
}

// The page's byte 1 onward into cells and line lengths, colour spans changing the colours of the
// cells that follow. A page ends at 255, at its 81st glyph or 21st line, or where RDRAM ends.
// Returns the cell count.
std::uint32_t lay_out_page(std::uint8_t* rdram, RegisterContext* ctx, const MessageWindow& window, std::uint32_t page,
                           std::uint32_t atlas) {
    std::uint32_t cell = 0;
    std::uint32_t line = 0;
    std::uint32_t in_line = 0;
    for (std::uint32_t at = page + 1; recomp::rdram_range_valid(at, 1); at++) {
        const std::uint8_t code = recomp::load_u8(rdram, at);
        if (code == text::kEndColourSpan) {
            recomp::call(rdram, ctx, func_80011EC0, 0u, 0u);
        } else if (code == text::kStartColourSpan) {
            at++;
            const std::uint32_t digit = recomp::rdram_range_valid(at, 1) ? recomp::load_u8(rdram, at) : 0u;
            recomp::call(rdram, ctx, func_80011EC0, digit, 1u);
        } else if (code == text::kEndOfLine || code == text::kEndOfPage) {
            window.set_line_lengths(line, static_cast<std::uint8_t>(in_line));
            if (code == text::kEndOfPage || ++line == MessageWindow::kLineLengthsCount) {
                return cell;
            }
            in_line = 0;
        } else {
            if (cell == MessageWindow::kCellsCount) {
                break;
            }
            render_glyph(rdram, atlas, code, window.cells(cell));
            if (code == text::kBlankGlyph) {
                game::kBlankCellFlags.store(rdram, cell, 1);
            }
            cell++;
            in_line++;
        }
    }
    window.set_line_lengths(line, static_cast<std::uint8_t>(in_line));
    return cell;
}

// How many of count glyphs, advance pixels apart from column x on the row top, lie wholly inside
// the framebuffer: a glyph that would reach past its right edge or its last row is not drawn.
std::uint32_t glyphs_inside(std::uint32_t x, std::uint32_t top, std::uint32_t advance, std::uint32_t count) {
    if (top + kGlyphSide > kFramebufferHeight || x + kGlyphSide > kFramebufferWidth) {
        return 0;
    }
    return std::min(count, (kFramebufferWidth - kGlyphSide - x) / advance + 1);
}

// The end marker's frames in use: the marker cells hold at most ten.
std::uint32_t marker_frames(const MessageWindow& window) {
    return std::min<std::uint32_t>(window.marker_frames(), MessageWindow::kMarkerCellsCount);
}

}  // namespace

// Colour span: a0 colour digit byte, a1 push flag (low byte). Pushing saves the three selectable
// colours and selects the digit's ("0" to "7"; another byte keeps the colours); popping restores
// the saved colours and the current colour. The stack holds 16 entries: a deeper push only
// selects, a pop at depth 0 does nothing.
void func_80011EC0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [digit, push] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::uint8_t depth = game::kTextColourDepth.load(rdram);
    if (recomp::low_byte(push) != 0) {
        if (depth < game::kTextColourStack.count()) {
            const TextColourEntry saved = TextColourEntry::element(rdram, game::kTextColourStack, depth);
            for (std::uint32_t i = 0; i < TextColourEntry::kColoursCount; i++) {
                saved.set_colours(i, text_colour(rdram, kFirstSelectableColour + i));
            }
            game::kTextColourDepth.store(rdram, static_cast<std::uint8_t>(depth + 1));
        }
        const std::uint8_t d = recomp::low_byte(digit);
        if (d >= '0' && d <= '7') {
            const auto& colours = kDigitColours[d - '0'];
            for (std::uint32_t i = 0; i < colours.size(); i++) {
                recomp::store_u16(rdram, game::kTextColourTable + 2 * (kFirstSelectableColour + i), colours[i]);
            }
            game::kCurrentTextColour.store(rdram, colours[0]);
        }
        return;
    }
    if (depth == 0) {
        return;
    }
    const std::uint8_t top = static_cast<std::uint8_t>(depth - 1);
    game::kTextColourDepth.store(rdram, top);
    const TextColourEntry saved = TextColourEntry::element(rdram, game::kTextColourStack, top);
    for (std::uint32_t i = 0; i < TextColourEntry::kColoursCount; i++) {
        recomp::store_u16(rdram, game::kTextColourTable + 2 * (kFirstSelectableColour + i), saved.colours(i));
    }
    game::kCurrentTextColour.store(rdram, saved.colours(0));
}

// Opaque cell blit: a0 framebuffer address, a1 glyph cell; writes all 12 x 12 pixels.
void func_800120F8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [destination, cell] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    blit_cell(rdram, destination, GlyphCell(rdram, cell), false);
}

// Transparent cell blit: a0 framebuffer address, a1 glyph cell; pixels of colour 0 are skipped.
void func_800121E0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [destination, cell] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    blit_cell(rdram, destination, GlyphCell(rdram, cell), true);
}

// Glyph-run blit: a0 window, a1 framebuffer address of the first glyph, a2 first glyph cell,
// a3 glyph spacing, sp+0x10 glyph count; draws the cells side by side with the window's blit.
void func_800123B4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [window_address, destination, first_cell, spacing, count] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0x28);
    const std::uint32_t advance = glyph_advance(rdram, window_address, recomp::low_byte(spacing));
    const std::uint32_t blit = MessageWindow(rdram, window_address).blit_mode() == MessageWindow::kTransparent
                                   ? MessageWindow::kTransparentBlit
                                   : MessageWindow::kOpaqueBlit;
    for (std::uint32_t i = 0; i < recomp::low_byte(count); i++) {
        recomp::call_address<void>(rdram, ctx, blit, destination + i * advance * kPixelBytes,
                                   first_cell + i * GlyphCell::kSize);
    }
}

// Text step: a0 window; lays the requested page out into glyph cells and starts the typewriter
// (state 3), or shows the page at once (state 4) when the speed is 0. A page below y 228 is
// refused (state 0).
void func_80012470(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [window_address] = recomp::args<std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0x30);
    const MessageWindow window(rdram, window_address);
    if (window.y() > MessageWindow::kLowestY) {
        window.set_state(MessageWindow::kClosed);
        return;
    }
    window.set_revealed(0);
    window.set_reveal_tick(0);
    window.set_marker_frame(0);
    window.set_marker_tick(0);
    for (std::uint32_t line = 0; line < MessageWindow::kLineLengthsCount; line++) {
        window.set_line_lengths(line, 0);
    }
    for (std::uint32_t cell = 0; cell < game::kBlankCellFlags.count(); cell++) {
        game::kBlankCellFlags.store(rdram, cell, 0);
    }
    if (window.conversation_flags() == 0) {
        window.set_speed(window.default_speed());
    }

    zentorik::localization::restore_text_pointer_hook(rdram, window_address);
    const std::uint32_t page = window.text();
    const std::uint8_t portrait = recomp::rdram_range_valid(page, 1) ? recomp::load_u8(rdram, page) : 0;
    window.set_portrait(portrait);
    recomp::call(rdram, ctx, func_8001392C, std::uint32_t{portrait});

    const std::uint32_t atlas = window.atlas();
    window.set_cell_count(static_cast<std::uint16_t>(lay_out_page(rdram, ctx, window, page, atlas)));
    if (window.marker_glyph() != 0) {
        for (std::uint32_t frame_index = 0; frame_index < marker_frames(window); frame_index++) {
            render_glyph(rdram, atlas, recomp::low_byte(window.marker_glyph() + frame_index),
                         window.marker_cells(frame_index));
        }
    }
    if (window.speed() != 0) {
        window.set_state(MessageWindow::kRevealing);
    } else {
        window.set_revealed(window.cell_count());
        window.set_state(MessageWindow::kShownAtOnce);
    }
}

// Display step: a0 window, a1 framebuffer; advances the typewriter (state 3) and draws the
// revealed cells line by line, each glyph only where it lies wholly inside the framebuffer; once
// every cell shows, the page is complete (state 1) and the end marker's place is right of the last
// glyph.
void func_8001282C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [window_address, framebuffer] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0x38);
    const MessageWindow window(rdram, window_address);
    if (window.state() == MessageWindow::kRevealing) {
        reveal_next(rdram, window);
    }

    const std::uint32_t origin = framebuffer + window.y() * kRowBytes + window.x() * kPixelBytes;
    const std::uint32_t line_rows = kGlyphSide + window.line_spacing();
    const std::uint32_t advance = glyph_advance(rdram, window_address, window.glyph_spacing());
    std::uint32_t to_draw = window.revealed();
    std::uint32_t cell = 0;
    for (std::uint32_t line = 0; line < MessageWindow::kLineLengthsCount; line++) {
        const std::uint32_t length = window.line_lengths(line);
        if (length == 0) {
            continue;
        }
        const std::uint32_t drawn = std::min(length, to_draw);
        const std::uint32_t inside = glyphs_inside(window.x(), window.y() + line_rows * line, advance, drawn);
        recomp::call(rdram, ctx, func_800123B4, window_address, origin + line_rows * line * kRowBytes,
                     window.cells_address(cell), std::uint32_t{window.glyph_spacing()}, inside);
        if (drawn < length) {
            break;
        }
        to_draw -= length;
        cell += length;
    }

    if (window.revealed() < window.cell_count()) {
        return;
    }
    window.set_state(MessageWindow::kComplete);
    std::uint32_t last_line = 0;
    std::uint32_t last_length = 0;
    for (std::uint32_t line = 0; line < MessageWindow::kLineLengthsCount; line++) {
        if (window.line_lengths(line) != 0) {
            last_line = line;
            last_length = window.line_lengths(line);
        }
    }
    // A marker that would not lie wholly inside the framebuffer has no place (0): it is not drawn.
    const bool marker_inside = glyphs_inside(window.x() + last_length * advance, window.y() + line_rows * last_line,
                                             advance, 1) == 1;
    window.set_marker_position(
        marker_inside ? origin + (line_rows * kFramebufferWidth * last_line + last_length * advance) * kPixelBytes : 0);
}

// End-marker step: a0 window; every period retraces the marker shows its next frame, drawn as one
// glyph right of the page's last glyph.
void func_80012A68(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [window_address] = recomp::args<std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0x28);
    const MessageWindow window(rdram, window_address);
    if (window.marker_glyph() == 0 || window.marker_position() == 0) {
        return;
    }
    const std::uint8_t tick = recomp::low_byte(window.marker_tick() + 1u);
    window.set_marker_tick(tick);
    if (game::remainder_u32(tick, window.marker_period(), game::address_of::func_80012A68) == 0) {
        window.set_marker_frame(recomp::low_byte(game::remainder_u32(window.marker_frame() + 1u, marker_frames(window), game::address_of::func_80012A68)));
        window.set_marker_tick(0);
    }
    recomp::call(rdram, ctx, func_800123B4, window_address, window.marker_position(),
                 window.marker_cells_address(window.marker_frame()), std::uint32_t{window.glyph_spacing()}, 1u);
}

// Window step, once per retrace: a0 window, a1 displayed framebuffer; runs the state's steps.
void func_80012B80(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [window_address, framebuffer] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0x18);
    const MessageWindow window(rdram, window_address);
    switch (window.state()) {
    case MessageWindow::kIdle:
    case MessageWindow::kClosed:
        break;
    case MessageWindow::kComplete:
    case MessageWindow::kShownAtOnce:
        recomp::call(rdram, ctx, func_8001282C, window_address, framebuffer);
        recomp::call(rdram, ctx, func_80012A68, window_address);
        break;
    case MessageWindow::kPageRequested:
        recomp::call(rdram, ctx, func_80012470, window_address);
        break;
    case MessageWindow::kRevealing:
        recomp::call(rdram, ctx, func_8001282C, window_address, framebuffer);
        break;
    default:
        switch_error(__func__, 0x80012B80, 0);
    }
}

// Window reset: a0 window, a1 font atlas, a2 eight source colours, a3 x, sp+0x10 y, sp+0x14 blit
// mode, sp+0x18 line spacing, sp+0x1C glyph spacing, sp+0x20 reveal speed. Closes the window,
// forgets the page and restores the text colours.
void func_80012C24(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [window_address, atlas, colours, x, y, blit_mode, line_spacing, glyph_spacing, speed] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const MessageWindow window(rdram, window_address);
    window.set_atlas(atlas);
    window.set_source_colours(colours);
    window.set_x(recomp::low_half(x));
    window.set_y(recomp::low_half(y));
    window.set_blit_mode(recomp::low_byte(blit_mode));
    window.set_line_spacing(recomp::low_byte(line_spacing));
    window.set_glyph_spacing(recomp::low_byte(glyph_spacing));
    window.set_default_speed(recomp::low_byte(speed));
    window.set_speed(recomp::low_byte(speed));
    window.set_glyph_width(MessageWindow::kGlyphSize);
    window.set_glyph_height(MessageWindow::kGlyphSize);
    window.set_state(MessageWindow::kClosed);
    window.set_text(0);
    window.set_revealed(0);
    window.set_cell_count(0);
    window.set_reveal_tick(0);
    window.set_marker_glyph(0);
    window.set_marker_frames(0);
    window.set_marker_frame(0);
    window.set_unknown_0x27(0);
    window.set_marker_tick(0);
    window.set_marker_period(0);
    window.set_marker_position(0);
    window.set_conversation_flags(0);
    for (std::uint32_t line = 0; line < MessageWindow::kLineLengthsCount; line++) {
        window.set_line_lengths(line, 0);
    }
    for (std::uint32_t i = 0; i < game::kTextColourTable.count(); i++) {
        game::kTextColourTable.store(rdram, i, recomp::load_u16(rdram, colours + 2 * i));
    }
    game::kTextColourDepth.store(rdram, 0);
    game::kCurrentTextColour.store(rdram, recomp::load_u16(rdram, colours + 2));
}

/*
 * Each handler turns one background command into RDP tile, load and rectangle calls. It reads the
 * RDRAM record into a Background, gives up if that fails, and with the fast path option on offers
 * the whole image to drawWholeImage. If that declines, or the option is off, an S2D command stands
 * open, and the handler draws strips into it and closes it. The copy form steps down the image at
 * a fixed strip height. The one-cycle form scales, clips and wraps, and its StripLoader carries
 * the image address and the rows left before the wrap from one strip to the next.
 */
#include <algorithm>
#include <cstdint>
#include <functional>

#include "opal/gbi_handlers.hpp"
#include "opal/graphics_state.hpp"
#include "opal/n64_memory.hpp"

// The sprite families' background rectangles: a large image in RDRAM cut into strips that fit in
// TMEM, each loaded and drawn as a texture rectangle as the microcode does it on the RSP, or drawn
// as one rectangle when a framebuffer stands for the whole image. Gfx Thread only.
namespace Opal {

namespace {

// The background record as it lies in RDRAM (N64 byte offsets).
struct BackgroundRecord {
    static constexpr std::uint32_t kImageX = 0;
    static constexpr std::uint32_t kImageW = 2;
    static constexpr std::uint32_t kFrameX = 4;
    static constexpr std::uint32_t kFrameW = 6;
    static constexpr std::uint32_t kImageY = 8;
    static constexpr std::uint32_t kImageH = 10;
    static constexpr std::uint32_t kFrameY = 12;
    static constexpr std::uint32_t kFrameH = 14;
    static constexpr std::uint32_t kImageAddress = 16;
    static constexpr std::uint32_t kImageLoad = 20;
    static constexpr std::uint32_t kImageFmt = 22;
    static constexpr std::uint32_t kImageSiz = 23;
    static constexpr std::uint32_t kImagePal = 24;
    static constexpr std::uint32_t kImageFlip = 26;
    static constexpr std::uint32_t kScaleW = 28;  // tmemH in the copy form
    static constexpr std::uint32_t kScaleH = 30;
    static constexpr std::uint32_t kImageYorig = 32;
    // The copy form ends where the one-cycle form keeps imageYorig, so reading offset 32 needs a
    // range of kOneCycleSize.
    static constexpr std::uint32_t kCopySize = 32;
    static constexpr std::uint32_t kOneCycleSize = 36;
};

constexpr std::uint8_t kColorIndexFormat = 2;
constexpr std::uint8_t kLargestTexelSize = 3;
constexpr std::uint8_t kBackgroundLoadTile = 7;
constexpr std::uint8_t kDrawTile = 0;
constexpr std::uint32_t kBilerpObjectMode = 8;

// The fields both background forms share, widened so that hostile values cannot overflow.
struct Background {
    // Sizes and frame positions count quarter pixels, while imageX, imageY and imageYorig count
    // 1/32 texels. A size is therefore multiplied by 8 before it meets an image position: 320
    // texels are imageW 1280 and span 10240.
    std::int64_t imageX, imageW, frameX, frameW, imageY, imageH, frameY, frameH;
    std::uint32_t imageAddress;
    std::uint16_t imageLoad;
    std::uint8_t imageFmt, imageSiz, palette;
    std::uint16_t imagePal;  // the whole field, which the replacement hash takes
    bool flip;
    std::uint16_t scaleW, scaleH;  // tmemH and scaleH in the copy form
    std::int64_t imageYorig;
};

// Reads the record at the command's segmented address; false when it lies outside memory or
// names a texel size the RDP does not have (such a background draws nothing).
bool readBackground(GraphicsState* state, const GfxCommand* command, std::uint32_t size, Background& b) {
    using R = BackgroundRecord;
    // One range check covers all the reads below, so size must reach past the highest offset read.
    const std::uint8_t* p = state->resolveRange(state->rsp.segmentedToPhysical(command->w1), size);
    if (p == nullptr) {
        return false;
    }
    b.imageX = n64::readU16(p, R::kImageX);
    b.imageW = n64::readU16(p, R::kImageW);
    b.frameX = n64::readS16(p, R::kFrameX);
    b.frameW = n64::readU16(p, R::kFrameW);
    b.imageY = n64::readU16(p, R::kImageY);
    b.imageH = n64::readU16(p, R::kImageH);
    b.frameY = n64::readS16(p, R::kFrameY);
    b.frameH = n64::readU16(p, R::kFrameH);
    b.imageAddress = n64::readU32(p, R::kImageAddress);
    b.imageLoad = n64::readU16(p, R::kImageLoad);
    b.imageFmt = n64::readU8(p, R::kImageFmt);
    b.imageSiz = n64::readU8(p, R::kImageSiz);
    b.imagePal = n64::readU16(p, R::kImagePal);
    b.palette = static_cast<std::uint8_t>(b.imagePal);
    b.flip = (n64::readU16(p, R::kImageFlip) & 1) != 0;
    b.scaleW = n64::readU16(p, R::kScaleW);
    b.scaleH = n64::readU16(p, R::kScaleH);
    // For the copy form this offset lies just past the checked range, so the field becomes 0
    // instead of being read.
    b.imageYorig = size >= R::kOneCycleSize ? static_cast<std::int32_t>(n64::readU32(p, R::kImageYorig)) : 0;
    return b.imageSiz <= kLargestTexelSize;
}

// Both keep just the low 16 bits, so a value out of range wraps: as_u16(-4) is 65532.
std::uint16_t as_u16(std::int64_t v) { return static_cast<std::uint16_t>(v); }
std::int16_t as_s16(std::int64_t v) { return static_cast<std::int16_t>(v); }

// The enhancement options; all off when the application gave none.
const HostOptions& enhancements(const GraphicsState* state) {
    static const HostOptions kNone{.reinterpretationFixULS = false,
                                   .presentationMode = HostOptions::Console,
                                   .removeBorders = false,
                                   .fixRectLR = false,
                                   .f3dexForceBranch = false,
                                   .s2dexFixBilerpMismatch = false,
                                   .s2dexFramebufferFastPath = false,
                                   .textureScaleLOD = false};
    const HostOptions* e = state->shared().hostOptions;
    return e != nullptr ? *e : kNone;
}

bool fastPathEnabled(const GraphicsState* state) { return enhancements(state).s2dexFramebufferFastPath; }

// Draws the whole image as one rectangle under its replacement or framebuffer; false (and the
// S2D command opened with the hash the failed lookup left) when neither stands for it.
bool drawWholeImage(GraphicsState* state, const Background& b, std::uint16_t uls, std::uint16_t ult,
                    std::uint16_t lrs, std::uint16_t lrt, const std::function<void()>& draw) {
    std::uint64_t replacement = 0;
    const bool replaced = state->rdp.tileHasReplacement(kBackgroundLoadTile, uls, ult, lrs, lrt, b.imageSiz, b.imageFmt,
                                                        b.imageLoad, b.imagePal, replacement);
    if (!replaced && !state->rdp.isTileInFramebuffer(kBackgroundLoadTile, uls, ult, lrs, lrt)) {
        // The command stays open on this path: the caller draws its strips into it and must end
        // it.
        state->beginS2DCommand(replacement);
        return false;
    }
    state->beginS2DCommand(replacement);
    // The override is meant for this one draw, so it is cleared before the command closes and
    // later rectangles on the draw tile go without it.
    state->rdp.setTileOverride(kDrawTile, &replacement);
    state->rdp.loadTile(kBackgroundLoadTile, uls, ult, lrs, lrt);
    draw();
    state->rdp.clearTileOverride(kDrawTile);
    state->endS2DCommand();
    return true;
}

// What the strip loads of one one-cycle background share.
struct StripLoader {
    GraphicsState* state;
    std::uint32_t base, addr;
    // toWrap counts the image rows from addr down to the bottom edge. lineBytes is the stride of
    // an image row, xBytes the offset of the first loaded word within a row, and tmemW the length
    // of a TMEM row in 64-bit words.
    std::int64_t toWrap, lineBytes, xBytes, lines, tmemW;
    std::uint8_t loadSiz;
    bool bilerp, wrapsRight, largest;

    // Loads to wherever the load tile points at the moment. With 16-bit texels a word holds four,
    // and coordinates count quarter texels, hence 16 per word: width 81 gives 1280, which falls in
    // the 81st word, and 6 rows give 23, which falls in row 5.
    void loadLines(std::uint32_t address, std::int64_t rows, std::int64_t width) const {
        state->rdp.setTextureImage(0, loadSiz, as_u16(lineBytes >> 1), address);
        state->rdp.loadTile(kBackgroundLoadTile, 0, 0, as_u16((width - 1) << 4), largest ? 0 : as_u16(rows * 4 - 1));
    }
    // Points the load tile at another TMEM word first. The tile stays there afterwards, so
    // loadStrip has to bring it back to 0 before it returns.
    void loadLinesAt(std::uint32_t address, std::int64_t rows, std::int64_t tmem, std::int64_t width) const {
        state->rdp.setTile(kBackgroundLoadTile, 0, loadSiz, as_u16(tmemW), as_u16(tmem), 0, 0, 0, 0, 0, 0, 0);
        loadLines(address, rows, width);
    }
    // Steps back one row within the low 24 bits and keeps the top byte, so a borrow cannot reach
    // it: 0x01000010 less 0x20 becomes 0x01FFFFF0.
    static std::uint32_t lineBefore(std::uint32_t address, std::int64_t lineBytes) {
        return (address & 0xFF000000u) | ((address - static_cast<std::uint32_t>(lineBytes)) & 0xFFFFFFu);
    }

    // Loads count rows (one more with bilerp) from addr, honouring the image's vertical wrap and,
    // when wrapsRight, its horizontal wrap; moves addr and toWrap on to the next load.
    void loadStrip(std::int64_t count) {
        const std::int64_t l = toWrap;
        // Rows that can be loaded straight from addr. With a horizontal wrap the image's last row
        // is not one of them, because its right part has to come from the first row.
        const std::int64_t diff = l - (wrapsRight ? 1 : 0);
        const std::int64_t total = count + (bilerp ? 1 : 0);
        // The advance uses count, not total, so the extra bilerp row is loaded again as the first
        // row of the next strip.
        const auto next = static_cast<std::uint32_t>(count * lineBytes);
        if (diff >= total) {
            loadLines(addr, total, tmemW);
            addr += next;
            toWrap -= count;
            return;
        }
        const std::uint32_t t = base + static_cast<std::uint32_t>(xBytes);
        // Odd TMEM rows are stored with their words swapped, so a separate load has to begin on an
        // even row. When l is odd it starts one image row early, and the surplus row is
        // overwritten by the loads that follow. With l 5, total 8 and no right wrap, 4 rows go to
        // TMEM row 4, then 5 rows go to row 0 and replace row 4. This is why the part below the
        // wrap is loaded first.
        const std::uint32_t u = (l & 1) == 0 ? t : lineBefore(t, lineBytes);
        if (total - l > 0) {
            loadLinesAt(u, total + (l & 1) - l, tmemW * (l - (l & 1)), tmemW);
        }
        // A row that runs past the right edge continues in the next image row, which follows it in
        // memory. Only the last row has no successor there, so it is put together from two loads:
        // the right part from base, the left part from addr.
        if (wrapsRight) {
            const std::int64_t o = diff & 1;
            const std::int64_t wWords = (lineBytes - xBytes) >> 3;
            const std::int64_t row0 = tmemW * (diff - o);
            loadLinesAt(o != 0 ? lineBefore(base, lineBytes) : base, o + 1, wWords + row0, tmemW - wWords);
            const std::uint32_t v = addr + static_cast<std::uint32_t>(lineBytes * diff);
            loadLinesAt(o != 0 ? v - static_cast<std::uint32_t>(lineBytes) : v, o + 1, row0, wWords);
        }
        // Both branches leave the load tile at TMEM 0. The plain path above depends on that, since
        // it loads without setting the tile.
        if (diff <= 0) {
            state->rdp.setTile(kBackgroundLoadTile, 0, loadSiz, as_u16(tmemW), 0, 0, 0, 0, 0, 0, 0, 0);
        } else {
            loadLinesAt(addr, diff, 0, tmemW);
        }
        toWrap -= count;
        // The strip reached the bottom edge, so the next one starts count - l rows below the top.
        // With 240 lines, l 5 and count 8, toWrap becomes 237 and addr lies 3 rows down.
        if (toWrap <= 0) {
            toWrap = lines + l - count;
            addr = t + static_cast<std::uint32_t>(lineBytes * (count - l));
        } else {
            addr += next;
        }
    }
};

// Rounds towards minus infinity for a positive b, where plain division rounds towards zero: -5
// over 4 gives -2.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return (a < 0 ? a - b + 1 : a) / b; }

}  // namespace

void handleS2DEXBgRectCopy(GraphicsState* state, const GfxCommand** cursor) {
    Background b{};
    if (!readBackground(state, *cursor, BackgroundRecord::kCopySize, b)) {
        return;
    }
    RDP& rdp = state->rdp;
    const std::uint32_t base = state->rsp.segmentedToPhysicalUnmasked(b.imageAddress);
    state->rsp.setTextureImage(b.imageFmt, b.imageSiz, as_u16(b.imageW >> 2), base);
    const int lineShift = b.imageSiz + 2 - (b.imageSiz == kLargestTexelSize ? 1 : 0);
    const auto line = as_u16(b.imageW >> lineShift);
    rdp.setTile(kBackgroundLoadTile, b.imageFmt, b.imageSiz, line, 0, b.palette, 0, 0, 0, 0, 0, 0);
    rdp.setTile(kDrawTile, b.imageFmt, b.imageSiz, line, 0, b.palette, 0, 0, 0, 0, 0, 0);
    // Tile and rectangle edges name the last texel or pixel, not the one after it, so 4 quarter
    // units come off: 1280 becomes 1276.
    const std::int64_t w = b.imageW - 4;
    const std::int64_t lrx = b.frameX + b.frameW - 4;
    if (fastPathEnabled(state)) {
        const std::int64_t h = b.imageH - 4;
        // The draw tile's size is set before the lookup here; the strips set their own.
        rdp.setTileSize(kDrawTile, 0, 0, as_u16(w), as_u16(h));
        const bool drawn = drawWholeImage(state, b, 0, 0, as_u16(w), as_u16(h), [&] {
            // 4096 is a horizontal step of 4.0, as RDP copy mode writes four pixels per clock, and
            // 1024 is a vertical step of 1.0.
            rdp.drawTexRect(static_cast<std::int32_t>(b.frameX), static_cast<std::int32_t>(b.frameY),
                            static_cast<std::int32_t>(lrx), static_cast<std::int32_t>(b.frameY + b.frameH - 4),
                            kDrawTile, 0, 0, 4096, 1024, false);
        });
        if (drawn) {
            return;
        }
    } else {
        state->beginS2DCommand(0);
    }
    // scaleW holds the strip height in quarter rows here. Colour-indexed images get half of it,
    // because their palette takes the upper half of TMEM.
    const std::uint16_t g = b.imageFmt == kColorIndexFormat ? as_u16(b.scaleW >> 1) : b.scaleW;
    rdp.setTileSize(kDrawTile, 0, 0, as_u16(w), as_u16(g - 4));
    // A strip height of 0 gives no strips and avoids dividing by it. An imageH of 960 with g 96
    // gives 10.
    const std::uint32_t strips = g == 0 ? 0 : as_u16(b.imageH) / g;
    for (std::uint32_t i = 0; i < strips; ++i) {
        const std::int64_t y = std::int64_t{i} * g;
        // The texture image stays at the top of the image and the load's t range picks the strip,
        // while the draw tile reads each strip from t 0.
        rdp.loadTile(kBackgroundLoadTile, 0, as_u16(y), as_u16(w), as_u16(y + g - 4));
        rdp.drawTexRect(static_cast<std::int32_t>(b.frameX), static_cast<std::int32_t>(b.frameY + y),
                        static_cast<std::int32_t>(lrx), static_cast<std::int32_t>(b.frameY + y + g - 4), kDrawTile,
                        0, 0, 4096, 1024, false);
    }
    state->endS2DCommand();
}

void handleS2DEXBgRect1Cyc(GraphicsState* state, const GfxCommand** cursor) {
    Background b{};
    if (!readBackground(state, *cursor, BackgroundRecord::kOneCycleSize, b)) {
        return;
    }
    RDP& rdp = state->rdp;
    // Scales are image steps per screen pixel in 1/1024, so 1024 is 1:1. Zero becomes 1 because
    // both are divisors below.
    const std::int64_t sw = b.scaleW == 0 ? 1 : b.scaleW;
    const std::int64_t sh = b.scaleH == 0 ? 1 : b.scaleH;

    // Fit the frame to the scaled image, then clip it to the scissor.
    const std::int64_t excessW = std::max<std::int64_t>(0, b.frameW - ((((b.imageW << 10) / sw) - 1) & ~3ll));
    const std::int64_t excessH = std::max<std::int64_t>(0, b.frameH - ((((b.imageH << 10) / sh) - 1) & ~3ll));
    const std::int64_t drawW = b.frameW - excessW;
    const std::int64_t drawH = b.frameH - excessH;
    // A flipped background loses its excess on the left side, so its origin moves right.
    const std::int64_t fx = b.flip ? b.frameX + excessW : b.frameX;
    const QuarterPixelRect& sc = rdp.scissor();
    const std::int64_t clipL = std::max<std::int64_t>(0, std::int64_t{sc.ulx} - fx);
    const std::int64_t clipT = std::max<std::int64_t>(0, std::int64_t{sc.uly} - b.frameY);
    const std::int64_t clipR = std::max<std::int64_t>(0, fx + drawW - sc.lrx);
    const std::int64_t clipB = std::max<std::int64_t>(0, b.frameY + drawH - sc.lry);
    const std::int64_t visW = drawW - clipR - clipL;
    const std::int64_t visH = drawH - clipB - clipT;
    const std::int64_t drawX = fx + clipL;
    // An image of no width or height has nothing to wrap around and draws nothing.
    if (visW < 1 || visH < 1 || b.imageW < 1 || b.imageH < 4) {
        return;
    }
    std::int64_t rowY = (b.frameY + clipT) >> 2;

    bool bilerp = (state->rsp.objRenderMode & kBilerpObjectMode) != 0;
    // With this option on, the object mode's bilerp bit counts only if the RDP's own texture
    // filter field agrees, so no extra row or texel is loaded for a filter that is not in use.
    if (bilerp && (rdp.otherMode.high & 0x3000) != 0x2000 && enhancements(state).s2dexFixBilerpMismatch) {
        bilerp = false;
    }
    // One more texel, in 1/32 units, for the filter's right-hand neighbour.
    const std::int64_t b32 = bilerp ? 32 : 0;

    // The image position of the visible part, wrapped into the image.
    const std::int64_t spanW = (visW * sw) >> 7;
    // When flipped, the image's left edge shows at the frame's right, so the right clip is what
    // skips image columns.
    std::int64_t ix = b.imageX + (((b.flip ? clipR : clipL) * sw) >> 7);
    std::int64_t iy = b.imageY + ((clipT * sh) >> 7);
    std::int64_t yorig = b.imageYorig;
    // Running off the right edge continues one row further down, hence the 32 added per wrap. With
    // a width of 10240, ix 10300 becomes 60 one row lower. yorig gets the same shifts as iy here
    // and below, so their distance, which places the first load, does not change.
    const std::int64_t wrapsX = ix / (b.imageW * 8);
    ix -= wrapsX * b.imageW * 8;
    iy += wrapsX * 32;
    yorig += wrapsX * 32;
    const std::int64_t wrapsY = iy / (b.imageH * 8);
    iy -= wrapsY * b.imageH * 8;
    yorig -= wrapsY * b.imageH * 8;

    // At least 1, since smaller images have returned above; the modulo on row depends on it.
    const std::int64_t lines = b.imageH >> 2;
    const bool wrapsRight = b.imageW * 8 <= b32 + spanW + ix;
    const bool largest = b.imageSiz == kLargestTexelSize;
    // One 64-bit word in 1/32 texels: 128 for 16-bit texels, four to a word.
    const std::int64_t unit = 512 >> b.imageSiz;
    const std::int64_t span = largest ? 10240 : std::min(b.imageW * 8, ((b.frameW * sw) >> 7) + b32);
    const std::int64_t tmemWords = largest ? 480 : (b.imageFmt == kColorIndexFormat ? 256 : 512);
    // Rounds up to whole words and adds one, because the visible part may start inside a word. For
    // a 16-bit image, a span of 10240 gives 81 words, so 512 words hold 6 rows, or 5 with one kept
    // for bilerp.
    const std::int64_t tmemW = ((unit - 1 + span) / unit) + 1;
    const std::int64_t rowsPerLoad = tmemWords / tmemW - (bilerp ? 1 : 0);
    // Screen rows covered by one load, in 1/1024: 5 image rows at scale 1024 give 5120.
    const std::int64_t step = (rowsPerLoad << 20) / sh;
    // A line wider than TMEM leaves no rows to load: nothing can be drawn.
    if (step < 1) {
        return;
    }

    // Where the first load starts.
    std::int64_t d = (iy - yorig) * 32;
    if (d < 0) d += 1 - sh;
    const std::int64_t q = (d / sh) * 1024;
    // Flooring matters when the top lies above yorig: it keeps r from going negative.
    const std::int64_t k = floorDiv(q, step);
    const std::int64_t r = q - ((k * step) & ~0x3FFll);
    std::int64_t acc = ((k * step) & 0x3FF) - r + step;
    const std::int64_t u = (r >> 10) * sh;
    const std::int64_t rowsIn = u >> 10;
    std::int64_t tFrac = (u >> 5) & 0x1F;
    std::int64_t row = floorDiv(yorig, 32) + rowsPerLoad * k + rowsIn;
    row %= lines;
    // The remainder keeps the sign of row, so a start above the image is brought back into 0 to
    // lines - 1.
    if (row < 0) row += lines;

    const std::uint32_t base = state->rsp.segmentedToPhysicalUnmasked(b.imageAddress);
    // Loads start on a word boundary, and the rest of ix becomes the s coordinate. With unit 128,
    // ix 200 gives xBytes 8 and sFrac 72.
    std::int64_t sFrac = ix & (unit - 1);
    const std::int64_t lineBytes = ((b.imageW * 8) / unit) << 3;
    const std::int64_t xBytes = (ix / unit) << 3;
    const std::uint32_t addr = static_cast<std::uint32_t>(row * lineBytes + xBytes) + base;
    // A flipped rectangle starts at the negated far end of the span and still steps forward,
    // relying on the mirroring set on the draw tile below.
    if (b.flip) sFrac = -(sFrac + spanW);

    const std::uint8_t loadSiz = largest ? 3 : 2;
    // Loading only moves bits, so this tile uses a plain load size, while the draw tile carries
    // the image's real format.
    rdp.setTile(kBackgroundLoadTile, 0, loadSiz, as_u16(tmemW), 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTile(kDrawTile, b.imageFmt, b.imageSiz, as_u16(tmemW), 0, b.palette, 1, 1, 15, 15, 0, 0);

    if (fastPathEnabled(state)) {
        const std::int64_t lrs = sFrac + b.imageW;
        const std::int64_t lrt = tFrac + b.imageH;
        rdp.setTextureImage(0, loadSiz, as_u16(lineBytes >> 1), addr);
        rdp.setTileSize(kDrawTile, as_u16(sFrac), as_u16(tFrac), as_u16(lrs), as_u16(lrt));
        const auto y0 = static_cast<std::int32_t>((b.frameY + clipT) & ~3ll);
        const bool drawn = drawWholeImage(state, b, as_u16(sFrac), as_u16(tFrac), as_u16(lrs), as_u16(lrt), [&] {
            rdp.drawTexRect(static_cast<std::int32_t>(drawX), y0, static_cast<std::int32_t>(drawX + visW),
                            static_cast<std::int32_t>(y0 + visH), kDrawTile, as_s16(sFrac), as_s16(tFrac), as_s16(sw),
                            as_s16(sh), false);
        });
        if (drawn) {
            return;
        }
    } else {
        state->beginS2DCommand(0);
    }

    // Strips: each load covers acc >> 10 screen rows.
    rdp.setTileSize(kDrawTile, 0, 0, 0, 0);
    StripLoader loader{state, base, addr, lines - row, lineBytes, xBytes, lines, tmemW, loadSiz, bilerp, wrapsRight,
                       largest};
    std::int64_t rows = visH >> 2;
    // The first load begins rowsIn rows into its strip, so fewer image rows remain for it.
    std::int64_t avail = rowsPerLoad - rowsIn;
    while (rows > 0) {
        std::int64_t n = acc >> 10;
        // A strongly shrunk image can have a load that covers no whole screen row. Its image rows
        // are passed over without loading, with the same wrap as in loadStrip.
        if (n < 1) {
            const std::int64_t left = loader.toWrap - avail;
            if (left < 1) {
                loader.toWrap = lines + left;
                loader.addr = base + static_cast<std::uint32_t>(xBytes - left * lineBytes);
            } else {
                loader.toWrap = left;
                loader.addr += static_cast<std::uint32_t>(avail * lineBytes);
            }
        } else {
            // The fraction carries over, so strips average out to step: 5632 gives 5 rows, then 6.
            acc &= 0x3FF;
            const std::int64_t after = rows - n;
            // The last strip reaches below the visible part, so only the needed image rows are
            // loaded, plus one for rounding. With 3 rows left, n 5, avail 5 and scale 1024, 4 are
            // loaded.
            if (after < 0) {
                avail = std::min(rowsPerLoad, ((after * sh) >> 10) + avail + 1);
                n = rows;
            }
            loader.loadStrip(avail);
            rdp.drawTexRect(static_cast<std::int32_t>(drawX), static_cast<std::int32_t>(rowY * 4),
                            static_cast<std::int32_t>(drawX + visW), static_cast<std::int32_t>((rowY + n) * 4),
                            kDrawTile, as_s16(sFrac), as_s16(tFrac), as_s16(sw), as_s16(sh), false);
            rowY += n;
            rows = after;
        }
        // step is at least 1, so acc grows on every pass and the loop ends even when loads are
        // skipped.
        acc += step;
        // Loads after the first start exactly on a boundary, with no fraction and a full set of
        // rows.
        tFrac = 0;
        avail = rowsPerLoad;
    }
    state->endS2DCommand();
}

}  // namespace Opal

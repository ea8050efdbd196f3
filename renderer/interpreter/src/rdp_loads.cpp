/*
 * Each load runs through the same arithmetic twice. The load methods store the tile's coordinates,
 * track the load with geometryOf and trackLoad, and append a record holding copies of the
 * descriptor and image; replayLoad later feeds that record through geometryOf and copyLoad, which
 * fills TMEM. Because the record is a snapshot, commands that come between the two passes do not
 * change what is copied. Tracking comes before recording, as it may first have to close the
 * framebuffer pair whose pixels the load reads. Queries for framebuffer tiles and replacement
 * textures reuse the tile arithmetic without recording a load.
 */
#include <algorithm>
#include <cstdio>

#include <xxhash.h>

#include "opal/draw_call_changes.hpp"
#include "opal/graphics_state.hpp"
#include "opal/n64_memory.hpp"

#include "address_ranges.hpp"

// TMEM loads. During interpretation a load stores its coordinates, checks whether it reads what
// the current framebuffer pair drew and is recorded in the frame's load list; the flush replays
// the records and only then are texels copied from RDRAM into TMEM, laid out as the console's
// rasteriser lays them out. Every TMEM write is masked into TMEM, source bytes outside RDRAM are
// never read (a row stops where RDRAM ends), and one load writes a bounded number of words.
namespace Opal {

namespace {

enum class LoadKind { Block, Tile, TLUT };

// A load writes at most this many words or TLUT entries, four times what TMEM holds: enough for
// any load whose rows overlap in TMEM, and a bound on what a hostile list costs the flush.
constexpr std::uint32_t kMaxUnitsPerLoad = 2048;

// The arithmetic one load shares between tracking and copying. Row and word counts are signed,
// as a tile or TLUT load with its lower-right above its upper-left has none.
struct LoadGeometry {
    std::uint32_t rowBytes = 0;   // R, of the texture image
    std::uint32_t source = 0;     // S
    std::int32_t rows = 1;        // N
    std::int32_t units = 0;       // W words, or E entries of a TLUT
    std::uint32_t tmemLine = 0;   // L, bytes between TMEM rows
    bool rgba32 = false;
};

// Source strides use the image's texel size and word counts use the tile's, so the two may differ.
// Results are not range-checked here; copyLoad stops at zero or negative counts.
LoadGeometry geometryOf(LoadKind kind, const TileDescriptor& t, const TextureImage& image) {
    LoadGeometry g;
    // A texel takes 4 << siz bits, hence the halving after the shift: 320 texels of siz 2 give
    // (320 << 2) >> 1 = 640 bytes.
    g.rowBytes = static_cast<std::uint32_t>((static_cast<std::int32_t>(image.width) << (image.siz & 3)) >> 1);
    g.rgba32 = t.siz == 3 && t.fmt == 0;
    // Shift from texels to 8-byte words: siz 2 gives 2, as four 16-bit texels fill a word.
    const std::int32_t perWordShift = 4 - (t.siz & 3);
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    switch (kind) {
        case LoadKind::Block:
            // Block coordinates are whole texels: 0 to 1023 at siz 2 gives (1023 >> 2) + 1 = 256
            // words. The other kinds divide by 4 because theirs are in quarter texels.
            g.units = ((static_cast<std::int32_t>(t.lrs) - t.uls) >> perWordShift) + 1;
            row = t.ult;
            column = t.uls;
            g.tmemLine = t.line * 8u;
            break;
        case LoadKind::Tile:
            g.rows = t.lrt / 4 - t.ult / 4 + 1;
            // Coordinates 0 to 124 cover texels 0 to 31, which at siz 2 is (31 >> 2) + 1 = 8 words
            // per row.
            g.units = ((t.lrs / 4 - t.uls / 4) >> perWordShift) + 1;
            row = t.ult / 4u;
            column = t.uls / 4u;
            g.tmemLine = t.line * 8u;
            break;
        case LoadKind::TLUT:
            g.rows = t.lrt / 4 - t.ult / 4 + 1;
            g.units = t.lrs / 4 - t.uls / 4 + 1;
            row = t.ult / 4u;
            column = t.uls / 4u;
            // Four times the stride of the other kinds, since each 2-byte entry is repeated to
            // fill 8 bytes of TMEM.
            g.tmemLine = t.line * 32u;
            break;
    }
    // The column is turned into bytes with the same shift and halving as the row length, so column
    // 3 of a 4-bit image starts at byte 1.
    g.source = image.address + row * g.rowBytes + ((column << (image.siz & 3)) >> 1);
    return g;
}

// A tile descriptor as a tile load of these coordinates would leave it.
TileDescriptor withCoordinates(TileDescriptor tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                               std::uint16_t lrt) {
    tile.uls = uls;
    tile.ult = ult;
    tile.lrs = lrs;
    tile.lrt = lrt;
    return tile;
}

// Copies one load into TMEM from RDRAM, read in the console's byte order.
class TMEMWriter {
public:
    TMEMWriter(std::array<std::uint8_t, RDP::kTMEMSize>& tmem, const std::uint8_t* rdram, std::uint64_t rdramSize,
               bool rgba32)
        : tmem_(tmem), rdram_(rdram), rdramSize_(rdramSize), rgba32_(rgba32), mask_(rgba32 ? 0x7FFu : 0xFFFu) {}

    std::uint32_t mask() const { return mask_; }
    // The sum is 64-bit so that an address near the top of 32 bits cannot wrap and pass the test.
    // A null RDRAM makes every read fail.
    bool readable(std::uint64_t address, std::uint32_t bytes) const {
        return rdram_ != nullptr && address + bytes <= rdramSize_;
    }
    std::uint8_t byte(std::uint64_t address) const { return n64::readU8(rdram_, address); }

    // One 8-byte source word at d; returns the next d.
    std::uint32_t word(std::uint32_t d, std::uint32_t swap, std::uint64_t s) {
        std::uint8_t b[8];
        for (std::uint32_t j = 0; j < 8; ++j) b[j] = byte(s + j);
        if (!rgba32_) {
            for (std::uint32_t j = 0; j < 8; ++j) put(d + j, swap, b[j], false);
            return (d + 8) & mask_;
        }
        // Each 4-byte texel is split: its first two bytes go to the low half of TMEM and its last
        // two to the same offset in the high half.
        const std::uint8_t low[4] = {b[0], b[1], b[4], b[5]};
        const std::uint8_t high[4] = {b[2], b[3], b[6], b[7]};
        for (std::uint32_t j = 0; j < 4; ++j) {
            put(d + j, swap, low[j], false);
            put(d + j, swap, high[j], true);
        }
        return (d + 4) & mask_;
    }

    // One 16-bit TLUT entry at d, repeated to fill its TMEM word; returns the next d.
    std::uint32_t entry(std::uint32_t d, std::uint32_t swap, std::uint64_t s) {
        const std::uint8_t b0 = byte(s);
        const std::uint8_t b1 = byte(s + 1);
        if (!rgba32_) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                put(d + 2 * k, swap, b0, false);
                put(d + 2 * k + 1, swap, b1, false);
            }
            return (d + 8) & mask_;
        }
        for (bool high : {false, true}) {
            put(d + 0, swap, b0, high);
            put(d + 1, swap, b1, high);
            put(d + 2, swap, b0, high);
            put(d + 3, swap, b1, high);
        }
        return (d + 4) & mask_;
    }

private:
    void put(std::uint32_t address, std::uint32_t swap, std::uint8_t value, bool highHalf) {
        // The swap is applied before the mask and the half is chosen after it, so neither can push
        // the address out of its half. A swap of 4 exchanges the two 32-bit parts of a word, as
        // odd rows need.
        tmem_[((address ^ swap) & mask_) | (highHalf ? 0x800u : 0u)] = value;
    }

    std::array<std::uint8_t, RDP::kTMEMSize>& tmem_;
    const std::uint8_t* rdram_;
    std::uint64_t rdramSize_;
    bool rgba32_;
    std::uint32_t mask_;
};

// Writes row by row, wrapping the destination in TMEM and flipping the word order on each new row.
// The budget is shared by all rows, and a row also ends at the first source unit that is not
// readable.
void copyLoad(RDP& rdp, LoadKind kind, const TileDescriptor& t, const LoadGeometry& g) {
    const GraphicsState& gs = *rdp.graphicsState;
    TMEMWriter writer(rdp.TMEM, gs.rdram, gs.rdramSize, g.rgba32);
    const std::uint32_t mask = writer.mask();
    std::uint32_t dst = (t.tmem * 8u) & mask;
    std::uint32_t swap = 0;
    std::uint64_t src = g.source;
    std::int64_t rows = kind == LoadKind::Block ? 1 : g.rows;
    // Reversed corners give zero or negative counts, and such a load copies nothing.
    if (rows <= 0 || g.units <= 0) {
        return;
    }
    const std::uint32_t L = g.tmemLine;
    if (kind != LoadKind::Block && L != 0) {
        const std::uint64_t rowLen = static_cast<std::uint64_t>(g.units) * (g.rgba32 ? 4 : 8);
        // Rows that do not overlap and outnumber what TMEM can hold wrap onto it again, so just
        // the last ones are copied. Overlapping rows, or a stride of zero, do not take this
        // shortcut.
        if (rowLen <= L) {
            // Rounds up the number of rows that span TMEM once. With L = 64 and mask 0xFFF it is
            // 64, so a 100-row load skips 36 rows and starts 36 * 64 = 2304 bytes further on in
            // TMEM.
            const std::int64_t fit = (L + mask) / L;
            const std::int64_t skip = rows - fit;
            if (skip > 0) {
                src += static_cast<std::uint64_t>(skip) * g.rowBytes;
                dst = static_cast<std::uint32_t>((dst + static_cast<std::uint64_t>(skip) * L) & mask);
                // An odd number of skipped rows starts with the words swapped, so each remaining
                // row keeps the order it would have had.
                swap = static_cast<std::uint32_t>(skip & 1) * 4;
                rows = fit;
            }
        }
    }
    const std::uint32_t unitBytes = kind == LoadKind::TLUT ? 2 : 8;
    // loadBlock stores its dxt through setTileSizeFields in the slot that otherwise holds the
    // lower edge, so it is read back from there.
    const std::uint16_t dxt = t.lrt;
    std::uint32_t budget = kMaxUnitsPerLoad;
    for (std::int64_t row = 0; row < rows && budget > 0; ++row) {
        std::uint32_t d = dst;
        std::uint64_t s = src;
        std::uint32_t acc = 0;
        for (std::int32_t u = 0; u < g.units && budget > 0 && writer.readable(s, unitBytes); ++u, --budget) {
            if (kind == LoadKind::TLUT) {
                d = writer.entry(d, swap, s);
            } else {
                const std::uint32_t next = writer.word(d, swap, s);
                if (kind == LoadKind::Block) {
                    acc += dxt;
                    // A block has no rows of its own: dxt adds up per word, and each 2048 starts a
                    // new line. At 512 a line ends after every fourth word. A loop is needed
                    // because a dxt near 4095 can pass 2048 twice in one word.
                    while (acc > 2047) {
                        acc -= 2048;
                        d += L;
                        swap ^= 4;
                    }
                    // The step is added to d after any line jumps, so the value word returned is
                    // not used for blocks.
                    d = (d + (g.rgba32 ? 4 : 8)) & mask;
                } else {
                    d = next;
                }
            }
            s += unitBytes;
        }
        src += g.rowBytes;
        // The row start advances from dst, not from where the row's last word ended, so a row cut
        // short does not shift the ones below it.
        dst = (dst + L) & mask;
        swap ^= 4;
    }
}

// A load from the RDRAM of a framebuffer: the TMEM words it fills are recorded as a framebuffer
// region and, when the range is a rectangle of the framebuffer, a copy of it is made a texture.
void trackFramebufferLoad(RDP& rdp, std::uint32_t tmem, std::uint32_t words, std::uint32_t mask, std::uint32_t start,
                          std::uint32_t end, std::uint32_t rowTexels, std::uint32_t rows, bool rgba32, bool check) {
    GraphicsState& gs = *rdp.graphicsState;
    FramebufferManager& manager = gs.framebufferManager;
    // The framebuffer used last wins when several overlap the range. Without one, or with GPU
    // copies switched off, the load leaves no regions behind.
    Framebuffer* f = manager.findMostRecentOverlapping(start, end);
    const DebugToggles* emulator = gs.shared().debugToggles;
    if (f == nullptr || emulator == nullptr || !emulator->copyWithGPU) {
        return;
    }
    FramebufferTile key;
    // TLUT loads come with check off, so they get regions but no copied texture. rangeOfAddress
    // fills the key when the range forms a rectangle.
    const bool rect = check && f->rangeOfAddress(start, end, rowTexels, rows, key);
    std::vector<TileRegion*> touched;
    // The count is capped at 512 words, the whole of TMEM. The touched regions are collected just
    // when there is a texture to attach to them.
    manager.addTileRegions(f->address, tmem, std::min<std::uint32_t>(words, 512), mask, rgba32,
                           rangesOverlap(start, end, f->address, f->addressEnd), rect ? &touched : nullptr);
    if (!rect) {
        return;
    }
    // Copies are reused while both the frame and the framebuffer's last use stay the same. Once
    // either moves on, the pixels may differ, so the old ids are forgotten.
    if (f->tileCopiesFrame != manager.currentFrameTag() || f->tileCopiesTag != f->lastUseTag) {
        f->tileCopies.clear();
        f->tileCopiesFrame = manager.currentFrameTag();
        f->tileCopiesTag = f->lastUseTag;
    }
    const std::uint64_t hash = hashKey32(key);
    std::uint64_t id;
    // A second load of the same rectangle finds its id here and queues no further copy operation.
    if (const auto it = f->tileCopies.find(hash); it != f->tileCopies.end()) {
        id = it->second;
    } else {
        id = manager.getTextureId(key.right - key.left, key.bottom - key.top);
        gs.pendingOperations.push_back(makeFramebufferCopyOperation(id, key));
        f->tileCopies[hash] = id;
    }
    // Regions were created before the texture id was known, so the key and id are filled in
    // afterwards.
    for (TileRegion* region : touched) {
        region->tile = key;
        region->textureId = id;
    }
}

// Works out the source range and the TMEM words of a load without copying anything, then updates
// the framebuffer records. The order matters: a pair that drew the source is closed first, and old
// regions are released before new ones are added, or the release would take the new ones too.
void trackLoad(RDP& rdp, LoadKind kind, const TileDescriptor& t, const LoadGeometry& g) {
    const std::uint32_t R = g.rowBytes;
    const auto N = static_cast<std::uint32_t>(g.rows);
    const auto W = static_cast<std::uint32_t>(g.units);
    const std::uint32_t L = g.tmemLine;
    // Bytes each source word adds to one half of TMEM, as a shift: 8 normally, 4 for 32-bit
    // colour. Eight such words thus count as (8 << 2) >> 3 = 4 TMEM words.
    const std::uint32_t texelShift = g.rgba32 ? 2 : 3;
    std::uint32_t endOffset = 0;
    std::uint32_t words = 0;
    switch (kind) {
        case LoadKind::Block:
            endOffset = W * 8;
            words = (W << texelShift) >> 3;
            break;
        case LoadKind::Tile:
            endOffset = (N - 1) * R + W * 8;
            // The last row counts by its own length rather than a full stride: 32 rows with L = 64
            // and W = 8 give (31 * 64 + 64) >> 3 = 256 words.
            words = ((N - 1) * L + (W << texelShift)) >> 3;
            break;
        case LoadKind::TLUT:
            endOffset = (N - 1) * R + W * 8;
            words = ((N - 1) * L + (W << (g.rgba32 ? 0 : 1))) >> 3;
            break;
    }
    // Word addresses wrap at 256 when TMEM is split into halves and at 512 otherwise.
    const std::uint32_t mask = g.rgba32 ? 0xFF : 0x1FF;
    rdp.checkFramebufferRead(g.source, g.source + endOffset);
    rdp.graphicsState->framebufferManager.releaseTileRegions(t.tmem, words, mask);
    const bool tile = kind == LoadKind::Tile;
    // Texels in one TMEM line: a line of 8 at siz 2 is 8 << 2 = 32. Colour of 32 bits gets one
    // more shift because its line counts just one of the halves.
    const std::uint32_t rowTexels = tile ? static_cast<std::uint32_t>(t.line) << (4 - (t.siz & 3) + (g.rgba32 ? 1 : 0)) : 0;
    trackFramebufferLoad(rdp, t.tmem, words, mask, g.source, g.source + endOffset, rowTexels, tile ? N : 0, g.rgba32,
                         kind != LoadKind::TLUT);
}

}  // namespace

// Closes the current pair when the range from start up to, but not including, end meets rows that
// the pair drew, so that the load sees finished pixels. Colour is tested first, and depth just
// when colour does not match.
void RDP::checkFramebufferRead(std::uint32_t start, std::uint32_t end) {
    GraphicsState& gs = *graphicsState;
    FramebufferPair& p = gs.workload().currentFramebufferPair();
    const QuarterPixelRect& rc = p.drawColorRect;
    if (rc.isEmpty()) {
        return;
    }
    const auto top = static_cast<std::uint32_t>(rc.uly >> 2);
    // The lower edge rounds up to a whole row, so 957 gives 240, while the upper edge rounds down.
    // Rows between them count at full width, whichever columns were drawn.
    const auto bottom = static_cast<std::uint32_t>((static_cast<std::int64_t>(rc.lry) + 3) >> 2);
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(p.colorWidth) << p.colorSiz) / 2;
    if (start < p.colorAddress + bottom * rowBytes && p.colorAddress + top * rowBytes < end) {
        // The flag gives the flush reason below and stays set until startFramebufferPair clears
        // it.
        colorImageChanged = true;
    } else if (p.depthWrite && !p.drawDepthRect.isEmpty()) {
        const QuarterPixelRect& rd = p.drawDepthRect;
        const auto dTop = static_cast<std::uint32_t>(rd.uly >> 2);
        const auto dBottom = static_cast<std::uint32_t>((static_cast<std::int64_t>(rd.lry) + 3) >> 2);
        // Depth takes 2 bytes per pixel and shares the colour image's width.
        const std::uint32_t depthRow = p.colorWidth * 2u;
        const std::uint32_t z0 = p.depthAddress + depthRow * dTop;
        if (start < z0 + (dBottom - dTop) * depthRow && z0 < end) {
            depthImageChanged = true;
        } else {
            return;
        }
    } else {
        return;
    }
    // Submission comes before closing, as in startFramebufferPair, so that the last draw call
    // belongs to the pair that drew it.
    gs.submitPendingDrawCall();
    gs.closeFramebufferPair(colorImageChanged ? kFlushSamplesColor : kFlushSamplesDepth);
}

// Adds a warning in developer mode and does nothing otherwise. The format must take the load index
// first and then up to three unsigned values; surplus arguments are ignored by snprintf, and text
// beyond 255 characters is cut.
void RDP::warnSizeMismatch(const char* format, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const UserConfiguration* user = graphicsState->shared().userConfiguration;
    if (user == nullptr || !user->developerMode) {
        return;
    }
    Workload& w = graphicsState->workload();
    // The load has not been recorded yet, so the current list size is the index it will get.
    const auto loadIndex = static_cast<std::uint32_t>(w.drawData.loadOperations.size());
    char text[256];
    std::snprintf(text, sizeof(text), format, loadIndex, a, b, c);
    w.warnings.push_back({0, text, {loadIndex, 0, 0}});
}

// Copies the descriptor and image as they are now, so setTileSizeFields must have run before. The
// tile number indexes tiles directly, and the callers mask it to 0 to 7 first.
void RDP::recordLoad(LoadOperation::Type type, std::uint8_t tile, std::uint16_t uls, std::uint16_t ult,
                     std::uint16_t lrs, std::uint16_t lrt) {
    LoadOperation op;
    op.type = type;
    op.tile = tiles[tile];
    op.textureImage = textureImage;
    op.tileIndex = tile;
    op.uls = uls;
    op.ult = ult;
    op.lrs = lrs;
    op.lrt = lrt;
    graphicsState->workload().drawData.loadOperations.push_back(op);
    markChanged(DrawCallChange::Texture);
}

void RDP::loadBlock(std::uint8_t t, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t dxt) {
    t &= 7;
    setTileSizeFields(t, uls, ult, lrs, dxt);
    // A refused load still leaves its coordinates in the descriptor, because they were stored
    // above. Nothing is tracked or recorded for it.
    if (lrs < uls || lrs >= 2048) {
        return;
    }
    if (textureImage.siz != tiles[t].siz) {
        warnSizeMismatch("Load Operation #%u: RDP::loadBlock called with texture image siz %u and tile descriptor "
                         "#%u with siz %u. Pixel size mismatch might not work correctly.",
                         textureImage.siz, t, tiles[t].siz);
    }
    loadBlockOperation(tiles[t], textureImage, true);
    recordLoad(LoadOperation::Block, t, uls, ult, lrs, dxt);
}

void RDP::loadTile(std::uint8_t t, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt) {
    t &= 7;
    setTileSizeFields(t, uls, ult, lrs, lrt);
    // Just the horizontal order is tested. A lower edge above the upper one is recorded, and
    // copyLoad then finds no rows to copy.
    if (lrs < uls) {
        return;
    }
    if (textureImage.siz != tiles[t].siz) {
        warnSizeMismatch("Load Operation #%u: RDP::loadTile called with texture image siz %u and tile descriptor "
                         "#%u with siz %u. Pixel size mismatch might not work correctly.",
                         textureImage.siz, t, tiles[t].siz);
    }
    loadTileOperation(tiles[t], textureImage, true);
    recordLoad(LoadOperation::Tile, t, uls, ult, lrs, lrt);
}

// Mismatched sizes give a warning but do not stop the load, and reversed corners are not refused
// here; copyLoad copies nothing for them.
void RDP::loadTLUT(std::uint8_t t, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt) {
    t &= 7;
    setTileSizeFields(t, uls, ult, lrs, lrt);
    if (textureImage.siz != 2) {
        warnSizeMismatch("Load Operation #%u: RDP::loadTLUT called with incorrect texture image siz %u. Loading "
                         "TLUTs that don't use 16-bit formats might not work correctly.",
                         textureImage.siz, 0, 0);
    }
    if (tiles[t].siz != 0) {
        warnSizeMismatch("Load Operation #%u: RDP::loadTLUT called with incorrect tile descriptor #%u with siz %u. "
                         "Loading TLUTs that don't use 4-bit formats as their tile size might not work correctly.",
                         t, tiles[t].siz, 0);
    }
    loadTLUTOperation(tiles[t], textureImage, true);
    recordLoad(LoadOperation::TLUT, t, uls, ult, lrs, lrt);
}

// Also serves loadBlock, whose dxt lands in lrt, where copyLoad picks it up.
void RDP::setTileSizeFields(std::uint8_t t, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                            std::uint16_t lrt) {
    TileDescriptor& tile = tiles[t & 7];
    tile.uls = uls;
    tile.ult = ult;
    tile.lrs = lrs;
    tile.lrt = lrt;
}

// With track set the load is checked against the framebuffers, and without it the texels are
// copied. Both use the same geometry, so the tracked words match the copied ones in layout.
void RDP::loadBlockOperation(const TileDescriptor& tile, const TextureImage& image, bool track) {
    const LoadGeometry g = geometryOf(LoadKind::Block, tile, image);
    track ? trackLoad(*this, LoadKind::Block, tile, g) : copyLoad(*this, LoadKind::Block, tile, g);
}

void RDP::loadTileOperation(const TileDescriptor& tile, const TextureImage& image, bool track) {
    const LoadGeometry g = geometryOf(LoadKind::Tile, tile, image);
    track ? trackLoad(*this, LoadKind::Tile, tile, g) : copyLoad(*this, LoadKind::Tile, tile, g);
}

void RDP::loadTLUTOperation(const TileDescriptor& tile, const TextureImage& image, bool track) {
    const LoadGeometry g = geometryOf(LoadKind::TLUT, tile, image);
    track ? trackLoad(*this, LoadKind::TLUT, tile, g) : copyLoad(*this, LoadKind::TLUT, tile, g);
}

// Tells whether a tile load of these coordinates would read a rectangle of a framebuffer. The
// descriptor is a changed copy and the real one stays as it was, but the call can still close the
// current framebuffer pair through checkFramebufferRead.
bool RDP::isTileInFramebuffer(std::uint8_t t, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                              std::uint16_t lrt) {
    const DebugToggles* emulator = graphicsState->shared().debugToggles;
    if (lrs < uls || emulator == nullptr || !emulator->copyWithGPU) {
        return false;
    }
    const TileDescriptor tile = withCoordinates(tiles[t & 7], uls, ult, lrs, lrt);
    const LoadGeometry g = geometryOf(LoadKind::Tile, tile, textureImage);
    const std::uint32_t end = g.source + (static_cast<std::uint32_t>(g.rows) - 1) * g.rowBytes +
                              static_cast<std::uint32_t>(g.units) * 8;
    checkFramebufferRead(g.source, end);
    const Framebuffer* f = graphicsState->framebufferManager.findMostRecentOverlapping(g.source, end);
    if (f == nullptr) {
        return false;
    }
    FramebufferTile key;
    return f->rangeOfAddress(g.source, end, static_cast<std::uint32_t>(tile.line) << (4 - (tile.siz & 3) + (g.rgba32 ? 1 : 0)),
                             static_cast<std::uint32_t>(g.rows), key);
}

// Hashes the source bytes that such a tile load spans, followed by the four extra values, and
// looks the hash up. The caller gets the hash even if there is no replacement, but it is left
// untouched when uls exceeds lrs.
bool RDP::tileHasReplacement(std::uint8_t t, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                             std::uint16_t lrt, std::uint8_t extra1, std::uint8_t extra2, std::uint16_t extra3,
                             std::uint16_t extra4, std::uint64_t& hash) {
    if (uls > lrs) {
        return false;
    }
    const TileDescriptor tile = withCoordinates(tiles[t & 7], uls, ult, lrs, lrt);
    const LoadGeometry g = geometryOf(LoadKind::Tile, tile, textureImage);
    // The rows as RDRAM stores them (host order), cut where RDRAM ends; none when the last row
    // lies above the first.
    const GraphicsState& gs = *graphicsState;
    // Spans from the first row's start to the last row's end, including bytes between rows that
    // the tile does not use: 32 rows of stride 640 and 8 words give 31 * 640 + 64 = 19904. The
    // 64-bit arithmetic avoids overflow.
    const std::int64_t length = std::int64_t{g.rows - 1} * g.rowBytes + std::int64_t{g.units} * 8;
    // Start is held to the RDRAM size first, so the subtraction below cannot go negative and wrap.
    // Without RDRAM both are zero and just the extra values are hashed.
    const std::uint64_t start = std::min<std::uint64_t>(g.source, gs.rdram != nullptr ? gs.rdramSize : 0);
    const std::uint64_t bytes = std::min<std::uint64_t>(length > 0 ? static_cast<std::uint64_t>(length) : 0,
                                                        (gs.rdram != nullptr ? gs.rdramSize : 0) - start);
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    if (bytes != 0) {
        XXH3_64bits_update(state, gs.rdram + start, static_cast<std::size_t>(bytes));
    }
    // The order and width of these values are part of the hash, so changing either gives other
    // hashes and existing replacements are no longer found.
    XXH3_64bits_update(state, &extra1, sizeof(extra1));
    XXH3_64bits_update(state, &extra2, sizeof(extra2));
    XXH3_64bits_update(state, &extra3, sizeof(extra3));
    XXH3_64bits_update(state, &extra4, sizeof(extra4));
    hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    TextureReplacementLookup* replacements = gs.shared().textureReplacements;
    return replacements != nullptr && replacements->hasReplacement(hash);
}

// Takes the descriptor and image from the record, not from the live state. Records must be
// replayed in order, since later loads may overwrite the same TMEM.
void RDP::replayLoad(const LoadOperation& operation) {
    // Keeps the latest load for each of the 512 TMEM word addresses, by the word where it starts;
    // a newer load at the same start replaces the older entry.
    loadHistory[operation.tile.tmem & 511] = operation;
    switch (operation.type) {
        case LoadOperation::Tile: loadTileOperation(operation.tile, operation.textureImage, false); break;
        case LoadOperation::Block: loadBlockOperation(operation.tile, operation.textureImage, false); break;
        case LoadOperation::TLUT: loadTLUTOperation(operation.tile, operation.textureImage, false); break;
        default: break;
    }
}

}  // namespace Opal

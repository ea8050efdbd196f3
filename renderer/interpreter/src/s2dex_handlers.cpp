/*
 * Carries out object texture loads and passes move words and texture rectangles on to the handlers
 * of the other command sets. A load command copies its record from RDRAM into the RSP's object
 * buffer, and loadObjectTexture then checks it against the status words and turns it into RDP
 * texture image, tile and load calls. Buffer, status words and render mode live in the RSP state
 * and outlast a command, so the reset hooks settle what a new task starts with.
 */
#include <algorithm>
#include <cstring>

#include "opal/gbi_handlers.hpp"
#include "opal/graphics_state.hpp"
#include "opal/n64_memory.hpp"

// The sprite families' commands that need no background strips: object texture loads, the object
// render mode, their move words and texture rectangles, and the families' task hooks.
namespace Opal {

namespace {

// The object texture record as it lies at the start of the RSP's object buffer.
struct ObjectTextureRecord {
    static constexpr std::uint32_t kType = 0;
    static constexpr std::uint32_t kImage = 4;
    static constexpr std::uint32_t kTmem = 8;
    static constexpr std::uint32_t kSize = 10;
    static constexpr std::uint32_t kLine = 12;
    static constexpr std::uint32_t kSid = 14;
    static constexpr std::uint32_t kFlag = 16;
    static constexpr std::uint32_t kMask = 20;
};

enum ObjectLoadKind : std::uint32_t {
    kLoadTLUT = 0x30,
    kLoadBlock = 0x33,
    kLoadTile = 0x34,
};

constexpr std::uint32_t kS2DEXMoveWordFog = 8;

// Runs the ucode texture rectangle when the next command is this layout's half word 1.
void texRectBeforeHalfWord(GraphicsState* state, const GfxCommand** cursor, std::uint32_t halfWordOpcode) {
    // Only looks ahead and does not move the cursor itself. The readability check has to come
    // first, as the list may end at this command.
    const GfxCommand* next = *cursor + 1;
    if (state->isReadable(next, sizeof(GfxCommand)) && next->opcode() == halfWordOpcode) {
        handleRDPTexRect(state, cursor);
    }
}

}  // namespace

void loadObjectTexture(GraphicsState* state, const std::uint8_t* record) {
    using R = ObjectTextureRecord;
    RSPState& rsp = state->rsp;
    const std::uint32_t type = n64::readU32(record, R::kType);
    const std::uint16_t size = n64::readU16(record, R::kSize);
    const std::uint16_t line = n64::readU16(record, R::kLine);
    const std::uint16_t tmem = n64::readU16(record, R::kTmem);
    // The low byte of the field is a byte offset into 32-bit status words, so 0, 4, 8 and 12 name
    // slots 0 to 3.
    const std::uint32_t slot = (n64::readU16(record, R::kSid) & 0xFFu) >> 2;
    const std::uint32_t flag = n64::readU32(record, R::kFlag);
    const std::uint32_t mask = n64::readU32(record, R::kMask);
    // Only four status words exist: a record naming another slot always loads and marks nothing.
    if (slot < rsp.objectStatus.size()) {
        std::uint32_t& status = rsp.objectStatus[slot];
        // The masked status already equals the flag, so this texture counts as loaded and the RDP
        // calls are skipped.
        if ((status & mask) == flag) {
            return;
        }
        // Changes only the bits under mask, so other textures can share the slot.
        status = (status & ~mask) | (flag & mask);
    }
    state->rdp.setTextureImage(0, 2, static_cast<std::uint16_t>(size + 1),
                               rsp.segmentedToPhysicalUnmasked(n64::readU32(record, R::kImage)));
    // Sign extension lets this byte act as a mask on the size: 0xFC becomes -4 and 0 clears the
    // line length. For type 0x00FC1034 and size 79, 80 passes the mask and gives a line of 20
    // words, and the 0x10 byte gives texel size 2.
    const auto typeByte = static_cast<std::int32_t>(static_cast<std::int8_t>((type >> 16) & 0xFF));
    const std::uint32_t f = ((static_cast<std::uint32_t>(typeByte) << 7) & (static_cast<std::uint32_t>(size + 1) << 7)) |
                            (((type >> 8) & 0xFFu) << 16) | tmem;
    state->rdp.setTile(7, static_cast<std::uint8_t>((f >> 21) & 7), static_cast<std::uint8_t>((f >> 19) & 3),
                       static_cast<std::uint16_t>((f >> 9) & 0x1FF), static_cast<std::uint16_t>(f & 0x1FF), 0, 0, 0, 0,
                       0, 0, 0);
    const std::uint32_t x = line | (std::uint32_t{size} << 14);
    const auto hi = static_cast<std::uint16_t>((x >> 12) & 0xFFF);
    const auto lo = static_cast<std::uint16_t>(x & 0xFFF);
    // Another kind loads nothing, though its status and tile are already set by now.
    switch (type & 0x3F) {
        case kLoadBlock: state->rdp.loadBlock(7, 0, 0, hi, lo); break;
        case kLoadTile: state->rdp.loadTile(7, 0, 0, hi, lo); break;
        case kLoadTLUT: state->rdp.loadTLUT(7, 0, 0, hi, 0); break;
        default: break;
    }
}

void handleS2DEXObjLoadTxtr(GraphicsState* state, const GfxCommand** cursor) {
    RSPState& rsp = state->rsp;
    // The field holds the length less one, so 23 means 24 bytes. 255 wraps to 0, which copies
    // nothing and uses the record already in the buffer.
    const std::uint32_t count = ((*cursor)->fieldW0(0, 8) + 1) & 0xFF;
    if (count != 0) {
        // A record outside readable memory is not copied, and nothing is loaded for it.
        const std::uint8_t* source = state->resolveRange(rsp.segmentedToPhysical((*cursor)->w1), count);
        if (source == nullptr) {
            return;
        }
        // A copy shorter than the record leaves the rest of the earlier one in place, and
        // loadObjectTexture reads both together.
        std::memcpy(rsp.objectBuffer.data(), source, count);
    }
    loadObjectTexture(state, rsp.objectBuffer.data());
}

void handleS2DEXObjRenderMode(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.setObjRenderMode((*cursor)->w1);
}

void handleS2DEXMoveWord(GraphicsState* state, const GfxCommand** cursor) {
    // The fog index is dropped here, and the rest go to the shared handler. The S2DEX2 variant
    // does the same but finds the index in bits 16 to 23.
    if ((*cursor)->fieldW0(0, 8) != kS2DEXMoveWordFog) {
        handleF3DMoveWord(state, cursor);
    }
}

void handleS2DEX2MoveWord(GraphicsState* state, const GfxCommand** cursor) {
    if ((*cursor)->fieldW0(16, 8) != kS2DEXMoveWordFog) {
        handleF3DEX2MoveWord(state, cursor);
    }
}

void handleS2DEXTexRect(GraphicsState* state, const GfxCommand** cursor) { texRectBeforeHalfWord(state, cursor, 0xB4); }

void handleS2DEX2TexRect(GraphicsState* state, const GfxCommand** cursor) {
    texRectBeforeHalfWord(state, cursor, 0xE1);
}

// Bit 8 of this mode makes one-cycle backgrounds load for bilerp, so it must not carry over from
// the task before. Object buffer and status words are kept here.
void resetS2DEXTaskState(GraphicsState* state) { state->rsp.objRenderMode = 0; }

void resetS2DEX2TaskState(GraphicsState* state) {
    state->rsp.objRenderMode = 0;
    state->rsp.objectBuffer.fill(0);
    // With the status words cleared, a record with a nonzero flag loads again in the new task even
    // if an earlier one had marked it.
    state->rsp.objectStatus.fill(0);
}

}  // namespace Opal

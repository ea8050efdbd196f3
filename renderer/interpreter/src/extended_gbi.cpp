/*
 * Decodes the extended commands a display list may carry and forwards their fields to the RSP, the
 * RDP or the graphics state. handleNoOpExtension answers the no-op form, which reports support,
 * turns the extended opcode on or off, or calls and branches to another list.
 * dispatchExtendedCommand uses the low 24 bits of w0 as an index into a table that
 * initExtendedCommandTable has to fill first. Handlers that need more than one command read their
 * own words, then claim the following ones through takeFollowingCommands, and do nothing more if
 * that returns null.
 */
#include <array>
#include <cstring>

#include "opal/gbi_handlers.hpp"
#include "opal/graphics_state.hpp"

// The extended GBI: the switch that rides on every family's no-op command, and the sub-commands
// of the extended opcode. The sub-command table is filled once when the first registry is built
// and only read afterwards; everything runs on the Gfx Thread.
namespace Opal {

namespace {

// A no-op whose low 24 bits of w0 differ from this value is an ordinary no-op and has no effect.
constexpr std::uint32_t kExtendedMarker = 0x525464;
// Sizes the table and bounds the dispatch, so it has to grow with each command added to the list
// below.
constexpr std::uint32_t kExtendedCommandCount = 52;

// Values of the top four bits of the no-op's w1. The other 28 bits carry an address or an opcode.
enum ExtensionControl : std::uint32_t {
    kReportSupport = 0,
    kEnable = 1,
    kDisable = 2,
    kCall = 3,
    kBranch = 4,
};

// Entries are null until the table is filled, and dispatchExtendedCommand skips null ones.
std::array<GBICommandHandler, kExtendedCommandCount> extendedCommandTable{};

// The cast through int16_t restores the sign: 0xFFFC becomes -4, one pixel left of or above the
// origin in quarter pixels.
std::int32_t signed16(std::uint32_t w, unsigned shift) { return static_cast<std::int16_t>((w >> shift) & 0xFFFFu); }

// ulx w0[16..31], uly w0[0..15], lrx w1[16..31], lry w1[0..15].
QuarterPixelRect signedRect(const GfxCommand& c) {
    return {signed16(c.w0, 16), signed16(c.w0, 0), signed16(c.w1, 16), signed16(c.w1, 0)};
}

// Same layout as signedRect but without a sign, so 0xFFFC stays 65532. The scissor bounds use it.
QuarterPixelRect unsignedRect(const GfxCommand& c) {
    return {static_cast<std::int32_t>(c.fieldW0(16, 16)), static_cast<std::int32_t>(c.fieldW0(0, 16)),
            static_cast<std::int32_t>(c.fieldW1(16, 16)), static_cast<std::int32_t>(c.fieldW1(0, 16))};
}

// Origins at w1[first..first+11] and w1[first+12..first+23].
ExtendedAlignment originsAt(const GfxCommand& c, unsigned first) {
    ExtendedAlignment alignment;
    alignment.leftOrigin = static_cast<std::uint16_t>(c.fieldW1(first, 12));
    alignment.rightOrigin = static_cast<std::uint16_t>(c.fieldW1(first + 12, 12));
    return alignment;
}

// Takes the alignment by value and fills in only its offsets, so the caller's origins pass through
// unchanged.
ExtendedAlignment withOffsets(ExtendedAlignment alignment, const GfxCommand& offsets) {
    const QuarterPixelRect o = signedRect(offsets);
    alignment.ulxOffset = o.ulx;
    alignment.ulyOffset = o.uly;
    alignment.lrxOffset = o.lrx;
    alignment.lryOffset = o.lry;
    return alignment;
}

// The push and projection bits are kept apart from the group's fields because they choose what the
// RSP does with the group and are not stored in it.
struct GroupCommand {
    bool push;
    bool projection;
    MatrixGroup fields;
};

// Unpacks bits 0 to 25 of w0. For example 0x0B sets push and projection, leaves mode at 0 and
// gives pos the value 1.
GroupCommand groupFields(std::uint32_t w0, std::uint32_t id) {
    auto f = [w0](unsigned shift, unsigned width) {
        return static_cast<std::uint8_t>((w0 >> shift) & ((1u << width) - 1u));
    };
    MatrixGroup g;
    g.id = id;
    g.mode = f(2, 1);
    g.pos = f(3, 2);
    g.rot = f(5, 2);
    g.scale = f(7, 2);
    g.skew = f(9, 2);
    g.persp = f(11, 2);
    g.vert = f(13, 2);
    g.tile = f(15, 2);
    g.order = f(17, 2);
    g.edit = f(19, 1);
    g.aspect = f(20, 2);
    g.tc = f(22, 2);
    g.lookAt = f(24, 2);
    return {f(0, 1) != 0, f(1, 1) != 0, g};
}

// Gives every handler the signature the table expects. The cursor is marked as possibly unused
// because the stack handlers and some others never read it.
#define OPAL_EXTENDED(name) void name(GraphicsState* state, [[maybe_unused]] const GfxCommand** cursor)

OPAL_EXTENDED(extendedTexRect) {
    // The command's own word is copied first, because takeFollowingCommands is given the cursor
    // and may move it.
    const std::uint32_t w1 = (*cursor)->w1;
    const GfxCommand* next = takeFollowingCommands(state, cursor, 2);
    if (next == nullptr) return;
    ExtendedAlignment alignment;
    // The tile index fills bits 0 to 2, so the origins start at bit 3 and bit 15 and originsAt,
    // which reads from one starting bit, would also fit with first = 3.
    alignment.leftOrigin = static_cast<std::uint16_t>((w1 >> 3) & 0xFFFu);
    alignment.rightOrigin = static_cast<std::uint16_t>((w1 >> 15) & 0xFFFu);
    const auto tile = static_cast<std::uint8_t>(w1 & 7u);
    const bool flip = ((w1 >> 7) & 1u) != 0;  // also bit 4 of the left origin
    // The first following command holds the corners and the second four signed 16-bit values, two
    // in each word.
    const QuarterPixelRect r = signedRect(next[0]);
    state->rdp.drawTexRectAligned(r.ulx, r.uly, r.lrx, r.lry, tile, static_cast<std::int16_t>(next[1].w0 >> 16),
                                  static_cast<std::int16_t>(next[1].w0), static_cast<std::int16_t>(next[1].w1 >> 16),
                                  static_cast<std::int16_t>(next[1].w1), flip, alignment);
}

OPAL_EXTENDED(extendedFillRect) {
    // The origins are read before the next command is claimed, while the cursor still points at
    // this one.
    const ExtendedAlignment alignment = originsAt(**cursor, 0);
    if (const GfxCommand* next = takeFollowingCommands(state, cursor, 1)) {
        const QuarterPixelRect r = signedRect(*next);
        state->rdp.drawFillRectAligned(r.ulx, r.uly, r.lrx, r.lry, alignment);
    }
}

// Sets a viewport from the address in the next command's w1, with zero offsets.
// extendedSetViewportAlign takes no address and passes an origin with two offsets.
OPAL_EXTENDED(extendedSetViewportAligned) {
    const auto origin = static_cast<std::uint16_t>((*cursor)->fieldW1(0, 12));
    if (const GfxCommand* next = takeFollowingCommands(state, cursor, 1)) {
        state->rsp.setViewportAligned(next->w1, origin, 0, 0);
    }
}

OPAL_EXTENDED(extendedSetScissor) {
    const auto mode = static_cast<std::uint8_t>((*cursor)->fieldW1(0, 2));
    // The mode takes the two lowest bits, which moves the origins up to bits 2 to 13 and 14 to 25.
    const ExtendedAlignment alignment = originsAt(**cursor, 2);
    if (const GfxCommand* next = takeFollowingCommands(state, cursor, 1)) {
        const QuarterPixelRect r = signedRect(*next);
        state->rdp.setScissorWithAlignment(mode, r.ulx, r.uly, r.lrx, r.lry, alignment);
    }
}

// Draws nothing itself. It hands origins and offsets to the RDP, whereas extendedFillRect passes
// its alignment along with one rectangle.
OPAL_EXTENDED(extendedSetRectAlign) {
    const ExtendedAlignment origins = originsAt(**cursor, 0);
    if (const GfxCommand* next = takeFollowingCommands(state, cursor, 1)) {
        state->rdp.setRectAlign(withOffsets(origins, *next));
    }
}

OPAL_EXTENDED(extendedSetViewportAlign) {
    const auto origin = static_cast<std::uint16_t>((*cursor)->fieldW1(0, 12));
    if (const GfxCommand* next = takeFollowingCommands(state, cursor, 1)) {
        state->rsp.setViewportAlign(origin, static_cast<std::int16_t>(next->w0 >> 16), static_cast<std::int16_t>(next->w0));
    }
}

// Needs two more commands: signed offsets first, then unsigned bounds. If they cannot be taken,
// the alignment stays as it was.
OPAL_EXTENDED(extendedSetScissorAlign) {
    const ExtendedAlignment origins = originsAt(**cursor, 0);
    if (const GfxCommand* next = takeFollowingCommands(state, cursor, 2)) {
        ExtendedAlignment alignment = withOffsets(origins, next[0]);
        alignment.bounds = unsignedRect(next[1]);
        state->rdp.setScissorAlign(alignment);
    }
}

// Only the low 16 bits of w1 reach the override.
OPAL_EXTENDED(extendedRefreshRate) { state->setRefreshRateOverride(static_cast<std::uint16_t>((*cursor)->w1)); }

OPAL_EXTENDED(extendedBeginVertexZTest) {
    state->rsp.beginVertexZTest(static_cast<std::uint8_t>((*cursor)->w1));
}

OPAL_EXTENDED(extendedEndVertexZTest) { state->rsp.endVertexZTest(); }

// The group id fills all of w1, so the field bits have to come from the next command's w0.
OPAL_EXTENDED(extendedMatrixGroup) {
    const std::uint32_t id = (*cursor)->w1;
    if (const GfxCommand* next = takeFollowingCommands(state, cursor, 1)) {
        const GroupCommand group = groupFields(next->w0, id);
        state->rsp.matrixGroup(id, group.push, group.projection, group.fields);
    }
}

OPAL_EXTENDED(extendedPopMatrixGroup) {
    state->rsp.popMatrixGroup(static_cast<std::uint8_t>((*cursor)->w1), (*cursor)->fieldW0(8, 1) != 0);
}

OPAL_EXTENDED(extendedFlag0) { state->rdp.setExtendedFlag0(((*cursor)->w1 & 1u) != 0); }
OPAL_EXTENDED(extendedField1) { state->rdp.setExtendedField1(static_cast<std::uint8_t>((*cursor)->w1 & 3u)); }
OPAL_EXTENDED(extendedFlag3) { state->rdp.setExtendedFlag3(((*cursor)->w1 & 1u) != 0); }
OPAL_EXTENDED(extendedForceBranch) { state->rsp.setForceBranch(static_cast<std::uint8_t>((*cursor)->w1 & 1u)); }

OPAL_EXTENDED(extendedRenderToRAM) {
    state->setRenderToRAMOverride(static_cast<std::uint8_t>((*cursor)->w1 & 1u));
}

OPAL_EXTENDED(extendedEditGroupByAddress) {
    const std::uint32_t address = (*cursor)->w1;
    if (const GfxCommand* next = takeFollowingCommands(state, cursor, 1)) {
        // The group is found by its address here, so the id is passed as 0. The push bit is
        // decoded but plays no part in an edit.
        const GroupCommand group = groupFields(next->w0, 0);
        state->rsp.editMatrixGroupByAddress(address, group.projection, group.fields);
    }
}

// The count sits in bits 8 to 15 of w1 and the first index in bits 0 to 7, which leaves the
// address to the next command's w1.
OPAL_EXTENDED(extendedLoadVertices) {
    const auto count = static_cast<std::uint8_t>((*cursor)->fieldW1(8, 8));
    const auto first = static_cast<std::uint8_t>((*cursor)->fieldW1(0, 8));
    if (const GfxCommand* next = takeFollowingCommands(state, cursor, 1)) {
        state->rsp.loadVerticesExtended(next->w1, count, first);
    }
}

// A push or pop of one of the RSP's state stacks.
template <void (RSPState::*operation)()>
OPAL_EXTENDED(extendedRSPStack) {
    (state->rsp.*operation)();
}

// A push or pop of one of the RDP's state stacks.
template <void (RDP::*operation)()>
OPAL_EXTENDED(extendedRDPStack) {
    (state->rdp.*operation)();
}

OPAL_EXTENDED(extendedDitherNoise) {
    // The factor is 1/1024, so 1024 gives a strength of 1.0 and 512 gives 0.5.
    state->setDitherNoiseStrength(static_cast<float>((*cursor)->w1 & 0xFFFFu) * 0.0009765625f);
}

OPAL_EXTENDED(extendedAddressing) { state->setExtendedAddressing(((*cursor)->w1 & 1u) != 0); }
OPAL_EXTENDED(extendedFloatMatrixB) { state->rsp.setFloatMatrixB((*cursor)->w1); }
OPAL_EXTENDED(extendedFloatMatrixA) { state->rsp.setFloatMatrixA((*cursor)->w1); }
// w1[0] = 1 turns the no-near-clipping flag off.
OPAL_EXTENDED(extendedNoN) { state->rsp.setNoN(((*cursor)->w1 & 1u) == 0 ? 1 : 0); }

OPAL_EXTENDED(extendedMatrixFloat) {
    // Keeps only the low eight bits, which hold the matrix flags.
    std::uint8_t params = static_cast<std::uint8_t>((*cursor)->w1);
    if (const GBIFamilyTable* family = state->currentFamily()) {
        // Flips the flag bits that the family's push constant names, so the same command can serve
        // families that encode push differently. If that constant is 1, params 3 becomes 2.
        // Without a current family the flags pass through unchanged.
        params = static_cast<std::uint8_t>(params ^ (family->constant(kMatrixPush) & 0xFFu));
    }
    if (const GfxCommand* next = takeFollowingCommands(state, cursor, 1)) {
        state->rsp.matrixFloat(next->w1, params);
    }
}

OPAL_EXTENDED(extendedVertexAddressPair) {
    const bool enable = ((*cursor)->w1 & 1u) != 0;
    const auto entry = static_cast<std::uint8_t>((*cursor)->fieldW1(1, 4));
    // The next command is claimed before the entry is checked, so a command with an entry above 1
    // still uses up its operand instead of leaving it to run as a command.
    const GfxCommand* next = takeFollowingCommands(state, cursor, 1);
    if (next != nullptr && entry <= 1) {
        state->rsp.setVertexAddressPair(enable ? 1 : 0, entry, next->w0, next->w1);
    }
}

OPAL_EXTENDED(extendedPoint) {
    // Two signed 16-bit halves: 0x0010FFF0 gives 16 and -16.
    state->setExtendedPoint(static_cast<std::int16_t>((*cursor)->w1 >> 16), static_cast<std::int16_t>((*cursor)->w1));
}

OPAL_EXTENDED(extendedRectMode) { state->rdp.setRectMode(static_cast<std::uint8_t>((*cursor)->w1 & 3u)); }

#undef OPAL_EXTENDED

}  // namespace

// The static local runs the lambda on the first call only, so later calls cost nothing and cannot
// rewrite the table while it is in use.
void initExtendedCommandTable() {
    static const bool filled = [] {
        // The position in this list is the command's number in the display list, so new handlers
        // go at the end and existing ones must not move. Too many entries fail to compile, while
        // missing ones at the end stay null.
        extendedCommandTable = {
            handleNoOp,                                 // 0
            handleNoOp,                                 // 1
            extendedTexRect,                            // 2
            extendedFillRect,                           // 3
            extendedSetViewportAligned,                 // 4
            extendedSetScissor,                         // 5
            extendedSetRectAlign,                       // 6
            extendedSetViewportAlign,                   // 7
            extendedSetScissorAlign,                    // 8
            extendedRefreshRate,                        // 9
            extendedBeginVertexZTest,                   // 10
            extendedEndVertexZTest,                     // 11
            extendedMatrixGroup,                        // 12
            extendedPopMatrixGroup,                     // 13
            extendedFlag0,                              // 14
            extendedField1,                             // 15
            extendedFlag3,                              // 16
            extendedForceBranch,                        // 17
            extendedRenderToRAM,                        // 18
            extendedEditGroupByAddress,                 // 19
            extendedLoadVertices,                       // 20
            extendedRSPStack<&RSPState::pushViewport>,                       // 21
            extendedRSPStack<&RSPState::popViewport>,                        // 22
            extendedRDPStack<&RDP::pushScissor>,         // 23
            extendedRDPStack<&RDP::popScissor>,          // 24
            extendedRSPStack<&RSPState::pushOtherMode>,                      // 25
            extendedRSPStack<&RSPState::popOtherMode>,                       // 26
            extendedRDPStack<&RDP::pushCombine>,         // 27
            extendedRDPStack<&RDP::popCombine>,          // 28
            extendedRSPStack<&RSPState::pushProjectionMatrix>,                     // 29
            extendedRSPStack<&RSPState::popProjectionMatrix>,                      // 30
            extendedRDPStack<&RDP::pushEnvColor>,        // 31
            extendedRDPStack<&RDP::popEnvColor>,         // 32
            extendedRDPStack<&RDP::pushBlendColor>,      // 33
            extendedRDPStack<&RDP::popBlendColor>,       // 34
            extendedRDPStack<&RDP::pushFogColor>,        // 35
            extendedRDPStack<&RDP::popFogColor>,         // 36
            extendedRDPStack<&RDP::pushFillColor>,       // 37
            extendedRDPStack<&RDP::popFillColor>,        // 38
            extendedRDPStack<&RDP::pushPrimColor>,       // 39
            extendedRDPStack<&RDP::popPrimColor>,        // 40
            extendedRSPStack<&RSPState::pushGeometryMode>,                   // 41
            extendedRSPStack<&RSPState::popGeometryMode>,                    // 42
            extendedDitherNoise,                        // 43
            extendedAddressing,                         // 44
            extendedFloatMatrixB,                       // 45
            extendedFloatMatrixA,                       // 46
            extendedNoN,                                // 47
            extendedMatrixFloat,                        // 48
            extendedVertexAddressPair,                  // 49
            extendedPoint,                              // 50
            extendedRectMode,                           // 51
        };
        return true;
    }();
    (void)filled;
}

// The cursor goes to the handler as a pointer to a pointer, so that a handler can move past the
// operands it uses.
void dispatchExtendedCommand(GraphicsState* state, const GfxCommand** cursor) {
    const std::uint32_t index = (*cursor)->fieldW0(0, 24);
    // The bound is tested before the table is read. An unknown number is ignored and leaves the
    // cursor where it was.
    if (index < kExtendedCommandCount && extendedCommandTable[index] != nullptr) {
        extendedCommandTable[index](state, cursor);
    }
}

// Runs for the no-op command, so it works before the extended opcode has been enabled. That is how
// a display list can ask for support and then choose the opcode.
void handleNoOpExtension(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& command = **cursor;
    if (command.fieldW0(0, 24) != kExtendedMarker) {
        return;
    }
    // The address is taken out before any branch moves the cursor.
    const std::uint32_t address = command.fieldW1(0, 28);
    switch (command.fieldW1(28, 4)) {
    case kReportSupport: {
        // The answer goes only where a whole aligned word of readable memory lies.
        const std::uint32_t physical = state->rsp.segmentedToPhysical(address) & ~3u;
        // Nothing is written when the four bytes cannot be resolved, so the display list simply
        // sees no answer.
        if (auto* word = const_cast<std::uint8_t*>(state->resolveRange(physical, 4))) {
            const std::uint32_t supported = 1;
            std::memcpy(word, &supported, sizeof(supported));
        }
        break;
    }
    case kEnable:
        // The low byte of the address field is the opcode that the extended commands will use from
        // here on.
        setExtendedOpcode(state, static_cast<std::uint8_t>(address & 0xFFu));
        break;
    case kDisable:
        clearExtendedOpcode(state);
        break;
    case kCall:
        // The return position has to be saved before the branch replaces the cursor. If the stack
        // cannot take it, the fault is reported with the task's start address and the null cursor
        // ends the list.
        if (!state->pushDisplayList(*cursor)) {
            state->reportDisplayListFault(DisplayListFault::StackDepth, state->taskStart);
            *cursor = nullptr;
            return;
        }
        branchDisplayList(state, cursor, address);
        break;
    case kBranch:
        // Unlike a call, a branch saves no return position, so the current list is not resumed.
        branchDisplayList(state, cursor, address);
        break;
    // Control values above 4 are ignored, just like an ordinary no-op.
    default:
        break;
    }
}

}  // namespace Opal

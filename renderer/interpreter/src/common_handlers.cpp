/*
 * Handles the display-list commands for calls, returns, half words, image addresses and other
 * modes. A handler reads its fields from the command under the cursor and hands them to the
 * graphics state, its RSP or its RDP. Control flow works through the cursor itself: a handler
 * redirects it to branch or return, and a null cursor ends the list.
 */
#include <cstdio>

#include "opal/gbi_handlers.hpp"
#include "opal/graphics_state.hpp"

// The handlers every family shares: calls and returns, the RDP half words, the segmented images.
namespace Opal {

void handleNoOp(GraphicsState*, const GfxCommand**) {}

void handleDisplayList(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& command = **cursor;
    // A call to address zero acts as a return, just like the end command.
    if (command.w1 == 0) {
        *cursor = state->popDisplayList();
        return;
    }
    // Bit 16 of w0 set makes this a plain branch: nothing is pushed, so the target's end returns
    // to the caller's caller. Otherwise the cursor has to be pushed before the branch overwrites
    // it.
    const bool noPush = command.fieldW0(16, 1) != 0;
    if (!noPush && !state->pushDisplayList(*cursor)) {
        state->reportDisplayListFault(DisplayListFault::StackDepth, state->taskStart);
        *cursor = nullptr;
        return;
    }
    branchDisplayList(state, cursor, command.w1);
}

void branchDisplayList(GraphicsState* state, const GfxCommand** cursor, std::uint32_t segmentedAddress) {
    const auto* target =
        reinterpret_cast<const GfxCommand*>(state->resolveAddress(state->rsp.segmentedToPhysical(segmentedAddress)));
    // The interpreter steps past the command the cursor points at, so the target is stored one
    // command early; the step happens on integers, as the target may be any address.
    *cursor = reinterpret_cast<const GfxCommand*>(reinterpret_cast<std::uintptr_t>(target) - sizeof(GfxCommand));
}

// Returns the first of the count commands after the current one and leaves the cursor on the last,
// since the interpreter's own step then moves beyond them. With the cursor at command 10 and count
// 2, it returns 11, leaves 12, and 13 runs next. On null the cursor is null too, and the caller
// must return without using either.
const GfxCommand* takeFollowingCommands(GraphicsState* state, const GfxCommand** cursor, std::uint32_t count) {
    const GfxCommand* following = *cursor + 1;
    if (!state->isReadable(following, std::size_t{count} * sizeof(GfxCommand))) {
        state->reportDisplayListFault(DisplayListFault::OutsideMemory,
                                      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(following) -
                                                                 reinterpret_cast<std::uintptr_t>(state->rdram)));
        *cursor = nullptr;
        return nullptr;
    }
    *cursor += count;
    return following;
}

void handleEndDisplayList(GraphicsState* state, const GfxCommand** cursor) { *cursor = state->popDisplayList(); }

void handleRDPHalf1(GraphicsState* state, const GfxCommand** cursor) { state->rdpHalf1 = (*cursor)->w1; }

void handleRDPHalf2(GraphicsState* state, const GfxCommand** cursor) { state->rdpHalf2 = (*cursor)->w1; }

namespace {

struct ImageFields {
    std::uint8_t fmt;
    std::uint8_t siz;
    std::uint16_t width;
};

ImageFields imageFields(const GfxCommand& c) {
    // The width field holds the width minus one: 319 in the command means 320 pixels.
    return {static_cast<std::uint8_t>(c.fieldW0(21, 3)), static_cast<std::uint8_t>(c.fieldW0(19, 2)),
            static_cast<std::uint16_t>(c.fieldW0(0, 12) + 1)};
}

}  // namespace

void handleSetColorImage(GraphicsState* state, const GfxCommand** cursor) {
    const ImageFields f = imageFields(**cursor);
    state->rsp.setColorImage(f.fmt, f.siz, f.width, (*cursor)->w1);
}

void handleSetDepthImage(GraphicsState* state, const GfxCommand** cursor) { state->rsp.setDepthImage((*cursor)->w1); }

void handleSetTextureImage(GraphicsState* state, const GfxCommand** cursor) {
    const ImageFields f = imageFields(**cursor);
    state->rsp.setTextureImage(f.fmt, f.siz, f.width, (*cursor)->w1);
}

void handleSetOtherMode(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.setOtherMode((*cursor)->fieldW0(0, 24), (*cursor)->w1);
}

// The RDP variants hand w1 straight to the RDP, whereas the handlers above go through the RSP.
void handleRDPSetColorImage(GraphicsState* state, const GfxCommand** cursor) {
    const ImageFields f = imageFields(**cursor);
    state->rdp.setColorImage(f.fmt, f.siz, f.width, (*cursor)->w1);
}

void handleRDPSetDepthImage(GraphicsState* state, const GfxCommand** cursor) { state->rdp.setDepthImage((*cursor)->w1); }

void handleRDPSetTextureImage(GraphicsState* state, const GfxCommand** cursor) {
    const ImageFields f = imageFields(**cursor);
    state->rdp.setTextureImage(f.fmt, f.siz, f.width, (*cursor)->w1);
}

void handleRDPSetOtherMode(GraphicsState* state, const GfxCommand** cursor) {
    state->rdp.setOtherMode((*cursor)->fieldW0(0, 24), (*cursor)->w1);
}

// A full sync flushes the work gathered so far in the graphics state.
void handleRDPFullSync(GraphicsState* state, const GfxCommand**) { state->flush(); }

}  // namespace Opal

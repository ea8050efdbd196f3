/*
 * Decodes the state-setting commands of this layout and forwards their fields to state->rsp, which
 * holds the resulting state. Move memory picks its target by an index in w0 and passes an address
 * in w1, while move word also takes a byte offset that selects the slot to change. Handlers leave
 * the cursor alone except for the forced matrix, which spans several commands. A move-memory index
 * without a case is reported to stderr, whereas an unlisted move-word index is dropped silently.
 */
#include <cstdio>
#include <unordered_set>

#include "opal/gbi_handlers.hpp"
#include "opal/graphics_state.hpp"
#include "platform/thread_scratch.hpp"

// The command handlers of the F3D layout: matrices, move memory and move word, modes, texture.
namespace Opal {

namespace {

enum F3DMoveWordIndex : std::uint32_t {
    kMoveWordLightCount = 2,
    kMoveWordClipRatio = 4,
    kMoveWordSegment = 6,
    kMoveWordFog = 8,
    kMoveWordLightColor = 10,
    kMoveWordVertexPoints = 12,
};

// Each command that carries an unknown index is described once, for the first kMaxReported such
// commands: a game list repeats its commands every frame, and a damaged one must not flood the
// console. Called on the Gfx Thread only.
constexpr std::size_t kMaxReported = 64;

// Commands are told apart by their address relative to rdram, not by their index, so the same
// index found at a second address is reported again.
void reportUnknownMoveMem(GraphicsState* state, const GfxCommand* command) {
    auto relative = [&](const void* p) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p) -
                                          reinterpret_cast<std::uintptr_t>(state->rdram));
    };
    thread_local platform::ThreadScratch<std::unordered_set<std::uint32_t>> t_reported;
    std::unordered_set<std::uint32_t>& reported = t_reported.get();
    // The size is tested before the insert, so the set stops growing at kMaxReported.
    if (reported.size() >= kMaxReported || !reported.insert(relative(command)).second) {
        return;
    }
    std::fprintf(stderr, "Opal F3D MoveMem: index=0x%02X w0=0x%08X w1=0x%08X command=0x%08X taskStart=0x%08X stack=%zu\n",
                 command->fieldW0(16, 8), command->w0, command->w1, relative(command), state->taskStart,
                 state->dlStack.size());
    for (std::size_t i = 0; i < state->dlStack.size(); ++i) {
        const GfxCommand* entry = state->dlStack[i];
        // A stack entry outside readable memory is printed with zero words instead of being
        // dereferenced.
        const bool readable = state->isReadable(entry, sizeof(GfxCommand));
        std::fprintf(stderr, "Opal F3D MoveMem stack[%zu]: address=0x%08X w0=0x%08X w1=0x%08X\n", i, relative(entry),
                     readable ? entry->w0 : 0u, readable ? entry->w1 : 0u);
    }
    std::fflush(stderr);
}

}  // namespace

void handleF3DMatrix(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.matrix((*cursor)->w1, static_cast<std::uint8_t>((*cursor)->fieldW0(16, 8)));
}

void handleF3DMoveMem(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    const std::uint32_t index = c.fieldW0(16, 8);
    if (index == 0x80) {
        state->rsp.setViewport(c.w1);
    } else if (index == 0x82) {
        // The look-at slots run against the index order: 0x82 fills slot 1 and 0x84 fills slot 0.
        state->rsp.setLookAt(1, c.w1);
    } else if (index == 0x84) {
        state->rsp.setLookAt(0, c.w1);
    } else if (index >= 0x86 && index <= 0x94 && (index & 1) == 0) {
        // Even indices from 0x86 to 0x94 are lights 0 to 7; 0x8A gives (0x8A - 0x86) / 2 = 2. Odd
        // ones fall through to the report.
        state->rsp.setLight((index - 0x86) / 2, c.w1);
    } else if (index == 0x9E) {
        // Only the first command's address is used. The cursor then skips the three commands that
        // follow, so they are not run as separate loads.
        state->rsp.forceMatrix(c.w1);
        *cursor += 3;
    } else {
        reportUnknownMoveMem(state, *cursor);
    }
}

void handleF3DMoveWord(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    const std::uint32_t offset = c.fieldW0(8, 16);
    switch (c.fieldW0(0, 8)) {
        // Counts in units of 32 bytes with one entry more than the lights: 96 gives 3 - 1 = 2.
        case kMoveWordLightCount: state->rsp.setLightCount((c.w1 >> 5) - 1); break;
        // Offsets 4, 12, 20 and 28 select ratio entries 0 to 3.
        case kMoveWordClipRatio:
            // An offset below 4 would wrap to a huge index, which the RSP ignores.
            state->rsp.setClipRatio((offset - 4) >> 3, static_cast<std::int16_t>(c.fieldW1(0, 16)));
            break;
        // Bit 10 of w0 is bit 2 of the offset, so this reads offset / 4: offset 0x18 sets segment
        // 6.
        case kMoveWordSegment: state->rsp.setSegment(c.fieldW0(10, 4), c.w1); break;
        case kMoveWordFog:
            state->rsp.setFog(static_cast<std::int16_t>(c.fieldW1(16, 16)), static_cast<std::int16_t>(c.fieldW1(0, 16)));
            break;
        case kMoveWordLightColor: state->rsp.setLightColor(offset >> 5, c.w1); break;
        case kMoveWordVertexPoints:
            // Vertices are 40 bytes apart in this addressing. Offset 96 means vertex 2 and byte 16
            // within it.
            state->rsp.modifyVertex(static_cast<std::uint16_t>(offset / 40), offset % 40, c.w1);
            break;
        default: break;
    }
}

void handleF3DPopMatrix(GraphicsState* state, const GfxCommand** cursor) {
    // Pops a single matrix, and only when w1 is zero; another value leaves the stack alone.
    if ((*cursor)->w1 == 0) {
        state->rsp.popMatrix(1);
    }
}

void handleF3DClearGeometryMode(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.clearGeometryMode((*cursor)->w1);
}

void handleF3DSetGeometryMode(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.setGeometryMode((*cursor)->w1);
}

void handleF3DSetOtherModeL(GraphicsState* state, const GfxCommand** cursor) {
    // The low byte is the field's width and the next byte its shift, both stored directly. The
    // F3DEX2 handlers have to compute these two values.
    state->rsp.setOtherModeL((*cursor)->fieldW0(0, 8), (*cursor)->fieldW0(8, 8), (*cursor)->w1);
}

void handleF3DSetOtherModeH(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.setOtherModeH((*cursor)->fieldW0(0, 8), (*cursor)->fieldW0(8, 8), (*cursor)->w1);
}

void handleF3DTexture(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    state->rsp.setTexture(static_cast<std::uint8_t>(c.fieldW0(8, 3)), static_cast<std::uint8_t>(c.fieldW0(11, 3)),
                          static_cast<std::uint8_t>(c.fieldW0(0, 8)), static_cast<std::uint16_t>(c.fieldW1(16, 16)),
                          static_cast<std::uint16_t>(c.fieldW1(0, 16)));
}

// Sets starting values that hold until a look-at load (0x82, 0x84) or a fog move word replaces
// them.
void resetF3DTaskState(GraphicsState* state) {
    state->rsp.setLookAtVectors({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    state->rsp.setFog(256, 0);
}

}  // namespace Opal

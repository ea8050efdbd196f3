/*
 * Collects draw calls into projections, projections into framebuffer pairs, and pairs into a
 * workload, while keeping running summaries of what was drawn. A pair has to be opened with
 * addFramebufferPair and given a projection before addDrawCall may be used, since draw calls go to
 * the last projection. Reset methods set counts back to zero and leave the stored elements in
 * place, so loops must stop at the counts, not at the container sizes.
 */
#include "opal/frame_records.hpp"
#include "opal/workload.hpp"

// Projections and framebuffer pairs: the groups a frame's draw calls gather in. Storage only
// grows within a workload; counts say how much of it is in use.
namespace Opal {

void Projection::reset() {
    type = 0;
    transformsIndex = 0;
    drawCallCount = 0;
    lightCount = 0;
    flags = 0;
    drawRect.setEmpty();
}

void Projection::addDrawCall(const DrawCall& drawCall) {
    const std::uint32_t n = drawCallCount + 1;
    drawCallCount = n;
    if (drawCalls.size() < n) {
        drawCalls.resize(n);
    }
    drawCalls[n - 1] = drawCall;
    // A null scissor adds no area, so it is kept out of the merged rectangle.
    if (!drawCall.scissorRect.isNull()) {
        drawRect.merge(drawCall.scissorRect);
    }
}

void Projection::appendEntry(const ProjectionLight& light) {
    const std::uint32_t n = lightCount + 1;
    lightCount = n;
    // Reserving twice the need keeps lights added one by one from reallocating each time.
    if (lights.capacity() < n) {
        lights.reserve(2 * static_cast<std::size_t>(n));
    }
    if (lights.size() < n) {
        lights.resize(n);
    }
    lights[n - 1] = light;
}

void FramebufferPair::reset() {
    flags = 0;
    colorClear = depthClear = 0;
    displayListAddress = 0;
    displayListCounter = 0;
    projectionCount = 0;
    drawCallCount = 0;
    depthRead = depthWrite = syncRequired = false;
    colorSyncRequired = depthSyncRequired = false;
    // Starts true because addDrawCall can only turn it false; a pair without draw calls therefore
    // counts as fill only.
    fillOnly = true;
    ditherCounts = {};
    flushReason = kFlushNone;
    discards.clear();
    startOperations.clear();
    endOperations.clear();
    scissorRect.setEmpty();
    drawColorRect.setEmpty();
    drawDepthRect.setEmpty();
}

std::uint32_t FramebufferPair::addProjection(std::uint32_t transformsIndex, std::uint32_t type) {
    if (projections.size() <= projectionCount) {
        projections.resize(projectionCount + 1);
    }
    Projection& projection = projections[projectionCount];
    // The slot may hold a projection from earlier use, so its counts and rectangle must be cleared
    // first.
    projection.reset();
    projection.transformsIndex = transformsIndex;
    projection.type = type;
    return projectionCount++;
}

void FramebufferPair::addDrawCall(const DrawCall& drawCall) {
    // Needs at least one projection; with a count of 0 the index would wrap.
    Projection& last = projections[projectionCount - 1];
    last.addDrawCall(drawCall);
    const std::uint32_t low = drawCall.otherMode[0];
    const std::uint32_t high = drawCall.otherMode[1];
    depthRead = depthRead || (low & 0x10) != 0;
    depthWrite = depthWrite || (low & 0x20) != 0;
    // One draw outside a rectangle projection, or with a cycle type other than 3, clears this
    // until the next reset.
    fillOnly = fillOnly && last.type == kProjectionRectangle && ((high >> 20) & 3) == 3;
    ++drawCallCount;
    ++ditherCounts[(high >> 6) & 3];
}

// Returns false only for a pair whose single draw call is a rectangle with the tested blender
// inputs in every cycle examined.
bool FramebufferPair::passesBlenderCheck() const {
    if (drawCallCount != 1) {
        return true;
    }
    for (std::uint32_t i = 0; i < projectionCount; ++i) {
        const Projection& p = projections[i];
        if (p.type != kProjectionRectangle || p.drawCallCount == 0) {
            continue;
        }
        const DrawCall& d = p.drawCalls[0];
        const std::uint32_t low = d.otherMode[0];
        const std::uint32_t cycleType = (d.otherMode[1] >> 20) & 3;
        std::int32_t cycles = cycleType == 1 ? 2 : (cycleType == 0 ? 1 : 0);
        // Without this bit the last cycle is not examined. Cycle type 1 then checks one cycle, and
        // type 0 checks none, which counts as a match.
        if ((low & 0x4000) == 0) {
            --cycles;
        }
        bool matches = true;
        for (std::int32_t k = 0; k < cycles; ++k) {
            const std::uint32_t m1b = (low >> (k == 0 ? 26 : 24)) & 3;
            const std::uint32_t m2a = (low >> (k == 0 ? 22 : 20)) & 3;
            const std::uint32_t m2b = (low >> (k == 0 ? 18 : 16)) & 3;
            matches = matches && m1b == 3 && m2a == 2 && m2b == 1;
        }
        if (matches) {
            return false;
        }
    }
    return true;
}

bool Workload::addFramebufferPair(std::uint32_t colorAddress, std::uint8_t colorFmt, std::uint8_t colorSiz,
                                  std::uint16_t colorWidth, std::uint32_t depthAddress) {
    bool appended = false;
    // An empty last pair is taken over instead of leaving a gap, and the result is then false.
    if (framebufferPairCount == 0 || !framebufferPairs[framebufferPairCount - 1].isEmpty()) {
        ++framebufferPairCount;
        if (framebufferPairs.size() < framebufferPairCount) {
            framebufferPairs.resize(framebufferPairCount);
        }
        appended = true;
    }
    FramebufferPair& pair = framebufferPairs[framebufferPairCount - 1];
    // Must come before the assignments below; reset does not touch the addresses or the color
    // format, so they are all set here.
    pair.reset();
    pair.colorAddress = colorAddress;
    pair.colorFmt = colorFmt;
    pair.colorSiz = colorSiz;
    pair.colorWidth = colorWidth;
    pair.depthAddress = depthAddress;
    return appended;
}

}  // namespace Opal

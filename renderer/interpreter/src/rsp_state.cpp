/*
 * Tracks the state that geometry commands build up and turns it into records of the current
 * workload. Addresses go through the segment table, the memory behind them is decoded into
 * matrices, viewports, lights and look-at vectors, and changed flags note which records are out of
 * date. addProjection and appendLightingRecords append a fresh record only when its flag is
 * raised, and otherwise reuse the index of the last one. Commands whose memory cannot be resolved
 * leave the state as it was. Mode words and image commands are passed on to the RDP state.
 */
#include "opal/rsp_state.hpp"

#include <cmath>

#include "opal/draw_call_changes.hpp"
#include "opal/gbi_registry.hpp"
#include "opal/graphics_state.hpp"
#include "opal/n64_memory.hpp"

namespace Opal {

namespace {

// Holds for both encodings: sixteen 32-bit floats, or sixteen 16-bit integer parts followed by
// sixteen 16-bit fractions.
constexpr std::uint32_t kMatrixBytes = 64;

}  // namespace

// Fills the group stacks in full here, since reset, through resetExtended, rewrites only their
// first level.
RSPState::RSPState(GraphicsState* state) : state(state) {
    modelViewGroupStack.fill(MatrixGroup{});
    projectionGroupStack.fill(MatrixGroup{});
    reset();
}

void RSPState::reset() {
    modelViewStackSize = projectionStackSize = viewportStackSize = geometryModeStackSize = otherModeStackSize = 1;
    modelViewStack.fill({});
    modelViewSegmentedAddresses.fill(0);
    modelViewPhysicalAddresses.fill(0);
    viewStack[0] = projStack[0] = viewProjStack[0] = invViewProjStack[0] = {};
    modelViewProj = {};
    lights.fill({});
    segments.fill(0);
    viewportStack[0] = {};
    clipRatios = {1, 1, -1, -1};
    projectionIndex = -1;
    vertexViewProjIndex = vertexWorldIndex = vertexFogIndex = vertexLightIndex = vertexLookAtIndex = 0;
    vertexLightCount = 0;
    projectionChanged = invViewProjValid = viewportChanged = modelViewProjChanged = modelViewProjForced = false;
    lightCount = 0;
    fogRecordIndex = lightRecordIndex = lightRecordCount = lookAtRecordIndex = 0;
    vertexColorBase = 0;
    fogMul = fogOffset = 0.0f;
    textureTile = textureLevels = textureOn = 0;
    textureScaleS = textureScaleT = 0;
    // Fog and look-at start out as changed, so the first draw that needs them appends a record
    // even if no command has set them.
    fogChanged = true;
    lightsChanged = false;
    lookAtChanged = true;
    lookAtX = lookAtY = {};
    otherModeStack[0] = {0, 0x00080CFF};
    geometryModeStack[0] = 0x00800000;
    vertexIndices.fill(0);
    usedVertices.reset();
    resetExtended();
}

void RSPState::resetExtended() {
    vertexTestZState = 0;
    vertexTestZIndex = 0;
    // 2048 is the origin value that RDP::applyOrigin treats as "leave x alone".
    viewportOrigin = 2048;
    viewportOffsetX = viewportOffsetY = 0;
    viewportOriginStack[0] = 2048;
    modelViewGroupStack[0] = projectionGroupStack[0] = MatrixGroup{};
    modelViewGroupStackSize = projectionGroupStackSize = 1;
    modelViewGroupChanged = projectionGroupChanged = false;
    modelViewGroupIndex = projectionGroupIndex = 0;
    extendedView = extendedProj = extendedViewProj = identityMatrix();
    invExtendedView = invExtendedProj = invExtendedViewProj = identityMatrix();
    // Keeps the first three rows of the combined matrix, the part transformDirection reads, in
    // step with the full one.
    for (int i = 0; i < 3; ++i) extendedViewProj3x4[i] = identityMatrix()[i];
    vertexOverrideAddress.fill(0);
    vertexOverrideReference.fill(0);
    vertexOverrideEnabled.fill(0);
    extendedForceBranch = 0;
}

// Loads the bit values that differ between microcode families. applyMatrix tests its params
// against these flags, so the table must be installed before matrix commands of that family are
// handled.
void RSPState::setGBIConstants(const GBIFamilyTable& table) {
    // noN is the second byte of the flags: 0x0100 gives 1. It is written directly, without the
    // submit that setNoN performs.
    noN = static_cast<std::uint8_t>((table.flags >> 8) & 0xFF);
    cullBothMask = table.constant(kGeometryCullBoth);
    cullFrontMask = table.constant(kGeometryCullFront);
    projectionFlag = table.constant(kMatrixProjection);
    loadFlag = table.constant(kMatrixLoad);
    pushFlag = table.constant(kMatrixPush);
    shadingSmoothMask = table.constant(kGeometryShadingSmooth);
}

// --- Segments ---------------------------------------------------------------------------------

std::uint32_t RSPState::segmentedToPhysical(std::uint32_t a) const {
    // Bits 24 to 27 pick the segment and the low 24 bits are the offset. With segment 6 at
    // 0x00200000, 0x06001234 gives 0x00201234, and the final mask rounds it down to 0x00201230. In
    // extended mode a set top bit marks a direct address, which skips both the segment table and
    // the rounding.
    const bool extended = state->extendedAddressing;
    if (extended && (a & 0x80000000u) != 0) {
        return a - 0x80000000u;
    }
    const std::uint32_t p = (a & 0xFFFFFFu) + segments[(a >> 24) & 0xF];
    // A segment base may itself be a direct extended address, so the sum is tested again after the
    // addition.
    if (extended && (p & 0x80000000u) != 0) {
        return p - 0x80000000u;
    }
    return p & 0xFFFFF8u;
}

// Leaves the top bit in place for the image commands, because RDP::imageAddress needs it to
// recognise an extended address. If 0x81000000 were stripped to 0x01000000 here, the RDP side
// would mask it to 24 bits and end up with 0.
std::uint32_t RSPState::segmentedToPhysicalUnmasked(std::uint32_t a) const {
    if (state->extendedAddressing && (a & 0x80000000u) != 0) {
        return a;
    }
    return (a & 0xFFFFFFu) + segments[(a >> 24) & 0xF];
}

void RSPState::setSegment(std::uint32_t index, std::uint32_t base) { segments[index & 0xF] = base; }

// Callers treat nullptr as "not available" and return before changing state.
const std::uint8_t* RSPState::readRecord(std::uint32_t physical, std::uint32_t size) const {
    return state->resolveRange(physical, size);
}

// --- Matrices ---------------------------------------------------------------------------------

void RSPState::matrix(std::uint32_t address, std::uint8_t params) {
    const std::uint8_t* source = readRecord(segmentedToPhysical(address), kMatrixBytes);
    if (source != nullptr) {
        // The address goes on unresolved, since applyMatrix records both its segmented and its
        // physical form.
        applyMatrix(fixedToFloatMatrix(source), address, params);
    }
}

void RSPState::matrixFloat(std::uint32_t address, std::uint8_t params) {
    const std::uint8_t* source = readRecord(segmentedToPhysical(address), kMatrixBytes);
    if (source == nullptr) {
        return;
    }
    float4x4 m;
    // Elements are stored row by row: k = 6 is row 1, column 2, read from byte 24.
    for (std::uint32_t k = 0; k < 16; ++k) m[k / 4][k % 4] = n64::readF32(source, k * 4);
    applyMatrix(m, address, params);
}

// New matrices multiply from the left, so they act on a row vector before what is already on the
// stack. The projection side keeps the combined product as well as a view and a projection part;
// the model-view side is a single stack.
void RSPState::applyMatrix(const float4x4& m, std::uint32_t address, std::uint8_t params) {
    if (params & projectionFlag) {
        const int t = projectionStackSize - 1;
        if (params & loadFlag) {
            viewProjStack[t] = m;
            // Some projection matrices already contain a camera. Those are split so that viewStack
            // holds the camera; otherwise the whole matrix counts as projection and the view is
            // identity.
            if (hasMixedProjectionW(m)) {
                splitViewProjection(m, viewStack[t], projStack[t]);
            } else {
                projStack[t] = m;
                viewStack[t] = identityMatrix();
            }
        } else {
            viewProjStack[t] = multiplyMatrix(m, viewProjStack[t]);
            // An affine factor is taken as camera movement and joins the view: m * (V * P) equals
            // (m * V) * P, so the parts still multiply to the combined matrix. Identity takes the
            // other branch, where it changes no values.
            if (isAffineMatrix(m) && !isIdentityMatrix(m)) {
                viewStack[t] = multiplyMatrix(m, viewStack[t]);
            } else {
                projStack[t] = multiplyMatrix(m, projStack[t]);
            }
        }
        projSegmentedAddresses[t] = address;
        projPhysicalAddresses[t] = segmentedToPhysical(address);
        projectionChanged = true;
        // The cached inverse belongs to the top level, so whatever changes that matrix has to drop
        // it.
        invViewProjValid = false;
    } else {
        // The copy is needed when the new matrix is multiplied in, as it becomes the right-hand
        // factor. On a full stack the push is skipped, but the matrix is still applied to the top.
        // The push flag has no effect on projection matrices, which use pushProjectionMatrix.
        if ((params & pushFlag) && modelViewStackSize < kModelViewDepth) {
            modelViewStack[modelViewStackSize] = modelViewStack[modelViewStackSize - 1];
            ++modelViewStackSize;
        }
        const int t = modelViewStackSize - 1;
        modelViewStack[t] = (params & loadFlag) ? m : multiplyMatrix(m, modelViewStack[t]);
        modelViewSegmentedAddresses[t] = address;
        modelViewPhysicalAddresses[t] = segmentedToPhysical(address);
    }
    // Either side feeds the combined matrix, so both branches need this.
    modelViewProjChanged = true;
}

void RSPState::forceMatrix(std::uint32_t address) {
    const std::uint8_t* source = readRecord(segmentedToPhysical(address), kMatrixBytes);
    if (source == nullptr) {
        return;
    }
    modelViewProj = fixedToFloatMatrix(source);
    // Clearing the changed flag keeps the loaded matrix from being taken as outdated. The next
    // ordinary matrix command raises the flag again, and recomputeCombinedMatrix then ends the
    // forced state.
    modelViewProjChanged = false;
    modelViewProjForced = true;
}

void RSPState::modifyMatrixElement(std::uint16_t offset, std::uint32_t value) {
    // Adding 0x80 in 16 bits lines up three 64-byte matrices: model-view at 0x00, view-projection
    // at 0x40 and the combined one at 0x80. Offset 0 therefore reaches the combined matrix, and
    // 0xFF80 wraps round to the start of the model-view matrix.
    std::uint32_t o = static_cast<std::uint16_t>(offset + 0x80);
    // The microcode's matrix memory is edited a word at a time: an offset that is not on a word
    // would split an element pair across rows, so it is ignored like one past the matrices.
    if (o >= 0xC0 || (o & 3) != 0) {
        return;
    }
    float4x4* target;
    if (o >= 0x80) {
        target = &modelViewProj;
        modelViewProjForced = true;
        o -= 0x80;
    } else if (o >= 0x40) {
        target = &viewProjStack[projectionStackSize - 1];
        projectionChanged = true;
        invViewProjValid = false;
        o -= 0x40;
    } else {
        target = &modelViewStack[modelViewStackSize - 1];
    }
    // Integer parts fill the first 32 bytes and fractions the next 32, two bytes per element. An o
    // of 0x14 gives r = 10, the integer parts of row 2, columns 2 and 3; 0x34 gives the fractions
    // of the same two. Since o is a multiple of 4, r is even and column + 1 stays within the row.
    const std::uint32_t r = (o < 0x20 ? o : o - 0x20) / 2;
    const int row = static_cast<int>(r / 4);
    const int column = static_cast<int>(r % 4);
    const auto high = static_cast<std::uint16_t>(value >> 16);
    const auto low = static_cast<std::uint16_t>(value & 0xFFFF);
    if (o < 0x20) {
        setMatrixInteger(*target, row, column, high);
        setMatrixInteger(*target, row, column + 1, low);
    } else {
        setMatrixFraction(*target, row, column, high);
        setMatrixFraction(*target, row, column + 1, low);
    }
}

// Relies on the row-vector order: model-view on the left, then view-projection.
void RSPState::recomputeCombinedMatrix() {
    modelViewProj = multiplyMatrix(modelViewStack[modelViewStackSize - 1], viewProjStack[projectionStackSize - 1]);
    modelViewProjChanged = false;
    modelViewProjForced = false;
}

// Stops at the base level, so popping 10 from a stack of 3 removes two and marks the combined
// matrix as changed; popping from a stack of 1 marks nothing.
void RSPState::popMatrix(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && modelViewStackSize > 1; ++i) {
        --modelViewStackSize;
        modelViewProjChanged = true;
    }
}

// Copies each parallel array, including the cached inverse, so invViewProjValid still describes
// the new top. No changed flag is needed because the visible matrices are the same.
void RSPState::pushProjectionMatrix() {
    if (projectionStackSize >= kProjectionDepth) {
        return;
    }
    const int t = projectionStackSize - 1;
    viewStack[t + 1] = viewStack[t];
    projStack[t + 1] = projStack[t];
    viewProjStack[t + 1] = viewProjStack[t];
    invViewProjStack[t + 1] = invViewProjStack[t];
    projSegmentedAddresses[t + 1] = projSegmentedAddresses[t];
    projPhysicalAddresses[t + 1] = projPhysicalAddresses[t];
    ++projectionStackSize;
}

void RSPState::popProjectionMatrix() {
    if (projectionStackSize > 1) {
        --projectionStackSize;
        modelViewProjChanged = true;
        projectionChanged = true;
        // The single valid flag says nothing about the level now exposed, so its inverse must be
        // worked out again.
        invViewProjValid = false;
    }
}

// target and inverse refer to members of this object, so target has to be filled before
// extendedViewProj is rebuilt from extendedView and extendedProj.
void RSPState::loadExtendedMatrix(std::uint32_t address, float4x4& target, float4x4& inverse) {
    const std::uint8_t* source = readRecord(segmentedToPhysical(address), kMatrixBytes);
    if (source == nullptr) {
        return;
    }
    for (std::uint32_t k = 0; k < 16; ++k) target[k / 4][k % 4] = n64::readF32(source, k * 4);
    inverse = invertMatrix(target);
    extendedViewProj = multiplyMatrix(extendedView, extendedProj);
    for (int i = 0; i < 3; ++i) extendedViewProj3x4[i] = extendedViewProj[i];
    invExtendedViewProj = invertMatrix(extendedViewProj);
    // Projections are stored relative to the inverse extended matrices, and light and look-at
    // directions pass through extendedViewProj3x4, so records appended earlier no longer match.
    projectionChanged = modelViewProjChanged = lightsChanged = lookAtChanged = true;
}

void RSPState::setFloatMatrixA(std::uint32_t address) { loadExtendedMatrix(address, extendedView, invExtendedView); }
void RSPState::setFloatMatrixB(std::uint32_t address) { loadExtendedMatrix(address, extendedProj, invExtendedProj); }

namespace {

// Copies all fields except the id, which stays that of the destination.
void copyGroupFields(MatrixGroup& to, const MatrixGroup& from) {
    const std::uint32_t id = to.id;
    to = from;
    to.id = id;
}

}  // namespace

void RSPState::matrixGroup(std::uint32_t id, bool push, bool projection, const MatrixGroup& fields) {
    auto& stack = projection ? projectionGroupStack : modelViewGroupStack;
    std::int32_t& size = projection ? projectionGroupStackSize : modelViewGroupStackSize;
    // Unlike the other stacks, a push copies nothing, because the fields and the id of the new top
    // are both written below. When the stack is full, the current top is replaced.
    if (push && size < kGroupDepth) {
        ++size;
    }
    MatrixGroup& top = stack[size - 1];
    copyGroupFields(top, fields);
    top.id = id;
    (projection ? projectionGroupChanged : modelViewGroupChanged) = true;
}

// Changes groups that are already recorded in the workload. The search runs on after a match,
// since one address can have been loaded for several transforms, and a group shared by several
// transforms changes for them all.
void RSPState::editMatrixGroupByAddress(std::uint32_t address, bool projection, const MatrixGroup& fields) {
    WorkloadDrawData& data = state->workload().drawData;
    const std::uint32_t physical = segmentedToPhysical(address);
    for (const auto& [transformPhysical, i] : state->workload().transformAddresses) {
        if (transformPhysical != physical) {
            continue;
        }
        const auto& indices = projection ? data.viewProjGroupIndices : data.worldGroupIndices;
        if (i >= indices.size() || indices[i] >= data.matrixGroups.size()) {
            continue;
        }
        MatrixGroup& group = data.matrixGroups[indices[i]];
        // Only groups whose edit value is 1 accept changes. The copy replaces that value too, so
        // fields with a different one close the group to later edits.
        if (group.edit == 1) {
            copyGroupFields(group, fields);
        }
    }
}

void RSPState::popMatrixGroup(std::uint8_t count, bool projection) {
    std::int32_t& size = projection ? projectionGroupStackSize : modelViewGroupStackSize;
    for (; count > 0 && size > 1; --count) {
        --size;
        (projection ? projectionGroupChanged : modelViewGroupChanged) = true;
    }
}

// --- Viewport ---------------------------------------------------------------------------------

void RSPState::setViewport(std::uint32_t address) {
    setViewportAligned(address, viewportOrigin, viewportOffsetX, viewportOffsetY);
}

void RSPState::setViewportAligned(std::uint32_t address, std::uint16_t origin, std::int16_t offsetX,
                                  std::int16_t offsetY) {
    // Eight 16-bit values: three for scale and three for translate, each trio followed by one that
    // is not read.
    const std::uint8_t* v = readRecord(segmentedToPhysical(address), 16);
    if (v == nullptr) {
        return;
    }
    auto s16 = [&](std::uint32_t k) { return static_cast<std::int32_t>(n64::readS16(v, k * 2)); };
    RSPViewport& top = viewportStack[viewportStackSize - 1];
    // x and y carry two fraction bits, so 640 means 160 pixels; z is divided by 1024.
    top.scale = {static_cast<float>(s16(0)) * 0.25f, static_cast<float>(s16(1)) * 0.25f,
                 static_cast<float>(s16(2)) / 1024.0f};
    // The origin is applied while x is still in quarter pixels, the unit applyOrigin works in. On
    // an image 320 wide, origin 512 adds 640, which becomes 160 pixels after scaling. The width is
    // the one current at this call, so the colour image must be set first.
    const std::int32_t x = state->rdp.applyOrigin(s16(4), origin);
    top.translate = {static_cast<float>(x + offsetX) * 0.25f, static_cast<float>(s16(5) + offsetY) * 0.25f,
                     static_cast<float>(s16(6)) / 1024.0f};
    top.scalePadding = top.translatePadding = 0.0f;
    viewportOriginStack[viewportStackSize - 1] = origin;
    viewportChanged = true;
}

// Takes effect with the next setViewport; the viewport already on the stack does not move.
void RSPState::setViewportAlign(std::uint16_t origin, std::int16_t offsetX, std::int16_t offsetY) {
    viewportOrigin = origin;
    viewportOffsetX = offsetX;
    viewportOffsetY = offsetY;
}

void RSPState::pushViewport() {
    if (viewportStackSize < kViewportDepth) {
        viewportStack[viewportStackSize] = viewportStack[viewportStackSize - 1];
        viewportOriginStack[viewportStackSize] = viewportOriginStack[viewportStackSize - 1];
        ++viewportStackSize;
    }
}

void RSPState::popViewport() {
    if (viewportStackSize > 1) {
        --viewportStackSize;
        viewportChanged = true;
    }
}

void RSPState::setClipRatio(std::uint32_t index, std::int16_t value) {
    if (index >= clipRatios.size()) {
        return;
    }
    clipRatios[index] = value;
    // Clip ratios are stored alongside the viewport in addProjection, so they share its changed
    // flag.
    viewportChanged = true;
}

// A ratio of 2 gives 2, 2, -2, -2: the positive limits first, then the negative ones.
void RSPState::resetClipRatio(std::int16_t ratio) {
    const auto negative = static_cast<std::int16_t>(-ratio);
    clipRatios = {ratio, ratio, negative, negative};
    viewportChanged = true;
}

// Makes the current projection and viewport available to draws and registers them with the current
// framebuffer pair. The group goes first, because the entry appended below stores its index.
void RSPState::addProjection(std::uint32_t type) {
    Workload& w = state->workload();
    WorkloadDrawData& d = w.drawData;
    if (projectionGroupChanged) {
        projectionGroupIndex = static_cast<std::uint32_t>(d.matrixGroups.size());
        d.matrixGroups.push_back(projectionGroupStack[projectionGroupStackSize - 1]);
        projectionGroupChanged = false;
    }
    if (projectionChanged || viewportChanged) {
        const int t = projectionStackSize - 1;
        vertexViewProjIndex = static_cast<std::uint16_t>(d.viewTransforms.size());
        // The size is taken before the push_back below, so it is the index of the entry about to
        // be added; editMatrixGroupByAddress later uses it to get from an address to a group.
        w.transformAddresses.emplace_back(projPhysicalAddresses[t], static_cast<std::uint32_t>(d.viewProjGroupIndices.size()));
        // Multiplying by the inverse cancels an extended matrix at the front: if the stack holds
        // extendedView * X, X is stored. The arrays from here on grow together, so one index
        // serves them all; the clip ratios are flat and grow by the whole set at a time.
        d.viewTransforms.push_back(multiplyMatrix(invExtendedView, viewStack[t]));
        d.projTransforms.push_back(multiplyMatrix(invExtendedProj, projStack[t]));
        d.viewProjTransforms.push_back(multiplyMatrix(invExtendedViewProj, viewProjStack[t]));
        d.viewProjGroupIndices.push_back(projectionGroupIndex);
        d.rspViewports.push_back(viewportStack[viewportStackSize - 1]);
        d.viewportOrigins.push_back(viewportOriginStack[viewportStackSize - 1]);
        d.viewportClipRatios.insert(d.viewportClipRatios.end(), clipRatios.begin(), clipRatios.end());
        projectionChanged = viewportChanged = false;
    }
    // Runs even when nothing was appended, in which case the previous entry is used again.
    projectionIndex = w.currentFramebufferPair().addProjection(vertexViewProjIndex, type);
}

// --- Lighting and fog -------------------------------------------------------------------------

void RSPState::setLight(std::uint32_t index, std::uint32_t address) {
    if (index >= static_cast<std::uint32_t>(kLightSlots)) {
        return;
    }
    const std::uint32_t physical = segmentedToPhysical(address);
    // The hook, if set, may supply the light from elsewhere; a null result falls back to memory.
    // The 16 bytes are copied, so later writes to the source do not alter the light.
    const std::uint8_t* source = lightAddressHook != nullptr ? lightAddressHook(physical) : nullptr;
    if (source == nullptr) {
        source = readRecord(physical, 16);
    }
    if (source == nullptr) {
        return;
    }
    for (std::uint32_t k = 0; k < 16; ++k) lights[index].bytes[k] = n64::readU8(source, k);
    lightsChanged = true;
}

void RSPState::setLightColor(std::uint32_t index, std::uint32_t color) {
    if (index >= static_cast<std::uint32_t>(kLightSlots)) {
        return;
    }
    // The colour goes in twice, top byte first: 0xFF804000 writes FF 80 40 00 to bytes 0 to 3 and
    // again to 4 to 7. This also sets bytes 3 and 7, which appendLightingRecords reads as kc and
    // kl for point lights.
    for (std::uint32_t k = 0; k < 4; ++k) {
        const auto b = static_cast<std::uint8_t>(color >> (24 - 8 * k));
        lights[index].bytes[k] = b;
        lights[index].bytes[4 + k] = b;
    }
    lightsChanged = true;
}

void RSPState::setLightCount(std::uint32_t count) {
    lightCount = static_cast<std::int32_t>(count & 0xFF);
    lightsChanged = true;
}

void RSPState::setLookAt(std::uint32_t which, std::uint32_t address) {
    if (which > 1) {
        return;
    }
    const std::uint8_t* source = readRecord(segmentedToPhysical(address), 16);
    if (source == nullptr) {
        return;
    }
    const float x = n64::readS8(source, 8);
    const float y = n64::readS8(source, 9);
    const float z = n64::readS8(source, 10);
    float3 v = {0.0f, 0.0f, 0.0f};
    // The signed bytes are scaled to unit length: (0, 127, 0) becomes (0, 1, 0). A zero vector
    // stays zero, as dividing by its length would give NaN.
    if (x != 0.0f || y != 0.0f || z != 0.0f) {
        const float length = std::sqrt(x * x + y * y + z * z);
        v = {x / length, y / length, z / length};
    }
    (which == 1 ? lookAtY : lookAtX) = v;
    lookAtChanged = true;
}

// Takes the vectors as given, without the normalising done in setLookAt.
void RSPState::setLookAtVectors(const float3& x, const float3& y) {
    lookAtX = x;
    lookAtY = y;
    lookAtChanged = true;
}

void RSPState::setFog(std::int16_t multiplier, std::int16_t offset) {
    fogMul = multiplier;
    fogOffset = offset;
    fogChanged = true;
}

// Uses only the upper 3x3 part, so translation does not affect directions. The result is not
// normalised again.
float3 RSPState::transformDirection(float x, float y, float z) const {
    const auto& m = extendedViewProj3x4;
    float3 r;
    for (int j = 0; j < 3; ++j) r[j] = x * m[0][j] + y * m[1][j] + z * m[2][j];
    return r;
}

// Brings the lighting, fog and look-at records up to date with the geometry mode and sets the
// indices for the vertices that follow. While a feature is off its changed flag stays raised, so
// the record is appended once the feature is switched on.
void RSPState::appendLightingRecords() {
    WorkloadDrawData& d = state->workload().drawData;
    const std::uint32_t gm = geometryMode();
    if (gm & kGeometryLighting) {
        const GBIFamilyTable* family = state->currentFamily();
        const bool pointLighting =
            family != nullptr && family->pointLighting && (gm & kGeometryPointLighting) != 0;
        if (lightsChanged) {
            // A count beyond the eight slots lights with the slots there are.
            const std::int32_t count = lightCount < kLightSlots ? lightCount : kLightSlots - 1;
            lightRecordIndex = static_cast<std::uint32_t>(d.rspLights.size());
            // One record more than the light count, because the N64 light list ends with an
            // ambient light: a count of 3 gives four records, and a count of 8 is cut to 7, giving
            // eight.
            lightRecordCount = static_cast<std::uint32_t>(count + 1);
            for (std::int32_t i = 0; i <= count; ++i) {
                const RSPLightRecord& l = lights[i];
                RSPLight g;
                g.col = {l.byte(0) / 255.0f, l.byte(1) / 255.0f, l.byte(2) / 255.0f};
                g.colc = {l.byte(4) / 255.0f, l.byte(5) / 255.0f, l.byte(6) / 255.0f};
                // A non-zero byte 3 marks a point light, whose bytes 8 to 13 are a position in
                // big-endian 16-bit values: FF 38 reads as -200. Otherwise bytes 8 to 10 are a
                // signed direction, which has to go through the extended matrix.
                if (pointLighting && l.byte(3) != 0) {
                    auto s16 = [&](std::uint32_t k) {
                        return static_cast<float>(static_cast<std::int16_t>((l.byte(k) << 8) | l.byte(k + 1)));
                    };
                    g.posDir = {s16(8), s16(10), s16(12)};
                    g.kc = l.byte(3);
                    g.kl = l.byte(7);
                    g.kq = l.byte(14);
                } else {
                    g.posDir = transformDirection(static_cast<std::int8_t>(l.byte(8)),
                                                  static_cast<std::int8_t>(l.byte(9)),
                                                  static_cast<std::int8_t>(l.byte(10)));
                }
                d.rspLights.push_back(g);
            }
            state->markStateChanged(DrawCallChange::Lights);
            lightsChanged = false;
        }
        vertexLightIndex = static_cast<std::uint16_t>(lightRecordIndex);
        vertexLightCount = static_cast<std::uint8_t>(lightRecordCount);
    } else {
        vertexLightIndex = 0;
        vertexLightCount = 0;
    }
    if (gm & kGeometryFog) {
        if (fogChanged) {
            fogRecordIndex = static_cast<std::uint32_t>(d.rspFogs.size());
            d.rspFogs.push_back({fogMul, fogOffset});
            fogChanged = false;
        }
        // Shifted by one so that 0 can mean no fog.
        vertexFogIndex = static_cast<std::uint16_t>(fogRecordIndex + 1);
    } else {
        vertexFogIndex = 0;
    }
    if ((gm & kGeometryLighting) && (gm & kGeometryTextureGen)) {
        if (lookAtChanged) {
            lookAtRecordIndex = static_cast<std::uint32_t>(d.rspLookAts.size());
            RSPLookAt record;
            record.x = transformDirection(lookAtX[0], lookAtX[1], lookAtX[2]);
            record.y = transformDirection(lookAtY[0], lookAtY[1], lookAtY[2]);
            d.rspLookAts.push_back(record);
            lookAtChanged = false;
        }
        // Bit 0 says that texture generation is on, bit 1 carries geometry mode bit 19, and the
        // record index starts at bit 2. Record 5 with bit 19 set gives 1 + 2 + 20 = 23. Sixteen
        // bits in all leave 14 for the index.
        vertexLookAtIndex = static_cast<std::uint16_t>(1u | ((gm >> 18) & 2u) | (lookAtRecordIndex << 2));
    } else {
        vertexLookAtIndex = 0;
    }
}

// --- Mode state -------------------------------------------------------------------------------

void RSPState::setGeometryMode(std::uint32_t mask) {
    geometryModeStack[geometryModeStackSize - 1] |= mask;
    state->markStateChanged(DrawCallChange::GeometryMode);
}

void RSPState::clearGeometryMode(std::uint32_t mask) {
    geometryModeStack[geometryModeStackSize - 1] &= ~mask;
    state->markStateChanged(DrawCallChange::GeometryMode);
}

// keepMask names the bits that survive, not those to clear; setBits is applied afterwards and wins
// where the two overlap.
void RSPState::modifyGeometryMode(std::uint32_t keepMask, std::uint32_t setBits) {
    std::uint32_t& mode = geometryModeStack[geometryModeStackSize - 1];
    mode = (mode & keepMask) | setBits;
    state->markStateChanged(DrawCallChange::GeometryMode);
}

void RSPState::pushGeometryMode() {
    if (geometryModeStackSize < kModeDepth) {
        geometryModeStack[geometryModeStackSize] = geometryModeStack[geometryModeStackSize - 1];
        ++geometryModeStackSize;
    }
}

void RSPState::popGeometryMode() {
    if (geometryModeStackSize > 1) {
        --geometryModeStackSize;
        state->markStateChanged(DrawCallChange::GeometryMode);
    }
}

// The stack keeps its own copy for push and pop, while RDP::setOtherMode decides whether the pair
// really changed and reports it.
void RSPState::setOtherMode(std::uint32_t high, std::uint32_t low) {
    otherModeStack[otherModeStackSize - 1] = {low, high};
    state->rdp.setOtherMode(high, low);
}

namespace {

// Clears length bits at shift and ORs in value, which must already be in position because it is
// neither shifted nor masked. Length 2 at shift 20 clears 0x300000, and a value of 0x100000 then
// sets the lower of the two bits. The 64-bit arithmetic makes a length of 32 work, and the two
// guards avoid shifts by 64 or more, which C++ leaves undefined.
std::uint32_t replaceBits(std::uint32_t word, std::uint32_t length, std::uint32_t shift, std::uint32_t value) {
    const std::uint64_t field = length >= 64 ? ~0ull : ((1ull << length) - 1);
    const std::uint64_t mask = shift >= 64 ? 0 : (field << shift);
    return static_cast<std::uint32_t>((word & ~mask) | value);
}

}  // namespace

void RSPState::setOtherModeH(std::uint32_t length, std::uint32_t shift, std::uint32_t value) {
    OtherModePair& top = otherModeStack[otherModeStackSize - 1];
    top.high = replaceBits(top.high, length, shift, value);
    state->rdp.setOtherMode(top.high, top.low);
}

void RSPState::setOtherModeL(std::uint32_t length, std::uint32_t shift, std::uint32_t value) {
    OtherModePair& top = otherModeStack[otherModeStackSize - 1];
    top.low = replaceBits(top.low, length, shift, value);
    state->rdp.setOtherMode(top.high, top.low);
}

void RSPState::pushOtherMode() {
    if (otherModeStackSize < kModeDepth) {
        otherModeStack[otherModeStackSize] = otherModeStack[otherModeStackSize - 1];
        ++otherModeStackSize;
    }
}

void RSPState::popOtherMode() {
    if (otherModeStackSize > 1) {
        --otherModeStackSize;
        const OtherModePair& top = otherModeStack[otherModeStackSize - 1];
        // The RDP holds only the current pair here, so the restored one has to be sent again.
        state->rdp.setOtherMode(top.high, top.low);
    }
}

void RSPState::setTexture(std::uint8_t tile, std::uint8_t level, std::uint8_t on, std::uint16_t sc,
                          std::uint16_t tc) {
    textureTile = tile;
    // level is the highest mipmap level, so the number of levels is one more: level 0 gives 1.
    textureLevels = static_cast<std::uint8_t>(level + 1);
    textureOn = on;
    textureScaleS = sc;
    textureScaleT = tc;
}

// The segment is resolved at the time of the command, so a later setSegment does not move the
// image. The same goes for the depth and texture images.
void RSPState::setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    state->rdp.setColorImage(fmt, siz, width, segmentedToPhysicalUnmasked(address));
}

void RSPState::setDepthImage(std::uint32_t address) { state->rdp.setDepthImage(segmentedToPhysicalUnmasked(address)); }

void RSPState::setTextureImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    state->rdp.setTextureImage(fmt, siz, width, segmentedToPhysicalUnmasked(address));
}

void RSPState::setObjRenderMode(std::uint32_t mode) {
    objRenderMode = mode;
    state->markStateChanged(DrawCallChange::ObjRenderMode);
}

void RSPState::setNoN(std::uint8_t value) {
    if (value != noN) {
        // The pending draw was gathered under the old value, so it must be submitted before noN
        // changes. An equal value causes no submit.
        state->submitPendingDrawCall();
        noN = value;
    }
}

}  // namespace Opal

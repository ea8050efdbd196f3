/*
 * Three record layouts are brought to one 16-byte slot form and pass through processVertices,
 * which gives each loaded vertex one entry in a set of parallel per-vertex lists. vertexIndices
 * ties a slot to its newest entry, and drawTriangle follows it to emit faces. usedVertices tells
 * modifyVertex whether a face may already refer to that entry, and so whether to edit in place or
 * copy first. Positions are also transformed here on the CPU, because culling, drawn areas and the
 * depth branches need results while commands are still being interpreted.
 */
#include <algorithm>
#include <cstring>

#include "opal/draw_call_changes.hpp"
#include "opal/graphics_state.hpp"
#include "opal/n64_memory.hpp"

// Vertex loads, vertex edits and the depth branches of the RSP. A load copies records into the
// vertex buffer and appends the raw attributes with the indices of the transforms, lights, fog and
// look-at in force to the frame's lists; the GPU transforms and lights them. Records are read
// through the graphics state's bounded resolution: a load whose records do not lie in readable
// memory is ignored like one past the vertex buffer.
namespace Opal {

namespace {

// Appends n value-initialised elements to list; the first of them.
template <typename T>
T* grow(std::vector<T>& list, std::size_t n) {
    // The old size is taken first because resize may move the storage. The returned pointer holds
    // until the same list grows again.
    const std::size_t at = list.size();
    list.resize(at + n);
    return list.data() + at;
}

constexpr std::uint32_t kVertexBytes = 16;
constexpr std::uint32_t kColorIndexedBytes = 12;
constexpr std::uint32_t kExtendedBytes = 24;

// The sum is 64-bit so that a huge count cannot wrap: first 1 with count 0xFFFFFFFF would add up
// to 0 in 32 bits and pass. It also bounds count before the loaders multiply it by a record size.
bool slotsFit(std::uint32_t count, std::uint32_t first) {
    return first < RSPState::kVertexSlots && static_cast<std::uint64_t>(first) + count <= RSPState::kVertexSlots;
}

// Writes the halfword or byte at offset o of a record kept as it lies in RDRAM.
void putU16(std::array<std::uint8_t, 16>& record, std::uint32_t o, std::uint16_t v) { n64::writeU16(record.data(), o, v); }
void putU8(std::array<std::uint8_t, 16>& record, std::uint32_t o, std::uint8_t v) { n64::writeU8(record.data(), o, v); }

// Row vector times matrix, so translation sits in row 3 and combined matrices read left to right:
// model first, then view and projection.
float4 timesMatrix(const float4& p, const float4x4& m) {
    float4 r{};
    for (int c = 0; c < 4; ++c) {
        r[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + p[3] * m[3][c];
    }
    return r;
}

// Copies entry g of a list holding width values per vertex to its end; g 2 with width 3 copies
// elements 6, 7 and 8.
template <typename T>
void duplicate(std::vector<T>& list, std::size_t g, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) {
        list.push_back(list[g * width + k]);
    }
}

}  // namespace

void RSPState::loadVertices(std::uint32_t address, std::uint32_t count, std::uint32_t first) {
    if (!slotsFit(count, first)) {
        return;
    }
    // The physical address is also handed to processVertices, where applyVertexOverride derives
    // the position in the replacement array from it.
    const std::uint32_t p = segmentedToPhysical(address);
    const std::uint8_t* source = readRecord(p, count * kVertexBytes);
    if (source == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::memcpy(vertices[first + i].data(), source + i * kVertexBytes, kVertexBytes);
    }
    processVertices(p, first, first + count, false);
}

// Expands 12-byte records that hold, instead of a colour, a byte offset from vertexColorBase. Slot
// bytes 6 and 7 are left as they were; processVertices does not read them.
void RSPState::loadVerticesWithColorBase(std::uint32_t address, std::uint32_t count, std::uint32_t first) {
    if (!slotsFit(count, first)) {
        return;
    }
    // Translated as any segmented address, but kept to 4-byte alignment.
    std::uint32_t p = segmentedToPhysical(address);
    // The finer alignment is restored only if p is the plain segment sum cut to 8 bytes; any other
    // translation is kept. With a segment base of 0x100000 and an offset of 0x14, p arrives as
    // 0x100010 and becomes 0x100014.
    const std::uint32_t unmasked = (address & 0xFFFFFFu) + segments[(address >> 24) & 0xF];
    if (p == (unmasked & 0xFFFFF8u)) {
        p = unmasked & 0xFFFFFCu;
    }
    const std::uint8_t* source = readRecord(p, count * kColorIndexedBytes);
    if (source == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t o = i * kColorIndexedBytes;
        std::array<std::uint8_t, 16>& slot = vertices[first + i];
        for (std::uint32_t field : {0u, 2u, 4u, 8u, 10u}) {
            putU16(slot, field, n64::readU16(source, o + field));
        }
        // The offset in byte 7 is added unscaled. An unreadable colour gives four zero bytes,
        // alpha included, and the vertex is still loaded.
        const std::uint8_t* color = readRecord(vertexColorBase + n64::readU8(source, o + 7), 4);
        for (std::uint32_t k = 0; k < 4; ++k) {
            putU8(slot, 12 + k, color != nullptr ? n64::readU8(color, k) : 0);
        }
    }
    processVertices(p, first, first + count, false);
}

void RSPState::loadVerticesExtended(std::uint32_t address, std::uint32_t count, std::uint32_t first) {
    if (!slotsFit(count, first)) {
        return;
    }
    const std::uint32_t p = segmentedToPhysical(address);
    const std::uint8_t* source = readRecord(p, count * kExtendedBytes);
    if (source == nullptr) {
        return;
    }
    WorkloadDrawData& d = state->workload().drawData;
    // The first 16 bytes are an ordinary record; a second position at byte 16 is subtracted from
    // the first to give the velocity, so x of 100 and 90 yields 10. Pushing starts only after the
    // read has succeeded, since velocities without matching vertices would shift the parallel
    // lists.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t o = i * kExtendedBytes;
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            d.velocities.push_back(static_cast<float>(n64::readS16(source, o + 2 * axis)) -
                                   static_cast<float>(n64::readS16(source, o + 16 + 2 * axis)));
        }
        d.texcoordVelocities.insert(d.texcoordVelocities.end(), {0.0f, 0.0f});
        std::memcpy(vertices[first + i].data(), source + o, kVertexBytes);
    }
    processVertices(p, first, first + count, true);
}

// Expects slots first to end - 1 to be filled already. Matrix, projection and lighting state is
// settled before the lists grow, because the new entries store indices into it.
void RSPState::processVertices(std::uint32_t p, std::uint32_t first, std::uint32_t end, bool velocitiesSupplied) {
    Workload& w = state->workload();
    WorkloadDrawData& d = w.drawData;
    // The group is appended at the first load after a change, and before the world transform
    // below, which records modelViewGroupIndex.
    if (modelViewGroupChanged) {
        modelViewGroupIndex = static_cast<std::uint32_t>(d.matrixGroups.size());
        d.matrixGroups.push_back(modelViewGroupStack[modelViewGroupStackSize - 1]);
        modelViewGroupChanged = false;
    }
    const int top = modelViewStackSize - 1;
    bool appended = false;
    if (modelViewProjChanged) {
        recomputeCombinedMatrix();
        vertexWorldIndex = static_cast<std::uint16_t>(d.worldTransforms.size());
        d.worldTransforms.push_back(multiplyMatrix(modelViewStack[top], extendedViewProj));
        appended = true;
    } else if (modelViewProjForced) {
        modelViewProjForced = false;
        const int t = projectionStackSize - 1;
        // Here modelViewProj was set directly, so the model part is recovered by multiplying with
        // the inverse view-projection, then combined with extendedViewProj as in the other case.
        // The inverse is kept until invViewProjValid is cleared.
        if (!invViewProjValid) {
            invViewProjStack[t] = invertMatrix(viewProjStack[t]);
            invViewProjValid = true;
        }
        vertexWorldIndex = static_cast<std::uint16_t>(d.worldTransforms.size());
        d.worldTransforms.push_back(multiplyMatrix(multiplyMatrix(modelViewProj, invViewProjStack[t]), extendedViewProj));
        appended = true;
    }
    // The sizes are read before the lists they measure grow: the first is the index of the new
    // transform's entry, and worldVertexStarts gets the index of the first vertex that uses it.
    if (appended) {
        w.transformAddresses.emplace_back(modelViewPhysicalAddresses[top],
                                      static_cast<std::uint32_t>(d.worldGroupIndices.size()));
        d.worldGroupIndices.push_back(modelViewGroupIndex);
        d.worldSegmentedAddresses.push_back(modelViewSegmentedAddresses[top]);
        d.worldPhysicalAddresses.push_back(modelViewPhysicalAddresses[top]);
        d.worldVertexStarts.push_back(static_cast<std::uint32_t>(d.worldIndices.size()));
    }
    // Triangles already gathered belong to the old projection, so their draw call is submitted
    // before the new one is added.
    if (projectionIndex < 0 || projectionChanged || viewportChanged) {
        state->submitPendingDrawCall();
        addProjection(getProjectionType());
    }
    appendLightingRecords();

    // Every per-vertex list grows once for the whole load; the vertices are then written in place.
    const auto base = static_cast<std::uint32_t>(d.worldIndices.size());
    const std::uint32_t count = end - first;
    // These pointers are advanced in the loop below, so neither list may be resized before that
    // loop ends.
    float* positions = grow(d.positions, 3 * count);
    std::uint8_t* normColBytes = grow(d.normColBytes, 4 * count);
    std::fill_n(grow(d.viewProjIndices, count), count, vertexViewProjIndex);
    std::fill_n(grow(d.worldIndices, count), count, vertexWorldIndex);
    std::fill_n(grow(d.fogIndices, count), count, vertexFogIndex);
    std::fill_n(grow(d.lightIndices, count), count, vertexLightIndex);
    std::fill_n(grow(d.lightCounts, count), count, vertexLightCount);
    std::fill_n(grow(d.lookAtIndices, count), count, vertexLookAtIndex);
    // loadVerticesExtended has already pushed its values; growing these lists again would put them
    // out of step with the others.
    if (!velocitiesSupplied) {
        grow(d.velocities, 3 * count);  // zeros
        grow(d.texcoordVelocities, 2 * count);
    }
    // With base 40 and first 5, slot 7 maps to entry 42. No face refers to the new entry yet, so
    // its used bit is cleared and modifyVertex may edit it in place.
    for (std::uint32_t v = first; v < end; ++v) {
        const std::uint8_t* record = vertices[v].data();
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            *positions++ = static_cast<float>(n64::readS16(record, 2 * axis));
        }
        for (std::uint32_t k = 12; k < 16; ++k) *normColBytes++ = n64::readU8(record, k);
        vertexIndices[v] = base + v - first;
        usedVertices.reset(v);
    }
    // Replacement needs the lists already grown, and must precede the transform below, which reads
    // d.positions.
    applyVertexOverride(p, first, end, base, 0, d.positions);
    applyVertexOverride(p, first, end, base, 1, d.velocities);

    const RSPViewport& vp = viewportStack[viewportStackSize - 1];
    float4* transformed = grow(d.transformedPositions, count);
    float4* screen = grow(d.screenPositions, count);
    // Divides by w and applies the viewport, with y negated so that it grows downwards. For clip x
    // 1, y 1, w 2 and scale and translate of 160 and 120, the result is x 240, y 60.
    for (std::uint32_t i = 0; i < count; ++i) {
        const float* pos = &d.positions[3 * (base + i)];
        const float4 c = timesMatrix({pos[0], pos[1], pos[2], 1.0f}, modelViewProj);
        transformed[i] = c;
        screen[i] = {c[0] / c[3] * vp.scale[0] + vp.translate[0], -c[1] / c[3] * vp.scale[1] + vp.translate[1],
                     c[2] / c[3] * vp.scale[2] + vp.translate[2], 0.0f};
    }
    const std::uint32_t gm = geometryMode();
    // When both modes are on, the record's own coordinates are ignored and the two scales are
    // stored in their place.
    const bool generated = (gm & kGeometryLighting) != 0 && (gm & kGeometryTextureGen) != 0;
    float* texcoords = grow(d.texcoords, 2 * count);
    for (std::uint32_t v = first; v < end; ++v) {
        if (generated) {
            *texcoords++ = static_cast<float>(textureScaleS);
            *texcoords++ = static_cast<float>(textureScaleT);
            continue;
        }
        // The divisor 2097152 is 32 times 65536: five fraction bits in the coordinate and sixteen
        // in the scale. A coordinate of 64 with scale 0x8000 gives 1.0.
        const std::int32_t s = n64::readS16(vertices[v].data(), 8) * static_cast<std::int32_t>(textureScaleS);
        const std::int32_t t = n64::readS16(vertices[v].data(), 10) * static_cast<std::int32_t>(textureScaleT);
        *texcoords++ = static_cast<float>(s * (1.0 / 2097152.0));
        *texcoords++ = static_cast<float>(t * (1.0 / 2097152.0));
    }
}

// Overwrites three floats per vertex, in positions for which 0 and velocities for which 1. On an
// early return the values from the load remain.
void RSPState::applyVertexOverride(std::uint32_t p, std::uint32_t first, std::uint32_t end, std::uint32_t base,
                                   std::uint32_t which, std::vector<float>& list) {
    if (vertexOverrideEnabled[which] == 0) {
        return;
    }
    const std::uint32_t source = segmentedToPhysical(vertexOverrideAddress[which]);
    const std::uint32_t reference = segmentedToPhysical(vertexOverrideReference[which]);
    // The distance from the reference in 16-byte steps selects the 12-byte float triple: 0x40
    // bytes past it, k is 4 and the offset 48.
    const std::uint32_t k = (p - reference) >> 4;
    const std::uint32_t count = end - first;
    // The source floats are read only where the whole run lies in readable memory.
    const std::uint64_t offset = 12ull * k;
    const std::uint64_t bytes = 12ull * count;
    // Summed in 64 bits, so the narrowing casts below cannot lose high bits.
    if (static_cast<std::uint64_t>(source) + offset + bytes > 0xFFFFFFFFull) {
        return;
    }
    const std::uint8_t* floats =
        readRecord(source + static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(bytes));
    if (floats == nullptr || list.size() < 3ull * (base + count)) {
        return;
    }
    for (std::uint32_t i = 0; i < 3 * count; ++i) {
        list[3ull * base + i] = n64::readF32(floats, 4 * i);
    }
}

// Addresses are stored untranslated; each load resolves them with the segments then in force.
void RSPState::setVertexAddressPair(std::uint8_t enable, std::uint32_t which, std::uint32_t address,
                                    std::uint32_t reference) {
    if (which > 1) {
        return;
    }
    vertexOverrideEnabled[which] = enable;
    vertexOverrideAddress[which] = address;
    vertexOverrideReference[which] = reference;
}

void RSPState::modifyVertex(std::uint16_t slot, std::uint32_t where, std::uint32_t value) {
    WorkloadDrawData& d = state->workload().drawData;
    if (slot >= kVertexSlots || vertexIndices[slot] >= d.vertexCount()) {
        return;  // a slot outside the buffer, or one whose vertex belongs to an earlier frame
    }
    std::uint32_t g = vertexIndices[slot];
    // Faces already emitted must keep the old values, so the entry is copied and the slot moved to
    // the copy. Each per-vertex list that processVertices grows must appear here too, or the lists
    // lose their common indexing. With 50 vertices, the copy becomes entry 50.
    if (usedVertices.test(slot)) {
        duplicate(d.positions, g, 3);
        duplicate(d.velocities, g, 3);
        duplicate(d.normColBytes, g, 4);
        duplicate(d.texcoords, g, 2);
        duplicate(d.texcoordVelocities, g, 2);
        duplicate(d.viewProjIndices, g, 1);
        duplicate(d.worldIndices, g, 1);
        duplicate(d.fogIndices, g, 1);
        duplicate(d.lightIndices, g, 1);
        duplicate(d.lightCounts, g, 1);
        duplicate(d.lookAtIndices, g, 1);
        duplicate(d.transformedPositions, g, 1);
        duplicate(d.screenPositions, g, 1);
        g = d.vertexCount() - 1;
        vertexIndices[slot] = g;
        usedVertices.reset(slot);
    }
    switch (where) {
        // The highest byte goes first: 0x11223344 is stored as 11, 22, 33, 44. The light count
        // drops to zero along with the fog and light indices from the load.
        case 16:
            for (std::uint32_t k = 0; k < 4; ++k) {
                d.normColBytes[4 * g + k] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
            }
            d.fogIndices[g] = 0;
            d.lightIndices[g] = 0;
            d.lightCounts[g] = 0;
            break;
        // Signed halves with five fraction bits, s in the upper one: 0x00400020 gives 2.0 and 1.0.
        // The texture scale is not applied here, unlike in a load.
        case 20:
            d.texcoords[2 * g] = static_cast<float>(static_cast<std::int16_t>(value >> 16)) * 0.03125f;
            d.texcoords[2 * g + 1] = static_cast<float>(static_cast<std::int16_t>(value & 0xFFFF)) * 0.03125f;
            d.lookAtIndices[g] = 0;
            break;
        // The edit is logged for the draw data, with an even key for x and y and an odd one for z,
        // and mirrored in screenPositions so that drawTriangle and branchZ see it. Units are
        // quarter pixels: an upper half of 640 is x 160.
        case 24:
            d.modifyPos.insert(d.modifyPos.end(), {2 * g, value});
            d.screenPositions[g][0] = static_cast<float>(static_cast<std::int16_t>(value >> 16)) * 0.25f;
            d.screenPositions[g][1] = static_cast<float>(static_cast<std::int16_t>(value & 0xFFFF)) * 0.25f;
            break;
        // Depth has sixteen fraction bits, so 0x00018000 becomes 1.5.
        case 28:
            d.modifyPos.insert(d.modifyPos.end(), {2 * g + 1, value});
            d.screenPositions[g][2] = static_cast<float>(static_cast<std::int32_t>(value)) / 65536.0f;
            break;
        default: break;
    }
}

// A slot outside the buffer refuses the branch even when branching is forced.
bool RSPState::takesBranch(std::uint16_t slot) const {
    if (slot >= kVertexSlots) {
        return false;
    }
    const HostOptions* enhancements = state->shared().hostOptions;
    return (enhancements != nullptr && enhancements->f3dexForceBranch) || extendedForceBranch != 0;
}

// The cursor is left one command before the target, so that advancing by one command lands on it.
void RSPState::branchTo(std::uint32_t target, const GfxCommand** cursor) const {
    const std::uint8_t* host = state->resolveAddress(segmentedToPhysical(target));
    *cursor = reinterpret_cast<const GfxCommand*>(reinterpret_cast<std::uintptr_t>(host) - sizeof(GfxCommand));
}

// Compares value, with sixteen fraction bits, against screen depth times 1024. At depth 0.5 the
// limit is 512: 0x02010000 (513) branches, while 0x02000000 (512) does not. An entry index beyond
// this frame's list does not branch unless forced.
void RSPState::branchZ(std::uint32_t target, std::uint16_t slot, std::uint32_t value, const GfxCommand** cursor) {
    bool taken = takesBranch(slot);
    const WorkloadDrawData& d = state->workload().drawData;
    if (!taken && slot < kVertexSlots && vertexIndices[slot] < d.screenPositions.size()) {
        taken = static_cast<float>(value) * (1.0f / 65536.0f) > d.screenPositions[vertexIndices[slot]][2] * 1024.0f;
    }
    if (taken) branchTo(target, cursor);
}

// Compares whole units against clip w, again strictly: at w 100, a value of 101 branches and 100
// does not. Edits by modifyVertex do not affect it, as they leave the transformed position alone.
void RSPState::branchZInteger(std::uint32_t target, std::uint16_t slot, std::uint32_t value,
                              const GfxCommand** cursor) {
    bool taken = takesBranch(slot);
    const WorkloadDrawData& d = state->workload().drawData;
    if (!taken && slot < kVertexSlots && vertexIndices[slot] < d.transformedPositions.size()) {
        taken = static_cast<float>(value) > d.transformedPositions[vertexIndices[slot]][3];
    }
    if (taken) branchTo(target, cursor);
}

// The entry index is saved because the slot may be reloaded before endVertexZTest. Marking the
// state changed on both sides keeps the one-vertex triangle out of the draw calls around it.
void RSPState::beginVertexZTest(std::uint8_t slot) {
    vertexTestZState = 1;
    vertexTestZIndex = vertexIndices[slot];
    state->markStateChanged(DrawCallChange::Extended);
    drawIndexedTri(slot, slot, slot);
    vertexTestZState = 0;
    state->markStateChanged(DrawCallChange::Extended);
}

// Passing raw as true makes drawTriangle take the saved entry index directly, bypassing the slot
// table and leaving the used bits alone.
void RSPState::endVertexZTest() {
    const std::uint32_t i = vertexTestZIndex;
    vertexTestZState = 2;
    state->markStateChanged(DrawCallChange::Extended);
    drawTriangle(i, i, i, true);
    vertexTestZState = 0;
    state->markStateChanged(DrawCallChange::Extended);
}

}  // namespace Opal

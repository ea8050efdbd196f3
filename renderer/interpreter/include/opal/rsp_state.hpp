#pragma once

#include <array>
#include <bitset>
#include <vector>
#include <cstdint>

#include "opal/matrix_math.hpp"
#include "opal/quarter_pixel_rect.hpp"
#include "opal/rsp_records.hpp"

namespace Opal {

class GraphicsState;
struct GfxCommand;
struct GBIFamilyTable;

// Geometry-mode bits that mean the same in every family.
inline constexpr std::uint32_t kGeometryFog = 0x10000;
inline constexpr std::uint32_t kGeometryLighting = 0x20000;
inline constexpr std::uint32_t kGeometryTextureGen = 0x40000;
inline constexpr std::uint32_t kGeometryTextureGenLinear = 0x80000;
inline constexpr std::uint32_t kGeometryPointLighting = 0x400000;

// A light record as the microcode holds it, its 16 bytes read from RDRAM in the console's order.
struct RSPLightRecord {
    std::array<std::uint8_t, 16> bytes{};  // in the console's byte order
    std::uint8_t byte(std::uint32_t k) const { return bytes[k]; }
    bool operator==(const RSPLightRecord&) const = default;
};

struct OtherModePair {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

// The emulated RSP geometry state: segments, matrix stacks, viewport, lights, fog, look-at and the
// mode words, everything a microcode keeps between commands. Owned by the graphics state and used
// only on the Gfx Thread; nothing is locked. Reads of RDRAM records go through the graphics
// state's bounded resolution: a record that does not lie in readable memory is ignored.
class RSPState {
public:
    static constexpr int kModelViewDepth = 32;
    static constexpr int kProjectionDepth = 16;
    static constexpr int kViewportDepth = 16;
    static constexpr int kModeDepth = 16;
    static constexpr int kGroupDepth = 256;
    static constexpr int kLightSlots = 8;

    explicit RSPState(GraphicsState* state);

    void reset();
    void resetExtended();
    void setGBIConstants(const GBIFamilyTable& table);

    // Segments and addresses.
    std::uint32_t segmentedToPhysical(std::uint32_t address) const;
    std::uint32_t segmentedToPhysicalUnmasked(std::uint32_t address) const;
    void setSegment(std::uint32_t index, std::uint32_t base);

    // Matrices.
    void matrix(std::uint32_t address, std::uint8_t params);
    void matrixFloat(std::uint32_t address, std::uint8_t params);
    void applyMatrix(const float4x4& m, std::uint32_t address, std::uint8_t params);
    void forceMatrix(std::uint32_t address);
    void modifyMatrixElement(std::uint16_t offset, std::uint32_t value);
    void setModelViewProjectionChanged(bool changed) { modelViewProjChanged = changed; }
    void recomputeCombinedMatrix();
    void popMatrix(std::uint32_t count);
    void pushProjectionMatrix();
    void popProjectionMatrix();
    // 1 perspective, 2 orthographic, by the top projection matrix.
    std::uint32_t getProjectionType() const {
        const float4x4& p = projStack[projectionStackSize - 1];
        return (p[3][3] == 0.0f && (p[1][1] > 0.000001f || p[1][1] < -0.000001f)) ? 1 : 2;
    }
    void setFloatMatrixA(std::uint32_t address);
    void setFloatMatrixB(std::uint32_t address);
    void loadExtendedMatrix(std::uint32_t address, float4x4& target, float4x4& inverse);
    void matrixGroup(std::uint32_t id, bool push, bool projection, const MatrixGroup& fields);
    void editMatrixGroupByAddress(std::uint32_t address, bool projection, const MatrixGroup& fields);
    void popMatrixGroup(std::uint8_t count, bool projection);

    // Viewport and clipping.
    void setViewport(std::uint32_t address);
    void setViewportAligned(std::uint32_t address, std::uint16_t origin, std::int16_t offsetX, std::int16_t offsetY);
    void setViewportAlign(std::uint16_t origin, std::int16_t offsetX, std::int16_t offsetY);
    void pushViewport();
    void popViewport();
    void setClipRatio(std::uint32_t index, std::int16_t value);
    void resetClipRatio(std::int16_t ratio);
    // Records the current projection entry in the frame and opens a projection of this type in
    // the current framebuffer pair.
    void addProjection(std::uint32_t type);

    // Lighting and fog.
    void setLight(std::uint32_t index, std::uint32_t address);
    void setLightColor(std::uint32_t index, std::uint32_t color);
    void setLightCount(std::uint32_t count);
    void setLookAt(std::uint32_t which, std::uint32_t address);
    void setLookAtVectors(const float3& x, const float3& y);
    void setFog(std::int16_t multiplier, std::int16_t offset);
    // Appends the light, fog and look-at records in force to the frame when they changed, and sets
    // the per-vertex indices of them (run by vertex processing before each load).
    void appendLightingRecords();

    // Vertices: loads fill the vertex buffer and append each vertex's raw attributes to the frame;
    // positions are transformed on the host only for bounds, culling and branches.
    void loadVertices(std::uint32_t address, std::uint32_t count, std::uint32_t first);
    void loadVerticesWithColorBase(std::uint32_t address, std::uint32_t count, std::uint32_t first);
    void setVertexColorBase(std::uint32_t address) { vertexColorBase = segmentedToPhysical(address); }
    void loadVerticesExtended(std::uint32_t address, std::uint32_t count, std::uint32_t first);
    void setVertexAddressPair(std::uint8_t enable, std::uint32_t which, std::uint32_t address, std::uint32_t reference);
    void modifyVertex(std::uint16_t slot, std::uint32_t where, std::uint32_t value);
    // Branches set *cursor to one command before the target when taken.
    void branchZ(std::uint32_t target, std::uint16_t slot, std::uint32_t value, const GfxCommand** cursor);
    void branchZInteger(std::uint32_t target, std::uint16_t slot, std::uint32_t value, const GfxCommand** cursor);
    void beginVertexZTest(std::uint8_t slot);
    void endVertexZTest();

    // Triangles of vertex-buffer slots (or, with raw, of per-frame vertex indices).
    void drawIndexedTri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { drawTriangle(a, b, c, false); }
    void drawTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool raw);

    // Mode state.
    std::uint32_t geometryMode() const { return geometryModeStack[geometryModeStackSize - 1]; }
    void setGeometryMode(std::uint32_t mask);
    void clearGeometryMode(std::uint32_t mask);
    void modifyGeometryMode(std::uint32_t keepMask, std::uint32_t setBits);
    void pushGeometryMode();
    void popGeometryMode();
    const OtherModePair& otherMode() const { return otherModeStack[otherModeStackSize - 1]; }
    void setOtherMode(std::uint32_t high, std::uint32_t low);
    void setOtherModeH(std::uint32_t length, std::uint32_t shift, std::uint32_t value);
    void setOtherModeL(std::uint32_t length, std::uint32_t shift, std::uint32_t value);
    void pushOtherMode();
    void popOtherMode();
    void setTexture(std::uint8_t tile, std::uint8_t level, std::uint8_t on, std::uint16_t sc, std::uint16_t tc);
    void setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
    void setDepthImage(std::uint32_t address);
    void setTextureImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
    void setObjRenderMode(std::uint32_t mode);
    void setNoN(std::uint8_t value);
    void setForceBranch(std::uint8_t value) { extendedForceBranch = value; }

    GraphicsState* state;

    std::array<float4x4, kModelViewDepth> modelViewStack{};
    std::array<std::uint32_t, kModelViewDepth> modelViewSegmentedAddresses{};
    std::array<std::uint32_t, kModelViewDepth> modelViewPhysicalAddresses{};
    std::int32_t modelViewStackSize = 1;
    std::array<float4x4, kProjectionDepth> viewStack{};
    std::array<float4x4, kProjectionDepth> projStack{};
    std::array<float4x4, kProjectionDepth> viewProjStack{};
    std::array<float4x4, kProjectionDepth> invViewProjStack{};
    std::array<std::uint32_t, kProjectionDepth> projSegmentedAddresses{};
    std::array<std::uint32_t, kProjectionDepth> projPhysicalAddresses{};
    std::int32_t projectionStackSize = 1;
    std::uint16_t vertexViewProjIndex = 0;
    std::uint16_t vertexWorldIndex = 0;
    std::uint16_t vertexFogIndex = 0;
    std::uint16_t vertexLightIndex = 0;
    std::uint16_t vertexLookAtIndex = 0;
    std::uint8_t vertexLightCount = 0;
    bool projectionChanged = false;
    bool invViewProjValid = false;
    bool viewportChanged = false;
    float4x4 modelViewProj{};
    bool modelViewProjChanged = false;
    bool modelViewProjForced = false;
    std::int32_t projectionIndex = -1;
    std::array<RSPViewport, kViewportDepth> viewportStack{};
    std::int32_t viewportStackSize = 1;
    std::array<std::int16_t, 4> clipRatios{};  // RNX, RNY, RPX, RPY

    std::array<RSPLightRecord, kLightSlots> lights{};
    std::int32_t lightCount = 0;
    // Host hook that may serve light records from the host's own copy (physical address -> host
    // pointer to 16 readable bytes, or null to read RDRAM).
    const std::uint8_t* (*lightAddressHook)(std::uint32_t address) = nullptr;
    std::uint32_t fogRecordIndex = 0;
    std::uint32_t lightRecordIndex = 0;
    std::uint32_t lightRecordCount = 0;
    std::uint32_t lookAtRecordIndex = 0;
    std::uint32_t vertexColorBase = 0;
    bool fogChanged = true;
    bool lightsChanged = false;
    bool lookAtChanged = true;
    float3 lookAtX{};
    float3 lookAtY{};
    float fogMul = 0.0f;
    float fogOffset = 0.0f;

    std::array<OtherModePair, kModeDepth> otherModeStack{};
    std::int32_t otherModeStackSize = 1;
    std::array<std::uint32_t, kModeDepth> geometryModeStack{};
    std::int32_t geometryModeStackSize = 1;
    std::uint8_t textureTile = 0;
    std::uint8_t textureLevels = 0;
    std::uint8_t textureOn = 0;
    std::uint16_t textureScaleS = 0;
    std::uint16_t textureScaleT = 0;
    std::uint32_t objRenderMode = 0;
    std::uint8_t noN = 0;

    std::uint32_t cullBothMask = 0;
    std::uint32_t cullFrontMask = 0;
    std::uint32_t projectionFlag = 0;
    std::uint32_t loadFlag = 0;
    std::uint32_t pushFlag = 0;
    std::uint32_t shadingSmoothMask = 0;
    std::array<std::uint32_t, 16> segments{};
    std::array<std::uint8_t, 256> objectBuffer{};
    std::array<std::uint32_t, 4> objectStatus{};

    std::uint16_t viewportOrigin = 2048;
    std::int16_t viewportOffsetX = 0;
    std::int16_t viewportOffsetY = 0;
    std::array<std::uint16_t, kViewportDepth> viewportOriginStack{};
    std::uint8_t vertexTestZState = 0;
    std::uint32_t vertexTestZIndex = 0;

    std::array<MatrixGroup, kGroupDepth> modelViewGroupStack{};
    std::int32_t modelViewGroupStackSize = 1;
    bool modelViewGroupChanged = false;
    std::uint32_t modelViewGroupIndex = 0;
    std::array<MatrixGroup, kGroupDepth> projectionGroupStack{};
    std::int32_t projectionGroupStackSize = 1;
    bool projectionGroupChanged = false;
    std::uint32_t projectionGroupIndex = 0;

    float4x4 extendedView{};
    float4x4 extendedProj{};
    float4x4 extendedViewProj{};
    std::array<float4, 3> extendedViewProj3x4{};
    float4x4 invExtendedView{};
    float4x4 invExtendedProj{};
    float4x4 invExtendedViewProj{};
    std::array<std::uint32_t, 2> vertexOverrideAddress{};
    std::array<std::uint32_t, 2> vertexOverrideReference{};
    std::array<std::uint8_t, 2> vertexOverrideEnabled{};
    std::uint8_t extendedForceBranch = 0;

    static constexpr std::uint32_t kVertexSlots = 256;
    std::array<std::array<std::uint8_t, 16>, kVertexSlots> vertices{};  // as the records lie in RDRAM
    std::array<std::uint32_t, kVertexSlots> vertexIndices{};            // per-frame index of each slot
    std::bitset<kVertexSlots> usedVertices;                             // drawn since its load

private:
    void processVertices(std::uint32_t physical, std::uint32_t first, std::uint32_t end, bool velocitiesSupplied);
    void applyVertexOverride(std::uint32_t physical, std::uint32_t first, std::uint32_t end, std::uint32_t base,
                             std::uint32_t which, std::vector<float>& list);
    bool takesBranch(std::uint16_t slot) const;
    void branchTo(std::uint32_t target, const GfxCommand** cursor) const;
    const std::uint8_t* readRecord(std::uint32_t physical, std::uint32_t size) const;
    float3 transformDirection(float x, float y, float z) const;
    // The top viewport within its clip ratios, in quarter pixels; kept while both stay as they were.
    const QuarterPixelRect& clippedViewport();

    struct ClippedViewport {
        struct Key {
            std::array<float, 2> scale;
            std::array<float, 2> translate;
            std::array<std::int16_t, 4> ratios;
        };
        QuarterPixelRect rect;
        Key key{};
        bool valid = false;
    };
    ClippedViewport clippedViewportCache;
};

}  // namespace Opal

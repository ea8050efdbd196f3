#pragma once

#include <array>

#include "opal/gbi_registry.hpp"

// The command handlers of the microcode families and the family set-ups that place them in the
// command tables. Every handler has the GBICommandHandler form and runs on the Gfx Thread.
namespace Opal {

#define OPAL_GBI_HANDLER(name) void name(GraphicsState* state, const GfxCommand** cursor);

// Shared by all families.
OPAL_GBI_HANDLER(handleNoOp)
OPAL_GBI_HANDLER(handleNoOpExtension)
OPAL_GBI_HANDLER(handleDisplayList)
OPAL_GBI_HANDLER(handleEndDisplayList)
OPAL_GBI_HANDLER(handleRDPHalf1)
OPAL_GBI_HANDLER(handleRDPHalf2)
OPAL_GBI_HANDLER(handleSetColorImage)
OPAL_GBI_HANDLER(handleSetDepthImage)
OPAL_GBI_HANDLER(handleSetTextureImage)
OPAL_GBI_HANDLER(handleSetOtherMode)
OPAL_GBI_HANDLER(handleLoadUcode)
OPAL_GBI_HANDLER(handleBranchZ)
OPAL_GBI_HANDLER(handleModifyVertex)

// F3D layout and its variants.
OPAL_GBI_HANDLER(handleF3DMatrix)
OPAL_GBI_HANDLER(handleF3DMoveMem)
OPAL_GBI_HANDLER(handleF3DVertex)
OPAL_GBI_HANDLER(handleF3DQuad)
OPAL_GBI_HANDLER(handleF3DClearGeometryMode)
OPAL_GBI_HANDLER(handleF3DSetGeometryMode)
OPAL_GBI_HANDLER(handleF3DSetOtherModeL)
OPAL_GBI_HANDLER(handleF3DSetOtherModeH)
OPAL_GBI_HANDLER(handleF3DTexture)
OPAL_GBI_HANDLER(handleF3DMoveWord)
OPAL_GBI_HANDLER(handleF3DPopMatrix)
OPAL_GBI_HANDLER(handleF3DTri1)
OPAL_GBI_HANDLER(handleF3DTri4)
OPAL_GBI_HANDLER(handleF3DVariantBVertex)
OPAL_GBI_HANDLER(handleF3DVariantBColorBase)
OPAL_GBI_HANDLER(handleF3DVariantCVertex)
OPAL_GBI_HANDLER(handleF3DVariantCTri2)
OPAL_GBI_HANDLER(handleF3DVariantCQuad)
OPAL_GBI_HANDLER(handleF3DVariantCTri1)

// F3DEX and F3DEX2 layouts.
OPAL_GBI_HANDLER(handleF3DEXVertex)
OPAL_GBI_HANDLER(handleF3DEXTri1)
OPAL_GBI_HANDLER(handleF3DEXTri2)
OPAL_GBI_HANDLER(handleF3DEXQuad)
OPAL_GBI_HANDLER(handleF3DEX2Vertex)
OPAL_GBI_HANDLER(handleF3DEX2Tri1)
OPAL_GBI_HANDLER(handleF3DEX2Quad)
OPAL_GBI_HANDLER(handleF3DZEX2BranchZ)
OPAL_GBI_HANDLER(handleF3DEX2Special1)
OPAL_GBI_HANDLER(handleF3DEX2Texture)
OPAL_GBI_HANDLER(handleF3DEX2PopMatrix)
OPAL_GBI_HANDLER(handleF3DEX2GeometryMode)
OPAL_GBI_HANDLER(handleF3DEX2Matrix)
OPAL_GBI_HANDLER(handleF3DEX2MoveWord)
OPAL_GBI_HANDLER(handleF3DEX2MoveMem)
OPAL_GBI_HANDLER(handleF3DEX2SetOtherModeL)
OPAL_GBI_HANDLER(handleF3DEX2SetOtherModeH)

// S2DEX layouts.
OPAL_GBI_HANDLER(handleS2DEXBgRect1Cyc)
OPAL_GBI_HANDLER(handleS2DEXBgRectCopy)
OPAL_GBI_HANDLER(handleS2DEXObjRenderMode)
OPAL_GBI_HANDLER(handleS2DEXMoveWord)
OPAL_GBI_HANDLER(handleS2DEXObjLoadTxtr)
OPAL_GBI_HANDLER(handleS2DEXTexRect)
OPAL_GBI_HANDLER(handleS2DEX2MoveWord)
OPAL_GBI_HANDLER(handleS2DEX2TexRect)

// RDP commands (ucode and raw layouts).
OPAL_GBI_HANDLER(handleRDPTexRect)
OPAL_GBI_HANDLER(handleRDPTexRectWide)
OPAL_GBI_HANDLER(handleRDPTexRectFlip)
OPAL_GBI_HANDLER(handleRDPTexRectFlipWide)
OPAL_GBI_HANDLER(handleRDPFullSync)
OPAL_GBI_HANDLER(handleRDPSetKeyGB)
OPAL_GBI_HANDLER(handleRDPSetKeyR)
OPAL_GBI_HANDLER(handleRDPSetConvert)
OPAL_GBI_HANDLER(handleRDPSetScissor)
OPAL_GBI_HANDLER(handleRDPSetPrimDepth)
OPAL_GBI_HANDLER(handleRDPSetOtherMode)
OPAL_GBI_HANDLER(handleRDPLoadTLUT)
OPAL_GBI_HANDLER(handleRDPSetTileSize)
OPAL_GBI_HANDLER(handleRDPLoadBlock)
OPAL_GBI_HANDLER(handleRDPLoadTile)
OPAL_GBI_HANDLER(handleRDPSetTile)
OPAL_GBI_HANDLER(handleRDPFillRect)
OPAL_GBI_HANDLER(handleRDPSetFillColor)
OPAL_GBI_HANDLER(handleRDPSetFogColor)
OPAL_GBI_HANDLER(handleRDPSetBlendColor)
OPAL_GBI_HANDLER(handleRDPSetPrimColor)
OPAL_GBI_HANDLER(handleRDPSetEnvColor)
OPAL_GBI_HANDLER(handleRDPSetCombine)
OPAL_GBI_HANDLER(handleRDPSetTextureImage)
OPAL_GBI_HANDLER(handleRDPSetDepthImage)
OPAL_GBI_HANDLER(handleRDPSetColorImage)
OPAL_GBI_HANDLER(handleRDPTriangle)

// The extended GBI's dispatcher.
OPAL_GBI_HANDLER(dispatchExtendedCommand)

#undef OPAL_GBI_HANDLER

// Moves the cursor so that the walk continues at a segmented address (the branch of a call or a
// jump; the caller pushes the return first).
void branchDisplayList(GraphicsState* state, const GfxCommand** cursor, std::uint32_t segmentedAddress);
// The commands after the cursor's when count of them are readable: the cursor then moves over
// them. Otherwise the list ends with one report and null is returned.
const GfxCommand* takeFollowingCommands(GraphicsState* state, const GfxCommand** cursor, std::uint32_t count);

// Draws the triangle of three loaded vertices (indices as the RSP numbers them).
void drawIndexedTriangle(GraphicsState* state, std::uint32_t a, std::uint32_t b, std::uint32_t c);

// Loads the object texture record (24 bytes laid out as RDRAM is) unless its status slot says
// it is loaded already.
void loadObjectTexture(GraphicsState* state, const std::uint8_t* record);

// The triangles of a four-triangle command: up to four, while the remaining w1 is not 0.
struct TriangleIndices {
    std::uint32_t a, b, c;
    bool operator==(const TriangleIndices&) const = default;
};
struct Tri4Triangles {
    std::array<TriangleIndices, 4> triangles{};
    std::uint32_t count = 0;
};
Tri4Triangles decodeF3DTri4(std::uint32_t w0, std::uint32_t w1);

// Family hooks.
void resetF3DTaskState(GraphicsState* state);
void resetF3DEX2TaskState(GraphicsState* state);
void resetS2DEXTaskState(GraphicsState* state);
void resetS2DEX2TaskState(GraphicsState* state);

// Family set-ups; each runs on a table that already holds the ucode-layout RDP handlers.
void initF3D(GBIFamilyTable& table);
void initF3DVariantA(GBIFamilyTable& table);
void initF3DVariantB(GBIFamilyTable& table);
void initF3DVariantC(GBIFamilyTable& table);
void initF3DEX(GBIFamilyTable& table);
void initF3DEX2(GBIFamilyTable& table);
void initF3DZEX2(GBIFamilyTable& table);
void initS2DEX(GBIFamilyTable& table);
void initS2DEX2(GBIFamilyTable& table);
void initL3DEX2(GBIFamilyTable& table);

// Fills the process-wide extended command table (once).
void initExtendedCommandTable();

}  // namespace Opal

/*
 * Fills the tables that map a command's opcode byte to its handler, one init function per
 * microcode family. Tables are built in layers where a later store replaces an earlier one: the
 * RDP commands come first, then a family's layout, then a variant's changes. setRDPHandlers
 * therefore has to run before a family's init, or it would put the plain image commands back over
 * the segmented ones. Opcodes a layer doesn't list keep what they had.
 */
#include "opal/gbi_handlers.hpp"

// The command tables of every microcode family.
namespace Opal {

namespace {

// The handler may be null, which empties a slot that an earlier layer filled.
struct Entry {
    std::uint8_t opcode;
    GBICommandHandler handler;
};

// Touches only the listed opcodes; if one appears twice, the last entry wins.
void install(GBIFamilyTable& table, std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) {
        table.handlers[e.opcode] = e.handler;
    }
}

void setF3DConstants(GBIFamilyTable& table) {
    // Assigning replaces the whole map, so constants from an earlier family don't linger.
    table.constants = {{kMatrixProjection, 0x1},        {kMatrixLoad, 0x2},         {kMatrixPush, 0x4},
                       {kGeometryShadingSmooth, 0x200}, {kGeometryCullFront, 0x1000}, {kGeometryCullBoth, 0x3000}};
}

void setF3DEX2Constants(GBIFamilyTable& table) {
    // The projection and push bits trade places compared with F3D: 0x4 and 0x1 here, 0x1 and 0x4
    // there. Handlers shared by both families must look them up through constant().
    table.constants = {{kMatrixProjection, 0x4},           {kMatrixLoad, 0x2},        {kMatrixPush, 0x1},
                       {kGeometryShadingSmooth, 0x200000}, {kGeometryCullFront, 0x200}, {kGeometryCullBoth, 0x600}};
}

// The segmented image commands every family uses in place of the RDP's plain ones.
constexpr std::initializer_list<Entry> kSegmentedImages = {
    {0xFD, handleSetTextureImage}, {0xFE, handleSetDepthImage}, {0xFF, handleSetColorImage}};

// Every family's own layout ends with the segmented image commands and its two hooks.
void finishLayout(GBIFamilyTable& table, GBIFamilyHook taskStart, GBIFamilyHook ucodeSwitch) {
    // Overwrites 0xFD to 0xFF, where setRDPHandlers puts the plain image commands in the microcode
    // layout.
    install(table, kSegmentedImages);
    table.taskStartHook = taskStart;
    table.ucodeSwitchHook = ucodeSwitch;
}

}  // namespace

// Installs the RDP commands either at their raw opcodes or, for microcode display lists, 0xC0
// higher. Set scissor, raw 0x2D, then lands on 0xED.
void GBIFamilyTable::setRDPHandlers(bool ucodeLayout) {
    const std::uint8_t base = ucodeLayout ? 0xC0 : 0x00;
    // The highest raw opcode, 0x3F, becomes 0xFF, so the sum still fits in a byte.
    auto at = [&](std::uint8_t rawOpcode) { return static_cast<std::uint8_t>(base + rawOpcode); };
    // The no-op stays at 0x00 in both layouts, which is why it doesn't go through at().
    handlers[0x00] = handleNoOp;
    // The two texture rectangles need a different handler in each layout, so they stay out of the
    // shared list below.
    handlers[at(0x24)] = ucodeLayout ? handleRDPTexRect : handleRDPTexRectWide;
    handlers[at(0x25)] = ucodeLayout ? handleRDPTexRectFlip : handleRDPTexRectFlipWide;
    for (const Entry& e : std::initializer_list<Entry>{
             {0x26, handleNoOp},
             {0x27, handleNoOp},
             {0x28, handleNoOp},
             {0x29, handleRDPFullSync},
             {0x2A, handleRDPSetKeyGB},
             {0x2B, handleRDPSetKeyR},
             {0x2C, handleRDPSetConvert},
             {0x2D, handleRDPSetScissor},
             {0x2E, handleRDPSetPrimDepth},
             {0x2F, handleRDPSetOtherMode},
             {0x30, handleRDPLoadTLUT},
             {0x32, handleRDPSetTileSize},
             {0x33, handleRDPLoadBlock},
             {0x34, handleRDPLoadTile},
             {0x35, handleRDPSetTile},
             {0x36, handleRDPFillRect},
             {0x37, handleRDPSetFillColor},
             {0x38, handleRDPSetFogColor},
             {0x39, handleRDPSetBlendColor},
             {0x3A, handleRDPSetPrimColor},
             {0x3B, handleRDPSetEnvColor},
             {0x3C, handleRDPSetCombine},
             {0x3D, handleRDPSetTextureImage},
             {0x3E, handleRDPSetDepthImage},
             {0x3F, handleRDPSetColorImage},
         }) {
        handlers[at(e.opcode)] = e.handler;
    }
    // In the microcode layout the low opcodes belong to the family; F3DEX2, for instance, has its
    // own command at 0x08. Triangles are therefore installed only for raw lists.
    if (!ucodeLayout) {
        for (std::uint8_t op = 0x08; op <= 0x0F; ++op) {
            handlers[op] = handleRDPTriangle;
        }
    }
}

std::uint32_t GBIFamilyTable::constant(std::uint32_t key) const {
    // An unknown key yields 0, a mask that matches no bit, and the lookup adds nothing to the map.
    const auto it = constants.find(key);
    return it == constants.end() ? 0 : it->second;
}

// The entries the F3D and F3DEX layouts share.
constexpr std::initializer_list<Entry> kF3DLayout = {
    {0x00, handleNoOpExtension},
    {0x01, handleF3DMatrix},
    {0x03, handleF3DMoveMem},
    {0x06, handleDisplayList},
    {0x09, handleNoOp},
    {0xB3, handleRDPHalf2},
    {0xB4, handleRDPHalf1},
    {0xB6, handleF3DClearGeometryMode},
    {0xB7, handleF3DSetGeometryMode},
    {0xB8, handleEndDisplayList},
    {0xB9, handleF3DSetOtherModeL},
    {0xBA, handleF3DSetOtherModeH},
    {0xBB, handleF3DTexture},
    {0xBC, handleF3DMoveWord},
    {0xBD, handleF3DPopMatrix},
    {0xBE, handleNoOp},
    {0xC0, handleNoOp},
};

// Also serves as the base of variants A, B and C, so a change here reaches all three.
void initF3D(GBIFamilyTable& table) {
    setF3DConstants(table);
    install(table, kF3DLayout);
    // These three opcodes are missing from the shared layout because F3DEX has different handlers
    // for them.
    install(table, {{0x04, handleF3DVertex}, {0xB5, handleF3DQuad}, {0xBF, handleF3DTri1}});
    // There is no ucode switch hook, and no opcode in this layout leads to handleLoadUcode.
    finishLayout(table, resetF3DTaskState, nullptr);
}

void initF3DVariantA(GBIFamilyTable& table) {
    initF3D(table);
    // 0xBD stops being the matrix pop and becomes a second move word opcode next to 0xBC.
    install(table, {{0xB1, handleF3DTri4}, {0xBD, handleF3DMoveWord}});
}

void initF3DVariantB(GBIFamilyTable& table) {
    initF3D(table);
    // Replaces the vertex handler and adds two commands, at 0x07 and 0xB1, that the F3D layout
    // doesn't define.
    install(table, {{0x04, handleF3DVariantBVertex}, {0x07, handleF3DVariantBColorBase}, {0xB1, handleF3DTri4}});
}

void initF3DVariantC(GBIFamilyTable& table) {
    initF3D(table);
    // The two RDP half commands sit one opcode lower than in F3D: 0xB3 and 0xB4 become 0xB2 and
    // 0xB3. The null entry removes the half command inherited at 0xB4, which would otherwise still
    // respond there.
    install(table, {
                       {0x04, handleF3DVariantCVertex},
                       {0xB1, handleF3DVariantCTri2},
                       {0xB2, handleRDPHalf2},
                       {0xB3, handleRDPHalf1},
                       {0xB4, nullptr},
                       {0xB5, handleF3DVariantCQuad},
                       {0xBF, handleF3DVariantCTri1},
                   });
}

// F3DEX is not a variant of F3D: it stores its whole layout itself.
void initF3DEX(GBIFamilyTable& table) {
    setF3DConstants(table);
    install(table, kF3DLayout);
    install(table, {
                       {0x04, handleF3DEXVertex},
                       {0xAF, handleLoadUcode},
                       {0xB0, handleBranchZ},
                       {0xB1, handleF3DEXTri2},
                       {0xB2, handleModifyVertex},
                       {0xB5, handleF3DEXQuad},
                       {0xBF, handleF3DEXTri1},
                   });
    // The same reset runs at a task's start and on a ucode switch, unlike F3D, which has only the
    // first.
    finishLayout(table, resetF3DTaskState, resetF3DTaskState);
}

// The entries the F3DEX2 and S2DEX2 layouts share.
constexpr std::initializer_list<Entry> kF3DEX2Layout = {
    {0xDD, handleLoadUcode},
    {0xDE, handleDisplayList},
    {0xDF, handleEndDisplayList},
    {0xE0, handleNoOpExtension},
    {0xE1, handleRDPHalf1},
    {0xE2, handleF3DEX2SetOtherModeL},
    {0xE3, handleF3DEX2SetOtherModeH},
    {0xEF, handleSetOtherMode},
    {0xF1, handleRDPHalf2},
};

void initF3DEX2(GBIFamilyTable& table) {
    setF3DEX2Constants(table);
    // This list also replaces the plain RDP set other mode at 0xEF. Its entry at 0xF1 uses a slot
    // that setRDPHandlers leaves alone, as raw 0x31 is not in its list.
    install(table, kF3DEX2Layout);
    install(table, {
                       {0x01, handleF3DEX2Vertex},
                       {0x02, handleModifyVertex},
                       {0x03, handleNoOp},
                       {0x04, handleBranchZ},
                       {0x05, handleF3DEX2Tri1},
                       {0x06, handleF3DEXTri2},
                       {0x07, handleF3DEX2Quad},
                       {0x08, handleNoOp},
                       {0xD5, handleF3DEX2Special1},
                       {0xD6, handleNoOp},
                       {0xD7, handleF3DEX2Texture},
                       {0xD8, handleF3DEX2PopMatrix},
                       {0xD9, handleF3DEX2GeometryMode},
                       {0xDA, handleF3DEX2Matrix},
                       {0xDB, handleF3DEX2MoveWord},
                       {0xDC, handleF3DEX2MoveMem},
                   });
    finishLayout(table, resetF3DEX2TaskState, resetF3DEX2TaskState);
}

// Differs from F3DEX2 only in the branch at 0x04, which must be stored after the base layout to
// take effect.
void initF3DZEX2(GBIFamilyTable& table) {
    initF3DEX2(table);
    install(table, {{0x04, handleF3DZEX2BranchZ}});
}

// Uses the F3DEX2 table unchanged, so edits to initF3DEX2 apply here too.
void initL3DEX2(GBIFamilyTable& table) { initF3DEX2(table); }

void initS2DEX(GBIFamilyTable& table) {
    // Shares the F3D constants and several F3D opcodes but not the shared F3D list, which would
    // bring in matrix, geometry mode and other commands this layout doesn't define.
    setF3DConstants(table);
    install(table, {
                       {0x00, handleNoOpExtension},
                       {0x01, handleS2DEXBgRect1Cyc},
                       {0x02, handleS2DEXBgRectCopy},
                       {0x06, handleDisplayList},
                       {0xAF, handleLoadUcode},
                       {0xB1, handleS2DEXObjRenderMode},
                       {0xB3, handleRDPHalf2},
                       {0xB4, handleRDPHalf1},
                       {0xB8, handleEndDisplayList},
                       {0xB9, handleF3DSetOtherModeL},
                       {0xBA, handleF3DSetOtherModeH},
                       {0xBC, handleS2DEXMoveWord},
                       {0xC1, handleS2DEXObjLoadTxtr},
                       {0xC2, handleS2DEXObjLoadTxtr},
                       {0xC3, handleS2DEXObjLoadTxtr},
                       {0xC4, handleS2DEXObjLoadTxtr},
                       {0xE4, handleS2DEXTexRect},
                   });
    finishLayout(table, resetS2DEXTaskState, nullptr);
}

// S2DEX2 is not a variant of F3DEX2: it stores its whole layout itself.
void initS2DEX2(GBIFamilyTable& table) {
    setF3DEX2Constants(table);
    // Brings in the shared control commands only. The entries that follow add the object and
    // background commands, and 0xE4 replaces the RDP texture rectangle stored there by
    // setRDPHandlers.
    install(table, kF3DEX2Layout);
    install(table, {
                       {0x05, handleS2DEXObjLoadTxtr},
                       {0x06, handleS2DEXObjLoadTxtr},
                       {0x07, handleS2DEXObjLoadTxtr},
                       {0x08, handleS2DEXObjLoadTxtr},
                       {0x09, handleS2DEXBgRect1Cyc},
                       {0x0A, handleS2DEXBgRectCopy},
                       {0x0B, handleS2DEXObjRenderMode},
                       {0xDB, handleS2DEX2MoveWord},
                       {0xE4, handleS2DEX2TexRect},
                   });
    finishLayout(table, resetS2DEX2TaskState, resetS2DEX2TaskState);
}

}  // namespace Opal

/*
 * Builds a registry from one made-up microcode per family and checks the handlers, hooks and
 * constants in the table that detection returns for each. The constructor fills memory with
 * pseudo-random bytes and registers the digests of one text and one data range per family; table()
 * then points detection at those same ranges. Handlers are compared as function pointers and are
 * not called. The raw RDP table is fetched from the registry directly, without detection.
 */
#include <vector>

#include "interpreter_fixture.hpp"
#include "opal/gbi_handlers.hpp"

namespace test {
namespace {

using namespace Opal;

// A registry whose every family has been detected once, through rows made for one fake
// microcode per family.
class FamilyTables : public ::testing::Test {
protected:
    // Texts are placed every 0x2000 bytes from 0 and data segments every 0x1000 bytes from
    // 0x20000, so family 2 has its text at 0x4000 and its data at 0x22000.
    FamilyTables() : memory(0x40000) {
        std::uint32_t x = 1;
        for (auto& byte : memory) {
            // A fixed seed gives the same bytes on every run. The contents must vary between
            // ranges: in uniform memory all families would share one digest and could not be told
            // apart. The top byte is used because the low bits of such a generator repeat quickly.
            x = x * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(x >> 24);
        }
        // All records are added before the next loop takes their addresses. Growing the vector
        // afterwards could move its elements and leave the entries with dangling pointers.
        for (std::uint32_t f = 0; f < kGBIFamilyCount; ++f) {
            records.push_back({"family", static_cast<GBIFamilyId>(f), 0, false});
        }
        for (std::uint32_t f = 0; f < kGBIFamilyCount; ++f) {
            text.push_back({0x1000, digestAt(memory.data(), f * 0x2000, 0x1000), {&records[f]}});
            data.push_back({0x400, digestAt(memory.data(), 0x20000 + f * 0x1000, 0x400), {&records[f]}});
        }
        registry = std::make_unique<GBIRegistry>(text, data);
    }
    GBIFamilyTable& table(GBIFamilyId id) {
        // Uses the same strides as the constructor. A change to one without the other would hash
        // the wrong range, and detection would no longer find the family.
        const auto f = static_cast<std::uint32_t>(id);
        return *registry->detect(memory.data(), f * 0x2000, 0x20000 + f * 0x1000, memory.size());
    }
    std::vector<std::uint8_t> memory;
    std::vector<UcodeRecord> records;
    std::vector<UcodeHashEntry> text, data;
    // Declared last so that it is destroyed first, while the records its entries point to still
    // exist.
    std::unique_ptr<GBIRegistry> registry;
};

struct Expected {
    GBIFamilyId family;
    std::uint8_t opcode;
    // A null handler means that the family must leave this opcode empty.
    GBICommandHandler handler;
};

TEST_F(FamilyTables, EachFamilyHoldsItsHandlers) {
    // Chosen largely where layouts differ. For example, 0xBD pops a matrix in F3D but is the
    // move-word command in F3DVariantA, and F3DVariantC shifts both half-word commands down by
    // one, which leaves 0xB4 empty.
    const Expected expected[] = {
        {GBIFamilyId::F3D, 0x00, handleNoOpExtension},
        {GBIFamilyId::F3D, 0x01, handleF3DMatrix},
        {GBIFamilyId::F3D, 0x03, handleF3DMoveMem},
        {GBIFamilyId::F3D, 0x04, handleF3DVertex},
        {GBIFamilyId::F3D, 0x06, handleDisplayList},
        {GBIFamilyId::F3D, 0x09, handleNoOp},
        {GBIFamilyId::F3D, 0xB1, nullptr},
        {GBIFamilyId::F3D, 0xB3, handleRDPHalf2},
        {GBIFamilyId::F3D, 0xB4, handleRDPHalf1},
        {GBIFamilyId::F3D, 0xB8, handleEndDisplayList},
        {GBIFamilyId::F3D, 0xBC, handleF3DMoveWord},
        {GBIFamilyId::F3D, 0xBD, handleF3DPopMatrix},
        {GBIFamilyId::F3D, 0xBF, handleF3DTri1},
        {GBIFamilyId::F3D, 0xE4, handleRDPTexRect},
        {GBIFamilyId::F3D, 0xE9, handleRDPFullSync},
        {GBIFamilyId::F3D, 0xF1, nullptr},
        {GBIFamilyId::F3D, 0xFD, handleSetTextureImage},
        {GBIFamilyId::F3D, 0xFF, handleSetColorImage},
        {GBIFamilyId::F3DVariantA, 0xB1, handleF3DTri4},
        {GBIFamilyId::F3DVariantA, 0xBD, handleF3DMoveWord},
        {GBIFamilyId::F3DVariantB, 0x04, handleF3DVariantBVertex},
        {GBIFamilyId::F3DVariantB, 0x07, handleF3DVariantBColorBase},
        {GBIFamilyId::F3DVariantB, 0xBD, handleF3DPopMatrix},
        {GBIFamilyId::F3DVariantC, 0xB2, handleRDPHalf2},
        {GBIFamilyId::F3DVariantC, 0xB3, handleRDPHalf1},
        {GBIFamilyId::F3DVariantC, 0xB4, nullptr},
        {GBIFamilyId::F3DVariantC, 0xBF, handleF3DVariantCTri1},
        {GBIFamilyId::F3DEX, 0xAF, handleLoadUcode},
        {GBIFamilyId::F3DEX, 0xB0, handleBranchZ},
        {GBIFamilyId::F3DEX, 0xB1, handleF3DEXTri2},
        {GBIFamilyId::F3DEX, 0xB2, handleModifyVertex},
        {GBIFamilyId::F3DEX, 0xBF, handleF3DEXTri1},
        {GBIFamilyId::F3DEX2, 0x00, handleNoOp},
        {GBIFamilyId::F3DEX2, 0x01, handleF3DEX2Vertex},
        {GBIFamilyId::F3DEX2, 0x04, handleBranchZ},
        {GBIFamilyId::F3DEX2, 0x06, handleF3DEXTri2},
        {GBIFamilyId::F3DEX2, 0xDA, handleF3DEX2Matrix},
        {GBIFamilyId::F3DEX2, 0xDE, handleDisplayList},
        {GBIFamilyId::F3DEX2, 0xDF, handleEndDisplayList},
        {GBIFamilyId::F3DEX2, 0xE0, handleNoOpExtension},
        {GBIFamilyId::F3DEX2, 0xEF, handleSetOtherMode},
        {GBIFamilyId::F3DEX2, 0xF1, handleRDPHalf2},
        {GBIFamilyId::F3DEX2, 0xB8, nullptr},
        {GBIFamilyId::F3DZEX2, 0x04, handleF3DZEX2BranchZ},
        {GBIFamilyId::L3DEX2, 0x04, handleBranchZ},
        {GBIFamilyId::S2DEX, 0x00, handleNoOpExtension},
        {GBIFamilyId::S2DEX, 0x01, handleS2DEXBgRect1Cyc},
        {GBIFamilyId::S2DEX, 0x03, nullptr},
        {GBIFamilyId::S2DEX, 0xC4, handleS2DEXObjLoadTxtr},
        {GBIFamilyId::S2DEX, 0xE4, handleS2DEXTexRect},
        {GBIFamilyId::S2DEX2, 0x00, handleNoOp},
        {GBIFamilyId::S2DEX2, 0x01, nullptr},
        {GBIFamilyId::S2DEX2, 0x0B, handleS2DEXObjRenderMode},
        {GBIFamilyId::S2DEX2, 0xE4, handleS2DEX2TexRect},
    };
    for (const Expected& e : expected) {
        // The opcode is cast to int because a stream would print a std::uint8_t as a character.
        EXPECT_EQ(table(e.family).handlers[e.opcode], e.handler)
            << "family " << static_cast<int>(e.family) << " opcode 0x" << std::hex << int(e.opcode);
    }
}

TEST_F(FamilyTables, HooksAndConstantsFollowTheLayout) {
    EXPECT_EQ(table(GBIFamilyId::F3D).taskStartHook, resetF3DTaskState);
    // A hook may be null, so code that calls one has to check it first.
    EXPECT_EQ(table(GBIFamilyId::F3D).ucodeSwitchHook, nullptr);
    EXPECT_EQ(table(GBIFamilyId::F3DEX).ucodeSwitchHook, resetF3DTaskState);
    EXPECT_EQ(table(GBIFamilyId::S2DEX).taskStartHook, resetS2DEXTaskState);
    EXPECT_EQ(table(GBIFamilyId::S2DEX2).ucodeSwitchHook, resetS2DEX2TaskState);
    // The three arrays run in parallel: entry k of f3d and f3dex2 is the value expected for
    // keys[k], and the loops below rely on there being six.
    const std::uint32_t keys[] = {kMatrixProjection, kMatrixLoad, kMatrixPush, kGeometryShadingSmooth,
                                  kGeometryCullFront, kGeometryCullBoth};
    const std::uint32_t f3d[] = {0x1, 0x2, 0x4, 0x200, 0x1000, 0x3000};
    // The projection and push bits trade places between the layouts, 0x1 and 0x4 against 0x4 and
    // 0x1, while the load bit stays 0x2. Cull-both includes the cull-front bit in each.
    const std::uint32_t f3dex2[] = {0x4, 0x2, 0x1, 0x200000, 0x200, 0x600};
    for (GBIFamilyId id : {GBIFamilyId::F3D, GBIFamilyId::F3DVariantC, GBIFamilyId::F3DEX, GBIFamilyId::S2DEX}) {
        for (int k = 0; k < 6; ++k) EXPECT_EQ(table(id).constant(keys[k]), f3d[k]) << static_cast<int>(id);
    }
    for (GBIFamilyId id : {GBIFamilyId::F3DEX2, GBIFamilyId::F3DZEX2, GBIFamilyId::S2DEX2, GBIFamilyId::L3DEX2}) {
        for (int k = 0; k < 6; ++k) EXPECT_EQ(table(id).constant(keys[k]), f3dex2[k]) << static_cast<int>(id);
    }
    // The six keys above all have non-zero values, so 2 is none of them and is expected to read as
    // 0.
    EXPECT_EQ(table(GBIFamilyId::F3D).constant(2), 0u);
    EXPECT_TRUE(table(GBIFamilyId::None).constants.empty());
}

TEST_F(FamilyTables, RawTableIsBuiltOnceWithPlainImageCommands) {
    GBIFamilyTable* raw = registry->rdpTable();
    EXPECT_EQ(raw->id, GBIFamilyId::RDP);
    // This table is indexed by the low six bits of the command: 0xFD becomes 0x3D and 0xE4 becomes
    // 0x24. The full opcode 0xFD must therefore have no handler here.
    EXPECT_EQ(raw->handlers[0x3D], handleRDPSetTextureImage);
    EXPECT_EQ(raw->handlers[0x24], handleRDPTexRectWide);
    EXPECT_EQ(raw->handlers[0x0B], handleRDPTriangle);
    EXPECT_EQ(raw->handlers[0x31], nullptr);
    EXPECT_EQ(raw->handlers[0xFD], nullptr);
    // Overwrites one slot as a mark. Building the table again on the next call would bring the
    // original handler back, so finding the mark shows that the first table was reused.
    raw->handlers[0x3D] = handleNoOp;
    EXPECT_EQ(registry->rdpTable(), raw);
    EXPECT_EQ(raw->handlers[0x3D], handleNoOp);
    // The mark must not reach the family tables, which hold their own handler for setting the
    // texture image.
    EXPECT_EQ(table(GBIFamilyId::F3D).handlers[0xFD], handleSetTextureImage);
}

}  // namespace
}  // namespace test

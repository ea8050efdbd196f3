// The object system's set-up for a mode or a stage, and the stage's word and type lists.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/heap.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace object_display_setup_test {

using game::GameObject;
using game::GameObjectTypeInfo;
using game::StageObjectType;

namespace pool = zentorik::draw_distance;

// The fakes are plain functions with no captured state, so they report through these two
// file-level variables. The fixture's constructor clears the list and points g_rdram at the
// current test's memory before a test body runs.
std::vector<std::string> g_calls;
std::uint8_t* g_rdram = nullptr;
void fake_contact_reset(std::uint8_t*, RegisterContext*) {
    // The render-mode record is cleared before the contact and light steps run.
    g_calls.push_back(recomp::load_u32(g_rdram, game::kRenderModeRecords) == 0 ? "contacts" : "contacts early");
}
void fake_light_setup(std::uint8_t*, RegisterContext*) { g_calls.push_back("lights"); }

// Drives the whole set-up routine with its contact and light steps replaced. The usual pattern is
// to dirty a table with a known byte, run the set-up, then check both the cleared fields and the
// neighbouring bytes that must keep the dirt.
class ObjectDisplaySetupTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // The real contact step does not run here, so the -1 contact entries checked in the test must
    // be written by some other part of the set-up.
    test::GameOverrides overrides{{"func_8001CF5C", fake_contact_reset}, {"func_8001D088", fake_light_setup}};

    ObjectDisplaySetupTest() {
        g_calls.clear();
        g_rdram = rdram;
        // The draw-distance hooks keep the pool's address outside the test's RDRAM. Without a
        // reset here and in the destructor, a base left by one test would be reused by the next,
        // whose memory holds no such pool.
        pool::reset();
        ::testing::internal::CaptureStdout();
        // The heap has to be placed before the set-up runs, because the model pool is expected to
        // get a block from it. The address lies above the console's 8 MiB, which end at
        // 0x80800000. The surrounding capture keeps the placement's printed output out of the test
        // log.
        recomp::place_recomp_heap(rdram, 0x81000000);
        ::testing::internal::GetCapturedStdout();
    }
    ~ObjectDisplaySetupTest() override { pool::reset(); }

    // The length is in bytes, not elements, and the value is written byte by byte, so a word read
    // back from a region filled with 0xAB is 0xABABABAB.
    void fill(std::uint32_t address, std::uint32_t bytes, std::uint8_t value) {
        for (std::uint32_t i = 0; i < bytes; i++) recomp::store_u8(rdram, address + i, value);
    }
};

TEST_F(ObjectDisplaySetupTest, TheSetUpLeavesEveryTableEmptyAndRunsTheContactAndLightSteps) {
    // Each table gets a nonzero filler, so a field that was cleared can be told from one that was
    // never written.
    fill(game::kGameObjects, 256 * GameObject::kSize, 0xAB);
    fill(game::kDrawPoolCounter, 0x10, 0xAB);
    // 14 bytes a slot are seven 16-bit contact entries. The filler reads back as 0x1212, which
    // cannot be mistaken for the expected -1.
    fill(game::kContactLists, 256 * 14, 0x12);
    // 96 bytes cover the 92-byte record 0 and the first word of record 1, which shows whether the
    // clearing runs too far.
    fill(game::kRenderModeRecords, 96, 0xCD);
    fill(game::kTriangleEffectVertices, 512 * 16, 0xEE);
    fill(game::kOwnerCounts, 12, 0x77);

    recomp::call<void>(rdram, &ctx, func_8001CC70);

    EXPECT_EQ(g_calls, (std::vector<std::string>{"contacts", "lights"}));
    const std::uint32_t base = pool::model_pool_base();
    ASSERT_NE(base, 0u);
    // The first two slots catch a wrong stride and slot 255 catches a loop that ends early.
    for (std::uint32_t s : {0u, 1u, 255u}) {
        const GameObject object = GameObject::element(rdram, game::kGameObjects, s);
        EXPECT_EQ(object.in_use(), 0);
        // The word at 0xBC is cleared while the next one at 0xC0 keeps its filler, so the set-up
        // must not be replaced by a clear of the whole record.
        EXPECT_EQ(recomp::load_u32(rdram, object.address() + 0xBC), 0u) << s;
        EXPECT_EQ(recomp::load_u32(rdram, object.address() + 0xC0), 0xABABABABu) << s;  // kept
        for (std::uint32_t c = 0; c < 7; c++) {
            EXPECT_EQ(recomp::load_s16(rdram, game::kContactLists + 14 * s + 2 * c), -1) << s << " " << c;
        }
    }
    for (std::uint32_t i : {0u, 1u, 2047u}) {
        // Table entry i points at record i, and the records are 856 bytes apart. The last entry,
        // 2047, is therefore base + 1,752,232.
        EXPECT_EQ(recomp::load_u32(rdram, base + pool::kFirstTableOffset + 4 * i), base + 856 * i) << i;
    }
    EXPECT_EQ(recomp::load_u32(rdram, game::kDrawPoolCounter), 0u);
    EXPECT_EQ(recomp::load_s16(rdram, game::kObjectUpdateInterval), 1);
    EXPECT_EQ(recomp::load_s16(rdram, game::kObjectUpdateCountdown), 1);
    EXPECT_EQ(recomp::load_u32(rdram, game::kLightOverride), 0u);
    EXPECT_EQ(recomp::load_s16(rdram, game::kObjectGroupThreshold), 0);
    EXPECT_EQ(recomp::load_f32(rdram, game::kObjectCameraRange), 300.0f);
    EXPECT_EQ(recomp::load_u32(rdram, game::kRenderModeRecords + 88), 0u);
    EXPECT_EQ(recomp::load_u8(rdram, game::kRenderModeRecords + 92), 0xCD);  // record 1 is not touched
    for (std::uint32_t owner = 0; owner < 5; owner++) EXPECT_EQ(recomp::load_s16(rdram, game::kOwnerCounts + 2 * owner), 0);
    for (std::uint32_t k : {0u, 511u}) {
        // Of each 16-byte vertex only bytes 6 to 11 are expected to be zero; the bytes on both
        // sides keep 0xEE.
        const std::uint32_t vertex = game::kTriangleEffectVertices + 16 * k;
        EXPECT_EQ(recomp::load_u16(rdram, vertex + 6), 0);
        EXPECT_EQ(recomp::load_u32(rdram, vertex + 8), 0u);
        EXPECT_EQ(recomp::load_u16(rdram, vertex + 4), 0xEEEE);  // position and colour stay
        EXPECT_EQ(recomp::load_u32(rdram, vertex + 12), 0xEEEEEEEEu);
    }
    // The fixed-point identity: integer halves first, then the fractions (all zero).
    const std::uint32_t identity_integers[8] = {0x00010000, 0, 0x00000001, 0, 0, 0x00010000, 0, 0x00000001};
    // Each word packs two 16-bit halves, so 0x00010000 is the pair (1, 0) and 0x00000001 is (0,
    // 1). Words 0, 2, 5 and 7 thus put a one in elements 0, 5, 10 and 15, the diagonal.
    for (std::uint32_t w = 0; w < 16; w++) {
        EXPECT_EQ(recomp::load_u32(rdram, game::kIdentityMatrix + 4 * w), w < 8 ? identity_integers[w] : 0u) << w;
    }

    // A second set-up keeps the pool block and leaves the same state.
    recomp::store_u16(rdram, game::kDrawPoolCounter, 5);
    // Spoiling the first table entry proves that the second run writes the table again, even
    // though it keeps the block it already has.
    recomp::store_u32(rdram, base + pool::kFirstTableOffset, 0x12345678);
    recomp::call<void>(rdram, &ctx, func_8001CC70);
    EXPECT_EQ(pool::model_pool_base(), base);
    EXPECT_EQ(recomp::load_u16(rdram, game::kDrawPoolCounter), 0);
    EXPECT_EQ(recomp::load_u32(rdram, base + pool::kFirstTableOffset), base);
}

// Covers the routine that copies a stage's zero-terminated word list and its object type list into
// the game's own tables. Both lists go through the same call, so a test that cares about one still
// passes an address for the other.
class StageTypeListTest : public RdramTest {
protected:
    static constexpr std::uint32_t kWords = 0x80400000, kTypes = 0x80401000;
    RegisterContext ctx = test::context_with_stack(kTestStackTop);

    // The defaults suit most tests; the others pass an address to move a list to the end of memory
    // or to begin at a later entry.
    void copy_lists(std::uint32_t words = kWords, std::uint32_t types = kTypes) {
        recomp::call<void>(rdram, &ctx, func_8001CFD0, words, types);
    }
    GameObjectTypeInfo type(std::uint32_t t) { return GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, t); }
    // No terminator is added, so the caller has to include the closing 0. The test at the end of
    // memory leaves it out on purpose.
    void stage_words(std::vector<std::uint32_t> words, std::uint32_t at = kWords) {
        for (std::uint32_t i = 0; i < words.size(); i++) recomp::store_u32(rdram, at + 4 * i, words[i]);
    }
    std::uint32_t stage_word(std::uint32_t i) { return recomp::load_u32(rdram, game::kStageWordList + 4 * i); }
};

TEST_F(StageTypeListTest, AShorterWordListLeavesTheLaterWordsAndAZeroListCopiesNothing) {
    stage_words({11, 22, 33, 44, 0});
    copy_lists();
    stage_words({5, 6, 0});
    copy_lists();
    // Words 2 and 3 still hold 33 and 44 from the first copy. The closing 0 is therefore not
    // copied, as it would otherwise have replaced the 33.
    EXPECT_EQ((std::vector<std::uint32_t>{stage_word(0), stage_word(1), stage_word(2), stage_word(3), stage_word(4)}),
              (std::vector<std::uint32_t>{5, 6, 33, 44, 0}));
    // The leading 0 ends the list at once, so the 9 behind it is never reached.
    stage_words({0, 9, 0});
    copy_lists();
    EXPECT_EQ(stage_word(0), 5u);
    EXPECT_EQ(stage_word(1), 6u);
}

TEST_F(StageTypeListTest, EachTypeEntryFillsItsStageTypeAndTheOtherFieldsStay) {
    // The two staged entries land in types 150 and 151. Types 149 and 152 are filled as well, to
    // catch a write on either side.
    for (std::uint32_t t = 149; t < 153; t++) {
        for (std::uint32_t b = 0; b < GameObjectTypeInfo::kSize; b += 4) recomp::store_u32(rdram, type(t).address() + b, 0xA5A5A5A5);
    }
    const std::uint32_t entries[2][4] = {{0x80500000, 7, 0x80071234, 0x100}, {0x80500100, 4, 0x80075678, 0x22}};
    for (std::uint32_t k = 0; k < 2; k++) {
        const StageObjectType entry = StageObjectType::element(rdram, kTypes, k);
        entry.set_model_parts(entries[k][0]);
        entry.set_render_mode(static_cast<std::uint16_t>(entries[k][1]));
        entry.set_callback(entries[k][2]);
        entry.set_flags(entries[k][3]);
    }
    stage_words({0});
    copy_lists();
    for (std::uint32_t k = 0; k < 2; k++) {
        const GameObjectTypeInfo info = type(150 + k);
        EXPECT_EQ(info.part_descriptions(), entries[k][0]);
        EXPECT_EQ(static_cast<std::uint16_t>(info.render_mode()), entries[k][1]);
        EXPECT_EQ(info.callback(), entries[k][2]);
        EXPECT_EQ(info.flags(), entries[k][3]);
        // The words at 0x00 and 0x12 have no counterpart in a stage entry, so they must come
        // through the copy unchanged.
        EXPECT_EQ(recomp::load_u32(rdram, info.address() + 0x00), 0xA5A5A5A5u);
        EXPECT_EQ(recomp::load_u16(rdram, info.address() + 0x12), 0xA5A5);
    }
    for (std::uint32_t t : {149u, 152u}) EXPECT_EQ(type(t).part_descriptions(), 0xA5A5A5A5u) << t;

    // An empty list (first word 0) changes no type.
    copy_lists(kWords, kTypes + 2 * StageObjectType::kSize);
    EXPECT_EQ(type(152).part_descriptions(), 0xA5A5A5A5u);
}

TEST_F(StageTypeListTest, ListsThatRunOutOfTheConsolesMemoryStopThereWithAReport) {
    // Only two words fit before 0x80800000, the end of the 8 MiB, and neither is 0, so the copy
    // meets the limit before any terminator.
    const std::uint32_t last_words = 0x80800000 - 8;
    stage_words({7, 8}, last_words);
    // Likewise one entry fits in the last 16 bytes, and entry 1 would begin exactly at the limit.
    StageObjectType::element(rdram, 0x80800000 - 16, 0).set_model_parts(0x80500000);
    ::testing::internal::CaptureStderr();
    copy_lists(last_words, 0x80800000 - 16);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Everything that lies inside memory is still copied; the limit ends a list without undoing
    // it, and each list makes its own report.
    EXPECT_EQ(stage_word(0), 7u);
    EXPECT_EQ(stage_word(1), 8u);
    EXPECT_EQ(type(150).part_descriptions(), 0x80500000u);
    EXPECT_NE(err.find("word list leaves the console's memory at 0x80800000"), std::string::npos) << err;
    EXPECT_NE(err.find("object type list leaves the console's memory at entry 1"), std::string::npos) << err;
}

}  // namespace object_display_setup_test
}  // namespace

/*
 * Runs the stage loader level_8000C930, and the set-up func_8000D420 on its own, over synthetic
 * RDRAM with functions they call replaced. The replacements append lines of text to fakes.notes,
 * so a test stages records, tables and modes, runs one of the two routines, and compares the notes
 * and the memory left behind. The loader takes its stage from the play state, while the set-up
 * gets the address of a word that holds it. Notes must be cleared before a run, or earlier ones
 * would answer the searches.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port_hooks/cheat_hooks.hpp"
#include "port_hooks/game_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_fakes.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace stage_loader_test {

// The hook policy gets a lambda that captures nothing, so the flags live here. They are read when
// the hook is asked, so a test can change them after the policy is installed.
std::uint32_t cheat_flags = 0;

// An override is a plain function that cannot carry data, so the callee's name and argument count
// are template arguments and each pair makes its own function. Arguments are read from a0 upwards,
// so Args can be at most 4, the number of argument registers.
template <const char* Name, int Args>
void record(std::uint8_t*, RegisterContext* ctx) {
    std::string text = Name;
    for (int r = 0; r < Args; r++) text += " " + std::to_string(recomp::arg_u32(ctx, reg::a0 + r));
    test::note(text);
}
// Eight arguments are more than the four registers hold, so the rest come from the caller's stack
// in rdram. Coordinates are cut to whole numbers, and of the rotations just ry is noted.
void place(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot, type, x, y, z, rx, ry, rz] =
        recomp::args<std::int32_t, std::int32_t, float, float, float, float, float, float>(rdram, ctx);
    (void)rx;
    (void)rz;
    test::note("place " + std::to_string(slot) + " " + std::to_string(type) + " " + std::to_string(int(x)) + " " +
                    std::to_string(int(y)) + " " + std::to_string(int(z)) + " " + std::to_string(int(ry)));
    // The set-up has to store this slot in the current character's record.
    recomp::set_result(ctx, 12);
}
// A set flag would answer 0, so 1 for any number means that no progress flag is set.
void progress_test(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, 1); }

// A string literal cannot be a template argument, but an array with static storage can.
constexpr char kDisplay[] = "display",
               kSprites[] = "sprites", kRom[] = "rom", kTypes[] = "types", kAssets[] = "assets", kData[] = "data",
               kCamera[] = "camera", kCollision[] = "collision", kBank[] = "bank",
               kLevel[] = "level", kParameter[] = "parameter", kPlayers[] = "players", kList[] = "list";

// Stages 0 to 18 start with equal saved and live records, each with its own height so that a
// result shows the stage it came from: stage 3 has 103.
class StageLoaderTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // What the loader asked of its callees, in order ("stop music 0", "display", "spawn 2 450 (6005,50,0)" ...);
    // its spawns hand out slot 21 and up.
    test::GameFakes fakes{test::Routine::kStopMusic, test::Routine::kStopSound, test::Routine::kPlayMusic,
                          test::Routine::kSpawn, test::Routine::kSetBehaviour};
    test::GameOverrides overrides{
        {"func_8001CC70", record<kDisplay, 0>},   {"func_800815B0", record<kSprites, 0>},
        {"func_800111F0", record<kRom, 3>},       {"func_8001CFD0", record<kTypes, 2>},
        {"func_800815E4", record<kAssets, 1>},    {"func_80077744", record<kData, 1>},
        {"func_800040D0", record<kCamera, 1>},    {"func_8001B788", record<kCollision, 1>},
        {"func_8007FFB0", record<kBank, 1>},      {"func_8000903C", record<kLevel, 2>},
        {"func_80009014", record<kParameter, 2>}, {"func_80076768", record<kPlayers, 0>},
        {"func_80023468", record<kList, 1>},      {"func_800238B0", place},
        {"func_80076FA0", progress_test}};
    const game::PlayState play{rdram, game::kPlayState};
    const game::GameState state{rdram, game::kGameState};

    StageLoaderTest() {
        cheat_flags = 0;
        fakes.next_slot = 21;
        zentorik::game_hooks::install_hook_policy({.cheat_flags = [] { return cheat_flags; }});
        for (std::uint32_t s = 0; s < 19; s++) {
            const game::StageRecord saved = game::StageRecord::element(rdram, game::kStageRecords, s);
            saved.set_height(100.0f + static_cast<float>(s));
            saved.placements(0).set_pos(0, 10.0f);
            saved.placements(0).set_pos(1, 20.0f);
            saved.placements(0).set_pos(2, 30.0f);
            saved.placements(0).set_rotation(90);
            saved.placements(1).set_pos(0, -1.0f);
            saved.placements(1).set_rotation(-45);
            // The live copy holds the same placements (the loader restores it only at its end).
            for (std::uint32_t b = 0; b < game::StageRecord::kSize; b += 4) {
                recomp::store_u32(rdram, game::kStageEnvironments + 44 * s + b,
                                  recomp::load_u32(rdram, game::kStageRecords + 44 * s + b));
            }
        }
        state.set_current_mode(200);  // by default no player spawn
    }
    // The policy would outlive the test object, so an empty one is put back; otherwise later tests
    // would still read cheat_flags.
    ~StageLoaderTest() override { zentorik::game_hooks::install_hook_policy({}); }

    // The ASSERT ends just this function when the stack pointer comes back changed; the caller's
    // checks still run.
    void load(std::uint8_t stage) {
        fakes.notes.clear();
        play.set_stage(stage);
        recomp::call<void>(rdram, &ctx, level_8000C930, 0);
        ASSERT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
    }
    bool called(const std::string& c) const { return std::find(fakes.notes.begin(), fakes.notes.end(), c) != fakes.notes.end(); }
    // An empty answer means there was no such call, which the tests use to show that something was
    // not done.
    std::string first_with(const std::string& prefix) const {
        for (const std::string& c : fakes.notes) {
            if (c.rfind(prefix, 0) == 0) return c;
        }
        return "";
    }
};

// The blocks touch each other in ROM, which gives a check on the table: 0x216F30 + 0x6140 =
// 0x21D070, where stage 13 starts, and stage 14 leads on to stage 1. The types and lists addresses
// lie inside the block once it is at 0x801D5B20, so they are of no use before the ROM read.
TEST_F(StageLoaderTest, EachStageReadsItsBlockFromROM) {
    struct Block {
        std::uint32_t rom, size, types, lists;
        std::uint16_t draw_skip;
    };
    const Block blocks[] = {
        {0x216F30, 0x6140, 0x801D84AC, 0x801D82C8, 0},      {0x2391D0, 0xC0E0, 0x801DA3E4, 0x801D9DF0, 0},
        {0x2452B0, 0xD5F0, 0x801DA9E4, 0x801DA1E8, 0},      {0x2528A0, 0x11610, 0x801DBD70, 0x801DB3A0, 0},
        {0x263EB0, 0xCB80, 0x801DAD3C, 0x801DA678, 0},      {0x270A30, 0xCD80, 0x801DA67C, 0x801DA020, 0},
        {0x27D7B0, 0x15690, 0x801DBD50, 0x801DB450, 0x60},  {0x292E40, 0xF060, 0x801DAC34, 0x801DA4A0, 0},
        {0x2A1EA0, 0x14220, 0x801DD59C, 0x801DCB98, 0},     {0x2B60C0, 0x9F10, 0x801D932C, 0x801D8FA8, 0},
        {0x2BFFD0, 0x9BE0, 0x801D8C44, 0x801D86B8, 0},      {0x2C9BB0, 0x4FE0, 0x801D7A38, 0x801D77B8, 0},
        {0x2CEB90, 0x11EB0, 0x801DD728, 0x801DCF60, 0},     {0x21D070, 0xFEA0, 0x801DADA4, 0x801DA610, 0x60},
        {0x22CF10, 0xC2C0, 0x801DA690, 0x801DA2D8, 0x60},   {0x2E0A40, 0x8810, 0x801D8E4C, 0x801D8B98, 1},
        {0x2E9250, 0x6370, 0x801D7FA8, 0x801D7E60, 1},
    };
    for (std::uint8_t s = 0; s < 19; s++) {
        // Stage 7 sets this to 1, so it is cleared before each load to keep that from showing up
        // under stage 8.
        state.set_frame_clear_bits(0);
        load(s);
        // Stages 17 and 18 have no block. Stage 16 has just left a draw skip of 1, so the 0 here
        // shows that the loader clears it even when it reads nothing.
        if (s >= 17) {
            EXPECT_EQ(first_with("rom"), "") << int{s};
            EXPECT_EQ(first_with("types"), "") << int{s};
            EXPECT_EQ(play.draw_skip(), 0);
            continue;
        }
        const Block& b = blocks[s];
        EXPECT_EQ(first_with("rom"), "rom " + std::to_string(b.rom) + " " + std::to_string(0x801D5B20u) + " " +
                                         std::to_string(b.size))
            << int{s};
        EXPECT_EQ(first_with("types"), "types " + std::to_string(b.types) + " " + std::to_string(b.lists)) << int{s};
        EXPECT_EQ(recomp::load_u32(rdram, game::kRomLoadSize), b.size);
        EXPECT_EQ(recomp::load_u32(rdram, game::kRomLoadDestination), 0x801D5B20u);
        EXPECT_EQ(play.draw_skip(), b.draw_skip) << int{s};
        EXPECT_EQ(state.frame_clear_bits(), s == 7 ? 1 : 0) << int{s};
        EXPECT_TRUE(called("assets " + std::to_string(s)));
    }
}

TEST_F(StageLoaderTest, TheLoaderRunsItsStepsInOrderAndRestoresTheStageRecords) {
    // The tables have a 16-bit entry per stage, so stage 3 is at byte 6. The four values differ,
    // so the results show which table was read.
    recomp::store_s16(rdram, game::kStageAssetBanks + 2 * 3, 44);
    recomp::store_s16(rdram, game::kStageMusic + 2 * 3, 7);
    recomp::store_s16(rdram, game::kStageChannelParameters + 2 * 3, 9);
    recomp::store_s16(rdram, game::kStageCameraRecords + 2 * 3, 2);
    game::CameraRecord::element(rdram, game::kCameraRecords, 2).set_words(2, 0xC0FFEE);
    game::StageRecord::element(rdram, game::kStageEnvironments, 3).set_height(-1.0f);  // changed during play
    state.set_current_mode(500);
    load(3);
    // One music stop, six channels, display, sprites, ROM and types make 11 notes. The last two
    // are copied from the notes themselves, so this checks their place; the test above checks
    // their arguments.
    const std::vector<std::string> head(fakes.notes.begin(), fakes.notes.begin() + 11);
    EXPECT_EQ(head, (std::vector<std::string>{"stop music 0", "stop channel 0", "stop channel 1", "stop channel 2",
                                               "stop channel 3", "stop channel 4", "stop channel 5", "display", "sprites",
                                               first_with("rom"), first_with("types")}));
    const std::vector<std::string> tail(fakes.notes.begin() + 12, fakes.notes.begin() + 17);
    EXPECT_EQ(tail, (std::vector<std::string>{"data 3", "camera 3", "collision 3", "bank 44", "music 7 0"}));
    EXPECT_TRUE(called("parameter 9 5"));
    EXPECT_EQ(fakes.notes.back(), "players");
    EXPECT_EQ(game::CameraState(rdram, game::kCameraState).distances(2), 0xC0FFEEu);
    // Both heights are 100 + 3 from the saved record, not the -1 put in the live one.
    EXPECT_EQ(game::StageRecord::element(rdram, game::kStageEnvironments, 3).height(), 103.0f);
    EXPECT_EQ(game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).height(), 103.0f);
    EXPECT_EQ(play.area(), 0xFFFF);
    EXPECT_EQ(play.alternative_start(), 0);
    // The loader's frame of 0x48 bytes has been released, but its word at 0x44 can still be read
    // because no game code has run since.
    EXPECT_EQ(recomp::load_u32(rdram, kTestStackTop - 0x48 + 0x44), 3u);  // the stage number word
}

TEST_F(StageLoaderTest, TheSetUpPlacesThePlayerAndGivesItsHitPoints) {
    struct Case {
        const char* what;
        std::int16_t mode;
        std::uint8_t stage;
        std::uint16_t selector;
        std::string placement;
    };
    // The selector picks placement 0 or 1 of the stage record. A scene mode alone does not
    // suppress the player: mode 152 does so in stage 15 but not in stage 2.
    const Case cases[] = {
        {"placement A", 500, 2, 0, "place 0 4 10 20 30 90"},
        {"placement B", 500, 2, 1, "place 0 4 -1 0 0 -45"},
        {"no player in mode 200", 200, 2, 0, ""},
        {"no player in a scene of stage 15", 152, 15, 0, ""},
        {"a scene of another stage", 152, 2, 0, "place 0 4 10 20 30 90"},
    };
    for (const Case& c : cases) {
        fakes.notes.clear();
        state.set_current_mode(c.mode);
        state.set_pre_draw_bits(0x07);
        play.set_progress_index(4);
        play.set_alternative_start(c.selector);
        play.set_current_character(1);
        recomp::store_u32(rdram, 0x80200000, c.stage);
        recomp::call<void>(rdram, &ctx, func_8000D420, 0x80200000u);
        EXPECT_EQ(first_with("place"), c.placement) << c.what;
        // Without a player the set-up clears bit 1, so 0x07 becomes 0x05.
        EXPECT_EQ(state.pre_draw_bits(), c.placement.empty() ? 0x05 : 0x07) << c.what;
        if (!c.placement.empty()) {
            EXPECT_EQ(game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).object_slot(), 12) << c.what;
        }
    }
    EXPECT_EQ(play.unknown_0x6D(), 1);  // placement B was used

    // The hit points go through the port's health filter: 250 with infinite health on.
    play.set_health(80);
    state.set_current_mode(500);
    play.set_alternative_start(0);
    recomp::store_u32(rdram, 0x80200000, 2);
    // The replaced placement answers 12 but creates no object, so the slot is marked in use by
    // hand before hit points are given.
    game::GameObject::element(rdram, game::kGameObjects, 12).set_in_use(1);
    recomp::call<void>(rdram, &ctx, func_8000D420, 0x80200000u);
    EXPECT_EQ(game::GameObject::element(rdram, game::kGameObjects, 12).hit_points(), 80);
    cheat_flags = zentorik::cheats::kInfiniteHealth;
    recomp::call<void>(rdram, &ctx, func_8000D420, 0x80200000u);
    EXPECT_EQ(game::GameObject::element(rdram, game::kGameObjects, 12).hit_points(), 250);
}

TEST_F(StageLoaderTest, SomeStagesSpawnObjectsOfTheirOwn) {
    state.set_current_mode(500);
    const auto set_up = [&](std::uint32_t stage) {
        fakes.notes.clear();
        recomp::store_u32(rdram, game::kStagePlacementLists + 4 * stage, 0x80250000 + stage);
        recomp::store_u32(rdram, 0x80200000, stage);
        recomp::call<void>(rdram, &ctx, func_8000D420, 0x80200000u);
    };
    set_up(6);
    EXPECT_TRUE(called("list " + std::to_string(0x80250006u)));
    EXPECT_EQ(first_with("spawn"), "spawn 2 450 (6005,50,0)");
    EXPECT_TRUE(called("install 21 0x800796A0"));
    EXPECT_EQ(game::GameObject::element(rdram, game::kGameObjects, 21).word08() & 0x100, 0x100u);

    // A spawn that finds no free slot: the object before the first slot is not written through -1.
    fakes.next_slot = -1;
    // Slot -1 would fall one object before the array. That space is zeroed first, so a flag such
    // as 0x100 written through an unchecked slot would show as a non-zero word.
    const std::uint32_t before_first = game::kGameObjects - game::GameObject::kSize;
    for (std::uint32_t b = 0; b < game::GameObject::kSize; b += 4) recomp::store_u32(rdram, before_first + b, 0);
    set_up(6);
    for (std::uint32_t b = 0; b < game::GameObject::kSize; b += 4) {
        EXPECT_EQ(recomp::load_u32(rdram, before_first + b), 0u) << "byte " << b << " before the first slot written";
    }
    // The behaviour is still installed with -1; just the write to the object is held back.
    EXPECT_TRUE(called("install -1 0x800796A0"));
    fakes.next_slot = 21;

    set_up(13);  // the progress object, then the stage's own at placement A, full hit points
    EXPECT_EQ(fakes.notes[fakes.notes.size() - 2], "spawn 1 32 (500,272,-500)");
    EXPECT_EQ(fakes.notes.back(), "spawn 6 351 (10,20,30) rot (0,90,0)");
    EXPECT_EQ(play.health(), 250);
    EXPECT_EQ(play.unknown_0x6B(), 0);
    // This is bit 44 of the progress, 0x1000 in its upper word. With it set, stage 13 leaves out
    // the spawn of 351, so the one of 32 comes last.
    play.set_progress(std::uint64_t{0x1000} << 32);
    set_up(13);
    EXPECT_EQ(fakes.notes.back(), "spawn 1 32 (500,272,-500)");

    state.set_current_mode(153);  // a scene: one scene object and no placement list
    set_up(2);
    EXPECT_EQ(first_with("list"), "");
    EXPECT_EQ(first_with("spawn"), "spawn 8 466 (0,0,0)");
    state.set_current_mode(151);
    set_up(14);
    EXPECT_EQ(first_with("spawn"), "");
    EXPECT_EQ(play.health(), 250);
}

}  // namespace stage_loader_test
}  // namespace

// The stage loader and the stage set-up, run once by a play mode's init: sound stops, the stage's
// data block from ROM and the tables built from it, the camera, collision lists, asset bank and
// music; then the player's placement, the placed objects and the few stage-particular objects.
// Game-loop thread only.
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/stage_blocks.hpp"

namespace {
namespace stage_loader {

using game::stage_blocks::kStageBlocks;
using game::stage_blocks::kStagesWithBlocks;

constexpr std::uint32_t kSoundChannels = 6;
constexpr float kChannelLevel = 0.5f;
constexpr std::uint16_t kNoArea = 0xFFFF;
constexpr std::uint16_t kHiddenDebugBit = 0x08;
constexpr std::uint8_t kNoCameraUpdate = 0x02;
constexpr std::uint16_t kBothSkips = 0x60;
constexpr std::uint16_t kBackgroundSkip = 0x01;
constexpr std::uint8_t kStage7FrameClear = 1;
constexpr std::uint16_t kPlacementB = 1;
constexpr std::uint16_t kFullHitPoints = 250;
// Tested after the 64-bit progress value is shifted right by 32, so it stands for bit 44 of the
// whole value.
constexpr std::uint32_t kBossBeatenFlag = 0x1000;  // in the upper progress word
constexpr std::uint32_t kStageRecordCount = 19;

// These modes change what the set-up spawns. Mode 200 is not among them, so callers that want it
// treated alike test it separately.
bool is_scene_mode(std::int16_t mode) { return mode == 151 || mode == 152 || mode == 153; }

// Reads the working table, not kStageRecords. level_8000C930 refills it only near its end, after
// func_8000D420 has read its placements from it.
game::StageRecord stage_record(std::uint8_t* rdram, std::uint32_t stage) {
    return game::StageRecord::element(rdram, game::kStageEnvironments, stage);
}

void spawn_at_placement(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t kind, std::int32_t type,
                        const game::StagePlacement& at) {
    game::spawn_slot(rdram, ctx, kind, type, {at.pos(0), at.pos(1), at.pos(2), 0.0f, recomp::s32_to_f32(at.rotation())});
}

}  // namespace stage_loader
}  // namespace

// Stage loader: loads and sets up the stage in the play state's stage byte.
void level_8000C930(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_loader;
    const auto [unused] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    recomp::store_u32(rdram, frame.home(0), unused);
    const game::PlayState play(rdram, game::kPlayState);
    const std::uint32_t stage = play.stage();
    // func_8000D420 takes the address of the stage number, not the number, so the stage is kept in
    // this frame's memory until that call.
    const std::uint32_t stage_word = frame.at(0x44);
    recomp::store_u32(rdram, stage_word, stage);
    for (std::uint32_t i = 0; i < 3; i++) play.set_unknown_0x6E(i, 0);

    game::stop_music(rdram, ctx, 0);
    for (std::uint32_t c = 0; c < kSoundChannels; c++) game::stop_sound(rdram, ctx, c);
    recomp::call<void>(rdram, ctx, func_8001CC70);
    recomp::call<void>(rdram, ctx, func_800815B0);

    play.set_draw_skip(0);
    play.set_unknown_0x30(0);
    play.set_shots_meet_stage(1);
    play.set_area(kNoArea);
    play.set_second_area(kNoArea);
    recomp::store_u32(rdram, game::kActivePartNumber, 0);  // the part and the last sound key
    // The start word holds the bit pattern of a float, so it is reinterpreted and not converted as
    // an integer.
    game::CharacterRecord::element(rdram, game::kCharacterRecords, 0)
        .set_gravity(recomp::bits_float(game::kCharacterStartWord.load(rdram)));

    // A stage number past the block table loads no block and keeps the draw skip of 0 set above;
    // the steps after this branch still run for it.
    if (stage < kStagesWithBlocks) {
        const game::stage_blocks::StageBlock& block = kStageBlocks[stage];
        game::kRomLoadSize.store(rdram, block.size);
        game::kRomLoadDestination.store(rdram, game::kModeData);
        recomp::call<void>(rdram, ctx, func_800111F0, block.rom, game::kModeData.address, block.size);
        // Both lists are given as offsets into the block, so their addresses mean something only
        // once the copy to kModeData has been made.
        recomp::call<void>(rdram, ctx, func_8001CFD0, game::kModeData + block.word_list, game::kModeData + block.type_list);
        recomp::call<void>(rdram, ctx, func_800815E4, stage);
        if (stage == 6 || stage == 13 || stage == 14) {
            // These values replace the 0 stored earlier. Stage 7 leaves the draw skip at 0 and
            // sets frame clear bits instead.
            play.set_draw_skip(kBothSkips);
        } else if (stage == 15 || stage == 16) {
            play.set_draw_skip(kBackgroundSkip);
        } else if (stage == 7) {
            game::GameState(rdram, game::kGameState).set_frame_clear_bits(kStage7FrameClear);
        }
    }

    recomp::call<void>(rdram, ctx, func_80077744, stage);
    recomp::call<void>(rdram, ctx, func_800040D0, stage);
    recomp::call<void>(rdram, ctx, func_8001B788, stage);
    recomp::call<void>(rdram, ctx, func_8007FFB0, game::kStageAssetBanks.load(rdram, stage));
    game::play_music(rdram, ctx, game::kStageMusic.load(rdram, stage), 0);
    for (std::uint32_t c = 0; c < kSoundChannels; c++) recomp::call<void>(rdram, ctx, func_8000903C, kChannelLevel, c);
    for (std::uint32_t c = 0; c < kSoundChannels; c++) {
        recomp::call<void>(rdram, ctx, func_80009014, game::kStageChannelParameters.load(rdram, stage),
                           c);
    }

    recomp::call<void>(rdram, ctx, func_8000D420, stage_word);
    if (!is_scene_mode(game::GameState(rdram, game::kGameState).current_mode()) &&
        game::GameState(rdram, game::kGameState).current_mode() != 200) {
        recomp::call<void>(rdram, ctx, func_80076768);
    }

    // The stage table holds the number of a camera record, not the record, so stages can share
    // one. Its three words are copied as they are.
    const auto camera_record = static_cast<std::uint32_t>(game::kStageCameraRecords.load(rdram, stage));
    const game::CameraRecord source = game::CameraRecord::element(rdram, game::kCameraRecords, camera_record);
    const game::CameraState camera(rdram, game::kCameraState);
    for (std::uint32_t w = 0; w < 3; w++) camera.set_distances(w, source.words(w));

    // The byte offset runs over all 19 records, not just the current stage's, so both tables must
    // have the same layout.
    for (std::uint32_t b = 0; b < kStageRecordCount * game::StageRecord::kSize; b += 4) {
        recomp::store_u32(rdram, game::kStageEnvironments + b, recomp::load_u32(rdram, game::kStageRecords + b));
    }
    // This has to follow the copy, because stage_record reads the table just refilled. The stage
    // drawing adds 16 to this height to choose its list: at height 100, the low-camera list is
    // used while the camera's eye is below 116.
    game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_height(stage_record(rdram, play.stage()).height());
    // Cleared only after func_8000D420 has read it, so a request for the second placement lasts
    // for one load.
    play.set_alternative_start(0);
}

// Stage set-up for the stage in the word at a0: the player's placement, the placed objects, the
// stage's own objects and the character's hit points.
void func_8000D420(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_loader;
    const auto [stage_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    const std::uint32_t stage = recomp::load_u32(rdram, stage_word);
    recomp::store_u32(rdram, frame.at(0x30), stage);
    const game::PlayState play(rdram, game::kPlayState);
    const game::GameState state(rdram, game::kGameState);
    const std::int16_t mode = state.current_mode();
    game::kDebugSwitch.store(rdram,
                      static_cast<std::uint16_t>(game::kDebugSwitch.load(rdram) & ~kHiddenDebugBit));
    // Stages 13 and 14 put this back to 0 in the switch below.
    play.set_unknown_0x6B(1);

    const game::StageRecord record = stage_record(rdram, stage);
    const auto place_player = [&](const game::StagePlacement& at) {
        // The floats travel as raw words, so 1.0 is passed as 0x3F800000. After the position come
        // three values, of which only the middle one, the placement's rotation, is not zero.
        const auto slot = recomp::call<std::int32_t>(
            rdram, ctx, func_800238B0, 0, play.progress_index(), recomp::float_bits(at.pos(0)), recomp::float_bits(at.pos(1)),
            recomp::float_bits(at.pos(2)), recomp::float_bits(0.0f),
            recomp::float_bits(recomp::s32_to_f32(at.rotation())), recomp::float_bits(0.0f));
        recomp::store_u16(rdram, frame.at(0x2E), recomp::low_half(static_cast<std::uint32_t>(slot)));
        // Later steps find the player through this record, among them the hit-point store at the
        // end of the set-up.
        game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character())
            .set_object_slot(static_cast<std::int16_t>(slot));
    };
    // Tested before the modes, so an alternative start places the player even in a scene mode or
    // mode 200.
    if (play.alternative_start() == kPlacementB) {
        place_player(record.placements(1));
        play.set_unknown_0x6D(1);
    } else if (((stage == 13 || stage == 15 || stage == 16) && is_scene_mode(mode)) || mode == 200) {
        // No player is placed here and the character record keeps its slot. Stage 13 in mode 151
        // takes this branch, while stage 14 in mode 151 gets placement 0; mode 200 takes it on
        // every stage.
        state.set_pre_draw_bits(static_cast<std::uint8_t>(state.pre_draw_bits() & ~kNoCameraUpdate));
    } else {
        place_player(record.placements(0));
    }

    if (mode == 153) {
        // In mode 153 the controller stands in for the stage's whole placement list, and the stage
        // 13 item is left out too.
        game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kMode153Controller, {0.0f, 0.0f, 0.0f});
    } else {
        recomp::call<void>(rdram, ctx, func_80023468, game::kStagePlacementLists.load(rdram, stage));
        // The flag test answers 0 for a set flag, so the item is spawned only while progress flag
        // 32 is clear.
        if (stage == 13 && recomp::call<std::int32_t>(rdram, ctx, func_80076FA0, 32) != 0) {
            game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kStage13Item, {500.0f, 272.0f, -500.0f});
        }
    }

    switch (stage) {
    case 6: {
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kRig, {6005.0f, 50.0f, game::kStage6ObjectZ.load(rdram)});
        game::set_behaviour(rdram, ctx, slot, game::GameObject::kStage6Behaviour);
        // A spawn that found no free slot (-1) leaves no object to mark; the behaviour's set-up
        // has reported it.
        if (slot >= 0 && static_cast<std::uint32_t>(slot) < game::kGameObjects.count()) {
            const game::GameObject object = game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
            // The bit is added with an OR so that the word's other bits survive.
            object.set_word08(object.word08() | 0x100);
        }
        break;
    }
    case 13:
        play.set_health(kFullHitPoints);
        play.set_unknown_0x6B(0);
        // The guide appears only in ordinary play and while bit 44 of the progress is clear.
        if (!is_scene_mode(mode) && mode != 200 &&
            (static_cast<std::uint32_t>(play.progress() >> 32) & kBossBeatenFlag) == 0) {
            spawn_at_placement(rdram, ctx, game::kinds::kEffects, game::types::kGuide, record.placements(0));
        }
        break;
    case 14:
        // Unlike stage 13, this stage tests no progress bit, and modes 153 and 200 get the guide
        // as well.
        if (mode != 151 && mode != 152) {
            spawn_at_placement(rdram, ctx, game::kinds::kEffects, game::types::kGuide, record.placements(0));
        }
        play.set_health(kFullHitPoints);
        play.set_unknown_0x6B(0);
        break;
    default:
        break;  // the other stages (and those past the table) have no objects of their own
    }

    const auto slot = game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character()).object_slot();
    const game::GameObject player =
        game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(static_cast<std::int32_t>(slot)));
    // This comes after the switch because stages 13 and 14 set the health to 250 there; earlier,
    // the object would get the old value. The number stored is the one the cheat filter returns,
    // not necessarily the play state's health.
    player.set_hit_points(zentorik::cheats::filter_health_store(rdram, player.hit_points_address(), play.health()));
}

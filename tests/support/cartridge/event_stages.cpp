#include "support/cartridge/event_stages.hpp"

#include <cstring>
#include <stdexcept>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/game_objects.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/images.hpp"
#include "support/cartridge/text_bank.hpp"

namespace test::cartridge {

namespace {
namespace event_stages {

// ---- stage 9: the save point and the event

// The save point's rectangle: around the character's start (0, 0, 120), so that it stands inside
// once the point's progress flag is set.
constexpr double kRectLeft = -60.0, kRectRight = 60.0, kRectNear = 60.0, kRectFar = 180.0;

// The dialog's data, at fixed places of the block's free space (behind the placement list): its
// page, then the three framed images' records, then their texels and palettes.
constexpr std::uint32_t kDialogData = game::kModeData + 0x4000;
constexpr std::uint32_t kDialogRecords = kDialogData + 0x100;
constexpr std::uint32_t kDialogImages = 3;  // the frame and the two choices (the pointer is the menu's)
constexpr std::uint32_t kDialogArea = kDialogRecords + kDialogImages * kImageElementBytes;
// The pooled records the dialog takes beside the menu's pointer (0) and its shadow (23).
constexpr std::uint32_t kDialogPooledRecords[kDialogImages] = {1, 2, 3};

// The conversation group the first scene's controller and the command-list scene talk from; on
// this cartridge it leads to group 0's entry.
constexpr std::uint32_t kEventGroup = 18;
// The characters after the first (types 1 to 4).
constexpr std::uint32_t kOtherCharacters = 4;

void write_dialog(std::uint8_t* rdram, std::uint32_t free_begin, std::uint32_t free_end) {
    if (free_begin > kDialogData) throw std::length_error("the save point's dialog runs into stage 9's placement list");
    DataArea page_area(kDialogData, kDialogRecords);
    if (write_page(rdram, page_area, "Save your progress?") != kDialogData) {
        throw std::logic_error("the save point's page is not where the run expects it");
    }
    DataArea area(kDialogArea, free_end);
    const std::uint32_t setup = write_image_setup(rdram, area);
    constexpr std::uint16_t kInk = cartridge::rgba16(250, 250, 250), kPlate = cartridge::rgba16(30, 40, 90),
                            kEdge = cartridge::rgba16(200, 170, 60);
    const std::uint16_t colours[16] = {0, kInk, kPlate, kEdge};
    const char* labels[kDialogImages] = {"SAVE", "YES", "NO"};
    for (std::uint32_t i = 0; i < kDialogImages; i++) {
        Raster r(128, 28, 2);
        r.border(2, 3);
        r.text(10, 6, labels[i], 2, 1);
        // Each image has a palette of its own: the dialog writes a colour into its frame's.
        const std::uint32_t palette = store_palette(rdram, area, colours);
        write_element(rdram, kDialogRecords + kImageElementBytes * i,
                      {r.width(), r.height(), 0, 0, ImageFormat::kIndexed4, store_texels(rdram, area, r, ImageFormat::kIndexed4),
                       palette, 136, 10, false},
                      setup);
    }
}

void write_event_game_data(std::uint8_t* rdram) {
    // Code sections: the rectangle and the command list.
    recomp::store_f64(rdram, game::kSavePointLeftX, kRectLeft);
    recomp::store_f64(rdram, game::kSavePointRightX, kRectRight);
    recomp::store_f64(rdram, game::kSavePointNearZ, kRectNear);
    recomp::store_f64(rdram, game::kSavePointFarZ, kRectFar);
    const std::int16_t commands[] = {
        3, 0, 120, 320, 0, 40, 0,  // the camera's eye and target
        6, 100,                    // its six easing floats
        1, kCommandListWait,       // a wait
        2, 0, -1,                  // one conversation
        7, 0, 10,                  // actor 0's command 7 with its parameter
        8, 1,                      // actor 1's command 8
        9,                         // the small actor's command 9
        0,
    };
    for (std::size_t i = 0; i < std::size(commands); i++) {
        recomp::store_s16(rdram, game::kEventCommandList + 2 * static_cast<std::uint32_t>(i), commands[i]);
    }
    // Main data: the dialog's pooled records, the event's conversation group, the actors' types.
    for (std::uint32_t i = 0; i < kDialogImages; i++) {
        recomp::store_u32(rdram, game::kPooledElementRecords + 4 * kDialogPooledRecords[i],
                          kDialogRecords + kImageElementBytes * i);
    }
    recomp::store_u32(rdram, game::kMessageGroupTable + 4 * kEventGroup, recomp::load_u32(rdram, game::kMessageGroupTable));
    // The command-list scene stages the five characters (types 0 to 4): the other four wear the
    // first one's model.
    for (std::uint32_t type = 1; type <= kOtherCharacters; type++) copy_type_record(rdram, 0, type);
}

// ---- stage 10: the stage-10 form

constexpr std::uint32_t kGoalPath = game::kModeData + 0x4000;  // behind the placement list

void write_form_game_data(std::uint8_t* rdram) {
    // Main data: the form's type is the character's (type 0: its model, scale and parts) with the
    // form's behaviour.
    copy_type_record(rdram, 0, kStage10FormType);
    game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, kStage10FormType).set_callback(game::address_of::func_8002F174);
    // Code sections: the stick's turn and climb, the knock-back turns, degrees to radians, a cone
    // of one radius (600 about the centre) and the top a short climb above the floor.
    recomp::store_f64(rdram, game::kStage10StickFactors, 0.05);
    recomp::store_f64(rdram, game::kStage10StickFactors + 8, 0.05);
    recomp::store_f32(rdram, game::kStage10KnockbackTurns, 2.0f);
    recomp::store_f32(rdram, game::kStage10KnockbackTurns + 4, -2.0f);
    recomp::store_f64(rdram, game::kStage10Radians, 3.14159265358979);
    recomp::store_f64(rdram, game::kStage10Radians + 8, 180.0);
    recomp::store_f32(rdram, game::kStage10Cone, 0.0f);
    recomp::store_f32(rdram, game::kStage10Cone + 4, 0.0f);
    recomp::store_f32(rdram, game::kStage10TopHeight, kStage10TopHeight);
    // Game data 1: path 0, the one the goal follows, lies in the stage's block.
    recomp::store_u32(rdram, game::kStage10Paths, kGoalPath);
}

// The goal's path: one point above and before the top of the climb, then the end point.
void write_goal_path(std::uint8_t* rdram, std::uint32_t free_begin, std::uint32_t free_end) {
    constexpr float kPoints[2][3] = {{0.0f, 150.0f, 400.0f}, {0.0f, 0.0f, 0.0f}};
    if (free_begin > kGoalPath || kGoalPath + sizeof kPoints > free_end) {
        throw std::length_error("the stage-10 form's path does not fit stage 10's block");
    }
    for (std::uint32_t p = 0; p < 2; p++) {
        for (std::uint32_t i = 0; i < 3; i++) recomp::store_f32(rdram, kGoalPath + 12 * p + 4 * i, kPoints[p][i]);
    }
}

}  // namespace event_stages
}  // namespace

std::uint32_t save_point_page() { return event_stages::kDialogData; }

const TestStage& event_stage() {
    // The save point at the character's start; the controller in a far corner (its trigger lies
    // where the controller puts it, beyond the floor).
    static const TestStage stage = {
        .number = kEventStage,
        .name = "the save point and the event",
        .things = {{.name = "save-point", .callback = game::address_of::func_8006EFC0, .x = 0, .z = 120},
                   {.name = "event", .callback = game::address_of::func_8006E400, .x = -170, .z = -170}},
        .write_game_data = event_stages::write_event_game_data,
        .write_block_data = event_stages::write_dialog,
    };
    return stage;
}

const TestStage& form_stage() {
    static const TestStage stage = {
        .number = kFormStage,
        .name = "the stage-10 form",
        .things = {},
        .write_game_data = event_stages::write_form_game_data,
        .write_block_data = event_stages::write_goal_path,
    };
    return stage;
}

}  // namespace test::cartridge

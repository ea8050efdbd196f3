#include "support/cartridge/race_stage.hpp"

#include <numbers>
#include <stdexcept>
#include <string_view>

#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/game_objects.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/images.hpp"
#include "support/cartridge/text_bank.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {
namespace race_stage {

// ---- the block: the models, the pictures and their records

// The models at fixed places of the block's free space (behind the placement list), so that the
// type records in main data can name them; the pictures behind them, up to the prompt records,
// which end the block.
constexpr std::uint32_t kModels = game::kModeData + 0x7000;
constexpr std::uint32_t kModelRoom = 0x400;
constexpr std::uint32_t kRivalParts = 2, kFormParts = 10;
constexpr std::uint32_t kRivalModel = kModels;
constexpr std::uint32_t kFormModel = kRivalModel + game::PartDescription::kSize * kRivalParts;
static_assert(kFormModel + game::PartDescription::kSize * kFormParts <= kModels + kModelRoom);
constexpr float kFormSphere = 20.0f;
// The rival runs in the slots whose objects the object manager defeats once they have no hit
// points left.
constexpr std::int16_t kRivalHitPoints = 10;

// The prompt sets: 0 to 3 the countdown (opened as set 1), 4 to 7 the finish (set 2), 8 and 9
// the times' panels (set 3).
struct Picture {
    std::string_view label;
    std::uint32_t width, height;
};
constexpr Picture kPictures[game::kPromptSetRecords.count()] = {
    {"3", 32, 32},   {"2", 32, 32},   {"1", 32, 32},   {"GO!", 64, 32},  {"F", 48, 32},
    {"I", 48, 32},   {"N", 48, 32},   {"!", 48, 32},   {"TIME", 128, 24}, {"BEST", 128, 24},
};

void write_models(std::uint8_t* rdram) {
    write_model_without_geometry(rdram, kRivalModel, kRivalParts);
    write_model_without_geometry(rdram, kFormModel, kFormParts, kFormSphere);
}

// Each picture's label, centred: the font's seven rows of strokes at twice their size.
constexpr std::uint32_t kLabelScale = 2, kLabelHeight = 7 * kLabelScale;

void write_pictures(std::uint8_t* rdram) {
    DataArea area(kModels + kModelRoom, game::kPromptSetRecords);
    const std::uint32_t setup = write_image_setup(rdram, area);
    constexpr std::uint16_t kInk = rgba16(250, 240, 90), kPlate = rgba16(120, 20, 30), kEdge = rgba16(250, 250, 250);
    const std::uint16_t colours[16] = {0, kInk, kPlate, kEdge};
    for (std::uint32_t i = 0; i < game::kPromptSetRecords.count(); i++) {
        const Picture& p = kPictures[i];
        Raster r(p.width, p.height, 2);
        r.border(2, 3);
        r.text(static_cast<std::int32_t>((p.width - text_width(p.label, kLabelScale)) / 2),
               static_cast<std::int32_t>((p.height - kLabelHeight) / 2), p.label, kLabelScale, 1);
        // Each picture has a palette of its own: the times' set writes a colour into its first entry.
        const std::uint32_t palette = store_palette(rdram, area, colours);
        const std::uint32_t element =
            write_element(rdram, area,
                          {p.width, p.height, 0, 0, ImageFormat::kIndexed4, store_texels(rdram, area, r, ImageFormat::kIndexed4),
                           palette, 255, 0, false},
                          setup);
        recomp::store_u32(rdram, game::kPromptSetRecords + 4 * i, element);
    }
}

void write_block_data(std::uint8_t* rdram, std::uint32_t free_begin, std::uint32_t free_end) {
    if (free_begin > kModels) throw std::length_error("the race's models run into stage 6's placement list");
    if (free_end != game::kPromptSetRecords + 4 * game::kPromptSetRecords.count()) {
        throw std::logic_error("the race's prompt records do not end stage 6's block");
    }
    write_models(rdram);
    write_pictures(rdram);
}

// ---- the game data: types, the course, the form's constants

// One waypoint of a rival's run (the first: its start, with its heading in degrees).
struct Waypoint {
    float x, y, z;
    std::int16_t frames;
};
constexpr float kRivalX = -80.0f, kRivalStartZ = 150.0f, kRivalEndZ = -150.0f;
constexpr Waypoint kFirstRace[] = {{kRivalX, 0, kRivalStartZ, 180}, {kRivalX, 0, kRivalEndZ, kFirstRivalFrames}, {0, 0, 0, 0}};
constexpr Waypoint kFastRace[] = {{kRivalX, 0, kRivalStartZ, 180}, {kRivalX, 0, kRivalEndZ, kFastRivalFrames}, {0, 0, 0, 0}};
// The run the faster rival makes while its race is announced (the first rival's is the table's
// first path, stage 4's torpedo's).
constexpr Waypoint kFastRaceIntro[] = {{kRivalX, 0, -120, 0}, {kRivalX, 0, 120, 60}, {0, 0, 0, 0}};
// Game data 1's free space, behind stage 4's torpedo path.
constexpr std::uint32_t kRuns = 0x802C0100;

// Path n of the rival's table; a rival of level L announces its race on path L and races on
// path L + 1, whose first waypoint is its start record.
std::uint32_t write_run(std::uint8_t* rdram, std::uint32_t at, std::uint32_t path, std::span<const Waypoint> run) {
    for (std::uint32_t i = 0; i < run.size(); i++) {
        const game::TorpedoWaypoint w(rdram, at + game::TorpedoWaypoint::kSize * i);
        w.set_pos(0, run[i].x);
        w.set_pos(1, run[i].y);
        w.set_pos(2, run[i].z);
        w.set_frames(run[i].frames);
    }
    recomp::store_u32(rdram, game::kTorpedoPaths + 4 * path, at);
    return at + game::TorpedoWaypoint::kSize * static_cast<std::uint32_t>(run.size());
}

// The racing form's motion: gas to its top speed within a second, brake and coast that stop it
// within two, friction after the finish, half the speed lost at a wall, a flat floor's slope,
// the trail's and the squash's factors.
struct StoredDouble {
    std::uint32_t at;
    double value;
};
const StoredDouble kFormMotion[] = {
    {game::kGasFactors, 1.2},          {game::kGasFactors + 8, 1.05},       {game::kBrakeFactor, 0.9},
    {game::kCoastFactor, 0.95},        {game::kStopThreshold, 0.1},         {game::kFinishFriction, 0.95},
    {game::kRacingGravityFactor, 1.0}, {game::kRacingTurnSpeed, 1.0},       {game::kRacingSlopeDivisor, 2.0 * std::numbers::pi},
    {game::kRacingSlopeBase, 90.0},    {game::kGroundBumpFactors, 0.5},     {game::kGroundBumpFactors + 8, 0.5},
    {game::kAirBumpFactors, 0.5},      {game::kAirBumpFactors + 8, 0.5},    {game::kTrailThresholds, 0.75},
    {game::kTrailThresholds + 8, 0.5}, {game::kTrailPuffRise, 1.0},         {game::kTrailPuffGrowth, 1.02},
    {game::kSkidPuffGrowth, 1.02},     {game::kSquashFactor, 0.02},
};

// A type of the race's that has a model without geometry in the block.
void modelled_type(std::uint8_t* rdram, std::uint32_t type, std::uint32_t flags, std::uint32_t model, std::uint32_t parts) {
    write_spawned_type(rdram, type, 0, flags);
    const game::GameObjectTypeInfo info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, type);
    info.set_part_descriptions(model);
    info.set_part_count(static_cast<std::uint16_t>(parts));
    info.set_root_count(0);
}

void write_game_data(std::uint8_t* rdram) {
    // Main data: the rival (its shadow is placed with it), the markers, the prize (the skid puff
    // is a scene model's type), and the racing form: the character's record with a model
    // of the form's parts (the form shows and moves parts 7 to 9).
    modelled_type(rdram, kRivalType, 0, kRivalModel, kRivalParts);
    game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, kRivalType).set_hit_points(kRivalHitPoints);
    write_spawned_type(rdram, kMarkerType);
    write_spawned_type(rdram, kPrizeType);
    copy_type_record(rdram, 0, kRacingFormType);
    const game::GameObjectTypeInfo form = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, kRacingFormType);
    form.set_part_descriptions(kFormModel);
    form.set_part_count(kFormParts);
    form.set_callback(game::address_of::func_8002D518);

    // Game data 1: the rival's runs and the course markers beside the course (x 120).
    std::uint32_t at = kRuns;
    at = write_run(rdram, at, 1, kFirstRace);
    at = write_run(rdram, at, 3, kFastRaceIntro);
    write_run(rdram, at, 4, kFastRace);
    for (std::uint32_t i = 0; i < game::kCourseMarkers.count(); i++) {
        const game::CourseMarker m = game::CourseMarker::element(rdram, game::kCourseMarkers, i);
        m.set_pos(0, 120.0f);
        m.set_pos(1, 0.0f);
        m.set_pos(2, 150.0f - 20.0f * static_cast<float>(i));
    }

    // Code sections: the host's constants (the rival's growth per level, the intro camera's
    // radians, the markers' scale, the finish line, the prize's z).
    recomp::store_f64(rdram, game::kRivalScaleStep, 0.1);
    store_radians_pair(rdram, game::kRaceCameraSinPi);
    store_radians_pair(rdram, game::kRaceCameraCosPi);
    recomp::store_f32(rdram, game::kCourseMarkerScale, 1.0f);
    recomp::store_f32(rdram, game::kFinishLine, kFinishLine);
    recomp::store_f32(rdram, game::kRacePrizeZ, 0.0f);

    // The racing form's motion (kFormMotion), degrees to radians, the puffs' scales.
    for (const auto& [address, value] : kFormMotion) recomp::store_f64(rdram, address, value);
    for (const std::uint32_t pair : {game::kRacingSinRadians, game::kRacingCosRadians, game::kTrailRadians}) {
        store_radians_pair(rdram, pair);
    }
    for (const std::uint32_t scale : {game::kTrailLeftScale, game::kTrailRightScale, game::kSkidPuffScale, game::kLandingPuffScale}) {
        recomp::store_f32(rdram, scale, 0.5f);
    }
}

// ---- the messages: the host's group and the text of the times

constexpr std::uint32_t kHostGroup = 8;
// The composed pages' buffers, each as large as a composed page may grow.
constexpr std::uint32_t kComposedPageBytes = 1024;

void write_messages(std::uint8_t* rdram, DataArea& area) {
    using Pages = std::vector<std::string_view>;
    // Entries 0 to 3: the first race's intro, its intro heard before, the character's win and
    // its loss; 4 to 7 the same for the faster race.
    write_message_group(rdram, area, kHostGroup,
                        {Pages{"Race me to the line!"}, Pages{"Once more?"}, Pages{"You won! Take this."}, Pages{"I won!"},
                         Pages{"Now race the fast one!"}, Pages{"The fast one again?"}, Pages{"You beat it!"},
                         Pages{"Too slow!"}});
    for (std::uint32_t i = 0; i < game::kComposedTextBuffers.count(); i++) {
        recomp::store_u32(rdram, game::kComposedTextBuffers + 4 * i, area.take(kComposedPageBytes, 8));
    }
    // The times' message reads its first line from the text's first byte on, the second from
    // its second byte on (past the page's portrait byte).
    recomp::store_u32(rdram, game::kTimeMessageTexts, write_page(rdram, area, "Time\n"));
    recomp::store_u32(rdram, game::kTimeMessageTexts + 4, write_page(rdram, area, "Best\n"));
}

}  // namespace race_stage
}  // namespace

const TestStage& race_stage() {
    static const TestStage stage = {
        .number = kRaceStage,
        .name = "the race",
        .things = {},
        .write_game_data = race_stage::write_game_data,
        .write_block_data = race_stage::write_block_data,
        .write_messages = race_stage::write_messages,
        .watched_words = {{"finish", game::kFinishLine, 4}},
        .spawns = {{"host", 0, game::address_of::func_800796A0},
                   {"host-display", 0, game::address_of::func_800796A0, kHostDisplayWord},
                   {"host-result", 0, game::address_of::func_800796A0, kHostResultWord},
                   {"race-time", 0, game::address_of::func_800796A0, kHostRaceTimeWord},
                   {"rival", kRivalType},
                   {"rival-waypoint", kRivalType, 0, kRivalWaypointWord},
                   {"race-camera", 0, game::address_of::func_800064F0},
                   {"marker", kMarkerType},
                   {"prize", kPrizeType}},
    };
    return stage;
}

}  // namespace test::cartridge

#pragma once

#include <array>
#include <cstdint>
#include <span>

// The models of the object types the attract scenes spawn by number, and of the shadow every
// spawn with a shadow gives its object: each one part (a box, or a flat square for the shadow)
// with its frame table of one display list. A type's record (object types, main data block) names
// its model number, its part descriptions and its sizes; the model number's entry of the model
// frame tables (main data block) points at the model's frame table.
//
// Where a model's data lie: the shadow's and the kind-1 figures' that several scenes spawn (the
// title among them, whichever scene block is loaded) in the main data block; the kind-6 models of
// the scenes that read the scene figures block (modes 110 to 130) in that block, and mode 140's own
// models (its groups of figures, the large model and the new figure) in the scene extra data
// block, each at a fixed place of its block, so that the main data's tables point into it. The two
// scene blocks load to the same place: a type's data are there only while its block is.
namespace test::cartridge {

class DataArea;
struct RomBlock;

struct SceneModel {
    std::uint32_t type;
    std::uint16_t model;     // the model number: its entry of the model frame tables
    std::int16_t half[3];    // the box's half sizes along x, y, z (a flat square when y is 0)
    std::uint32_t top, side; // the colours of its top and its lower corners (RGBA 8888)
    std::int16_t render_mode;
    std::uint32_t flags;     // GameObjectFlags of the type
    std::uint32_t callback;  // the type's default behaviour, 0 for none
    const RomBlock* block;   // the block its data lie in
    // A second part standing on the first (none while all 0) and its colour.
    std::int16_t top_half[3] = {0, 0, 0};
    std::uint32_t top_colour = 0;
    // The entries of its frame table (at least one per part): part k's list at entry k, the
    // entries past the parts' the last part's.
    std::uint16_t frames = 1;
    // How far below the object's place its first part hangs (a model seen from below its place).
    std::int16_t drop = 0;
};

// Every model the cartridge gives a type, in the order their data are laid out.
std::span<const SceneModel> scene_models();

// Bytes of one model's data: its part descriptions, frame table, display lists and vertices.
std::uint32_t scene_model_bytes(const SceneModel& model);

// The main data block's part: the types' records, the model frame table entries and the data of
// the models that lie in that block (from area).
void write_scene_model_types(std::uint8_t* rdram, DataArea& area);
// A scene block (the scene figures or the scene extra data): the data of the models that lie there.
void write_scene_block_models(std::uint8_t* rdram, const RomBlock& block);

// The animations of the scenes' figures (game data 2: the animation banks and keyframe banks): the
// new figure of mode 140 (type 446) plays animation 0 of bank 13, a slow bob of its body between
// two keyframes; the title's figure (type 361) animation 24 of bank 0, its rest pose held.
inline constexpr std::uint32_t kFigureAnimationBank = 13;
inline constexpr std::uint32_t kTitleFigureAnimationBank = 0, kTitleFigureAnimation = 24;

// Game data 1's words for the title's figure: its spinning part is draw entry 2 (its top; entry 0
// is the root), and it has no texture of its own (the type words' first is 0).
inline constexpr std::uint16_t kTitleFigureSpinningEntry = 2;
void write_title_figure_words(std::uint8_t* rdram);
void write_scene_animations(std::uint8_t* rdram, DataArea& area);

// An animation bank of `animations` headers, each playing the one script (code, value pairs); and
// its keyframe bank, whose keyframes hold a record for the root and one for the body (the object
// manager places the root at the object each frame; the body is what the keyframes move: each
// pose a lift along y and a turn about it), in game data 2's area.
void write_animation_bank(std::uint8_t* rdram, DataArea& area, std::uint32_t bank, std::uint32_t animations,
                          std::span<const std::array<std::int16_t, 2>> script,
                          std::span<const std::array<std::int16_t, 2>> body_poses);

}  // namespace test::cartridge

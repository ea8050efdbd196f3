#pragma once

#include <cstdint>
#include <span>

// The models of the object types the attract scenes spawn by number, and of the shadow every
// spawn with a shadow gives its object: each one part (a box, or a flat square for the shadow)
// with its frame table of one display list. A type's record (object types, main data block) names
// its model number, its part descriptions and its sizes; the model number's entry of the model
// frame tables (main data block) points at the model's frame table.
//
// Where a model's data lie: the shadow's and the kind-1 figures' (spawned by several scenes, the
// title among them, whichever scene block is loaded) in the main data block; the kind-6 models of
// the scenes that read the scene figures block (modes 110 to 130) in that block, at fixed places,
// so that the main data's tables point into it.
namespace test::cartridge {

class DataArea;

struct SceneModel {
    std::uint32_t type;
    std::uint16_t model;     // the model number: its entry of the model frame tables
    std::int16_t half[3];    // the box's half sizes along x, y, z (a flat square when y is 0)
    std::uint32_t top, side; // the colours of its top and its lower corners (RGBA 8888)
    std::int16_t render_mode;
    std::uint32_t flags;     // GameObjectFlags of the type
    std::uint32_t callback;  // the type's default behaviour, 0 for none
    bool in_scene_figures;   // its data in the scene figures block (else in the main data block)
};

// Every model the cartridge gives a type, in the order their data are laid out.
std::span<const SceneModel> scene_models();

// Bytes of one model's data: its part description, frame table, display list and vertices.
inline constexpr std::uint32_t kSceneModelBytes = 0x120;

// The main data block's part: the types' records, the model frame table entries and the data of
// the models that lie in that block (from area).
void write_scene_model_types(std::uint8_t* rdram, DataArea& area);
// The scene figures block: the data of the models that lie there.
void write_scene_figures(std::uint8_t* rdram);

}  // namespace test::cartridge

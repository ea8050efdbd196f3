#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "opal/frame_records.hpp"

// Presets: named, switchable rendering overrides that a developer attaches to a game's draw calls
// without touching the game. A material preset changes how matching draw calls are shaded and
// lit, a draw-call preset says which draw calls a material preset applies to, and a light preset
// is a set of lights a frame or a material adds to the scene. The graphics state owns the
// libraries; the developer tools fill them, and every flush applies them. Everything here is used
// on the Gfx Thread only.
namespace Opal {

struct PresetBase {
    bool enabled = false;
};

// A light of a light preset: the 80-byte light record the frame carries, with its own switch.
// Fields 0 to 2 are the position, 6 to 8 and 13 to 15 the two colours and 9 the range (floats).
struct PresetLight {
    bool enabled = true;
    std::array<std::uint32_t, 20> fields{};
};

struct LightPreset : PresetBase {
    std::vector<PresetLight> lights;
};

struct PresetMaterial : PresetBase {
    using Attributes = MaterialAttributes;
    Attributes attributes;
    std::string lightPresetName;  // empty: none
    float lightPrimColorTint = 0.0f;
    float lightPrimAlphaAttenuation = 0.0f;
    float lightEnvColorTint = 0.0f;
    float lightEnvAlphaAttenuation = 0.0f;
    float lightScale = 1.0f;
    bool interpolationEnabled = true;
};

// What a draw call is matched by: the hashes of its first eight tiles (0 for a tile that samples a
// framebuffer or has no hash), its combiner, other-mode and geometry-mode words. Hashed as its
// 88-byte little-endian image, trailing padding zero.
struct DrawCallKey {
    std::array<std::uint64_t, 8> tmemHashes{};
    std::uint32_t combineL = 0;
    std::uint32_t combineH = 0;
    std::uint32_t otherModeL = 0;
    std::uint32_t otherModeH = 0;
    std::uint32_t geometryMode = 0;
    std::uint32_t padding = 0;
};
static_assert(sizeof(DrawCallKey) == 88);

// Which properties a draw-call preset compares: the attribute bits Texture (8), Combine (7),
// OtherMode (9) and GeometryMode (11), and the bits of the mode words that take part.
struct DrawCallMask {
    std::uint32_t otherModeL = 0;
    std::uint32_t otherModeH = 0;
    std::uint32_t geometryMode = 0;
    std::uint64_t attribute = 0;
};

struct PresetDrawCall : PresetBase {
    DrawCallKey filter;
    DrawCallMask mask;
    std::string materialPresetName;

    // The filter test: a preset that compares nothing accepts every key.
    bool matches(const DrawCallKey& key) const;
};

// The frame-wide lighting and tone-mapping parameters.
struct PresetScene : PresetBase {
    PresetScene() { enabled = true; }
    bool estimateAmbientLight = true;
    float ambientLightIntensity = 0.03f;
    std::array<float, 3> ambientBaseColor{0.03f, 0.03f, 0.03f};
    std::array<float, 3> ambientNoGIColor{0.03f, 0.03f, 0.03f};
    std::array<float, 3> eyeLightDiffuseColor{0.008f, 0.008f, 0.008f};
    std::array<float, 3> eyeLightSpecularColor{0.004f, 0.004f, 0.004f};
    float giDiffuseStrength = 1.5f;
    float giBackgroundStrength = 0.5f;
    float tonemapExposure = 0.35f;
    float tonemapWhite = 1.05f;
    float tonemapBlack = 0.0f;
    float minLuminance = 0.3f;
    float luminanceRange = 0.0f;
    float lumaUpdateTime = 1.1f;
};

using MaterialPresetLibrary = std::map<std::string, PresetMaterial>;
using LightPresetLibrary = std::map<std::string, LightPreset>;
using ScenePresetLibrary = std::map<std::string, PresetScene>;

std::uint64_t hashDrawCallKey(const DrawCallKey& key);
// The key of a draw call whose tiles lie in tiles (the frame's tile records); tiles beyond the
// list count as empty.
DrawCallKey buildDrawCallKey(const DrawCall& call, const std::vector<DrawCallTile>& tiles);

// The draw-call presets and the answers computed from them, one answer per distinct key hash,
// computed on the key's first appearance and kept for the library's life.
class PresetDrawCallLibrary {
public:
    // The indices into materials of the material presets that accept key, in the order of the
    // accepting draw-call presets' names (a material accepted twice appears twice). Valid until
    // the next call.
    std::span<const std::uint32_t> match(const DrawCallKey& key, const MaterialPresetLibrary& materialPresets);
    // Forgets every answer and material copy, for presets or material presets that changed.
    void invalidate();

    std::map<std::string, PresetDrawCall> presets;
    std::vector<PresetMaterial> materials;  // copies, taken once per name
    std::unordered_map<std::string, std::uint32_t> materialIndices;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> matchesByKeyHash;
    std::unordered_map<std::uint64_t, bool> evaluatedKeys;
};

// The material a draw call starts from before presets apply: the defaults, with the depth biases
// of decals and the self light of draws that neither compare nor update depth.
MaterialAttributes defaultMaterial(std::uint32_t otherModeLow);
// Copies the members of source that its enabledAttributes selects.
void applyMaterial(MaterialAttributes& target, const MaterialAttributes& source);

// Where a material places one light of its light preset for a draw call: moved by the model's
// translation, scaled by lightScale and tinted by the call's primitive and environment colours.
std::array<std::uint32_t, 20> placePresetLight(const PresetLight& light, const PresetMaterial& material,
                                               const std::array<float, 3>& modelTranslation,
                                               const std::array<float, 4>& primColor,
                                               const std::array<float, 4>& envColor);

}  // namespace Opal

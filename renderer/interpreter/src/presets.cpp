/*
 * Finds the materials that apply to a draw call and works out the values they lead to. A DrawCall
 * is reduced to a DrawCallKey, PresetDrawCallLibrary::match compares that key with the enabled
 * presets and returns indices into its materials list, and applyMaterial lays such a material over
 * a base like the one from defaultMaterial. Answers are cached by key hash, so invalidate() must
 * follow any change to the draw call or material presets. placePresetLight separately adapts a
 * preset's light to a model and its colours.
 */
#include "opal/presets.hpp"

#include <algorithm>
#include <bit>

#include <xxhash.h>

namespace Opal {

namespace {

// Bits of DrawCallMask::attribute that switch on the comparisons in matches(). A property whose
// bit is clear is not looked at.
constexpr std::uint64_t kCompareCombine = 1u << 7;
constexpr std::uint64_t kCompareTexture = 1u << 8;
constexpr std::uint64_t kCompareOtherMode = 1u << 9;
constexpr std::uint64_t kCompareGeometryMode = 1u << 11;

// A hash is found in a side's slots when it comes before the first zero slot.
bool found(std::uint64_t hash, const std::array<std::uint64_t, 8>& side) {
    for (std::uint64_t slot : side) {
        if (slot == 0) return false;
        if (slot == hash) return true;
    }
    return false;
}

// Compares hashes as a set, so order and repeats do not matter: {A, B} is all found in {B, A, A}.
// Empty slots of the first side are skipped.
bool allFoundIn(const std::array<std::uint64_t, 8>& from, const std::array<std::uint64_t, 8>& in) {
    return std::all_of(from.begin(), from.end(), [&](std::uint64_t h) { return h == 0 || found(h, in); });
}

float asFloat(std::uint32_t word) { return std::bit_cast<float>(word); }
std::uint32_t asWord(float value) { return std::bit_cast<std::uint32_t>(value); }

// 1 + (colour - 1) x weight: a weight of 0 leaves a light alone, 1 multiplies it by the colour.
float tint(float colour, float weight) { return (colour - 1.0f) * weight + 1.0f; }

}  // namespace

// Textures are tested in both directions, because one direction alone would accept a call that
// uses extra textures besides those of the filter.
bool PresetDrawCall::matches(const DrawCallKey& key) const {
    const DrawCallKey& f = filter;
    if ((mask.attribute & kCompareTexture) != 0 &&
        !(allFoundIn(f.tmemHashes, key.tmemHashes) && allFoundIn(key.tmemHashes, f.tmemHashes))) {
        return false;
    }
    if ((mask.attribute & kCompareCombine) != 0 && (f.combineL != key.combineL || f.combineH != key.combineH)) {
        return false;
    }
    // Only bits set in the mask have to agree. With a mask of 0x30, the words 0x10 and 0x410
    // match, since both leave 0x10.
    if ((mask.attribute & kCompareOtherMode) != 0 &&
        ((f.otherModeL & mask.otherModeL) != (key.otherModeL & mask.otherModeL) ||
         (f.otherModeH & mask.otherModeH) != (key.otherModeH & mask.otherModeH))) {
        return false;
    }
    if ((mask.attribute & kCompareGeometryMode) != 0 &&
        (f.geometryMode & mask.geometryMode) != (key.geometryMode & mask.geometryMode)) {
        return false;
    }
    return true;
}

std::uint64_t hashDrawCallKey(const DrawCallKey& key) {
    static_assert(std::endian::native == std::endian::little, "the key is hashed as its little-endian image");
    // The raw bytes of the struct are hashed, so equal keys hash alike only while it has no
    // padding with undefined content.
    return XXH3_64bits(&key, sizeof(key));
}

DrawCallKey buildDrawCallKey(const DrawCall& call, const std::vector<DrawCallTile>& tiles) {
    DrawCallKey key;
    key.combineL = call.colorCombiner[0];
    key.combineH = call.colorCombiner[1];
    key.otherModeL = call.otherMode[0];
    key.otherModeH = call.otherMode[1];
    key.geometryMode = call.geometryMode;
    const std::uint32_t count = std::min<std::uint32_t>(call.tileCount, 8);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Widened before the addition so the index cannot wrap around. Tiles past the end of the
        // list stop the loop, and a skipped tile leaves its slot at the initial value.
        const std::size_t index = std::size_t{call.tileIndex} + i;
        if (index >= tiles.size()) break;
        const DrawCallTile& tile = tiles[index];
        if (!tile.usesTileCopy && tile.tmemHash != 0) key.tmemHashes[i] = tile.tmemHash;
    }
    return key;
}

std::span<const std::uint32_t> PresetDrawCallLibrary::match(const DrawCallKey& key,
                                                            const MaterialPresetLibrary& materialPresets) {
    const std::uint64_t h = hashDrawCallKey(key);
    std::vector<std::uint32_t>& answer = matchesByKeyHash[h];
    // A separate flag is needed because an empty answer is valid too: without it, a key that
    // matches nothing would be compared with every preset again on each call.
    bool& evaluated = evaluatedKeys[h];
    if (evaluated) return answer;
    evaluated = true;
    for (const auto& [name, preset] : presets) {
        if (!preset.enabled || !preset.matches(key)) continue;
        const auto material = materialPresets.find(preset.materialPresetName);
        if (material == materialPresets.end()) continue;
        // The current size is the index the material gets if it is new. The first material used
        // gets 0 and the next 1; another preset naming the first one reuses 0, so each material is
        // stored once.
        auto [index, added] =
            materialIndices.try_emplace(preset.materialPresetName, static_cast<std::uint32_t>(materials.size()));
        if (added) materials.push_back(material->second);
        answer.push_back(index->second);
    }
    // The span points into the cache and must not be used after invalidate().
    return answer;
}

MaterialAttributes defaultMaterial(std::uint32_t otherModeLow) {
    MaterialAttributes m;
    // Decal means that bits 10 and 11 are both set: 0xC00 shifted right by 10 gives 3.
    const bool decal = ((otherModeLow >> 10) & 3) == 3;
    if (decal) {
        m.depthOrderBias = 0.02f;
        m.depthDecalBias = 0.02f;
    }
    const bool usesDepth = (otherModeLow & 0x30) != 0;
    // A draw that neither uses depth nor is a decal gets full self light and no light groups. For
    // an otherModeLow of 0 this branch runs, while 0x10 skips it.
    if (!usesDepth && !decal) {
        m.selfLight = {1.0f, 1.0f, 1.0f};
        m.lightGroupMaskBits = 0;
    }
    return m;
}

// Overlays only the members whose bit is set in the source, so several materials can be applied in
// turn and the later one wins where they overlap. The target's own enabledAttributes stays as it
// was.
void applyMaterial(MaterialAttributes& t, const MaterialAttributes& s) {
    namespace A = MaterialAttribute;
    const std::uint32_t on = s.enabledAttributes;
    if (on & A::kIgnoreNormalFactor) t.ignoreNormalFactor = s.ignoreNormalFactor;
    if (on & A::kUVDetailScale) t.uvDetailScale = s.uvDetailScale;
    if (on & A::kReflectionFactor) t.reflectionFactor = s.reflectionFactor;
    if (on & A::kReflectionFresnelFactor) t.reflectionFresnelFactor = s.reflectionFresnelFactor;
    if (on & A::kRoughnessFactor) t.roughnessFactor = s.roughnessFactor;
    if (on & A::kRefractionFactor) t.refractionFactor = s.refractionFactor;
    if (on & A::kShadowCatcherFactor) t.shadowCatcherFactor = s.shadowCatcherFactor;
    if (on & A::kSpecularColor) t.specularColor = s.specularColor;
    if (on & A::kSpecularExponent) t.specularExponent = s.specularExponent;
    if (on & A::kSolidAlphaMultiplier) t.solidAlphaMultiplier = s.solidAlphaMultiplier;
    if (on & A::kShadowAlphaMultiplier) t.shadowAlphaMultiplier = s.shadowAlphaMultiplier;
    if (on & A::kDepthOrderBias) t.depthOrderBias = s.depthOrderBias;
    if (on & A::kShadowRayBias) t.shadowRayBias = s.shadowRayBias;
    if (on & A::kSelfLight) t.selfLight = s.selfLight;
    if (on & A::kLightGroupMaskBits) t.lightGroupMaskBits = s.lightGroupMaskBits;
    if (on & A::kDiffuseColorMix) t.diffuseColorMix = s.diffuseColorMix;
    if (on & A::kRSPLightDiffuseMix) t.rspLightDiffuseMix = s.rspLightDiffuseMix;
    if (on & A::kDepthDecalBias) t.depthDecalBias = s.depthDecalBias;
}

std::array<std::uint32_t, 20> placePresetLight(const PresetLight& light, const PresetMaterial& material,
                                               const std::array<float, 3>& modelTranslation,
                                               const std::array<float, 4>& primColor,
                                               const std::array<float, 4>& envColor) {
    std::array<std::uint32_t, 20> f = light.fields;
    const float scale = material.lightScale;
    // Words 0 to 2 are a position held as float bits. It is scaled before it is moved: 10 with a
    // scale of 2 and a translation of 5 gives 25.
    for (int i = 0; i < 3; ++i) f[i] = asWord(asFloat(f[i]) * scale + modelTranslation[i]);
    // Kept as a float until the end, because the two alpha attenuations below may still multiply
    // it.
    float range = asFloat(f[9]) * scale;
    const auto tintColours = [&](const std::array<float, 4>& colour, float weight) {
        for (int i = 0; i < 3; ++i) {
            // The factors of both colours accumulate: a component of 0.5 at weight 0.5 gives 0.75,
            // and if primitive and environment colour both do so the light keeps 0.5625.
            f[6 + i] = asWord(asFloat(f[6 + i]) * tint(colour[i], weight));
            f[13 + i] = asWord(asFloat(f[13 + i]) * tint(colour[i], weight));
        }
    };
    if (material.lightPrimColorTint > 0.0f) tintColours(primColor, material.lightPrimColorTint);
    if (material.lightPrimAlphaAttenuation > 0.0f) range *= tint(primColor[3], material.lightPrimAlphaAttenuation);
    if (material.lightEnvColorTint > 0.0f) tintColours(envColor, material.lightEnvColorTint);
    if (material.lightEnvAlphaAttenuation > 0.0f) range *= tint(envColor[3], material.lightEnvAlphaAttenuation);
    f[9] = asWord(range);
    return f;
}

// All four are cleared together because they refer to each other: the answers are indices into
// materials, and a flag left set would make match() return an emptied answer as final.
void PresetDrawCallLibrary::invalidate() {
    materials.clear();
    materialIndices.clear();
    matchesByKeyHash.clear();
    evaluatedKeys.clear();
}

}  // namespace Opal

// Draw-call presets: the key a draw call is matched by, the filter test, the library's cached
// answers, and what the full sync does with them (materials and lights).
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "opal/presets.hpp"
#include "rdp_fixture.hpp"

namespace test {
namespace {

using namespace Opal;

// Bits of DrawCallMask::attribute. Each one switches on the comparison of one part of the key;
// with none set, the filter's contents are ignored.
constexpr std::uint64_t kTexture = 1u << 8;
constexpr std::uint64_t kCombine = 1u << 7;
constexpr std::uint64_t kOtherMode = 1u << 9;
constexpr std::uint64_t kGeometryMode = 1u << 11;

// Fills the slots from the front and leaves the other key fields at their defaults. Callers may
// pass at most eight hashes, the number of slots.
DrawCallKey keyWithHashes(std::initializer_list<std::uint64_t> hashes) {
    DrawCallKey key;
    std::size_t i = 0;
    for (std::uint64_t h : hashes) key.tmemHashes[i++] = h;
    return key;
}

// The call covers tiles 1 to 10, whose hashes are 101 to 110, and the key takes the first eight.
// Slot n belongs to tile 1 + n, and a tile without a usable hash leaves its slot at zero instead
// of moving later hashes forward.
TEST(DrawCallKey, TakesTheHashesOfTheCallsTilesThatSampleTMEM) {
    DrawCall call;
    call.colorCombiner = {0xFC123456u, 0x789ABCDEu};
    call.otherMode = {0x11, 0x22};
    call.geometryMode = 0x33;
    call.tileIndex = 1;
    call.tileCount = 10;
    std::vector<DrawCallTile> tiles(12);
    for (std::size_t i = 0; i < tiles.size(); ++i) tiles[i].tmemHash = 100 + i;
    tiles[1].usesTileCopy = true;  // a framebuffer: slot 0 stays empty
    // Tile 3 maps to slot 2, which therefore reads zero while slot 3 still holds 104.
    tiles[3].tmemHash = 0;
    const DrawCallKey key = buildDrawCallKey(call, tiles);
    EXPECT_EQ(key.tmemHashes, (std::array<std::uint64_t, 8>{0, 102, 0, 104, 105, 106, 107, 108}));
    EXPECT_EQ(key.combineL, 0xFC123456u);
    EXPECT_EQ(key.combineH, 0x789ABCDEu);
    EXPECT_EQ(key.otherModeL, 0x11u);
    EXPECT_EQ(key.otherModeH, 0x22u);
    EXPECT_EQ(key.geometryMode, 0x33u);
    // Tile 11 is the last of the twelve, so although the count is still 10, only slot 0 is filled
    // and the rest stay zero.
    call.tileIndex = 11;  // a run past the frame's tiles
    EXPECT_EQ(buildDrawCallKey(call, tiles).tmemHashes, (std::array<std::uint64_t, 8>{111}));
}

// Each case changes one aspect of the filter or the mask against the same key, so a wrong answer
// points at one comparison.
TEST(PresetDrawCall, ComparesOnlyWhatItsMaskAsksFor) {
    DrawCallKey key = keyWithHashes({5, 6});
    key.combineL = 1;
    key.combineH = 2;
    key.otherModeL = 0xF0;
    key.otherModeH = 0x0F;
    key.geometryMode = 0xAA;
    struct Case {
        const char* what;
        DrawCallKey filter;
        DrawCallMask mask;
        bool accepts;
    };
    DrawCallKey sameModes = keyWithHashes({});
    // 0xF3 and 0xF0 differ in the bits 0x03. The mask 0xF0 hides them and accepts, while 0xFF
    // exposes them and rejects.
    sameModes.otherModeL = 0xF3;  // differs from the key only outside the mask below
    sameModes.otherModeH = 0x0F;
    DrawCallKey combine = keyWithHashes({});
    combine.combineL = 1;
    combine.combineH = 2;
    DrawCallKey geometry = keyWithHashes({});
    // 0x0A against the key's 0xAA agrees under the mask 0x0F, where both give 0x0A, but not under
    // 0xF0, where they give 0x00 and 0xA0.
    geometry.geometryMode = 0x0A;
    // The masks list the low other mode, the high other mode, the geometry mode and the attribute
    // bits in that order. Hashes are compared without regard to order but in both directions, so
    // neither side may have one the other lacks. In {5, 0, 6} the 6 behind the zero does not count
    // as a match for the key's 6.
    const Case cases[] = {
        {"nothing compared", keyWithHashes({9}), {}, true},
        {"hashes in another order", keyWithHashes({6, 5}), {0, 0, 0, kTexture}, true},
        {"a hash the key lacks", keyWithHashes({5, 6, 7}), {0, 0, 0, kTexture}, false},
        {"a key hash the filter lacks", keyWithHashes({5}), {0, 0, 0, kTexture}, false},
        {"a hash after a zero slot", keyWithHashes({5, 0, 6}), {0, 0, 0, kTexture}, false},
        {"the combiner", combine, {0, 0, 0, kCombine}, true},
        {"another combiner", keyWithHashes({}), {0, 0, 0, kCombine}, false},
        {"masked other modes", sameModes, {0xF0, 0xFF, 0, kOtherMode}, true},
        {"unmasked other mode bits", sameModes, {0xFF, 0xFF, 0, kOtherMode}, false},
        {"masked geometry", geometry, {0, 0, 0x0F, kGeometryMode}, true},
        {"unmasked geometry", geometry, {0, 0, 0xF0, kGeometryMode}, false},
    };
    for (const Case& c : cases) {
        PresetDrawCall preset;
        preset.filter = c.filter;
        preset.mask = c.mask;
        EXPECT_EQ(preset.matches(key), c.accepts) << c.what;
    }
    // A key whose first tile samples a framebuffer never meets a texture filter.
    PresetDrawCall textured;
    textured.filter = keyWithHashes({6});
    textured.mask.attribute = kTexture;
    // The hash 6 is present in the key, but the empty first slot in front of it is enough to
    // reject it.
    EXPECT_FALSE(textured.matches(keyWithHashes({0, 6})));
}

// match() returns indices into library.materials, in the order of the preset names, and remembers
// the answer for each key it has evaluated.
TEST(PresetDrawCallLibrary, AnswersEachKeyOnceInNameOrder) {
    PresetDrawCallLibrary library;
    MaterialPresetLibrary materials;
    materials["shiny"].attributes.reflectionFactor = 0.5f;
    materials["rough"].attributes.roughnessFactor = 0.25f;
    const auto add = [&](const std::string& name, const std::string& material, bool enabled) {
        PresetDrawCall& p = library.presets[name];
        p.enabled = enabled;
        p.materialPresetName = material;
    };
    // Added out of order on purpose: the answer must come as "a", "b", "c", whatever the order of
    // insertion.
    add("c", "shiny", true);
    add("a", "rough", true);
    add("b", "shiny", true);
    add("d", "missing", true);  // names no material: no effect
    add("e", "rough", false);   // disabled
    const DrawCallKey key = keyWithHashes({1});
    const std::span<const std::uint32_t> first = library.match(key, materials);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(library.materials.size(), 2u);  // each material copied once
    EXPECT_EQ(library.materials[first[0]].attributes.roughnessFactor, 0.25f);  // "a"
    // Both presets name "shiny", so they share one index instead of each holding a copy.
    EXPECT_EQ(first[1], first[2]);                                             // "b" and "c"
    EXPECT_EQ(library.materials[first[1]].attributes.reflectionFactor, 0.5f);
    // A span does not own its elements, so the answer is copied before further match() calls work
    // on the library.
    const std::vector<std::uint32_t> answer(first.begin(), first.end());

    // A key already evaluated keeps its answer; a new key sees the new preset.
    add("0", "rough", true);
    const std::span<const std::uint32_t> again = library.match(key, materials);
    EXPECT_EQ(std::vector<std::uint32_t>(again.begin(), again.end()), answer);
    EXPECT_EQ(library.match(keyWithHashes({2}), materials).size(), 4u);
    EXPECT_TRUE(PresetDrawCallLibrary{}.match(key, materials).empty());
}

// The defaults depend on the low other mode word alone. Applying a preset then copies just the
// attributes whose bits it has set.
TEST(PresetMaterials, DefaultsFollowTheDepthModeAndPresetsOverrideOnlyTheirBits) {
    const MaterialAttributes plain = defaultMaterial(0x30);  // compares and updates depth
    EXPECT_EQ(plain.depthOrderBias, 0.0f);
    EXPECT_EQ(plain.selfLight, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(plain.lightGroupMaskBits, 0xFFFFFFFFu);
    EXPECT_EQ(plain.specularExponent, 5.0f);
    // The decal mode sets neither of the depth bits 0x30, yet it must not fall into the self-lit
    // case below, so it has to be told apart from a plain draw without depth.
    const MaterialAttributes decal = defaultMaterial(3u << 10);
    EXPECT_EQ(decal.depthOrderBias, 0.02f);
    EXPECT_EQ(decal.depthDecalBias, 0.02f);
    EXPECT_EQ(decal.lightGroupMaskBits, 0xFFFFFFFFu);  // a decal is not self-lit
    // With no depth mode at all the surface lights itself fully and its light mask is zero, so it
    // belongs to no light group.
    const MaterialAttributes flat = defaultMaterial(0);
    EXPECT_EQ(flat.selfLight, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(flat.lightGroupMaskBits, 0u);

    MaterialAttributes preset;
    preset.specularColor = {1, 2, 3};
    preset.roughnessFactor = 9.0f;
    preset.depthDecalBias = 7.0f;
    preset.enabledAttributes = MaterialAttribute::kSpecularColor | MaterialAttribute::kDepthDecalBias | (1u << 12);
    MaterialAttributes target = plain;
    applyMaterial(target, preset);
    EXPECT_EQ(target.specularColor, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(target.depthDecalBias, 7.0f);
    // The preset holds 9.0 here without setting the attribute's bit, so the target keeps its
    // default.
    EXPECT_EQ(target.roughnessFactor, 0.0f);
    // The preset's own bit set is not copied into the target.
    EXPECT_EQ(target.enabledAttributes, 0u);
}

// These reinterpret the bits and do not convert the number: word(1.0f) is 0x3F800000, not 1. Light
// fields hold floats in this form.
std::uint32_t word(float f) { return std::bit_cast<std::uint32_t>(f); }
float value(std::uint32_t w) { return std::bit_cast<float>(w); }

// Fields 0 to 2 are the position, 6 to 8 and 13 to 15 two colours that can be tinted, and field 9
// a size that follows the scale and the alpha attenuation.
PresetLight light() {
    PresetLight l;
    l.fields[0] = word(1.0f);
    l.fields[1] = word(2.0f);
    l.fields[2] = word(3.0f);
    for (int i : {6, 7, 8, 13, 14, 15}) l.fields[i] = word(1.0f);
    l.fields[9] = word(10.0f);
    l.fields[19] = 0x12345678;  // fields the placement does not touch stay
    return l;
}

// Positions are scaled first and then moved: 1 x 2 + 10 = 12 and 3 x 2 + 30 = 36. Field 9 is
// scaled only: 10 x 2 = 20.
TEST(PresetLights, APlacedLightFollowsTheModelAndTheCallsColours) {
    PresetMaterial m;
    m.lightScale = 2.0f;
    const std::array<float, 4> prim{0.5f, 0.25f, 1.0f, 0.5f};
    const std::array<float, 4> env{0.0f, 0.0f, 0.0f, 0.0f};
    std::array<std::uint32_t, 20> f = placePresetLight(light(), m, {10, 20, 30}, prim, env);
    EXPECT_EQ(value(f[0]), 12.0f);
    EXPECT_EQ(value(f[2]), 36.0f);
    EXPECT_EQ(value(f[9]), 20.0f);
    EXPECT_EQ(value(f[6]), 1.0f);  // no tint asked
    EXPECT_EQ(f[19], 0x12345678u);

    m.lightPrimColorTint = 1.0f;
    m.lightPrimAlphaAttenuation = 0.5f;
    f = placePresetLight(light(), m, {}, prim, env);
    // A tint of 1.0 multiplies the colour by the full primitive colour, so white becomes 0.5,
    // 0.25, 1.0. The environment values are all zero but have no effect while their factors are
    // unset.
    EXPECT_EQ(value(f[6]), 0.5f);
    EXPECT_EQ(value(f[7]), 0.25f);
    EXPECT_EQ(value(f[15]), 1.0f);
    EXPECT_EQ(value(f[9]), 20.0f * 0.75f);  // 1 + (0.5 - 1) x 0.5

    // Starts from a fresh material so the primitive tint and attenuation do not carry over into
    // the environment case.
    m = PresetMaterial{};
    m.lightEnvColorTint = 0.5f;
    m.lightEnvAlphaAttenuation = 1.0f;
    f = placePresetLight(light(), m, {}, prim, env);
    // Half a tint towards zero: 1 + (0 - 1) x 0.5 = 0.5. With the full alpha attenuation the same
    // formula gives 0, which turns field 9 to zero.
    EXPECT_EQ(value(f[13]), 0.5f);
    EXPECT_EQ(value(f[9]), 0.0f);
}

// The full sync gives every draw call its material and adds the frame's lights.
class FlushPresets : public RDPTest {
protected:
    FlushPresets() {
        state.setWorkloadQueue(&ring);
        rdp.setColorImage(0, 2, 320, 0x100000);
        LightPreset& sun = state.lightPresets["sun"];
        sun.enabled = true;
        sun.lights = {light(), light()};
        // A light has its own switch inside an enabled preset, so "sun" contributes one light
        // instead of two.
        sun.lights[1].enabled = false;
        LightPreset& lamp = state.lightPresets["lamp"];  // switched off: only reached through a material
        lamp.lights = {light()};
        PresetMaterial& glow = state.materialPresets["glow"];
        glow.attributes.specularExponent = 40.0f;
        glow.attributes.enabledAttributes = MaterialAttribute::kSpecularExponent;
        glow.lightPresetName = "lamp";
        // Differs from the default, so the draw call shows whether the flag was carried over from
        // the material.
        glow.interpolationEnabled = false;
    }
    TwoWorkloadSlots ring;
};

TEST_F(FlushPresets, MatchingCallsTakeThePresetMaterialAndItsLights) {
    rdp.setOtherMode(0, 3u << 10);  // a decal
    rdp.drawFillRect(0, 0, 40, 40);
    rdp.setOtherMode(0, 0);
    rdp.setPrimColor(0, 0, 0xFF0000FFu);
    rdp.drawFillRect(0, 0, 80, 80);
    // Added after both rectangles were drawn. Presets are matched during the flush, so it still
    // applies to them.
    PresetDrawCall& preset = state.drawCallPresets.presets["non-decal"];
    preset.enabled = true;
    // The filter keeps otherModeL at 0, so under the mask 0xC00 a call matches when both z mode
    // bits are clear. The decal has 0xC00 there and is rejected.
    preset.mask = {0xC00, 0, 0, kOtherMode};  // z mode 0
    preset.materialPresetName = "glow";
    // Taken before the flush, so the checks read the workload that was flushed, whatever frame()
    // refers to afterwards.
    Workload& w = frame();
    state.flush();

    ASSERT_EQ(w.drawData.materials.size(), 2u);
    EXPECT_EQ(w.drawData.materials[0].depthDecalBias, 0.02f);
    EXPECT_EQ(w.drawData.materials[0].specularExponent, 5.0f);
    EXPECT_EQ(w.drawData.materials[1].specularExponent, 40.0f);
    // The preset overrides just the specular exponent, so the self-light default for a draw
    // without depth remains.
    EXPECT_EQ(w.drawData.materials[1].selfLight, (std::array<float, 3>{1, 1, 1}));
    const Projection& projection = w.framebufferPairs[0].projections[0];
    EXPECT_TRUE(projection.drawCalls[0].interpolationEnabled);
    EXPECT_FALSE(projection.drawCalls[1].interpolationEnabled);
    // The enabled light of "sun" as it stands, then "lamp" placed for the matching call.
    ASSERT_EQ(w.sceneLights.size(), 2u);
    EXPECT_EQ(w.sceneLights[0], light().fields);
    EXPECT_EQ(value(w.sceneLights[1][0]), 1.0f);  // no model matrix: no translation
    EXPECT_EQ(w.sceneLights[1][19], 0x12345678u);
}

}  // namespace
}  // namespace test

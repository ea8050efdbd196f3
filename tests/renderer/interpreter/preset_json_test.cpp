// The presets' JSON form (both draw-call forms, older key spellings, defaults, the library's
// error messages) and preset files (round trip, damaged files kept aside, libraries untouched).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "opal/graphics_state.hpp"
#include "opal/preset_files.hpp"
#include "opal/preset_json.hpp"
#include "support/test_rdram.hpp"
#include "support/text_files.hpp"

namespace test {
namespace {

using namespace Opal;

// Reads the form that has "filter" with the mask bits inside it, writes it back, and checks that
// the output uses the "key" and "mask" form instead. The second read must then give an equal
// filter and mask, so the two forms have to stay equivalent for the reader.
TEST(PresetJson, CurrentDrawCallFormReadsBackInTheOlderFormWithASignWidenedMask) {
    PresetDrawCall preset;
    // The list has ten hashes but a key holds eight. Slot 7 ends up with 8, and the surplus 9 and
    // 10 are dropped without an error.
    ASSERT_TRUE(readJson(Json::parse(R"({"enabled": true, "materialPresetName": "glass",
        "filter": {"tmemHashes": [1,2,3,4,5,6,7,8,9,10], "combineL": 5, "enabledAttributes": -2}})"),
                         preset));
    EXPECT_TRUE(preset.enabled);
    EXPECT_EQ(preset.filter.tmemHashes[7], 8u);
    // The JSON number -2 is widened with its sign before it becomes the 64-bit mask, so the upper
    // 32 bits are ones as well. Widening it as an unsigned 32-bit value would give
    // 0x00000000FFFFFFFE and fail here.
    EXPECT_EQ(preset.mask.attribute, 0xFFFFFFFFFFFFFFFEull);
    Json written = Json::object();
    ASSERT_TRUE(writeJson(written, preset));
    EXPECT_FALSE(written.contains("filter"));
    // The input names no mask for the other modes, so the reader must have filled it with all
    // ones, which compares the whole word.
    EXPECT_EQ(written["mask"]["otherModeL"], 0xFFFFFFFFu);
    EXPECT_EQ(written["mask"]["attribute"], 0xFFFFFFFFFFFFFFFEull);
    EXPECT_EQ(written["key"]["tmemHashes"].size(), 8u);
    PresetDrawCall again;
    ASSERT_TRUE(readJson(written, again));
    EXPECT_EQ(hashDrawCallKey(again.filter), hashDrawCallKey(preset.filter));
    EXPECT_EQ(again.mask.attribute, preset.mask.attribute);
    EXPECT_EQ(again.materialPresetName, "glass");
}

// A list shorter than eight fills the remaining slots with zero. When "textureHashes" is present,
// every slot becomes all ones, even though "tmemHashes" is given too, so hashes of the older
// scheme are not mixed with current ones.
TEST(PresetJson, KeysOfOlderSchemesAndShortLists) {
    const DrawCallKey shortList = drawCallKeyFromJson(Json::parse(R"({"tmemHashes": [7, 8, 9]})"));
    EXPECT_EQ(shortList.tmemHashes, (std::array<std::uint64_t, 8>{7, 8, 9, 0, 0, 0, 0, 0}));
    const DrawCallKey older =
        drawCallKeyFromJson(Json::parse(R"({"textureHashes": [1], "tmemHashes": [2], "combine": 4294967298,
                                           "combineL": 9})"));
    for (std::uint64_t h : older.tmemHashes) EXPECT_EQ(h, ~std::uint64_t{0});
    // 4294967298 is 1 x 2^32 + 2, so the single 64-bit "combine" splits into a low word of 2 and a
    // high word of 1. It also wins over the separate "combineL" of 9.
    EXPECT_EQ(older.combineL, 2u);
    EXPECT_EQ(older.combineH, 1u);

    // An older-form preset without a mask compares nothing and so accepts every key.
    PresetDrawCall maskless;
    ASSERT_TRUE(readJson(Json::parse(R"({"key": {"combineL": 1}})"), maskless));
    DrawCallKey any;
    // 77 differs from the stored combineL of 1, so a match can only come from the mask leaving the
    // combiner out of the comparison.
    any.combineL = 77;
    EXPECT_TRUE(maskless.matches(any));
}

// The values used for absent JSON fields belong to the reader and need not equal the member
// initialisers of the structs, so both sets have to be looked at when a default changes.
TEST(PresetJson, ReadingDefaultsOfScenesAndMaterials) {
    PresetScene scene;
    ASSERT_TRUE(readJson(Json::object(), scene));
    EXPECT_FALSE(scene.enabled);
    EXPECT_TRUE(scene.estimateAmbientLight);
    EXPECT_FLOAT_EQ(scene.ambientLightIntensity, 0.03f);
    EXPECT_EQ(scene.ambientBaseColor, (std::array<float, 3>{}));
    EXPECT_EQ(scene.lumaUpdateTime, 0.0f);
    // A scene made in code starts enabled, while one read from an empty object is disabled.
    EXPECT_TRUE(PresetScene{}.enabled);

    PresetMaterial material;
    ASSERT_TRUE(readJson(Json::parse(R"({"description": {"enabledAttributes": 128}})"), material));
    EXPECT_EQ(material.attributes.specularColor, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(material.attributes.uvDetailScale, 0.0f);
    EXPECT_EQ(material.attributes.enabledAttributes, 128u);
    EXPECT_EQ(material.lightScale, 1.0f);
    EXPECT_TRUE(material.interpolationEnabled);

    PresetMaterial without;
    without.lightScale = 3.0f;
    // Without a "description" the read returns false instead of throwing. By then "enabled" has
    // already been stored while lightScale keeps its earlier 3.0, so a failed read can leave the
    // target partly changed.
    EXPECT_FALSE(readJson(Json::parse(R"({"enabled": true})"), without));
    EXPECT_TRUE(without.enabled);
    EXPECT_EQ(without.lightScale, 3.0f);
}

// Wrong types surface as exceptions from the JSON library, unlike the missing description above,
// which gives a false result. Callers of readJson have to handle both.
TEST(PresetJson, WrongTypesRaiseTheLibrarysErrors) {
    struct Case {
        const char* json;
        const char* message;
    };
    // A colour with two components fails on index 2, because three elements are read by position
    // and the list length is not adjusted.
    const Case cases[] = {
        {R"([1])", "cannot use value() with array"},
        {R"({"enabled": 1})", "type must be boolean, but is number"},
        {R"({"description": {"uvDetailScale": "x"}})", "type must be number, but is string"},
        {R"({"description": {"specularColor": [1, 2]}})", "array index 2 is out of range"},
        {R"({"description": {"selfLight": 3}})", "cannot use at() with number"},
    };
    for (const Case& c : cases) {
        PresetMaterial material;
        try {
            readJson(Json::parse(c.json), material);
            // Reached only when no exception was thrown. Without it, input that is wrongly
            // accepted would pass the test silently.
            ADD_FAILURE() << c.json;
        } catch (const Json::exception& e) {
            // Searches for the message inside what(), so any text the library puts around it does
            // not matter.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Numbers beyond a field's range are brought into it.
    PresetMaterial big;
    ASSERT_TRUE(readJson(Json::parse(R"({"description": {"lightGroupMaskBits": 1e300, "uvDetailScale": -1e300,
                                          "enabledAttributes": 1e20}})"),
                         big));
    // The limits differ by field: 1e300 stops at the unsigned 32-bit maximum here, -1e300 at the
    // lowest finite float, and 1e20 in enabledAttributes at the signed 32-bit maximum.
    EXPECT_EQ(big.attributes.lightGroupMaskBits, 0xFFFFFFFFu);
    EXPECT_EQ(big.attributes.uvDetailScale, -std::numeric_limits<float>::max());
    EXPECT_EQ(big.attributes.enabledAttributes, 0x7FFFFFFFu);
}

// Gives each test a folder of its own, empty at the start and deleted at the end. The folder
// carries the test's name, so tests of this fixture do not see each other's files.
class PresetFile : public ::testing::Test {
protected:
    PresetFile() {
        folder = std::filesystem::temp_directory_path() /
                 ("opal-presets-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, since the destructor would not
        // have run then. Stale ".damaged" files would otherwise shift the numbered names that are
        // checked below.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~PresetFile() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(PresetFile, LibrariesRoundTripAndInstallingDropsTheOldAnswers) {
    PresetLibraries libraries;
    PresetMaterial& material = libraries.materials["shiny"];
    material.enabled = true;
    material.attributes.specularExponent = 20.0f;
    material.attributes.enabledAttributes = MaterialAttribute::kSpecularExponent;
    PresetDrawCall& drawCall = libraries.drawCalls["all"];
    drawCall.enabled = true;
    drawCall.materialPresetName = "shiny";
    LightPreset& lights = libraries.lights["lamp"];
    lights.enabled = true;
    lights.lights.push_back({false, {}});
    // Light fields are raw 32-bit words; 0x3F800000 is the bit pattern of 1.0f and has to survive
    // the file exactly.
    lights.lights[0].fields[9] = 0x3F800000;
    libraries.scenes["night"].tonemapExposure = 2.0f;
    const auto path = folder / "presets.json";
    std::string error;
    ASSERT_TRUE(savePresetFile(path, libraries, error)) << error;
    PresetLibraries read;
    ASSERT_TRUE(loadPresetFile(path, read, error)) << error;
    EXPECT_EQ(serializePresetFile(read), serializePresetFile(libraries));
    // Checked directly as well, because a field that the serializer leaves out would be missing
    // from both texts and the comparison of the texts would still succeed.
    EXPECT_EQ(read.lights["lamp"].lights[0].fields[9], 0x3F800000u);
    EXPECT_FALSE(read.lights["lamp"].lights[0].enabled);

    TestRdram memory;
    std::uint32_t mi = 0;
    GraphicsState state{memory.base(), &mi, nullptr};
    // This query does more than check the empty state: it makes the library remember an empty
    // answer for this key. The match after installing then finds one preset only if installing
    // dropped that answer.
    EXPECT_TRUE(state.drawCallPresets.match(DrawCallKey{}, state.materialPresets).empty());
    installPresetLibraries(state, read);
    ASSERT_EQ(state.drawCallPresets.match(DrawCallKey{}, state.materialPresets).size(), 1u);
    EXPECT_EQ(state.drawCallPresets.materials[0].attributes.specularExponent, 20.0f);
    EXPECT_EQ(serializePresetFile(presetLibrariesOf(state)), serializePresetFile(libraries));
}

// For each kind of damage the load returns false with an error text, leaves the caller's libraries
// as they were and renames the file.
TEST_F(PresetFile, ADamagedFileIsReportedKeptAsideAndChangesNothing) {
    PresetLibraries libraries;
    libraries.materials["kept"].lightScale = 4.0f;
    const std::string damaged[] = {
        R"({"materials": {"a": {"description": {)",                      // cut short
        R"({"materials": {"a": {"enabled": true}}})",                   // no description
        R"({"lights": {"lamp": {"lights": [{"fields": "x"}]}}})",        // wrong type
        R"({"scenes": [1]})",                                            // not named presets
        R"([])",                                                         // not an object
    };
    // Each damaged file is set aside under a name of its own, so a later save cannot replace it
    // and a later damaged file does not replace an earlier one.
    const auto path = folder / "presets.json";
    for (std::size_t i = 0; i < std::size(damaged); i++) {
        const std::string& text = damaged[i];
        write_text(path, text);
        std::string error;
        // Starts from a filled copy, so a load that cleared or half replaced the libraries before
        // failing would change the serialized text.
        PresetLibraries read = libraries;
        EXPECT_FALSE(loadPresetFile(path, read, error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(serializePresetFile(read), serializePresetFile(libraries)) << text;
        EXPECT_FALSE(std::filesystem::exists(path));
        // The first file gets the plain suffix and the numbering then starts at 2: i = 1 gives
        // ".damaged-2" and i = 4 gives ".damaged-5".
        const std::string aside = i == 0 ? ".damaged" : ".damaged-" + std::to_string(i + 1);
        EXPECT_EQ(read_text(folder / ("presets.json" + aside)), text);
    }
    EXPECT_EQ(read_text(folder / "presets.json.damaged"), damaged[0]);
    std::string error;
    PresetLibraries read;
    // A missing file also fails to load, but there is nothing to set aside, so no ".damaged" file
    // may appear.
    EXPECT_FALSE(loadPresetFile(folder / "missing.json", read, error));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.json.damaged"));
}

}  // namespace
}  // namespace test

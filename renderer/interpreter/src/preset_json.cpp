/*
 * Converts presets and the records inside them to and from JSON. The small readers at the top
 * share one policy: an absent key gives a fallback, while a present value of the wrong type raises
 * the JSON library's exception, which the caller has to catch. The readJson and writeJson
 * overloads build on them, each handling the PresetBase part first and then its own members. Float
 * members of materials and scenes go through tables that reading and writing share, so both
 * directions use the same keys. Older spellings of draw call filters are still read, but only the
 * current one is written.
 */
#include "opal/preset_json.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Opal {

namespace {

// The member key of an object, null when absent; a value that is not an object raises the
// library's "cannot use value() with ..." type error.
const Json* member(const Json& object, const char* key) {
    // The pointer returned below points into the object and lives only as long as that element
    // does. A key whose value is an explicit JSON null counts as present, so it does not get the
    // fallback; the conversion that follows raises a type error instead.
    if (!object.is_object()) {
        (void)object.value(key, 0);  // raises the type error
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A number as T: integers keep their low bits, floats are truncated into T's range.
template <typename T>
T toNumber(const Json& v) {
    if constexpr (std::is_floating_point_v<T>) {
        const double d = v.get<double>();  // a non-number raises "type must be number"
        if (std::isnan(d)) return 0.0f;
        constexpr double kMax = std::numeric_limits<float>::max();
        // Converting a double beyond float's range is undefined, so it is clamped first: 1e300
        // becomes the largest float and -1e300 its negative.
        return static_cast<float>(d > kMax ? kMax : d < -kMax ? -kMax : d);
    } else {
        // Integers are narrowed by dropping high bits, not clamped: read as a 32-bit unsigned
        // value, 4294967297 gives 1 and -1 gives 0xFFFFFFFF. The unsigned test comes first because
        // is_number_integer also holds for unsigned numbers.
        if (v.is_number_unsigned()) return static_cast<T>(v.get<std::uint64_t>());
        if (v.is_number_integer()) return static_cast<T>(v.get<std::int64_t>());
        const double d = v.get<double>();
        if (std::isnan(d)) return 0;
        constexpr auto kLow = static_cast<double>(std::numeric_limits<T>::min());
        constexpr auto kHigh = static_cast<double>(std::numeric_limits<T>::max());
        // The limits are compared inclusively because the largest 64-bit value rounds up when held
        // as a double, and casting that double back would be out of range. For a 32-bit unsigned
        // T, -3.5 gives 0, 2.9 gives 2 and 1e20 gives 4294967295.
        if (d <= kLow) return std::numeric_limits<T>::min();
        if (d >= kHigh) return std::numeric_limits<T>::max();
        return static_cast<T>(d);
    }
}

template <typename T>
T number(const Json& object, const char* key, T fallback) {
    const Json* v = member(object, key);
    return v == nullptr ? fallback : toNumber<T>(*v);
}

bool flag(const Json& object, const char* key, bool fallback) {
    const Json* v = member(object, key);
    return v == nullptr ? fallback : v->get<bool>();  // a non-boolean raises "type must be boolean"
}

std::string text(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v == nullptr ? std::string{} : v->get<std::string>();
}

template <std::size_t N>
std::array<float, N> vectorFromJson(const Json& value) {
    std::array<float, N> v{};
    // at() raises when the value is not an array or has fewer than N elements, so a short vector
    // is an error and is not padded. Elements past N are ignored.
    for (std::size_t i = 0; i < N; ++i) v[i] = toNumber<float>(value.at(i));
    return v;
}

template <std::size_t N>
std::array<float, N> vectorOr(const Json& object, const char* key, std::array<float, N> fallback) {
    const Json* v = member(object, key);
    return v == nullptr ? fallback : vectorFromJson<N>(*v);
}

template <std::size_t N>
Json vectorToJson(const std::array<float, N>& v) {
    Json array = Json::array();
    // Widening a float to double is exact, so reading the number back yields the same float.
    for (float f : v) array.push_back(static_cast<double>(f));
    return array;
}

}  // namespace

std::array<float, 3> vec3FromJson(const Json& value) { return vectorFromJson<3>(value); }
std::array<float, 4> vec4FromJson(const Json& value) { return vectorFromJson<4>(value); }
Json vec3ToJson(const std::array<float, 3>& v) { return vectorToJson(v); }
Json vec4ToJson(const std::array<float, 4>& v) { return vectorToJson(v); }

DrawCallKey drawCallKeyFromJson(const Json& value) {
    DrawCallKey key;
    // The mere presence of the key decides; its contents are not read. The slots are filled with
    // ones because PresetDrawCall::matches takes a zero slot as empty, and a filter of zeros would
    // still match a call that has no textures.
    if (member(value, "textureHashes") != nullptr) {
        // Hashes of an older scheme: the filter can no longer match by texture.
        key.tmemHashes.fill(~std::uint64_t{0});
    } else if (const Json* hashes = member(value, "tmemHashes")) {
        // Needed for values such as null, whose size is 0: the loop below would pass over them
        // silently and the filter would end up without hashes.
        if (!hashes->is_array()) (void)hashes->at(0);  // raises "cannot use at() with ..."
        // Both bounds matter: surplus hashes in the file are dropped, and slots the file does not
        // reach keep their initial value.
        for (std::size_t i = 0; i < key.tmemHashes.size() && i < hashes->size(); ++i) {
            key.tmemHashes[i] = toNumber<std::uint64_t>((*hashes)[i]);
        }
    }
    // A single 64-bit "combine" takes precedence over the two halves. Its low word goes to
    // combineL and its high word to combineH: 0x0000000200000001 gives combineL 1 and combineH 2.
    if (member(value, "combine") != nullptr) {
        const auto combine = number<std::uint64_t>(value, "combine", 0);
        key.combineL = static_cast<std::uint32_t>(combine);
        key.combineH = static_cast<std::uint32_t>(combine >> 32);
    } else {
        key.combineL = number<std::uint32_t>(value, "combineL", 0);
        key.combineH = number<std::uint32_t>(value, "combineH", 0);
    }
    key.otherModeL = number<std::uint32_t>(value, "otherModeL", 0);
    key.otherModeH = number<std::uint32_t>(value, "otherModeH", 0);
    key.geometryMode = number<std::uint32_t>(value, "geometryMode", 0);
    return key;
}

Json drawCallKeyToJson(const DrawCallKey& key) {
    Json hashes = Json::array();
    for (std::uint64_t h : key.tmemHashes) hashes.push_back(h);
    return Json{{"tmemHashes", hashes},          {"combineL", key.combineL},     {"combineH", key.combineH},
                {"otherModeL", key.otherModeL}, {"otherModeH", key.otherModeH}, {"geometryMode", key.geometryMode}};
}

// Missing members read as zero, which means "do not compare": with an attribute of 0,
// PresetDrawCall::matches skips every test and accepts any key.
DrawCallMask drawCallMaskFromJson(const Json& value) {
    DrawCallMask mask;
    mask.otherModeL = number<std::uint32_t>(value, "otherModeL", 0);
    mask.otherModeH = number<std::uint32_t>(value, "otherModeH", 0);
    mask.geometryMode = number<std::uint32_t>(value, "geometryMode", 0);
    mask.attribute = number<std::uint64_t>(value, "attribute", 0);
    return mask;
}

Json drawCallMaskToJson(const DrawCallMask& mask) {
    return Json{{"otherModeL", mask.otherModeL},
                {"otherModeH", mask.otherModeH},
                {"geometryMode", mask.geometryMode},
                {"attribute", mask.attribute}};
}

namespace {

// The float members of a material's description with their reading defaults.
struct FloatAttribute {
    // The key is the JSON name and member the place it is stored in, so a single loop can serve
    // every row. The fallback is used on reading only.
    const char* key;
    float MaterialAttributes::*member;
    float fallback;
};
// A float added here is both read and written without further code. Changing a fallback changes
// the meaning of existing files that leave the key out.
constexpr FloatAttribute kFloatAttributes[] = {
    {"rspLightDiffuseMix", &MaterialAttributes::rspLightDiffuseMix, 0.0f},
    {"ignoreNormalFactor", &MaterialAttributes::ignoreNormalFactor, 0.0f},
    {"uvDetailScale", &MaterialAttributes::uvDetailScale, 0.0f},
    {"reflectionFactor", &MaterialAttributes::reflectionFactor, 0.0f},
    {"reflectionFresnelFactor", &MaterialAttributes::reflectionFresnelFactor, 0.0f},
    {"roughnessFactor", &MaterialAttributes::roughnessFactor, 0.0f},
    {"refractionFactor", &MaterialAttributes::refractionFactor, 0.0f},
    {"shadowCatcherFactor", &MaterialAttributes::shadowCatcherFactor, 0.0f},
    {"specularExponent", &MaterialAttributes::specularExponent, 1.0f},
    {"solidAlphaMultiplier", &MaterialAttributes::solidAlphaMultiplier, 1.0f},
    {"shadowAlphaMultiplier", &MaterialAttributes::shadowAlphaMultiplier, 1.0f},
    {"depthOrderBias", &MaterialAttributes::depthOrderBias, 0.0f},
    {"depthDecalBias", &MaterialAttributes::depthDecalBias, 0.0f},
    {"shadowRayBias", &MaterialAttributes::shadowRayBias, 0.0f},
};

}  // namespace

MaterialAttributes materialAttributesFromJson(const Json& value) {
    MaterialAttributes a;
    for (const FloatAttribute& f : kFloatAttributes) a.*f.member = number(value, f.key, f.fallback);
    a.specularColor = vectorOr<3>(value, "specularColor", {1.0f, 1.0f, 1.0f});
    a.selfLight = vectorOr<3>(value, "selfLight", {0.0f, 0.0f, 0.0f});
    a.lightGroupMaskBits = number<std::uint32_t>(value, "lightGroupMaskBits", 0);
    a.diffuseColorMix = vectorOr<4>(value, "diffuseColorMix", {0.0f, 0.0f, 0.0f, 0.0f});
    // Read as signed so that a negative floating-point number keeps its bits: -1.0 becomes
    // 0xFFFFFFFF, where an unsigned read would clamp it to 0. Whole numbers come out the same
    // either way, including the unsigned form that materialAttributesToJson writes.
    a.enabledAttributes = static_cast<std::uint32_t>(number<std::int32_t>(value, "enabledAttributes", 0));
    return a;
}

Json materialAttributesToJson(const MaterialAttributes& a) {
    Json value = Json::object();
    for (const FloatAttribute& f : kFloatAttributes) value[f.key] = static_cast<double>(a.*f.member);
    value["specularColor"] = vec3ToJson(a.specularColor);
    value["selfLight"] = vec3ToJson(a.selfLight);
    value["lightGroupMaskBits"] = a.lightGroupMaskBits;
    value["diffuseColorMix"] = vec4ToJson(a.diffuseColorMix);
    value["enabledAttributes"] = a.enabledAttributes;
    return value;
}

// A preset without "enabled" is read as switched off. The result is true here because nothing is
// mandatory; the overloads share the bool so that readSection can call any of them alike.
bool readJson(const Json& value, PresetBase& preset) {
    preset.enabled = flag(value, "enabled", false);
    return true;
}

bool writeJson(Json& value, const PresetBase& preset) {
    value["enabled"] = preset.enabled;
    return true;
}

bool readJson(const Json& value, PresetMaterial& preset) {
    readJson(value, static_cast<PresetBase&>(preset));
    // The description is the one mandatory member. On false the preset has only its base part
    // filled in, so the caller must discard it, as readSection does by throwing.
    const Json* description = member(value, "description");
    if (description == nullptr) return false;
    preset.attributes = materialAttributesFromJson(*description);
    preset.lightPresetName = text(value, "lightPresetName");
    preset.lightPrimColorTint = number(value, "lightPrimColorTint", 0.0f);
    preset.lightPrimAlphaAttenuation = number(value, "lightPrimAlphaAttenuation", 0.0f);
    preset.lightEnvColorTint = number(value, "lightEnvColorTint", 0.0f);
    preset.lightEnvAlphaAttenuation = number(value, "lightEnvAlphaAttenuation", 0.0f);
    // The scale multiplies light positions and ranges in placePresetLight, so its neutral value is
    // 1, while the tints and attenuations above are neutral at 0.
    preset.lightScale = number(value, "lightScale", 1.0f);
    preset.interpolationEnabled = flag(value, "interpolationEnabled", true);
    return true;
}

bool writeJson(Json& value, const PresetMaterial& preset) {
    writeJson(value, static_cast<const PresetBase&>(preset));
    value["description"] = materialAttributesToJson(preset.attributes);
    value["lightPresetName"] = preset.lightPresetName;
    value["lightPrimColorTint"] = static_cast<double>(preset.lightPrimColorTint);
    value["lightPrimAlphaAttenuation"] = static_cast<double>(preset.lightPrimAlphaAttenuation);
    value["lightEnvColorTint"] = static_cast<double>(preset.lightEnvColorTint);
    value["lightEnvAlphaAttenuation"] = static_cast<double>(preset.lightEnvAlphaAttenuation);
    value["lightScale"] = static_cast<double>(preset.lightScale);
    value["interpolationEnabled"] = preset.interpolationEnabled;
    return true;
}

bool readJson(const Json& value, PresetDrawCall& preset) {
    readJson(value, static_cast<PresetBase&>(preset));
    // Two layouts are accepted. With "filter", the properties to compare are named by
    // "enabledAttributes" inside the filter itself and the bit masks are full; otherwise "key" and
    // "mask" are separate objects. When "filter" is present the other two are ignored.
    if (const Json* filter = member(value, "filter")) {
        preset.filter = drawCallKeyFromJson(*filter);
        // Full masks make every bit of these words count once the attribute switches their
        // comparison on. An "enabledAttributes" of 384 (0x180), for instance, compares the
        // combiner and the textures, whereas -1 sets all 64 bits.
        preset.mask.otherModeL = preset.mask.otherModeH = preset.mask.geometryMode = 0xFFFFFFFFu;
        // Widened with its sign: a negative set compares every property.
        preset.mask.attribute =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(number<std::int32_t>(*filter, "enabledAttributes", 0)));
    } else {
        const Json* key = member(value, "key");
        preset.filter = key != nullptr ? drawCallKeyFromJson(*key) : DrawCallKey{};
        const Json* mask = member(value, "mask");
        preset.mask = mask != nullptr ? drawCallMaskFromJson(*mask) : DrawCallMask{};
    }
    preset.materialPresetName = text(value, "materialPresetName");
    return true;
}

bool writeJson(Json& value, const PresetDrawCall& preset) {
    writeJson(value, static_cast<const PresetBase&>(preset));
    // A preset that was read from the "filter" layout is saved as "key" and "mask". The
    // sign-widened attribute survives this because it is written and read as a 64-bit unsigned
    // number.
    value["key"] = drawCallKeyToJson(preset.filter);
    value["mask"] = drawCallMaskToJson(preset.mask);
    value["materialPresetName"] = preset.materialPresetName;
    return true;
}

namespace {

// The scene's float and colour members with their reading defaults (which differ from the
// constructor's: a missing key reads as zero, but for the ambient intensity).
struct SceneFloat {
    const char* key;
    float PresetScene::*member;
    float fallback;
};
constexpr SceneFloat kSceneFloats[] = {
    {"ambientLightIntensity", &PresetScene::ambientLightIntensity, 0.03f},
    {"giDiffuseStrength", &PresetScene::giDiffuseStrength, 0.0f},
    {"giBackgroundStrength", &PresetScene::giBackgroundStrength, 0.0f},
    {"tonemapExposure", &PresetScene::tonemapExposure, 0.0f},
    {"tonemapWhite", &PresetScene::tonemapWhite, 0.0f},
    {"tonemapBlack", &PresetScene::tonemapBlack, 0.0f},
    {"minLuminance", &PresetScene::minLuminance, 0.0f},
    {"luminanceRange", &PresetScene::luminanceRange, 0.0f},
    {"lumaUpdateTime", &PresetScene::lumaUpdateTime, 0.0f},
};
struct SceneColor {
    const char* key;
    std::array<float, 3> PresetScene::*member;
};
// The colours need no fallback column, since readJson gives each absent one zeros.
constexpr SceneColor kSceneColors[] = {
    {"ambientBaseColor", &PresetScene::ambientBaseColor},
    {"ambientNoGIColor", &PresetScene::ambientNoGIColor},
    {"eyeLightDiffuseColor", &PresetScene::eyeLightDiffuseColor},
    {"eyeLightSpecularColor", &PresetScene::eyeLightSpecularColor},
};

}  // namespace

bool readJson(const Json& value, PresetScene& preset) {
    readJson(value, static_cast<PresetBase&>(preset));
    // Unlike the preset's own switch, the estimate is on when the key is missing.
    preset.estimateAmbientLight = flag(value, "estimateAmbientLight", true);
    for (const SceneFloat& f : kSceneFloats) preset.*f.member = number(value, f.key, f.fallback);
    for (const SceneColor& c : kSceneColors) preset.*c.member = vectorOr<3>(value, c.key, {});
    return true;
}

bool writeJson(Json& value, const PresetScene& preset) {
    writeJson(value, static_cast<const PresetBase&>(preset));
    value["estimateAmbientLight"] = preset.estimateAmbientLight;
    for (const SceneFloat& f : kSceneFloats) value[f.key] = static_cast<double>(preset.*f.member);
    for (const SceneColor& c : kSceneColors) value[c.key] = vec3ToJson(preset.*c.member);
    return true;
}

// A light preset: its switch and its lights, each an "enabled" flag and the twenty words of the
// light record ("fields", unsigned numbers; missing words are zero).
bool readJson(const Json& value, LightPreset& preset) {
    readJson(value, static_cast<PresetBase&>(preset));
    // Lights are appended below, so a preset that is read again would otherwise keep its old ones.
    preset.lights.clear();
    const Json* lights = member(value, "lights");
    if (lights == nullptr) return true;
    // Iterating over a JSON object would visit its values, so without this check an object would
    // pass as a list of lights.
    if (!lights->is_array()) (void)lights->at(0);  // raises "cannot use at() with ..."
    for (const Json& entry : *lights) {
        PresetLight light;
        // A listed light is on unless the file says otherwise, though the preset around it
        // defaults to off.
        light.enabled = flag(entry, "enabled", true);
        if (const Json* fields = member(entry, "fields")) {
            if (!fields->is_array()) (void)fields->at(0);
            for (std::size_t i = 0; i < light.fields.size() && i < fields->size(); ++i) {
                // The words are kept as raw bits, even those placePresetLight later treats as
                // floats: such a 1.0 stands in the file as 1065353216 (0x3F800000), not as 1.
                light.fields[i] = toNumber<std::uint32_t>((*fields)[i]);
            }
        }
        preset.lights.push_back(light);
    }
    return true;
}

bool writeJson(Json& value, const LightPreset& preset) {
    writeJson(value, static_cast<const PresetBase&>(preset));
    Json lights = Json::array();
    for (const PresetLight& light : preset.lights) {
        // The words are written as plain integers, which keeps their bit patterns exact.
        lights.push_back(Json{{"enabled", light.enabled}, {"fields", light.fields}});
    }
    value["lights"] = std::move(lights);
    return true;
}

}  // namespace Opal

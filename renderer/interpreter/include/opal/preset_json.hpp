#pragma once

#include <array>

#include <nlohmann/json.hpp>

#include "opal/presets.hpp"

// The presets' JSON form. Readers take a JSON object; a missing key gives the field's default, a
// value of the wrong JSON type raises the JSON library's type error (vectors shorter than their
// size its out-of-range error), which passes to the caller with the preset partly filled. Numbers
// out of a field's range are brought into it (integers wrap, floats are clamped), never undefined.
// Writers add their keys to the object and leave other keys alone. Any thread; no shared state.
namespace Opal {

using Json = nlohmann::json;

std::array<float, 3> vec3FromJson(const Json& value);
std::array<float, 4> vec4FromJson(const Json& value);
Json vec3ToJson(const std::array<float, 3>& v);
Json vec4ToJson(const std::array<float, 4>& v);

DrawCallKey drawCallKeyFromJson(const Json& value);
Json drawCallKeyToJson(const DrawCallKey& key);
DrawCallMask drawCallMaskFromJson(const Json& value);
Json drawCallMaskToJson(const DrawCallMask& mask);
MaterialAttributes materialAttributesFromJson(const Json& value);
Json materialAttributesToJson(const MaterialAttributes& attributes);

// The presets' own reads and writes. A read is false when the object lacks a required part (a
// material preset without "description"; its other fields then keep what they held).
bool readJson(const Json& value, PresetBase& preset);
bool readJson(const Json& value, PresetMaterial& preset);
bool readJson(const Json& value, PresetDrawCall& preset);
bool readJson(const Json& value, PresetScene& preset);
bool readJson(const Json& value, LightPreset& preset);
bool writeJson(Json& value, const PresetBase& preset);
bool writeJson(Json& value, const PresetMaterial& preset);
bool writeJson(Json& value, const PresetDrawCall& preset);
bool writeJson(Json& value, const PresetScene& preset);
bool writeJson(Json& value, const LightPreset& preset);

}  // namespace Opal

/*
 * Converts the user configuration to and from JSON and brings its values into range. Reading and
 * writing share the name tables, so a listed enum value survives a round trip. Reading checks
 * types and fits integers into 32 bits, but it leaves the narrower limits to validate, which a
 * caller must run before relying on them. A read replaces the whole object: with the parsed values
 * on success, with defaults on a JSON error.
 */
#include "opal/application_services/user_configuration.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <istream>
#include <ostream>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace Opal {
namespace {

using Json = nlohmann::json;
using Config = UserConfiguration;

// (value, JSON string) tables; the first pair is the fallback in both directions.
template <typename E, std::size_t N>
using Table = std::array<std::pair<E, std::string_view>, N>;

// A new enumerator needs a pair here, a larger N and possibly a higher bound in validate. Without
// the pair it would be written as the first name, here "D3D12", and come back as that on the next
// read.
constexpr Table<Config::GraphicsAPI, 4> kGraphicsAPI{{{Config::GraphicsAPI::D3D12, "D3D12"},
                                                      {Config::GraphicsAPI::Vulkan, "Vulkan"},
                                                      {Config::GraphicsAPI::Metal, "Metal"},
                                                      {Config::GraphicsAPI::Automatic, "Automatic"}}};
constexpr Table<Config::Resolution, 3> kResolution{{{Config::Resolution::Original, "Original"},
                                                    {Config::Resolution::WindowIntegerScale, "WindowIntegerScale"},
                                                    {Config::Resolution::Manual, "Manual"}}};
constexpr Table<Config::Antialiasing, 4> kAntialiasing{{{Config::Antialiasing::None, "None"},
                                                        {Config::Antialiasing::MSAA2X, "MSAA2X"},
                                                        {Config::Antialiasing::MSAA4X, "MSAA4X"},
                                                        {Config::Antialiasing::MSAA8X, "MSAA8X"}}};
constexpr Table<Config::Filtering, 3> kFiltering{{{Config::Filtering::Nearest, "Nearest"},
                                                  {Config::Filtering::Linear, "Linear"},
                                                  {Config::Filtering::AntiAliasedPixelScaling, "AntiAliasedPixelScaling"}}};
constexpr Table<Config::AspectRatio, 3> kAspectRatio{{{Config::AspectRatio::Original, "Original"},
                                                      {Config::AspectRatio::Expand, "Expand"},
                                                      {Config::AspectRatio::Manual, "Manual"}}};
constexpr Table<Config::Upscale2D, 3> kUpscale2D{{{Config::Upscale2D::Original, "Original"},
                                                  {Config::Upscale2D::ScaledOnly, "ScaledOnly"},
                                                  {Config::Upscale2D::All, "All"}}};
constexpr Table<Config::RefreshRate, 3> kRefreshRate{{{Config::RefreshRate::Original, "Original"},
                                                      {Config::RefreshRate::Display, "Display"},
                                                      {Config::RefreshRate::Manual, "Manual"}}};
constexpr Table<Config::InternalColorFormat, 3> kColorFormat{{{Config::InternalColorFormat::Standard, "Standard"},
                                                              {Config::InternalColorFormat::High, "High"},
                                                              {Config::InternalColorFormat::Automatic, "Automatic"}}};
// Disabled comes first, so an unknown name turns the feature off rather than leaving the field's
// default.
constexpr Table<Config::HardwareResolve, 3> kHardwareResolve{{{Config::HardwareResolve::Disabled, "Disabled"},
                                                              {Config::HardwareResolve::Enabled, "Enabled"},
                                                              {Config::HardwareResolve::Automatic, "Automatic"}}};

// A linear search over the table; a value outside it, such as one cast from an unchecked integer,
// is written under the first name instead of failing.
template <typename E, std::size_t N>
std::string_view stringOf(const Table<E, N>& table, E value) {
    for (const auto& [v, s] : table)
        if (v == value) return s;
    return table[0].second;
}

// Missing key: the field keeps its value (the defaults). A value that is not a string throws.
template <typename E, std::size_t N>
void readEnum(const Json& object, const char* key, const Table<E, N>& table, E& field) {
    auto it = object.find(key);
    if (it == object.end()) return;
    // For a number or null this throws a type_error, which readFromStream catches and answers by
    // dropping the whole document.
    const std::string text = it->template get<std::string>();
    // Set before the search, so a string without a match leaves the first choice, not the default.
    // The comparison is case-sensitive: "vulkan" selects D3D12.
    field = table[0].first;
    for (const auto& [v, s] : table) {
        if (s == text) {
            field = v;
            return;
        }
    }
}

// Only a JSON true or false is accepted; 1 or "true" throws.
void readValue(const Json& object, const char* key, bool& field) {
    auto it = object.find(key);
    if (it != object.end()) field = it->get<bool>();
}

// Whole numbers are accepted as well, so 2 reads as 2.0.
void readValue(const Json& object, const char* key, double& field) {
    auto it = object.find(key);
    if (it != object.end()) field = it->get<double>();
}

// A number beyond the 32-bit range is taken as the nearest 32-bit value (validation clamps it
// further); converting it unchecked would be undefined.
void readValue(const Json& object, const char* key, std::int32_t& field) {
    auto it = object.find(key);
    if (it == object.end()) return;
    // A double holds both 32-bit limits exactly, so a clamped value always fits the cast below.
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // The fraction is cut off after clamping: 2.9 becomes 2 and 1e12 becomes 2147483647. NaN
        // passes through a clamp unchanged, so it is turned into 0 first.
        field = value != value ? 0 : static_cast<std::int32_t>(std::clamp(value, kLow, kHigh));
    } else if (it->is_number_unsigned()) {
        // The parser stores non-negative integers as unsigned. Reading them as such keeps values
        // above the signed 64-bit range from wrapping to negative ones: 5000000000 becomes
        // 2147483647.
        field = static_cast<std::int32_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT32_MAX));
    } else {
        // Negative integers arrive here, and so do values that are not numbers, for which get
        // throws.
        const std::int64_t value = it->get<std::int64_t>();
        field = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    }
}

template <typename E>
void clampEnum(E& value, std::int32_t low, std::int32_t high) {
    // Clamps the underlying number, so an excessive value lands on the nearest bound: 7 within 0
    // to 2 becomes 2. stringOf differs, falling back to the first choice.
    value = static_cast<E>(std::clamp(static_cast<std::int32_t>(value), low, high));
}

}  // namespace

bool UserConfiguration::readFromStream(std::istream& stream) {
    try {
        const Json document = Json::parse(stream);
        // Filled separately from this object, so absent keys take the defaults and not the values
        // held before the call.
        UserConfiguration read;
        // find on an array or a number just reports the key as absent, so without this check a
        // document such as [] would pass as a valid, empty configuration.
        if (!document.is_object()) throw Json::type_error::create(302, "the document is not an object", &document);
        {
            auto found = document.find("configuration");
            if (found != document.end()) {
                const Json& c = *found;
                if (!c.is_object()) throw Json::type_error::create(302, "\"configuration\" is not an object", &c);
                readEnum(c, "graphicsAPI", kGraphicsAPI, read.graphicsAPI);
                readEnum(c, "resolution", kResolution, read.resolution);
                readValue(c, "displayBuffering", read.displayBuffering);
                readEnum(c, "antialiasing", kAntialiasing, read.antialiasing);
                readValue(c, "resolutionMultiplier", read.resolutionMultiplier);
                readValue(c, "downsampleMultiplier", read.downsampleMultiplier);
                readEnum(c, "filtering", kFiltering, read.filtering);
                readEnum(c, "aspectRatio", kAspectRatio, read.aspectRatio);
                readValue(c, "aspectTarget", read.aspectTarget);
                // Both aspect ratios share one name table, so changing it affects both keys.
                readEnum(c, "extAspectRatio", kAspectRatio, read.extAspectRatio);
                readValue(c, "extAspectTarget", read.extAspectTarget);
                readEnum(c, "upscale2D", kUpscale2D, read.upscale2D);
                readValue(c, "threePointFiltering", read.threePointFiltering);
                readEnum(c, "refreshRate", kRefreshRate, read.refreshRate);
                readValue(c, "refreshRateTarget", read.refreshRateTarget);
                readEnum(c, "internalColorFormat", kColorFormat, read.internalColorFormat);
                readEnum(c, "hardwareResolve", kHardwareResolve, read.hardwareResolve);
                readValue(c, "idleWorkActive", read.idleWorkActive);
                readValue(c, "developerMode", read.developerMode);
            }
        }
        *this = read;
    } catch (const Json::exception& error) {
        // One bad value discards everything: with a valid "antialiasing" but "developerMode":
        // "yes", the antialiasing choice is lost too, and all fields return to their defaults.
        std::fprintf(stderr, "JSON parsing error: %s\n", error.what());
        *this = UserConfiguration();
        return false;
    }
    // Reaching the end of the stream is normal after parsing, so only an I/O error counts as
    // failure.
    return !stream.bad();
}

// Writes the values as they are, without validating. The keys must match those in readFromStream,
// because a key it does not find is silently skipped there.
bool UserConfiguration::writeToStream(std::ostream& stream) const {
    Json c = Json::object();
    c["graphicsAPI"] = stringOf(kGraphicsAPI, graphicsAPI);
    c["resolution"] = stringOf(kResolution, resolution);
    c["displayBuffering"] = displayBuffering;
    c["antialiasing"] = stringOf(kAntialiasing, antialiasing);
    c["resolutionMultiplier"] = resolutionMultiplier;
    c["downsampleMultiplier"] = downsampleMultiplier;
    c["filtering"] = stringOf(kFiltering, filtering);
    c["aspectRatio"] = stringOf(kAspectRatio, aspectRatio);
    c["aspectTarget"] = aspectTarget;
    c["extAspectRatio"] = stringOf(kAspectRatio, extAspectRatio);
    c["extAspectTarget"] = extAspectTarget;
    c["upscale2D"] = stringOf(kUpscale2D, upscale2D);
    c["threePointFiltering"] = threePointFiltering;
    c["refreshRate"] = stringOf(kRefreshRate, refreshRate);
    c["refreshRateTarget"] = refreshRateTarget;
    c["internalColorFormat"] = stringOf(kColorFormat, internalColorFormat);
    c["hardwareResolve"] = stringOf(kHardwareResolve, hardwareResolve);
    c["idleWorkActive"] = idleWorkActive;
    c["developerMode"] = developerMode;
    Json document = Json::object();
    document["configuration"] = std::move(c);
    stream << document.dump(4) << '\n';
    return !stream.bad();
}

void UserConfiguration::validate() {
    // The bounds are plain integers, not derived from the tables; an enumerator added above a
    // bound would be folded back onto it.
    clampEnum(graphicsAPI, 0, 3);
    clampEnum(resolution, 0, 2);
    displayBuffering = std::clamp(displayBuffering, 0, 1);
    clampEnum(antialiasing, 0, 3);
    clampEnum(filtering, 0, 2);
    clampEnum(aspectRatio, 0, 2);
    clampEnum(extAspectRatio, 0, 2);
    clampEnum(upscale2D, 0, 2);
    clampEnum(refreshRate, 0, 2);
    clampEnum(internalColorFormat, 0, 2);
    clampEnum(hardwareResolve, 0, 2);
    resolutionMultiplier = std::clamp(resolutionMultiplier, 0.0, 32.0);
    downsampleMultiplier = std::clamp(downsampleMultiplier, 1, 32);
    aspectTarget = std::clamp(aspectTarget, kMinimumAspectTarget, 100.0);
    extAspectTarget = std::clamp(extAspectTarget, kMinimumAspectTarget, 100.0);
    // A target of 5 becomes 10 and one of 5000 becomes 1000.
    refreshRateTarget = std::clamp(refreshRateTarget, 10, 1000);
    // Metal can be named in a document but is not kept: it becomes Automatic, which
    // resolveGraphicsAPI then turns into Vulkan.
    if (graphicsAPI == GraphicsAPI::Metal) graphicsAPI = GraphicsAPI::Automatic;
}

// Resolves Automatic only; Metal comes back unchanged, so a value that has not been through
// validate can still be one isGraphicsAPISupported rejects.
UserConfiguration::GraphicsAPI resolveGraphicsAPI(UserConfiguration::GraphicsAPI api) {
    return api == UserConfiguration::GraphicsAPI::Automatic ? UserConfiguration::GraphicsAPI::Vulkan : api;
}

bool isGraphicsAPISupported(UserConfiguration::GraphicsAPI api) {
    return api != UserConfiguration::GraphicsAPI::Metal;
}

}  // namespace Opal

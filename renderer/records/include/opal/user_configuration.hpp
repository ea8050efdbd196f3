#pragma once

#include <cstdint>
#include <iosfwd>

// The renderer's persistent user settings. The Application keeps one record and pushes copies
// into the shared resources, where the workload and present threads read them; the graphics state
// reads the Application's record on the Gfx Thread. No operation here takes a lock, so each copy
// belongs to one thread at a time.
namespace Opal {

struct UserConfiguration {
    enum class GraphicsAPI : std::int32_t { D3D12 = 0, Vulkan = 1, Metal = 2, Automatic = 3 };
    enum class Resolution : std::int32_t { Original = 0, WindowIntegerScale = 1, Manual = 2 };
    enum class Antialiasing : std::int32_t { None = 0, MSAA2X = 1, MSAA4X = 2, MSAA8X = 3 };
    enum class Filtering : std::int32_t { Nearest = 0, Linear = 1, AntiAliasedPixelScaling = 2 };
    enum class AspectRatio : std::int32_t { Original = 0, Expand = 1, Manual = 2 };
    enum class Upscale2D : std::int32_t { Original = 0, ScaledOnly = 1, All = 2 };
    enum class RefreshRate : std::int32_t { Original = 0, Display = 1, Manual = 2 };
    enum class InternalColorFormat : std::int32_t { Standard = 0, High = 1, Automatic = 2 };
    enum class HardwareResolve : std::int32_t { Disabled = 0, Enabled = 1, Automatic = 2 };

    // 16/9 and 0.1 as single-precision values widened to double.
    static constexpr double kDefaultAspectTarget = static_cast<double>(16.0f / 9.0f);
    static constexpr double kMinimumAspectTarget = static_cast<double>(0.1f);

    GraphicsAPI graphicsAPI = GraphicsAPI::Automatic;
    Resolution resolution = Resolution::WindowIntegerScale;
    std::int32_t displayBuffering = 0;  // 0 double, 1 triple buffering
    Antialiasing antialiasing = Antialiasing::None;
    double resolutionMultiplier = 2.0;
    std::int32_t downsampleMultiplier = 1;
    Filtering filtering = Filtering::AntiAliasedPixelScaling;
    AspectRatio aspectRatio = AspectRatio::Original;
    double aspectTarget = kDefaultAspectTarget;
    AspectRatio extAspectRatio = AspectRatio::Original;
    double extAspectTarget = kDefaultAspectTarget;
    Upscale2D upscale2D = Upscale2D::ScaledOnly;
    bool threePointFiltering = true;
    RefreshRate refreshRate = RefreshRate::Original;
    std::int32_t refreshRateTarget = 60;
    InternalColorFormat internalColorFormat = InternalColorFormat::Automatic;
    HardwareResolve hardwareResolve = HardwareResolve::Automatic;
    bool idleWorkActive = true;
    bool developerMode = false;

    // The file's reader and writer are the renderer application's (opal_application_services).
    // Reads {"configuration": {...}}. Missing keys take their defaults and an enumeration string
    // outside its table takes the table's first value. Malformed JSON or a value of the wrong JSON
    // type prints "JSON parsing error: ..." on standard error, restores every default and returns
    // false; so does a stream in a bad state.
    bool readFromStream(std::istream& stream);
    // Writes the nineteen keys under "configuration", four-space indentation and a line end.
    bool writeToStream(std::ostream& stream) const;
    // Clamps every field into its range; Metal becomes Automatic.
    void validate();

    std::int32_t msaaSampleCount() const { return sampleCountOf(antialiasing); }
    static constexpr std::int32_t sampleCountOf(Antialiasing antialiasing) {
        switch (antialiasing) {
        case Antialiasing::MSAA2X: return 2;
        case Antialiasing::MSAA4X: return 4;
        case Antialiasing::MSAA8X: return 8;
        default: return 1;
        }
    }

    bool operator==(const UserConfiguration&) const = default;
};

}  // namespace Opal

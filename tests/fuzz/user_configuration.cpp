// The renderer's user configuration file: any bytes read or fail without a crash; a failed read
// leaves the defaults; a validated record is in range and survives a write and a read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "opal/application_services/user_configuration.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Opal::UserConfiguration;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    UserConfiguration config;
    config.refreshRateTarget = 77;
    if (!config.readFromStream(input) && !(config == UserConfiguration())) std::abort();
    config.validate();
    if (config.refreshRateTarget < 10 || config.refreshRateTarget > 1000) std::abort();
    if (config.downsampleMultiplier < 1 || config.downsampleMultiplier > 32) std::abort();
    if (!(config.resolutionMultiplier >= 0.0 && config.resolutionMultiplier <= 32.0)) std::abort();
    if (!(config.aspectTarget >= UserConfiguration::kMinimumAspectTarget && config.aspectTarget <= 100.0)) std::abort();
    if (config.graphicsAPI == UserConfiguration::GraphicsAPI::Metal) std::abort();
    std::stringstream written;
    if (!config.writeToStream(written)) std::abort();
    UserConfiguration read;
    if (!read.readFromStream(written) || !(read == config)) std::abort();
    return 0;
}

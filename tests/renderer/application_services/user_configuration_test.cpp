/*
 * Follows a configuration record from JSON text to fields, through range validation, and back to
 * text. Reading and validating are separate steps: reading accepts numbers outside a field's
 * range, and a later call to validate brings them in. Reading also distinguishes a string it does
 * not know, which affects one field, from a value of the wrong JSON type, which rejects the whole
 * document. Most cases go through one helper that returns the result, the record and the error
 * text together.
 */
#include "opal/application_services/user_configuration.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using Opal::UserConfiguration;
using Config = UserConfiguration;

struct ReadResult {
    bool ok;
    Config config;
    std::string errors;
};

// Takes the starting record by value, so a caller can pass the same altered record repeatedly and
// see whether reading replaced its contents. The capture has to start before the read and is
// closed by fetching its text, since only one stderr capture can be open at a time.
ReadResult readText(const std::string& text, Config start = Config()) {
    std::istringstream stream(text);
    testing::internal::CaptureStderr();
    const bool ok = start.readFromStream(stream);
    return {ok, start, testing::internal::GetCapturedStderr()};
}

TEST(UserConfiguration, MissingKeysAndUnknownStringsTakeDefaultsWithoutAMessage) {
    // Starting away from the defaults shows that a missing key resets its field instead of keeping
    // the old value.
    Config changed;
    changed.refreshRateTarget = 144;
    changed.developerMode = true;
    for (const char* text : {R"({"configuration": {}})", R"({})", R"({"other": 1})"}) {
        const ReadResult r = readText(text, changed);
        EXPECT_TRUE(r.ok) << text;
        EXPECT_EQ(r.config, Config()) << text;
        EXPECT_EQ(r.errors, "") << text;
    }
    // A string outside its table costs only its field: the table's first value.
    const ReadResult r = readText(R"({"configuration": {"graphicsAPI": "OpenGL", "filtering": "Bogus",
                                                         "refreshRateTarget": 90}})");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.config.graphicsAPI, Config::GraphicsAPI::D3D12);
    EXPECT_EQ(r.config.filtering, Config::Filtering::Nearest);
    EXPECT_EQ(r.config.refreshRateTarget, 90);
    EXPECT_EQ(r.errors, "");
}

TEST(UserConfiguration, DamagedDocumentsRestoreEveryDefaultAndReportOnce) {
    Config changed;
    changed.antialiasing = Config::Antialiasing::MSAA4X;
    // Covers wrong types for a number, a string and a boolean, then a wrong container at either
    // level, a cut-off document, empty input and bytes that are not UTF-8.
    for (const char* text : {R"({"configuration": {"resolutionMultiplier": "4"}})",
                             R"({"configuration": {"graphicsAPI": 1}})",
                             R"({"configuration": {"developerMode": 1}})",
                             R"({"configuration": []})", R"([1, 2])", R"({"configuration": {)", "", "\xff\xfe"}) {
        const ReadResult r = readText(text, changed);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_EQ(r.config, Config()) << text;
        // Searching backwards from position 0 can match only at the start, so this demands that
        // the message begins with the prefix.
        EXPECT_EQ(r.errors.rfind("JSON parsing error: ", 0), 0u) << r.errors;
        EXPECT_EQ(r.errors.back(), '\n');
    }
}

TEST(UserConfiguration, ValidateClampsEachFieldIntoItsRange) {
    const ReadResult r = readText(R"({"configuration": {"graphicsAPI": "Metal", "refreshRateTarget": 5,
        "aspectTarget": 0.05, "extAspectTarget": 150, "downsampleMultiplier": 0, "resolutionMultiplier": 40,
        "displayBuffering": 7}})");
    ASSERT_TRUE(r.ok);
    Config c = r.config;
    c.validate();
    // Metal is a known string, so it survives reading; validate is what replaces it with
    // Automatic.
    EXPECT_EQ(c.graphicsAPI, Config::GraphicsAPI::Automatic);
    EXPECT_EQ(c.refreshRateTarget, 10);
    // The lower bound is the float 0.1 widened to double, so an exact comparison with the double
    // 0.1 would fail.
    EXPECT_EQ(c.aspectTarget, 0.10000000149011612);
    EXPECT_EQ(c.extAspectTarget, 100.0);
    EXPECT_EQ(c.downsampleMultiplier, 1);
    EXPECT_EQ(c.resolutionMultiplier, 32.0);
    EXPECT_EQ(c.displayBuffering, 1);

    Config high;
    high.refreshRateTarget = 2000;
    high.aspectTarget = 150;
    high.downsampleMultiplier = 99;
    // The casts build enum values below and above the named ones, which both have to fall back to
    // a named value.
    high.resolution = static_cast<Config::Resolution>(-4);
    high.hardwareResolve = static_cast<Config::HardwareResolve>(12);
    high.validate();
    EXPECT_EQ(high.refreshRateTarget, 1000);
    EXPECT_EQ(high.aspectTarget, 100.0);
    EXPECT_EQ(high.downsampleMultiplier, 32);
    EXPECT_EQ(high.resolution, Config::Resolution::Original);
    EXPECT_EQ(high.hardwareResolve, Config::HardwareResolve::Automatic);
}

TEST(UserConfiguration, IntegersBeyondThirtyTwoBitsAreTakenAtTheNearestBound) {
    // None of these fit in 32 bits. Plain conversion of 1e300 to int is undefined, and
    // 18446744073709551615 cut to its low 32 bits would read as -1, so the bound must be applied
    // before narrowing. No validate call follows, so the field ranges play no part here.
    const ReadResult r = readText(R"({"configuration": {"refreshRateTarget": 1e300, "downsampleMultiplier": -99999999999,
        "displayBuffering": 18446744073709551615}})");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.config.refreshRateTarget, INT32_MAX);
    EXPECT_EQ(r.config.downsampleMultiplier, INT32_MIN);
    EXPECT_EQ(r.config.displayBuffering, INT32_MAX);
}

TEST(UserConfiguration, WrittenRecordsReadBackAlikeInTheFileLayout) {
    Config changed;
    changed.graphicsAPI = Config::GraphicsAPI::Vulkan;
    changed.antialiasing = Config::Antialiasing::MSAA8X;
    changed.resolutionMultiplier = 3.5;
    changed.aspectTarget = 2.25;
    changed.refreshRate = Config::RefreshRate::Manual;
    changed.threePointFiltering = false;
    changed.developerMode = true;
    for (const Config& written : {Config(), changed}) {
        std::stringstream stream;
        ASSERT_TRUE(written.writeToStream(stream));
        // Copying the text out leaves the stream's read position at the start, so the read below
        // still sees the whole document.
        const std::string text = stream.str();
        EXPECT_EQ(text.rfind("{\n    \"configuration\": {\n        \"", 0), 0u) << text;
        EXPECT_EQ(text.back(), '\n');
        Config read;
        // Gives the receiving record a value of its own, so equality also shows that reading
        // overwrote it.
        read.refreshRateTarget = 1;
        ASSERT_TRUE(read.readFromStream(stream));
        EXPECT_EQ(read, written);
    }
    // A value outside its table is written as the table's first string.
    Config odd;
    // The writer must not use 9 as a table index unchecked, as that would run past the table's
    // end.
    odd.upscale2D = static_cast<Config::Upscale2D>(9);
    std::stringstream stream;
    ASSERT_TRUE(odd.writeToStream(stream));
    EXPECT_NE(stream.str().find(R"("upscale2D": "Original")"), std::string::npos);
}

TEST(UserConfiguration, SampleCountsAndGraphicsAPIs) {
    EXPECT_EQ(Config::sampleCountOf(Config::Antialiasing::None), 1);
    EXPECT_EQ(Config::sampleCountOf(Config::Antialiasing::MSAA2X), 2);
    EXPECT_EQ(Config::sampleCountOf(Config::Antialiasing::MSAA4X), 4);
    EXPECT_EQ(Config::sampleCountOf(Config::Antialiasing::MSAA8X), 8);
    // An unnamed value counts as one sample, the same as no antialiasing.
    EXPECT_EQ(Config::sampleCountOf(static_cast<Config::Antialiasing>(7)), 1);
    // Automatic is turned into a concrete choice, while the explicit choices below pass through
    // unchanged.
    EXPECT_EQ(Opal::resolveGraphicsAPI(Config::GraphicsAPI::Automatic), Config::GraphicsAPI::Vulkan);
    EXPECT_EQ(Opal::resolveGraphicsAPI(Config::GraphicsAPI::D3D12), Config::GraphicsAPI::D3D12);
    EXPECT_EQ(Opal::resolveGraphicsAPI(Config::GraphicsAPI::Vulkan), Config::GraphicsAPI::Vulkan);
    EXPECT_FALSE(Opal::isGraphicsAPISupported(Config::GraphicsAPI::Metal));
    EXPECT_TRUE(Opal::isGraphicsAPISupported(Config::GraphicsAPI::D3D12));
}

}  // namespace

/*
 * Takes the configuration file through each load result: created, read, damaged and not used.
 * Every test starts with paths below a folder that does not exist yet, so whatever appears there
 * was made by the call under test. Results are read into separate or deliberately altered
 * UserConfiguration objects, to tell loaded values from ones that were already there.
 */
#include "opal/app/configuration_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Opal::ConfigurationFileState;
using Opal::UserConfiguration;

// Reads in binary so that comparisons are byte for byte; a file that cannot be opened gives an
// empty string.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ConfigurationFile : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running in parallel apart, and the removal clears
        // what an aborted run with the same id left behind.
        root = fs::temp_directory_path() / ("opal_configuration_test_" + std::to_string(::getpid()));
        fs::remove_all(root);
        paths.set(root / "zento64");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
    Opal::UserPaths paths;
};

TEST_F(ConfigurationFile, CreatedWhenMissingThenReadAndValidated) {
    UserConfiguration config;
    config.refreshRateTarget = 144;
    EXPECT_EQ(Opal::loadConfigurationFile(paths, true, config), ConfigurationFileState::Created);
    ASSERT_TRUE(fs::exists(paths.configurationPath));
    // No temporary file may stay beside the finished one.
    EXPECT_FALSE(fs::exists(paths.configurationPath.string() + ".temp"));

    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // load. An excessive 2000 is limited to 1000 and the file still counts as read.
    std::ofstream(paths.configurationPath) << R"({"configuration": {"refreshRateTarget": 2000}})";
    UserConfiguration read;
    EXPECT_EQ(Opal::loadConfigurationFile(paths, true, read), ConfigurationFileState::Read);
    EXPECT_EQ(read.refreshRateTarget, 1000);

    EXPECT_TRUE(Opal::saveConfigurationFile(paths, true, config));
    UserConfiguration again;
    EXPECT_EQ(Opal::loadConfigurationFile(paths, true, again), ConfigurationFileState::Read);
    EXPECT_EQ(again, config);
}

TEST_F(ConfigurationFile, ADamagedFileIsReportedAndKeptAsItIs) {
    fs::create_directories(paths.userFolder);
    // The closing braces are missing, so parsing fails at the end of the text.
    const std::string damaged = "{\"configuration\": {\"resolutionMultiplier\": \"4\"";
    std::ofstream(paths.configurationPath, std::ios::binary) << damaged;
    UserConfiguration config;
    // Set beforehand to show that a damaged file resets the configuration to its defaults and does
    // not leave old values in place.
    config.developerMode = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Opal::loadConfigurationFile(paths, true, config), ConfigurationFileState::Damaged);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("JSON parsing error: "), std::string::npos);
    EXPECT_NE(err.find(paths.configurationPath.string() + " is damaged"), std::string::npos) << err;
    EXPECT_EQ(config, UserConfiguration());
    EXPECT_EQ(contents(paths.configurationPath), damaged);
}

TEST_F(ConfigurationFile, NothingIsReadOrWrittenWhenTheFileIsOff) {
    UserConfiguration config;
    config.antialiasing = UserConfiguration::Antialiasing::MSAA4X;
    EXPECT_EQ(Opal::loadConfigurationFile(paths, false, config), ConfigurationFileState::NotUsed);
    EXPECT_FALSE(Opal::saveConfigurationFile(paths, false, config));
    // Paths that were never set also mean no file, even with the flag on.
    Opal::UserPaths none;
    EXPECT_EQ(Opal::loadConfigurationFile(none, true, config), ConfigurationFileState::NotUsed);
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(config.antialiasing, UserConfiguration::Antialiasing::MSAA4X);

    // A file where the user folder belongs: saving fails with a message, the file is untouched.
    fs::create_directories(root);
    // A plain file in the folder's place blocks its creation even for a privileged user, whom
    // read-only permissions would not stop.
    std::ofstream(paths.userFolder) << "not a folder";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Opal::saveConfigurationFile(paths, true, config));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(contents(paths.userFolder), "not a folder");
}

}  // namespace

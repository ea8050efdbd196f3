#include "opal/application_services/configuration_file.hpp"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/durable_temporaries.hpp"

namespace {

namespace fs = std::filesystem;
using Opal::ConfigurationFileState;
using Opal::UserConfiguration;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// While it lives, the calling thread reads and searches only what the file modes let it: the
// superuser's rights past them (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH) leave the thread's effective
// set, which is the thread's own, and come back at the end.
class FileModesApply {
public:
    FileModesApply() {
        EXPECT_EQ(::syscall(SYS_capget, &header_, saved_), 0);
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        EXPECT_EQ(::syscall(SYS_capset, &header_, lowered), 0);
    }
    ~FileModesApply() { ::syscall(SYS_capset, &header_, saved_); }
    FileModesApply(const FileModesApply&) = delete;
    FileModesApply& operator=(const FileModesApply&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

class ConfigurationFile : public testing::Test {
protected:
    void SetUp() override {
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
    EXPECT_TRUE(test::temporaries_of(paths.configurationPath).empty());

    std::ofstream(paths.configurationPath) << R"({"configuration": {"refreshRateTarget": 2000}})";
    UserConfiguration read;
    EXPECT_EQ(Opal::loadConfigurationFile(paths, true, read), ConfigurationFileState::Read);
    EXPECT_EQ(read.refreshRateTarget, 1000);

    EXPECT_TRUE(Opal::saveConfigurationFile(paths, true, config));
    UserConfiguration again;
    EXPECT_EQ(Opal::loadConfigurationFile(paths, true, again), ConfigurationFileState::Read);
    EXPECT_EQ(again, config);
}

// A damaged file is set aside before anything can save over it: the next save writes a new file
// and a second damaged file does not replace the first one kept aside.
TEST_F(ConfigurationFile, ADamagedFileIsReportedAndSetAsideBeforeTheNextSave) {
    fs::create_directories(paths.userFolder);
    const std::string damaged[] = {"{\"configuration\": {\"resolutionMultiplier\": \"4\"", "[1, 2"};
    const fs::path aside[] = {paths.configurationPath.string() + ".damaged",
                              paths.configurationPath.string() + ".damaged-2"};
    for (int i = 0; i < 2; i++) {
        std::ofstream(paths.configurationPath, std::ios::binary) << damaged[i];
        UserConfiguration config;
        config.developerMode = true;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Opal::loadConfigurationFile(paths, true, config), ConfigurationFileState::Damaged);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("JSON parsing error: "), std::string::npos);
        EXPECT_NE(err.find(paths.configurationPath.string() + " is damaged; it was kept as " + aside[i].string()),
                  std::string::npos)
            << err;
        EXPECT_EQ(config, UserConfiguration());
        EXPECT_EQ(contents(aside[i]), damaged[i]);

        EXPECT_TRUE(Opal::saveConfigurationFile(paths, true, config));
        UserConfiguration read;
        EXPECT_EQ(Opal::loadConfigurationFile(paths, true, read), ConfigurationFileState::Read);
        EXPECT_EQ(contents(aside[i]), damaged[i]);
    }
    EXPECT_EQ(contents(aside[0]), damaged[0]);
}

// A file that cannot be read at all stays where it is, and set-up knows not to save over it.
TEST_F(ConfigurationFile, AnUnreadableFileIsKeptWhereItIs) {
    fs::create_directories(paths.userFolder);
    std::ofstream(paths.configurationPath, std::ios::binary) << "{}";
    fs::permissions(paths.configurationPath, fs::perms::none);
    UserConfiguration config;
    config.developerMode = true;
    testing::internal::CaptureStderr();
    {
        FileModesApply modes;  // the test command runs as the superuser
        EXPECT_EQ(Opal::loadConfigurationFile(paths, true, config), ConfigurationFileState::Kept);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
    EXPECT_EQ(config, UserConfiguration());
    fs::permissions(paths.configurationPath, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(contents(paths.configurationPath), "{}");
    EXPECT_FALSE(fs::exists(paths.configurationPath.string() + ".damaged"));
}

TEST_F(ConfigurationFile, NothingIsReadOrWrittenWhenTheFileIsOff) {
    UserConfiguration config;
    config.antialiasing = UserConfiguration::Antialiasing::MSAA4X;
    EXPECT_EQ(Opal::loadConfigurationFile(paths, false, config), ConfigurationFileState::NotUsed);
    EXPECT_FALSE(Opal::saveConfigurationFile(paths, false, config));
    Opal::UserPaths none;
    EXPECT_EQ(Opal::loadConfigurationFile(none, true, config), ConfigurationFileState::NotUsed);
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(config.antialiasing, UserConfiguration::Antialiasing::MSAA4X);

    // A file where the user folder belongs: saving fails with a message, the file is untouched.
    fs::create_directories(root);
    std::ofstream(paths.userFolder) << "not a folder";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Opal::saveConfigurationFile(paths, true, config));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(contents(paths.userFolder), "not a folder");
}

}  // namespace

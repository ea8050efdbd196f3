/*
 * Exercises text conversion, path building, directory creation, library loading and string
 * formatting against real files and environment variables. Tests that touch the disk share a
 * fixture that builds an empty directory before each test and deletes it afterwards. The remaining
 * tests need no files, though the last one changes a process-wide environment variable while it
 * runs.
 */
#include "opal/application_services/host_utilities.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(Utf8ToUtf16, ConvertsWellFormedTextAndRejectsEveryIllFormedSequence) {
    EXPECT_EQ(win32::utf8ToUtf16(""), u"");
    EXPECT_EQ(win32::utf8ToUtf16("Opal"), u"Opal");
    // Two bytes and three bytes each give one unit: C3 A9 is (3 << 6) | 0x29 = 0xE9.
    EXPECT_EQ(win32::utf8ToUtf16("\xc3\xa9\xe3\x81\x82"), u"\u00e9\u3042");
    // A code point above U+FFFF takes two UTF-16 units, here the surrogates D83D DE00.
    EXPECT_EQ(win32::utf8ToUtf16("\xf0\x9f\x98\x80"), u"\U0001F600");
    // In order: a lone continuation byte, a cut-off pair after valid text, overlong forms of a
    // slash in two and three bytes, an encoded surrogate, a value above U+10FFFF, a byte UTF-8
    // never uses, and a cut-off triple.
    for (const char* bad : {"\x80", "a\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                            "\xff", "\xe3\x81"}) {
        try {
            win32::utf8ToUtf16(bad);
            ADD_FAILURE() << "accepted an ill-formed sequence";
        } catch (const win32::Utf8ConversionException& error) {
            EXPECT_STREQ(error.what(), "Invalid UTF-8 sequence found in input string.");
            EXPECT_EQ(error.errorCode(), 1113u);
            EXPECT_EQ(error.conversionKind(), 0u);
        }
    }
}

class HostFolders : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("opal_app_test_" + std::to_string(::getpid()));
        // Clears leftovers if an earlier process had the same id; a missing path is no error here.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(HostFolders, UserPathsAndDirectoryCreation) {
    Opal::UserPaths paths;
    paths.set(root / "zento64");
    EXPECT_EQ(paths.configurationPath, root / "zento64" / "opal.json");
    EXPECT_EQ(paths.gamesPath, root / "zento64" / "games");
    EXPECT_EQ(paths.imguiIniPath, root / "zento64" / "opal-imgui.ini");
    EXPECT_EQ(paths.logPath, root / "zento64" / "opal.log");
    // An empty folder must empty the derived paths too, not leave bare file names relative to the
    // working directory.
    paths.set({});
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_TRUE(paths.configurationPath.empty());

    EXPECT_TRUE(Opal::createDirectories(root / "a" / "b"));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    EXPECT_TRUE(Opal::createDirectories(root / "a"));  // already there
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // calls below.
    std::ofstream(root / "file") << "user data";
    EXPECT_THROW(Opal::createDirectories(root / "file"), fs::filesystem_error);
    EXPECT_THROW(Opal::createDirectories(root / "file" / "sub"), fs::filesystem_error);
    std::ifstream kept(root / "file");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "user data");
}

TEST_F(HostFolders, ShaderCompilerLibrariesAreNeededOnlyForD3D12) {
    using API = Opal::UserConfiguration::GraphicsAPI;
    EXPECT_TRUE(Opal::loadDynamicLibraries(API::Vulkan));
    EXPECT_TRUE(Opal::loadDynamicLibraries(API::Automatic));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Opal::loadDynamicLibrariesFrom(root));
    const std::string err = testing::internal::GetCapturedStderr();
    // One message naming the full path of the first library; the second is not tried.
    EXPECT_NE(err.find((root / "dxil.dll").string()), std::string::npos) << err;
    EXPECT_EQ(err.find("dxcompiler.dll"), std::string::npos) << err;
}

TEST(HostUtilities, FormatStringKeepsTheWholeTextAndUserFolderFollowsTheHost) {
    EXPECT_EQ(Opal::formatString("Texture tile #%u: %s.", 3u, "loaded"), "Texture tile #3: loaded.");
    // Long enough to show truncation if the result went through a small fixed buffer.
    const std::string wide(5000, 'x');
    EXPECT_EQ(Opal::formatString("%s", wide.c_str()), wide);
    EXPECT_EQ(Opal::formatString("%s", ""), "");

    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(Opal::getUserFolder("zento64"), fs::path("/data/home/zento64"));
    ::unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        EXPECT_EQ(Opal::getUserFolder("zento64"), fs::path(home) / ".local" / "share" / "zento64");
    }
}

}  // namespace

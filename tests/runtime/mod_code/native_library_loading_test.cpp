/*
 * Loads real shared libraries through a mod record and checks the error code and detail text for
 * each way a load can be refused. The fixture copies the test libraries into a temporary folder
 * and gives the mod a path in that folder, which is where the libraries are found. The refusal
 * cases share one record, so exports gathered by an earlier case affect a later one.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/mods/mod_code_placement.hpp"
#include "recomp/mods/mod_manager.hpp"
#include "support/rom_files.hpp"

namespace {

using namespace recomp::mods;

#ifdef _WIN32
constexpr const char* kLibrary = ".dll";
#else
constexpr const char* kLibrary = ".so";
#endif

// A mod file in a folder beside copies of the test libraries: "full" and "again" (complete),
// "v2" (interface version 2), "bare" (no interface version).
class NativeLibraryLoading : public ::testing::Test {
protected:
    NativeLibraryLoading() {
        // "full" and "again" are the same binary under two names, so the second offers exports
        // that the first may already have supplied.
        for (auto [name, source] : {std::pair{"full", TEST_NATIVE_MOD}, std::pair{"again", TEST_NATIVE_MOD},
                                    std::pair{"v2", TEST_NATIVE_MOD_V2}, std::pair{"bare", TEST_NATIVE_MOD_BARE}}) {
            std::filesystem::copy_file(source, folder.path() / (std::string(name) + kLibrary));
        }
        // Just a path: no mod.nrm is created, and the libraries are found through its parent
        // folder.
        mod.manifest.mod_root_path = folder.path() / "mod.nrm";
    }
    // Members are destroyed in reverse order, so the record goes before the folder holding the
    // libraries it loaded.
    test::TempFolder folder;
    ModRecord mod;
};

TEST_F(NativeLibraryLoading, EachRefusalNamesTheLibraryOrExport) {
    struct Case {
        NativeLibraryManifest library;
        CodeLoadErrorCode code;
        std::string detail;
    };
    const std::string so = kLibrary;
    // The order of the last two cases matters. "full" takes add_one before it stops at "nope";
    // "again" then takes mod_func_0 and is refused at add_one, which the record already has.
    const Case cases[] = {
        {{"absent", {}}, CodeLoadErrorCode::FailedToLoadNativeLibrary, "absent" + so},
        {{"bare", {}}, CodeLoadErrorCode::NoSpecifiedApiVersion, "bare" + so},
        {{"v2", {}}, CodeLoadErrorCode::UnsupportedApiVersion, "v2" + so + ":2"},
        {{"full", {"add_one", "nope"}}, CodeLoadErrorCode::FailedToFindNativeExport, "full:nope"},
        {{"again", {"mod_func_0", "add_one"}}, CodeLoadErrorCode::DuplicateExport, "add_one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.name);
        std::string detail;
        EXPECT_EQ(mod.load_native_library(c.library, detail), c.code);
        EXPECT_EQ(detail, c.detail);
    }
    // Exports taken before a refusal stay findable, from either library.
    ModFunction found;
    // add_one came from "full" and mod_func_0 from "again", both of which ended in a refusal, so a
    // failed load does not roll back what it had gathered.
    EXPECT_TRUE(mod.find_export("add_one", found));
    EXPECT_TRUE(mod.find_export("mod_func_0", found));
    EXPECT_FALSE(mod.find_export("nope", found));
}

}  // namespace

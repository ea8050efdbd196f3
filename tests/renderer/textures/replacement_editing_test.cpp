/*
 * Checks saving a replacement database into a folder and pruning entries from one. The save tests
 * share a folder and three paths in it: the database, its backup and the new file that is written
 * first. They compare the files' contents after successful and failed saves, while the pruning
 * test works purely in memory.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "opal/textures/replacement_editing.hpp"
#include "pack_fixtures.hpp"

namespace {

using namespace pack_fixtures;
using Opal::ReplacementDatabase;

// Adds through addTexture, so the entry is also found by its hash.
ReplacementDatabase withEntry(const std::string& path, const std::string& hash) {
    ReplacementDatabase database;
    database.addTexture({path, {hash, ""}});
    return database;
}

// Doubles as a check that the file is valid JSON with at least one texture, since parse and at
// both throw otherwise.
std::string pathOfOnlyEntry(const std::filesystem::path& file) {
    ReplacementDatabase database;
    database.fromJson(nlohmann::json::parse(readFile(file)));
    return database.textures.at(0).path;
}

class SaveReplacementDatabaseTest : public ::testing::Test {
protected:
    // Has to stay the first member: the three paths below are initialised from it, and members are
    // initialised in the order they are declared.
    ScratchFolder scratch;
    std::filesystem::path database = scratch.path() / "opal.json";
    std::filesystem::path backup = scratch.path() / "opal.json.old";
    std::filesystem::path fresh = scratch.path() / "opal.json.new";
};

TEST_F(SaveReplacementDatabaseTest, SavingWithoutADatabaseCreatesItAndNoBackup) {
    ASSERT_TRUE(Opal::saveReplacementDatabaseToFolder(withEntry("first", "1"), scratch.path()));
    EXPECT_EQ(pathOfOnlyEntry(database), "first");
    EXPECT_FALSE(std::filesystem::exists(backup));
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// The old file is kept as bytes and never needs to parse, so even a broken database survives the
// first save. The second save replaces that backup, so only one generation is kept.
TEST_F(SaveReplacementDatabaseTest, SavingTwiceKeepsOnlyThePreviousDatabaseAsBackup) {
    writeFile(database, bytesOf("not json, but the user's"));
    ASSERT_TRUE(Opal::saveReplacementDatabaseToFolder(withEntry("first", "1"), scratch.path()));
    EXPECT_EQ(readFile(backup), bytesOf("not json, but the user's"));
    ASSERT_TRUE(Opal::saveReplacementDatabaseToFolder(withEntry("second", "1"), scratch.path()));
    EXPECT_EQ(pathOfOnlyEntry(database), "second");
    EXPECT_EQ(pathOfOnlyEntry(backup), "first");
}

TEST_F(SaveReplacementDatabaseTest, AFailedWriteLeavesTheDatabaseUntouched) {
    writeFile(database, bytesOf("{}"));
    writeFile(backup, bytesOf("older"));
    // A directory in the new file's place makes opening it fail before anything is written. It is
    // removed again so that the next save gets as far as writing.
    std::filesystem::create_directories(fresh);  // the new file cannot be opened
    EXPECT_FALSE(Opal::saveReplacementDatabaseToFolder(withEntry("lost", "1"), scratch.path()));
    std::filesystem::remove(fresh);

    ReplacementDatabase unwritable = withEntry("bad", "1");
    // This failure comes later, during the conversion to JSON, so the checks at the end also show
    // that no partly written new file is left behind.
    unwritable.extraFiles.push_back("\xff");  // cannot be written as JSON
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Opal::saveReplacementDatabaseToFolder(unwritable, scratch.path()));
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(readFile(database), bytesOf("{}"));
    EXPECT_EQ(readFile(backup), bytesOf("older"));
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// An entry stays if it has a path, even one whose file is missing, or if its hash was resolved.
// Only hash 2, with neither, goes.
TEST(PruneReplacementDatabaseTest, KeepsEntriesWithPathsOrResolvedFiles) {
    ReplacementDatabase database;
    database.addTexture({"missing/file", {"1", ""}});
    database.addTexture({"", {"2", ""}});
    database.addTexture({"", {"3", ""}});
    Opal::ReplacementResolvedMap resolved;
    resolved[3] = {0, 3, "found.png"};
    Opal::pruneReplacementDatabase(database, resolved);
    ASSERT_EQ(database.textures.size(), 2u);
    EXPECT_EQ(database.textures[0].path, "missing/file");
    // Entry 3 has moved from position 2 to position 1, so finding it proves that the hash index
    // was rebuilt after the removal.
    EXPECT_EQ(database.findTexture(3).hashes.opal, "3");
    EXPECT_EQ(database.findTexture(2).hashes.opal, "");
}

}  // namespace

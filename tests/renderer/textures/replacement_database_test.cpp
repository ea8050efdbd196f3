/*
 * Pins down how a texture replacement database is read from JSON, written back, searched by hash
 * and resolved against the files of a pack. Most tests build a database through read and then look
 * at its public fields or call one lookup. The ResolvePathsTest cases go a step further: they
 * create files in a scratch folder, run resolvePaths over it and check the resulting map and
 * preload set. Several rules differ between neighbouring operations, such as which entry wins when
 * two share a hash, so the expectations are best read together.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>

#include "opal/textures/file_system.hpp"
#include "opal/textures/replacement_database.hpp"
#include "pack_fixtures.hpp"

namespace {

using namespace pack_fixtures;
using Opal::ReplacementDatabase;
using Opal::ReplacementOperation;
using Opal::ReplacementShift;
using json = nlohmann::json;

// Reads into a fresh database, so values missing from the text show the reader's defaults. An
// error in the text or its types leaves here as a json::exception and fails the calling test.
ReplacementDatabase read(const char* text) {
    ReplacementDatabase database;
    database.fromJson(json::parse(text));
    return database;
}

// An absent configuration block and an empty one are different cases. Without the block the hash
// version is 5 and the shift Half; with a block that names neither version, the hash version is 1
// and the shift None. A configurationVersion of 3 brings back Half but does not change the hash
// version.
TEST(ReplacementDatabaseTest, ConfigurationDefaultsDependOnWhatTheFileHolds) {
    struct Case {
        const char* text;
        ReplacementShift shift;
        std::uint32_t hashVersion;
    } cases[] = {
        {R"({"configuration": {}})", ReplacementShift::None, 1},
        {R"({})", ReplacementShift::Half, 5},
        {R"({"configuration": {"configurationVersion": 2}})", ReplacementShift::None, 1},
        {R"({"configuration": {"configurationVersion": 3}})", ReplacementShift::Half, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReplacementDatabase database = read(c.text);
        EXPECT_EQ(database.configuration.defaultShift, c.shift);
        EXPECT_EQ(database.configuration.hashVersion, c.hashVersion);
        // The version in memory is 3 after a read, whatever the text said, so the older number
        // survives only in the default shift it selected.
        EXPECT_EQ(database.configuration.configurationVersion, 3u);
        EXPECT_EQ(database.configuration.defaultOperation, ReplacementOperation::Stream);
    }
}

// A missing operation and an unusable one are told apart: an entry without the key stays Auto,
// while an unknown word or a number becomes Preload. A filter without its key gets a concrete
// value instead, Stream or Half. The name opalv1 is accepted for opal, both as the automatic path
// and as a hash key.
TEST(ReplacementDatabaseTest, EnumerationsAndHashesReadWithTheirFallbacks) {
    ReplacementDatabase database = read(R"({
        "configuration": {"autoPath": "opalv1", "defaultOperation": "stall"},
        "textures": [
            {"path": "a", "operation": "sideways", "hashes": {"opalv1": "00000000000000aa"}},
            {"path": "b", "operation": 7, "shift": "none", "hashes": {"opal": "bb", "opalv1": "cc"}},
            {"hashes": {"rice": "r"}}
        ],
        "operationFilters": [{"wildcard": "tex\\*"}],
        "shiftFilters": [{}],
        "extraFiles": ["readme.txt"]
    })");
    EXPECT_EQ(database.configuration.autoPath, Opal::ReplacementAutoPath::Opal);
    EXPECT_EQ(database.configuration.defaultOperation, ReplacementOperation::Stall);
    ASSERT_EQ(database.textures.size(), 3u);
    EXPECT_EQ(database.textures[0].operation, ReplacementOperation::Preload);
    EXPECT_EQ(database.textures[0].hashes.opal, "00000000000000aa");
    EXPECT_EQ(database.textures[1].operation, ReplacementOperation::Preload);
    EXPECT_EQ(database.textures[1].shift, ReplacementShift::None);
    // When both keys are present, opal is taken over opalv1.
    EXPECT_EQ(database.textures[1].hashes.opal, "bb");
    EXPECT_EQ(database.textures[2].operation, ReplacementOperation::Auto);
    EXPECT_EQ(database.textures[2].path, "");
    // The JSON text holds one backslash, which the reader turns into a slash, so filters written
    // with either separator match the same paths.
    EXPECT_EQ(database.operationFilters[0].wildcard, "tex/*");
    EXPECT_EQ(database.operationFilters[0].operation, ReplacementOperation::Stream);
    EXPECT_EQ(database.shiftFilters[0].shift, ReplacementShift::Half);
    EXPECT_EQ(database.extraFiles, std::vector<std::string>{"readme.txt"});
    EXPECT_EQ(database.findTexture(0xbb).path, "b");
    // A hash that no entry has gives an entry with an empty path rather than an error.
    EXPECT_EQ(database.findTexture(0x1234).path, "");
}

// The documents are all well-formed JSON, so the exception comes from fromJson and not from the
// parser. A later reader change must finish checking before it replaces anything, since the entry
// read beforehand has to stay findable by its hash.
TEST(ReplacementDatabaseTest, WrongTypesFailTheWholeReadAndKeepTheDatabase) {
    const char* documents[] = {
        R"([])",
        R"({"textures": "none"})",
        R"({"textures": [5]})",
        R"({"textures": [{"path": 5}]})",
        R"({"configuration": "x"})",
        R"({"configuration": {"hashVersion": "5"}})",
        R"({"textures": [{"hashes": []}]})",
        R"({"extraFiles": [1]})",
        R"({"operationFilters": [{"wildcard": false}]})",
    };
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        ReplacementDatabase database = read(R"({"textures": [{"path": "kept", "hashes": {"opal": "1"}}]})");
        EXPECT_THROW(database.fromJson(json::parse(text)), json::exception);
        EXPECT_EQ(database.findTexture(1).path, "kept");
    }
}

// The two version numbers are unsigned 32-bit: a whole value in that range reads (a float that is
// whole too), anything else fails the read with the key named and the database kept.
TEST(ReplacementDatabaseTest, VersionNumbersMustBeWholeUnsigned32BitValues) {
    for (const char* key : {"configurationVersion", "hashVersion"}) {
        SCOPED_TRACE(key);
        for (const auto& [number, value] : {std::pair{"4", 4u}, {"4.0", 4u}, {"0", 0u}, {"4294967295", 4294967295u}}) {
            SCOPED_TRACE(number);
            const std::string text = std::string(R"({"configuration": {")") + key + "\": " + number + "}}";
            ReplacementDatabase database = read(text.c_str());
            // configurationVersion reads back as 3 in any case, so its value is checked through
            // the default shift: 4 gives Half and 0 gives None.
            if (std::string(key) == "hashVersion") EXPECT_EQ(database.configuration.hashVersion, value);
            else EXPECT_EQ(database.configuration.defaultShift, value >= 3 ? ReplacementShift::Half : ReplacementShift::None);
        }
        // The values cover each way to miss the range: negative, fractional, and whole but too
        // large. 4294967296 is one past the limit, -0.5 would become 0 if it were simply
        // truncated, and 1e300 fits no integer type, so the range has to be checked before any
        // conversion.
        for (const char* number : {"-9.2", "-2.5", "5e9", "2.5", "-1", "4294967296", "-0.5", "1e300"}) {
            SCOPED_TRACE(number);
            const std::string text = std::string(R"({"configuration": {")") + key + "\": " + number + "}}";
            ReplacementDatabase database = read(R"({"textures": [{"path": "kept", "hashes": {"opal": "1"}}]})");
            try {
                database.fromJson(json::parse(text));
                // Reached only when the read succeeds. The try block stands in for EXPECT_THROW
                // because the message is checked as well.
                ADD_FAILURE() << "read";
            } catch (const json::exception& error) {
                EXPECT_THAT(error.what(), ::testing::HasSubstr(std::string("\"configuration\".\"") + key + "\""));
                EXPECT_THAT(error.what(), ::testing::HasSubstr("whole number from 0 to 4294967295"));
            }
            EXPECT_EQ(database.findTexture(1).path, "kept");
        }
    }
}

// Leading spaces and a 0x prefix are skipped, and parsing stops at the first character that is not
// a hex digit, so 12zz gives 0x12. Text without digits gives 0. A value over 64 bits saturates,
// which makes 1ffffffffffffffff equal to sixteen f digits.
TEST(ReplacementDatabaseTest, HashesParseAsBase16WithTheirLimits) {
    struct Case {
        const char* text;
        std::uint64_t value;
    } cases[] = {{"00000000deadBEEF", 0xdeadbeef}, {"  0x1f", 0x1f}, {"12zz", 0x12}, {"", 0}, {"xyz", 0},
                 {"1ffffffffffffffff", UINT64_MAX}, {"ffffffffffffffff", UINT64_MAX}};
    for (const Case& c : cases) EXPECT_EQ(Opal::parseReplacementHash(c.text), c.value) << c.text;
    // Writing pads to sixteen lower-case digits, so parsing and writing a short hash changes its
    // text but not its value.
    EXPECT_EQ(Opal::hashToString(0xabc), "0000000000000abc");
}

// Saving normalises some values and keeps others: the configuration version of 1 is written as 3
// and the out-of-range operation 42 as preload, while hash version 4 and the hash text stay as
// they are.
TEST(ReplacementDatabaseTest, WritesSortedKeysAndOmitsAutoValues) {
    ReplacementDatabase database;
    database.configuration.hashVersion = 4;
    database.configuration.configurationVersion = 1;
    database.textures.push_back({"tex/a", {"00000000000000aa", ""}, ReplacementOperation::Auto, ReplacementShift::Auto});
    database.textures.push_back({"tex/b", {"bb", "rice"}, ReplacementOperation::Stall, ReplacementShift::None});
    database.shiftFilters.push_back({"*.png", ReplacementShift::None});
    database.operationFilters.push_back({"*", static_cast<ReplacementOperation>(42)});
    std::ostringstream stream;
    ASSERT_TRUE(Opal::saveReplacementDatabaseToStream(database, stream));
    std::string text = stream.str();
    EXPECT_EQ(text.back(), '\n');
    // Checked on the raw text because comparing parsed JSON objects ignores key order and
    // indentation.
    EXPECT_THAT(text, ::testing::HasSubstr("{\n    \"configuration\": {\n        \"autoPath\": \"opal\",\n"));
    json written = json::parse(text);
    // Comparing the whole object proves that the Auto operation and shift have no key at all,
    // while an empty rice hash is still written.
    EXPECT_EQ(written["textures"][0], json::parse(R"({"hashes": {"opal": "00000000000000aa", "rice": ""}, "path": "tex/a"})"));
    EXPECT_EQ(written["textures"][1]["operation"], "stall");
    EXPECT_EQ(written["operationFilters"][0]["operation"], "preload");
    EXPECT_EQ(written["configuration"]["configurationVersion"], 3);
    EXPECT_EQ(written["configuration"]["hashVersion"], 4);

    // Reading the result back shows that the written names are ones the reader accepts, and that
    // the hash index is rebuilt from them.
    ReplacementDatabase reread;
    reread.fromJson(written);
    EXPECT_EQ(reread.shiftFilters[0].shift, ReplacementShift::None);
    EXPECT_EQ(reread.textures[1].shift, ReplacementShift::None);
    EXPECT_EQ(reread.findTexture(0xbb).path, "tex/b");
}

TEST(ReplacementDatabaseTest, WritingInvalidTextReportsFailure) {
    ReplacementDatabase database;
    // These two bytes are not valid UTF-8, which the JSON library refuses to write. The save has
    // to turn that into a false result and a message instead of letting the exception out.
    database.extraFiles.push_back("\xff\xfe");
    std::ostringstream stream;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Opal::saveReplacementDatabaseToStream(database, stream));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), ::testing::HasSubstr("JSON writing error: "));
}

// A star matches any run of bytes, including none and including slashes, so *.png matches
// dir/a.png. A question mark takes exactly one byte, letter case counts, and the pattern must
// cover the path to its end: a*b does not match aXbYc.
TEST(ReplacementDatabaseTest, WildcardsMatchBytewise) {
    struct Case {
        const char* wildcard;
        const char* path;
        bool matches;
    } cases[] = {
        {"t?x/*", "tex/a.dds", true}, {"t?x/*", "tex", false}, {"t?x/*", "te/x/a.dds", false},
        {"", "", true}, {"", "a", false}, {"*", "", true}, {"**", "any/path.png", true},
        {"*.png", "a.PNG", false}, {"*.png", "dir/a.png", true}, {"a*b*c", "aXbYbZc", true},
        {"a*b", "aXbYc", false}, {"*\\*", "a*", false}, {"?", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Opal::matchWildcard(c.wildcard, c.path), c.matches) << c.wildcard << " / " << c.path;
    }
}

TEST(ReplacementDatabaseTest, TheLastMatchingFilterDecidesAutoValues) {
    ReplacementDatabase database = read(R"({
        "configuration": {"defaultOperation": "stall", "defaultShift": "none"},
        "operationFilters": [{"wildcard": "*", "operation": "stall"}, {"wildcard": "*.png", "operation": "stream"}],
        "shiftFilters": [{"wildcard": "*.dds", "shift": "auto"}]
    })");
    // Both operation filters match a.png and the later one decides; a.dds matches only the first.
    EXPECT_EQ(database.resolveOperation("a.png", ReplacementOperation::Auto), ReplacementOperation::Stream);
    EXPECT_EQ(database.resolveOperation("a.dds", ReplacementOperation::Auto), ReplacementOperation::Stall);
    // Filters and defaults apply to Auto alone, so an operation set on the entry passes through
    // unchanged.
    EXPECT_EQ(database.resolveOperation("a.png", ReplacementOperation::Preload), ReplacementOperation::Preload);
    // A matching filter ends the search even when its own value is auto. The result stays Auto and
    // does not fall back to the default shift of none, which a.png gets because no filter matches
    // it.
    EXPECT_EQ(database.resolveShift("a.dds", ReplacementShift::Auto), ReplacementShift::Auto);
    EXPECT_EQ(database.resolveShift("a.png", ReplacementShift::Auto), ReplacementShift::None);
}

TEST(ReplacementDatabaseTest, AddTextureOverwritesItsHashOrAppends) {
    ReplacementDatabase database = read(R"({"textures": [{"path": "a", "hashes": {"opal": "1"}},
                                                          {"path": "b", "hashes": {"opal": "1"}}]})");
    EXPECT_EQ(database.findTexture(1).path, "b");  // the index keeps the last of a hash
    // The index points at the last entry with hash 1, so that one, position 1, is overwritten and
    // the earlier duplicate at position 0 stays. A new hash is appended and its position returned.
    EXPECT_EQ(database.addTexture({"c", {"1", ""}}), 1u);
    EXPECT_EQ(database.textures[1].path, "c");
    EXPECT_EQ(database.addTexture({"d", {"2", ""}}), 2u);
    EXPECT_EQ(database.findTexture(2).path, "d");
}

// Only the png and dds extensions are removed, in either letter case, and lowering changes ASCII
// letters only, so the bytes of Ä stay intact.
TEST(ReplacementDatabaseTest, ImageNamesAndPaths) {
    EXPECT_EQ(Opal::stripImageExtension("Tex/Foo.PNG"), "Tex/Foo");
    EXPECT_EQ(Opal::stripImageExtension("a.dds"), "a");
    EXPECT_EQ(Opal::stripImageExtension("a.jpg"), "a.jpg");
    EXPECT_EQ(Opal::toLowerString("AbC-Ä"), "abc-Ä");
    struct Case {
        // Two dots count only as a whole path component: a..b/c is accepted, but tex/.. is refused
        // even though it would end at the pack's own root. Empty paths, absolute paths and drive
        // letters are refused too.
        const char* path;
        bool inside;
    } cases[] = {{"tex/a", true}, {"./a", true}, {"a..b/c", true}, {"/etc/passwd", false}, {"../a", false},
                 {"tex/../../a", false}, {"C:/Windows/a", false}, {"", false}, {"tex/..", false}};
    for (const Case& c : cases) EXPECT_EQ(Opal::isPackRelativePath(c.path), c.inside) << c.path;
}

// Every test gets a new fixture, and with it an empty folder and an empty preload set.
class ResolvePathsTest : public ::testing::Test {
protected:
    // The database and the map are new for each call, while preloads is a member, so a test can
    // inspect it afterwards. Files have to be created with touch before this runs.
    Opal::ReplacementResolvedMap resolve(const char* text, std::uint32_t packIndex = 0) {
        ReplacementDatabase database = read(text);
        Opal::FileSystemDirectory folder(scratch.path());
        Opal::ReplacementResolvedMap resolved;
        database.resolvePaths(folder, packIndex, resolved, preloads);
        return resolved;
    }
    void touch(const std::string& path) { writeFile(scratch.path() / path, bytesOf("x")); }
    ScratchFolder scratch;
    Opal::ReplacementPreloadSet preloads;
};

// An entry's separators and image extension are normalised before the lookup, so Tex\Foo.PNG finds
// Tex/Foo.dds although a png lies beside it. Unlike findTexture, where the last entry of a hash
// wins, resolving keeps the first: hash 2 goes to Bar and not to the later Foo.
TEST_F(ResolvePathsTest, PathsPreferDdsAndTheFirstEntryOfAHashWins) {
    touch("Tex/Foo.dds");
    touch("Tex/Foo.png");
    touch("Tex/Bar.png");
    touch("Tex/Baz.jpg");
    auto resolved = resolve(R"({
        "operationFilters": [{"wildcard": "*Bar.png", "operation": "preload"}],
        "textures": [
            {"path": "Tex\\Foo.PNG", "hashes": {"opal": "1"}},
            {"path": "Tex/Bar", "hashes": {"opal": "2"}, "shift": "none"},
            {"path": "Tex/Foo", "hashes": {"opal": "2"}},
            {"path": "Tex/Baz", "hashes": {"opal": "3"}}
        ]})", 4);
    // Hash 3 is left out because its only file is a jpg, which the lookup does not consider.
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved.at(1).relativePath, "Tex/Foo.dds");
    EXPECT_EQ(resolved.at(1).resolvedOperation, ReplacementOperation::Stream);
    EXPECT_EQ(resolved.at(1).resolvedShift, ReplacementShift::Half);
    EXPECT_EQ(resolved.at(2).relativePath, "Tex/Bar.png");
    EXPECT_EQ(resolved.at(2).packIndex, 4u);
    // The filter names Bar.png while the entry says only Tex/Bar, so filters are matched against
    // the file that was found, extension included.
    EXPECT_EQ(resolved.at(2).resolvedOperation, ReplacementOperation::Preload);
    EXPECT_EQ(resolved.at(2).resolvedShift, ReplacementShift::None);
    EXPECT_EQ(preloads, Opal::ReplacementPreloadSet{"Tex/Bar.png"});
}

// Entries without a path are matched to files by name, in any subfolder. An opal name runs up to
// the first dot and ignores letter case, so AB.Extra.DDS serves hash ab; the result keeps the
// file's own spelling. A file without an image extension is not found.
TEST_F(ResolvePathsTest, AutomaticPathsFindImagesByName) {
    touch("deep/folder/00000000000000AB.Extra.DDS");
    touch("other/Game#1234abcd#0#2_all.png");
    touch("other/nodot");
    auto opal = resolve(R"({"textures": [{"hashes": {"opal": "00000000000000ab"}}, {"hashes": {"opal": "nodot"}}]})");
    ASSERT_EQ(opal.size(), 1u);
    EXPECT_EQ(opal.at(0xab).relativePath, "deep/folder/00000000000000AB.Extra.DDS");

    // A rice hash is matched inside a longer name, between the leading Game# and the trailing
    // _all, and here letter case counts: the second entry differs from the first only in capitals
    // and stays unresolved.
    auto rice = resolve(R"({"configuration": {"autoPath": "rice"}, "textures": [
        {"hashes": {"opal": "5", "rice": "1234abcd#0#2"}}, {"hashes": {"opal": "6", "rice": "1234ABCD#0#2"}}]})");
    ASSERT_EQ(rice.size(), 1u);
    EXPECT_EQ(rice.at(5).relativePath, "other/Game#1234abcd#0#2_all.png");
}

// Entries naming a place outside their pack are refused before the file system sees them.
TEST_F(ResolvePathsTest, PathsLeavingThePackAreRefused) {
    // Both scratch folders lie directly in the temporary directory, so the relative path built
    // below really leads to an existing image. The empty result therefore comes from the refusal
    // and not from a missing file.
    ScratchFolder outside;
    writeFile(outside.path() / "secret.png", bytesOf("x"));
    std::string escape = "../" + outside.path().filename().string() + "/secret";
    std::string text = R"({"textures": [{"path": ")" + escape + R"(", "hashes": {"opal": "1"}},
                                          {"path": ")" + (outside.path() / "secret").string() + R"(", "hashes": {"opal": "2"}}]})";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(resolve(text.c_str()).empty());
    EXPECT_THAT(testing::internal::GetCapturedStderr(), ::testing::HasSubstr("leaves its pack"));
}

}  // namespace

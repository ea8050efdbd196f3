/*
 * Runs Opal::ReplacementPacks on real folders and zip archives in a scratch directory, with a
 * recording double standing in for the texture cache. The fixture hands one FakeTextureCache both
 * to the streamer, as its sink, and to the packs, so low-mip uploads, drops, re-evaluations and
 * streamed images all end up in one object. A test writes its packs, loads them, then compares
 * lookups, byte counts and error output with what the double recorded. The editing tests start
 * from a single folder that is already loaded and editable, and also check what is written back to
 * disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "opal/textures/replacement_packs.hpp"
#include "opal/textures/replacement_streaming.hpp"
#include "pack_fixtures.hpp"

namespace {

using namespace pack_fixtures;
using Opal::ReplacementOperation;
using Opal::ReplacementShift;
using ::testing::HasSubstr;

// The texture cache's side, recorded: low-mip uploads, streamed images, re-evaluations.
class FakeTextureCache final : public Opal::ReplacementTextureCache, public Opal::ReplacementStreamSink {
public:
    // Returns the sum of the record sizes, which the tests expect back from inUseBytes() and
    // totalBytes(): one 4x4 RGBA mip gives 64. The list is touched without the mutex, so this must
    // not run at the same time as a test reads lowMips.
    std::uint64_t uploadLowMipTextures(std::vector<Opal::LowMipUpload> uploads) override {
        std::uint64_t bytes = 0;
        for (auto& upload : uploads) {
            bytes += upload.record.memorySize;
            lowMips.push_back(std::move(upload));
        }
        return bytes;
    }
    // Empties the mips and the set of loaded images but keeps reevaluations, added and preloaded,
    // so a test can still read that history after a drop.
    void dropReplacementTextures() override {
        drops++;
        lowMips.clear();
        // Only loaded needs the lock here, because streamed() inserts into it from the stream
        // threads.
        std::lock_guard lock(mutex);
        loaded.clear();
    }
    // Stores how many images were loaded at the moment of the call. That lets a test prove that a
    // preload arrived before the re-evaluation and not merely at some time during the load.
    void reevaluateReplacements(bool clearPending, std::optional<std::uint64_t> onlyHash) override {
        std::lock_guard lock(mutex);
        reevaluations.push_back({clearPending, onlyHash, loaded.size()});
    }
    // Keyed by pack index and path together, because two packs may hold different images under the
    // same relative path.
    bool hasLoadedImage(std::uint32_t pack, const std::string& path) override {
        std::lock_guard lock(mutex);
        return loaded.count({pack, path}) != 0;
    }
    // Keeps only whether an image came along. Without one, the caller relies on an image that
    // hasLoadedImage() has already reported for this pack and path.
    void replacementAdded(const Opal::ReplacementResolvedPath& record, std::optional<Opal::ReplacementImage> image) override {
        added.push_back({record, image.has_value()});
        std::lock_guard lock(mutex);
        loaded.insert({record.packIndex, record.relativePath});
    }
    // Runs on the stream threads, hence the lock. Adding the bool counts preloads only, while
    // every result enters the loaded set.
    void streamed(Opal::ReplacementStreamResult result) override {
        std::lock_guard lock(mutex);
        loaded.insert({result.packIndex, result.relativePath});
        preloaded += result.preload;
    }

    struct Reevaluation {
        bool clearPending;
        std::optional<std::uint64_t> onlyHash;
        std::size_t loadedImages;
    };
    // Guards loaded, reevaluations and preloaded. The vectors lowMips and added and the counter
    // drops are changed outside it.
    std::mutex mutex;
    std::vector<Opal::LowMipUpload> lowMips;
    std::set<std::pair<std::uint32_t, std::string>> loaded;
    std::vector<Reevaluation> reevaluations;
    std::vector<std::pair<Opal::ReplacementResolvedPath, bool>> added;
    int drops = 0;
    int preloaded = 0;
};

class ReplacementPacksTest : public ::testing::Test {
protected:
    // Writes only what it is given: an empty database text leaves opal.json out, and empty low
    // mips leave the cache file out. This is how tests build packs that consist of low mips alone
    // or of a bare folder.
    std::filesystem::path pack(const std::string& name, const std::string& database, const Bytes& lowMips = {}) {
        std::filesystem::path folder = scratch.path() / name;
        std::filesystem::create_directories(folder);
        if (!database.empty()) writeFile(folder / "opal.json", bytesOf(database));
        if (!lowMips.empty()) writeFile(folder / "opal-low-mip-cache.bin", lowMips);
        return folder;
    }
    void image(const std::filesystem::path& folder, const std::string& path) { writeFile(folder / path, makePng(4, 4)); }

    // Members are destroyed in reverse order, so packs goes before the streamer it refers to, and
    // the streamer before the cache it delivers to. Reordering these four lines would break that,
    // and also the initializers, which use earlier members.
    ScratchFolder scratch;
    FakeTextureCache cache;
    Opal::ReplacementStreamer streamer{2, cache};
    Opal::ReplacementPacks packs{cache, streamer};
};

// An empty list is a successful load, not a no-op: existing replacements are still dropped once,
// and one re-evaluation with clearPending set follows.
TEST_F(ReplacementPacksTest, AnEmptyListClearsAndLoadsNothing) {
    EXPECT_TRUE(packs.loadReplacements({}));
    EXPECT_FALSE(packs.editable());
    EXPECT_EQ(packs.packCount(), 0u);
    EXPECT_EQ(cache.drops, 1);
    ASSERT_EQ(cache.reevaluations.size(), 1u);
    EXPECT_TRUE(cache.reevaluations[0].clearPending);
}

// Hash 1 is in both packs and resolves to index 1, the later one. Hash 2 is only in the first pack
// and still resolves there, so precedence works per hash and not per pack. An unknown hash gives a
// null pointer.
TEST_F(ReplacementPacksTest, ALaterPackTakesPrecedenceAndTwoFoldersAreNotEditable) {
    auto first = pack("first", R"({"textures": [{"path": "a", "hashes": {"opal": "1"}}, {"path": "b", "hashes": {"opal": "2"}}]})");
    auto second = pack("second", R"({"configuration": {"hashVersion": 4}, "textures": [{"path": "a", "hashes": {"opal": "1"}}]})");
    image(first, "a.png");
    image(first, "b.png");
    image(second, "a.png");
    ASSERT_TRUE(packs.loadReplacements({{first, ""}, {second, ""}}));
    EXPECT_FALSE(packs.editable());
    EXPECT_EQ(packs.findReplacement(1)->packIndex, 1u);
    EXPECT_EQ(packs.findReplacement(2)->packIndex, 0u);
    EXPECT_EQ(packs.findReplacement(3), nullptr);
    // The first pack has no configuration and counts as version 5. The list comes back in
    // ascending order, although that pack was loaded before the one with version 4.
    EXPECT_EQ(packs.hashVersions(), (std::vector<std::uint32_t>{4, 5}));
    // The file a.png exists in both folders, so the refusal comes from the packs not being
    // editable and not from a missing file.
    EXPECT_FALSE(packs.addReplacement(9, "a.png", ReplacementShift::None));
    EXPECT_FALSE(packs.saveReplacementDatabase());
}

// Separates a path that exists but does not open as an archive from a path whose type cannot be
// determined at all. Each has its own message, compared as the complete stderr output.
TEST_F(ReplacementPacksTest, SourcesThatCannotOpenFailWithOneMessage) {
    writeFile(scratch.path() / "broken.zip", bytesOf("not a zip"));
    struct Case {
        std::filesystem::path path;
        const char* message;
    } cases[] = {{scratch.path() / "broken.zip", "Failed to load file system as a pack for replacements.\n"},
                 {scratch.path() / "missing", "Failed to identify what type of filesystem the path is.\n"}};
    for (const Case& c : cases) {
        // Capturing starts anew for each case, so the output of one load cannot leak into the
        // comparison of the next.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(packs.loadReplacementDirectory({c.path, ""}));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        // The source that failed stays listed. The count is 1 in the second round too, because
        // each load replaces the previous list instead of adding to it.
        EXPECT_EQ(packs.sources().size(), 1u);
        EXPECT_EQ(packs.totalBytes(), 0u);
    }
}

// The archive holds two databases and mixes slashes with backslashes and stored, deflate and zstd
// entries. The lookups succeed only if names are normalized, all three methods are unpacked and
// the base path selects the right database.
TEST_F(ReplacementPacksTest, ZipPacksLoadFromTheirBasePathWithEveryEntryKind) {
    Bytes png = makePng(4, 4);
    writeFile(scratch.path() / "packs.zip",
              makeZip({{"other/opal.json", bytesOf("{}")},
                       {"mine\\opal.json", bytesOf(R"({"textures": [{"path": "tex/a", "hashes": {"opal": "1"}, "operation": "preload"},
                                                                     {"path": "tex/b", "hashes": {"opal": "2"}},
                                                                     {"hashes": {"opal": "0000000000000003"}}]})"), zipDeflate},
                       {"mine/tex/a.png", png, zipZstd},
                       {"mine\\tex\\b.png", png, zipDeflate},
                       {"mine/auto/0000000000000003.png", png, zipStored}}));
    ASSERT_TRUE(packs.loadReplacementDirectory({scratch.path() / "packs.zip", "mine"}));
    EXPECT_FALSE(packs.editable());
    // Results are relative to the base path, with the extension filled in from the file that was
    // found: the entry tex/a becomes tex/a.png.
    EXPECT_EQ(packs.findReplacement(1)->relativePath, "tex/a.png");
    EXPECT_EQ(packs.findReplacement(2)->relativePath, "tex/b.png");
    // This entry names no path, so it is matched through a file named after its hash, here in a
    // subfolder.
    EXPECT_EQ(packs.findReplacement(3)->relativePath, "auto/0000000000000003.png");
    // The preload streamed in before the textures were checked again.
    EXPECT_EQ(cache.preloaded, 1);
    // One image and not three: only tex/a is marked preload, while the other two wait until a
    // texture needs them.
    EXPECT_EQ(cache.reevaluations.back().loadedImages, 1u);
    EXPECT_THAT(packs.requestedPaths(0), ::testing::UnorderedElementsAre("tex/a.png"));
}

// Covers three ways a database is refused: a version above the supported 5, a wrong JSON type, and
// a version that is neither whole nor positive. In each case the pack stays in the list, but its
// entry for hash 1 must not be found.
TEST_F(ReplacementPacksTest, DatabasesThatCannotBeUsedLeaveTheirPackWithoutReplacements) {
    Bytes lowMips;
    appendLowMip(lowMips, rgbaLowMip("a.png", 4, 4, 1));
    auto newer = pack("newer", R"({"configuration": {"hashVersion": 6}, "textures": [{"path": "a", "hashes": {"opal": "1"}}]})", lowMips);
    auto invalid = pack("invalid", R"({"textures": 5})");
    auto fraction = pack("fraction", R"({"configuration": {"hashVersion": -9.2}, "textures": [{"path": "a", "hashes": {"opal": "1"}}]})");
    image(newer, "a.png");
    image(invalid, "a.png");
    image(fraction, "a.png");
    testing::internal::CaptureStderr();
    // Loading still succeeds as a whole. The order here fixes the indices used below: invalid is
    // 0, newer is 1 and fraction is 2.
    ASSERT_TRUE(packs.loadReplacements({{invalid, ""}, {newer, ""}, {fraction, ""}}));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_THAT(messages, HasSubstr("JSON parsing error: "));
    EXPECT_THAT(messages, HasSubstr("(opal.json of the pack " + invalid.string() + ")\n"));
    // A version that is no whole unsigned 32-bit value refuses the pack's database, named with its key.
    EXPECT_THAT(messages, HasSubstr("\"configuration\".\"hashVersion\" must be a whole number from 0 to 4294967295, not "
                                    "-9.2 (opal.json of the pack " + fraction.string() + ")\n"));
    EXPECT_EQ(packs.findReplacement(1), nullptr);
    // Version 0 is what a pack reports when its database was not accepted.
    EXPECT_EQ(packs.packHashVersion(0), 0u);
    EXPECT_EQ(packs.packHashVersion(1), 0u);
    EXPECT_EQ(packs.packHashVersion(2), 0u);
    // Refusing the database of the newer pack does not cost it its low mips: the single 4x4 RGBA
    // mip is uploaded and counts 4 * 4 * 4 = 64 bytes.
    ASSERT_EQ(cache.lowMips.size(), 1u);
    EXPECT_EQ(packs.inUseBytes(), 64u);
}

// Even a database that is too new leaves a single folder editable. Editing then starts from an
// empty database at version 5, so saving has to put the old file aside first, or its content would
// be lost.
TEST_F(ReplacementPacksTest, ASingleFolderWithANewerDatabaseIsEditableAndKeepsTheFileAsBackup) {
    const std::string newerText = R"({"configuration": {"hashVersion": 6}})";
    auto folder = pack("newer", newerText);
    ASSERT_TRUE(packs.loadReplacementDirectory({folder, ""}));
    EXPECT_TRUE(packs.editable());
    EXPECT_TRUE(packs.database().textures.empty());
    EXPECT_EQ(packs.database().configuration.hashVersion, 5u);
    ASSERT_TRUE(packs.saveReplacementDatabase());
    // Compared byte for byte with the original text, so the backup must be the untouched file and
    // not a rewritten form of it.
    EXPECT_EQ(readFile(folder / "opal.json.old"), bytesOf(newerText));
}

// Three packs carry low mips only. The outer two share one path, to test precedence, and the
// middle one is damaged, to show that it is skipped without stopping the packs around it.
TEST_F(ReplacementPacksTest, LowMipCachesOfLaterPacksWinAndABadFileKeepsNothing) {
    Bytes earlier, later, bad;
    appendLowMip(earlier, rgbaLowMip("shared.dds", 4, 4, 1));
    appendLowMip(earlier, rgbaLowMip("only-early.dds", 2, 2, 1));
    appendLowMip(later, rgbaLowMip("shared.dds", 8, 8, 1));
    // The damaged file begins with a valid record on purpose. That bad-first.dds is missing from
    // the uploads shows that a file is taken whole or not at all.
    appendLowMip(bad, rgbaLowMip("bad-first.dds", 2, 2, 1));
    auto broken = rgbaLowMip("bad-second.dds", 2, 2, 1);
    broken.magic = 0;
    appendLowMip(bad, broken);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(packs.loadReplacements({{pack("a", "", earlier), ""}, {pack("b", "", bad), ""}, {pack("c", "", later), ""}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to load low mip cache.\n");
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> uploaded;
    // Maps each path to its pack index and width, so that the winner of shared.dds shows as pack 2
    // with width 8 instead of pack 0 with width 4.
    for (const auto& upload : cache.lowMips) uploaded[upload.record.path] = {upload.packIndex, upload.record.width};
    EXPECT_EQ(uploaded, (std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>{
                            {"shared.dds", {2, 8}}, {"only-early.dds", {0, 2}}}));
    // 256 bytes for the 8x8 mip plus 16 for the 2x2 one make 272. The 4x4 version of shared.dds
    // that lost would add 64 if it were uploaded as well.
    EXPECT_EQ(packs.totalBytes(), 8u * 8 * 4 + 2 * 2 * 4);

    // Clearing must bring both byte counters back to zero and empty the source list, in addition
    // to dropping the uploaded mips.
    packs.clearReplacements();
    EXPECT_EQ(packs.inUseBytes(), 0u);
    EXPECT_EQ(packs.totalBytes(), 0u);
    EXPECT_TRUE(packs.sources().empty());
    EXPECT_TRUE(cache.lowMips.empty());
}

TEST_F(ReplacementPacksTest, APackOfSeveralHundredTexturesLoadsAndPreloads) {
    // Created without a database, because the text is built in the loop below and written once all
    // images exist.
    auto folder = pack("big", "");
    std::string database = R"({"operationFilters": [{"wildcard": "pre/*", "operation": "preload"}], "textures": [)";
    // Multiples of three go under pre/, which the operation filter turns into preloads. For i from
    // 0 to 299 these are 100 images, the number expected below.
    for (int i = 0; i < 300; i++) {
        std::string path = (i % 3 == 0 ? "pre/" : "tex/") + std::to_string(i);
        image(folder, path + ".png");
        // Every entry but the first is preceded by a comma. The explicit std::string makes the
        // first plus a string concatenation, since two character pointers cannot be added.
        database += (i ? "," : "") + std::string(R"({"path": ")") + path + R"(", "hashes": {"opal": ")" +
                    Opal::hashToString(1000 + i) + R"("}})";
    }
    writeFile(folder / "opal.json", bytesOf(database + "]}"));
    ASSERT_TRUE(packs.loadReplacementDirectory({folder, ""}));
    EXPECT_EQ(packs.resolvedMap(0).size(), 300u);
    EXPECT_EQ(cache.preloaded, 100);
    // Hash 1003 is i = 3, stored as pre/3 and caught by the filter. Hash 1004 is i = 4, stored as
    // tex/4, which no filter matches, so it gets the default operation.
    EXPECT_EQ(packs.findReplacement(1003)->resolvedOperation, ReplacementOperation::Preload);
    EXPECT_EQ(packs.findReplacement(1004)->resolvedOperation, ReplacementOperation::Stream);
}

// Loads one editable folder with three kinds of entry: hash 1 with a path, hash 2 found through a
// file named after it, and hash 5 with neither path nor file. No entry uses new.dds, which is
// there for the tests to add.
class ReplacementEditingTest : public ReplacementPacksTest {
protected:
    void SetUp() override {
        folder = pack("edit", R"({"operationFilters": [{"wildcard": "*.dds", "operation": "stall"}],
            "textures": [{"path": "old", "hashes": {"opal": "0000000000000001"}},
                         {"hashes": {"opal": "0000000000000002"}},
                         {"hashes": {"opal": "0000000000000005"}}]})");
        image(folder, "old.png");
        image(folder, "0000000000000002.png");
        Bdds = makeDds({4, 4, 1});
        writeFile(folder / "new.dds", Bdds);
        // ASSERT in SetUp keeps the test body from running on a folder that did not load or is not
        // editable.
        ASSERT_TRUE(packs.loadReplacementDirectory({folder, ""}));
        ASSERT_TRUE(packs.editable());
    }
    std::filesystem::path folder;
    Bytes Bdds;
};

TEST_F(ReplacementEditingTest, AddingOverwritesAnEntryOrAppendsOneWithoutExtension) {
    // Hash 1 already has an entry, so that entry is rewritten in place and the count stays 3. Hash
    // 9 below has none and is appended at index 3. Both store the path as new, without the
    // extension.
    ASSERT_TRUE(packs.addReplacement(1, "new.dds", ReplacementShift::None));
    EXPECT_EQ(packs.database().textures.size(), 3u);
    EXPECT_EQ(packs.database().textures[0].path, "new");
    ASSERT_TRUE(packs.addReplacement(9, "new.dds", ReplacementShift::Auto));
    ASSERT_EQ(packs.database().textures.size(), 4u);
    EXPECT_EQ(packs.database().textures[3].path, "new");
    EXPECT_EQ(packs.database().textures[3].operation, ReplacementOperation::Auto);
    EXPECT_EQ(packs.database().textures[3].hashes.opal, "0000000000000009");
    ASSERT_EQ(cache.added.size(), 2u);
    EXPECT_TRUE(cache.added[0].second);   // decoded
    EXPECT_FALSE(cache.added[1].second);  // loaded already for hash 1: reused
    // The filter *.dds is tested against the path without extension: the default decides...
    EXPECT_EQ(packs.findReplacement(9)->resolvedOperation, ReplacementOperation::Stream);
    EXPECT_EQ(packs.findReplacement(9)->relativePath, "new.dds");
    // ...while a new default re-resolves the record against the path with extension.
    packs.setDefaultOperation(ReplacementOperation::Preload);
    EXPECT_EQ(packs.findReplacement(9)->resolvedOperation, ReplacementOperation::Stall);
    // Hash 2 resolves to a .png file, which the *.dds filter does not match, so it follows the new
    // default.
    EXPECT_EQ(packs.findReplacement(2)->resolvedOperation, ReplacementOperation::Preload);

    EXPECT_FALSE(packs.addReplacement(10, "missing.png", ReplacementShift::None));
    // The path leads to an existing image, but by way of the parent folder, and is refused all the
    // same.
    EXPECT_FALSE(packs.addReplacement(10, "../edit/old.png", ReplacementShift::None));
    writeFile(folder / "bad.png", bytesOf("no image"));
    testing::internal::CaptureStderr();
    // This file exists but does not decode. The size check after it shows that none of the three
    // refusals left a partial entry behind.
    EXPECT_FALSE(packs.addReplacement(10, "bad.png", ReplacementShift::None));
    // Ends the capture and discards the text, because only the return value matters here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(packs.database().textures.size(), 4u);
}

TEST_F(ReplacementEditingTest, OperationsOfEntriesAndPruning) {
    packs.setReplacementOperation(2, ReplacementOperation::Stall);  // found by its automatic path
    EXPECT_EQ(packs.database().findTexture(2).operation, ReplacementOperation::Stall);
    EXPECT_EQ(packs.findReplacement(2)->resolvedOperation, ReplacementOperation::Stall);
    // Changing one entry re-evaluates only that hash, instead of every cached texture.
    EXPECT_EQ(cache.reevaluations.back().onlyHash, std::optional<std::uint64_t>(2));
    std::size_t before = cache.reevaluations.size();
    packs.setReplacementShift(77, ReplacementShift::None);  // no entry: nothing changes
    EXPECT_EQ(cache.reevaluations.size(), before);

    packs.pruneDatabase();  // drops the entry of hash 5, which has no path and no file
    // Hash 2 has no path either, but its file exists, so it survives pruning together with hash 1.
    ASSERT_EQ(packs.database().textures.size(), 2u);
    EXPECT_EQ(packs.database().findTexture(5).hashes.opal, "");
    ASSERT_TRUE(packs.saveReplacementDatabase());
    // Reads the file back from disk, so that the check covers what was written and not just the
    // state in memory. Hash 2 is still second and keeps its stall operation.
    Opal::ReplacementDatabase saved;
    saved.fromJson(nlohmann::json::parse(readFile(folder / "opal.json")));
    EXPECT_EQ(saved.textures.size(), 2u);
    EXPECT_EQ(saved.textures[1].operation, ReplacementOperation::Stall);
}

}  // namespace

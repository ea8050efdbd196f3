// Writes the seed inputs of the texture-pack fuzz targets from the fixtures of these tests, when
// ZENTO_FUZZ_SEED_FOLDER names the fuzz folder's corpus folder; otherwise checks that the seeds
// the fixtures make are accepted by their readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "opal/textures/low_mip_cache.hpp"
#include "opal/textures/replacement_database.hpp"
#include "opal/textures/replacement_image.hpp"
#include "pack_fixtures.hpp"

namespace {

using namespace pack_fixtures;

struct Seed {
    // Names the reader to try and, when seeds are written, their subfolder, so two targets can
    // each hold a pack.zip.
    const char* target;
    const char* name;
    Bytes bytes;
};

std::vector<Seed> seeds() {
    Bytes zipPack = makeZip({{"pack/a.dds", patternBytes(600), zipDeflate},
                             {"pack\\b.png", patternBytes(300), zipZstd},
                             {"c.txt", bytesOf("stored"), zipStored}});
    Bytes lowMips;
    appendLowMip(lowMips, rgbaLowMip("a.dds", 8, 4, 2));
    // Format 71 is BC1, 8 bytes per 4 x 4 block: the 8 x 8 level has two rows of 16 bytes (32),
    // the 4 x 4 level a single block of 8.
    appendLowMip(lowMips, {"b.dds", 8, 8, 71, {32, 8}, {16, 8}});
    DdsFixture bc1{12, 8, 3, "DXT1"};
    bc1.bitsPerBlock = 64;
    bc1.blockSize = 4;
    const char* database = R"({"configuration": {"autoPath": "rice", "hashVersion": 5},
        "textures": [{"path": "a", "hashes": {"opal": "0000000000000001"}, "operation": "preload"},
                     {"hashes": {"opal": "2", "rice": "00000002#0#2"}, "shift": "none"}],
        "operationFilters": [{"wildcard": "*.png", "operation": "stall"}],
        "shiftFilters": [{"wildcard": "tex/*", "shift": "half"}], "extraFiles": ["x"]})";
    Bytes withBase = zipPack;
    // The zip seeds carry one byte ahead of the archive, 1 here and 0 in zipPack. The copy has to
    // be taken before zipPack gets its own byte, or this seed would start with two.
    withBase.insert(withBase.begin(), 1);
    zipPack.insert(zipPack.begin(), 0);
    return {{"zip_entry_reader_fuzz", "pack.zip", zipPack},
            {"zip_entry_reader_fuzz", "pack-with-base.zip", withBase},
            {"zip_reader_fuzz", "pack.zip", zipPack},
            {"zip_reader_fuzz", "pack-checked.zip", withBase},
            {"low_mip_cache_fuzz", "two-records.bin", lowMips},
            {"dds_reader_fuzz", "bc1.dds", makeDds(bc1)},
            {"dds_reader_fuzz", "rgba.dds", makeDds({8, 8, 4})},
            {"replacement_database_fuzz", "opal.json", bytesOf(database)}};
}

// The low-mip, DDS and database seeds go through their readers whether or not the folder variable
// is set. The expectations do not stop the test, so a seed its reader refuses is still written.
TEST(FuzzSeedsTest, SeedsAreAcceptedAndWrittenWhenAsked) {
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.name);
        std::string target = seed.target;
        if (target == "low_mip_cache_fuzz") {
            std::vector<Opal::LowMipRecord> records;
            std::string reason;
            EXPECT_TRUE(Opal::readLowMipCache(seed.bytes, records, reason)) << reason;
        } else if (target == "dds_reader_fuzz") {
            Opal::ReplacementImage image;
            std::string reason;
            EXPECT_TRUE(Opal::loadDDSImage(seed.bytes, image, reason)) << reason;
        } else if (target == "replacement_database_fuzz") {
            Opal::ReplacementDatabase database;
            // Neither parse nor fromJson gives a reason to print here; malformed text makes parse
            // throw, so both calls sit inside the check.
            EXPECT_NO_THROW(database.fromJson(nlohmann::json::parse(seed.bytes)));
        }
        if (const char* folder = std::getenv("ZENTO_FUZZ_SEED_FOLDER")) {
            // The path is folder, target, name: two seeds of one target must not share a name, or
            // the later overwrites the earlier.
            writeFile(std::filesystem::path(folder) / seed.target / seed.name, seed.bytes);
        }
    }
}

}  // namespace

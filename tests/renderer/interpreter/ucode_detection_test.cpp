/*
 * Checks how a task's microcode is recognised from hashes of its text and data segments. Each
 * database row gives a prefix size, the digest of that prefix and the records it may stand for;
 * detection matches one text row and one data row, picks a record both name, and returns that
 * record's family table with its flags applied. The tests first pin the built-in tables, then run
 * detection on small made-up rows over patterned memory, and last check the report printed for
 * microcode that is not in the databases. Rows hold pointers to records, so the records must
 * outlive the registry.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "interpreter_fixture.hpp"
#include "opal/gbi_handlers.hpp"
#include "recomp/rdram.hpp"

namespace test {
namespace {

using Opal::GBIFamilyId;
using Opal::GBIRegistry;
using Opal::UcodeHashEntry;
using Opal::UcodeRecord;

TEST(UcodeDatabase, HasTheLayoutSizesAndRecordAssignments) {
    GBIRegistry registry;  // sorts the databases
    EXPECT_EQ(Opal::ucodeTextDatabase.size(), 94u);
    EXPECT_EQ(Opal::ucodeDataDatabase.size(), 105u);
    for (const auto* rows : {&Opal::ucodeTextDatabase, &Opal::ucodeDataDatabase}) {
        EXPECT_TRUE(std::is_sorted(rows->begin(), rows->end(),
                                   [](const UcodeHashEntry& a, const UcodeHashEntry& b) { return a.size < b.size; }));
        // A multiset keeps repeats, so a record named by two rows, or twice in one, shows up in
        // the size and in its count. Together the two checks prove that the rows of each database
        // name every record exactly once.
        std::multiset<const UcodeRecord*> named;
        for (const auto& row : *rows) named.insert(row.records.begin(), row.records.end());
        EXPECT_EQ(named.size(), Opal::kUcodeRecordCount);
        for (const auto& record : Opal::ucodeRecords) EXPECT_EQ(named.count(&record), 1u) << record.label;
    }
    // front and back are the smallest and largest sizes only because the registry has sorted these
    // shared tables.
    EXPECT_EQ(Opal::ucodeTextDatabase.front().size, 0xEA0u);
    EXPECT_EQ(Opal::ucodeTextDatabase.back().size, 0x18D0u);
    EXPECT_EQ(Opal::ucodeDataDatabase.front().size, 0x390u);
    EXPECT_EQ(Opal::ucodeDataDatabase.back().size, 0xFC0u);

    // Only the telling rows carry digests; every other row is marked not yet known.
    struct Telling {
        const std::vector<UcodeHashEntry>* rows;
        std::uint32_t size;
        std::uint64_t hash;
        std::vector<int> records;
    };
    // The order of the record numbers matters, which is why {12, 4} is not ascending: when several
    // records are shared, their position in the text row decides which one wins.
    const Telling telling[] = {
        {&Opal::ucodeTextDatabase, 0x1400, 0x34EAA6E921BCF1B2ull, {1, 2, 3}},
        {&Opal::ucodeTextDatabase, 0x18C0, 0x7F6DEA6A33FF67BDull, {94, 96, 97}},
        {&Opal::ucodeDataDatabase, 0x800, 0x276AC049785A7E70ull, {12, 4}},
        {&Opal::ucodeDataDatabase, 0xFC0, 0xDC8A6B7535C3EC67ull, {85, 86}},
    };
    // Counting the known digests guards the list above: a digest added to either database without
    // a matching entry there makes the count differ from 4.
    std::size_t known = 0;
    for (const auto* rows : {&Opal::ucodeTextDatabase, &Opal::ucodeDataDatabase}) {
        for (const auto& row : *rows) known += row.hash != Opal::kUnknownDigest;
    }
    EXPECT_EQ(known, 4u);
    for (const Telling& t : telling) {
        auto it = std::find_if(t.rows->begin(), t.rows->end(), [&](const UcodeHashEntry& r) { return r.hash == t.hash; });
        ASSERT_NE(it, t.rows->end());
        EXPECT_EQ(it->size, t.size);
        ASSERT_EQ(it->records.size(), t.records.size());
        for (std::size_t i = 0; i < t.records.size(); ++i) {
            // Compares addresses, not contents, because detection finds a shared record by its
            // identity in the table.
            EXPECT_EQ(it->records[i], &Opal::ucodeRecords[t.records[i]]);
        }
    }
}

TEST(UcodeDatabase, RecordTableCarriesFamiliesAndFlags) {
    struct Row {
        int index;
        GBIFamilyId family;
        std::uint32_t flags;
        bool pointLighting;
        const char* label;
    };
    // A null label leaves the label unchecked. Family None is a valid entry for microcode that is
    // listed but has no family of its own.
    const Row rows[] = {
        {0, GBIFamilyId::F3D, 0, false, "2.0D, 04-01-96 (F3D SDK 2.0E)"},
        {7, GBIFamilyId::None, Opal::kNoNFlag, false, "2.0D, 04-01-96 (F3D.NoN SDK Unknown)"},
        {15, GBIFamilyId::F3DVariantA, 0, false, nullptr},
        {53, GBIFamilyId::F3DEX2, Opal::kHFlag, false, "F3DEX2.fifo 2.04H"},
        {79, GBIFamilyId::F3DEX2, Opal::kNoNFlag | Opal::kHFlag, false, "F3DEX2.NoN.fifo 2.08H"},
        {83, GBIFamilyId::F3DZEX2, Opal::kNoNFlag, true, "F3DZEX2.NoN.fifo 2.08I"},
        {106, GBIFamilyId::L3DEX2, 0, false, "L3DEX2.fifo 2.05"},
        {109, GBIFamilyId::None, 0, false, "ZSortp 0.33"},
    };
    for (const Row& r : rows) {
        const UcodeRecord& record = Opal::ucodeRecords[r.index];
        EXPECT_EQ(record.family, r.family) << r.index;
        EXPECT_EQ(record.flags, r.flags) << r.index;
        EXPECT_EQ(record.pointLighting, r.pointLighting) << r.index;
        if (r.label != nullptr) {
            EXPECT_STREQ(record.label, r.label);
        }
    }
}

// Detection over a small memory with rows made for it.
class Detection : public ::testing::Test {
protected:
    static constexpr std::uint32_t kText = 0x0000;
    static constexpr std::uint32_t kData = 0x4000;
    Detection() : memory(0x8000) {
        // i * 7 alone repeats every 256 bytes. The i >> 9 term changes every 512 bytes, so
        // equal-sized blocks at 0 and 0x2000 differ (the term is 16 at 0x2000) and hash
        // differently.
        for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    }
    // Hashes with the program's own digestAt, so the rows made from it match whatever the hash
    // function yields.
    std::uint64_t digest(std::uint32_t address, std::uint32_t size) const {
        return digestAt(memory.data(), address, size);
    }
    Opal::GBIFamilyTable* detect(GBIRegistry& registry, std::uint32_t text = kText, std::uint32_t data = kData) {
        return registry.detect(memory.data(), text, data, memory.size());
    }
    std::vector<std::uint8_t> memory;
    // These are fixture members because the rows store their addresses. They live until the test
    // body, and the registry in it, are gone.
    UcodeRecord shortMatch{"short", GBIFamilyId::F3DEX2, 0, false};
    UcodeRecord longMatch{"long", GBIFamilyId::F3DZEX2, Opal::kNoNFlag, true};
    UcodeRecord other{"other", GBIFamilyId::S2DEX, 0, false};
};

TEST_F(Detection, LongestMatchingTextPrefixWinsWhateverTheRowOrder) {
    // Both rows match, since they hash prefixes of the same text. The longer one is listed first
    // to show that the result does not depend on the order given.
    std::vector<UcodeHashEntry> text{{0x1630, digest(kText, 0x1630), {&longMatch}},
                                     {0x1390, digest(kText, 0x1390), {&shortMatch}}};
    // The data row names both records, so it cannot settle the choice; the text row alone does.
    std::vector<UcodeHashEntry> data{{0x420, digest(kData, 0x420), {&shortMatch, &longMatch}}};
    GBIRegistry registry(text, data);
    auto* table = detect(registry);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->id, GBIFamilyId::F3DZEX2);
    EXPECT_EQ(table->flags, Opal::kNoNFlag);
    EXPECT_TRUE(table->pointLighting);
}

TEST_F(Detection, LastSharedRecordOfTheTextRowWins) {
    // The data row lacks other, which leaves shortMatch and longMatch. The text row names
    // longMatch later, so it wins, although the data row ends with shortMatch.
    std::vector<UcodeHashEntry> text{{0x1390, digest(kText, 0x1390), {&shortMatch, &longMatch, &other}}};
    std::vector<UcodeHashEntry> data{{0x420, digest(kData, 0x420), {&longMatch, &shortMatch}}};
    GBIRegistry registry(text, data);
    EXPECT_EQ(detect(registry)->id, GBIFamilyId::F3DZEX2);
}

TEST_F(Detection, RowsThatShareNoRecordFailWithTheirMessage) {
    std::vector<UcodeHashEntry> text{{0x1390, digest(kText, 0x1390), {&shortMatch}}};
    std::vector<UcodeHashEntry> data{{0x420, digest(kData, 0x420), {&other}}};
    GBIRegistry registry(text, data);
    testing::internal::CaptureStderr();
    // Both segments are recognised here but disagree, which gives no table at all. Unrecognised
    // segments, in the next test, fall back to F3D instead.
    EXPECT_EQ(detect(registry), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("shared between the text and data segment"),
              std::string::npos);
}

TEST_F(Detection, UnknownMicrocodeFallsBackToF3DReportingOncePerPair) {
    // A row with kUnknownDigest matches nothing but still supplies a size: the report prints the
    // digest of the memory over that size, ready to be compared with a row.
    std::vector<UcodeHashEntry> text{{0x1390, Opal::kUnknownDigest, {&shortMatch}}};
    std::vector<UcodeHashEntry> data{{0x420, Opal::kUnknownDigest, {&shortMatch}}};
    GBIRegistry registry(text, data);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto* table = detect(registry);
    // The second call with the same pair of addresses must return the same table and print nothing
    // more.
    auto* again = detect(registry);
    // Both captures end before the first ASSERT. An early return with one still open would make
    // the next capture in this program fail.
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(again, table);
    EXPECT_EQ(table->id, GBIFamilyId::F3D);
    EXPECT_EQ(table->flags, 0u);
    EXPECT_FALSE(table->pointLighting);
    // Two F3D opcodes prove that the handlers were filled in, not just the id.
    EXPECT_EQ(table->handlers[0xBC], Opal::handleF3DMoveWord);
    EXPECT_EQ(table->handlers[0xB8], Opal::handleEndDisplayList);
    // The database messages, then the one fallback line, each once for the pair.
    const auto first = err.find("Unable to find a matching GBI");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(err.find("Unable to find a matching GBI", first + 1), std::string::npos);
    EXPECT_LT(first, err.find("interpreting it as F3D"));
    // The first and last positions being equal means the line appears once.
    EXPECT_EQ(err.find("interpreting it as F3D"), err.rfind("interpreting it as F3D"));
    char expected[64];
    std::snprintf(expected, sizeof(expected), "HASH: 0x%016llXULL SIZE: 0x1390\n",
                  static_cast<unsigned long long>(digest(kText, 0x1390)));
    EXPECT_NE(out.find(expected), std::string::npos);
    // The first hash printed is the one for the text segment.
    EXPECT_EQ(out.find("HASH"), out.find(expected));
    // Two lines in all for two detections, so the second added none.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

TEST_F(Detection, FamilyZeroHasOnlyTheRDPHandlers) {
    // A record of family None is a successful match: detection returns a table, not null, and that
    // table holds the RDP commands common to the families.
    UcodeRecord none{"none", GBIFamilyId::None, 0, false};
    std::vector<UcodeHashEntry> text{{0x1000, digest(kText, 0x1000), {&none}}};
    std::vector<UcodeHashEntry> data{{0x400, digest(kData, 0x400), {&none}}};
    GBIRegistry registry(text, data);
    auto* table = detect(registry);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, &registry.family(GBIFamilyId::None));
    EXPECT_EQ(table->id, GBIFamilyId::None);
    EXPECT_EQ(table->handlers[0x00], Opal::handleNoOp);
    EXPECT_EQ(table->handlers[0xFF], Opal::handleRDPSetColorImage);
    // 0x01 and 0x06 belong to the microcode families, so without a family they stay empty.
    EXPECT_EQ(table->handlers[0x01], nullptr);
    EXPECT_EQ(table->handlers[0x06], nullptr);
}

TEST_F(Detection, TwoRecordsOfOneFamilyShareItsTableWithTheLatestFlags) {
    UcodeRecord plain{"plain", GBIFamilyId::F3DEX2, 0, false};
    UcodeRecord withH{"H", GBIFamilyId::F3DEX2, Opal::kHFlag, false};
    // The two rows have the same size and differ only in digest, so a size match alone must not
    // end the search. The text address passed to detect selects the row.
    std::vector<UcodeHashEntry> text{{0x1000, digest(0, 0x1000), {&plain}}, {0x1000, digest(0x2000, 0x1000), {&withH}}};
    std::vector<UcodeHashEntry> data{{0x400, digest(kData, 0x400), {&plain, &withH}}};
    GBIRegistry registry(text, data);
    auto* first = detect(registry, 0);
    ASSERT_NE(first, nullptr);
    first->handlers[0xDA] = Opal::handleNoOp;  // a host's replacement persists
    auto* second = detect(registry, 0x2000);
    // There is one table for each family, so this detection also changes what first points to:
    // flags are overwritten, while handlers are kept.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->flags, Opal::kHFlag);
    EXPECT_EQ(second->handlers[0xDA], Opal::handleNoOp);
}

class UnknownMicrocodeName : public ::testing::Test {
protected:
    static constexpr std::uint32_t kData = 0x100000;
    void SetUp() override {}
    // Plants a name and the size fields in a data segment, then returns what the registry prints
    // about it. The fields are written for every name, so the name alone decides which of them are
    // used.
    std::string describe(const std::string& name) {
        for (std::size_t i = 0; i < name.size(); ++i) {
            recomp::store_u8(memory.base(), recomp::physical_to_kseg0(kData + 0x100 + static_cast<std::uint32_t>(i)),
                             static_cast<std::uint8_t>(name[i]));
        }
        // The newline ends the name. It matters when one test calls this repeatedly: the S2DEX
        // name is 5 characters shorter than the F3DEX one before it, whose tail is still in
        // memory.
        recomp::store_u8(memory.base(), recomp::physical_to_kseg0(kData + 0x100 + static_cast<std::uint32_t>(name.size())), 0x0A);
        // For F3DEX the text size is this word plus the halfword at 0x414, plus one: 0x1000 +
        // 0x387 + 1 = 0x1388.
        recomp::store_u32(memory.base(), recomp::physical_to_kseg0(kData + 0x410), 0x1000);
        recomp::store_u16(memory.base(), recomp::physical_to_kseg0(kData + 0x414), 0x387);
        // The estimated data size, reported for the F3DEX name only.
        recomp::store_u16(memory.base(), recomp::physical_to_kseg0(kData + 0x380), 0x420);
        // For S2DEX the same sum uses these two fields: 0x1800 + 0xBF + 1 = 0x18C0.
        recomp::store_u32(memory.base(), recomp::physical_to_kseg0(kData + 0x31C), 0x1800);
        recomp::store_u16(memory.base(), recomp::physical_to_kseg0(kData + 0x320), 0xBF);
        GBIRegistry registry;
        testing::internal::CaptureStderr();
        registry.describeUnknownUcode(memory.base(), 0, kData, GraphicsStateSize);
        return testing::internal::GetCapturedStderr();
    }
    static constexpr std::uint64_t GraphicsStateSize = Opal::GraphicsState::kDefaultRdramSize;
    TestRdram memory;
};

TEST_F(UnknownMicrocodeName, NamesAndSizesAsTheDataSegmentTellsThem) {
    // This older form of name gives no sizes, even though all the fields are filled in.
    EXPECT_EQ(describe("RSP SW Version: 2.0D"), "Detected name in data: RSP SW Version: 2.0D\n");
    EXPECT_EQ(describe("RSP Gfx ucode F3DEX       fifo 2.08"),
              "Detected name in data: RSP Gfx ucode F3DEX       fifo 2.08\n"
              "Detected text size is 0x1388\nEstimated data size is 0x420\n");
    EXPECT_EQ(describe("RSP Gfx ucode S2DEX  fifo 2.05"),
              "Detected name in data: RSP Gfx ucode S2DEX  fifo 2.05\nDetected text size is 0x18C0\n");
}

}  // namespace
}  // namespace test

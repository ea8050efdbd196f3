/*
 * Runs small command lists through the interpreter and compares the resulting workload, as JSON,
 * with a stored file. The fixture's constructor attaches a capturing queue and stages the
 * matrices, viewport and vertices that the lists point to. A test then selects a microcode family,
 * writes and runs its list, and calls checkGolden last; the raw RDP test needs no family. The full
 * sync in each list is what makes the state publish, so a list needs exactly one.
 */
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "opal/gbi_handlers.hpp"
#include "rdp_fixture.hpp"
#include "workload_json.hpp"

// Hand-written display lists, one per microcode family and feature, run to their full sync; the
// published workload must match its golden JSON in goldens/. Run the tests with --update-goldens
// (tools/update-goldens.sh) to rewrite the goldens, and review their diff.
namespace test {
namespace {

using Opal::GBIFamilyId;

bool updatingGoldens() {
    for (const std::string& arg : testing::internal::GetArgvs()) {
        if (arg == "--update-goldens") return true;
    }
    return false;
}

std::string goldenPath(const std::string& name) { return std::string(ZENTO_GOLDEN_DIR) + "/" + name + ".json"; }

// Keeps the JSON of each workload the graphics state publishes.
class CapturingQueue : public Opal::WorkloadQueueInterface {
public:
    Opal::Workload& writeSlot() override { return slot; }
    // Converts to JSON at once, because writeSlot hands out the same slot again and the next
    // workload would overwrite it.
    void push() override { published.push_back(workloadToJson(slot)); }

    Opal::Workload slot;
    std::vector<nlohmann::ordered_json> published;
};

constexpr std::uint32_t kMatrices = 0x220000;
constexpr std::uint32_t kVertices = 0x230000;
constexpr std::uint32_t kRecords = 0x240000;
// At 320 by 240 pixels of 2 bytes the image ends at 0x125800, well below the staged data.
constexpr std::uint32_t kColorImage = 0x100000;

class GoldenWorkload : public RDPTest {
protected:
    GoldenWorkload() {
        state.setWorkloadQueue(&queue);
        state.workload().restart(1);
        test::Matrix4 model = identity4();
        model[3] = {10.0f, 20.0f, -30.0f, 1.0f};
        stageFixedMatrix(rdram, kMatrices, identity4());
        stageFixedMatrix(rdram, kMatrices + 64, model);
        // A fixed-point matrix takes 64 bytes, so the viewport follows two of them. Its scale and
        // translation are in quarter pixels: 640 / 4 = 160 and 480 / 4 = 120, the centre of a 320
        // by 240 screen.
        stageViewport(rdram, kMatrices + 128, {640, 480, 511, 0}, {640, 480, 511, 0});
        for (std::uint32_t v = 0; v < 8; ++v) {
            // A zigzag, so that neighbouring slots make triangles with an area.
            const auto x = static_cast<std::uint8_t>(v * 10);
            const auto y = static_cast<std::uint8_t>((v % 2) * 40 + v * 3);
            // Each vertex is 16 bytes with big-endian 16-bit positions; v = 3 gives (30, 49, 0).
            // Reusing x as blue gives every vertex its own colour, so a mixed-up slot shows in the
            // JSON.
            stageBytes(rdram, kVertices + v * 16, {0, x, 0, y, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x80, x, 0xFF});
        }
    }

    // Makes the family current as a task start would (set up as detection sets it up).
    void useFamily(GBIFamilyId id, void (*setUp)(Opal::GBIFamilyTable&)) {
        Opal::GBIFamilyTable& table = interpreter.gbiRegistry.family(id);
        // An id of None marks a table not yet filled in, so set-up runs once per family. The RDP
        // handlers go in first, so that where setUp writes the same entry, the family's own
        // handler stays.
        if (table.id == GBIFamilyId::None) {
            table.id = id;
            table.setRDPHandlers(true);
            setUp(table);
        }
        interpreter.currentGBI = &table;
        state.rsp.setGBIConstants(*interpreter.currentGBI);
        if (interpreter.currentGBI->taskStartHook != nullptr) interpreter.currentGBI->taskStartHook(&state);
    }

    void checkGolden(const std::string& name) {
        // Checked before the update branch, so a list that publishes nothing, or twice, cannot
        // overwrite a golden.
        ASSERT_EQ(queue.published.size(), 1u) << "the list must end with one full sync";
        const nlohmann::ordered_json& actual = queue.published[0];
        const std::string path = goldenPath(name);
        if (updatingGoldens()) {
            std::ofstream(path) << actual.dump(1) << "\n";
            return;
        }
        std::ifstream in(path);
        ASSERT_TRUE(in) << path << " is missing; run tools/update-goldens.sh";
        // With exceptions turned off, parse returns a discarded value for malformed text, which
        // the next check reports with the path.
        const auto expected = nlohmann::ordered_json::parse(in, nullptr, false);
        ASSERT_FALSE(expected.is_discarded()) << path << " is not JSON";
        EXPECT_EQ(actual, expected) << "the workload differs from " << path << ":\n"
                                    << nlohmann::ordered_json::diff(expected, actual).dump(1);
    }

    CapturingQueue queue;
};

TEST_F(GoldenWorkload, F3D) {
    useFamily(GBIFamilyId::F3D, Opal::initF3D);
    // The second matrix is pushed and popped only after the triangle, so the triangle uses the
    // translated model. Rectangle corners are quarter pixels, hence shifts of 14 and 2 for fields
    // at bits 12 and 0: the fill runs from (10, 20) to (100, 80).
    list()
        .setColorImage(0, 2, 320, kColorImage)
        .moveMem(kMoveMemViewport, kMatrices + 128)
        .matrix(kMatrices, kMtxProjection | kMtxLoad)
        .matrix(kMatrices + 64, kMtxLoad | kMtxPush)
        .setGeometryMode(0x20000)
        .vertex(kVertices, 8, 0)
        .tri1(0, 1, 2)
        .popMatrix()
        .raw(0xEF382C00, 0x0F0A4000)
        .raw(0xF6000000 | (100u << 14) | (80u << 2), (10u << 14) | (20u << 2))
        .fullSync()
        .end();
    run(kList);
    checkGolden("f3d");
}

TEST_F(GoldenWorkload, F3DEX) {
    useFamily(GBIFamilyId::F3DEX, Opal::initF3DEX);
    // Triangle indices are stored doubled, so 2u << 17 names slot 2. The three triangles use slots
    // 2 to 5 only, exactly those the vertex command loads.
    list()
        .setColorImage(0, 2, 320, kColorImage)
        .moveMem(kMoveMemViewport, kMatrices + 128)
        .matrix(kMatrices, kMtxProjection | kMtxLoad)
        .matrix(kMatrices + 64, kMtxLoad)
        .raw(0x04000000 | (4u << 10) | (2u << 17), kVertices)  // four vertices from slot 2
        .raw(0xB1000000 | (2u << 17) | (3u << 9) | (4u << 1), (3u << 17) | (4u << 9) | (5u << 1))
        .raw(0xBF000000, (2u << 17) | (4u << 9) | (5u << 1))
        .fullSync()
        .end();
    run(kList);
    checkGolden("f3dex");
}

TEST_F(GoldenWorkload, F3DEX2) {
    useFamily(GBIFamilyId::F3DEX2, Opal::initF3DEX2);
    // This family stores the matrix push bit inverted: parameter 7 has bit 0 set and does not
    // push, 2 has it clear and does. The later pop gives its amount in bytes, 64 for one matrix.
    // The vertex command holds the end slot, 8, and the count, 8, so loading starts at slot 0.
    list()
        .raw(0xFF100000 | 319, kColorImage)
        .raw(0xDC080008, kMatrices + 128)
        .raw(0xDA380007, kMatrices)  // projection, load
        .raw(0xDA380002, kMatrices + 64)  // modelview, load, push
        .raw(0xD9FFFFFF, 0x00220000)
        .raw(0x01000000 | (8u << 12) | (8u << 1), kVertices)
        .raw(0x05000000 | (0u << 17) | (1u << 9) | (2u << 1), 0)
        .raw(0x06000000 | (2u << 17) | (3u << 9) | (4u << 1), (4u << 17) | (5u << 9) | (6u << 1))
        .raw(0xD8380002, 64)
        .raw(0xDB040004 + 8, 0x0003)  // clip ratio
        .raw(0xE9000000, 0)
        .raw(0xDF000000, 0);
    run(kList);
    checkGolden("f3dex2");
}

TEST_F(GoldenWorkload, S2DEXObjects) {
    useFamily(GBIFamilyId::S2DEX, Opal::initS2DEX);
    stageBytes(rdram, kRecords, {0, 0, 0, 0x33, 0, 0x25, 0, 0, 0, 0, 0, 0x1F, 0, 0x20, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1});
    // The record is 24 bytes, sent as length minus one, 0x17. The 0xE4, 0xB4 and 0xB3 commands
    // form one texture rectangle and must stay together: (8, 8) to (32, 32) on tile 3, starting at
    // texel (1, 2) with a step of 1.
    list()
        .setColorImage(0, 2, 320, kColorImage)
        .raw(0xB1000000, 8)
        .raw(0xC1000017, kRecords)
        .raw(0xC1000017, kRecords)  // loaded already: nothing
        .raw(0xE4000000 | (128u << 12) | 128u, (3u << 24) | (32u << 12) | 32u)
        .raw(0xB4000000, 0x00200040)
        .raw(0xB3000000, 0x04000400)
        .fullSync()
        .end();
    run(kList);
    checkGolden("s2dex_objects");
}

TEST_F(GoldenWorkload, S2DEXBackgrounds) {
    useFamily(GBIFamilyId::S2DEX, Opal::initS2DEX);
    // 64 x 32 texels of 16 bits at 0x250000, shown from row 8 on at (8, 16) at scale 1 and
    // bilinear; then the same image in copy mode at (40, 4) in strips of 8 rows.
    stageBytes(rdram, kRecords, {0, 0, 1, 0, 0, 0x20, 1, 0, 1, 0, 0, 0x80, 0, 0x40, 0, 0x80, 0, 0x25, 0, 0,
                                 0, 0, 0, 2, 0, 0, 0, 0, 4, 0, 4, 0, 0, 0, 0, 0});
    stageBytes(rdram, kRecords + 0x40, {0, 0, 1, 0, 0, 0xA0, 1, 0, 0, 0, 0, 0x80, 0, 0x10, 0, 0x80,
                                        0, 0x25, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x20, 0, 0});
    // Copy mode is set between the two backgrounds, so it applies to the second alone.
    list()
        .setColorImage(0, 2, 320, kColorImage)
        .raw(0xED000000, (1280u << 12) | 960u)
        .raw(0xB1000000, 8)
        .raw(0x01000000, kRecords)
        .setOtherModeH(20, 2, 2u << 20)
        .raw(0x02000000, kRecords + 0x40)
        .fullSync()
        .end();
    run(kList);
    checkGolden("s2dex_backgrounds");
}

TEST_F(GoldenWorkload, RawRDP) {
    rdp.setColorImage(0, 2, 320, kColorImage);
    // Raw RDP opcodes are six bits wide: 0x2F here is the 0xEF of a display list. The fill's
    // corner is inclusive, so (319, 239) covers all 320 by 240 pixels.
    runRaw({0x2F000000 | 0x300000, 0,                                  // fill cycle
            0x37000000, 0xF801F801,                                    // fill colour
            0x36000000 | (319u << 14) | (239u << 2), 0,                // fill the screen
            0x29000000, 0});                                           // full sync
    checkGolden("raw_rdp");
}

TEST_F(GoldenWorkload, ExtendedGBI) {
    useFamily(GBIFamilyId::F3DEX2, Opal::initF3DEX2);
    // The 0xE0 command must come first, as it assigns opcode 0x64 to the extended commands. Pairs
    // that begin with 0x00 are further operands of the extended command above them and must stay
    // directly behind it.
    list()
        .raw(0xFF100000 | 319, kColorImage)
        .raw(0xE0525464, 0x10000064)  // extended opcode 0x64
        .raw(0x64000009, 30)          // refresh rate
        .raw(0x6400002B, 512)         // dither 0.5
        .raw(0x64000032, 0x00100020)  // extended point
        .raw(0x6400000C, 0x1234)      // matrix group
        .raw(0x00080019, 0)
        .raw(0xDA380007, kMatrices)
        .raw(0x64000003, 0x00000000)  // aligned fill rectangle, left origin 0
        .raw(0x00000000, (400u << 16) | 80u)
        .raw(0x64000002, (0x800u << 15) | (0x010u << 3) | 1)  // aligned texture rectangle, flipped
        .raw(0x00400040, (200u << 16) | 120u)
        .raw(0x00000000, 0x04000400)
        .raw(0xE9000000, 0)
        .raw(0xDF000000, 0);
    run(kList);
    checkGolden("extended_gbi");
}

}  // namespace
}  // namespace test

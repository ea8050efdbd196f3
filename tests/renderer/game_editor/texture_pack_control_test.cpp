// The developer windows' view of the real texture cache (on the recording GPU back end): the
// state of a loaded directory pack, the entry of a hash, and a cached texture's TMEM bytes.
#include <gtest/gtest.h>

#include <fstream>

#include "opal/inspector/texture_pack_control.hpp"
#include "opal/textures/texture_cache.hpp"
#include "support/recording_render_device.hpp"

namespace test {
namespace {

using namespace Opal;

// The temporary stream is destroyed at the end of the statement, so the text is flushed and closed
// before the pack is loaded. A folder that does not exist would make the write fail silently,
// hence create_directories comes first.
void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(TextureCachePackControl, ReadsTheLoadedPackAndTheBytesOfACachedTexture) {
    RecordingRenderDevice device;
    TextureCache cache(device, 1);
    TextureCachePackControl control(cache);
    EXPECT_TRUE(control.state().sources.empty());

    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "pack_control";
    std::filesystem::create_directories(folder);
    // The entry gives its path as "a" without an extension, while findEntry is expected to report
    // "a.png", the file written next to the database. The hash text 00000000000000ab is the number
    // 0xAB looked up below.
    write(folder / "opal.json", R"({"configuration": {"hashVersion": 4, "defaultOperation": "stall"},
        "textures": [{"path": "a", "hashes": {"opal": "00000000000000ab"}, "operation": "stream", "shift": "none"}]})");
    write(folder / "a.png", "not decoded while streamed");
    ASSERT_TRUE(control.load({{folder, ""}}));
    const TexturePackState state = control.state();
    ASSERT_EQ(state.sources, std::vector<std::filesystem::path>{folder});
    EXPECT_TRUE(state.editable);
    EXPECT_EQ(state.hashVersion, 4u);
    EXPECT_EQ(state.defaultOperation, ReplacementOperation::Stall);
    const std::optional<TexturePackEntry> entry = control.findEntry(0xAB);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->relativePath, "a.png");
    EXPECT_EQ(entry->shift, ReplacementShift::None);
    EXPECT_FALSE(control.findEntry(0xAC).has_value());
    control.clear();
    EXPECT_TRUE(control.state().sources.empty());

    TextureUpload upload;
    upload.hash = 0x77;
    upload.width = 4;
    upload.height = 1;
    upload.bytesTMEM = {1, 2, 3, 4, 5, 6, 7, 8};
    cache.queueUpload(upload);
    // queueUpload only queues the texture, so without this wait the read below could run before
    // hash 0x77 is in the cache.
    cache.waitForUploads();
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(control.readTMEM(0x77, 3, bytes));
    EXPECT_EQ(bytes, upload.bytesTMEM);
    // No texture was uploaded under 0x78, so the read must report failure.
    EXPECT_FALSE(control.readTMEM(0x78, 3, bytes));
}

}  // namespace
}  // namespace test

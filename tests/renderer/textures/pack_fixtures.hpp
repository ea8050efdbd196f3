#pragma once

// Small texture-pack files built in memory by the tests: zip archives (stored, deflated,
// Zstandard or any method code, with sizes that may lie), DDS and PNG images and low-mip caches.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pack_fixtures {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text);
Bytes patternBytes(std::size_t size, std::uint8_t seed = 1);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes readFile(const std::filesystem::path& path);

enum ZipMethod : std::uint16_t { zipStored = 0, zipDeflate = 8, zipLzma = 14, zipZstd = 93 };

struct ZipFixtureEntry {
    std::string name;
    Bytes data;
    std::uint16_t method = zipStored;
    std::optional<std::uint32_t> declaredSize{};          // the uncompressed size written, when it lies
    std::optional<std::uint32_t> declaredCompressedSize{};  // the compressed size written, when it lies
    std::optional<std::uint32_t> declaredCrc{};             // the CRC-32 written, when it lies
    std::optional<Bytes> storedBytes{};  // the entry's data as the archive holds it, in place of data's
    std::optional<std::uint64_t> declaredSize64{};  // an uncompressed size written in a zip64 field
};

Bytes makeZip(const std::vector<ZipFixtureEntry>& entries);

// A DDS of width x height with mips levels: legacy with a four-character code, or with the
// extended header and a DXGI format. The pixel data is the exact size the header declares, minus
// missingBytes.
struct DdsFixture {
    std::uint32_t width = 4, height = 4, mips = 1;
    std::string fourCC{};       // "DXT1", "DXT5", ... ; empty for the extended header
    std::uint32_t dxgiFormat = 28;
    std::uint32_t bitsPerBlock = 32, blockSize = 1;
    std::uint32_t resourceDimension = 3, miscFlags = 0;
    std::uint32_t headerFlags = 0, caps2 = 0;
    std::size_t missingBytes = 0;
};
Bytes makeDds(const DdsFixture& fixture);

// An RGBA PNG of 8 or 16 bits per channel; texel (x, y) is (x, y, x + y, 255) in 8-bit terms.
Bytes makePng(std::uint32_t width, std::uint32_t height, int bitsPerChannel = 8);

struct LowMipFixture {
    std::string path;
    std::uint32_t width = 8, height = 8, dxgiFormat = 28;
    std::vector<std::uint32_t> mipSizes, rowPitches;
    std::uint32_t magic = 0x434D4F4C, version = 3;
    std::optional<std::uint32_t> declaredMipCount{};
};
// Appends one record with the padding the format asks for before each level.
void appendLowMip(Bytes& file, const LowMipFixture& record);
// A record of an RGBA8 image whose levels are exactly its rows at a 4 x width pitch.
LowMipFixture rgbaLowMip(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t mips);

// A fresh, empty folder for one test, removed when the fixture dies.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return root; }

private:
    std::filesystem::path root;
};

}  // namespace pack_fixtures

/*
 * Builds the binary inputs the texture tests feed to the code under test, byte by byte, so that a
 * test can make a header disagree with its contents. The zip, DDS and low-mip writers append
 * little-endian fields through put16 and put32, and DDS and low-mip pixels come from patternBytes,
 * which makes their expected bytes predictable. Fields a caller leaves unset are computed from the
 * real data; a declared field is written as given. Nothing here touches the disk except writeFile,
 * readFile and ScratchFolder.
 */
#include "pack_fixtures.hpp"

#include "support/png_image.hpp"

#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pack_fixtures {

namespace {

// Writes the low byte first and drops the bits above 16, so 0x12345 goes out as 45 23.
void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Negative window bits make zlib emit a bare deflate stream, without its own header and checksum,
// which is the form a zip entry holds.
Bytes deflateRaw(const Bytes& data) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for this stream's settings, so the single Z_FINISH call
    // below has room to complete and no output loop is needed.
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Bytes compressZstd(const Bytes& data) {
    Bytes out(ZSTD_compressBound(data.size()));
    // The buffer starts at the worst-case size and is cut to the length ZSTD_compress returns; the
    // arguments are read before resize runs.
    out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
    return out;
}

}  // namespace

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Mixing in i >> 5 makes the sequence repeat after 8192 bytes instead of 256, so data taken from a
// neighbouring 256-byte row does not look right by accident. With seed 1, byte 0 is 1, byte 1 is 8
// and byte 32 is 225 ^ 1 = 224.
Bytes patternBytes(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; i++) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) ^ (i >> 5));
    return bytes;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be read back at once. An existing file is replaced.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty result, the same as an empty file, so a test that
// cares must check that the file exists.
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each entry goes to out as local header, name, extra field and data, while its directory record
// collects in central, which is appended after the last entry. Both headers get the same values,
// so a declared size or CRC lies consistently in the two places.
Bytes makeZip(const std::vector<ZipFixtureEntry>& entries) {
    Bytes out, central;
    for (const ZipFixtureEntry& entry : entries) {
        // Explicit stored bytes win over the method. A method with no compressor here, such as
        // zipLzma, keeps its code in the headers but holds the data unchanged.
        Bytes stored = entry.storedBytes          ? *entry.storedBytes
                       : entry.method == zipDeflate ? deflateRaw(entry.data)
                       : entry.method == zipZstd  ? compressZstd(entry.data)
                                                  : entry.data;
        // The CRC covers the uncompressed data, even when storedBytes replaces what the archive
        // holds.
        std::uint32_t crc = entry.declaredCrc.value_or(
            static_cast<std::uint32_t>(crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size()))));
        std::uint32_t compressedSize = entry.declaredCompressedSize.value_or(static_cast<std::uint32_t>(stored.size()));
        std::uint32_t size = entry.declaredSize.value_or(static_cast<std::uint32_t>(entry.data.size()));
        // A zip64 entry: both sizes in the extra field, the 32-bit fields all ones.
        Bytes extra;
        if (entry.declaredSize64) {
            put16(extra, 0x0001);
            put16(extra, 16);
            put32(extra, static_cast<std::uint32_t>(*entry.declaredSize64));
            put32(extra, static_cast<std::uint32_t>(*entry.declaredSize64 >> 32));
            // The real compressed size has to go into the extra field before the 32-bit variable
            // is overwritten two lines down. The zip64 field holds the uncompressed size first,
            // then the compressed one, each as two 32-bit halves, 16 bytes in all.
            put32(extra, compressedSize);
            put32(extra, 0);
            compressedSize = size = 0xFFFFFFFF;
        }
        std::uint16_t version = entry.method == zipZstd ? 63 : entry.declaredSize64 ? 45 : 20;
        // Taken before the local header is written, because the directory record must point at the
        // header's first byte.
        auto offset = static_cast<std::uint32_t>(out.size());
        put32(out, 0x04034B50);
        put16(out, version);
        put16(out, 0);
        put16(out, entry.method);
        put32(out, 0);  // time and date
        put32(out, crc);
        put32(out, compressedSize);
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(entry.name.size()));
        put16(out, static_cast<std::uint32_t>(extra.size()));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.insert(out.end(), extra.begin(), extra.end());
        out.insert(out.end(), stored.begin(), stored.end());

        put32(central, 0x02014B50);
        put16(central, version);
        put16(central, version);
        put16(central, 0);
        put16(central, entry.method);
        put32(central, 0);
        put32(central, crc);
        put32(central, compressedSize);
        put32(central, size);
        put16(central, static_cast<std::uint32_t>(entry.name.size()));
        put16(central, static_cast<std::uint32_t>(extra.size()));
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central.insert(central.end(), entry.name.begin(), entry.name.end());
        central.insert(central.end(), extra.begin(), extra.end());
    }
    // The end record needs the position where the directory starts, so it is read before central
    // is appended.
    auto centralOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// The magic and the 124-byte header take 128 bytes; an empty fourCC adds the 20-byte extended
// header, so pixels start at 128 or 148. The image tests cut and patch files at offsets that rely
// on this layout.
Bytes makeDds(const DdsFixture& f) {
    Bytes out;
    put32(out, 0x20534444);
    put32(out, 124);
    put32(out, 0x1007 | f.headerFlags);
    put32(out, f.height);
    put32(out, f.width);
    put32(out, 0);
    put32(out, 0);  // depth
    put32(out, f.mips);
    for (int i = 0; i < 11; i++) put32(out, 0);
    put32(out, 32);
    put32(out, 0x4);  // four-character code present
    std::string code = f.fourCC.empty() ? "DX10" : f.fourCC;
    // Copies exactly four characters, so a non-empty fourCC must have at least four.
    out.insert(out.end(), code.begin(), code.begin() + 4);
    for (int i = 0; i < 5; i++) put32(out, 0);
    put32(out, 0x1000);
    put32(out, f.caps2);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    if (f.fourCC.empty()) {
        put32(out, f.dxgiFormat);
        put32(out, f.resourceDimension);
        put32(out, f.miscFlags);
        put32(out, 1);
        put32(out, 0);
    }
    std::size_t data = 0;
    // A mip count of 0 is written to the header as it is, but the data still holds one level.
    for (std::uint32_t i = 0; i < std::max(f.mips, 1u); i++) {
        std::size_t w = std::max(f.width >> i, 1u), h = std::max(f.height >> i, 1u);
        // Partial blocks count as whole ones. A 30 x 30 image of 4 x 4 blocks of 64 bits takes 8 x
        // 8 x 8 = 512 bytes for level 0, and its 15 x 15 level takes 4 x 4 x 8 = 128.
        data += (w + f.blockSize - 1) / f.blockSize * ((h + f.blockSize - 1) / f.blockSize) * f.bitsPerBlock / 8;
    }
    // Clamping missingBytes keeps the subtraction from wrapping. SIZE_MAX therefore means no pixel
    // data at all, which lets a test declare a huge image without allocating it.
    Bytes pixels = patternBytes(data - std::min(data, f.missingBytes), 3);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes makePng(std::uint32_t width, std::uint32_t height, int bitsPerChannel) {
    Bytes texels;
    for (std::uint32_t y = 0; y < height; y++) {
        for (std::uint32_t x = 0; x < width; x++) {
            for (std::uint32_t value : {x, y, x + y, 255u}) {
                texels.push_back(static_cast<std::uint8_t>(value));
                // The second byte of a 16-bit channel is a constant filler; the 16-bit decoding
                // test expects it to leave no trace in the 8-bit texel.
                if (bitsPerChannel == 16) texels.push_back(0x55);
            }
        }
    }
    return test::encode_png(width, height, texels, bitsPerChannel);
}

void appendLowMip(Bytes& file, const LowMipFixture& record) {
    put32(file, record.magic);
    put32(file, record.version);
    put32(file, record.width);
    put32(file, record.height);
    put32(file, record.dxgiFormat);
    // A declared count changes only this field; the size and pitch lists below keep their real
    // lengths.
    put32(file, record.declaredMipCount.value_or(static_cast<std::uint32_t>(record.mipSizes.size())));
    put32(file, static_cast<std::uint32_t>(record.path.size()));
    for (std::uint32_t size : record.mipSizes) put32(file, size);
    for (std::uint32_t pitch : record.rowPitches) put32(file, pitch);
    file.insert(file.end(), record.path.begin(), record.path.end());
    for (std::size_t i = 0; i < record.mipSizes.size(); i++) {
        // Alignment is measured from the start of the whole file, not of the record, so a second
        // record's padding depends on what precedes it. A one-level record with a one-letter path
        // in an empty file has 28 + 4 + 4 + 1 = 37 bytes before padding, so its level starts at
        // 512. Nothing is padded after the last level.
        file.resize((file.size() + 511) / 512 * 512, 0xEE);
        // Each level has its own seed, so levels that get mixed up differ in content.
        Bytes level = patternBytes(record.mipSizes[i], static_cast<std::uint8_t>(i + 1));
        file.insert(file.end(), level.begin(), level.end());
    }
}

LowMipFixture rgbaLowMip(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t mips) {
    LowMipFixture record{path, width, height, 28, {}, {}};
    // Sides halve and stop at 1: an 8 x 4 image with three levels gets sizes 128, 32 and 8 and
    // pitches 32, 16 and 8.
    for (std::uint32_t i = 0; i < mips; i++) {
        std::uint32_t w = std::max(width >> i, 1u), h = std::max(height >> i, 1u);
        record.mipSizes.push_back(w * h * 4);
        record.rowPitches.push_back(w * 4);
    }
    return record;
}

ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at the same time, and the counter separates
    // folders within one process.
    root = std::filesystem::temp_directory_path() /
           ("zento64-textures-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A process id can come round again, so a folder left by an earlier run that ended early is
    // cleared first.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the test program.
    std::filesystem::remove_all(root, ignored);
}

}  // namespace pack_fixtures

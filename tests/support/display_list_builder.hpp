#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

// A small assembler of display lists and of the records they point at, written into the test
// RDRAM at physical addresses so that tests read as commands, not hex. Commands use the F3D
// layout's opcodes (the numbering the game's lists use); raw() writes any two words.
namespace test {

using Matrix4 = std::array<std::array<float, 4>, 4>;

class DisplayListBuilder {
public:
    DisplayListBuilder(std::uint8_t* rdram, std::uint32_t physicalAddress);

    std::uint32_t start() const { return start_; }
    std::uint32_t here() const { return cursor_; }
    std::uint32_t commandCount() const { return (cursor_ - start_) / 8; }

    DisplayListBuilder& raw(std::uint32_t w0, std::uint32_t w1);
    DisplayListBuilder& call(std::uint32_t address);    // DL with push
    DisplayListBuilder& branch(std::uint32_t address);  // DL without push
    DisplayListBuilder& end();
    DisplayListBuilder& matrix(std::uint32_t address, std::uint8_t params);
    DisplayListBuilder& popMatrix();
    DisplayListBuilder& moveMem(std::uint8_t index, std::uint32_t address);
    DisplayListBuilder& moveWord(std::uint8_t index, std::uint16_t offset, std::uint32_t value);
    DisplayListBuilder& segment(std::uint8_t index, std::uint32_t base);
    DisplayListBuilder& setGeometryMode(std::uint32_t mask);
    DisplayListBuilder& clearGeometryMode(std::uint32_t mask);
    DisplayListBuilder& setOtherModeH(std::uint8_t shift, std::uint8_t length, std::uint32_t value);
    DisplayListBuilder& texture(std::uint8_t tile, std::uint8_t level, std::uint8_t on, std::uint16_t sc,
                                std::uint16_t tc);
    DisplayListBuilder& vertex(std::uint32_t address, std::uint8_t count, std::uint8_t first);
    DisplayListBuilder& tri1(std::uint8_t a, std::uint8_t b, std::uint8_t c);  // indices times 10
    DisplayListBuilder& setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
    DisplayListBuilder& fullSync();

private:
    std::uint8_t* rdram_;
    std::uint32_t start_;
    std::uint32_t cursor_;
};

// F3D matrix parameter bits, move-memory and move-word indices.
inline constexpr std::uint8_t kMtxProjection = 0x1;
inline constexpr std::uint8_t kMtxLoad = 0x2;
inline constexpr std::uint8_t kMtxPush = 0x4;
inline constexpr std::uint8_t kMoveMemViewport = 0x80;
inline constexpr std::uint8_t kMoveMemLookAtY = 0x82;
inline constexpr std::uint8_t kMoveMemLookAtX = 0x84;
inline constexpr std::uint8_t kMoveMemLight0 = 0x86;
inline constexpr std::uint8_t kMoveMemMatrix = 0x9E;
inline constexpr std::uint8_t kMoveWordLightCount = 2;
inline constexpr std::uint8_t kMoveWordClipRatio = 4;
inline constexpr std::uint8_t kMoveWordSegment = 6;
inline constexpr std::uint8_t kMoveWordFog = 8;
inline constexpr std::uint8_t kMoveWordLightColor = 10;

// Records in the console's format, staged at physical addresses.
void stageFixedMatrix(std::uint8_t* rdram, std::uint32_t address, const Matrix4& m);
void stageFloatMatrix(std::uint8_t* rdram, std::uint32_t address, const Matrix4& m);
void stageViewport(std::uint8_t* rdram, std::uint32_t address, std::array<std::int16_t, 4> scale,
                   std::array<std::int16_t, 4> translate);
void stageLight(std::uint8_t* rdram, std::uint32_t address, const std::array<std::uint8_t, 16>& bytes);
void stageBytes(std::uint8_t* rdram, std::uint32_t address, std::initializer_list<std::uint8_t> bytes);

Matrix4 identity4();

}  // namespace test

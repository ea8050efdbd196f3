/*
 * Builds BPS patches in memory and checks that applying them gives the expected bytes or the
 * expected refusal. A small writer encodes the header, the actions and the checksum footer, so a
 * test can describe a patch as a chain of calls. The writer does not check that the actions fit
 * the declared sizes or the given data, which lets the failure cases produce well-formed files
 * with one wrong detail.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "recomp/mods/bps_patch.hpp"

namespace {

using recomp::mods::apply_bps_patch;
using recomp::mods::BpsPatchResult;
using Bytes = std::vector<std::uint8_t>;

// crc32 with a null buffer returns zlib's starting value, which the outer call then carries over
// the data.
std::uint32_t crc_of(const Bytes& bytes) {
    return static_cast<std::uint32_t>(crc32(crc32(0, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// Writes BPS patches action by action; finish() adds the footer with the right checksums.
class PatchWriter {
public:
    // The header is the four magic bytes, the two sizes and the metadata length, in that order;
    // the actions follow directly.
    PatchWriter(std::uint64_t source_size, std::uint64_t target_size) {
        bytes_ = {'B', 'P', 'S', '1'};
        number(source_size);
        number(target_size);
        number(0);  // no metadata
    }
    // Writes seven bits at a time, lowest first, and marks the last byte with the top bit. Taking
    // one off after each earlier byte gives every number a single encoding: 127 is FF, 128 is 00
    // 80, and 300 is 2C 81.
    void number(std::uint64_t value) {
        while (true) {
            std::uint8_t low = value & 0x7F;
            value >>= 7;
            if (value == 0) {
                bytes_.push_back(0x80 | low);
                return;
            }
            bytes_.push_back(low);
            // value is not zero at this point, so the subtraction can't wrap.
            value--;
        }
    }
    // The sign goes in the lowest bit and the magnitude above it: 7 is written as 14, and -1 as 3.
    void signed_number(std::int64_t value) {
        number((static_cast<std::uint64_t>(value < 0 ? -value : value) << 1) | (value < 0 ? 1 : 0));
    }
    // Carries no offset: this command reads the source at the position the output has reached.
    PatchWriter& source_read(std::uint64_t length) { return action(0, length); }
    PatchWriter& target_read(const std::string& text) {
        action(1, text.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    // delta moves a source offset that starts at zero and is kept between copies. target_copy does
    // the same with a separate offset into the output.
    PatchWriter& source_copy(std::uint64_t length, std::int64_t delta) {
        action(2, length);
        signed_number(delta);
        return *this;
    }
    PatchWriter& target_copy(std::uint64_t length, std::int64_t delta) {
        action(3, length);
        signed_number(delta);
        return *this;
    }
    // The footer holds the source, target and patch checksums in that order. The last one covers
    // everything before it, including the other two, so it has to be computed after they are
    // appended.
    Bytes finish(const Bytes& source, const Bytes& target) {
        Bytes out = bytes_;
        for (std::uint32_t word : {crc_of(source), crc_of(target)}) {
            put_word(out, word);
        }
        put_word(out, crc_of(out));
        return out;
    }

private:
    // The length is stored less one above a two-bit command, so five bytes of command 3 become (4
    // << 2) | 3 = 19. A length of 0 would wrap, so callers pass at least 1.
    PatchWriter& action(std::uint64_t command, std::uint64_t length) {
        number(((length - 1) << 2) | command);
        return *this;
    }
    // Words are stored lowest byte first.
    static void put_word(Bytes& out, std::uint32_t word) {
        for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    Bytes bytes_;
};

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Ten bytes, so valid source offsets run from 0 to 9.
const Bytes kSource = text("ABCDEFGHIJ");

TEST(BpsPatch, AppliesEveryCommand) {
    // "AB" from the source, "xy" from the patch, "HI" copied from source offset 7, then five copies
    // of the last byte: a target copy that overlaps its own output repeats it.
    Bytes expected = text("ABxyHIIIIII");
    // Six bytes are out before the last action. Offset 5 is the final "I", and five more copies of
    // it give the declared eleven.
    Bytes patch = PatchWriter(kSource.size(), expected.size())
                      .source_read(2)
                      .target_read("xy")
                      .source_copy(2, 7)
                      .target_copy(5, 5)
                      .finish(kSource, expected);
    // Old contents show that success replaces the output and does not append to it.
    Bytes output = text("old");
    ASSERT_EQ(apply_bps_patch(kSource, patch, output), BpsPatchResult::Applied);
    EXPECT_EQ(output, expected);
}

TEST(BpsPatch, TargetCopyRepeatsALongerPattern) {
    Bytes expected = text("abcabcabca");
    // Seven bytes are copied from offset 0 when only three exist, so the copy must go byte by byte
    // and read what it has just written. Copying a whole block at once would take four bytes not
    // yet produced.
    Bytes patch = PatchWriter(kSource.size(), expected.size()).target_read("abc").target_copy(7, 0).finish(kSource, expected);
    Bytes output;
    ASSERT_EQ(apply_bps_patch(kSource, patch, output), BpsPatchResult::Applied);
    EXPECT_EQ(output, expected);
}

struct BadPatch {
    const char* name;
    Bytes patch;
    BpsPatchResult result;
};

// A patch that applies, used as the starting point for the cases that damage a finished file.
Bytes valid_patch() { return PatchWriter(kSource.size(), 2).source_read(2).finish(kSource, text("AB")); }

// count must not exceed the patch size, or the subtraction wraps.
Bytes without_last(Bytes patch, std::size_t count) {
    patch.resize(patch.size() - count);
    return patch;
}

// from_end counts from 1 for the last byte, so 1 lands in the patch's own checksum.
Bytes with_byte_flipped(Bytes patch, std::size_t from_end) {
    patch[patch.size() - from_end] ^= 0x01;
    return patch;
}

class BpsPatchFailure : public ::testing::TestWithParam<BadPatch> {};

// Output that held data before the call must still hold it after any refusal, whichever stage the
// patch failed at.
TEST_P(BpsPatchFailure, LeavesTheOutputUntouched) {
    Bytes output = text("keep");
    EXPECT_EQ(apply_bps_patch(kSource, GetParam().patch, output), GetParam().result);
    EXPECT_EQ(output, text("keep"));
}

// Most cases go through finish(), so the patch checksum is right and the refusal comes from the
// fault named. SourceReadPastEnd asks for 11 bytes of a 10-byte source, and HugeDeclaredTarget
// declares 2^40 bytes but produces two. WrongSource is kept for a source that differs in size or
// checksum; other faults give InvalidPatch.
INSTANTIATE_TEST_SUITE_P(
    Cases, BpsPatchFailure,
    ::testing::Values(
        BadPatch{"NotBps", text("BPS0abcdefghijklmnop"), BpsPatchResult::InvalidPatch},
        BadPatch{"Short", text("BP"), BpsPatchResult::InvalidPatch},
        BadPatch{"OtherSourceSize", PatchWriter(12u << 20, 2).source_read(2).finish(kSource, text("AB")),
                 BpsPatchResult::WrongSource},
        BadPatch{"FooterCutShort", without_last(valid_patch(), 2), BpsPatchResult::InvalidPatch},
        BadPatch{"SourceReadPastEnd", PatchWriter(kSource.size(), 11).source_read(11).finish(kSource, text("ABCDEFGHIJK")),
                 BpsPatchResult::InvalidPatch},
        BadPatch{"SourceCopyBeforeStart", PatchWriter(kSource.size(), 1).source_copy(1, -1).finish(kSource, text("A")),
                 BpsPatchResult::InvalidPatch},
        BadPatch{"TargetCopyOfNothing", PatchWriter(kSource.size(), 1).target_copy(1, 0).finish(kSource, text("A")),
                 BpsPatchResult::InvalidPatch},
        BadPatch{"ShorterThanTheDeclaredTarget", PatchWriter(kSource.size(), 40).target_read("ab").finish(kSource, text("ab")),
                 BpsPatchResult::InvalidPatch},
        BadPatch{"MoreThanTheDeclaredTarget", PatchWriter(kSource.size(), 1).source_read(2).finish(kSource, text("AB")),
                 BpsPatchResult::InvalidPatch},
        BadPatch{"HugeDeclaredTarget", PatchWriter(kSource.size(), 1ull << 40).source_read(2).finish(kSource, text("AB")),
                 BpsPatchResult::InvalidPatch},
        // The footer's checksums: the patch's own (last word), the target's, the source's.
        BadPatch{"WrongPatchChecksum", with_byte_flipped(valid_patch(), 1), BpsPatchResult::InvalidPatch},
        BadPatch{"WrongTargetChecksum", PatchWriter(kSource.size(), 2).source_read(2).finish(kSource, text("AC")),
                 BpsPatchResult::InvalidPatch},
        BadPatch{"WrongSourceChecksum", PatchWriter(kSource.size(), 2).source_read(2).finish(text("ABCDEFGHIK"), text("AB")),
                 BpsPatchResult::WrongSource}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

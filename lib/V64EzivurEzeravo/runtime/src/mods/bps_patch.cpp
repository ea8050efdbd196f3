/*
 * Applies a BPS patch to a source held in memory. PatchReader walks the patch from front to back:
 * the marker, three sizes, the metadata, which is skipped, then commands up to a 12-byte footer of
 * checksums. Each command appends bytes to a separate target, taken from the source, the patch or
 * the target itself. The caller's output is replaced only after the sizes and all three checksums
 * match.
 */
#include "recomp/mods/bps_patch.hpp"

#include <cstring>
#include <optional>

#include <zlib.h>

namespace recomp::mods {
namespace {

constexpr std::size_t kFooterSize = 12;
// Limits only the memory reserved up front. A larger target grows as commands produce its bytes,
// so a declared size alone cannot claim more than 64 MiB.
constexpr std::uint64_t kMaxReserve = 64ull << 20;

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt per call.
    while (!bytes.empty()) {
        std::size_t n = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = crc32(crc, bytes.data(), static_cast<uInt>(n));
        bytes = bytes.subspan(n);
    }
    return static_cast<std::uint32_t>(crc);
}

class PatchReader {
public:
    explicit PatchReader(std::span<const std::uint8_t> patch) : patch_(patch) {}

    std::size_t position() const { return position_; }
    bool skip(std::uint64_t count) {
        // Compares with what is left instead of adding to the position, which could overflow for a
        // huge count.
        if (count > patch_.size() - position_) {
            return false;
        }
        position_ += static_cast<std::size_t>(count);
        return true;
    }
    // Does not check the count: the caller must have compared it with the bytes left.
    std::span<const std::uint8_t> take(std::uint64_t count) {
        std::span<const std::uint8_t> bytes = patch_.subspan(position_, static_cast<std::size_t>(count));
        position_ += static_cast<std::size_t>(count);
        return bytes;
    }

    // The format's variable-length number; nothing when it runs past the end or past 64 bits.
    std::optional<std::uint64_t> number() {
        // Seven bits per byte, lowest first; a set high bit marks the last byte. Each earlier byte
        // also adds the next multiplier, so longer forms do not repeat shorter values. Bytes 0x05
        // 0x81 give 5, then 5 + 128 = 133, then 133 + 1 * 128 = 261.
        std::uint64_t value = 0;
        std::uint64_t multiplier = 1;
        while (position_ < patch_.size()) {
            std::uint8_t byte = patch_[position_++];
            std::uint64_t part = byte & 0x7F;
            if (part != 0 && multiplier > UINT64_MAX / part) {
                return std::nullopt;
            }
            if (__builtin_add_overflow(value, part * multiplier, &value)) {
                return std::nullopt;
            }
            if (byte & 0x80) {
                return value;
            }
            if (multiplier > UINT64_MAX / 128) {
                return std::nullopt;
            }
            multiplier *= 128;
            if (__builtin_add_overflow(value, multiplier, &value)) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // A signed number: magnitude n >> 1, negative when the lowest bit is set.
    std::optional<std::int64_t> signed_number() {
        std::optional<std::uint64_t> n = number();
        if (!n) {
            return std::nullopt;
        }
        // The shift leaves at most 63 bits, so both the cast and the negation fit. For example, 4
        // gives 2 and 5 gives -2.
        auto magnitude = static_cast<std::int64_t>(*n >> 1);
        return (*n & 1) ? -magnitude : magnitude;
    }

    std::optional<std::uint32_t> word() {
        if (patch_.size() - position_ < 4) {
            return std::nullopt;
        }
        // Assembled from the lowest byte up, so the result does not depend on the host's byte
        // order.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; i++) {
            value |= static_cast<std::uint32_t>(patch_[position_++]) << (8 * i);
        }
        return value;
    }

private:
    std::span<const std::uint8_t> patch_;
    std::size_t position_ = 0;
};

// Moves offset by delta; nothing when the result is negative.
std::optional<std::uint64_t> moved(std::uint64_t offset, std::int64_t delta) {
    std::int64_t result = 0;
    if (offset > static_cast<std::uint64_t>(INT64_MAX) || __builtin_add_overflow(static_cast<std::int64_t>(offset), delta, &result) ||
        result < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(result);
}

}  // namespace

// WrongSource means that the size or checksum of the source differs from what the patch names;
// other failures give InvalidPatch. On failure the output keeps its old contents.
BpsPatchResult apply_bps_patch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> patch,
                               std::vector<std::uint8_t>& output) {
    if (patch.size() < 4 || std::memcmp(patch.data(), "BPS1", 4) != 0) {
        return BpsPatchResult::InvalidPatch;
    }
    PatchReader reader(patch);
    reader.skip(4);
    std::optional<std::uint64_t> source_size = reader.number();
    // Once one number fails, the later ones are not read, so testing metadata_size covers all
    // three.
    std::optional<std::uint64_t> target_size = source_size ? reader.number() : std::nullopt;
    std::optional<std::uint64_t> metadata_size = target_size ? reader.number() : std::nullopt;
    if (!metadata_size || !reader.skip(*metadata_size) || reader.position() >= patch.size()) {
        return BpsPatchResult::InvalidPatch;
    }
    if (*source_size != source.size()) {
        return BpsPatchResult::WrongSource;
    }
    // The footer test also keeps actions_end below from wrapping around.
    if (*target_size > kMaxBpsTargetSize || patch.size() < kFooterSize) {
        return BpsPatchResult::InvalidPatch;
    }

    std::vector<std::uint8_t> target;
    target.reserve(static_cast<std::size_t>(std::min(*target_size, kMaxReserve)));
    // Each copy kind has its own offset, which lasts from one command to the next; a command's
    // signed number moves it relative to where the previous copy of that kind ended.
    std::uint64_t source_offset = 0;
    std::uint64_t target_offset = 0;
    const std::size_t actions_end = patch.size() - kFooterSize;
    while (reader.position() < actions_end) {
        std::optional<std::uint64_t> action = reader.number();
        if (!action) {
            return BpsPatchResult::InvalidPatch;
        }
        // The low two bits choose the command, the rest is the length less one. Action 13 is
        // binary 1101: command 1 with length 3 + 1 = 4.
        const std::uint64_t length = (*action >> 2) + 1;
        const std::size_t out = target.size();
        // Every command appends length bytes; the target never grows past its declared size.
        if (length > *target_size - out) {
            return BpsPatchResult::InvalidPatch;
        }
        switch (*action & 3) {
            case 0:  // source read
                // Reads the source at the position the target has reached, so no offset is stored.
                // The sum cannot overflow, as the check above holds it to target_size.
                if (out + length > source.size()) {
                    return BpsPatchResult::InvalidPatch;
                }
                target.insert(target.end(), source.begin() + static_cast<std::ptrdiff_t>(out),
                              source.begin() + static_cast<std::ptrdiff_t>(out + length));
                break;
            case 1: {  // target read
                // These are literal bytes from the patch. The limit is the patch's end, so a run
                // reaching into the footer passes here and is caught by the position check after
                // the loop.
                if (length > patch.size() - reader.position()) {
                    return BpsPatchResult::InvalidPatch;
                }
                std::span<const std::uint8_t> bytes = reader.take(length);
                target.insert(target.end(), bytes.begin(), bytes.end());
                break;
            }
            case 2: {  // source copy
                std::optional<std::int64_t> delta = reader.signed_number();
                std::optional<std::uint64_t> offset = delta ? moved(source_offset, *delta) : std::nullopt;
                // The offset is tested first, so the subtraction cannot wrap.
                if (!offset || *offset > source.size() || length > source.size() - *offset) {
                    return BpsPatchResult::InvalidPatch;
                }
                target.insert(target.end(), source.begin() + static_cast<std::ptrdiff_t>(*offset),
                              source.begin() + static_cast<std::ptrdiff_t>(*offset + length));
                source_offset = *offset + length;
                break;
            }
            default: {  // target copy: byte by byte, so a copy that overlaps its output repeats it
                std::optional<std::int64_t> delta = reader.signed_number();
                std::optional<std::uint64_t> offset = delta ? moved(target_offset, *delta) : std::nullopt;
                // The start must lie before the current end, which makes every run below at least
                // one byte long.
                if (!offset || *offset >= out) {
                    return BpsPatchResult::InvalidPatch;
                }
                std::uint64_t from = *offset;
                std::uint64_t remaining = length;
                while (remaining > 0) {
                    // The bytes from `from` to the current end already exist: copy them as a run.
                    std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, target.size() - from));
                    // The pointers are taken after resize, which may move the buffer. With target
                    // AB, offset 0 and length 5, the runs are 2, 2 and 1 bytes and the target
                    // becomes ABABABA.
                    std::size_t end = target.size();
                    target.resize(end + run);
                    std::memcpy(target.data() + end, target.data() + from, run);
                    from += run;
                    remaining -= run;
                }
                target_offset = from;
                break;
            }
        }
    }
    // The last command may have read into the footer, or the header may have ended inside it. Past
    // this check exactly 12 bytes remain, so the three word() results below are present.
    if (reader.position() != actions_end) {
        return BpsPatchResult::InvalidPatch;
    }
    std::uint32_t source_crc = *reader.word();
    std::uint32_t target_crc = *reader.word();
    std::uint32_t patch_crc = *reader.word();
    // The patch checksum covers everything but itself, including the other two checksums. The size
    // test catches commands that stopped short of the declared target.
    if (crc32_of(patch.first(patch.size() - 4)) != patch_crc || target.size() != *target_size) {
        return BpsPatchResult::InvalidPatch;
    }
    // Comes after the patch checksum, so a damaged patch is not reported here as a wrong source.
    if (crc32_of(source) != source_crc) {
        return BpsPatchResult::WrongSource;
    }
    if (crc32_of(target) != target_crc) {
        return BpsPatchResult::InvalidPatch;
    }
    output = std::move(target);
    return BpsPatchResult::Applied;
}

}  // namespace recomp::mods

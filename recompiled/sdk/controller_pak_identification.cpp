// The upper half of the SDK's controller-pak support: reading the pak's identification block,
// checking its checksums, falling back to the spare copies, rebuilding it (with the bank count
// test) when all are bad, and filling the ControllerPak record. Every transfer goes through the
// block routines; nothing in the game calls these. Game threads only.
#include <array>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/sdk_records.hpp"

namespace {

using game::ControllerPak;
using game::PakId;

constexpr std::uint16_t kScratchBlock = 0, kIdBlock = 1, kLabelBlock = 7, kBankSelectBlock = 0x400;
constexpr std::array<std::uint16_t, 4> kIdCopies = {1, 3, 4, 6};
constexpr std::uint32_t kBlockBytes = 32;
constexpr std::int32_t kMaxBanks = 62;
constexpr std::int32_t kNoValidId = 10, kNoDevice = 11;
constexpr std::uint16_t kDeviceAnswered = 0x0001;
constexpr std::uint8_t kBankMark = 0x80;

struct Pak {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    ControllerPak record;

    std::int32_t read(std::uint16_t block, std::uint32_t dest) const {
        return recomp::call<std::int32_t>(rdram, ctx, func_8009A510, record.queue(), record.port(), block, dest);
    }
    // The stack flag of the write goes into the caller's outgoing argument area.
    std::int32_t write(std::uint16_t block, std::uint32_t source, std::int32_t force) const {
        return recomp::call<std::int32_t>(rdram, ctx, func_8009E870, record.queue(), record.port(), block, source, force);
    }
    std::int32_t select_bank() const { return recomp::call<std::int32_t>(rdram, ctx, func_80099700, record.address()); }
    // Back to bank 0 first, unless it is already selected.
    std::int32_t bank_zero() const {
        if (record.active_bank() == 0) {
            return 0;
        }
        record.set_active_bank(0);
        return select_bank();
    }
    // Whether the ID's two checksums, computed into the halfwords at sum and inverted, match its own.
    bool checksums_match(std::uint32_t id, std::uint32_t sum, std::uint32_t inverted) const {
        recomp::call(rdram, ctx, func_80098B9C, id, sum, inverted);
        const PakId view(rdram, id);
        return recomp::load_u16(rdram, sum) == view.checksum() && recomp::load_u16(rdram, inverted) == view.inverted_checksum();
    }
};

bool same_block(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t i = 0; i < kBlockBytes; i++) {
        if (recomp::load_u8(rdram, a + i) != recomp::load_u8(rdram, b + i)) {
            return false;
        }
    }
    return true;
}

void copy_block(std::uint8_t* rdram, std::uint32_t dest, std::uint32_t source, std::uint32_t count = kBlockBytes) {
    for (std::uint32_t i = 0; i < count; i++) {
        recomp::store_u8(rdram, dest + i, recomp::load_u8(rdram, source + i));
    }
}

}  // namespace

// Selects the pak's active bank by writing a block of its number to the bank selector.
void func_80099700(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pak_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    const Pak pak{rdram, ctx, ControllerPak(rdram, pak_addr)};
    for (std::uint32_t i = 0; i < kBlockBytes; i++) {
        recomp::store_u8(rdram, frame.at(0x38) + i, pak.record.active_bank());
    }
    recomp::set_result(ctx, pak.write(kBankSelectBlock, frame.at(0x38), 0));
}

// The ID block's checksum and inverted checksum over its first 14 halfwords, into the halfwords
// at a1 and a2; v0 = 0.
void func_80098B9C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [id_addr, sum_addr, inverted_addr] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const PakId id(rdram, id_addr);
    recomp::store_u16(rdram, sum_addr, 0);
    recomp::store_u16(rdram, inverted_addr, 0);
    for (std::uint32_t i = 0; i < PakId::kHalvesCount; i++) {
        const std::uint16_t h = id.halves(i);
        recomp::store_u16(rdram, sum_addr, static_cast<std::uint16_t>(recomp::load_u16(rdram, sum_addr) + h));
        recomp::store_u16(rdram, inverted_addr, static_cast<std::uint16_t>(recomp::load_u16(rdram, inverted_addr) + static_cast<std::uint16_t>(~h)));
    }
    recomp::set_result(ctx, 0);
}

// The sum of the a1 bytes at a0, modulo 2^16 (0 for a count of 0 or less).
void func_80098B20(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [data, count] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    std::uint16_t sum = 0;
    for (std::int32_t i = 0; i < count; i++) {
        sum = static_cast<std::uint16_t>(sum + recomp::load_u8(rdram, data + static_cast<std::uint32_t>(i)));
    }
    recomp::set_result(ctx, sum);
}

// Reads and checks the pak's identification (repairing or rebuilding it when needed) and sets up
// the ControllerPak at a0 with its layout and label; v0 = result code.
void func_80099148(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pak_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x88);
    const Pak pak{rdram, ctx, ControllerPak(rdram, pak_addr)};
    const std::uint32_t buffer = frame.at(0x60), rebuilt = frame.at(0x40), current_slot = frame.at(0x38);
    auto finish = [&](std::int32_t result) { recomp::set_result(ctx, result); };
    if (const std::int32_t r = pak.bank_zero(); r != 0) {
        return finish(r);
    }
    if (const std::int32_t r = pak.read(kIdBlock, buffer); r != 0) {
        return finish(r);
    }
    std::uint32_t current = buffer;
    if (!pak.checksums_match(buffer, frame.at(0x82), frame.at(0x80))) {
        const auto r = recomp::call<std::int32_t>(rdram, ctx, func_80098FE4, pak_addr, buffer);
        if (r == kNoValidId) {
            if (const auto rr = recomp::call<std::int32_t>(rdram, ctx, func_80098C98, pak_addr, buffer, rebuilt); rr != 0) {
                return finish(rr);
            }
            current = rebuilt;
        } else if (r != 0) {
            return finish(r);
        }
    }
    recomp::store_u32(rdram, current_slot, current);
    if ((PakId(rdram, current).device_word() & kDeviceAnswered) == 0) {
        if (const auto r = recomp::call<std::int32_t>(rdram, ctx, func_80098C98, pak_addr, current, rebuilt); r != 0) {
            return finish(r);
        }
        current = rebuilt;
        recomp::store_u32(rdram, current_slot, current);
        if ((PakId(rdram, current).device_word() & kDeviceAnswered) == 0) {
            return finish(kNoDevice);
        }
    }
    const PakId id(rdram, current);
    const ControllerPak& record = pak.record;
    copy_block(rdram, record.id_address(), current);
    record.set_format_version(id.format_version());
    const std::uint32_t banks = id.bank_count();
    record.set_banks(id.bank_count());
    record.set_first_data_page(2 * banks + 3);
    record.set_directory_entries(16);
    record.set_index_table_block(8);
    record.set_index_mirror_block(8 * banks + 8);
    record.set_directory_block(16 * banks + 8);
    finish(pak.read(kLabelBlock, record.label_address()));
}

// Looks for a valid spare copy of the ID (blocks 3, 4, 6) into the buffer a1 and writes it over
// the other copies; v0 = result code (10: none is valid).
void func_80098FE4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pak_addr, buffer] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x60);
    const Pak pak{rdram, ctx, ControllerPak(rdram, pak_addr)};
    auto finish = [&](std::int32_t result) { recomp::set_result(ctx, result); };
    if (const std::int32_t r = pak.bank_zero(); r != 0) {
        return finish(r);
    }
    std::size_t found = 0;
    for (std::size_t i = 1; i < kIdCopies.size() && found == 0; i++) {
        if (const std::int32_t r = pak.read(kIdCopies[i], buffer); r != 0) {
            return finish(r);
        }
        if (pak.checksums_match(buffer, frame.at(0x52), frame.at(0x50))) {
            found = i;
        }
    }
    if (found == 0) {
        return finish(kNoValidId);
    }
    for (std::size_t i = 0; i < kIdCopies.size(); i++) {
        if (i != found) {
            if (const std::int32_t r = pak.write(kIdCopies[i], buffer, 1); r != 0) {
                return finish(r);
            }
        }
    }
    finish(0);
}

// Rebuilds the ID: a2 = the new PakId (may be a1, the damaged one), with the serial of the
// damaged one and the bank count from testing each bank's block 0; writes it to every copy and
// reads it back; v0 = result code.
void func_80098C98(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pak_addr, damaged_addr, new_addr] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0xA0);
    const Pak pak{rdram, ctx, ControllerPak(rdram, pak_addr)};
    const std::uint32_t test = frame.at(0x7C), readback = frame.at(0x5C);
    auto finish = [&](std::int32_t result) { recomp::set_result(ctx, result); };
    if (const std::int32_t r = pak.bank_zero(); r != 0) {
        return finish(r);
    }
    const PakId damaged(rdram, damaged_addr), fresh(rdram, new_addr);
    fresh.set_repair_mark(0xFFFFFFFF);
    // The free word comes from an empty routine here: it keeps what v0 held.
    fresh.set_random_word(recomp::register_value(ctx, reg::v0));
    copy_block(rdram, fresh.serial_address(), damaged.serial_address(), 16);

    std::int32_t j = 0;
    for (; j < kMaxBanks; j++) {
        pak.record.set_active_bank(static_cast<std::uint8_t>(j));
        if (const std::int32_t r = pak.select_bank(); r != 0) {
            return finish(r);
        }
        if (const std::int32_t r = pak.read(kScratchBlock, test); r != 0) {
            return finish(r);
        }
        recomp::store_u8(rdram, test, static_cast<std::uint8_t>(j | kBankMark));
        for (std::uint32_t i = 1; i < kBlockBytes; i++) {
            recomp::store_u8(rdram, test + i, static_cast<std::uint8_t>(~recomp::load_u8(rdram, test + i)));
        }
        if (const std::int32_t r = pak.write(kScratchBlock, test, 0); r != 0) {
            return finish(r);
        }
        if (const std::int32_t r = pak.read(kScratchBlock, readback); r != 0) {
            return finish(r);
        }
        if (!same_block(rdram, test, readback)) {
            break;
        }
        if (j > 0) {
            pak.record.set_active_bank(0);
            if (const std::int32_t r = pak.select_bank(); r != 0) {
                return finish(r);
            }
            if (const std::int32_t r = pak.read(kScratchBlock, test); r != 0) {
                return finish(r);
            }
            if (recomp::load_u8(rdram, test) != kBankMark) {
                break;  // the write to bank j reached bank 0
            }
        }
    }
    pak.record.set_active_bank(0);
    if (const std::int32_t r = pak.select_bank(); r != 0) {
        return finish(r);
    }
    fresh.set_device_word(static_cast<std::uint16_t>((damaged.device_word() & 0xFFFE) | (j > 0 ? kDeviceAnswered : 0)));
    fresh.set_bank_count(static_cast<std::uint8_t>(j));
    fresh.set_format_version(damaged.format_version());
    recomp::call(rdram, ctx, func_80098B9C, new_addr, fresh.checksum_address(), fresh.inverted_checksum_address());
    for (const std::uint16_t block : kIdCopies) {
        if (const std::int32_t r = pak.write(block, new_addr, 1); r != 0) {
            return finish(r);
        }
    }
    if (const std::int32_t r = pak.read(kIdBlock, test); r != 0) {
        return finish(r);
    }
    finish(same_block(rdram, test, new_addr) ? 0 : kNoValidId);
}

// The lower half of the SDK's controller-pak support: exclusive access to the serial interface,
// the 64-byte transfer to and from the controllers' command memory, the status and block command
// builders over pak_pif_buffer, the address and data checksums, and the block read and write
// with their retries. Nothing in the game calls these; the serial interface's registers have no
// model here (the transfer start ends the process at the busy test). Game threads only; the
// access queue serialises them.
#include <array>

#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"
#include "sdk/hardware_registers.hpp"

namespace {
namespace controller_pak_transfer {

using game::PakBlockCommand;
using game::PakStatusRequest;

constexpr std::uint32_t kPifBufferSize = 0x40, kControlWord = 0x3C;
constexpr std::uint8_t kSkipPort = 0x00, kEndOfCommands = 0xFE, kFiller = 0xFF;
constexpr std::uint8_t kPortError = 0xC0;
constexpr std::uint32_t kTransferBlockBytes = 32;
constexpr std::int32_t kToControllers = 1, kFromControllers = 0;
constexpr std::int32_t kBusy = -1, kPortFailed = 1, kPakChanged = 2, kPakProblem = 4;
constexpr std::uint8_t kStatusInserted = 0x01, kStatusChanged = 0x02, kStatusProblem = 0x04;

// Clears pak_pif_buffer and sets its control word, as every builder does first.
void clear_pif_buffer(std::uint8_t* rdram) {
    for (std::uint32_t i = 0; i < kPifBufferSize; i += 4) {
        recomp::store_u32(rdram, game::kPakPifBuffer + i, 0);
    }
    recomp::store_u32(rdram, game::kPakPifBuffer + kControlWord, 1);
}

void copy_bytes(std::uint8_t* rdram, std::uint32_t dest, std::uint32_t source, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; i++) {
        recomp::store_u8(rdram, dest + i, recomp::load_u8(rdram, source + i));
    }
}

std::int32_t start_transfer(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t direction) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80098A70, direction, game::kPakPifBuffer.address);
}

void receive(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t queue, std::uint32_t into) {
    recomp::call(rdram, ctx, osRecvMesg_recomp, queue, into, n64os::kMessageBlock);
}

// Builds the block command for port in the frame at command, then lays it into pak_pif_buffer
// behind one skip byte per lower port.
void lay_out_block_command(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t command, std::int32_t port,
                           std::uint16_t block, bool write, std::uint32_t data) {
    clear_pif_buffer(rdram);
    const PakBlockCommand c(rdram, command);
    c.set_filler(kFiller);
    c.set_sent(write ? 0x23 : 0x03);
    c.set_expected(write ? 0x01 : 0x21);
    c.set_command(write ? PakBlockCommand::kWrite : PakBlockCommand::kRead);
    const auto checksum = recomp::call<std::uint32_t>(rdram, ctx, func_8009EBE0, block);
    const auto field = static_cast<std::uint16_t>((block << 5) | checksum);
    c.set_address_high(static_cast<std::uint8_t>(field >> 8));
    c.set_address_low(recomp::low_byte(field));
    for (std::uint32_t i = 0; i < kTransferBlockBytes; i++) {
        c.set_data(i, write ? recomp::load_u8(rdram, data + i) : kFiller);
    }
    c.set_checksum(kFiller);
    std::uint32_t at = game::kPakPifBuffer;
    for (std::int32_t i = 0; i < port; i++) {
        recomp::store_u8(rdram, at++, kSkipPort);
    }
    copy_bytes(rdram, at, command, PakBlockCommand::kSize);
    recomp::store_u8(rdram, at + PakBlockCommand::kSize, kEndOfCommands);
}

// The attempts of a block transfer whose command went out: fetch the reply (again), judge it, and
// on a checksum mismatch ask the pak's status; at most four attempts. data is the block whose
// checksum the reply must carry (0: the reply's own data, which then goes to dest).
std::int32_t judge_replies(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t queue, std::int32_t port,
                           std::uint32_t reply, std::uint32_t data, std::uint32_t dest) {
    const PakBlockCommand copy(rdram, reply);
    std::int32_t result;
    std::int32_t retries = 2;
    do {
        start_transfer(rdram, ctx, kFromControllers);
        receive(rdram, ctx, queue, 0);
        copy_bytes(rdram, reply, game::kPakPifBuffer + static_cast<std::uint32_t>(port), PakBlockCommand::kSize);
        if ((copy.expected() & kPortError) != 0) {
            result = kPortFailed;
        } else if (recomp::call<std::uint32_t>(rdram, ctx, func_8009EC90, data != 0 ? data : copy.data_address(0)) ==
                   copy.checksum()) {
            if (dest != 0) {
                copy_bytes(rdram, dest, copy.data_address(0), kTransferBlockBytes);
            }
            result = 0;
        } else {
            result = recomp::call<std::int32_t>(rdram, ctx, func_8008BF90, queue, port);
            if (result != 0) {
                break;
            }
            result = kPakProblem;
        }
    } while (result == kPakProblem && retries-- >= 0);
    return result;
}

}  // namespace controller_pak_transfer
}  // namespace

// Creates the serial-interface access queue holding its one message.
void func_800989B0(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    game::kSiAccessReady.store(rdram, 1);
    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, game::kSiAccessQueue.address, game::kSiAccessMessage.address, 1);
    recomp::call(rdram, ctx, osSendMesg_recomp, game::kSiAccessQueue.address, 0u, 0);
}

// Acquires the serial interface, creating the access queue on first use; blocks until it is free.
void func_80098A00(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace controller_pak_transfer;
    recomp::Frame frame(ctx, 0x20);
    if (game::kSiAccessReady.load(rdram) == 0) {
        recomp::call(rdram, ctx, func_800989B0);
    }
    receive(rdram, ctx, game::kSiAccessQueue, frame.at(0x1C));
}

// Releases the serial interface.
void func_80098A44(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, osSendMesg_recomp, game::kSiAccessQueue.address, 0u, 0);
}

// Starts the 64-byte transfer of the buffer a1 to (a0 = 1) or from (a0 = 0) the controllers'
// command memory; v0 = 0, or -1 when the interface is busy. The busy test and the interface's
// registers have no model here.
void func_80098A70(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace controller_pak_transfer;
    const auto [direction, buffer] = recomp::args<std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::store_s32(rdram, frame.home(0), direction);
    recomp::store_u32(rdram, frame.home(1), buffer);
    if (recomp::call<std::int32_t>(rdram, ctx, func_8009D8E0) != 0) {
        recomp::set_result(ctx, kBusy);
        return;
    }
    // The cache write-back (direction 1) and invalidation (direction 0) are empty routines here.
    recomp::call(rdram, ctx, osVirtualToPhysical_recomp, buffer);
    sdk::unmodelled_register(__func__, sdk::kSiDramAddress);
}

// Builds in pak_pif_buffer the status request with command byte a0 for every port that
// pak_port_count covers.
void func_8009A37C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace controller_pak_transfer;
    const auto [command] = recomp::args<std::uint8_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    clear_pif_buffer(rdram);
    const PakStatusRequest entry(rdram, frame.at(0xC));
    entry.set_filler(kFiller);
    entry.set_sent(0x01);
    entry.set_expected(0x03);
    entry.set_command(command);
    entry.set_type_low(kFiller);
    entry.set_type_high(kFiller);
    entry.set_status(kFiller);
    entry.set_end_filler(kFiller);
    std::uint32_t at = game::kPakPifBuffer;
    for (std::uint32_t i = 0; i < game::kPakPortCount.load(rdram); i++, at += PakStatusRequest::kSize) {
        copy_bytes(rdram, at, entry.address(), PakStatusRequest::kSize);
    }
    recomp::store_u8(rdram, at, kEndOfCommands);
}

// Decodes the status replies into the OSContStatus array a1 and the answering ports' bit
// pattern into the byte at a0.
void func_8009A454(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace controller_pak_transfer;
    const auto [pattern_addr, statuses] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    std::uint8_t pattern = 0;
    const PakStatusRequest entry(rdram, frame.at(0xC));
    for (std::uint32_t i = 0; i < game::kPakPortCount.load(rdram); i++) {
        copy_bytes(rdram, entry.address(), game::kPakPifBuffer + PakStatusRequest::kSize * i, PakStatusRequest::kSize);
        const n64os::OSContStatus status = n64os::OSContStatus::port(rdram, statuses, static_cast<int>(i));
        status.set_error(static_cast<std::uint8_t>((entry.expected() & kPortError) >> 4));
        if (entry.expected() < 0x40) {
            status.set_type(static_cast<std::uint16_t>((entry.type_high() << 8) | entry.type_low()));
            status.set_status(entry.status());
            pattern = static_cast<std::uint8_t>(pattern | (1u << i));
        }
    }
    recomp::store_u8(rdram, pattern_addr, pattern);
}

// The pak status of port a1, the transfers awaited on queue a0; v0 = result code. The caller
// holds the serial interface.
void func_8008BF90(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace controller_pak_transfer;
    const auto [queue, port] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    recomp::call(rdram, ctx, func_8009A37C, 0);
    start_transfer(rdram, ctx, kToControllers);
    receive(rdram, ctx, queue, frame.at(0x38));
    const std::int32_t r = start_transfer(rdram, ctx, kFromControllers);
    receive(rdram, ctx, queue, frame.at(0x38));
    recomp::call(rdram, ctx, func_8009A454, frame.at(0x37), frame.at(0x24));
    const n64os::OSContStatus status = n64os::OSContStatus::port(rdram, frame.at(0x24), port);
    const std::uint8_t s = status.status();
    std::int32_t result = r;
    if ((s & kStatusInserted) != 0 && (s & kStatusChanged) != 0) {
        result = kPakChanged;
    } else if (status.error() != 0 || (s & kStatusInserted) == 0) {
        result = kPortFailed;
    } else if ((s & kStatusProblem) != 0) {
        result = kPakProblem;
    }
    recomp::set_result(ctx, result);
}

// Builds the block read command for port a0, block a1.
void func_8009A724(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace controller_pak_transfer;
    const auto [port, block] = recomp::args<std::int32_t, std::uint16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x50);
    lay_out_block_command(rdram, ctx, frame.at(0x24), port, block, false, 0);
}

// Builds the block write command for port a0, block a1, with the 32 bytes at a2.
void func_8009EA6C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace controller_pak_transfer;
    const auto [port, block, data] = recomp::args<std::int32_t, std::uint16_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    lay_out_block_command(rdram, ctx, frame.at(0x2C), port, block, true, data);
}

// The 5-bit address checksum of block number a0 (x^5 + x^4 + x^2 + 1 over its 11 bits).
void func_8009EBE0(std::uint8_t* rdram, RegisterContext* ctx) {
    auto [n] = recomp::args<std::uint16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x10);
    std::uint32_t crc = 0;
    for (int i = 0; i < 16; i++) {
        const std::uint32_t t = (crc & 0x10) != 0 ? 0x15 : 0;
        crc = (crc << 1) & 0xFF;
        crc |= (n >> 10) & 1;
        n = static_cast<std::uint16_t>(n << 1);
        crc ^= t;
    }
    recomp::store_u8(rdram, frame.at(0xF), recomp::low_byte(crc));
    recomp::set_result(ctx, crc & 0x1F);
}

// The 8-bit data checksum of the 32 bytes at a0 (x^8 + x^7 + x^2 + 1, followed by eight zero bits).
void func_8009EC90(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace controller_pak_transfer;
    const auto [data] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x10);
    std::uint32_t crc = 0;
    for (std::uint32_t i = 0; i <= kTransferBlockBytes; i++) {
        for (int j = 7; j >= 0; j--) {
            const std::uint32_t t = (crc & 0x80) != 0 ? 0x85 : 0;
            crc = (crc << 1) & 0xFF;
            if (i < kTransferBlockBytes) {
                crc |= (recomp::load_u8(rdram, data + i) >> j) & 1;
            }
            crc ^= t;
        }
    }
    recomp::store_u8(rdram, frame.at(0xF), recomp::low_byte(crc));
    recomp::set_result(ctx, crc);
}

// Reads block a2 of the pak on port a1 into the 32 bytes at a3, the transfers awaited on queue
// a0; v0 = result code.
void func_8009A510(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace controller_pak_transfer;
    const auto [queue, port, block, dest] =
        recomp::args<std::uint32_t, std::int32_t, std::uint16_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x88);
    recomp::call(rdram, ctx, func_80098A00);
    game::kPakLastCommand.store(rdram, PakBlockCommand::kRead);
    recomp::call(rdram, ctx, func_8009A724, port, block);
    start_transfer(rdram, ctx, kToControllers);
    receive(rdram, ctx, queue, 0);
    const std::int32_t result = judge_replies(rdram, ctx, queue, port, frame.at(0x54), 0, dest);
    recomp::call(rdram, ctx, func_80098A44);
    recomp::set_result(ctx, result);
}

// Writes the 32 bytes at a3 to block a2 of the pak on port a1 (blocks 1 to 6 only when the stack
// flag is 1), the transfers awaited on queue a0; v0 = result code.
void func_8009E870(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace controller_pak_transfer;
    const auto [queue, port, block, source, force] =
        recomp::args<std::uint32_t, std::int32_t, std::uint16_t, std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x80);
    if (force != 1 && block > 0 && block < 7) {
        recomp::set_result(ctx, 0);
        return;
    }
    recomp::call(rdram, ctx, func_80098A00);
    game::kPakLastCommand.store(rdram, PakBlockCommand::kWrite);
    recomp::call(rdram, ctx, func_8009EA6C, port, block, source);
    start_transfer(rdram, ctx, kToControllers);
    receive(rdram, ctx, queue, 0);
    const std::int32_t result = judge_replies(rdram, ctx, queue, port, frame.at(0x4C), source, 0);
    recomp::call(rdram, ctx, func_80098A44);
    recomp::set_result(ctx, result);
}

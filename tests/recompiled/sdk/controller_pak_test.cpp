// Controller-pak access: checksums, command builders and the status decoder directly; block
// reads and writes, the status query and the identification against a small fake pak that stands
// in for the serial transfer (the serial interface has no model in the runtime).
#include <array>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

using Block = std::array<std::uint8_t, 32>;
constexpr std::uint32_t kQueue = 0x80100000, kQueueSlots = 0x80100020, kData = 0x80100100, kPak = 0x80100200;
// Not port 0, so block commands start at an offset in the buffer and a routine that ignores its
// port argument is caught.
constexpr std::int32_t kPort = 1;

// One pak on port kPort behind the serial transfer: it runs the command list when the buffer goes
// to the controllers and hands back its last reply when the buffer is fetched; every transfer
// posts the serial-interface event on kQueue. Banks beyond the pak's own alias onto them.
struct FakePak {
    int banks = 1;
    // Keyed by bank and block number. A block that was never written is created on first use,
    // filled with zeros.
    std::map<std::pair<int, int>, Block> blocks;
    int bank = 0;
    // Bit 0 set: a pak is present and nothing is wrong with it.
    std::uint8_t status = 0x01;
    bool port_error = false;
    bool scratch_ignores_writes = false;
    int bad_checksums = 0;  // replies fetched with a wrong data checksum
    std::vector<std::uint8_t> reply = std::vector<std::uint8_t>(64, 0);
    std::vector<std::pair<char, int>> log;  // 'r' or 'w', block (bank selections not listed)
    int fetches = 0;

    // Applies the aliasing: with one bank, a block written while bank 1 is selected lands in bank
    // 0. The bank count must not be 0, as it is the divisor.
    Block& block(int n) { return blocks[{bank % banks, n}]; }
};
// The replacement function receives only rdram and the context, so it reaches the pak of the
// running test through this pointer, which the fixture sets.
FakePak* g_pak;

// Uses the game's own checksum routine on a scratch copy, so the fake and the code under test
// agree by construction. The routine itself is checked against fixed values in
// AddressAndDataChecksums.
std::uint8_t data_checksum(std::uint8_t* rdram, RegisterContext* ctx, const std::uint8_t* bytes) {
    constexpr std::uint32_t kScratch = 0x80180000;
    for (std::uint32_t i = 0; i < 32; i++) {
        recomp::store_u8(rdram, kScratch + i, bytes[i]);
    }
    return static_cast<std::uint8_t>(recomp::call<std::uint32_t>(rdram, ctx, func_8009EC90, kScratch));
}

void fake_transfer(std::uint8_t* rdram, RegisterContext* ctx) {
    // Read before anything else, because the nested calls below run on the same context.
    const auto [direction, buffer] = recomp::args<std::int32_t, std::uint32_t>(rdram, ctx);
    FakePak& pak = *g_pak;
    if (direction == 1) {
        std::vector<std::uint8_t> bytes = test::read_bytes(rdram, buffer, 64);
        // A status request sends one byte and has command 0. A block command for port 1 has its
        // 0xFF marker at index 1 and so cannot be taken for one.
        if (bytes[3] == 0 && bytes[1] == 1) {  // status requests, one per port from port 0
            for (std::size_t at = 0; bytes[at] != 0xFE; at += 8) {
                const bool ours = at / 8 == kPort;
                // The top bits of the receive size report errors. 0x80 means that no controller
                // answered, which is so for each port but kPort.
                bytes[at + 2] = static_cast<std::uint8_t>(bytes[at + 2] | (ours && !pak.port_error ? 0 : 0x80));
                bytes[at + 4] = 0x05;
                bytes[at + 5] = 0x00;
                bytes[at + 6] = pak.status;
            }
        } else {
            // Each port in front of the addressed one takes a single zero byte, so the command
            // starts at index kPort.
            std::uint8_t* c = &bytes[kPort];
            // The address is the block number times 32 with a 5-bit checksum in the low bits. For
            // block 3 it is 0x006A, and 0x6A >> 5 = 3.
            const int n = ((c[4] << 8) | c[5]) >> 5;
            if (c[3] == 2) {
                std::copy(pak.block(n).begin(), pak.block(n).end(), c + 6);
                pak.log.emplace_back('r', n);
            } else if (n == 0x400) {
                pak.bank = c[6];
            } else {
                if (!(n == 0 && pak.scratch_ignores_writes)) {
                    std::copy(c + 6, c + 38, pak.block(n).begin());
                }
                pak.log.emplace_back('w', n);
            }
            // The checksum of the 32 data bytes follows them, at 6 + 32 = 0x26, for reads and
            // writes alike.
            c[0x26] = data_checksum(rdram, ctx, c + 6);
            if (pak.port_error) {
                c[2] |= 0xC0;
            }
        }
        pak.reply = bytes;
    } else {
        std::vector<std::uint8_t> bytes = pak.reply;
        // In a status reply byte 3 is the command, 0; in a block reply for port 1 it is the
        // receive size. Status replies therefore neither use up the counter nor get altered, and
        // only the fetched copy is changed.
        if (pak.bad_checksums > 0 && bytes[3] != 0) {
            pak.bad_checksums--;
            bytes[kPort + 0x26] ^= 0x5A;
        }
        test::stage_bytes(rdram, buffer, bytes);
        pak.fetches++;
    }
    // The caller waits for this event after each transfer and would not go on without it. The
    // result is set last, as the send is itself a call on the same context.
    recomp::call(rdram, ctx, osSendMesg_recomp, kQueue, 0u, 0);
    recomp::set_result(ctx, 0);
}

// Fixture that joins the fake pak to the game's pak routines. It creates the event queue, allows
// four ports and replaces the serial transfer by name; host messages are discarded before and
// after, so that none leaks from one test into another.
class ControllerPakTest : public RdramTest {
protected:
    ControllerPakTest() {
        n64os::discard_host_messages();
        recomp::call(rdram, &ctx, osCreateMesgQueue_recomp, kQueue, kQueueSlots, 8);
        recomp::store_u8(rdram, game::kPakPortCount, 4);
        g_pak = &pak;
    }
    ~ControllerPakTest() override { n64os::discard_host_messages(); }

    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    FakePak pak;
    test::GameOverrides overrides{{"func_80098A70", fake_transfer}};

    std::vector<std::uint8_t> pif(std::uint32_t from, std::uint32_t size) {
        return test::read_bytes(rdram, game::kPakPifBuffer + from, size);
    }
    std::int32_t read_block(int block) {
        return recomp::call<std::int32_t>(rdram, &ctx, func_8009A510, kQueue, kPort, block, kData);
    }
    std::int32_t write_block(int block, std::int32_t force) {
        // Five arguments, one more than the registers hold, so this call needs a stack frame and
        // read_block does not.
        recomp::Frame frame(&ctx, 0x18);
        return recomp::call<std::int32_t>(rdram, &ctx, func_8009E870, kQueue, kPort, block, kData, force);
    }
    // A valid identification block with the given device word and bank count.
    Block valid_id(std::uint16_t device_word, std::uint8_t banks, std::uint8_t serial = 0x11) {
        Block id{};
        for (std::size_t i = 8; i < 24; i++) {
            id[i] = static_cast<std::uint8_t>(serial + i);
        }
        id[0x18] = static_cast<std::uint8_t>(device_word >> 8);
        id[0x19] = static_cast<std::uint8_t>(device_word);
        id[0x1A] = banks;
        id[0x1B] = 2;
        std::uint16_t sum = 0, inverted = 0;
        // The sums cover the 14 big-endian halfwords in front of them. One adds the halfwords, the
        // other their complements, so for any contents the two add up to 14 x 0xFFFF, which is
        // 0xFFF2 in 16 bits. A test that wants a bad block alters a byte afterwards.
        for (std::size_t i = 0; i < 28; i += 2) {
            const auto h = static_cast<std::uint16_t>((id[i] << 8) | id[i + 1]);
            sum = static_cast<std::uint16_t>(sum + h);
            inverted = static_cast<std::uint16_t>(inverted + static_cast<std::uint16_t>(~h));
        }
        id[0x1C] = static_cast<std::uint8_t>(sum >> 8);
        id[0x1D] = static_cast<std::uint8_t>(sum);
        id[0x1E] = static_cast<std::uint8_t>(inverted >> 8);
        id[0x1F] = static_cast<std::uint8_t>(inverted);
        return id;
    }
};

TEST_F(ControllerPakTest, AddressAndDataChecksums) {
    // 0x10007 gives the same value as 7, so bits above the 16-bit block number do not count.
    for (const auto& [block, checksum] : {std::pair{0, 0}, {1, 0x15}, {3, 0x0A}, {7, 0x01}, {0x400, 0x01}, {0x10007, 0x01}}) {
        EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8009EBE0, block), checksum) << block;
    }
    std::vector<std::uint8_t> counting(32);
    for (std::size_t i = 0; i < 32; i++) {
        counting[i] = static_cast<std::uint8_t>(i);
    }
    for (const auto& [bytes, checksum] : {std::pair{std::vector<std::uint8_t>(32, 0), 0x00},
                                          {std::vector<std::uint8_t>(32, 0xFF), 0x0A}, {counting, 0x33}}) {
        test::stage_bytes(rdram, kData, bytes);
        EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8009EC90, kData), checksum);
    }
}

TEST_F(ControllerPakTest, CommandBuilders) {
    recomp::store_u8(rdram, game::kPakPortCount, 0);
    recomp::call(rdram, &ctx, func_8009A37C, 0);
    // With no ports the list is just its end marker, but the control word at 0x3C still has to be
    // set for the transfer to run.
    EXPECT_EQ(pif(0, 2), (std::vector<std::uint8_t>{0xFE, 0x00}));
    EXPECT_EQ(recomp::load_u32(rdram, game::kPakPifBuffer + 0x3C), 1u);
    recomp::store_u8(rdram, game::kPakPortCount, 2);
    recomp::call(rdram, &ctx, func_8009A37C, 0xAB);
    EXPECT_EQ(pif(0, 17), (std::vector<std::uint8_t>{0xFF, 1, 3, 0xAB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 3, 0xAB, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFE}));

    recomp::store_u8(rdram, game::kPakLastCommand, 9);
    recomp::call(rdram, &ctx, func_8009A724, 2, 3);
    // Two skip bytes for port 2, then the marker, 3 bytes to send, 0x21 to receive (32 data bytes
    // and a checksum), command 2 and the address of block 3: 3 x 32 + 0x0A = 0x6A.
    EXPECT_EQ(pif(0, 8), (std::vector<std::uint8_t>{0, 0, 0xFF, 0x03, 0x21, 0x02, 0x00, 0x6A}));
    EXPECT_EQ(pif(8, 32), std::vector<std::uint8_t>(32, 0xFF));
    EXPECT_EQ(pif(2 + 0x26, 3), (std::vector<std::uint8_t>{0xFF, pif(2 + 0x27, 1)[0], 0xFE}));
    EXPECT_EQ(recomp::load_u8(rdram, game::kPakLastCommand), 9);  // the builders leave it

    test::stage_bytes(rdram, kData, std::vector<std::uint8_t>(32, 0x5C));
    recomp::call(rdram, &ctx, func_8009EA6C, 0, 0x400, kData);
    // 0x23 bytes to send are the command, the two address bytes and 32 of data; the one byte
    // received is the checksum. 0x400 x 32 + 0x01 = 0x8001.
    EXPECT_EQ(pif(0, 6), (std::vector<std::uint8_t>{0xFF, 0x23, 0x01, 0x03, 0x80, 0x01}));
    EXPECT_EQ(pif(6, 32), std::vector<std::uint8_t>(32, 0x5C));
    EXPECT_EQ(pif(0x28, 1)[0], 0xFE);
}

TEST_F(ControllerPakTest, StatusDecoderFillsOnlyAnsweringPorts) {
    constexpr std::uint32_t kPattern = 0x80100300, kStatuses = 0x80100310;
    // Filled with a marker, so that a status entry the decoder should leave alone can be told from
    // one it wrote.
    test::stage_bytes(rdram, kStatuses, std::vector<std::uint8_t>(16, 0xEE));
    recomp::store_u8(rdram, game::kPakPortCount, 0);
    recomp::store_u8(rdram, kPattern, 0x77);
    recomp::call(rdram, &ctx, func_8009A454, kPattern, kStatuses);
    EXPECT_EQ(recomp::load_u8(rdram, kPattern), 0);
    EXPECT_EQ(test::read_bytes(rdram, kStatuses, 16), std::vector<std::uint8_t>(16, 0xEE));

    recomp::store_u8(rdram, game::kPakPortCount, 2);
    // Two replies that differ only in the receive size: 0x03 is clean, 0x83 has the no-answer bit.
    // The decoder reports that as error 8, the top bits shifted down by four, and leaves port 1
    // out of the pattern.
    test::stage_bytes(rdram, game::kPakPifBuffer, {0xFF, 1, 0x03, 0, 0x05, 0x00, 0x01, 0xFF,  //
                                                   0xFF, 1, 0x83, 0, 0x05, 0x00, 0x01, 0xFF, 0xFE});
    recomp::call(rdram, &ctx, func_8009A454, kPattern, kStatuses);
    EXPECT_EQ(recomp::load_u8(rdram, kPattern), 1);
    const auto first = n64os::OSContStatus::port(rdram, kStatuses, 0), second = n64os::OSContStatus::port(rdram, kStatuses, 1);
    EXPECT_EQ(std::make_tuple(first.type(), first.status(), first.error()), std::make_tuple(std::uint16_t{5}, std::uint8_t{1}, std::uint8_t{0}));
    EXPECT_EQ(second.error(), 8);
    EXPECT_EQ(second.type(), 0xEEEE);  // left as it was
}

TEST_F(ControllerPakTest, StatusQueryResults) {
    struct Case {
        std::uint8_t status;
        bool port_error;
        std::int32_t result;
    };
    // Bit 0 of the status is pak present, bit 1 pak changed, bit 2 a bad address checksum. A
    // changed pak gives 2 even though one is present; an absent pak and a silent port both give 1.
    for (const Case& c : {Case{0x01, false, 0}, Case{0x03, false, 2}, Case{0x00, false, 1}, Case{0x01, true, 1},
                          Case{0x05, false, 4}}) {
        pak.status = c.status;
        pak.port_error = c.port_error;
        EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8008BF90, kQueue, kPort), c.result) << int{c.status};
    }
}

TEST_F(ControllerPakTest, ABlockReadRetriesChecksumMismatchesWhileTheStatusIsClean) {
    pak.block(9).fill(0x42);
    EXPECT_EQ(read_block(9), 0);
    EXPECT_EQ(test::read_bytes(rdram, kData, 32), std::vector<std::uint8_t>(32, 0x42));
    EXPECT_EQ(recomp::load_u8(rdram, game::kPakLastCommand), 2);

    struct Case {
        int bad, fetches, result;
        std::uint8_t status;
        bool port_error;
    };
    // Fetches: one per attempt, plus one per status query after a mismatch. The command is not
    // sent again, so once a status query has run the reply fetched is the status reply: a clean
    // status retries to the fourth attempt and gives 4; a status problem ends at once. Every read
    // acquires the serial interface, so each one also shows the previous one released it.
    for (const Case& c : {Case{1, 4 + 4, 4, 0x01, false}, Case{1, 2, 1, 0x00, false}, Case{1, 2, 4, 0x05, false},
                          Case{1, 2, 2, 0x03, false}, Case{0, 1, 1, 0x01, true}, Case{0, 1, 0, 0x01, false}}) {
        pak.bad_checksums = c.bad;
        pak.status = c.status;
        pak.port_error = c.port_error;
        pak.fetches = 0;
        EXPECT_EQ(read_block(9), c.result) << c.bad << " " << int{c.status};
        EXPECT_EQ(pak.fetches, c.fetches) << c.bad << " " << int{c.status};
    }
}

TEST_F(ControllerPakTest, WritesToBlocksOneToSixNeedTheForceFlag) {
    test::stage_bytes(rdram, kData, std::vector<std::uint8_t>(32, 0x99));
    const std::vector<std::uint8_t> before = pif(0, 64);
    // The refusal returns 0 like a successful write, so a caller cannot tell them apart by the
    // result. The checks below show that nothing was built or sent.
    EXPECT_EQ(write_block(3, 0), 0);
    EXPECT_EQ(pif(0, 64), before);
    EXPECT_EQ(recomp::load_u8(rdram, game::kPakLastCommand), 0);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSiAccessReady), 0u);  // the access queue was not even created
    EXPECT_TRUE(pak.log.empty());
    EXPECT_EQ(write_block(3, 1), 0);
    // Blocks 0 and 7 lie on either side of the protected range and need no flag.
    EXPECT_EQ(write_block(0, 0), 0);
    EXPECT_EQ(write_block(7, 0), 0);
    EXPECT_EQ(pak.log, (std::vector<std::pair<char, int>>{{'w', 3}, {'w', 0}, {'w', 7}}));
    EXPECT_EQ(std::vector<std::uint8_t>(pak.block(7).begin(), pak.block(7).end()), std::vector<std::uint8_t>(32, 0x99));
    EXPECT_EQ(recomp::load_u8(rdram, game::kPakLastCommand), 3);
}

// Fixture for the identification routine, which gets its queue and port from a record in game
// memory. Block 7 holds a label pattern that should turn up in the record after a successful run.
class PakIdentificationTest : public ControllerPakTest {
protected:
    PakIdentificationTest() {
        record.set_queue(kQueue);
        record.set_port(kPort);
        pak.block(7).fill(0x77);
    }
    const game::ControllerPak record{rdram, kPak};
    std::int32_t identify() { return recomp::call<std::int32_t>(rdram, &ctx, func_80099148, kPak); }
    Block id_in_record() {
        Block b{};
        const auto bytes = test::read_bytes(rdram, record.id_address(), 32);
        std::copy(bytes.begin(), bytes.end(), b.begin());
        return b;
    }
};

TEST_F(PakIdentificationTest, AValidIdIsReadWithoutWriting) {
    pak.block(1) = valid_id(0x0001, 1);
    EXPECT_EQ(identify(), 0);
    // One valid ID is enough: the spares are not read and nothing is written.
    EXPECT_EQ(pak.log, (std::vector<std::pair<char, int>>{{'r', 1}, {'r', 7}}));
    EXPECT_EQ(id_in_record(), pak.block(1));
    EXPECT_EQ(test::read_bytes(rdram, record.label_address(), 32), std::vector<std::uint8_t>(32, 0x77));
    EXPECT_EQ(record.banks(), 1);
    EXPECT_EQ(record.format_version(), 2u);
    // A page is 8 blocks. With one bank, page 0 holds the ID, page 1 the index table, page 2 its
    // mirror, pages 3 and 4 the 16 directory entries, and data starts at page 5. That puts the
    // tables at blocks 8, 16 and 24.
    EXPECT_EQ(std::make_tuple(record.first_data_page(), record.directory_entries(), record.index_table_block(),
                              record.index_mirror_block(), record.directory_block()),
              std::make_tuple(5u, 16u, 8u, 16u, 24u));
}

TEST_F(PakIdentificationTest, ADamagedIdIsRepairedFromTheFirstValidSpare) {
    pak.block(1) = valid_id(0x0001, 1);
    pak.block(1)[0x1D] ^= 1;  // bad checksum
    pak.block(3) = valid_id(0x0001, 1);
    pak.block(3)[0x10] ^= 1;  // bad contents
    // Its own serial, so the comparison below can tell that the repair came from block 4.
    pak.block(4) = valid_id(0x0001, 1, 0x40);
    EXPECT_EQ(identify(), 0);
    // The search stops at the first good spare. The repair then goes to the other three copies but
    // not to block 4, its source.
    EXPECT_EQ(pak.log, (std::vector<std::pair<char, int>>{{'r', 1}, {'r', 3}, {'r', 4}, {'w', 1}, {'w', 3}, {'w', 6}, {'r', 7}}));
    EXPECT_EQ(pak.block(1), pak.block(4));
    EXPECT_EQ(pak.block(6), pak.block(4));
    EXPECT_EQ(id_in_record(), pak.block(4));
}

TEST_F(PakIdentificationTest, WithoutAValidCopyTheIdIsRebuiltAndTheBanksCounted) {
    Block damaged = valid_id(0x0100, 9, 0x30);
    damaged[0] = 0x12;  // checksums no longer match
    for (const int copy : {1, 3, 4, 6}) {
        pak.block(copy) = damaged;  // the last spare read is what the rebuild starts from
    }
    // With a single bank, whatever is written for bank 1 shows up in bank 0. That is how the count
    // finds the end of the pak.
    pak.banks = 1;
    recomp::store_u8(rdram, kPak + game::ControllerPak::kActiveBank, 0);
    EXPECT_EQ(identify(), 0);
    const Block rebuilt = pak.block(1);
    // The damaged block claimed 9 banks, so the number comes from probing and not from the old ID.
    EXPECT_EQ(rebuilt[0x1A], 1);               // one bank answered
    EXPECT_EQ(rebuilt[0x19], 0x01);            // device bit set, the other bits kept
    EXPECT_EQ(rebuilt[0x18], 0x01);
    EXPECT_EQ(std::vector<std::uint8_t>(rebuilt.begin(), rebuilt.begin() + 4), std::vector<std::uint8_t>(4, 0xFF));
    EXPECT_EQ(std::vector<std::uint8_t>(rebuilt.begin() + 8, rebuilt.begin() + 24),
              std::vector<std::uint8_t>(damaged.begin() + 8, damaged.begin() + 24));  // serial carried over
    for (const int copy : {3, 4, 6}) {
        EXPECT_EQ(pak.block(copy), rebuilt) << copy;
    }
    EXPECT_EQ(record.first_data_page(), 5u);
    // The probing switches banks, so both the record and the pak have to be back on bank 0
    // afterwards.
    EXPECT_EQ(record.active_bank(), 0);
    EXPECT_EQ(pak.bank, 0);
    EXPECT_EQ(pak.block(0)[0], 0x81);  // the round for bank 1 reached bank 0's block 0
    // The rebuilt block checks out through the routine itself.
    test::stage_bytes(rdram, kData, std::vector<std::uint8_t>(rebuilt.begin(), rebuilt.end()));
    recomp::call(rdram, &ctx, func_80098B9C, kData, kData + 0x40, kData + 0x42);
    EXPECT_EQ(recomp::load_u16(rdram, kData + 0x40), (rebuilt[0x1C] << 8) | rebuilt[0x1D]);
    EXPECT_EQ(recomp::load_u16(rdram, kData + 0x42), (rebuilt[0x1E] << 8) | rebuilt[0x1F]);
}

TEST_F(PakIdentificationTest, APakWhoseBankZeroDoesNotAnswerHasNoDevice) {
    // The checksums are right, but the device bit is clear, and that alone makes the routine
    // rebuild the ID.
    pak.block(1) = valid_id(0x0000, 1);
    // A probe writes to block 0 and reads it back. As the write does not stick, not even bank 0
    // counts, and the rebuilt ID is stored with 0 banks and without the device bit before 11 is
    // returned.
    pak.scratch_ignores_writes = true;
    EXPECT_EQ(identify(), 11);
    EXPECT_EQ(pak.block(1)[0x1A], 0);
    EXPECT_EQ(pak.block(1)[0x19] & 1, 0);
}

TEST_F(PakIdentificationTest, ChecksumsAndByteSum) {
    test::stage_bytes(rdram, kData, std::vector<std::uint8_t>(32, 0));
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80098B9C, kData, kData + 0x40, kData + 0x42), 0);
    EXPECT_EQ(recomp::load_u16(rdram, kData + 0x40), 0);
    // Fourteen complements of 0 add up to 14 x 0xFFFF = 0xDFFF2, cut to 16 bits.
    EXPECT_EQ(recomp::load_u16(rdram, kData + 0x42), 0xFFF2);
    test::stage_bytes(rdram, kData, std::vector<std::uint8_t>(300, 0xFF));
    // 300 x 255 = 76500, which is 10964 once cut to 16 bits. Lengths of 0 and below add nothing
    // and give 0.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80098B20, kData, 300), (300 * 0xFF) & 0xFFFF);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80098B20, kData, 0), 0);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80098B20, kData, -5), 0);
}

}  // namespace

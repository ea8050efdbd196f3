// The game's EEPROM save data: the boot load, the save-slot and erase threads (thread 44), the
// verify that follows every write, and the enter/leave routines of the menus. One thread 44
// exists at a time; it runs from start to finish without waiting (the runtime's EEPROM calls
// return at once) and is the only writer of the save state words besides the enter and leave
// routines (game-loop thread) and the port's autosave (scheduler thread, which skips its write
// while the busy word is set). The runtime's save writer stores the image in the save file.
#include <array>

#include "core/fresh_save_slot.hpp"
#include "core/game_threads.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

using game::SaveSlot;
using game::SaveVerify;

namespace {

constexpr std::uint32_t kSiEvent = 5;
constexpr std::uint32_t kEepromGotSiEvent = 1;
constexpr std::uint32_t kBlockBytes = 8, kEepromBlocks = 64;
constexpr std::uint32_t kSignatureBlock = 0, kSignatureBytes = 16, kSignatureBlocks = 2;
constexpr std::uint32_t kSlotsBlock = 2, kSlotBlocks = 10;
constexpr std::int32_t kOk = 0, kAccessError = -1, kVerifyError = -2;
constexpr std::uint16_t kSaveMode = game::GameState::kSaveMessageMode;

std::int32_t eeprom_read(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t block, std::uint32_t to,
                         std::uint32_t bytes) {
    return recomp::call<std::int32_t>(rdram, ctx, osEepromLongRead_recomp, game::kEepromQueue.address, block, to, bytes);
}
std::int32_t eeprom_write(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t block, std::uint32_t from,
                          std::uint32_t bytes) {
    return recomp::call<std::int32_t>(rdram, ctx, osEepromLongWrite_recomp, game::kEepromQueue.address, block, from, bytes);
}

void set_status(std::uint8_t* rdram, std::int32_t status) { recomp::store_s32(rdram, game::kSaveStatus, status); }
std::int32_t status(const std::uint8_t* rdram) { return recomp::load_s32(rdram, game::kSaveStatus); }

std::uint32_t block_sum(const std::uint8_t* rdram, std::uint32_t at) {
    std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < kBlockBytes; k++) {
        sum += recomp::load_u8(rdram, at + k);
    }
    return sum;
}

// The flag byte of a thread entry: 1 = take the SI event for the thread's duration.
bool takes_si_event(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t flag_addr) {
    const bool take = recomp::load_u8(rdram, flag_addr) == 1;
    if (take) {
        recomp::call(rdram, ctx, func_80002280);
    }
    return take;
}

// The common end of the three thread entries: hands the SI event back, clears the busy word and,
// when asked to, destroys the thread (which does not return).
void finish(std::uint8_t* rdram, RegisterContext* ctx, bool took_si_event) {
    if (took_si_event) {
        recomp::call(rdram, ctx, func_800022AC);
    }
    game::kSaveBusy.store(rdram, 0);
    if (game::kSaveThreadEndsItself.load(rdram) != 0) {
        recomp::call(rdram, ctx, osDestroyThread_recomp, game::threads::kSaveSlot.block);
    }
}

// Verifies blocks at the first block against data, through a descriptor in the caller's frame.
void verify(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t descriptor, std::uint32_t data,
            std::uint32_t first_block, std::int32_t blocks) {
    const SaveVerify v(rdram, descriptor);
    v.set_data(data);
    v.set_first_block(recomp::low_byte(first_block));
    v.set_blocks(blocks);
    recomp::call(rdram, ctx, func_800022DC, descriptor);
}

void start_save_thread(std::uint8_t* rdram, RegisterContext* ctx, const game::GameThreadSpec& spec) {
    recomp::Frame frame(ctx, 0x28);
    const std::uint32_t flag = frame.at(0x27);
    recomp::store_u8(rdram, flag, 1);
    recomp::call(rdram, ctx, osCreateThread_recomp, spec.block, spec.id, spec.entry, flag, spec.stack_top,
                 spec.priority);
    recomp::call(rdram, ctx, osStartThread_recomp, spec.block);
}

void enter_saving(std::uint8_t* rdram) {
    const game::GameState state(rdram, game::kGameState);
    set_status(rdram, kOk);
    game::kSaveThreadEndsItself.store(rdram, 1);
    game::kSaveBusy.store(rdram, 1);
    game::kModeBeforeSave.store(rdram, recomp::load_u32(rdram, state.current_mode_address()));
    state.set_current_mode(kSaveMode);
}

void leave_saving(std::uint8_t* rdram) {
    game::GameState(rdram, game::kGameState)
        .set_current_mode(static_cast<std::int16_t>(recomp::low_half(game::kModeBeforeSave.load(rdram))));
    game::ControllerState(rdram, game::kControllerState).set_read_pending(0);
}

}  // namespace

// Takes the SI event for the save threads: its completions go to the EEPROM queue.
void func_80002280(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, osSetEventMesg_recomp, kSiEvent, game::kEepromQueue.address, kEepromGotSiEvent);
}

// Hands the SI event back to the controller thread's queue with its read-complete record.
void func_800022AC(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, osSetEventMesg_recomp, kSiEvent, game::kSiQueue.address, game::kControllerReadMessage.address);
}

// Verify: a0 descriptor (data, first block, block count); reads the blocks back and compares
// per-block byte sums; the save status becomes 0 or -2.
void func_800022DC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [descriptor] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x448);
    const SaveVerify v(rdram, descriptor);
    const std::uint32_t buffer = frame.at(0x20);
    // The frame holds one sum per EEPROM block: a count beyond the EEPROM compares no more.
    const std::int32_t blocks = v.blocks() < static_cast<std::int32_t>(kEepromBlocks) ? v.blocks() : kEepromBlocks;
    std::array<std::uint32_t, kEepromBlocks> sums{};
    for (std::int32_t i = 0; i < blocks; i++) {
        sums[i] = block_sum(rdram, v.data() + kBlockBytes * i);
    }
    if (eeprom_read(rdram, ctx, v.first_block(), buffer, static_cast<std::uint32_t>(v.blocks()) * kBlockBytes) != 0) {
        set_status(rdram, kVerifyError);
        return;
    }
    for (std::int32_t i = 0; i < blocks; i++) {
        if (block_sum(rdram, buffer + kBlockBytes * i) != sums[i]) {
            set_status(rdram, kVerifyError);
            return;
        }
    }
    set_status(rdram, kOk);
}

// Boot load (thread 44 at boot): a0 flag byte; reads the slots when the EEPROM holds the
// signature, else writes and verifies fresh slots and then the signature.
void func_80002470(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [flag_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x1B0);
    recomp::store_u32(rdram, frame.home(0), flag_addr);
    const bool took = takes_si_event(rdram, ctx, flag_addr);
    const std::uint32_t signature = frame.at(0x18);
    const std::uint32_t slots = frame.at(0x28);
    const std::uint32_t descriptor = frame.at(0x168);

    if (eeprom_read(rdram, ctx, kSignatureBlock, signature, kSignatureBytes) != 0) {
        set_status(rdram, kAccessError);
        finish(rdram, ctx, took);
        return;
    }
    bool matches = true;
    for (std::uint32_t i = 0; i < kSignatureBytes && matches; i++) {
        matches = recomp::load_u8(rdram, signature + i) == game::kSaveSignature.load(rdram, i);
    }
    if (matches) {
        const bool ok = eeprom_read(rdram, ctx, kSlotsBlock, game::kSaveSlots, game::kSaveSlots.count() * SaveSlot::kSize) == 0;
        set_status(rdram, ok ? kOk : kAccessError);
        finish(rdram, ctx, took);
        return;
    }

    game::kFreshSaveFlag.store(rdram, 1);
    // The written copy's unset bytes are zero; the RAM slots keep theirs.
    for (std::uint32_t i = 0; i < game::kSaveSlots.count() * SaveSlot::kSize; i += 4) {
        recomp::store_u32(rdram, slots + i, 0);
    }
    for (std::uint32_t k = 0; k < game::kSaveSlots.count(); k++) {
        game::fill_fresh_slot(SaveSlot::element(rdram, game::kSaveSlots, k));
        game::fill_fresh_slot(SaveSlot::element(rdram, slots, k));
    }
    if (eeprom_write(rdram, ctx, kSlotsBlock, slots, game::kSaveSlots.count() * SaveSlot::kSize) != 0) {
        set_status(rdram, kAccessError);
        finish(rdram, ctx, took);
        return;
    }
    verify(rdram, ctx, descriptor, slots, kSlotsBlock, game::kSaveSlots.count() * kSlotBlocks);
    if (status(rdram) != kOk) {
        finish(rdram, ctx, took);
        return;
    }
    if (eeprom_write(rdram, ctx, kSignatureBlock, game::kSaveSignature, kSignatureBytes) != 0) {
        set_status(rdram, kAccessError);
        finish(rdram, ctx, took);
        return;
    }
    verify(rdram, ctx, descriptor, game::kSaveSignature, kSignatureBlock, kSignatureBlocks);
    if (status(rdram) == kOk) {
        set_status(rdram, kOk);
    }
    finish(rdram, ctx, took);
}

// Save slot (thread 44): a0 flag byte; writes the slot the slot byte names and verifies it.
void func_80002944(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [flag_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    recomp::store_u32(rdram, frame.home(0), flag_addr);
    const bool took = takes_si_event(rdram, ctx, flag_addr);
    const std::uint32_t n = game::kSaveSlotByte.load(rdram);
    const std::uint32_t block = recomp::low_byte(kSlotBlocks * n + kSlotsBlock);
    const std::uint32_t slot = game::kSaveSlots + SaveSlot::kSize * n;
    if (eeprom_write(rdram, ctx, block, slot, SaveSlot::kSize) != 0) {
        set_status(rdram, kAccessError);
    } else {
        verify(rdram, ctx, frame.at(0x1C), slot, block, kSlotBlocks);
        if (status(rdram) == kOk) {
            set_status(rdram, kOk);
        }
    }
    finish(rdram, ctx, took);
}

// Erase (thread 44): a0 flag byte; writes 0xFF over the whole EEPROM. A success leaves the
// status as it was.
void func_80002AF4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [flag_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x230);
    recomp::store_u32(rdram, frame.home(0), flag_addr);
    const bool took = takes_si_event(rdram, ctx, flag_addr);
    const std::uint32_t buffer = frame.at(0x20);
    for (std::uint32_t i = 0; i < kEepromBlocks * kBlockBytes; i += 4) {
        recomp::store_u32(rdram, buffer + i, 0xFFFFFFFF);
    }
    if (eeprom_write(rdram, ctx, kSignatureBlock, buffer, kEepromBlocks * kBlockBytes) != 0) {
        set_status(rdram, kAccessError);
    }
    finish(rdram, ctx, took);
}

// Enter saving: clears the status, marks the save busy and holds the mode at 2000 (the
// controller thread starts no reads meanwhile).
void func_80002BB8(std::uint8_t* rdram, RegisterContext*) { enter_saving(rdram); }
// Enter saving, the second entry of the same body.
void func_80002C70(std::uint8_t* rdram, RegisterContext*) { enter_saving(rdram); }

// Leave saving: restores the mode kept at enter and lets controller reads start again.
void func_80002C50(std::uint8_t* rdram, RegisterContext*) { leave_saving(rdram); }
// Leave saving, the second entry of the same body.
void func_80002D08(std::uint8_t* rdram, RegisterContext*) { leave_saving(rdram); }

// Starts the save-slot thread (id 44, priority 75), which runs at once.
void func_80002BF4(std::uint8_t* rdram, RegisterContext* ctx) { start_save_thread(rdram, ctx, game::threads::kSaveSlot); }

// Starts the erase thread (id 44, priority 75), which runs at once.
void func_80002CAC(std::uint8_t* rdram, RegisterContext* ctx) { start_save_thread(rdram, ctx, game::threads::kEraseSlot); }

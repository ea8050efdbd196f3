// A slot the menu erases reaches the save file through the runtime's save writer, the previous
// good save stays as the backup, and the next start reads the new slot back.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "n64os/callbacks.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/runtime_state.hpp"
#include "recomp/save_storage.hpp"
#include "recompiled/menus/menu_fixture.hpp"
#include "support/child_process.hpp"
#include "support/rom_files.hpp"

namespace {

using namespace game::menus;

constexpr std::uint32_t kSaveBytes = 0x20000, kSlotBlock = 2, kSlotBlocks = 10;
constexpr std::uint8_t kSignature[16] = {'Z', 'E', 'N', 'T', 'O', 'R', 'I', 'K', '-', 'S', 'A', 'V', 'E', '-', '0', '1'};

void no_thread_call(std::uint8_t*, RegisterContext*) {}
// The save thread of the program runs at once and to its end; here it runs in the caller.
void save_thread_in_place(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x20);
    const std::uint32_t flag = frame.at(0x1C);
    recomp::store_u8(rdram, flag, 0);
    recomp::call<void>(rdram, ctx, func_80002944, flag);
}

class MenuSaves : public test::MenuTest {
protected:
    test::GameOverrides threads{{"func_80002BF4", save_thread_in_place},
                                {"osDestroyThread_recomp", no_thread_call},
                                {"osSetEventMesg_recomp", no_thread_call}};
    test::TempFolder folder;

    std::filesystem::path save_path() const { return folder.path() / "saves" / "menu.test.bin"; }
    static std::vector<std::uint8_t> file(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The slot's 80 bytes in the save file (the console's byte order).
    static std::vector<std::uint8_t> file_slot(const std::vector<std::uint8_t>& image, std::uint32_t n) {
        const auto at = image.begin() + 8 * (kSlotBlock + kSlotBlocks * n);
        return {at, at + game::SaveSlot::kSize};
    }
    std::vector<std::uint8_t> ram_slot(std::uint32_t n) const {
        std::vector<std::uint8_t> out;
        for (std::uint32_t i = 0; i < game::SaveSlot::kSize; i++) out.push_back(byte(slot(n).address() + i));
        return out;
    }
};

TEST_F(MenuSaves, AnErasedSlotReachesTheSaveFileAndTheOldSaveStaysAsTheBackup) {
    test::expect_in_child_process([&] {
        recomp::set_config_path(folder.path());
        recomp::launch_registered_game("menu.test", "");
        recomp::set_current_save_type(recomp::SaveType::all_kinds);
        // The previous good save: the signature and four played slots.
        std::vector<std::uint8_t> previous(kSaveBytes, 0);
        std::copy(std::begin(kSignature), std::end(kSignature), previous.begin());
        for (std::uint32_t n = 0; n < 4; n++) {
            for (std::uint32_t i = 0; i < game::SaveSlot::kSize; i++) {
                previous[8 * (kSlotBlock + kSlotBlocks * n) + i] = static_cast<std::uint8_t>(0x40 + n * 8 + (i & 7));
            }
        }
        std::filesystem::create_directories(save_path().parent_path());
        std::ofstream(save_path(), std::ios::binary).write(reinterpret_cast<const char*>(previous.data()), kSaveBytes);
        recomp::open_save_data(rdram);

        // The boot load reads the slots into RAM.
        for (std::uint32_t i = 0; i < 16; i++) recomp::store_u8(rdram, game::kSaveSignature + i, kSignature[i]);
        const std::uint32_t flag = 0x80460000;
        recomp::store_u8(rdram, flag, 0);
        recomp::call<void>(rdram, &ctx, func_80002470, flag);
        ASSERT_EQ(ram_slot(2), file_slot(previous, 2));

        // Slot 2 erased from the menu: pages 23 and 24.
        build_menu();
        state().set_current_mode(300);
        state().set_requested_mode(300);
        set_cursor(2);
        set_page(kPageEraseWrite);
        for (int i = 0; i < 20 && page() == kPageEraseWrite; i++) pages();
        ASSERT_EQ(page(), kPageEraseWait);
        pages();
        ASSERT_EQ(page(), kPageSlotChoice);
        EXPECT_EQ(recomp::load_s32(rdram, game::kSaveStatus), 0);
        EXPECT_EQ(slot(2).saved_word(), 594000u);

        recomp::request_quit();
        recomp::stop_save_writer();
        const std::vector<std::uint8_t> saved = file(save_path());
        ASSERT_EQ(saved.size(), kSaveBytes);
        EXPECT_EQ(file_slot(saved, 2), ram_slot(2));
        EXPECT_EQ(file_slot(saved, 1), file_slot(previous, 1));
        EXPECT_EQ(file(save_path().string() + ".bak"), previous);
        // The next start reads the new slot back.
        EXPECT_EQ(file_slot(recomp::read_save_or_backup(save_path(), kSaveBytes), 2), ram_slot(2));
    });
}

}  // namespace

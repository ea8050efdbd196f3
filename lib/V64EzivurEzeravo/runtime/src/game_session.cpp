#include "recomp/game_session.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "n64os/callbacks.hpp"
#include "n64os/dma_lock.hpp"
#include "n64os/threads.hpp"
#include "platform/thread.hpp"
#include "platform/virtual_memory.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/entry_points.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/heap.hpp"
#include "recomp/mods/mod_manager.hpp"
#include "recomp/rdram.hpp"
#include "recomp/runtime_state.hpp"
#include "recomp/save_storage.hpp"
#include "recomp/sections.hpp"

namespace recomp {
namespace {

constexpr std::uint32_t kRomImageSize = 0x800000;
constexpr std::uint32_t kPatchDataVram = 0x80801000u;

SessionServices g_services;

// Zeroes the whole RDRAM window; returning the pages to the host is much cheaper than writing
// 512 MiB, and leaves them zero-filled when they are opened again.
void clear_rdram(std::uint8_t* rdram) {
    if (platform::decommit_memory(rdram, kRdramWindow) && platform::commit_memory(rdram, kRdramWindow)) {
        return;
    }
    std::memset(rdram, 0, kRdramWindow);
}

void run_boot_callback(std::uint8_t* rdram, RegisterContext& context, const GameRegistration& game) {
    if (game.boot_callback != nullptr) {
        game.boot_callback(rdram, &context);
    }
}

// The soft reset, on the Game Start Thread once the reset flag was seen. False when quit was
// requested on the way: the machine is then left as it is.
bool perform_soft_reset(std::uint8_t* rdram, RegisterContext& context, const GameRegistration& game) {
    g_services.await_game_threads_gone();
    g_services.clear_all_timers();
    g_services.hold_for_reset(rdram);
    if (quit_requested()) {
        g_services.release_reset_hold();
        return false;
    }
    g_services.discard_host_messages();
    {
        std::lock_guard lock(n64os::dma_lock());
        clear_rdram(rdram);
        context = RegisterContext{};
        boot_game_image(rdram, context, game.entry_vram);
        run_boot_callback(rdram, context, game);
        place_recomp_heap(rdram, kRecompHeapBase);
    }
    set_reset_requested(false);
    set_game_status(GameStatus::running);
    g_services.release_reset_hold();
    std::printf("Game soft reset complete: cold boot restarted\n");
    std::fflush(stdout);
    return true;
}

// The current game, or nothing when quit has cleared it in the meantime.
std::optional<std::string> current_game_unless_quit() {
    try {
        return running_game_id();
    } catch (const std::bad_optional_access&) {
        if (quit_requested()) {
            return std::nullopt;
        }
        throw;
    }
}

}  // namespace

void set_session_services(const SessionServices& services) { g_services = services; }

const SessionServices& session_services() { return g_services; }

void run_game_thread_entry(std::uint8_t* rdram, std::uint32_t entry_vram, std::uint32_t initial_sp, std::uint32_t arg) {
    std::optional<std::string> game_id = current_game_unless_quit();
    if (!game_id || quit_requested()) {
        return;
    }
    std::optional<GameRegistration> game = find_registration(*game_id);
    RegisterContext ctx;
    ctx.r[reg::a0] = sign_extend(arg);
    ctx.r[reg::sp] = sign_extend(initial_sp);
    if (game && game->thread_start_callback != nullptr) {
        game->thread_start_callback(rdram, &ctx);
    }
    run_game_entry(rdram, &ctx, get_function(entry_vram));
}

void trigger_soft_reset(std::uint8_t* rdram) {
    set_game_status(GameStatus::resetting);
    set_reset_requested(true);
    g_services.terminate_all_game_threads(rdram);
    // terminate_all_game_threads unwinds this thread; reaching here is a broken binding.
    std::fprintf(stderr, "The soft reset did not end the calling game thread\n");
    std::abort();
}

bool load_stored_rom(const std::string& game_id) {
    std::optional<GameRegistration> game = find_registration(game_id);
    if (!game) {
        return false;
    }
    std::filesystem::path path =
        game->stored_rom_path.empty() ? get_config_path() / stored_rom_file_name(*game) : game->stored_rom_path;
    std::vector<std::uint8_t> bytes = read_file_bytes(path);
    if (bytes.size() != kRomImageSize || rom_digest(bytes) != game->rom_digest) {
        return false;
    }
    set_rom_image(std::move(bytes));
    return true;
}

void boot_game_image(std::uint8_t* rdram, RegisterContext& context, std::int64_t entry_vram) {
    std::uint32_t vram = static_cast<std::uint32_t>(entry_vram);
    reset_function_map();
    map_sections_in_rom_range(kBootRomOffset, static_cast<std::int32_t>(vram), kBootCopySize);
    copy_rom_to_rdram(rdram, vram, kCartridgeBase + kBootRomOffset, kBootCopySize);
    copy_patch_data(rdram, kPatchDataVram);
    context.f_odd = &context.f[0].u32h;
    context.fr_mode = 0;
    store_u32(rdram, 0x80000300u, 1);            // television type: NTSC
    store_u32(rdram, 0x80000308u, 0xB0000000u);  // cartridge ROM base
    store_u32(rdram, 0x8000030Cu, 0);            // reset type: cold
    store_u32(rdram, 0x80000318u, kConsoleMemorySize);
}

namespace {

// Loads the enabled mods of the game about to start; false, with every error reported in one
// message, when any mod fails (the game is then not started).
bool load_mods_for_session(std::uint8_t* rdram, const GameRegistration& game, std::uint32_t& mod_bytes) {
    std::lock_guard lock(mods_mutex());
    std::vector<mods::ModLoadErrorDetails> errors =
        mods::mod_manager().load_enabled_mods(game, running_game_mode_id(), rdram, kRecompHeapBase, mod_bytes);
    if (errors.empty()) {
        return true;
    }
    std::string message = "Error loading mods:\n\n";
    for (const mods::ModLoadErrorDetails& error : errors) {
        std::optional<mods::ModDetails> details = mods::mod_manager().get_mod_summary_by_id(error.mod_id);
        message += details ? details->display_name : error.mod_id;
        message += ": " + mods::load_error_text(error.error);
        if (!error.error_param.empty()) {
            message += " (" + error.error_param + ")";
        }
        message += "\n";
    }
    n64os::report_error(message);
    return false;
}

}  // namespace

bool run_game_session(std::uint8_t* rdram, RegisterContext& context) {
    const GameStatus status = wait_while_game_status(GameStatus::none);
    if (status != GameStatus::running || quit_requested()) {
        return true;
    }
    std::optional<std::string> game_id = current_game_unless_quit();
    if (!game_id) {
        return true;
    }
    if (!load_stored_rom(*game_id)) {
        n64os::report_error("Error opening stored ROM! Please restart this program.");
        set_run_failed();
        request_quit();
        return true;
    }
    GameRegistration game = find_registration(*game_id).value();
    boot_game_image(rdram, context, game.entry_vram);
    run_boot_callback(rdram, context, game);

    std::uint32_t mod_bytes = 0;
    if (!game.mod_game_id.empty() && !load_mods_for_session(rdram, game, mod_bytes)) {
        set_game_status(GameStatus::none);
        return false;
    }
    place_recomp_heap(rdram, (kRecompHeapBase + mod_bytes + 15u) & ~15u);
    set_current_save_type(game.save_type);
    // A quit that came during the boot ends the session here: no save is opened for a game that
    // will not run (the quit has also cleared the current game).
    if (quit_requested()) {
        return true;
    }
    open_save_data(rdram);

    set_game_entered();
    for (;;) {
        try {
            run_game_entry(rdram, &context, game.entry_function);
        } catch (const n64os::thread_terminated&) {
            // A soft reset ended every game thread, this one included.
        }
        {
            std::unique_lock lock(reset_mutex());
            reset_condition().wait(lock, [] { return reset_requested() || quit_requested(); });
            if (quit_requested()) {
                return true;
            }
        }
        if (!perform_soft_reset(rdram, context, game)) {
            return true;
        }
    }
}

void game_start_thread_main(std::uint8_t* rdram, n64os::NativeWindowRef window) {
    platform::set_current_thread_name("Game Start Thread");
    if (const std::int32_t status = g_services.start_runtime_threads(rdram, window); status != 0) {
        n64os::show_startup_error(g_services.renderer_failure_text(status));
        set_run_failed();
        request_quit();
        g_services.stop_event_threads();
        return;
    }
    RegisterContext context;
    try {
        while (!run_game_session(rdram, context)) {
        }
    } catch (const std::exception& e) {
        // Nothing above this thread could catch it: the run ends in order instead.
        n64os::report_error(std::string("The game session ended on an error: ") + e.what());
        set_run_failed();
        request_quit();
    }
}

}  // namespace recomp

#pragma once

#include <cstdint>
#include <string>

#include "n64os/callbacks.hpp"
#include "recomp/register_context.hpp"

// The game session: the "Game Start Thread" that boots the emulated console and runs the game's
// entry routine, the soft reset, and the start of every game thread.
namespace recomp {

inline constexpr std::uint32_t kBootRomOffset = 0x1000;
inline constexpr std::uint32_t kBootCopySize = 0x100000;
inline constexpr std::uint32_t kRecompHeapBase = 0x81000000u;

// The emulated-OS operations the session drives. The start routine binds them to the emulated
// OS before it starts the Game Start Thread; tests bind their own. Written once, before any
// reader runs.
struct SessionServices {
    // Marks the caller as a runtime thread and starts the Gfx, SP Task, VI and Timer threads and
    // the thread cleaner: 0. Otherwise the renderer's set-up status; only the event threads were
    // started then.
    std::int32_t (*start_runtime_threads)(std::uint8_t* rdram, n64os::NativeWindowRef window) = nullptr;
    // The start-up error text for that status, and the join of the event threads after it.
    std::string (*renderer_failure_text)(std::int32_t status) = nullptr;
    void (*stop_event_threads)() = nullptr;
    // Soft reset, on the Game Start Thread, in this order.
    void (*await_game_threads_gone)() = nullptr;
    void (*clear_all_timers)() = nullptr;
    void (*hold_for_reset)(std::uint8_t* rdram) = nullptr;
    void (*discard_host_messages)() = nullptr;
    void (*release_reset_hold)() = nullptr;
    // On a game thread: ends every game thread and unwinds the caller; does not return.
    void (*terminate_all_game_threads)(std::uint8_t* rdram) = nullptr;
};
void set_session_services(const SessionServices& services);
const SessionServices& session_services();

// The body of a game thread once it first runs (on that thread): a fresh register context with
// a0 = arg and sp = initial_sp, the registration's thread start callback, then the function at
// entry_vram. Needs a current game (std::bad_optional_access otherwise); a thread that starts
// after quit was requested returns at once without running game code.
void run_game_thread_entry(std::uint8_t* rdram, std::uint32_t entry_vram, std::uint32_t initial_sp, std::uint32_t arg);

// Front-end reset hook, on a game thread: requests the soft reset, wakes the Game Start Thread
// and unwinds every game thread, the caller included. Does not return.
[[noreturn]] void trigger_soft_reset(std::uint8_t* rdram);

// Body of the "Game Start Thread": starts the runtime's threads, then runs sessions until one
// says the thread may end. A renderer that fails to come up is reported as a start-up error; the
// run is then marked failed, quit is requested and the event threads are joined.
void game_start_thread_main(std::uint8_t* rdram, n64os::NativeWindowRef window);

// One session: waits for a start request, loads the ROM, boots, opens the saves and runs the
// entry routine, soft resets included. True lets the Game Start Thread end.
bool run_game_session(std::uint8_t* rdram, RegisterContext& context);

// Reads the registration's stored ROM, checks size (exactly 8 MiB) and digest, and installs it
// as the cartridge image. False when the id is unknown or the file does not match.
bool load_stored_rom(const std::string& game_id);

// The boot image: the boot range's sections mapped, 1 MiB of ROM from offset 0x1000 at
// entry_vram, the context in 32-bit float mode and the four boot parameter words.
void boot_game_image(std::uint8_t* rdram, RegisterContext& context, std::int64_t entry_vram);

}  // namespace recomp

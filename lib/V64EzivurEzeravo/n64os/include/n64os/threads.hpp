#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "recomp/register_context.hpp"

// Game threads: one host thread per thread the game creates, exactly one executing game code at a
// time, chosen by the game's priorities and handed over through one semaphore per thread. The
// waiting and runnable lists live in RDRAM inside the game's OSThread records.
//
// Unless a comment says otherwise, these run on the executing game thread (or on the Game Start
// Thread before the first game thread runs), which the hand-over protocol serialises: they take
// no lock.
namespace n64os {

struct UltraThreadContext;

// Thrown to unwind a game thread that was destroyed or killed; carries no text.
class thread_terminated : public std::exception {};

// ---- thread lists in RDRAM (list id: N64 address of a head word, or kRunnableQueue) ----------
bool rdram_thread_list_is_empty(std::uint8_t* rdram, std::uint32_t list);
void rdram_thread_list_insert(std::uint8_t* rdram, std::uint32_t list, std::uint32_t thread);
std::uint32_t rdram_thread_list_head(std::uint8_t* rdram, std::uint32_t list);
std::uint32_t rdram_thread_list_take_head(std::uint8_t* rdram, std::uint32_t list);
bool rdram_thread_list_unlink(std::uint8_t* rdram, std::uint32_t list, std::uint32_t thread);
void clear_runnable_list();

// What a game thread runs once it first gets the CPU (the runtime's session entry: a0 = arg,
// sp = initial_sp, then the function at entry_vram). The runtime binds it when a game launches;
// until then a game thread that starts runs no game code. Any thread (an atomic store).
using GameThreadEntry = void (*)(std::uint8_t* rdram, std::uint32_t entry_vram, std::uint32_t initial_sp,
                                 std::uint32_t arg);
void bind_game_thread_entry(GameThreadEntry entry);

// ---- thread operations behind the SDK replacements (thread 0 = the caller where noted) -------
void spawn_game_thread(std::uint8_t* rdram, std::uint32_t thread, std::int32_t id, std::uint32_t entry,
                       std::uint32_t arg, std::uint32_t sp, std::int32_t priority);
void start_game_thread(std::uint8_t* rdram, std::uint32_t thread);
void destroy_game_thread(std::uint8_t* rdram, std::uint32_t thread);
std::int32_t get_game_thread_priority(std::uint8_t* rdram, std::uint32_t thread);
void set_game_thread_priority(std::uint8_t* rdram, std::uint32_t thread, std::int32_t priority);

// ---- scheduling --------------------------------------------------------------------------------
void yield_if_outranked(std::uint8_t* rdram);
// A busy wait of game code on a word that another thread changes (the game loop's wait for the
// controller's input, the boot's wait for a word the new threads clear), one step of it: what the
// console's interrupts would do meanwhile happens here. The host messages waiting are delivered
// and a higher-priority thread that can run runs; when none can, the caller waits for the next
// host message (as the idle thread does), so the wait neither spins nor shuts out the messages
// that would end it.
void wait_for_other_threads(std::uint8_t* rdram);
void make_thread_runnable(std::uint8_t* rdram, std::uint32_t thread);
void hand_over_to_thread(std::uint8_t* rdram, std::uint32_t thread);
void wake_next_runnable(std::uint8_t* rdram);
void yield_to_next(std::uint8_t* rdram);
// The game's idle thread runs this in place of its own idle loop; never returns.
[[noreturn]] void idle_yield_loop(std::uint8_t* rdram);

// ---- soft reset and shutdown -------------------------------------------------------------------
// On a game thread: detaches every game thread and throws thread_terminated on the caller.
[[noreturn]] void terminate_all_game_threads(std::uint8_t* rdram);
// Any thread: waits until no game thread is registered.
void await_game_threads_gone();
// The start routine at shutdown, once the quit flag is set and the Game Start Thread has ended:
// from now on every game thread unwinds at its next safe point (a waiting thread at once, the
// executing one at its next scheduling point: an SDK call, a hand-over, the idle thread's wait),
// and a thread created meanwhile at its first wait. True once none is left; false when one still
// runs after `limit`: it may then still touch RDRAM, which must stay mapped.
bool stop_game_threads(std::chrono::milliseconds limit);
// True once stop_game_threads has begun. Any thread.
bool game_threads_stopping();
// The start routine at shutdown, once the quit flag is set and the Game Start Thread has ended:
// detaches every game thread and wakes it, so that each unwinds at a safe point (a waiting thread
// at once, the executing one at its next scheduling point: an SDK call, a hand-over, the idle
// wait). True once none is left; false when one still runs after `limit` (it then may still touch
// RDRAM, which must stay mapped).
bool stop_game_threads(std::uint8_t* rdram, std::chrono::milliseconds limit);
// Game Start Thread: starts and (at shutdown) joins the thread cleaner.
void launch_thread_cleaner();
void stop_thread_cleaner();

// ---- what the game threads wait for (the stopped-game report) ---------------------------------
// The message wait of the executing game thread, noted before it blocks in a receive on an empty
// queue or a send to a full one, and cleared once it goes on. The executing game thread; a host
// thread that runs no game thread notes nothing.
enum class MessageWait : std::uint8_t { none = 0, receive = 1, send = 2 };
void note_message_wait(MessageWait wait, std::uint32_t queue);

struct GameThreadWait {
    std::string name;
    std::int32_t id = 0;
    std::int32_t priority = 0;
    MessageWait wait = MessageWait::none;
    std::uint32_t queue = 0;            // N64 address of the queue waited on
    std::chrono::nanoseconds since{};   // host_clock() time at which the wait began
    bool idle = false;                  // the game's idle thread, waiting for a host message
};
// Every registered game thread, in the order of their creation. Any thread; takes the registry's
// mutex. Only host-side records are read: never RDRAM, which the executing thread may be writing.
std::vector<GameThreadWait> game_thread_waits();

// ---- the calling host thread -------------------------------------------------------------------
bool on_runtime_thread();
std::uint32_t running_thread_address();
void mark_runtime_thread();
// Names the calling host thread (cut to the platform's limit). Any thread.
void name_host_thread(std::string_view name);
// Accepts host priority classes 0 to 4; throws std::runtime_error("Invalid thread priority!") otherwise.
void check_host_thread_priority(int priority_class);

}  // namespace n64os

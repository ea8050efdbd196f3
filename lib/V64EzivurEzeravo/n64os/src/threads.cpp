#include "n64os/threads.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <blockingconcurrentqueue.h>
#include <lightweightsemaphore.h>

#include "n64os/callbacks.hpp"
#include "n64os/host_clock.hpp"
#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "platform/thread.hpp"
#include "recomp/runtime_state.hpp"

namespace n64os {

// The runtime's side of one game thread. Created by spawn_game_thread, referenced from the
// thread's OSThread record until the thread is detached, and freed by the thread cleaner after it
// has joined host_thread.
struct UltraThreadContext {
    std::thread host_thread;
    // One release lets the thread run, or makes it notice that it was detached.
    moodycamel::LightweightSemaphore running{0, 10000};
    // Released once by the new thread when it is named and about to wait for its first run.
    moodycamel::LightweightSemaphore initialized{0, 10000};
    // Released once by spawn_game_thread when host_thread holds the thread: only then may the
    // thread go on (and perhaps retire at once, during the quit's stop) and the cleaner join it.
    moodycamel::LightweightSemaphore handle_stored{0, 10000};

    // What the stopped-game report says of the thread (game_thread_waits): written by the thread
    // itself while it executes (the wait) or by the executing thread that changes its priority,
    // read by any thread; the name and id are set before the thread is registered.
    std::string name;
    std::int32_t id = 0;
    std::atomic<std::int32_t> priority{0};
    std::atomic<MessageWait> wait{MessageWait::none};
    std::atomic<std::uint32_t> wait_queue{0};
    std::atomic<std::int64_t> wait_since_ns{0};
    std::atomic<bool> idle{false};
};

namespace {

// ---- per host thread ----------------------------------------------------------------------------

thread_local bool is_runtime_thread = false;
thread_local std::uint32_t current_thread = 0;             // N64 address of the OSThread this host thread runs
thread_local UltraThreadContext* current_context = nullptr;  // its context, kept even once detached

// ---- the runnable queue ---------------------------------------------------------------------------

// Head of the runnable queue (an N64 thread address, 0 when empty). Read and written only by the
// executing game thread (or the Game Start Thread before the first game thread runs): the
// hand-over protocol orders every access, so it carries no lock.
std::uint32_t runnable_queue = 0;

// ---- the game-thread registry -----------------------------------------------------------------------

struct RegistryEntry {
    std::uint32_t thread;
    UltraThreadContext* context;
};

// Guarded by mutex; changed is notified (all waiters) after every removal. Allocated once and never
// destroyed: game threads and waiters in await_game_threads_gone may still use it while the process
// ends.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<RegistryEntry> entries;
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// ---- the quit's stop ----------------------------------------------------------------------------------

// Set once by stop_game_threads (under registry_mutex) and never cleared: from then on every game
// thread unwinds at its next safe point. The game's own thread state in RDRAM is left alone, so
// the executing thread is never raced.
std::atomic<bool> g_stopping{false};

bool stopping_game_threads() { return g_stopping.load(std::memory_order_acquire); }

// A safe point of a game thread: once the quit stops the game threads, it runs no more game code
// and unwinds from here. Game threads only.
void leave_if_stopping() {
    if (stopping_game_threads()) {
        throw thread_terminated();
    }
}

// ---- the thread cleaner ----------------------------------------------------------------------------

// Contexts of retired game threads, consumed by the thread cleaner. Never destroyed (see Registry).
moodycamel::BlockingConcurrentQueue<UltraThreadContext*>& cleaner_queue() {
    static auto* q = new moodycamel::BlockingConcurrentQueue<UltraThreadContext*>(192);
    return *q;
}

// Owned by the Game Start Thread (launch_thread_cleaner / stop_thread_cleaner); the mutex only
// guards the handle against a second caller.
struct Cleaner {
    std::mutex mutex;
    std::thread thread;
    std::atomic<bool> stop{false};
};

Cleaner& cleaner() {
    static Cleaner* c = new Cleaner;
    return *c;
}

// Contexts of game threads that retired once the quit's stop had begun: joined but kept, since the
// executing thread may still signal one on its way to its safe point. Never destroyed.
std::vector<UltraThreadContext*>& contexts_kept_after_stop() {
    static auto* kept = new std::vector<UltraThreadContext*>;
    return *kept;
}

// Thread cleaner only.
void join_and_free(UltraThreadContext* context) {
    if (context->host_thread.joinable()) {
        context->host_thread.join();
    }
    if (stopping_game_threads()) {
        contexts_kept_after_stop().push_back(context);
        return;
    }
    delete context;
}

// The thread cleaner's body: joins and frees retired game threads until stop_thread_cleaner asks
// it to end (after the quit has stopped the game threads); then joins whatever has retired by then.
void thread_cleaner_main() {
    auto& queue = cleaner_queue();
    UltraThreadContext* context = nullptr;
    while (!cleaner().stop.load(std::memory_order_acquire)) {
        if (queue.wait_dequeue_timed(context, std::chrono::milliseconds(10))) {
            join_and_free(context);
        }
    }
    while (queue.try_dequeue(context)) {
        join_and_free(context);
    }
}

// ---- list heads -----------------------------------------------------------------------------------

std::uint32_t list_head(std::uint8_t* rdram, std::uint32_t list) {
    return list == kRunnableQueue ? runnable_queue : recomp::load_u32(rdram, list);
}

void set_list_head(std::uint8_t* rdram, std::uint32_t list, std::uint32_t thread) {
    if (list == kRunnableQueue) {
        runnable_queue = thread;
    } else {
        recomp::store_u32(rdram, list, thread);
    }
}

// The link that points at the entry after prev: the list head when prev is 0, else prev's next.
void set_link(std::uint8_t* rdram, std::uint32_t list, std::uint32_t prev, std::uint32_t thread) {
    if (prev == 0) {
        set_list_head(rdram, list, thread);
    } else {
        OSThread(rdram, prev).set_next(thread);
    }
}

// ---- waiting and retiring ------------------------------------------------------------------------------

// The calling game thread waits for its next run; throws thread_terminated when it was detached
// meanwhile. Game threads only, on their own context.
void block_until_resumed(std::uint8_t* rdram, UltraThreadContext* context) {
    context->running.wait();
    leave_if_stopping();
    if (OSThread(rdram, current_thread).context() != context) {
        throw thread_terminated();
    }
}

// The calling game thread leaves the registry and hands its context to the thread cleaner. The
// context goes into the cleaner's queue first, so that once await_game_threads_gone returns every
// retired thread can be joined by stop_thread_cleaner; the cleaner's join simply waits until this
// thread has also left the registry and ended. Takes registry_mutex.
void retire_game_thread(UltraThreadContext* context) {
    cleaner_queue().enqueue(context);
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    std::erase_if(reg.entries, [context](const RegistryEntry& e) { return e.context == context; });
    reg.changed.notify_all();
}

std::atomic<GameThreadEntry>& game_thread_entry() {
    static std::atomic<GameThreadEntry> entry{nullptr};
    return entry;
}

// The body of every game thread's host thread.
void game_thread_main(std::uint8_t* rdram, std::uint32_t thread, std::uint32_t entry, std::uint32_t arg,
                      UltraThreadContext* context) {
    context->handle_stored.wait();
    current_thread = thread;
    current_context = context;
    is_runtime_thread = true;
    OSThread t(rdram, thread);
    name_host_thread(context->name);
    context->initialized.signal();

    try {
        block_until_resumed(rdram, context);
        if (t.context() == context) {
            try {
                if (const GameThreadEntry run = game_thread_entry().load(std::memory_order_acquire)) {
                    run(rdram, entry, t.initial_sp(), arg);
                }
            } catch (const thread_terminated&) {
                // Destroyed itself: it still owns the CPU and hands it on below. Stopped by the
                // quit: every other game thread is ending too, so nothing is handed on.
            }
            if (!g_stopping.load(std::memory_order_acquire) && t.context() == context) {
                t.set_context(nullptr);
                // Once the quit is requested a thread's entry returns before it runs (the game's
                // first thread among them, which has nothing behind it yet): with nothing runnable
                // the CPU is left to the quit's stop.
                if (!recomp::quit_requested() || !rdram_thread_list_is_empty(rdram, kRunnableQueue)) {
                    wake_next_runnable(rdram);
                }
            }
        }
    } catch (const thread_terminated&) {
        // Detached while it waited: it runs no more game code.
    } catch (const std::exception& e) {
        // No game thread can go on once the hand-over has failed.
        report_error(e.what());
        fatal_exit(__FILE__, __LINE__, "game_thread_main", 1);
    }
    retire_game_thread(context);
}

}  // namespace

void bind_game_thread_entry(GameThreadEntry entry) { game_thread_entry().store(entry, std::memory_order_release); }

// ---- thread lists in RDRAM ----------------------------------------------------------------------------

bool rdram_thread_list_is_empty(std::uint8_t* rdram, std::uint32_t list) { return list_head(rdram, list) == 0; }

void rdram_thread_list_insert(std::uint8_t* rdram, std::uint32_t list, std::uint32_t thread) {
    OSThread t(rdram, thread);
    std::uint32_t prev = 0;
    std::uint32_t cur = list_head(rdram, list);
    // Ahead of every entry of lower or equal priority: the later of two equals runs first.
    while (cur != 0 && OSThread(rdram, cur).priority() > t.priority()) {
        prev = cur;
        cur = OSThread(rdram, cur).next();
    }
    t.set_next(cur);
    set_link(rdram, list, prev, thread);
    t.set_queue(list);
}

std::uint32_t rdram_thread_list_head(std::uint8_t* rdram, std::uint32_t list) { return list_head(rdram, list); }

std::uint32_t rdram_thread_list_take_head(std::uint8_t* rdram, std::uint32_t list) {
    std::uint32_t head = list_head(rdram, list);
    OSThread h(rdram, head);
    set_list_head(rdram, list, h.next());
    h.set_queue(kNoThreadList);
    return head;
}

bool rdram_thread_list_unlink(std::uint8_t* rdram, std::uint32_t list, std::uint32_t thread) {
    if (list == kNoThreadList) {
        return false;
    }
    std::uint32_t prev = 0;
    for (std::uint32_t cur = list_head(rdram, list); cur != 0; cur = OSThread(rdram, cur).next()) {
        if (cur == thread) {
            set_link(rdram, list, prev, OSThread(rdram, thread).next());
            return true;
        }
        prev = cur;
    }
    return false;
}

void clear_runnable_list() { runnable_queue = 0; }

// ---- thread operations ------------------------------------------------------------------------------------

// The executing game thread, or the Game Start Thread during boot. Takes registry_mutex to register
// the new thread; returns once the new host thread is named and waits for its first run.
void spawn_game_thread(std::uint8_t* rdram, std::uint32_t thread, std::int32_t id, std::uint32_t entry,
                       std::uint32_t arg, std::uint32_t sp, std::int32_t priority) {
    OSThread t(rdram, thread);
    t.set_next(0);
    t.set_priority(priority);
    t.set_queue(kNoThreadList);
    t.set_state(0);
    t.set_id(id);
    t.set_initial_sp(sp - 16);

    auto* context = new UltraThreadContext;
    context->name = game_thread_name(t);
    context->id = id;
    context->priority.store(priority, std::memory_order_relaxed);
    t.set_context(context);
    Registry& reg = registry();
    {
        std::lock_guard lock(reg.mutex);
        reg.entries.push_back({thread, context});
        if (g_stopping.load(std::memory_order_relaxed)) {
            context->running.signal();  // created during the quit's stop: it ends at its first wait
        }
    }
    try {
        context->host_thread = std::thread(game_thread_main, rdram, thread, entry, arg, context);
        context->handle_stored.signal();
    } catch (...) {
        // No host thread: forget the context again, so nobody waits for a thread that never was.
        t.set_context(nullptr);
        {
            std::lock_guard lock(reg.mutex);
            std::erase_if(reg.entries, [context](const RegistryEntry& e) { return e.context == context; });
            reg.changed.notify_all();
        }
        delete context;
        throw;
    }
    context->initialized.wait();
}

// The executing game thread, or the Game Start Thread while the boot code starts the game's first
// thread (which then runs at once, outside the runnable queue). No lock.
void start_game_thread(std::uint8_t* rdram, std::uint32_t thread) {
    if (current_thread != 0) {
        make_thread_runnable(rdram, thread);
        yield_if_outranked(rdram);
        return;
    }
    // Not a game thread (the Game Start Thread starting the game's first thread): it runs at once.
    OSThread t(rdram, thread);
    t.set_state(1);
    if (UltraThreadContext* context = t.context()) {
        context->running.signal();
    }
}

// The executing game thread. A detached thread wakes on its own host thread, unwinds and retires.
void destroy_game_thread(std::uint8_t* rdram, std::uint32_t thread) {
    if (thread == 0 || thread == current_thread) {
        throw thread_terminated();
    }
    OSThread t(rdram, thread);
    if (t.state() != 0) {
        rdram_thread_list_unlink(rdram, t.queue(), thread);
    }
    if (UltraThreadContext* context = t.context()) {
        t.set_context(nullptr);
        context->running.signal();
    }
}

std::int32_t get_game_thread_priority(std::uint8_t* rdram, std::uint32_t thread) {
    return OSThread(rdram, thread == 0 ? current_thread : thread).priority();
}

void set_game_thread_priority(std::uint8_t* rdram, std::uint32_t thread, std::int32_t priority) {
    if (thread == 0) {
        thread = current_thread;
    }
    OSThread t(rdram, thread);
    if (t.priority() == priority) {
        return;
    }
    t.set_priority(priority);
    if (UltraThreadContext* context = t.context()) {
        context->priority.store(priority, std::memory_order_relaxed);
    }
    if (thread != current_thread && t.state() != 0) {
        // Re-sorted into the list it waits in; a thread in no list stays in none.
        std::uint32_t list = t.queue();
        if (rdram_thread_list_unlink(rdram, list, thread)) {
            rdram_thread_list_insert(rdram, list, thread);
        }
    }
    yield_if_outranked(rdram);
}

// ---- scheduling -----------------------------------------------------------------------------------------

// Every scheduling point of the executing game thread; on the Game Start Thread it does nothing.
void yield_if_outranked(std::uint8_t* rdram) {
    std::uint32_t self = current_thread;
    // A host thread that runs no game thread has nothing to queue behind another.
    if (self == 0) {
        return;
    }
    leave_if_stopping();  // every scheduling point is a safe point for the quit
    if (rdram_thread_list_is_empty(rdram, kRunnableQueue)) {
        return;
    }
    std::uint32_t head = rdram_thread_list_head(rdram, kRunnableQueue);
    if (OSThread(rdram, head).priority() > OSThread(rdram, self).priority()) {
        rdram_thread_list_take_head(rdram, kRunnableQueue);
        make_thread_runnable(rdram, self);
        hand_over_to_thread(rdram, head);
    }
}

void wait_for_other_threads(std::uint8_t* rdram) {
    flush_host_messages(rdram);
    const std::uint32_t self = current_thread;
    if (self == 0) {
        return;
    }
    const bool outranked = !rdram_thread_list_is_empty(rdram, kRunnableQueue) &&
                           OSThread(rdram, rdram_thread_list_head(rdram, kRunnableQueue)).priority() >
                               OSThread(rdram, self).priority();
    if (!outranked) {
        leave_if_stopping();
        block_for_host_message(rdram);
    }
    yield_if_outranked(rdram);
}

void make_thread_runnable(std::uint8_t* rdram, std::uint32_t thread) {
    rdram_thread_list_insert(rdram, kRunnableQueue, thread);
    OSThread(rdram, thread).set_state(1);
}

void hand_over_to_thread(std::uint8_t* rdram, std::uint32_t thread) {
    leave_if_stopping();
    OSThread(rdram, thread).context()->running.signal();
    block_until_resumed(rdram, current_context);
}

void wake_next_runnable(std::uint8_t* rdram) {
    leave_if_stopping();
    if (rdram_thread_list_is_empty(rdram, kRunnableQueue)) {
        throw std::runtime_error("No threads left to run!\n");
    }
    std::uint32_t next = rdram_thread_list_take_head(rdram, kRunnableQueue);
    OSThread(rdram, next).context()->running.signal();
}

void yield_to_next(std::uint8_t* rdram) {
    wake_next_runnable(rdram);
    block_until_resumed(rdram, current_context);
}

// The game's idle thread. It executes only while no other game thread is runnable, and waits for
// host messages while it stays the executing game thread.
void idle_yield_loop(std::uint8_t* rdram) {
    if (current_context != nullptr) {
        current_context->idle.store(true, std::memory_order_relaxed);
    }
    while (true) {
        block_for_host_message(rdram);
        yield_if_outranked(rdram);  // where the quit's wake-up ends it
    }
}

// ---- soft reset and shutdown --------------------------------------------------------------------------

// The executing game thread (the soft-reset trigger). Takes registry_mutex while it detaches every
// thread and wakes the others, which then unwind and retire once the lock is free.
void terminate_all_game_threads(std::uint8_t* rdram) {
    Registry& reg = registry();
    {
        std::lock_guard lock(reg.mutex);
        for (const RegistryEntry& e : reg.entries) {
            OSThread t(rdram, e.thread);
            if (t.context() == e.context) {
                t.set_context(nullptr);
            }
        }
        clear_runnable_list();
        for (const RegistryEntry& e : reg.entries) {
            if (e.context != current_context) {
                e.context->running.signal();
            }
        }
    }
    throw thread_terminated();
}

// The start routine at shutdown. Takes registry_mutex to set the stop flag and wake every game
// thread; each unwinds at its next safe point and retires.
bool stop_game_threads(std::chrono::milliseconds limit) {
    Registry& reg = registry();
    std::unique_lock lock(reg.mutex);
    g_stopping.store(true, std::memory_order_release);
    for (const RegistryEntry& e : reg.entries) {
        e.context->running.signal();
    }
    wake_host_message_wait();
    return reg.changed.wait_for(lock, limit, [&reg] { return reg.entries.empty(); });
}

bool game_threads_stopping() { return stopping_game_threads(); }

// Any thread (the Game Start Thread during a soft reset). Takes registry_mutex.
void await_game_threads_gone() {
    Registry& reg = registry();
    std::unique_lock lock(reg.mutex);
    reg.changed.wait(lock, [&reg] { return reg.entries.empty(); });
}

// Game Start Thread. A second launch while the cleaner runs does nothing.
void launch_thread_cleaner() {
    Cleaner& c = cleaner();
    std::lock_guard lock(c.mutex);
    if (c.thread.joinable()) {
        return;
    }
    c.stop.store(false, std::memory_order_release);
    c.thread = std::thread(thread_cleaner_main);
}

// Game Start Thread at shutdown (or after the quit flag is set): joins the cleaner, which first
// joins every game thread that has retired.
void stop_thread_cleaner() {
    Cleaner& c = cleaner();
    std::lock_guard lock(c.mutex);
    if (!c.thread.joinable()) {
        return;
    }
    c.stop.store(true, std::memory_order_release);
    c.thread.join();
}

// ---- what the game threads wait for ------------------------------------------------------------------

void note_message_wait(MessageWait wait, std::uint32_t queue) {
    UltraThreadContext* context = current_context;
    if (context == nullptr) {
        return;
    }
    if (wait != MessageWait::none) {
        context->wait_queue.store(queue, std::memory_order_relaxed);
        context->wait_since_ns.store(host_clock().elapsed().count(), std::memory_order_relaxed);
    }
    context->wait.store(wait, std::memory_order_release);
}

std::vector<GameThreadWait> game_thread_waits() {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    std::vector<GameThreadWait> waits;
    waits.reserve(reg.entries.size());
    for (const RegistryEntry& e : reg.entries) {
        const UltraThreadContext& c = *e.context;
        GameThreadWait w;
        w.name = c.name;
        w.id = c.id;
        w.priority = c.priority.load(std::memory_order_relaxed);
        w.wait = c.wait.load(std::memory_order_acquire);
        w.queue = c.wait_queue.load(std::memory_order_relaxed);
        w.since = std::chrono::nanoseconds(c.wait_since_ns.load(std::memory_order_relaxed));
        w.idle = c.idle.load(std::memory_order_relaxed);
        waits.push_back(std::move(w));
    }
    return waits;
}

// ---- the calling host thread ---------------------------------------------------------------------------

// Any thread; each answers for itself (thread-local state, no lock).
bool on_runtime_thread() { return is_runtime_thread; }

std::uint32_t running_thread_address() { return current_thread; }

void mark_runtime_thread() { is_runtime_thread = true; }

// Any thread; names only the caller.
void name_host_thread(std::string_view name) { platform::set_current_thread_name(name); }

void check_host_thread_priority(int priority_class) {
    if (priority_class < 0 || priority_class > 4) {
        throw std::runtime_error("Invalid thread priority!");
    }
}

}  // namespace n64os

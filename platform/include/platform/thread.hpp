#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The longest thread description the host keeps, in bytes (Linux: 15 plus the terminator).
std::size_t max_thread_name_length();

// Names the calling host thread; a longer name is cut to max_thread_name_length().
// May be called from any thread; it names only the caller.
void set_current_thread_name(std::string_view name);

// The calling thread's name into out (size bytes, terminated; cut to fit), "" when it has none.
// Linux: the host's name, whoever gave it; Windows: the name set_current_thread_name gave. No
// allocation and no lock: a fault handler may call it.
void current_thread_name(char* out, std::size_t size);

// Scheduling priority of a host thread relative to the process's normal threads.
enum class ThreadPriority { low, normal, high };

// Sets the calling thread's priority; false when the host refuses it (raising a thread's priority
// needs rights an ordinary user may lack on POSIX hosts). It changes only the caller.
bool set_current_thread_priority(ThreadPriority priority);

}  // namespace platform

#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The longest thread description the host keeps, in bytes (Linux: 15 plus the terminator).
std::size_t max_thread_name_length();

// Names the calling host thread; a longer name is cut to max_thread_name_length().
// May be called from any thread; it names only the caller.
void set_current_thread_name(std::string_view name);

}  // namespace platform

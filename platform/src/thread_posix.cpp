#include "platform/thread.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

namespace platform {

std::size_t max_thread_name_length() { return 15; }

void set_current_thread_name(std::string_view name) {
    std::string cut(name.substr(0, max_thread_name_length()));
    pthread_setname_np(pthread_self(), cut.c_str());
}

bool set_current_thread_priority(ThreadPriority priority) {
    // Linux schedules each thread by its own nice value.
    const int nice = priority == ThreadPriority::low ? 10 : priority == ThreadPriority::high ? -5 : 0;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

}  // namespace platform

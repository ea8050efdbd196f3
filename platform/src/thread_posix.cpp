#include "platform/thread.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <string>

namespace platform {

std::size_t max_thread_name_length() { return 15; }

void set_current_thread_name(std::string_view name) {
    std::string cut(name.substr(0, max_thread_name_length()));
    pthread_setname_np(pthread_self(), cut.c_str());
}

// Linux: prctl, a plain system call (glibc's pthread_getname_np does the same for the calling
// thread, but is not listed as async-signal-safe).
void current_thread_name(char* out, std::size_t size) {
    if (size == 0) {
        return;
    }
    char name[16] = {};
#if defined(__linux__)
    if (prctl(PR_GET_NAME, name, 0, 0, 0) != 0) {
        name[0] = '\0';
    }
#else
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) {
        name[0] = '\0';
    }
#endif
    std::size_t i = 0;
    for (; i + 1 < size && i < sizeof name && name[i] != '\0'; i++) {
        out[i] = name[i];
    }
    out[i] = '\0';
}

bool set_current_thread_priority(ThreadPriority priority) {
    // Linux schedules each thread by its own nice value.
    const int nice = priority == ThreadPriority::low ? 10 : priority == ThreadPriority::high ? -5 : 0;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

}  // namespace platform

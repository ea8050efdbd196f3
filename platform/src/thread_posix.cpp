#include "platform/thread.hpp"

#include <pthread.h>

#include <string>

namespace platform {

std::size_t max_thread_name_length() { return 15; }

void set_current_thread_name(std::string_view name) {
    std::string cut(name.substr(0, max_thread_name_length()));
    pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace platform

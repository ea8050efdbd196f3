#include "platform/quick_exit.hpp"

#include <cstdlib>

namespace platform {

void quick_exit(int status) { std::quick_exit(status); }
int at_quick_exit(void (*handler)()) { return std::at_quick_exit(handler); }

}  // namespace platform

#include "widescreen/widescreen.hpp"

#include <atomic>

namespace zentorik::widescreen {
namespace {
std::atomic<float> g_width{kConsoleWidth};
}  // namespace

void set_logical_width(float width) { g_width.store(width, std::memory_order_relaxed); }
float logical_width() { return g_width.load(std::memory_order_relaxed); }

}  // namespace zentorik::widescreen

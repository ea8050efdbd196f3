#include "menu/pc_menu.hpp"

#include <atomic>

#include "camera/free_camera.hpp"
#include "input/input_bindings.hpp"

namespace zentorik::menu {
namespace {
std::atomic<bool> g_open{false};
}  // namespace

bool is_open() { return g_open.load(); }

void toggle() {
    bool was = g_open.load();
    while (!g_open.compare_exchange_weak(was, !was)) {
    }
    camera::clear_input();
    if (was) {
        input::cancel_binding_capture();
    }
}

void close() { g_open.store(false); }

}  // namespace zentorik::menu

#include "recomp/unbuilt.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "n64os/threads.hpp"
#include "recomp/runtime_state.hpp"

namespace recomp {
namespace {

std::mutex& fakes_mutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, RecompiledFunction*, std::less<>>& fakes() {
    static std::map<std::string, RecompiledFunction*, std::less<>> f;
    return f;
}

// Copies the pointer out and releases the lock before the caller runs it, so a fake may itself
// install, remove or reach other fakes without deadlocking on the mutex.
RecompiledFunction* find_fake(std::string_view name) {
    std::lock_guard lock(fakes_mutex());
    auto it = fakes().find(name);
    return it == fakes().end() ? nullptr : it->second;
}

}  // namespace

void unbuilt_function_called(std::uint32_t vram, const char* name, std::uint8_t* rdram, RegisterContext* ctx) {
    if (RecompiledFunction* fake = find_fake(name)) {
        fake(rdram, ctx);
        return;
    }
    // Outside a game thread the address is 0 and the exception is not thrown, so the call ends in
    // the error exit even during a quit.
    if (recomp::quit_requested() && n64os::running_thread_address() != 0) {
        // The quit came first: the game thread stops here, as at any safe point.
        throw n64os::thread_terminated();
    }
    std::fprintf(stderr, "Function 0x%08X (%s) is not built yet\n", vram, name);
    std::fflush(stderr);
    std::quick_exit(EXIT_FAILURE);
}

// Replaces an earlier fake of that name; a null pointer counts as none.
void install_fake(std::string_view name, RecompiledFunction* fake) {
    std::lock_guard lock(fakes_mutex());
    fakes()[std::string(name)] = fake;
}

void remove_fake(std::string_view name) {
    std::lock_guard lock(fakes_mutex());
    auto it = fakes().find(name);
    if (it != fakes().end()) {
        fakes().erase(it);
    }
}

void clear_fakes() {
    std::lock_guard lock(fakes_mutex());
    fakes().clear();
}

}  // namespace recomp

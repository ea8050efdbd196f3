/*
 * Keeps a table of replacements for recompiled functions and looks them up. Writers change the
 * table under its mutex and then update the any flag, which lets overridden skip the lock while no
 * replacement exists.
 */
#include "recomp/overrides.hpp"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace recomp {
namespace {

struct Overrides {
    std::mutex mutex;
    std::unordered_map<RecompiledFunction*, RecompiledFunction*> table;  // under mutex
    std::atomic<bool> any{false};
};

Overrides& overrides() {
    static Overrides o;
    return o;
}

}  // namespace

void install_override(RecompiledFunction* original, RecompiledFunction* replacement) {
    Overrides& o = overrides();
    std::lock_guard lock(o.mutex);
    o.table[original] = replacement;
    o.any.store(true, std::memory_order_release);
}

void remove_override(RecompiledFunction* original) {
    Overrides& o = overrides();
    std::lock_guard lock(o.mutex);
    o.table.erase(original);
    o.any.store(!o.table.empty(), std::memory_order_release);
}

void clear_overrides() {
    Overrides& o = overrides();
    std::lock_guard lock(o.mutex);
    o.table.clear();
    o.any.store(false, std::memory_order_release);
}

RecompiledFunction* overridden(RecompiledFunction* fn) {
    Overrides& o = overrides();
    if (!o.any.load(std::memory_order_acquire)) {
        return fn;
    }
    std::lock_guard lock(o.mutex);
    const auto it = o.table.find(fn);
    // Looks up one step only: with A replaced by B and B by C, asking for A gives B.
    return it == o.table.end() ? fn : it->second;
}

}  // namespace recomp

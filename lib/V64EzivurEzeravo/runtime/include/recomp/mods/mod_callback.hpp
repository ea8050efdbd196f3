#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "recomp/register_context.hpp"

// What the mod system's callback lists hold: a function of mod code and the mod it belongs to.
namespace recomp::mods {

// One function of mod code (or of the runtime) in the compiled-function form. A holder without a
// value (default-constructed, or made from a null pointer) is a programming error when called:
// `get` and the call operator throw std::bad_variant_access.
class ModFunction {
public:
    ModFunction() = default;
    ModFunction(RecompiledFunction* function) {  // implicit: a function converts to its holder
        if (function != nullptr) value_ = function;
    }

    bool has_value() const { return std::holds_alternative<RecompiledFunction*>(value_); }
    RecompiledFunction* get() const { return std::get<RecompiledFunction*>(value_); }
    void operator()(std::uint8_t* rdram, RegisterContext* ctx) const { get()(rdram, ctx); }
    bool operator==(const ModFunction&) const = default;

private:
    std::variant<std::monostate, RecompiledFunction*> value_;
};

// One callback registered for a hook slot or an event.
struct ModCallback {
    std::uint64_t mod_index = 0;  // the mod's index among the opened mods
    ModFunction callback;
};

// The user's mod order, as the callback lists are sorted by it: the position of a mod (by its index
// among the opened mods) in the order, or all-ones (size_t(-1)) for a mod that is not in it. The
// mod manager answers it; called on the thread that loads the mods.
class ModOrderLookup {
public:
    virtual std::size_t get_mod_order_index(std::size_t mod_index) const = 0;

protected:
    ~ModOrderLookup() = default;
};

// Sorts callbacks by their mod's position in the order (compared as unsigned 64-bit numbers, so
// that a mod missing from the order comes last ascending and first descending). Not stable.
void sort_by_mod_order(std::vector<ModCallback>& callbacks, const ModOrderLookup& order, bool descending);

}  // namespace recomp::mods

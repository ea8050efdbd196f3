#pragma once

// The one rule for a JSON number that a reader of outside data takes into an integer field: the
// number must be a whole value within the field's range. A fraction (-9.2), a value beyond the
// range (5e9 or -1 for an unsigned 32-bit field, 18446744073709551616 anywhere) or a value that is
// not a number gives nothing; no value outside the range is ever converted (a double outside it
// converts to an undefined result). A float that is whole (3.0, -0.0, 5e2) counts as its integer.
//
// Templated on the JSON value type so that this header needs no JSON library: the caller
// includes <nlohmann/json.hpp>. Pure; any thread.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace platform {

template <typename Integer, typename Json>
std::optional<Integer> whole_json_number(const Json& value, Integer low = std::numeric_limits<Integer>::min(),
                                         Integer high = std::numeric_limits<Integer>::max()) {
    static_assert(std::numeric_limits<Integer>::is_integer && sizeof(Integer) <= 8);
    const auto within = [&](auto v) -> std::optional<Integer> {
        if (std::cmp_less(v, low) || std::cmp_greater(v, high)) return std::nullopt;
        return static_cast<Integer>(v);
    };
    if (value.is_number_unsigned()) return within(value.template get<std::uint64_t>());
    if (value.is_number_integer()) return within(value.template get<std::int64_t>());
    if (!value.is_number_float()) return std::nullopt;
    const double number = value.template get<double>();
    // Integer's whole range as doubles: [-2^digits, 2^digits) when signed, [0, 2^digits) when
    // not; both ends are exact. NaN fails every comparison.
    constexpr double kEnd = 2.0 * static_cast<double>(std::numeric_limits<Integer>::max() / 2 + 1);
    constexpr double kBegin = std::numeric_limits<Integer>::is_signed ? -kEnd : 0.0;
    if (!(number >= kBegin && number < kEnd) || std::trunc(number) != number) return std::nullopt;
    return within(static_cast<Integer>(number));
}

}  // namespace platform

// The readers' rule for JSON numbers in integer fields: whole values within the field's range,
// nothing else, for every width and signedness the readers use.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/json_number.hpp"

namespace {

// Turns the result into text so that one table column can hold both values and refusals: an empty
// optional becomes "none", which no number prints as.
template <typename Integer>
std::string read(const nlohmann::json& value) {
    const std::optional<Integer> number = platform::whole_json_number<Integer>(value);
    // Unary plus promotes uint8_t to int, so 255 comes out as its digits.
    return number ? std::to_string(+*number) : "none";
}

// The hardest row is 9223372036854775808.0, which is 2^63, one past the int64 maximum. That
// maximum itself rounds up to 2^63 as a double, so a plain <= comparison in double would accept
// the row for int64, where it does not fit.
TEST(WholeJsonNumber, TakesWholeValuesWithinTheRangeOnly) {
    struct Case {
        const char* json;
        // uint8, int32, uint32, int64, uint64
        const char* read[5];
    } cases[] = {
        {"5", {"5", "5", "5", "5", "5"}},
        {"5.0", {"5", "5", "5", "5", "5"}},
        {"-0.0", {"0", "0", "0", "0", "0"}},
        {"5e2", {"none", "500", "500", "500", "500"}},
        {"-9.2", {"none", "none", "none", "none", "none"}},
        {"-2.5", {"none", "none", "none", "none", "none"}},
        {"0.5", {"none", "none", "none", "none", "none"}},
        {"-1", {"none", "-1", "none", "-1", "none"}},
        {"-1.0", {"none", "-1", "none", "-1", "none"}},
        {"255", {"255", "255", "255", "255", "255"}},
        {"256", {"none", "256", "256", "256", "256"}},
        {"2147483648", {"none", "none", "2147483648", "2147483648", "2147483648"}},
        {"-2147483648", {"none", "-2147483648", "none", "-2147483648", "none"}},
        {"-2147483649.0", {"none", "none", "none", "-2147483649", "none"}},
        {"4294967295", {"none", "none", "4294967295", "4294967295", "4294967295"}},
        {"4294967296", {"none", "none", "none", "4294967296", "4294967296"}},
        {"5e9", {"none", "none", "none", "5000000000", "5000000000"}},
        {"-5e9", {"none", "none", "none", "-5000000000", "none"}},
        {"9223372036854775807", {"none", "none", "none", "9223372036854775807", "9223372036854775807"}},
        {"-9223372036854775808", {"none", "none", "none", "-9223372036854775808", "none"}},
        {"9223372036854775808.0", {"none", "none", "none", "none", "9223372036854775808"}},
        {"18446744073709551615", {"none", "none", "none", "none", "18446744073709551615"}},
        {"18446744073709551616", {"none", "none", "none", "none", "none"}},
        {"1e300", {"none", "none", "none", "none", "none"}},
        {"-1e300", {"none", "none", "none", "none", "none"}},
        {"\"5\"", {"none", "none", "none", "none", "none"}},
        {"true", {"none", "none", "none", "none", "none"}},
        {"null", {"none", "none", "none", "none", "none"}},
        {"[5]", {"none", "none", "none", "none", "none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The spelling decides how the library stores the number: 5 becomes an unsigned integer,
        // -1 a signed one, 5.0 and 5e2 doubles. 18446744073709551616 is too large for uint64, so
        // it is stored as a double too, and has to be refused by its value.
        const nlohmann::json value = nlohmann::json::parse(c.json);
        // The indexes follow the column order given in the table. The std::string on the left
        // makes these comparisons go by content, not by pointer.
        EXPECT_EQ(read<std::uint8_t>(value), c.read[0]);
        EXPECT_EQ(read<std::int32_t>(value), c.read[1]);
        EXPECT_EQ(read<std::uint32_t>(value), c.read[2]);
        EXPECT_EQ(read<std::int64_t>(value), c.read[3]);
        EXPECT_EQ(read<std::uint64_t>(value), c.read[4]);
    }
}

TEST(WholeJsonNumber, KeepsToTheFieldsOwnBounds) {
    // Narrows the int64 range to 1 through 12, both ends included.
    const auto glyphWidth = [](const char* text) {
        return platform::whole_json_number<std::int64_t>(nlohmann::json::parse(text), 1, 12);
    };
    // Comparing the optional itself makes an empty result fail the check instead of being
    // dereferenced.
    EXPECT_EQ(glyphWidth("1"), 1);
    EXPECT_EQ(glyphWidth("12.0"), 12);
    EXPECT_EQ(glyphWidth("0"), std::nullopt);
    EXPECT_EQ(glyphWidth("13"), std::nullopt);
    // The uint64 maximum does not fit the int64 result at all, while the int64 minimum below fits
    // it and is refused by the lower bound of 1.
    EXPECT_EQ(glyphWidth("18446744073709551615"), std::nullopt);
    EXPECT_EQ(glyphWidth("-9223372036854775808"), std::nullopt);
}

}  // namespace

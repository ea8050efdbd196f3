// The test stages' descriptions the cartridge refuses, each with a plain message, and the ones it
// holds (every registered stage).
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/game_functions.hpp"
#include "support/cartridge/test_stage.hpp"

namespace {

using test::cartridge::StageThing;
using test::cartridge::TestStage;

// Builds a thing that passes the checks by default, so a row below can spoil one property and
// leave the rest valid: thing("a", 10) differs only in its kind, thing("a", 1, 201) only in its x.
// The name is held as a view, so the characters passed in must outlive the returned thing.
StageThing thing(std::string_view name, std::uint32_t kind = 1, std::int32_t x = 0) {
    return {.name = name, .callback = game::address_of::func_8004681C, .kind = kind, .x = x};
}
// Makes things that differ only in name, so that a large count is not refused for a repeated name
// before the limit under test is reached. The count may be at most 64, the size of the name table;
// the index is not checked, and the largest used here is 40.
std::vector<StageThing> many(std::size_t count, std::uint32_t kind) {
    // Static because the returned things only view these strings: the table is built on the first
    // call and then stays in place for the rest of the run.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        // The names run from thing-0 to thing-63, with a hyphen rather than a space, since a name
        // must be one word.
        for (int i = 0; i < 64; i++) n.push_back("thing-" + std::to_string(i));
        return n;
    }();
    std::vector<StageThing> things;
    for (std::size_t i = 0; i < count; i++) things.push_back(thing(names[i], kind));
    return things;
}

struct Refused {
    const char* what;
    TestStage stage;
    const char* message;  // a part of the message
};

TEST(TestStages, DescriptionsThatDoNotFitAreRefusedWithAPlainMessage) {
    // Numbers sit just past a limit where there is one: slots 4 to 19 are 19 - 4 + 1 = 16, so 17
    // things are one too many, and state word 0xA2 is 162 = 4 * 40 + 2, two bytes into a word.
    const Refused cases[] = {
        {"the small stage's number", {.number = 13, .name = "s", .things = {thing("a")}}, "small stage"},
        {"a number without a block", {.number = 17, .name = "s", .things = {thing("a")}}, "no block"},
        {"seventeen things of kind 1", {.number = 3, .name = "s", .things = many(17, 1)}, "do not fit its 16 slots (4 to 19)"},
        {"a kind without slots", {.number = 3, .name = "s", .things = {thing("a", 10)}}, "placement kind 10"},
        {"the player characters' kind", {.number = 3, .name = "s", .things = {thing("a", 0)}}, "placement kind 0"},
        {"a place off the floor", {.number = 3, .name = "s", .things = {thing("a", 1, 201)}}, "off the floor"},
        {"a name of two words", {.number = 3, .name = "s", .things = {thing("a b")}}, "one word"},
        {"two things of one name", {.number = 3, .name = "s", .things = {thing("a"), thing("a")}}, "two things"},
        {"a spawn named as a thing",
         {.number = 3, .name = "s", .things = {thing("a")}, .spawns = {{.name = "a", .callback = game::address_of::func_8004EAC4}}},
         "another thing or spawn"},
        {"two spawns of one name",
         {.number = 3, .name = "s", .things = {thing("a")},
          .spawns = {{.name = "b", .callback = game::address_of::func_8004EAC4}, {.name = "b", .callback = game::address_of::func_8004E84C}}},
         "another thing or spawn"},
        {"a spawn's name of two words",
         {.number = 3, .name = "s", .things = {thing("a")}, .spawns = {{.name = "b c", .callback = game::address_of::func_8004EAC4}}}, "one word"},
        {"a spawn of no type and no behaviour", {.number = 3, .name = "s", .things = {thing("a")}, .spawns = {{"b"}}},
         "neither its type nor its behaviour"},
        {"a thing of two models",
         {.number = 3, .name = "s",
          .things = {{.name = "a", .callback = game::address_of::func_8004681C, .shadow_parts = 1, .parts = 1}}},
         "two models"},
        {"an own type among the stage types", {.number = 3, .name = "s", .things = {{.name = "a", .callback = 1, .type = 150}}},
         "below the stage types"},
        {"a state word past the object", {.number = 3, .name = "s", .things = {{.name = "a", .callback = 1, .state_word = 0x100}}},
         "state word"},
        {"a state word between two words", {.number = 3, .name = "s", .things = {{.name = "a", .callback = 1, .state_word = 0xA2}}},
         "state word"},
        // Stage 11's type list has room for 39 types and its end entry before its word list.
        {"a type list into the word list", {.number = 11, .name = "s", .things = many(40, 6)}, "type list"},
        {"a model of five parts",
         {.number = 3, .name = "s", .things = {{.name = "a", .callback = game::address_of::func_8004681C, .parts = 5}}},
         "at most 4 parts"},
    };
    for (const Refused& c : cases) {
        // Names the row in any failure reported during this pass of the loop.
        SCOPED_TRACE(c.what);
        try {
            test::cartridge::check_test_stage(c.stage);
            // Reached only when the check returns normally. The failure is not fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << "not refused";
        } catch (const std::invalid_argument& e) {
            // The exception's type alone would not show which rule refused the stage, so the text
            // must match too.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Sixteen of kind 1 fill its slots exactly; every registered stage fits.
    EXPECT_NO_THROW(test::cartridge::check_test_stage({.number = 3, .name = "s", .things = many(16, 1)}));
    // Walks the registry itself, so a newly registered stage is checked without a change here.
    for (const TestStage* stage : test::cartridge::test_stages()) EXPECT_NO_THROW(test::cartridge::check_test_stage(*stage));
}

}  // namespace

/*
 * Takes the process-wide mod manager through a game's start: register a game, prepare the folders,
 * open the mods, launch. The order matters, since each step uses what the one before it set up,
 * and the manager is read under mods_mutex.
 */
#include <gtest/gtest.h>

#include "mod_test_files.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/mods/runtime_mods.hpp"
#include "support/child_process.hpp"

namespace {

// The process's manager and its registry are process-wide: the scenario runs in a child.
TEST(RuntimeMods, AGameWithAModGameIdHasItsModsOpenedAtStartAndItsGameModeRecorded) {
    test::expect_in_child_process([] {
        test::TempFolder config;
        recomp::GameRegistration game;
        game.display_name = "Game";
        game.game_id = "game.id";
        // Manifests are matched against this id, not game_id: manifest_text writes "game", while
        // the launch below uses "game.id".
        game.mod_game_id = "game";
        recomp::register_game(game);
        EXPECT_TRUE(recomp::any_game_takes_mods());

        // Makes the mods folder too, which write_zip needs in order to create its file there.
        ASSERT_TRUE(recomp::prepare_mod_folders(config.path()));
        EXPECT_TRUE(std::filesystem::is_directory(config.path() / "mod_config"));
        ASSERT_TRUE(test::write_zip(config.path() / "mods" / "good.nrm", {{"mod.json", test::manifest_text("good")}}));
        test::write_text(config.path() / "mods" / "bad.nrm", "not a zip archive, but long enough");
        test::write_text(config.path() / "mods.json", R"({"enabled_mods": [], "mod_order": ["good"]})");

        std::vector<recomp::mods::ModOpenError> failures = recomp::open_mods(config.path());
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].mod_path.filename(), "bad.nrm");
        recomp::mods::ModManager& manager = recomp::mods::mod_manager();
        {
            // The inner scope ends the lock before the launch, which itself updates the manager.
            std::lock_guard lock(recomp::mods_mutex());
            EXPECT_EQ(manager.mod_ids_in_order(), std::vector<std::string>{"good"});
            EXPECT_FALSE(manager.is_mod_enabled("good"));  // listed, and not among the enabled
            EXPECT_EQ(manager.latest_game_mode(), "");
        }
        recomp::launch_registered_game("game.id", "story");
        std::lock_guard lock(recomp::mods_mutex());
        EXPECT_EQ(manager.latest_game_mode(), "story");
    });
}

}  // namespace

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_callbacks.hpp"
#include "app/error_reports.hpp"
#include "app/folder_in_use.hpp"
#include "app/rom_search.hpp"
#include "app/start_settings.hpp"
#include "audio/audio.hpp"
#include "camera/free_camera.hpp"
#include "cheats/cheats.hpp"
#include "draw_distance/draw_distance.hpp"
#include "input/input.hpp"
#include "localization/languages.hpp"
#include "localization/localized_text.hpp"
#include "lights/frame_lights.hpp"
#include "n64os/graphics_config.hpp"
#include "platform/file_lock.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/runtime_start.hpp"
#include "recomp/runtime_state.hpp"
#include "recomp/sections.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_tables.hpp"
#include "recompiled/port_hooks/draw_distance_hooks.hpp"
#include "recompiled/port_hooks/game_hooks.hpp"
#include "recompiled/port_hooks/localization_hooks.hpp"
#include "renderer_context/opal_context.hpp"
#include "reset_and_autosave/hook_flags.hpp"
#include "settings/settings_file.hpp"
#include "widescreen/widescreen.hpp"

// The digest of the one supported ROM image, set when the program is configured.
#ifndef ZENTO_ROM_DIGEST
#error "ZENTO_ROM_DIGEST must be defined by the build"
#endif

namespace zentorik::app {
namespace {

constexpr const char* kNoFolderText =
    "Could not determine the game folder. Please restart Zento64 from its installation folder.";

recomp::GameRegistration game_registration() {
    recomp::GameRegistration game;
    game.rom_digest = ZENTO_ROM_DIGEST;
    game.internal_name = "ZENTORIK";
    game.display_name = "Zento64";
    game.game_id = kGameId;
    game.save_type = recomp::SaveType::all_kinds;
    game.entry_vram = static_cast<std::int32_t>(game::address_of::func_80000400);
    game.entry_function = func_80000400;
    return game;
}

std::uintptr_t prepare_no_platform() { return 0; }

// The game window, with the renderer's event filter reserved before the main loop first polls it.
n64os::NativeWindowRef open_window(std::uintptr_t opaque) {
    const n64os::NativeWindowRef window = open_game_window(opaque);
    if (window.window != nullptr) {
        zentorik::renderer::reserve_window_event_filter();
    }
    return window;
}

void before_gfx_task_nothing(std::uint8_t*, std::uint32_t, std::uint32_t) {}

recomp::RuntimeLaunchParams launch_params() {
    recomp::RuntimeLaunchParams p;
    p.version = {0, 0, 1, ""};
    p.window = n64os::NativeWindowRef{};
    p.rsp_ucode.pick_ucode = lookup_rsp_ucode;
    p.renderer.create_render_context = zentorik::renderer::create_opal_context;
    p.audio = {zentorik::audio::queue_samples, zentorik::audio::get_frames_remaining,
               zentorik::audio::set_input_frequency};
    p.controller = {zentorik::input::poll_devices, zentorik::input::get_n64_input, zentorik::input::set_rumble,
                    zentorik::input::get_port_presence};
    p.window_callbacks = {prepare_no_platform, open_window, pump_events};
    p.vi_events = {start_game_on_first_vi, nullptr, before_gfx_task_nothing};
    p.errors.present_error = show_error_dialog;
    p.errors.present_fatal_error = show_fatal_error;
    p.requeue_flags = {true, true, true, false, false, false, true};
    return p;
}

// The free camera's front-end values in the forms of the game side's policy.
game_hooks::CameraSettings camera_settings_for_game() {
    const camera::CameraSettings s = camera::settings();
    return {s.enabled, s.stick_speed, s.mouse_sensitivity, s.invert_x, s.invert_y, s.change_counter};
}
game_hooks::CameraInput camera_input_for_game() {
    const camera::CameraInput i = camera::take_input();
    return {i.stick_x, i.stick_y, i.mouse_x, i.mouse_y, i.zoom, i.wheel};
}

}  // namespace

// Hands the generated section table and the overlay table to the runtime, the front-end's side of
// the hooks (reset and autosave flags, cheats, frame lights, logical width, draw distance, free
// camera) to the game's hooks, and the game side's resets to the renderer context.
void register_code_sections() {
    recomp::register_overlay_tables(game_section_table(), game_overlay_table());
    game_hooks::install_hook_policy({.reset_requested = game_hooks::reset_requested,
                                     .clear_reset_request = game_hooks::clear_reset_request,
                                     .autosave_enabled = game_hooks::autosave_enabled,
                                     .stamp_autosave = game_hooks::stamp_autosave,
                                     .reset_localization = localization::reset,
                                     .cheat_flags = cheats::flag_bits,
                                     .race_changed = cheats::set_race_state,
                                     .publish_frame_lights = lights::publish_frame_lights,
                                     .logical_width = widescreen::logical_width,
                                     .object_distance_factor = draw_distance::object_distance,
                                     .character_lod_factor = draw_distance::character_lod,
                                     .camera_settings = camera_settings_for_game,
                                     .set_camera_gate = camera::set_gate,
                                     .take_camera_input = camera_input_for_game,
                                     .clear_camera_input = camera::clear_input});
    localization::install_localization_policy({.current_texts = localization::current_dialogue_texts,
                                               .selection_serial = localization::selection_serial});
    renderer::install_game_side_hooks({.reset_port_state = game_hooks::reset_port_state,
                                       .is_model_pool_address = draw_distance::is_model_pool_address});
}

}  // namespace zentorik::app

int main(int argc, char** argv) {
    using namespace zentorik;
    SDL_SetMainReady();
    if (app::run_as_report_box()) {
        return 0;
    }
    const app::CommandLine arguments = app::parse_command_line(argc, argv);
    if (!arguments.error.empty()) {
        std::fprintf(stderr, "%s", arguments.error.c_str());
        return 2;
    }
    if (arguments.help) {
        std::printf("%s", app::argument_list().c_str());
        return 0;
    }
    std::printf("Zento64 - first runtime boot\n");
    std::fflush(stdout);
    app::install_quit_signals();
    app::register_code_sections();
    recomp::GameRegistration game = app::game_registration();

    std::filesystem::path folder = app::get_program_folder();
    if (folder.empty()) {
        std::fprintf(stderr, "%s\n", app::kNoFolderText);
        std::fflush(stderr);
        app::show_error_box_now(app::kNoFolderText);
        SDL_Quit();
        return 1;
    }

    std::vector<app::RomCandidate> rejected;
    std::filesystem::path rom = app::find_supported_rom(folder, game.rom_digest, &rejected);
    game.stored_rom_path = rom;
    if (rom.empty()) {
        // Why each candidate was refused, so that a bad dump is told from a missing one: on the
        // terminal and in the box alike.
        const std::string message = app::no_rom_message(folder, game.rom_digest, rejected);
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        app::show_error_box_now(message);
        SDL_Quit();
        return 1;
    }
    for (const app::RomCandidate& candidate : rejected) {
        std::printf("%s\n", app::describe_rejected_rom(candidate, game.rom_digest).c_str());
    }
    std::u8string rom_name = rom.filename().u8string();
    std::printf("Using ROM %s\n", std::string(rom_name.begin(), rom_name.end()).c_str());

    std::filesystem::path config = app::config_folder_for_rom(rom);
    std::u8string config_text = config.u8string();
    std::printf("Config path: %s\n", std::string(config_text.begin(), config_text.end()).c_str());
    recomp::set_config_path(config);

    // Without a display the run ends here, before the settings are read or written: a first start
    // leaves no files behind and an existing file stays as it is.
    if (!app::display_available()) {
        SDL_Quit();
        return 1;
    }
    // One copy at a time on the folder, from before its first file is read to the end of the process.
    platform::FileLock folder_lock;
    if (!app::take_config_folder(config, folder_lock)) {
        SDL_Quit();
        return 1;
    }
    app::start_settings(config);

    if (arguments.developer_mode) {
        n64os::renderer::GraphicsConfig graphics = n64os::renderer::current_graphics_config();
        graphics.developer_mode = true;
        n64os::renderer::apply_graphics_config(graphics);
        std::printf("Opal developer mode enabled; press F1 to toggle the inspector.\n");
    }

    recomp::register_game(game);

    if (!audio::init()) {
        std::fprintf(stderr, "Audio output is unavailable; continuing without sound.\n");
    }

    recomp::bind_emulated_os_services();
    recomp::run_recomp_runtime(app::launch_params());

    // A settings file whose last write failed gets its last chance; one that still fails is lost,
    // which the box below says and the status shows.
    if (!settings::write_pending_settings_files()) {
        recomp::set_run_failed();
    }
    // The box of reports is closed (or, after a failure, what it never showed is shown now)
    // while the window still exists.
    app::end_error_reports();
    if (recomp::renderer_left_running()) {
        // The renderer still draws into the window over SDL's display connection and runs the
        // menu over the input state: none of them may go, and no static destructor may run.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(recomp::run_failed() ? 1 : 0);
    }
    input::shutdown();
    audio::shutdown();
    SDL_Quit();
    const int status = recomp::run_failed() ? 1 : 0;
    std::fflush(stdout);
    std::fflush(stderr);
    if (recomp::game_threads_left_running()) {
        // A game thread still runs over RDRAM: no static destructor may run under it.
        std::_Exit(status);
    }
    return status;
}

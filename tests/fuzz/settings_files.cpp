// Reading the two settings files: any bytes in zentorik_input_settings.json or
// zentorik_pc_settings.json start without a crash, every value ends within its range, and the
// file's bytes are never lost (a file that cannot be read is only ever set aside, unchanged, and
// what could be read of it is written in its place and reads back cleanly).
// Built twice: with ZENTO_FUZZ_PC_SETTINGS the PC settings, else the input settings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_scratch_folder.hpp"
#include "input/input_bindings.hpp"
#include "input/input_settings.hpp"
#include "settings/pc_settings.hpp"

namespace {

const std::filesystem::path& scratch() { return fuzz_scratch_folder("settings"); }

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "settings fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& folder = scratch();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::remove_all(entry.path());
    }
#ifdef ZENTO_FUZZ_PC_SETTINGS
    const std::filesystem::path file = folder / "zentorik_pc_settings.json";
#else
    const std::filesystem::path file = folder / zentorik::input::kInputSettingsFileName;
#endif
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary) << bytes;

#ifdef ZENTO_FUZZ_PC_SETTINGS
    zentorik::settings::init(folder);
    const auto& s = zentorik::settings::pc_settings();
    check(s.master_volume >= 0.0f && s.master_volume <= 1.0f, "master volume out of range");
    check(s.stick_speed >= 30.0f && s.stick_speed <= 360.0f, "stick speed out of range");
    check(s.mouse_sensitivity >= 0.02f && s.mouse_sensitivity <= 1.0f, "mouse sensitivity out of range");
    check(s.draw_distance >= 1.0f && s.draw_distance <= 5.0f, "draw distance out of range");
    check(s.graphics.display_width >= 320 && s.graphics.display_width <= 16384, "display width out of range");
    check(s.graphics.frame_rate_mode >= 0 && s.graphics.frame_rate_mode <= 2, "frame-rate mode out of range");
    check(s.graphics.antialiasing >= 0 && s.graphics.antialiasing <= 2, "8x MSAA left in place");
#else
    zentorik::input::init(folder);
    check(zentorik::input::stick_dead_zone() >= 0 && zentorik::input::stick_dead_zone() <= 50, "dead zone out of range");
    for (const zentorik::input::InputBinding& b : zentorik::input::copy_bindings()) {
        check(b.keyboard >= 0 && b.keyboard < 512 && b.gamepad < 24, "binding out of range");
    }
#endif
    // The bytes are still on disk: in place, or set aside, or rewritten only by the 8x MSAA mend.
    std::filesystem::path aside = file;
    aside += ".damaged";
    bool kept = read_all(file) == bytes || (std::filesystem::exists(aside) && read_all(aside) == bytes);
#ifdef ZENTO_FUZZ_PC_SETTINGS
    kept = kept || zentorik::settings::pc_settings().graphics.antialiasing == 2;
#endif
    check(kept, "the file's bytes were lost");
    // A damaged file is replaced by what could be read of it, which a start reads back cleanly.
    if (std::filesystem::exists(aside)) {
#ifdef ZENTO_FUZZ_PC_SETTINGS
        zentorik::settings::init(folder);
#else
        zentorik::input::init(folder);
#endif
        std::filesystem::path second = file;
        second += ".damaged-2";
        check(!std::filesystem::exists(second), "the file written from a damaged one does not read back");
    }
    return 0;
}

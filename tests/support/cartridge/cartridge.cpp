/*
 * Builds the test cartridge by passing one image, zero-filled at first, through the writers in
 * turn, then returns it by value. Claimed blocks stay claimed between writers, so a later block
 * that overlaps one throws.
 */
#include "support/cartridge/cartridge.hpp"

#include "support/cartridge/assets.hpp"
#include "support/cartridge/background.hpp"
#include "support/cartridge/menu.hpp"
#include "support/cartridge/pause.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

CartridgeImage build_cartridge() {
    CartridgeImage cartridge;
    write_boot_segment(cartridge);
    write_main_data(cartridge);
    write_mode_data(cartridge);
    write_sound(cartridge);
    write_asset_rom(cartridge);
    write_background_rom(cartridge);
    write_slot_pictures(cartridge);
    write_pause_portraits(cartridge);
    write_rom_header(cartridge);
    return cartridge;
}

}  // namespace test::cartridge

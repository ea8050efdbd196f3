// Loading the save file: any save and backup on disk (missing, any bytes, a folder) load without a
// crash, the buffer always has the save type's size and holds the save, else the backup, else
// zeros, and no file's bytes are lost on the way (a damaged file is only ever set aside).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_scratch_folder.hpp"
#include "n64os/callbacks.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/runtime_state.hpp"
#include "recomp/save_storage.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kSaveSize = 512;  // the 4-kbit EEPROM

enum Kind : std::uint8_t { missing, file, exact_size_file, folder };

// The saves folder in this process's scratch folder (never destroyed before the exit).
std::filesystem::path saves_folder() {
    static const std::filesystem::path* folder = [] {
        const std::filesystem::path& root = fuzz_scratch_folder("save-load");
        recomp::set_config_path(root);
        recomp::set_current_save_type(recomp::SaveType::eeprom_4kbit);
        recomp::set_save_file_name({}, "slot");
        n64os::install_error_callbacks({[](const char*) {}});
        return new std::filesystem::path(root / "saves");
    }();
    return *folder;
}

// Creates one entry of the saves folder.
void place(const std::filesystem::path& path, Kind kind, Bytes bytes) {
    if (kind == missing) return;
    if (kind == folder) {
        std::filesystem::create_directories(path);
        return;
    }
    if (kind == exact_size_file) bytes.resize(kSaveSize, 0x5A);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::multiset<Bytes> file_contents(const std::filesystem::path& folder) {
    std::multiset<Bytes> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            contents.insert(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
    }
    return contents;
}

}  // namespace

// Input: one byte of kinds (save in bits 0-1, backup in bits 2-3), one byte that splits the rest
// into the save's bytes and the backup's bytes, then the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::filesystem::path saves = saves_folder();
    std::filesystem::remove_all(saves);
    std::filesystem::create_directories(saves);

    auto save_kind = static_cast<Kind>(data[0] & 3);
    auto backup_kind = static_cast<Kind>((data[0] >> 2) & 3);
    const std::uint8_t* rest = data + 2;
    std::size_t rest_size = size - 2;
    std::size_t split = std::min<std::size_t>(rest_size, std::size_t{data[1]} * rest_size / 255);
    Bytes save_bytes(rest, rest + split);
    Bytes backup_bytes(rest + split, rest + rest_size);
    std::filesystem::path save = saves / "slot.bin";
    place(save, save_kind, save_bytes);
    place(saves / "slot.bin.bak", backup_kind, backup_bytes);
    std::multiset<Bytes> before = file_contents(saves);

    recomp::load_save_file();

    Bytes loaded = recomp::save_buffer_snapshot();
    Bytes expected(kSaveSize, 0);
    auto good = [](Kind kind, const Bytes& bytes) {
        return kind == exact_size_file || (kind == file && bytes.size() == kSaveSize);
    };
    if (good(save_kind, save_bytes)) {
        expected = save_bytes;
        expected.resize(kSaveSize, 0x5A);
    } else if (good(backup_kind, backup_bytes)) {
        expected = backup_bytes;
        expected.resize(kSaveSize, 0x5A);
    }
    if (loaded != expected) std::abort();
    if (file_contents(saves) != before) std::abort();
    if (save_kind == folder && !std::filesystem::is_directory(save)) std::abort();
    return 0;
}

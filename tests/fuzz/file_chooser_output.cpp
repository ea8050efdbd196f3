// The desktop file chooser's output and the filters its argument vector is built from: any bytes
// give one path or none, and every filter becomes exactly one argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "opal/inspector/file_dialog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path path = Opal::desktopChooserResult(text, size % 3 == 0 ? 1 : 0);
    if (path.native().find('\n') != std::string::npos) std::abort();
    const std::size_t split = text.find('|');
    const Opal::FileFilterList filters{{text.substr(0, split), split == std::string::npos ? "" : text.substr(split + 1)}};
    const std::vector<std::string> arguments = Opal::desktopChooserArguments(Opal::FileDialogKind::SaveFile, filters);
    if (arguments.size() != 4) std::abort();
    return 0;
}

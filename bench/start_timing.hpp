#pragma once

// What the start-up benchmarks share: medians of their time lines, the size of the driver's cache
// folder and the X connection they open.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

namespace bench {

inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The bytes of the regular files under folder (0 for none).
inline std::uintmax_t folder_bytes(const std::filesystem::path& folder) {
    std::uintmax_t total = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) total += it->file_size(error);
    }
    return total;
}

// A connection to the X server of DISPLAY, or null. A busy server may refuse one for a moment (its
// queue of connections full): this tries again for about a second.
inline Display* open_display() {
    Display* display = nullptr;
    for (int attempt = 0; attempt < 50 && display == nullptr; ++attempt) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return display;
}

}  // namespace bench

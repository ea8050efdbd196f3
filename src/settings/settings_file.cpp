#include "settings/settings_file.hpp"

#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "platform/durable_file.hpp"
#include "recomp/save_storage.hpp"

namespace zentorik::settings {
namespace {

[[noreturn]] void wrong_type(const char* key, const char* wanted, const nlohmann::json& value) {
    throw std::runtime_error(std::string("\"") + key + "\" must be " + wanted + ", not " + value.type_name());
}

}  // namespace

std::string settings_text(const nlohmann::json& root) { return root.dump(4) + "\n"; }

bool write_settings_file(const std::filesystem::path& path, const nlohmann::json& root, const char* what) {
    std::string reason;
    try {
        std::string text = settings_text(root);
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        if (platform::write_file_durably(path, bytes, &reason)) {
            return true;
        }
    } catch (const std::exception& e) {
        reason = e.what();
    }
    std::fprintf(stderr, "Unable to save %s: %s\n", what, reason.c_str());
    return false;
}

bool settings_file_exists(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    return status.type() != std::filesystem::file_type::not_found;
}

void keep_damaged_settings_file(const std::filesystem::path& path, const char* what) {
    std::filesystem::path aside = recomp::set_damaged_file_aside(path);
    if (aside.empty()) {
        std::fprintf(stderr, "The damaged %s file %s could not be kept aside; it is left unchanged until the next change.\n",
                     what, path.string().c_str());
        return;
    }
    std::fprintf(stderr, "The damaged %s file was kept as %s; defaults are used for what could not be read.\n", what,
                 aside.string().c_str());
}

bool read_bool(const nlohmann::json& value, const char* key) {
    if (!value.is_boolean()) {
        wrong_type(key, "a boolean", value);
    }
    return value.get<bool>();
}

std::int64_t read_integer(const nlohmann::json& value, const char* key) {
    if (value.is_number_unsigned()) {
        std::uint64_t u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (!value.is_number_integer()) {
        wrong_type(key, "an integer", value);
    }
    return value.get<std::int64_t>();
}

float read_float(const nlohmann::json& value, const char* key) {
    if (!value.is_number()) {
        wrong_type(key, "a number", value);
    }
    double d = value.get<double>();
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(d > kMax ? kMax : (d < -kMax ? -kMax : d));
}

std::string read_string(const nlohmann::json& value, const char* key) {
    if (!value.is_string()) {
        wrong_type(key, "a string", value);
    }
    return value.get<std::string>();
}

const nlohmann::json& require_object(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) {
        wrong_type(key, "an object", value);
    }
    return value;
}

bool parse_settings_file(const std::filesystem::path& path, nlohmann::json& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return false;  // absent, or a folder or device in its place: nothing to read, nothing to set aside
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    out = nlohmann::json::parse(file, nullptr, true, false);
    return true;
}

}  // namespace zentorik::settings

#include "localization/languages.hpp"

namespace zentorik::localization {
namespace {
std::vector<Language> g_languages{{"ja", "日本語"}};
std::size_t g_current = 0;
}  // namespace

void set_languages(std::vector<Language> languages) {
    if (languages.empty()) {
        return;
    }
    g_languages = std::move(languages);
    g_current = 0;
}

const std::vector<Language>& languages() { return g_languages; }
const Language& current_language() { return g_languages[g_current < g_languages.size() ? g_current : 0]; }
std::size_t current_language_index() { return g_current; }

std::size_t language_index(const std::string& code) {
    for (std::size_t i = 0; i < g_languages.size(); i++) {
        if (g_languages[i].code == code) {
            return i;
        }
    }
    return 0;
}

void select_language(std::size_t index) { g_current = index < g_languages.size() ? index : 0; }

}  // namespace zentorik::localization

#include "recompiler/module_context.hpp"
#include "platform/thread_scratch.hpp"

namespace recompiler {

const ReferenceSymbol& get_reference_symbol(const ModuleContext& context, std::uint16_t section, std::size_t index) {
    if (section == import_section) return context.imports[index].base;
    if (section == event_section) return context.event_symbols[index];
    return context.reference_symbols[index];
}

bool is_relocatable_reference_section(const ModuleContext& context, std::uint16_t section) {
    if (context.all_reference_sections_relocatable) return true;
    if (section == absolute_section) return false;
    if (section == import_section || section == event_section) return true;
    return section < context.reference_sections.size() && context.reference_sections[section].relocatable;
}

std::pair<FunctionSearch, std::size_t> find_function_in_section(const ModuleContext& context,
                                                                std::uint16_t section_index, std::uint32_t vram) {
    if (context.regeneration_mode) return {FunctionSearch::ambiguous, 0};

    static const std::vector<std::size_t> kNone;
    const auto found = context.functions_by_vram.find(vram);
    const std::vector<std::size_t>& at_vram = found == context.functions_by_vram.end() ? kNone : found->second;

    bool in_section = false;
    if (section_index < context.sections.size()) {
        const ModuleSection& section = context.sections[section_index];
        in_section = section.vram <= vram && vram - section.vram < section.size;
    }

    thread_local platform::ThreadScratch<std::vector<std::size_t>> t_candidates;
    std::vector<std::size_t>& candidates = t_candidates.get();
    candidates.clear();
    bool answered = false;
    for (const std::size_t index : at_vram) {
        const ModuleFunction& function = context.functions[index];
        if (function.words.empty() && !(function.vram >= 0x8F000000u && function.vram <= 0x8FFFFFFFu)) continue;
        if (function.section_index == section_index) {
            candidates.assign(1, index);
            answered = true;
            break;
        }
        if (function.section_index < context.sections.size() && !context.sections[function.section_index].relocatable) {
            candidates.push_back(index);
        }
    }

    if (in_section) {
        return answered ? std::pair{FunctionSearch::found, candidates.front()} : std::pair{FunctionSearch::in_section_none, std::size_t{0}};
    }
    if (candidates.empty()) return {FunctionSearch::not_found, 0};
    if (candidates.size() == 1) return {FunctionSearch::found, candidates.front()};
    return {FunctionSearch::ambiguous, 0};
}

}  // namespace recompiler

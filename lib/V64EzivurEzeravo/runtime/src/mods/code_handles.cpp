#include "recomp/mods/code_handles.hpp"

#include <cstdio>
#include <sstream>
#include <utility>

#include "n64os/threads.hpp"
#include "platform/dynamic_library.hpp"
#include "recomp/entry_points.hpp"
#include "recomp/mods/hook_slots.hpp"
#include "recomp/mods/mod_events.hpp"
#include "recompiler/translation.hpp"

namespace recomp::mods {

namespace {

// The routine of a game thread that mod code pauses: it never returns.
void pause_current_thread(std::uint8_t* rdram, RegisterContext*) { n64os::idle_yield_loop(rdram); }

std::string missing_function_detail(std::uint16_t section, std::uint32_t offset) {
    char text[64];
    std::snprintf(text, sizeof(text), "section: %x func offset: 0x%x", static_cast<unsigned>(section),
                  static_cast<unsigned>(offset));
    return text;
}

template <typename T>
T* symbol_as(const NativeLibrary& library, const char* name) {
    return static_cast<T*>(library.find_symbol(name));
}

}  // namespace

ModCodeInputs runtime_mod_code_inputs(std::uint32_t base_event_index) {
    ModCodeInputs inputs;
    inputs.base_event_index = base_event_index;
    inputs.recomp_trigger_event = &::recomp_trigger_event;
    inputs.get_function = &::get_function;
    inputs.cop0_status_write = &::cop0_status_write;
    inputs.cop0_status_read = &::cop0_status_read;
    inputs.switch_error = &::switch_error;
    inputs.do_break = &::do_break;
    inputs.reference_section_addresses = section_addresses().data();
    return inputs;
}

NativeLibrary::NativeLibrary(const std::filesystem::path& path) : handle_(platform::open_library_at_path(path)) {
    if (const auto* version = static_cast<const std::int32_t*>(find_symbol("recomp_api_version"))) {
        api_version_ = *version;
    }
}

NativeLibrary::~NativeLibrary() { platform::close_dynamic_library(handle_); }

NativeLibrary::NativeLibrary(NativeLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), api_version_(std::exchange(other.api_version_, -1)) {}

NativeLibrary& NativeLibrary::operator=(NativeLibrary&& other) noexcept {
    if (this != &other) {
        platform::close_dynamic_library(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        api_version_ = std::exchange(other.api_version_, -1);
    }
    return *this;
}

void* NativeLibrary::find_symbol(const char* name) const { return platform::find_dynamic_symbol(handle_, name); }

DynamicLibraryCodeHandle::DynamicLibraryCodeHandle(const std::filesystem::path& library_path,
                                                   const recompiler::ModuleContext& context,
                                                   const ModCodeInputs& inputs)
    : library_(library_path) {
    if (!library_.loaded()) {
        good_ = false;
        return;
    }
    functions_.resize(context.functions.size(), nullptr);
    for (std::size_t i = 0; i < context.functions.size(); i++) {
        const std::string& name = context.functions[i].name;
        const std::string symbol = name.empty() ? "mod_func_" + std::to_string(i) : name;
        // A function symbol's address is the function itself.
        functions_[i] = reinterpret_cast<RecompiledFunction*>(library_.find_symbol(symbol.c_str()));
        if (functions_[i] == nullptr) {
            good_ = false;
            return;
        }
    }
    imported_funcs_ = symbol_as<RecompiledFunction*>(library_, "imported_funcs");
    reference_symbol_funcs_ = symbol_as<RecompiledFunction*>(library_, "reference_symbol_funcs");
    base_event_index_ = symbol_as<std::uint32_t>(library_, "base_event_index");
    recomp_trigger_event_ = symbol_as<TriggerEvent>(library_, "recomp_trigger_event");
    get_function_ = symbol_as<GetFunction>(library_, "get_function");
    cop0_status_write_ = symbol_as<StatusWrite>(library_, "cop0_status_write");
    cop0_status_read_ = symbol_as<StatusRead>(library_, "cop0_status_read");
    switch_error_ = symbol_as<SwitchError>(library_, "switch_error");
    do_break_ = symbol_as<DoBreak>(library_, "do_break");
    reference_section_addresses_ = symbol_as<const std::int32_t*>(library_, "reference_section_addresses");
    section_addresses_ = symbol_as<std::uint32_t>(library_, "section_addresses");
    good_ = imported_funcs_ != nullptr && reference_symbol_funcs_ != nullptr && base_event_index_ != nullptr &&
            recomp_trigger_event_ != nullptr && get_function_ != nullptr && cop0_status_write_ != nullptr &&
            cop0_status_read_ != nullptr && switch_error_ != nullptr && do_break_ != nullptr &&
            reference_section_addresses_ != nullptr && section_addresses_ != nullptr;
    if (!good_) return;
    *base_event_index_ = inputs.base_event_index;
    *recomp_trigger_event_ = inputs.recomp_trigger_event;
    *get_function_ = inputs.get_function;
    *cop0_status_write_ = inputs.cop0_status_write;
    *cop0_status_read_ = inputs.cop0_status_read;
    *switch_error_ = inputs.switch_error;
    *do_break_ = inputs.do_break;
    *reference_section_addresses_ = inputs.reference_section_addresses;
}

void DynamicLibraryCodeHandle::bind_import(std::size_t import_index, ModFunction function) {
    imported_funcs_[import_index] = function.get();
}

CodeLoadErrorCode DynamicLibraryCodeHandle::bind_base_game_functions(const recompiler::ModuleContext& context,
                                                                            std::string& detail,
                                                                            const PatchedFunctionMap&) {
    std::size_t site = 0;
    for (const recompiler::ModuleSection& section : context.sections) {
        for (const recompiler::Relocation& relocation : section.relocations) {
            if (relocation.type != recompiler::relocation_type::jump26 || !relocation.reference ||
                relocation.target_section == recompiler::import_section ||
                relocation.target_section == recompiler::event_section) {
                continue;
            }
            RecompiledFunction* function =
                find_section_function_by_offset(relocation.target_section, relocation.target_section_offset);
            if (function == nullptr) {
                detail = missing_function_detail(relocation.target_section, relocation.target_section_offset);
                return CodeLoadErrorCode::InvalidReferenceSymbol;
            }
            reference_symbol_funcs_[site++] = function;
        }
    }
    return CodeLoadErrorCode::Good;
}

std::uint32_t DynamicLibraryCodeHandle::first_event_index() const {
    return base_event_index_ != nullptr ? *base_event_index_ : 0;
}

void DynamicLibraryCodeHandle::bind_section_address(std::size_t section_index, std::uint32_t address) {
    section_addresses_[section_index] = address;
}

ModFunction DynamicLibraryCodeHandle::function_at(std::size_t function_index) const {
    return function_index < functions_.size() ? ModFunction(functions_[function_index]) : ModFunction();
}

LiveRecompilerCodeHandle::LiveRecompilerCodeHandle(const recompiler::ModuleContext& context,
                                                   const ModCodeInputs& inputs,
                                                   const std::unordered_map<std::size_t, std::size_t>& entry_hooks,
                                                   const std::unordered_map<std::size_t, std::size_t>& return_hooks,
                                                   std::vector<std::uint16_t> original_section_indices,
                                                   bool regenerate)
    : base_event_index_(inputs.base_event_index) {
    if (!regenerate) section_addresses_.assign(context.sections.size(), 0);

    recompiler::LiveGeneratorInputs generator_inputs;
    generator_inputs.base_event_index = inputs.base_event_index;
    generator_inputs.cop0_status_write = inputs.cop0_status_write;
    generator_inputs.cop0_status_read = inputs.cop0_status_read;
    generator_inputs.switch_error = inputs.switch_error;
    generator_inputs.do_break = inputs.do_break;
    generator_inputs.get_function = inputs.get_function;
    generator_inputs.syscall_handler = nullptr;
    generator_inputs.pause_self = &pause_current_thread;
    generator_inputs.trigger_event = inputs.recomp_trigger_event;
    generator_inputs.reference_section_addresses = inputs.reference_section_addresses;
    // The generated code reads each address as a signed word of the same bits.
    generator_inputs.section_addresses = regenerate ? inputs.reference_section_addresses
                                                    : reinterpret_cast<const std::int32_t*>(section_addresses_.data());
    generator_inputs.run_hook = &::run_hook;
    generator_inputs.entry_hooks = entry_hooks;
    generator_inputs.return_hooks = return_hooks;
    generator_inputs.original_section_indices = std::move(original_section_indices);
    generator_inputs.get_fpu_rounding_mode = &::get_fpu_rounding_mode;
    generator_inputs.set_fpu_rounding_mode = &::set_fpu_rounding_mode;

    recompiler::LiveGenerator generator(context.functions.size(), generator_inputs);
    bool all_translated = true;
    for (std::size_t i = 0; i < context.functions.size(); i++) {
        // The translation's messages go nowhere: a failure is the handle's result alone.
        std::ostringstream messages;
        recompiler::StaticFunctionLists static_functions;
        if (!recompiler::translate_function_for_mod(generator, context, i, messages, static_functions, true)) {
            all_translated = false;
            break;
        }
    }
    module_ = generator.finish_module();
    loaded_ = all_translated && module_.success();
}

void LiveRecompilerCodeHandle::bind_import(std::size_t import_index, ModFunction function) {
    module_.bind_import(import_index, function.get());
}

CodeLoadErrorCode LiveRecompilerCodeHandle::bind_base_game_functions(const recompiler::ModuleContext&,
                                                                            std::string& detail,
                                                                            const PatchedFunctionMap&) {
    for (std::size_t i = 0; i < module_.reference_count(); i++) {
        const auto [section, offset] = module_.reference_at(i);
        RecompiledFunction* function = find_section_function_by_offset(section, offset);
        if (function == nullptr) {
            detail = missing_function_detail(section, offset);
            return CodeLoadErrorCode::InvalidReferenceSymbol;
        }
        module_.bind_reference(i, function);
    }
    return CodeLoadErrorCode::Good;
}

void LiveRecompilerCodeHandle::bind_section_address(std::size_t section_index, std::uint32_t address) {
    if (section_index < section_addresses_.size()) section_addresses_[section_index] = address;
}

ModFunction LiveRecompilerCodeHandle::function_at(std::size_t function_index) const {
    return ModFunction(module_.function_entry(function_index));
}

}  // namespace recomp::mods

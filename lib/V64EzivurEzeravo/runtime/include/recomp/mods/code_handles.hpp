#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "recomp/mods/error_codes.hpp"
#include "recomp/mods/mod_callback.hpp"
#include "recomp/register_context.hpp"
#include "recomp/sections.hpp"
#include "recompiler/live_generator.hpp"
#include "recompiler/module_context.hpp"

// A mod's code, reached through one handle whatever form it takes: a native library built for the
// host, or the mod's MIPS code recompiled live. The loader builds a handle, checks `is_loaded` and
// `api_version`, registers its functions, and the linker binds its imports, base-game calls and
// section addresses; all of that runs on the thread that loads the mods, before any mod code
// runs. Afterwards game threads only call the function entries. The handles take no locks.
namespace recomp::mods {

using PatchedFunctionMap = std::unordered_map<RecompiledFunction*, PatchedFunctionRef>;

class ModCodeHandle {
public:
    virtual ~ModCodeHandle() = default;
    // The code is usable.
    virtual bool is_loaded() const = 0;
    // The mod interface version the code was built for; -1 when a library gives none.
    virtual std::int32_t api_version() const = 0;
    // Makes every call of import `import_index` call `function` (an empty holder throws).
    virtual void bind_import(std::size_t import_index, ModFunction function) = 0;
    // Points every call of a base-game function at it, in order; stops at the first function that
    // does not exist, with its section and offset in `detail`. Neither form reads `patched`.
    virtual CodeLoadErrorCode bind_base_game_functions(const recompiler::ModuleContext& context,
                                                              std::string& detail,
                                                              const PatchedFunctionMap& patched) = 0;
    // The global index of the mod's first event.
    virtual std::uint32_t first_event_index() const = 0;
    // Where the mod's section `section_index` was placed in RDRAM.
    virtual void bind_section_address(std::size_t section_index, std::uint32_t address) = 0;
    // The host entry of the mod's function; empty when there is none.
    virtual ModFunction function_at(std::size_t function_index) const = 0;
};

// The runtime entry points the loader hands to every code handle.
struct ModCodeInputs {
    std::uint32_t base_event_index = 0;
    void (*recomp_trigger_event)(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t event) = nullptr;
    RecompiledFunction* (*get_function)(std::uint32_t vram) = nullptr;
    void (*cop0_status_write)(RegisterContext* ctx, std::uint64_t value) = nullptr;
    std::uint64_t (*cop0_status_read)(RegisterContext* ctx) = nullptr;
    void (*switch_error)(const char* function, std::uint32_t vram, std::uint32_t jump_table) = nullptr;
    void (*do_break)(std::uint32_t vram) = nullptr;
    const std::int32_t* reference_section_addresses = nullptr;  // one load address per game section
};

// The runtime's own entry points and section address table, for a mod whose events start at
// `base_event_index`.
ModCodeInputs runtime_mod_code_inputs(std::uint32_t base_event_index);

// One loaded native library (a native mod's code, or a library its manifest lists). Unloaded when
// destroyed. Moved, never copied.
class NativeLibrary {
public:
    // Loads the library at `path` (made absolute first). Prints nothing when it cannot be loaded.
    explicit NativeLibrary(const std::filesystem::path& path);
    ~NativeLibrary();
    NativeLibrary(NativeLibrary&& other) noexcept;
    NativeLibrary& operator=(NativeLibrary&& other) noexcept;
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // The library's `recomp_api_version`; -1 when it did not load or exports none.
    std::int32_t api_version() const { return api_version_; }
    // Null when the library did not load or lacks the symbol.
    void* find_symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    std::int32_t api_version_ = -1;
};

// A mod's code as a native library: one exported function per function of the mod's module
// context (its name, or "mod_func_" and its index when it has none) and the data symbols through
// which the runtime links it.
class DynamicLibraryCodeHandle final : public ModCodeHandle {
public:
    DynamicLibraryCodeHandle(const std::filesystem::path& library_path, const recompiler::ModuleContext& context,
                             const ModCodeInputs& inputs);

    bool is_loaded() const override { return library_.loaded() && good_; }
    std::int32_t api_version() const override { return library_.api_version(); }
    void bind_import(std::size_t import_index, ModFunction function) override;
    CodeLoadErrorCode bind_base_game_functions(const recompiler::ModuleContext& context, std::string& detail,
                                                      const PatchedFunctionMap& patched) override;
    std::uint32_t first_event_index() const override;
    void bind_section_address(std::size_t section_index, std::uint32_t address) override;
    ModFunction function_at(std::size_t function_index) const override;

private:
    using TriggerEvent = void (*)(std::uint8_t*, RegisterContext*, std::uint32_t);
    using GetFunction = RecompiledFunction* (*)(std::uint32_t);
    using StatusWrite = void (*)(RegisterContext*, std::uint64_t);
    using StatusRead = std::uint64_t (*)(RegisterContext*);
    using SwitchError = void (*)(const char*, std::uint32_t, std::uint32_t);
    using DoBreak = void (*)(std::uint32_t);

    bool good_ = true;  // every symbol below was found
    NativeLibrary library_;
    std::vector<RecompiledFunction*> functions_;  // in the module context's function order
    // Inside the library.
    RecompiledFunction** imported_funcs_ = nullptr;
    RecompiledFunction** reference_symbol_funcs_ = nullptr;
    std::uint32_t* base_event_index_ = nullptr;
    TriggerEvent* recomp_trigger_event_ = nullptr;
    GetFunction* get_function_ = nullptr;
    StatusWrite* cop0_status_write_ = nullptr;
    StatusRead* cop0_status_read_ = nullptr;
    SwitchError* switch_error_ = nullptr;
    DoBreak* do_break_ = nullptr;
    const std::int32_t** reference_section_addresses_ = nullptr;
    std::uint32_t* section_addresses_ = nullptr;
};

// A mod's MIPS code recompiled into host code when the handle is built (or, with `regenerate`,
// game functions regenerated with hook calls, which read the game's own section addresses).
class LiveRecompilerCodeHandle final : public ModCodeHandle {
public:
    // The hook maps take a function index to its hook slot; `original_section_indices` gives the
    // game section of each module section (empty for mods).
    LiveRecompilerCodeHandle(const recompiler::ModuleContext& context, const ModCodeInputs& inputs,
                             const std::unordered_map<std::size_t, std::size_t>& entry_hooks,
                             const std::unordered_map<std::size_t, std::size_t>& return_hooks,
                             std::vector<std::uint16_t> original_section_indices, bool regenerate);

    bool is_loaded() const override { return loaded_; }
    std::int32_t api_version() const override { return 1; }
    void bind_import(std::size_t import_index, ModFunction function) override;
    CodeLoadErrorCode bind_base_game_functions(const recompiler::ModuleContext& context, std::string& detail,
                                                      const PatchedFunctionMap& patched) override;
    std::uint32_t first_event_index() const override { return base_event_index_; }
    void bind_section_address(std::size_t section_index, std::uint32_t address) override;
    ModFunction function_at(std::size_t function_index) const override;

private:
    std::uint32_t base_event_index_ = 0;
    recompiler::GeneratedModule module_;
    bool loaded_ = false;
    // One load address per section of the module, read by the generated code each time it runs;
    // empty when the handle regenerates game functions.
    std::vector<std::uint32_t> section_addresses_;
};

}  // namespace recomp::mods

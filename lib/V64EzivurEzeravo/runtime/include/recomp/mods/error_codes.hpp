#pragma once

#include <cstdint>
#include <string>

// The mod system's result codes. Every failure is one of these codes plus a detail string (the
// offending key, mod id, version text, file or symbol); nothing is thrown. The numbers are stable:
// they are stored in error lists and compared, and printed only through the text functions.
namespace recomp::mods {

// Opening one mod: its package, manifest and configuration schema.
enum class OpenErrorCode : std::int32_t {
    Good = 0,
    DoesNotExist = 1,
    NotAFileOrFolder = 2,
    FileError = 3,
    InvalidZip = 4,
    NoManifest = 5,
    FailedToParseManifest = 6,
    InvalidManifestSchema = 7,
    IncorrectManifestFieldType = 8,
    MissingConfigSchemaField = 9,
    IncorrectConfigSchemaType = 10,
    InvalidConfigSchemaDefault = 11,
    InvalidVersionString = 12,
    InvalidMinimumRecompVersionString = 13,
    InvalidDependencyString = 14,
    MissingManifestField = 15,
    DuplicateMod = 16,
    WrongGame = 17,
    InvalidDisableOptionDependency = 18,
    InvalidHideOptionDependency = 19,
    DuplicateEnumStrings = 20,
};

// Loading the enabled mods into a game, per mod.
enum class LoadErrorCode : std::int32_t {
    Good = 0,
    InvalidGame = 1,
    MinimumRecompVersionNotMet = 2,
    MissingDependency = 3,
    WrongDependencyVersion = 4,
    FailedToLoadCode = 5,
    RomPatchConflict = 6,
    FailedToLoadPatch = 7,
};

// Loading and linking one mod's code.
enum class CodeLoadErrorCode : std::int32_t {
    Good = 0,
    InternalError = 1,
    HasSymsButNoBinary = 2,
    HasBinaryButNoSyms = 3,
    FailedToParseSyms = 4,
    MissingDependencyInManifest = 5,
    FailedToLoadNativeCode = 6,
    FailedToLoadNativeLibrary = 7,
    FailedToFindNativeExport = 8,
    FailedToRecompile = 9,
    InvalidReferenceSymbol = 10,
    InvalidImport = 11,
    InvalidCallbackEvent = 12,
    InvalidFunctionReplacement = 13,
    HooksUnavailable = 14,
    InvalidHook = 15,
    CannotBeHooked = 16,
    FailedToFindReplacement = 17,
    BaseRecompConflict = 18,
    ModConflict = 19,
    DuplicateExport = 20,
    OfflineModHooked = 21,
    NoSpecifiedApiVersion = 22,
    UnsupportedApiVersion = 23,
};

// The English message of a code, as printed or shown to the user. Codes outside an enumeration's
// range get a fallback text with the number in decimal. Pure; any thread.
std::string open_error_text(OpenErrorCode code);
std::string load_error_text(LoadErrorCode code);
std::string code_load_error_text(CodeLoadErrorCode code);

}  // namespace recomp::mods

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "recomp/register_context.hpp"

// Save storage: the save buffer behind the EEPROM calls, the save file it is written to, and the
// "Save Writer" thread that writes the whole buffer shortly after each change.
//
// Threads: the EEPROM calls run on game threads; the writer on its own thread; open_save_data on
// the Game Start Thread; switch_save_file on whichever thread the caller runs; stop_save_writer
// on the main thread at teardown. The save buffer is guarded by the save buffer mutex, the save
// path by its own mutex.
namespace recomp {

// Sets the save file name from the current game id, sizes the buffer for the running save type,
// loads the save file and starts the writer (once per process). Game Start Thread.
void open_save_data(std::uint8_t* rdram);

// saves folder of the configuration folder / subfolder / name + ".bin".
void set_save_file_name(const std::filesystem::path& subfolder, const std::string& name);
std::filesystem::path current_save_path();

// Reads the save file (or its ".bak") into the buffer; zero-fills it when neither opens. A save
// folder that cannot be created is reported and leaves the buffer zero-filled.
void load_save_file();

// Lets the writer finish the batch in progress (so pending data reaches the old file), then moves
// to the new file and loads it. Answers at once when the writer is not running. Accepts only a
// relative subfolder without ".." and a plain file name; returns false (and changes nothing)
// otherwise.
bool switch_save_file(const std::filesystem::path& subfolder, const std::string& name);

// Joins the writer (which ends once the quit flag is set, after writing what is pending) and
// writes once more if a change arrived after its last batch. Main thread, at teardown.
void stop_save_writer();
bool save_writer_running();
// Number of save file commits since the process started (diagnostics and tests).
std::uint64_t save_file_commit_count();

// Copies of the buffer for callers outside the EEPROM calls; take the save buffer mutex.
std::vector<std::uint8_t> save_buffer_snapshot();

// The writer's body.
void save_writer_thread_main();

// File helpers shared with the other writers of the configuration folder.
// Opens path + ".temp" for binary output (truncated).
std::ofstream open_temp_output_file(const std::filesystem::path& path,
                                    std::ios::openmode mode = std::ios::binary | std::ios::trunc);
// Keeps the current file (when there is one) as path + ".bak", then renames path + ".temp" over
// path. False, with the ".temp" file removed, when either step fails; the current file is then
// untouched.
bool commit_temp_output_file(const std::filesystem::path& path);
// Opens path for binary input and, when that fails, path + ".bak".
std::ifstream open_input_file_or_backup(const std::filesystem::path& path,
                                        std::ios::openmode mode = std::ios::binary);

}  // namespace recomp

// EEPROM calls in compiled-code form: a0 = message queue (ignored), a1 = block, a2 = RDRAM
// address, a3 = byte count (long forms). v0 = 0, or -1 when the range leaves the save buffer.
// A save type without EEPROM ends the process with status 1.
RecompiledFunction osEepromProbe_recomp;
RecompiledFunction osEepromRead_recomp;
RecompiledFunction osEepromWrite_recomp;
RecompiledFunction osEepromLongRead_recomp;
RecompiledFunction osEepromLongWrite_recomp;

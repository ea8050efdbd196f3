#pragma once

// The editing steps of a folder pack's database that need no texture cache: removing unused
// entries and writing the database back to the folder. The texture cache's editing operations
// call these with its texture map's lock held.

#include <filesystem>

#include "opal/textures/replacement_database.hpp"

namespace Opal {

// Keeps the entries that have a path or whose hash resolved to a file of the pack; rebuilds the
// index. Nothing is written to disk.
void pruneReplacementDatabase(ReplacementDatabase& database, const ReplacementResolvedMap& resolvedMap);

// Writes the database to folder's "opal.json": first to "opal.json.new" (flushed to disk), then
// the old database becomes "opal.json.old" (replacing an older one) and the new file takes its
// name. False when any step fails; a failed write of the new file leaves "opal.json" untouched.
bool saveReplacementDatabaseToFolder(const ReplacementDatabase& database, const std::filesystem::path& folder);

}  // namespace Opal

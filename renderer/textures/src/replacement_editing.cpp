/*
 * Prunes a replacement database and saves it to a folder. Saving writes a complete new file beside
 * the database, moves the current one to a backup name and then puts the new one in its place, so
 * a failed write leaves the existing database alone.
 */
#include "opal/textures/replacement_editing.hpp"

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/durable_file.hpp"

namespace Opal {

namespace fs = std::filesystem;

void pruneReplacementDatabase(ReplacementDatabase& database, const ReplacementResolvedMap& resolvedMap) {
    std::vector<ReplacementTexture> kept;
    for (ReplacementTexture& texture : database.textures) {
        auto resolved = resolvedMap.find(parseReplacementHash(texture.hashes.opal));
        bool found = resolved != resolvedMap.end() && !resolved->second.relativePath.empty();
        // A texture stays if it names a path itself or if the map holds a file for its hash.
        if (!texture.path.empty() || found) kept.push_back(std::move(texture));
    }
    database.textures = std::move(kept);
    // Removing textures shifts the positions that the index holds.
    database.rebuildIndex();
}

bool saveReplacementDatabaseToFolder(const ReplacementDatabase& database, const fs::path& folder) {
    const fs::path databasePath = folder / "opal.json";
    fs::path newPath = databasePath, oldPath = databasePath;
    newPath += ".new";
    oldPath += ".old";

    {
        std::ofstream stream(newPath, std::ios::binary | std::ios::trunc);
        if (!stream.is_open()) return false;
        bool written = saveReplacementDatabaseToStream(database, stream);
        stream.close();
        // Closing flushes the buffered bytes, so a full disk may show up only here, after the
        // stream write reported success.
        if (!written || stream.fail()) {
            std::error_code ignored;
            fs::remove(newPath, ignored);
            return false;
        }
    }

    std::error_code error;
    if (fs::exists(databasePath)) {
        // The previous backup is removed first, so a single backup is kept.
        if (fs::exists(oldPath)) {
            fs::remove(oldPath, error);
            if (error) return false;
        }
        fs::rename(databasePath, oldPath, error);
        if (error) return false;
    }
    // Flushes the new file, renames it over the database's name and syncs the folder.
    std::string reason;
    if (!platform::replace_file_durably(newPath, databasePath, &reason)) {
        std::fprintf(stderr, "Saving the replacement database failed: %s\n", reason.c_str());
        return false;
    }
    return true;
}

}  // namespace Opal

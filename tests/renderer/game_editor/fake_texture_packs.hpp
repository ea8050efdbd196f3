/*
 * Gives the editor's panels a texture pack control that needs no texture cache, so a test can
 * drive them and check what they asked for. A test plants entries, TMEM bytes and pack state
 * beforehand, and the panels read them through the overrides. Requests going the other way change
 * that same state, or land in a log or counter. Only the two lookups by hash can fail, when
 * nothing was planted under the hash.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "opal/inspector/texture_pack_control.hpp"

namespace test {

// The texture cache's packs as plain state; every change the panels ask for is recorded.
class FakeTexturePacks final : public Opal::TexturePackControl {
public:
    Opal::TexturePackState state() override { return packState; }
    std::optional<Opal::TexturePackEntry> findEntry(std::uint64_t hash) override {
        const auto it = entries.find(hash);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    bool load(const std::vector<Opal::ReplacementSource>& sources) override {
        loads.push_back(sources);
        // The new list replaces the old one; the state keeps just the paths, while the log keeps
        // the full sources.
        packState.sources.clear();
        for (const auto& source : sources) packState.sources.push_back(source.path);
        return true;
    }
    bool saveDatabase() override {
        ++saves;
        return true;
    }
    void pruneDatabase() override { ++prunes; }
    void clear() override {
        ++clears;
        packState.sources.clear();
    }
    void setDefaultShift(Opal::ReplacementShift shift) override { packState.defaultShift = shift; }
    void setDefaultOperation(Opal::ReplacementOperation operation) override { packState.defaultOperation = operation; }
    // Logged only: a later findEntry for this hash is unaffected.
    bool addReplacement(std::uint64_t hash, const std::string& relativePath, Opal::ReplacementShift shift) override {
        added.push_back({hash, relativePath, shift});
        return true;
    }
    // Indexing creates a default entry for an unknown hash, which findEntry then reports.
    void setOperation(std::uint64_t hash, Opal::ReplacementOperation operation) override { entries[hash].operation = operation; }
    void setShift(std::uint64_t hash, Opal::ReplacementShift shift) override { entries[hash].shift = shift; }
    bool readTMEM(std::uint64_t hash, std::uint64_t frame, std::vector<std::uint8_t>& bytes) override {
        // Recorded before the lookup, so misses are logged too; a miss leaves bytes untouched.
        tmemReads.push_back({hash, frame});
        const auto it = tmem.find(hash);
        if (it == tmem.end()) return false;
        bytes = it->second;
        return true;
    }

    struct Added {
        std::uint64_t hash;
        std::string path;
        Opal::ReplacementShift shift;
        bool operator==(const Added&) const = default;
    };
    Opal::TexturePackState packState;
    std::map<std::uint64_t, Opal::TexturePackEntry> entries;
    std::map<std::uint64_t, std::vector<std::uint8_t>> tmem;
    std::vector<std::vector<Opal::ReplacementSource>> loads;
    std::vector<Added> added;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> tmemReads;
    int saves = 0, prunes = 0, clears = 0;
};

}  // namespace test

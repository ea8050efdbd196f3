// Replacement databases ("opal.json"): any document reads or fails with the JSON library's
// error, a database that was read writes and reads back to the same document, and its paths
// resolve against a small pack without ever naming a file outside it.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "opal/textures/file_system.hpp"
#include "opal/textures/replacement_database.hpp"

namespace {

// A pack held in memory: a few image names, found exactly as written.
class MemoryPack final : public Opal::FileSystem {
public:
    class Iterator final : public Opal::FileSystemIteratorImplementation {
    public:
        explicit Iterator(std::map<std::string, int>::const_iterator at) : at(at) {}
        const std::string& current() override { return at->first; }
        void advance() override { ++at; }
        bool equals(const FileSystemIteratorImplementation& other) const override {
            return at == static_cast<const Iterator&>(other).at;
        }

    private:
        std::map<std::string, int>::const_iterator at;
    };

    Opal::FileSystemIterator begin() override { return Opal::FileSystemIterator(std::make_shared<Iterator>(files.cbegin())); }
    Opal::FileSystemIterator end() override { return Opal::FileSystemIterator(std::make_shared<Iterator>(files.cend())); }
    bool load(const std::string&, std::uint8_t*, std::uint64_t) override { return false; }
    std::uint64_t getSize(const std::string& path) override { return files.count(path); }
    bool exists(const std::string& path) override { return files.count(path) != 0; }
    std::string makeCanonical(const std::string& path) override { return files.count(path) ? path : std::string(); }

private:
    std::map<std::string, int> files{{"a.dds", 0},
                                     {"tex/b.png", 0},
                                     {"0000000000000001.png", 0},
                                     {"tex/Game#00000002#0#2_all.dds", 0},
                                     {"../outside.png", 0}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded()) return 0;
    Opal::ReplacementDatabase database;
    try {
        database.fromJson(document);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    nlohmann::json written = database.toJson();
    Opal::ReplacementDatabase reread;
    reread.fromJson(written);
    if (reread.toJson() != written) std::abort();

    MemoryPack pack;
    Opal::ReplacementResolvedMap resolved;
    Opal::ReplacementPreloadSet preloads;
    database.resolvePaths(pack, 0, resolved, preloads);
    for (const auto& [hash, record] : resolved) {
        if (!Opal::isPackRelativePath(record.relativePath) || !pack.exists(record.relativePath)) std::abort();
    }
    return 0;
}

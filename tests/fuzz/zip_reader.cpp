// The zip reader of packs and packages: any bytes open as an archive or fail, never crash; every
// listed entry reads whole with exactly its declared size or fails with no bytes, and reading it
// into a buffer of that size gives the same answer and the same bytes. The first byte chooses
// whether local headers are checked against the central directory at open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/zip_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    platform::ZipReaderOptions options;
    options.check_consistency = (data[0] & 1) != 0;
    options.max_entry_size = 1u << 24;  // keeps a run's memory small; larger claims are left out
    auto reader = platform::ZipReader::open_memory(data + 1, size - 1, options);
    if (!reader) return 0;
    std::vector<std::uint8_t> whole, buffer;
    for (const platform::ZipEntryInfo& entry : reader->entries()) {
        if (entry.size > options.max_entry_size || reader->find(entry.name) == nullptr) std::abort();
        const bool read = reader->read(entry, whole);
        if (read ? whole.size() != entry.size : !whole.empty()) std::abort();
        buffer.assign(entry.size, 0);
        if (reader->read_into(entry, buffer.data()) != read || (read && buffer != whole)) std::abort();
    }
    return 0;
}

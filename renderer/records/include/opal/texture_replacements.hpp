#pragma once

#include <cstdint>

namespace Opal {

// What the interpreter asks of the texture cache: whether a loaded texture pack replaces the
// texture of a hash. Called on the Gfx Thread; the implementation takes its own locks. The
// graphics state holds it as a plain pointer, null when no replacements are known.
class TextureReplacementLookup {
public:
    virtual ~TextureReplacementLookup() = default;
    virtual bool hasReplacement(std::uint64_t hash) = 0;
};

}  // namespace Opal

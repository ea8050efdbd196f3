#include "opal/gbi_handlers.hpp"

// Handlers whose RSP operations (the S2DEX backgrounds) are not
// built yet. They hold their places in the family tables and skip their commands; each is
// replaced by its real body when that part of the interpreter is built.
namespace Opal {

#define OPAL_PENDING_HANDLER(name) \
    void name(GraphicsState*, const GfxCommand**) {}

OPAL_PENDING_HANDLER(handleS2DEXBgRect1Cyc)
OPAL_PENDING_HANDLER(handleS2DEXBgRectCopy)

#undef OPAL_PENDING_HANDLER

}  // namespace Opal

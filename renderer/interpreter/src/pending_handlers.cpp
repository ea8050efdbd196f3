#include "opal/gbi_handlers.hpp"

// Handlers whose RSP operations (the F3D vertices and triangles, the S2DEX backgrounds) are not
// built yet. They hold their places in the family tables and skip their commands; each is
// replaced by its real body when that part of the interpreter is built.
namespace Opal {

#define OPAL_PENDING_HANDLER(name) \
    void name(GraphicsState*, const GfxCommand**) {}

OPAL_PENDING_HANDLER(handleF3DVertex)
OPAL_PENDING_HANDLER(handleF3DQuad)
OPAL_PENDING_HANDLER(handleF3DTri1)
OPAL_PENDING_HANDLER(handleF3DTri4)
OPAL_PENDING_HANDLER(handleF3DVariantBVertex)
OPAL_PENDING_HANDLER(handleF3DVariantBColorBase)
OPAL_PENDING_HANDLER(handleF3DVariantCVertex)
OPAL_PENDING_HANDLER(handleF3DVariantCTri2)
OPAL_PENDING_HANDLER(handleF3DVariantCQuad)
OPAL_PENDING_HANDLER(handleF3DVariantCTri1)
OPAL_PENDING_HANDLER(handleS2DEXBgRect1Cyc)
OPAL_PENDING_HANDLER(handleS2DEXBgRectCopy)

#undef OPAL_PENDING_HANDLER

}  // namespace Opal

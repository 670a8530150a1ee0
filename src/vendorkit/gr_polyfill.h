// The kit's polygon filler. A fill context is set up over a bitmap's size with
// its vertex memory (GL_VSMEM_SINTS values); each gr_PolyFillAddVertices call
// adds one ring; gr_PolyFillDraw fills the rings gathered so far by the
// even-odd rule in the context's colour and starts afresh.
//
// With an inverse mask (GL_POLYFILL::inversefillmask, GL_VSMEM_SINTS values,
// one bit a pixel) the rings are not drawn but marked in the mask, and
// gr_PolyFillInverse then paints every pixel that no ring covered. The
// cancel test (GL_POLYFILL::pfnCancel), when set, is asked every 64 rows; TRUE
// ends the fill with VENDOR_STOPPED.
#pragma once

#include "vendorkit/gr_graphics.h"

ERRORCODE gr_PolyFillInit(GL_POLYFILL* fill, SINT width, SINT height, SINT* vsmem);
// Clears the inverse mask (VENDOR_ERR_ARGUMENT without one, or for a bitmap
// larger than the mask holds).
ERRORCODE gr_PolyFillClearInverseMask(GL_POLYFILL* fill);
ERRORCODE gr_PolyFillDraw(GL_POLYFILL* fill, GR_CONTEXT* gc);
ERRORCODE gr_PolyFillInverse(GL_POLYFILL* fill, GR_CONTEXT* gc);
// The same in kit colour `color` (the context keeps that colour afterwards);
// pReserved must be null.
ERRORCODE gr_PolyFillDrawInverseMask(GL_POLYFILL* fill, GR_CONTEXT* gc, U32 color, const void* pReserved);

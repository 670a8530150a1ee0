/*
 * Appends each accepted batch of vertices to the fill context's list and counts it, changing
 * nothing when it refuses the arguments.
 */
#include "vendorkit/vendor_kit_geometry.h"

ERRORCODE gr_PolyFillAddVertices(GL_POLYFILL_PTR fill, const POINT* vertices, SINT count) {
  if (fill == nullptr || count < 0 || (count > 0 && vertices == nullptr)) return VENDOR_ERR_ARGUMENT;
  fill->added.insert(fill->added.end(), vertices, vertices + count);
  ++fill->batches;
  return VENDOR_OK;
}

// The kit's geometry records: the rotation record that the chart views fill
// for the navigation geometry, and the polygon filler's context with its
// vertex intake (the filler itself: gr_polyfill.h).
#pragma once

#include <utility>
#include <vector>

#include "vendorkit/vendor_kit.h"
#include "runtime/types.h"

using SINT = int;
using SLONG = S32;

// The kit's rotation record. The navigation geometry reads only the cosine
// and sine of the view rotation, both scaled by 1024; icons turned with the
// view (the north arrow, the course ticks) read the angle in radians.
struct GP_ROTCONTEXT {
  SLONG IntAngle;  // the rotation in whole degrees (for whoever fills the record)
  SLONG IntCosAngle;
  SLONG IntSinAngle;
  double AngleRad = 0.0;  // the rotation in radians, as set
};

// The filler's screen box: x minimum, y minimum, x maximum, y maximum.
struct GL_SCRBOX {
  SINT xmin;
  SINT ymin;
  SINT xmax;
  SINT ymax;
};

// A polygon-fill context. `added` holds every vertex handed over since the
// context was made, `batches` the number of accepted calls.
// The vertex memory a filler is given: SINTs.
inline constexpr SINT GL_VSMEM_SINTS = 24576;

// A polygon-fill context (gr_polyfill.h). `added` holds the vertices handed
// over since the last fill, `ringStarts` where each ring begins in it,
// `batches` the number of accepted calls since the context was set up.
struct GL_POLYFILL {
  GL_POLYFILL() = default;
  GL_POLYFILL(GL_SCRBOX box, std::vector<POINT> vertices, int accepted)
      : scrbox(box), added(std::move(vertices)), batches(accepted) {}

  GL_SCRBOX scrbox{};
  std::vector<POINT> added;
  int batches = 0;
  std::vector<SINT> ringStarts;
  SINT width = 0;
  SINT height = 0;
  SINT* vsmem = nullptr;            // the memory given (bounds the vertices)
  SINT* inversefillmask = nullptr;  // GL_VSMEM_SINTS values, one bit a pixel; null: fill
  S32 (*pfnCancel)(void) = nullptr;  // the kit's BOOL: asked between row bands; TRUE stops
};
using GL_POLYFILL_PTR = GL_POLYFILL*;

// Adds `count` vertices as one ring of the polygon being filled.
// VENDOR_ERR_ARGUMENT for a null context, a negative count or a null array
// with vertices; VENDOR_ERR_OVERFLOW (gr_graphics.h) when a context set up by
// gr_PolyFillInit would hold more than GL_VSMEM_SINTS / 2 vertices.
ERRORCODE gr_PolyFillAddVertices(GL_POLYFILL_PTR fill, const POINT* vertices, SINT count);

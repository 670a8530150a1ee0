// More of our stand-in for the chart vendor's kit: the rotation record that
// the chart views fill for the navigation geometry, and the polygon filler's
// context with its vertex intake.
//
// The filler draws nothing yet: gr_PolyFillAddVertices keeps what it is given
// in the context, so that the clipping in front of it can be checked and the
// chart drawing that comes later finds the vertices where the kit keeps them.
#pragma once

#include <vector>

#include "vendorkit/vendor_kit.h"
#include "runtime/types.h"

using SINT = int;
using SLONG = S32;

// The kit's rotation record. The navigation geometry reads only the cosine
// and sine of the view rotation, both scaled by 1024.
struct GP_ROTCONTEXT {
  SLONG IntAngle;  // the rotation in whole degrees (for whoever fills the record)
  SLONG IntCosAngle;
  SLONG IntSinAngle;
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
struct GL_POLYFILL {
  GL_SCRBOX scrbox;
  std::vector<POINT> added;
  int batches = 0;
};
using GL_POLYFILL_PTR = GL_POLYFILL*;

// Adds `count` vertices to the polygon being filled. VENDOR_ERR_ARGUMENT for
// a null context, a negative count or a null array with vertices.
ERRORCODE gr_PolyFillAddVertices(GL_POLYFILL_PTR fill, const POINT* vertices, SINT count);

/*
 * Clips a polygon to a box by passing its vertices one at a time through the left, right, top and
 * bottom stages, each calling the next, until append stores what is left. Every stage keeps the
 * last vertex it was given in the shared context, so vertices must arrive in polygon order and run
 * must seed the context before any stage is called. The last vertex takes its own path, which
 * clamps it where the others are dropped.
 */
#include "navdata/u_poly.h"

#include <algorithm>

#include "runtime/int128.h"

namespace {

using I128 = S128;

// v + (bound − v_bound) × (p − v) / (p_bound − v_bound) on the free axis,
// truncating toward zero; the caller knows p_bound ≠ v_bound.
S32 crossing(S32 bound, S32 vBound, S32 pBound, S32 vFree, S32 pFree) {
  // 128 bits, because the product of two differences of 32-bit values can come close to 2^64. With
  // bound 0 and an edge from 10 to -10 whose free axis runs from 4 to 8, the result is 4 + (-10 ×
  // 4) / -20 = 6.
  const I128 num = (I128{bound} - vBound) * (I128{pFree} - vFree);
  return static_cast<S32>(vFree + num / (I128{pBound} - vBound));
}

void append(POLY_CLIP_CONTEXT* c, S32 x, S32 y) {
  VERTEX_LIST& out = c->vlResult;
  // Only the newest entry is compared, so a polygon that returns to its first vertex keeps that
  // closing point.
  if (out.count > 0 && out.point[out.count - 1].x == x && out.point[out.count - 1].y == y) return;
  if (out.count >= c->nLimit) return;
  out.point[out.count++] = POINT{x, y};
}

void lastClipBottom(POLY_CLIP_CONTEXT* c, S32 x, S32 y) {
  const S32 b = c->nBottom;
  if ((c->nYPrevBottom < b) != (y < b)) append(c, crossing(b, y, c->nYPrevBottom, x, c->nXPrevBottom), b);
  c->nXPrevBottom = x;
  c->nYPrevBottom = y;
  append(c, x, std::max(y, b));
}

void clipTop(POLY_CLIP_CONTEXT* c, S32 x, S32 y) {
  const S32 t = c->nTop;
  const S32 px = c->nXPrevTop;
  const S32 py = c->nYPrevTop;
  c->nXPrevTop = x;
  c->nYPrevTop = y;
  // The crossing is passed on before the vertex to keep the output in edge order. A vertex exactly
  // on the bound counts as inside.
  if ((py > t) != (y > t)) U_POLY_vClipBottom(c, crossing(t, y, py, x, px), t);
  if (y <= t) U_POLY_vClipBottom(c, x, y);
}

void lastClipTop(POLY_CLIP_CONTEXT* c, S32 x, S32 y) {
  const S32 t = c->nTop;
  const S32 px = c->nXPrevTop;
  const S32 py = c->nYPrevTop;
  c->nXPrevTop = x;
  c->nYPrevTop = y;
  if ((py > t) != (y > t)) U_POLY_vClipBottom(c, crossing(t, y, py, x, px), t);
  lastClipBottom(c, x, std::min(y, t));
}

void clipLeft(POLY_CLIP_CONTEXT* c, S32 x, S32 y, bool last) {
  const S32 l = c->nLeft;
  const S32 px = c->nXPrevLeft;
  const S32 py = c->nYPrevLeft;
  c->nXPrevLeft = x;
  c->nYPrevLeft = y;
  if ((px < l) != (x < l)) U_POLY_vClipRight(c, l, crossing(l, x, px, y, py));
  // Passed on even when it lies left of the box, so that the clamped end point reaches the output.
  if (last) {
    U_POLY_vLastClipRight(c, std::max(x, l), y);
  } else if (x >= l) {
    U_POLY_vClipRight(c, x, y);
  }
}

// Runs the whole polygon through the pipeline into c->vlResult.
void run(POLY_CLIP_CONTEXT* c, S32 left, S32 right, S32 top, S32 bottom, const SINT* v, SINT count, S32 limit) {
  c->vlResult.count = 0;
  c->nLimit = std::clamp<S32>(limit, 0, POLY_CLIP_MAX_VERTICES);
  c->nLeft = left;
  c->nRight = right;
  c->nTop = top;
  c->nBottom = bottom;
  if (count < 1 || v == nullptr) return;
  // The first vertex, clamped into the box, opens the output; each stage's
  // previous vertex is the first one as the stages before it pass it on.
  const S32 x0 = v[0];
  const S32 y0 = v[1];
  const S32 xr = std::max(x0, left);
  const S32 xt = std::min(xr, right);
  const S32 yb = std::min(y0, top);
  // In a box of 0..10 on both axes, a first vertex (-5, 20) seeds left with (-5, 20), right and
  // top with (0, 20) and bottom with (0, 10), and the output opens with (0, 10).
  c->nXPrevLeft = x0;
  c->nYPrevLeft = y0;
  c->nXPrevRight = xr;
  c->nYPrevRight = y0;
  c->nXPrevTop = xt;
  c->nYPrevTop = y0;
  c->nXPrevBottom = xt;
  c->nYPrevBottom = yb;
  append(c, xt, std::max(yb, bottom));
  if (count < 2) return;
  for (SINT i = 1; i < count - 1; ++i) clipLeft(c, v[2 * i], v[2 * i + 1], false);
  clipLeft(c, v[2 * (count - 1)], v[2 * (count - 1) + 1], true);
}

}  // namespace

void U_POLY_vClipBottom(POLY_CLIP_CONTEXT* c, S32 x, S32 y) {
  const S32 b = c->nBottom;
  const S32 px = c->nXPrevBottom;
  const S32 py = c->nYPrevBottom;
  c->nXPrevBottom = x;
  c->nYPrevBottom = y;
  if ((py < b) != (y < b)) append(c, crossing(b, y, py, x, px), b);
  if (y >= b) append(c, x, y);
}

void U_POLY_vClipRight(POLY_CLIP_CONTEXT* c, S32 x, S32 y) {
  const S32 r = c->nRight;
  const S32 px = c->nXPrevRight;
  const S32 py = c->nYPrevRight;
  c->nXPrevRight = x;
  c->nYPrevRight = y;
  if ((px > r) != (x > r)) clipTop(c, r, crossing(r, x, px, y, py));
  if (x <= r) clipTop(c, x, y);
}

void U_POLY_vLastClipRight(POLY_CLIP_CONTEXT* c, S32 x, S32 y) {
  const S32 r = c->nRight;
  const S32 px = c->nXPrevRight;
  const S32 py = c->nYPrevRight;
  c->nXPrevRight = x;
  c->nYPrevRight = y;
  if ((px > r) != (x > r)) clipTop(c, r, crossing(r, x, px, y, py));
  lastClipTop(c, std::min(x, r), y);
}

SINT U_POLY_nClip(SINT left, SINT right, SINT top, SINT bottom, SINT* vertices, SINT count, SINT capacity) {
  if (vertices == nullptr || count < 1) return 0;
  POLY_CLIP_CONTEXT context;
  run(&context, left, right, top, bottom, vertices, count, capacity);
  const S32 n = context.vlResult.count;
  if (n < 2) return 0;
  // The input can be overwritten here because the whole result already stands in the context;
  // clipping may yield more vertices than came in, and the limit given to run keeps n within
  // capacity.
  for (S32 i = 0; i < n; ++i) {
    vertices[2 * i] = context.vlResult.point[i].x;
    vertices[2 * i + 1] = context.vlResult.point[i].y;
  }
  return n;
}

ERRORCODE U_POLY_eClipSegment(GL_POLYFILL_PTR fill, const SINT* vertices, SINT count) {
  if (fill == nullptr) return VENDOR_ERR_ARGUMENT;
  POLY_CLIP_CONTEXT context;
  const GL_SCRBOX& box = fill->scrbox;
  run(&context, box.xmin, box.xmax, box.ymax, box.ymin, vertices, count, POLY_CLIP_MAX_VERTICES);
  if (context.vlResult.count < 2) return VENDOR_OK;
  return gr_PolyFillAddVertices(fill, context.vlResult.point, context.vlResult.count);
}

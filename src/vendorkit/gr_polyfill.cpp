// The polygon filler: rings of vertices gathered by gr_PolyFillAddVertices
// and filled by the even-odd rule, or marked in the inverse mask.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vendorkit/gr_polyfill.h"
#include "vendorkit/gr_raster.h"

namespace {

// One polygon side during the upward sweep; x moves by step each time a row is done.
struct EDGE {
  S32 yTop;     // first row past the edge
  double x;     // crossing at the current row
  double step;  // x per row
};

// Bits run row by row without padding: with width 100, pixel (5, 2) is bit 205, which is bit 13 of
// word 6. The caller keeps x and y inside the bitmap.
bool mask_bit(const GL_POLYFILL& f, SINT x, SINT y) {
  const U32 i = static_cast<U32>(y) * static_cast<U32>(f.width) + static_cast<U32>(x);
  return ((static_cast<U32>(f.inversefillmask[i / 32]) >> (i % 32)) & 1u) != 0;
}

// Bits are only ever set here, so several fills add up in one mask until
// gr_PolyFillClearInverseMask is called.
void mark(const GL_POLYFILL& f, SINT x0, SINT x1, SINT y) {
  for (SINT x = x0; x <= x1; ++x) {
    const U32 i = static_cast<U32>(y) * static_cast<U32>(f.width) + static_cast<U32>(x);
    f.inversefillmask[i / 32] = static_cast<SINT>(static_cast<U32>(f.inversefillmask[i / 32]) | (1u << (i % 32)));
  }
}

void forget(GL_POLYFILL* f) {
  f->added.clear();
  f->ringStarts.clear();
}

}  // namespace

ERRORCODE gr_PolyFillInit(GL_POLYFILL* fill, SINT width, SINT height, SINT* vsmem) {
  if (fill == nullptr || vsmem == nullptr || width <= 0 || height <= 0) return VENDOR_ERR_ARGUMENT;
  fill->scrbox = GL_SCRBOX{0, 0, width, height};
  forget(fill);
  fill->batches = 0;
  fill->width = width;
  fill->height = height;
  fill->vsmem = vsmem;
  // The mask and the cancel test are reset here, so a caller sets them after this call.
  fill->inversefillmask = nullptr;
  fill->pfnCancel = nullptr;
  return VENDOR_OK;
}

ERRORCODE gr_PolyFillClearInverseMask(GL_POLYFILL* fill) {
  if (fill == nullptr || fill->inversefillmask == nullptr) return VENDOR_ERR_ARGUMENT;
  // One bit a pixel, 32 to a value; the product is taken in 64 bits so that large sizes cannot
  // overflow the test.
  if (static_cast<S64>(fill->width) * fill->height > S64{GL_VSMEM_SINTS} * 32) return VENDOR_ERR_ARGUMENT;
  std::memset(fill->inversefillmask, 0, sizeof(SINT) * GL_VSMEM_SINTS);
  return VENDOR_OK;
}

ERRORCODE gr_PolyFillAddVertices(GL_POLYFILL_PTR fill, const POINT* vertices, SINT count) {
  if (fill == nullptr || count < 0 || (count > 0 && vertices == nullptr)) return VENDOR_ERR_ARGUMENT;
  // A vertex counts as two values, hence half of GL_VSMEM_SINTS. The vertices themselves are kept
  // in `added`; vsmem only decides whether the limit applies. A refused ring leaves the fill as it
  // was.
  if (fill->vsmem != nullptr && fill->added.size() + static_cast<size_t>(count) > GL_VSMEM_SINTS / 2) {
    return VENDOR_ERR_OVERFLOW;
  }
  fill->ringStarts.push_back(static_cast<SINT>(fill->added.size()));
  fill->added.insert(fill->added.end(), vertices, vertices + count);
  ++fill->batches;
  return VENDOR_OK;
}

ERRORCODE gr_PolyFillDraw(GL_POLYFILL* fill, GR_CONTEXT* gc) {
  if (fill == nullptr || gc == nullptr || gc->pixels == nullptr) return VENDOR_ERR_ARGUMENT;
  const bool masking = fill->inversefillmask != nullptr;
  // Mask bits are numbered by the fill's width while the rows and columns below come from the
  // context, so the sizes must agree.
  if (masking && (fill->width != gc->width || fill->height != gc->height)) return VENDOR_ERR_ARGUMENT;
  // Edges of every ring, each ring closed, bucketed by their first row.
  std::vector<std::pair<S32, EDGE>> edges;
  S32 yMin = INT32_MAX, yMax = INT32_MIN;
  const size_t rings = fill->ringStarts.size();
  for (size_t r = 0; r < rings; ++r) {
    const size_t from = static_cast<size_t>(fill->ringStarts[r]);
    const size_t to = r + 1 < rings ? static_cast<size_t>(fill->ringStarts[r + 1]) : fill->added.size();
    // Fewer than three vertices enclose nothing; this also drops empty rings.
    if (to - from < 3) continue;
    for (size_t i = from; i < to; ++i) {
      POINT a = fill->added[i], b = fill->added[i + 1 < to ? i + 1 : from];
      // A level edge crosses no row, and its neighbours already supply the crossings at its ends.
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      // Rows a.y .. b.y - 1 are crossed (pixel centres on whole coordinates).
      const double step = static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
      // The upper end is left out so that a vertex shared by two stacked edges counts once: a
      // square from y 0 to 4 fills rows 0 to 3.
      edges.push_back({a.y, EDGE{b.y, static_cast<double>(a.x), step}});
      yMin = std::min(yMin, a.y);
      yMax = std::max(yMax, b.y - 1);
    }
  }
  // The rings are dropped before any drawing, so a cancelled fill starts afresh too.
  forget(fill);
  if (edges.empty()) return VENDOR_OK;
  std::sort(edges.begin(), edges.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
  // Marking ignores the clip area and covers the whole bitmap; gr_PolyFillInverse applies the clip
  // when it paints.
  const S32 bottom = std::max(yMin, masking ? 0 : gc->clipBottom);
  const S32 top = std::min(yMax, masking ? gc->height - 1 : gc->clipTop);
  const S32 left = masking ? 0 : gc->clipLeft;
  const S32 right = masking ? gc->width - 1 : gc->clipRight;
  std::vector<EDGE> active;
  std::vector<double> xs;
  size_t next = 0;
  for (S32 y = bottom; y <= top; ++y) {
    // First asked on the 64th row: with bottom 10, at row 73. Rows already filled stay filled.
    if (((y - bottom) & 63) == 63 && fill->pfnCancel != nullptr && fill->pfnCancel() != FALSE) return VENDOR_STOPPED;
    active.erase(std::remove_if(active.begin(), active.end(), [y](const EDGE& e) { return e.yTop <= y; }),
                 active.end());
    for (; next < edges.size() && edges[next].first <= y; ++next) {
      EDGE e = edges[next].second;
      if (e.yTop <= y) continue;
      // An edge that starts below the first visible row is moved up to it: from x 3 at row -10
      // with step 0.5, it stands at 8 on row 0.
      e.x += e.step * static_cast<double>(y - edges[next].first);
      active.push_back(e);
    }
    xs.clear();
    for (EDGE& e : active) {
      xs.push_back(e.x);
      e.x += e.step;
    }
    // Edges may cross one another, so their order has to be found again on each row.
    std::sort(xs.begin(), xs.end());
    // Closed rings cross a row an even number of times. Crossings 0, 2, 6, 9 fill 0 to 2 and 6 to
    // 9, leaving the hole between.
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Takes the whole coordinates between the crossings, so 2.3 to 5.7 gives 3 to 5. The small
      // tolerance keeps a pixel whose crossing drifted slightly through repeated addition of step.
      const double a = std::ceil(xs[k] - 1e-9), b = std::floor(xs[k + 1] + 1e-9);
      // Compared as doubles, before the casts, so only values within left to right are converted.
      if (b < left || a > right) continue;
      const SINT x0 = static_cast<SINT>(std::max<double>(a, left));
      const SINT x1 = static_cast<SINT>(std::min<double>(b, right));
      // Happens when a run lies between two pixel centres: 2.3 to 2.7 gives 3 to 2.
      if (x0 > x1) continue;
      if (masking) {
        mark(*fill, x0, x1, y);
      } else {
        vendor_kit::span(*gc, x0, x1, y, gc->rgb);
      }
    }
  }
  return VENDOR_OK;
}

ERRORCODE gr_PolyFillInverse(GL_POLYFILL* fill, GR_CONTEXT* gc) {
  if (fill == nullptr || gc == nullptr || gc->pixels == nullptr || fill->inversefillmask == nullptr) {
    return VENDOR_ERR_ARGUMENT;
  }
  if (fill->width != gc->width || fill->height != gc->height) return VENDOR_ERR_ARGUMENT;
  // Run after gr_PolyFillDraw has marked the rings; the mask is only read, so it can be painted
  // from again.
  for (SINT y = gc->clipBottom; y <= gc->clipTop; ++y) {
    for (SINT x = gc->clipLeft; x <= gc->clipRight; ++x) {
      if (!mask_bit(*fill, x, y)) vendor_kit::plot(*gc, x, y, gc->rgb);
    }
  }
  return VENDOR_OK;
}

ERRORCODE gr_PolyFillDrawInverseMask(GL_POLYFILL* fill, GR_CONTEXT* gc, U32 color, const void* pReserved) {
  if (pReserved != nullptr || gc == nullptr) return VENDOR_ERR_ARGUMENT;
  // The colour is set first because gr_PolyFillInverse paints with gc->rgb.
  const ERRORCODE code = gr_SetColor(gc, color);
  if (code != VENDOR_OK) return code;
  return gr_PolyFillInverse(fill, gc);
}

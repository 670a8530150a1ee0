#include <algorithm>
#include <vector>

#include "graphics/g_box.h"
#include "graphics/g_drawlog.h"
#include "graphics/g_line.h"
#include "graphics/g_pixel.h"

namespace {

struct Corners {
  PIXEL x0, y0, R, T;   // box edges
  PIXEL CL, CR, B, CT;  // corner centres
};

Corners corners(const POINT* pAnchor, U32 w, U32 h, U32 radius) {
  Corners c{};
  const PIXEL r = static_cast<PIXEL>(radius);
  c.x0 = pAnchor->x;
  c.y0 = pAnchor->y;
  c.R = c.x0 + static_cast<PIXEL>(w) - 1;
  c.T = c.y0 + static_cast<PIXEL>(h) - 1;
  c.CL = c.x0 + r;
  c.CR = c.R - r;
  c.B = c.y0 + r;
  c.CT = c.T - r;
  return c;
}

void line(BITMAP* pDest, COLOR color, PIXEL xa, PIXEL ya, PIXEL xb, PIXEL yb, bool blend, U8 alpha) {
  POINT s{xa, ya};
  POINT e{xb, yb};
  if (blend) {
    G_LINE_vDrawAlpha(pDest, color, &s, &e, alpha);
  } else {
    G_LINE_vDraw(pDest, color, &s, &e);
  }
}

void rounded_outline(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 w, U32 h, U32 radius, bool blend, U8 alpha) {
  const Corners c = corners(pAnchor, w, h, radius);
  line(pDest, color, c.CR, c.y0, c.CL, c.y0, blend, alpha);
  line(pDest, color, c.CR, c.T, c.CL, c.T, blend, alpha);
  line(pDest, color, c.R, c.CT, c.R, c.B, blend, alpha);
  line(pDest, color, c.x0, c.CT, c.x0, c.B, blend, alpha);

  auto put = [&](PIXEL x, PIXEL y) {
    if (blend) {
      G_PIXEL_vPutAlpha(pDest, x, y, color, alpha);
    } else {
      G_PIXEL_vPut(pDest, x, y, color);
    }
  };
  // Half-pixel outline trace of radius 2r.
  S64 p = 0;
  S64 q = 2 * static_cast<S64>(radius);
  S64 e = -q;
  while (p <= q) {
    const PIXEL i = static_cast<PIXEL>(p >> 1);
    const PIXEL j = static_cast<PIXEL>(q >> 1);
    put(c.CL - j, c.CT + i);
    put(c.CL - j, c.B - i);
    put(c.CL - i, c.CT + j);
    put(c.CL - i, c.B - j);
    put(c.CR + j, c.CT + i);
    put(c.CR + j, c.B - i);
    put(c.CR + i, c.CT + j);
    put(c.CR + i, c.B - j);
    e += 2 * p + 1;
    p += 1;
    if (e > 0) {
      e -= 2 * q - 1;
      q -= 1;
    }
  }
}

// Calls span(offset, halfWidth) for every writing step of the half-pixel fill
// trace of radius r: the cap lines lie `offset` rows beyond a corner centre
// row and reach `halfWidth` beyond the corner centre columns. Each step gives
// two: (i, j) and (j, i).
template <typename Fn>
void fill_trace(U32 radius, Fn span) {
  S64 p = 0;
  S64 q = 2 * static_cast<S64>(radius);
  S64 e = -q;
  while (q >= p) {
    if ((p & 1) == 0) {
      const PIXEL i = static_cast<PIXEL>(p >> 1);
      const PIXEL j = static_cast<PIXEL>(q >> 1);
      span(j, i);
      span(i, j);
    }
    if (e + p < 0) {
      e += p;
    } else {
      e = e + p - q;
      q -= 1;
    }
    p += 1;
  }
}

}  // namespace

void G_BOX_vDrawRounded(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height, U32 u32Radius) {
  rounded_outline(pDest, color, pAnchor, u32Width, u32Height, u32Radius, false, 0);
}

void G_BOX_vDrawRoundedAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                             U32 u32Radius, U8 u8Alpha) {
  rounded_outline(pDest, color, pAnchor, u32Width, u32Height, u32Radius, true, u8Alpha);
}

void G_BOX_vDrawRoundedFilled(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                              U32 u32Radius) {
  if (DRAW_LOG_bOn() != FALSE && u32Width != 0 && u32Height != 0) {
    G_DRAWLOG_vFill(pDest, pAnchor->x, pAnchor->y, pAnchor->x + static_cast<S32>(u32Width) - 1,
                    pAnchor->y + static_cast<S32>(u32Height) - 1);
  }
  const G_DRAWLOG_FILLING by_lines;
  const Corners c = corners(pAnchor, u32Width, u32Height, u32Radius);
  for (PIXEL y = c.B; y <= c.CT; ++y) line(pDest, color, c.x0, y, c.R, y, false, 0);
  // Each step of the trace draws its lines in both caps.
  fill_trace(u32Radius, [&](PIXEL offset, PIXEL half) {
    line(pDest, color, c.CL - half, c.CT + offset, c.CR + half, c.CT + offset, false, 0);
    line(pDest, color, c.CL - half, c.B - offset, c.CR + half, c.B - offset, false, 0);
  });
}

void G_BOX_vDrawRoundedFilledAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                                   U32 u32Radius, U8 u8Alpha) {
  const Corners c = corners(pAnchor, u32Width, u32Height, u32Radius);
  // The rows strictly between the corner centre rows: one full-width line each.
  for (PIXEL y = c.B + 1; y <= c.CT - 1; ++y) line(pDest, color, c.x0, y, c.R, y, true, u8Alpha);

  // The caps, centre rows included: collect the columns each row of the
  // opaque shape covers, join them per row, and blend each row once at its
  // final width. A row is reached by several steps of the trace, and with a
  // radius beyond half the box by both caps (the band is then empty).
  struct Run {
    PIXEL y, xa, xb;
  };
  std::vector<Run> runs;
  auto add = [&](PIXEL xa, PIXEL xb, PIXEL y) { runs.push_back({y, std::min(xa, xb), std::max(xa, xb)}); };
  fill_trace(u32Radius, [&](PIXEL offset, PIXEL half) {
    add(c.CL - half, c.CR + half, c.CT + offset);
    add(c.CL - half, c.CR + half, c.B - offset);
  });
  // The centre rows belong to the caps here (the band above left them out).
  if (c.B <= c.CT) {
    add(c.x0, c.R, c.B);
    add(c.x0, c.R, c.CT);
  }
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.xa < b.xa; });
  for (size_t k = 0; k < runs.size();) {
    const PIXEL y = runs[k].y;
    PIXEL xa = runs[k].xa;
    PIXEL xb = runs[k].xb;
    for (++k; k < runs.size() && runs[k].y == y; ++k) {
      if (runs[k].xa <= xb + 1) {
        xb = std::max(xb, runs[k].xb);
      } else {
        line(pDest, color, xa, y, xb, y, true, u8Alpha);
        xa = runs[k].xa;
        xb = runs[k].xb;
      }
    }
    line(pDest, color, xa, y, xb, y, true, u8Alpha);
  }
}

/*
 * Draws square-cornered boxes entirely out of straight lines. The four public functions differ
 * only in the shape helper they call, outline or filled, and in the line function they pass to it,
 * so opaque and blended boxes cover the same pixels.
 */
#include "graphics/g_box.h"

#include "graphics/g_drawlog.h"
#include "graphics/g_line.h"

namespace {

using LineFn = void (*)(BITMAP*, COLOR, POINT*, POINT*, U8);

// Gives G_LINE_vDraw the LineFn signature by dropping the alpha, which is why opaque callers can
// pass 0.
void opaque(BITMAP* pDest, COLOR color, POINT* s, POINT* e, U8 /*alpha*/) { G_LINE_vDraw(pDest, color, s, e); }

void outline(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 w, U32 h, LineFn line, U8 alpha) {
  const PIXEL x0 = pAnchor->x;
  const PIXEL y0 = pAnchor->y;
  // Both ends of a line are drawn, hence the - 1: x0 10 and width 5 end at column 14.
  const PIXEL r = x0 + static_cast<PIXEL>(w) - 1;
  const PIXEL t = y0 + static_cast<PIXEL>(h) - 1;
  POINT edges[4][2] = {{{x0, y0}, {x0, t}}, {{r, y0}, {r, t}}, {{x0, y0}, {r, y0}}, {{x0, t}, {r, t}}};
  for (auto& e : edges) line(pDest, color, &e[0], &e[1], alpha);
}

void filled(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 w, U32 h, LineFn line, U8 alpha) {
  const PIXEL x0 = pAnchor->x;
  const PIXEL r = x0 + static_cast<PIXEL>(w) - 1;
  for (U32 k = 0; k < h; ++k) {
    const PIXEL y = pAnchor->y + static_cast<PIXEL>(k);
    POINT s{x0, y};
    POINT e{r, y};
    line(pDest, color, &s, &e, alpha);
  }
}

}  // namespace

void G_BOX_vDraw(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height) {
  outline(pDest, color, pAnchor, u32Width, u32Height, opaque, 0);
}

void G_BOX_vDrawFilled(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height) {
  // An empty box is not logged, since its right or top edge would lie one before its anchor.
  if (DRAW_LOG_bOn() != FALSE && u32Width != 0 && u32Height != 0) {
    G_DRAWLOG_vFill(pDest, pAnchor->x, pAnchor->y, pAnchor->x + static_cast<S32>(u32Width) - 1,
                    pAnchor->y + static_cast<S32>(u32Height) - 1);
  }
  // Has to be a named local: it then lives until the function returns and spans every line drawn
  // by filled.
  const G_DRAWLOG_FILLING by_lines;
  filled(pDest, color, pAnchor, u32Width, u32Height, opaque, 0);
}

void G_BOX_vDrawAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height, U8 u8Alpha) {
  outline(pDest, color, pAnchor, u32Width, u32Height, G_LINE_vDrawAlpha, u8Alpha);
}

void G_BOX_vDrawFilledAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height, U8 u8Alpha) {
  filled(pDest, color, pAnchor, u32Width, u32Height, G_LINE_vDrawAlpha, u8Alpha);
}

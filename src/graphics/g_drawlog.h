// The graphics library's side of the drawing log (testing aid, board/draw_log.h):
// what a drawing call put on a display page, in screen rows.
//
// Every entry returns at once while the log is off.
#pragma once

#include "board/draw_log.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"

// A rectangle in screen columns and rows (rows counted from the top), bounds
// inclusive; empty until a pixel is added.
struct G_DRAWLOG_BOX {
  S32 left = 0x7FFFFFFF;
  S32 top = 0x7FFFFFFF;
  S32 right = -0x7FFFFFFF;
  S32 bottom = -0x7FFFFFFF;
  bool empty() const { return left > right || top > bottom; }
  void add(S32 l, S32 t, S32 r, S32 b);
};

// The box of ink of a text drawn on pBmp (nothing when the box is empty). Inside
// a text group the boxes and texts are gathered and recorded once, at its end.
void G_DRAWLOG_vText(const BITMAP* pBmp, const G_DRAWLOG_BOX& ink, const char* pcText, BOOLEAN bWide);
// An opaque fill of logical (x0, y0) to (x1, y1) on pBmp, cut to its clip.
void G_DRAWLOG_vFill(const BITMAP* pBmp, S32 s32X0, S32 s32Y0, S32 s32X1, S32 s32Y1);
// The screen box of the pixels a palette icon put on pBmp (nothing when empty).
void G_DRAWLOG_vPaint(const BITMAP* pBmp, const G_DRAWLOG_BOX& box);
// A line of pBmp from one end to the other: recorded when it is horizontal or
// vertical and not part of a fill (cut to the clip).
void G_DRAWLOG_vLine(const BITMAP* pBmp, const POINT* pStart, const POINT* pEnd);

// A text drawn in pieces (a prefix and the rest, digits of fixed width) is one
// text for the log: the pieces drawn on this thread while it lives. With
// bRepeated the pieces are one text drawn several times (an outline): its
// words are taken once.
class G_DRAWLOG_TEXT_GROUP {
 public:
  explicit G_DRAWLOG_TEXT_GROUP(bool bRepeated = false);
  ~G_DRAWLOG_TEXT_GROUP();
  G_DRAWLOG_TEXT_GROUP(const G_DRAWLOG_TEXT_GROUP&) = delete;
  G_DRAWLOG_TEXT_GROUP& operator=(const G_DRAWLOG_TEXT_GROUP&) = delete;
};

// A fill drawn by lines: the lines drawn on this thread while it lives are not edges.
class G_DRAWLOG_FILLING {
 public:
  G_DRAWLOG_FILLING();
  ~G_DRAWLOG_FILLING();
  G_DRAWLOG_FILLING(const G_DRAWLOG_FILLING&) = delete;
  G_DRAWLOG_FILLING& operator=(const G_DRAWLOG_FILLING&) = delete;
};

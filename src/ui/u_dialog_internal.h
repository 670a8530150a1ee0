// Shared between the dialog toolkit's files: the height rules, the frame
// body drawing and the icons.
#pragma once

#include "ui/u_dialog.h"

namespace u_dialog {

// Heights of a framed dialog.
struct Heights {
  U32 u32MessageHeight;
  U32 u32TopGap;
  U32 u32BoxHeight;
};

// The generic dialog's rules; u32ExtraNeeded is added to the soft-key "needed"
// height (34 for the local dialog with two icons); u32NoSoftExtra to the
// message height without soft keys.
Heights generic_heights(U32 n, bool softKeys, U32 u32HeightOverride, bool title, bool trailer, U32 u32NeededExtra = 0,
                        U32 u32MinWithSoft = 0, U32 u32NoSoftExtra = 0);

// Frame, text lines and soft keys of a box whose corner is known.
struct Body {
  const char* pTitle;
  const LINEOFTEXT* pLines;
  U32 u32Lines;
  U32 u32MessageBoxWidth;  // text margins and soft keys
  U32 u32FrameWidth;       // the frame
  const FONT_DEF* pFont;
  const char* pLeftLabel;
  const char* pRightLabel;
  JUSTIFICATION TextJustification;
  BOOLEAN NoOption;
  BOOLEAN YesOption;
  BOOLEAN bTrailer;
  U32 u32ExtraLeftMargin;
  U32 u32MaxLineBytes;    // per line copied (202 generic, 100 local)
  const ICON* pLeftIcon;  // local dialogs only
  const ICON* pRightIcon;
};
void draw_body(BITMAP* pBitmap, const POINT& corner, const Heights& h, const Body& b);

// Remembers the geometry of the dialog just drawn.
void record(const POINT& corner, U32 width, const Heights& h, U32 lines, U32 wrap);

// The width a wrapped text needs on one line: the wrapper's own measure
// (the sum of the characters' widths).
U32 wrap_measure(const char* pText, const FONT_DEF* pFont);

// Icons of the toolkit (generated pictures).
const ICON* left_arrow_icon();
const ICON* right_arrow_icon();
const ICON* footer_arrow_icon(U32 code);  // 1 up, 2 down, 3 both
const ICON* message_icon(bool attachment);
const ICON* phone_icon(bool missed);

}  // namespace u_dialog

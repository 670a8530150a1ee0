// One-pixel lines between two logical points of a BITMAP (both ends
// included), clipped to the clip rectangle.
//
// Horizontal and vertical lines clip once by clamping and write their run
// directly; every other line is traced by the symmetric double-step method
// (line_Draw) and clipped pixel by pixel, so the line from P to Q and the
// line from Q to P set the same pixels.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"

// On/off pattern of the patterned line, one bit per pixel, most significant first.
using PATTERN = U16;

void G_LINE_vDraw(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd);
// Horizontal and vertical lines blended by the pixel alpha rule; any other
// line is drawn opaque.
void G_LINE_vDrawAlpha(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, U8 u8Alpha);
// About `thickness` pixels wide, made of parallel one-pixel lines.
void G_LINE_vDrawThick(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, U8 thickness);
// A horizontal or vertical line writing only the pixels whose pattern bit is
// set, clipped by the second clip rectangle (the *_full_screen bounds). The
// ends are clamped into that rectangle and written back to *pStart, *pEnd.
void G_LINE_vDrawPatterned(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, PATTERN pattern);
// The general line: the symmetric double-step method of Wu and Rokne.
void line_Draw(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd);

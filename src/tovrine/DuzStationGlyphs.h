// The glyphs of tide and current stations: their fixed sizes, boxes, arrow
// paths and pens, the two default documents (a white diamond with a T or a
// C) shown before the unit knows the time or when detailed stations are off,
// and the two drawings of a live station: a tide box filled to the water
// level and an arrow turned to the current and filled by its speed.
//
// Coordinates are glyph pixels before scaling, (0, 0) at the station's
// anchor, y downwards. The data is built once at program start and only
// read afterwards; the default documents' renderers are used by the chart
// task alone (a QSvgRenderer is not shared between threads).
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzPresentation.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QSize>
#include <QSvgRenderer>

namespace DuzLib {

// The two default documents as text (view box "0 0 30 30", root groups
// "Tide_Default" and "Current_Default"), and their renderers.
extern const char* const TIDE_DEFAULT_DOCUMENT;
extern const char* const CURRENT_DEFAULT_DOCUMENT;
extern QSvgRenderer TIDE_DEFAULT;
extern QSvgRenderer CURRENT_DEFAULT;

extern const QSize TIDE_CURRENT_DEFAULT_SIZE;
extern const QSize TIDE_SMALL_SIZE;
extern const QSize TIDE_LARGE_SIZE;
extern const QSize CURRENT_SMALL_SIZE;
extern const QSize CURRENT_LARGE_SIZE;

extern const QRectF TIDE_SMALL_BOX;
extern const QRectF TIDE_LARGE_BOX;
// The bar of a standing tide on the small glyph.
extern const QRectF TIDE_SMALL_STANDING;

extern const QPainterPath TIDE_SMALL_UP;
extern const QPainterPath TIDE_SMALL_DOWN;
extern const QPainterPath TIDE_LARGE_UP;
extern const QPainterPath TIDE_LARGE_DOWN;
// Arrows pointing up.
extern const QPainterPath CURRENT_SMALL;
extern const QPainterPath CURRENT_LARGE;

extern const QPen WHITE_SQUARE_OUTLINE_PEN;
extern const QPen BLACK_SQUARE_OUTLINE_PEN;
extern const QPen WHITE_ROUND_OUTLINE_PEN;

// 2000-01-01 00:00:00 UTC: a GPS time before it means no time yet.
extern const DuzDateTime MILLENIUM;

// The text style of depth digits and station digits: the vector options'
// sounding style, -1 when the chart has no vector options.
Int32 SoundingTextStyle(const DuzPresentation& presentation);

// The tide box: white with a white rounded rim, its lower `offset` part
// (0.1 to 1) filled with color, a black frame, and the arrow of a falling
// or rising tide (the small glyph shows a bar when neither).
void renderTide(QPainter& painter, QColor color, float offset, bool small, bool falling, bool rising);
// The current arrow turned by `rotation` degrees and scaled by scaleFactor:
// white, its tail-side `offset` part (0.1 to 1) filled with color, framed
// in black. The painter's transform is put back after.
void renderCurrent(QPainter& painter, float scaleFactor, QColor color, float offset, float rotation, bool small);

}  // namespace DuzLib

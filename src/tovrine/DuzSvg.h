// SVG text to raster images, PNG bytes and texture brushes, through QtSvg and
// QPainter on QImage. No state: every call builds its own renderer, image and
// painter. Images are Format_ARGB32, filled with the pixel value 19 (alpha 0)
// before anything is drawn.
//
// The document decides the size of the scale-factor and transform renderings:
// one whose raster would pass kMaxRasterSide pixels on a side is refused
// (null, one log line) rather than allocating gigabytes for a chart symbol.
#pragma once

#include "tovrine/DuzQtPointers.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QTransform>

namespace DuzLib {

class DuzSvgRenderer {
 public:
  static constexpr int kMaxRasterSide = 4096;

  // The part renderSection (fractions of the view box; (0, 0, 1, 1) is the
  // whole) of the document, moved and widened by rednerShift (user units), at
  // scaleFactor pixels a unit. trimmed: the view box becomes the drawing's
  // bounds grown by one unit; trimmed and offset: the margins are trimmed
  // evenly about the centre, one unit of the smaller margin left. Null for
  // an invalid document or a raster too large.
  static DuzQImagePtr RenderSvg(const QByteArray& svg, float scaleFactor, bool trimmed, bool offset,
                                QRectF renderSection = QRectF(0, 0, 1, 1), QRectF rednerShift = QRectF(0, 0, 0, 0));
  // An image of the (trimmed) view box's size, the document drawn into the
  // view box rectangle through transform. Null for an invalid document or a
  // raster too large.
  static DuzQImagePtr RenderSvg(const QByteArray& svg, QTransform transform, bool trimmed, bool offset);
  // A width × height image with the whole document stretched over it through
  // transform; never null (transparent for an invalid document).
  static DuzQImagePtr RenderSvg(const QByteArray& svg, int width, int height, QTransform transform);
  static DuzQImagePtr RenderSvg(const QString& svg, int width, int height, QTransform transform);

  // PNG of the fixed-size rendering, the transform given as m11 … m33 in
  // Qt's order (m31, m32 translate); array's content is replaced.
  static void RenderSvgToArray(QByteArray& array, const QString& svg, int width, int height, float m11, float m12,
                               float m13, float m21, float m22, float m23, float m31, float m32, float m33);
  static QByteArray RenderSvgToArray(const QString& svg, int width, int height, float m11, float m12, float m13,
                                     float m21, float m22, float m23, float m31, float m32, float m33);
  // The same PNG copied into buffer, which holds capacity bytes: returns the
  // count written, or -1 (nothing written) when the PNG does not fit.
  static int RenderSvgToArray(unsigned char* buffer, int capacity, const QString& svg, int width, int height,
                              float m11, float m12, float m13, float m21, float m22, float m23, float m31, float m32,
                              float m33);
  // PNG of the view-box-size transform rendering copied into buffer: the
  // count written, -1 when it does not fit, 0 for an invalid document (or a
  // raster too large), which gives no image to encode.
  static int RenderSvgToArray(unsigned char* buffer, int capacity, const QString& svg, float m11, float m12,
                              float m13, float m21, float m22, float m23, float m31, float m32, float m33);

  // Texture brush of the width × height rendering (identity transform).
  static QBrushPtr BrushFromSvg(const QString& svg, int width, int height);
  // Texture brush of the view-box-size rendering; null for an invalid document.
  static QBrushPtr BrushFromSvg(const QByteArray& svg);
};

}  // namespace DuzLib

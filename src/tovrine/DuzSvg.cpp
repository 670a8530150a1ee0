// SVG rasters, PNG arrays and texture brushes. View-box arithmetic is done in
// single precision, as the unit's Qt does (its qreal is a float).
#include "tovrine/DuzSvg.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstring>

namespace DuzLib {

namespace {

// Every image starts as this pixel value: alpha 0, fully transparent.
constexpr uint kTransparentFill = 19;

struct BoxF {
  float x, y, w, h;
  static BoxF of(const QRectF& r) {
    return {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
            static_cast<float>(r.height())};
  }
  QRectF rect() const { return QRectF(x, y, w, h); }
};

// The bounds of what the document draws: a null view box makes the renderer
// report them as its view box.
BoxF DrawingBounds(QSvgRenderer& renderer) {
  renderer.setViewBox(QRectF());
  return BoxF::of(renderer.viewBoxF());
}

// The view box of the trimming modes, set on the renderer and returned.
BoxF TrimmedViewBox(QSvgRenderer& renderer, bool trimmed, bool offset) {
  BoxF v = BoxF::of(renderer.viewBoxF());
  if (!trimmed) return v;
  if (!offset) {
    const BoxF b = DrawingBounds(renderer);
    v = {b.x - 1.0f, b.y - 1.0f, b.w + 2.0f, b.h + 2.0f};
  } else {
    // About the centre: the smaller margin of each axis decides both sides,
    // so the picture stays where the document put it.
    const BoxF o = v;
    const BoxF b = DrawingBounds(renderer);
    const float mh = std::min(b.x - o.x, (o.x + o.w) - (b.x + b.w));
    if (mh > 2.0f) {
      const float mv = std::min(b.y - o.y, (o.y + o.h) - (b.y + b.h));
      if (mv > 2.0f) {
        v = {o.x + mh - 1.0f, o.y + mv - 1.0f, o.w - 2.0f * mh + 2.0f, o.h - 2.0f * mv + 2.0f};
      }
    }
  }
  renderer.setViewBox(v.rect());
  return v;
}

// A transparent image of the document-given size, or null (one log line)
// when a side passes the limit or is not a number.
DuzQImagePtr NewRaster(float width, float height) {
  if (!(width <= DuzSvgRenderer::kMaxRasterSide && height <= DuzSvgRenderer::kMaxRasterSide)) {
    qDebug() << "DuzSvgRenderer" << "RenderSvg" << "raster refused:" << width << "x" << height << "pixels";
    return {};
  }
  // Truncated toward zero; a negative side gives an empty image.
  const int w = width > 0.0f ? static_cast<int>(width) : 0;
  const int h = height > 0.0f ? static_cast<int>(height) : 0;
  auto image = DuzQImagePtr::create(w, h, QImage::Format_ARGB32);
  image->fill(kTransparentFill);
  return image;
}

QByteArray EncodePng(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG", -1);
  return png;
}

int CopyInto(unsigned char* buffer, int capacity, const QByteArray& bytes) {
  if (bytes.size() > capacity || (buffer == nullptr && !bytes.isEmpty())) return -1;
  if (!bytes.isEmpty()) std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return static_cast<int>(bytes.size());
}

QTransform Matrix(float m11, float m12, float m13, float m21, float m22, float m23, float m31, float m32,
                  float m33) {
  return QTransform(m11, m12, m13, m21, m22, m23, m31, m32, m33);
}

}  // namespace

// ---- Scale-factor rendering -------------------------------------------------------------

DuzQImagePtr DuzSvgRenderer::RenderSvg(const QByteArray& svg, float scaleFactor, bool trimmed, bool offset,
                                       QRectF renderSection, QRectF rednerShift) {
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  const BoxF v = TrimmedViewBox(renderer, trimmed, offset);

  // A view box under one unit renders as one unit.
  const float w = (v.w > 0.0f && v.w < 1.0f) ? 1.0f : v.w;
  const float h = (v.h > 0.0f && v.h < 1.0f) ? 1.0f : v.h;
  const BoxF section = BoxF::of(renderSection);
  const BoxF shift = BoxF::of(rednerShift);
  BoxF r{};
  r.x = v.x + shift.x + w * section.x;
  r.y = v.y + shift.y + h * section.y;
  r.w = static_cast<float>(shift.x + shift.w + std::max(static_cast<double>(w * section.w), 1.0));
  r.h = static_cast<float>(shift.y + shift.h + std::max(static_cast<double>(h * section.h), 1.0));
  renderer.setViewBox(r.rect());

  DuzQImagePtr image = NewRaster(scaleFactor * r.w, scaleFactor * r.h);
  if (!image || image->isNull()) return image;
  QPainter painter(image.data());
  renderer.render(&painter);
  painter.end();
  return image;
}

// ---- Transform and fixed-size rendering ---------------------------------------------------

DuzQImagePtr DuzSvgRenderer::RenderSvg(const QByteArray& svg, QTransform transform, bool trimmed, bool offset) {
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  const BoxF v = TrimmedViewBox(renderer, trimmed, offset);
  DuzQImagePtr image = NewRaster(v.w, v.h);
  if (!image || image->isNull()) return image;
  QPainter painter(image.data());
  painter.setTransform(transform);
  renderer.render(&painter, v.rect());
  painter.end();
  return image;
}

DuzQImagePtr DuzSvgRenderer::RenderSvg(const QByteArray& svg, int width, int height, QTransform transform) {
  auto image = DuzQImagePtr::create(width, height, QImage::Format_ARGB32);
  image->fill(kTransparentFill);
  if (image->isNull()) return image;
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return image;
  QPainter painter(image.data());
  painter.setTransform(transform);
  renderer.render(&painter);
  painter.end();
  return image;
}

DuzQImagePtr DuzSvgRenderer::RenderSvg(const QString& svg, int width, int height, QTransform transform) {
  return RenderSvg(svg.toLocal8Bit(), width, height, transform);
}

// ---- PNG arrays ---------------------------------------------------------------------------

void DuzSvgRenderer::RenderSvgToArray(QByteArray& array, const QString& svg, int width, int height, float m11,
                                      float m12, float m13, float m21, float m22, float m23, float m31, float m32,
                                      float m33) {
  array = RenderSvgToArray(svg, width, height, m11, m12, m13, m21, m22, m23, m31, m32, m33);
}

QByteArray DuzSvgRenderer::RenderSvgToArray(const QString& svg, int width, int height, float m11, float m12,
                                            float m13, float m21, float m22, float m23, float m31, float m32,
                                            float m33) {
  const DuzQImagePtr image =
      RenderSvg(svg, width, height, Matrix(m11, m12, m13, m21, m22, m23, m31, m32, m33));
  return EncodePng(*image);
}

int DuzSvgRenderer::RenderSvgToArray(unsigned char* buffer, int capacity, const QString& svg, int width,
                                     int height, float m11, float m12, float m13, float m21, float m22, float m23,
                                     float m31, float m32, float m33) {
  return CopyInto(buffer, capacity,
                  RenderSvgToArray(svg, width, height, m11, m12, m13, m21, m22, m23, m31, m32, m33));
}

int DuzSvgRenderer::RenderSvgToArray(unsigned char* buffer, int capacity, const QString& svg, float m11,
                                     float m12, float m13, float m21, float m22, float m23, float m31, float m32,
                                     float m33) {
  const DuzQImagePtr image =
      RenderSvg(svg.toLocal8Bit(), Matrix(m11, m12, m13, m21, m22, m23, m31, m32, m33), false, false);
  if (!image) return 0;
  return CopyInto(buffer, capacity, EncodePng(*image));
}

// ---- Brushes ------------------------------------------------------------------------------

QBrushPtr DuzSvgRenderer::BrushFromSvg(const QString& svg, int width, int height) {
  return QBrushPtr::create(*RenderSvg(svg, width, height, QTransform()));
}

QBrushPtr DuzSvgRenderer::BrushFromSvg(const QByteArray& svg) {
  const DuzQImagePtr image = RenderSvg(svg, QTransform(), false, false);
  return image ? QBrushPtr::create(*image) : QBrushPtr();
}

}  // namespace DuzLib

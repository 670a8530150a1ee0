// What the drawing tests of render items share: a digit atlas of solid
// cells (so every drawn digit is a known rectangle of one colour), canvases,
// pixel probes and a tile that hands out a given item list.
#pragma once

#include "tovrine/DuzDynamicTextureMap.h"
#include "tovrine/DuzSoundingTexture.h"
#include "tovrine/DuzTileInterface.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <utility>
#include <vector>

namespace duz_test {

// Cells of the solid atlas: full-size digits 8 x 12 advancing 9, subscript
// digits 6 x 8 advancing 7, one cell every 10 pixels along each strip.
constexpr int kDigitWidth = 8, kDigitHeight = 12, kDigitAdvance = 9;
constexpr int kSubscriptWidth = 6, kSubscriptHeight = 8, kSubscriptAdvance = 7;

inline DuzLib::DuzDynamicTextureMap SolidStrip(QRgb colour, int width, int height, int advance) {
  const QString characters = QString::fromLatin1(DuzLib::DuzSoundingTexture::kCharacters);
  DuzLib::DuzDynamicTextureMap strip(characters);
  strip.m_image = DuzLib::DuzQImagePtr::create(10 * characters.size(), height, QImage::Format_ARGB32);
  strip.m_image->fill(colour);
  strip.m_charMap.clear();
  for (int k = 0; k < characters.size(); ++k) {
    strip.m_charMap.insert(QString(characters[k]), DuzLib::DuzSoundingsTextureInfo{10 * k, 0, width, height, advance});
  }
  return strip;
}

// The atlas with every full-size digit in `digitColour` and every subscript
// digit in `subscriptColour`.
inline DuzLib::DuzSoundingTexturePtr SolidDigitTexture(QRgb digitColour, QRgb subscriptColour) {
  return DuzLib::DuzSoundingTexturePtr::create(SolidStrip(digitColour, kDigitWidth, kDigitHeight, kDigitAdvance),
                                               SolidStrip(subscriptColour, kSubscriptWidth, kSubscriptHeight,
                                                          kSubscriptAdvance));
}

// A transparent ARGB32 canvas.
inline QImage Canvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(0u);
  return image;
}

// The bounding box of the pixels of exactly this colour (null when none).
inline QRect BoxOf(const QImage& image, QRgb colour) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// Pixels that are not fully transparent outside `except`.
inline int InkOutside(const QImage& image, const QRect& except) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!except.contains(x, y) && qAlpha(image.pixel(x, y)) != 0) ++count;
    }
  }
  return count;
}

// A tile that hands out the item list it was given.
class ItemListTile : public DuzLib::DuzTileInterface {
 public:
  ItemListTile(DuzLib::DuzTileId id, DuzLib::DuzRenderItemVectorPtr items) : m_id(id), m_items(std::move(items)) {}
  qreal GetZOrder() const override { return 0; }
  void Render(QPainter&, int, double, bool, bool, bool, QTransform) const override {}
  void Render(QPainter&, double, const DuzLib::DuzTileId&, bool, bool, bool, QTransform) const override {}
  void PreRender(const DuzLib::DuzTileId&, double) override {}
  DuzLib::DuzTileId TileId() override { return m_id; }
  DuzLib::DuzRenderItemVectorPtr GetRenderItems() override { return m_items; }
  DuzLib::DuzRenderItemVectorPtr GetRenderItems(DuzLib::TileIdPtr) override { return m_items; }
  DuzLib::DuzRenderItemVectorPtr GetEncRenderItems() override { return {}; }
  std::vector<DuzLib::DuzVectorObject> GetObjects() const override { return {}; }
  DuzLib::Int64 getDecodeMSecs() const override { return 0; }
  void SetRenderAssets(DuzLib::DuzRenderAssetsPtr) override {}
  void SetDuzTileRenderAssets(DuzLib::DuzTileRenderAssetsPtr) override {}
  bool isRaster() const override { return false; }
  bool opaque() const override { return false; }
  double GetNextObjectZOrder(double z) override { return z; }
  void RenderZOrder(QPainter&, int, double, double, bool, QTransform) const override {}
  void RenderZOrder(QPainter&, double, double, const DuzLib::DuzTileId&, bool, QTransform) const override {}
  void AddEncRenderItem(DuzLib::DuzRenderItem, DuzLib::DuzFeaturePtr) override {}
  DuzLib::DuzFileWeakPtr file() const override { return {}; }

 private:
  DuzLib::DuzTileId m_id;
  DuzLib::DuzRenderItemVectorPtr m_items;
};

}  // namespace duz_test

// What the geometry drawing tests share: a chart presentation of a few line
// and area styles, render assets with display options over it, features
// with the attributes the drawing reads, tiles, and pixel probes.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QVector>

#include <initializer_list>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_definition_bytes.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzAttribute.h"
#include "tovrine/DuzChain.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzSettings.h"
#include "tovrine/DuzViewOptions.h"

namespace duz_test {

// Colour table of the style presentation, by index.
inline constexpr QRgb kStyleColours[] = {
    0xFFFF0000,  // 0: foreground pens
    0xFF0000FF,  // 1: casings (background pens)
    0xFF00FF00,  // 2: the area definition's fill
    0xFFFFFF00,  // 3: the chart background
};
inline constexpr QRgb kForeground = kStyleColours[0];
inline constexpr QRgb kCasing = kStyleColours[1];
inline constexpr QRgb kAreaFill = kStyleColours[2];
inline constexpr QRgb kChartBackground = kStyleColours[3];

// Line definitions of the style presentation.
enum StyleLine : DuzLib::Int32 {
  kLineForegroundOnly = 0,  // 1 px (thickness 1) foreground
  kLineCasingOnly = 1,      // 3 px casing, no foreground
  kLineBoth = 2,            // 1 px foreground over a 5 px casing
};
// The one area definition (fill kAreaFill).
inline constexpr DuzLib::Int32 kStyleArea = 0;

inline DuzLib::DuzPresentationPtr StylePresentation() {
  using namespace DuzLib;
  auto p = DuzPresentationPtr::create(DuzDictionaryPtr());
  Bytes colours;
  colours.i32(7);
  for (const QRgb c : kStyleColours) colours.u32(c);
  p->m_colorTable = DuzColorTablePtr::create(StyleBlock(DuzBlockId_ColorTable, colours.get()));
  p->m_lineDefinitions =
      DuzLineDefinitionPtr::create(StyleBlock(DuzBlockId_LineDefinitions, Bytes().i32(8).i32(40).get()));
  p->m_lineDefinitions->m_lineDefinitions = {StyleLineDefinition(0, 1, -1, 0), StyleLineDefinition(-1, 0, 1, 3),
                                             StyleLineDefinition(0, 1, 1, 5)};
  p->m_areaDefinitionTable = DuzAreaDefinitionPtr::create(
      StyleBlock(DuzBlockId_AreaDefinitions, Bytes().i32(8).i32(12).i32(-1).i32(2).i32(-1).get()));
  p->m_chartBackgroundBrush = QBrushPtr::create(QColor(kChartBackground), Qt::SolidPattern);
  return p;
}

// Render assets over the style presentation with depth shading on, both
// depth sources shown, metric units and no water-level offset.
inline DuzLib::DuzRenderAssetsPtr StyleAssets() {
  using namespace DuzLib;
  auto assets = DuzRenderAssetsPtr::create(StylePresentation(), DuzSettingsPtr::create(), QImage());
  auto options = DuzViewOptionsPtr::create();
  options->enableDepthShading();
  options->setDepthSources(3);
  options->setOffsetMeters(0);
  assets->SetViewOptions(options);
  return assets;
}

// Attributes of a feature: record and value.
struct GeometryAttr {
  QByteArray record;
  QByteArray value;
};
inline GeometryAttr ShallowAttr(DuzLib::DuzDepth d) {
  return {Attr(1, DuzLib::DuzAttributeFlag_DuzShallowDepth, 4), Bytes().i32(d.ToInt()).get()};
}
inline GeometryAttr DeepAttr(DuzLib::DuzDepth d) {
  return {Attr(1, DuzLib::DuzAttributeFlag_DuzDeepDepth, 4), Bytes().i32(d.ToInt()).get()};
}
inline GeometryAttr DepthSourcesAttr(DuzLib::Int32 sources) {
  return {Attr(1, DuzLib::DuzAttributeFlag_DepthSources, 4), Bytes().i32(sources).get()};
}

// A feature of the type with the given line and area definitions (-1 for
// none) and attributes.
inline DuzLib::DuzFeaturePtr GeometryFeature(DuzLib::Int32 featureType, DuzLib::Int32 line, DuzLib::Int32 area,
                                             const std::vector<GeometryAttr>& attrs = {},
                                             DuzLib::UInt16 sourceId = 0xFFFF) {
  using namespace DuzLib;
  DefinitionHeader h;
  h.featureType = featureType;
  h.sourceId = sourceId;
  h.point = -1;
  h.line = line;
  h.area = area;
  std::vector<QByteArray> records;
  QByteArray values;
  for (const GeometryAttr& a : attrs) {
    records.push_back(a.record);
    values += a.value;
  }
  auto definition = DuzFeatureDefinitionPtr::create(OpenBuffer(Definition(h, records)), DuzDictionaryPtr());
  return DuzFeature::Create(definition, values, DuzDictionaryPtr(), DuzDictionaryPtr());
}

// A closed ring of one chain through the points.
inline DuzLib::DuzRing Ring(std::initializer_list<QPointF> points,
                            DuzLib::DuzChainFlags flags = DuzLib::DuzChainFlags_None) {
  QVector<QPointF> closed(points);
  closed.append(closed.first());
  return DuzLib::DuzRing({DuzLib::DuzChain(flags, closed)});
}
inline DuzLib::DuzRing Box(qreal left, qreal top, qreal right, qreal bottom) {
  return Ring({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
}

// The colour a tile of `format` stores for `colour`.
inline QRgb Stored(QRgb colour, QImage::Format format) {
  QImage pixel(1, 1, format);
  pixel.fill(QColor::fromRgba(colour));
  return pixel.pixel(0, 0);
}

// A 256 x 256 tile cleared to black, drawn on in tile coordinates.
inline QImage Tile(QImage::Format format = QImage::Format_RGB16) {
  QImage tile(256, 256, format);
  tile.fill(format == QImage::Format_ARGB32 ? Qt::transparent : Qt::black);
  return tile;
}

// Pixels of exactly this colour.
inline int CountOf(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour ? 1 : 0;
  }
  return count;
}

}  // namespace duz_test

// The conditional procedures of depths and hazards: depth areas and dredged
// areas (DEPARE02), the depth of an object without a sounding (DEPVAL02),
// the isolated-danger test (UDWHAZ04), obstructions and rocks (OBSTRN06),
// wrecks (WRECKS04) and the empty SNDFRM03; and the three procedure classes
// that run them for one feature and draw what they decided.
//
// The mariner's values (safety and shallow-water depths, the water-level
// offset, highlighting, scale factors) come from the render assets' view
// options. Every depth comparison is false when either side is no depth and
// every sum with no depth is no depth (DuzDepth), so an object whose depth is
// unknown, or a view without a valid offset, falls through the depth tests.
#include "tovrine/DuzS52SymbologyCS.h"

#include "tovrine/DuzBaseVectorTile.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFeatureCategories.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzS52SymbologyAssets.h"
#include "tovrine/DuzS52SymbologyDraw.h"
#include "tovrine/DuzViewOptions.h"

#include <QPainter>

#include <cmath>
#include <initializer_list>

namespace DuzLib {

namespace {

// Depths of the procedures, in counts of 0.1 mm.
constexpr DuzDepth kDangerLimit{200000};          // 20.0 m
constexpr DuzDepth kNonDangerousWreck{201000};    // 20.1 m
constexpr DuzDepth kWreckClearance{660000};       // 66.0 m
constexpr DuzDepth kDrying{-150000};              // -15.0 m
constexpr DuzDepth kFoulArea{1000};               // 0.1 m
constexpr DuzDepth kAlwaysUnderWater{100};        // 0.01 m
constexpr DuzDepth kAwash{0};

const QString kIsolatedDanger = QStringLiteral("ISODGR01");

// An integer attribute of the feature; `present` tells whether it has one.
int IntValue(const DuzFeature& feature, DuzEncAttributeAcronym code, bool* present) {
  const DuzAttributePtr attribute = feature.encAttribute(code);
  *present = !attribute.isNull();
  return attribute.isNull() ? 0 : attribute->toInt();
}

// An integer attribute, or `missing` when the feature lacks it.
int IntOr(const DuzFeature& feature, DuzEncAttributeAcronym code, int missing) {
  bool present = false;
  const int value = IntValue(feature, code, &present);
  return present ? value : missing;
}

// WATLEV, with -1 (no S-57 value) when the feature has none: a missing
// water level then matches none of the values it is compared with.
int WaterLevel(const DuzFeature& feature) { return IntOr(feature, DuzEncAttributeAcronym_WATLEV, -1); }

bool IsOneOf(int value, std::initializer_list<int> values) {
  for (const int v : values) {
    if (v == value) return true;
  }
  return false;
}

// A depth attribute, or no depth when the feature lacks it.
DuzDepth DepthValue(const DuzFeature& feature, DuzEncAttributeAcronym code) {
  const DuzAttributePtr attribute = feature.encAttribute(code);
  return attribute.isNull() ? DuzDepth() : attribute->toDuzDepth();
}

DuzViewOptionsPtr ViewOptionsOf(const DuzRenderAssetsPtr& renderAssets) {
  return renderAssets.isNull() ? DuzViewOptionsPtr() : renderAssets->viewOptions();
}

// The pen of a simple line LS(style, width, colour) made from names.
QPenPtr LinePen(const DuzRenderAssetsPtr& renderAssets, const DuzFeaturePtr& feature, LineStyle style, sbyte width,
                const char* colour) {
  DuzS52SymbologyLS line(renderAssets, style, width, QString::fromLatin1(colour));
  return line.GetPen(DuzS52SymbologyCS::SymbolScale(renderAssets), renderAssets, feature);
}

// A scale that undoes the painter's own, so that a pattern keeps its pixel
// size; nothing to undo for a transform without a horizontal scale.
bool UndoPainterScale(const QPainter& painter, QTransform* transform) {
  const qreal m11 = painter.transform().m11();
  if (m11 == 0 || !std::isfinite(1.0 / m11)) return false;
  *transform = QTransform::fromScale(1.0 / m11, 1.0 / m11);
  return true;
}

// A copy of a pattern brush that keeps its pixel size under the painter,
// with the rectangle of its texture. The brush given may be shared (the
// process-wide hatches): it is never changed itself.
QBrushPtr PixelSizedBrush(const QPainter& painter, const QBrush& brush, QRect* viewBox) {
  QBrushPtr copy = QBrushPtr::create(brush);
  QTransform transform;
  if (UndoPainterScale(painter, &transform)) copy->setTransform(transform);
  *viewBox = QRect(0, 0, brush.textureImage().width(), brush.textureImage().height());
  return copy;
}

// Whether the view shows the feature by its categories: no categories, or
// one that the view's display categories map to in the tile's chart. Without
// the chart the names cannot be mapped and nothing is hidden.
bool CategoriesShown(const DuzFeature& feature, const DuzViewOptions& options, const DuzBaseVectorTilePtr& vectorTile) {
  if (feature.categories() == 0) return true;
  const DuzFilePtr file = vectorTile.isNull() ? DuzFilePtr() : vectorTile->file().toStrongRef();
  if (file.isNull()) return true;
  const UInt32 mask = file->GetFeatureCategories()->maskByCategories(
      static_cast<DuzTarrowFeatureCategories>(options.getDisplayCategories()));
  return (mask & feature.categories()) != 0;
}

}  // namespace

// ---- DEPVAL02 ----------------------------------------------------------------------------

void DuzS52SymbologyCS::processDepval02(Int32 /*featureId*/, DuzFeaturePtr feature, DuzDepth& seabedDepth,
                                        DuzDepth& leastDepth) {
  seabedDepth = DuzDepth();
  leastDepth = DuzDepth();
  if (feature.isNull() || feature->EncObjl() == DuzEncObjl_UNSARE) return;
  leastDepth = DepthValue(*feature, DuzEncAttributeAcronym_kdrva1);

  bool hasExpsou = false;
  const int expsou = IntValue(*feature, DuzEncAttributeAcronym_EXPSOU, &hasExpsou);
  if (!hasExpsou || !leastDepth.IsValid()) return;
  seabedDepth = leastDepth;
  // Only an always-submerged object within or deeper than the range keeps
  // the surrounding depth as its least depth.
  if (!(WaterLevel(*feature) == 3 && (expsou == 1 || expsou == 3))) leastDepth = DuzDepth();
}

// ---- UDWHAZ04 ----------------------------------------------------------------------------

QString DuzS52SymbologyCS::processUdwhaz04(Int32 /*featureId*/, DuzRenderAssetsPtr renderAssets,
                                           DuzFeaturePtr feature, DuzGeometryPtr /*geometry*/,
                                           DuzBaseVectorTilePtr /*vectorTile*/, DuzDepth depthValue) {
  const DuzViewOptionsPtr options = ViewOptionsOf(renderAssets);
  if (options.isNull() || feature.isNull()) return QString();
  if (!(depthValue <= options->safetyDepth())) return QString();
  bool hasWatlev = false;
  const int watlev = IntValue(*feature, DuzEncAttributeAcronym_WATLEV, &hasWatlev);
  if (options->symbolHighlightEnabled() && hasWatlev && watlev != 1 && watlev != 2) return kIsolatedDanger;
  return QString();
}

// ---- DEPARE02 ----------------------------------------------------------------------------

void DuzS52SymbologyCS::processDepare02(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                                        float encScaleFactor) {
  const DuzViewOptionsPtr options = ViewOptionsOf(renderAssets);
  if (options.isNull() || feature.isNull()) return;
  const DuzEncObjl objl = feature->EncObjl();
  const bool dredged = objl == DuzEncObjl_DRGARE;
  if (!dredged && objl != DuzEncObjl_DEPARE && feature->featureType() != DuzFeatureTypes_ENC_DEPARE) return;

  const DuzAttributePtr drval1Attribute = feature->encAttribute(DuzEncAttributeAcronym_DRVAL1);
  const DuzAttributePtr drval2Attribute = feature->encAttribute(DuzEncAttributeAcronym_DRVAL2);
  DuzS52SymbologyAreaPtr area;

  if (dredged) {
    // A dredged area gets no drying or shallow treatment.
    m_pen = LinePen(renderAssets, feature, LineStyle_Dashed, 1, "CHGRF");
    area = DuzS52SymbologyAreaPtr(new DuzS52SymbologyAP(renderAssets, QStringLiteral("DRGARE01")));
  } else if (drval1Attribute && drval2Attribute) {
    const DuzDepth drval1 = drval1Attribute->toDuzDepth();
    const DuzDepth drval2 = drval2Attribute->toDuzDepth();
    if (drval1 < 0) {
      // An area that the offset covers with water keeps no fill of its own
      // but stays a drying area.
      m_dryingArea = true;
      if (drval1 + options->offset() < 0) {
        area = DuzS52SymbologyAreaPtr(new DuzS52SymbologyAC(renderAssets, QStringLiteral("LANDA"), 0));
      }
    } else if (drval2 <= options->shallowWaterDepth()) {
      // Compared directly rather than through the difference of the raw
      // counts, which wraps for counts far apart or no depth.
      m_brush = DuzS52SymbologyAssets::instance()->WaterLevelOffsetAreaBrush(renderAssets);
    }
  }

  // The land fill of a drying area is opaque; the dredged pattern is not.
  if (area) m_brush = area->GetBrush(encScaleFactor, renderAssets, feature, !m_dryingArea);

  const QString restriction = processRescsp02(featureId, renderAssets, feature, geometry, vectorTile);
  if (!restriction.isEmpty())
    m_image = renderSymbolSvg(restriction, renderAssets, DuzS52SymbologyCS::SymbolScale(renderAssets));
}

// ---- OBSTRN06 ----------------------------------------------------------------------------

void DuzS52SymbologyCS::processObstrn06(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile, bool obstrn06) {
  const DuzViewOptionsPtr options = ViewOptionsOf(renderAssets);
  if (options.isNull() || feature.isNull() || geometry.isNull()) return;
  const DuzFeature& f = *feature;
  const DuzAttributePtr valsou = f.encAttribute(DuzEncAttributeAcronym_VALSOU);
  const DuzDepth chartedValsou = valsou.isNull() ? DuzDepth() : valsou->toDuzDepth();
  bool hasWatlev = false;
  const int watlevValue = IntValue(f, DuzEncAttributeAcronym_WATLEV, &hasWatlev);
  const int watlev = hasWatlev ? watlevValue : -1;
  const bool foulArea = IntOr(f, DuzEncAttributeAcronym_CATOBS, -1) == 6;

  DuzDepth depth;
  if (valsou) {
    depth = chartedValsou;
  } else {
    DuzDepth seabedDepth;
    DuzDepth leastDepth;
    processDepval02(featureId, feature, seabedDepth, leastDepth);
    if (leastDepth.IsValid()) {
      depth = leastDepth;
    } else if (foulArea) {
      depth = kFoulArea;
    } else if (!hasWatlev) {
      depth = kDrying;
    } else if (watlev == 5) {
      depth = kAwash;
    } else if (watlev == 3) {
      depth = kAlwaysUnderWater;
    } else if (IsOneOf(watlev, {1, 2, 4})) {
      depth = kDrying;
    }
  }
  if (depth.IsValid()) depth += options->offset();

  const QString hazard = processUdwhaz04(featureId, renderAssets, feature, geometry, vectorTile, depth);
  const double symbolScale = options->symbolScaleFactor();

  if (geometry->isPoint()) {
    if (!hazard.isEmpty()) {
      m_image = renderSymbolSvg(hazard, renderAssets, symbolScale);
      addHazard(featureId, DuzDepth(), feature, renderAssets, geometry, vectorTile,
                DuzPointFlags_ORIENTATION_SCREEN_UP);
    }

    bool displayed = CategoriesShown(f, *options, vectorTile);
    if (displayed && depth.IsValid()) {
      const QList<DuzDepthRange> ranges = options->getEncDepthFilters(f.EncObjl());
      if (!ranges.isEmpty()) {
        displayed = false;
        for (const DuzDepthRange& range : ranges) displayed = displayed || range.contains(depth);
      }
    }
    if (!displayed && !(depth <= options->safetyDepth() && options->forcedHazards())) return;

    QString symbol;
    bool labelled = false;
    if (!valsou || !depth.IsValid()) {
      if (!obstrn06) {
        symbol = watlev == 3 ? QStringLiteral("UWTROC03") : QStringLiteral("UWTROC04");
      } else if (foulArea || watlev == 3) {
        symbol = QStringLiteral("OBSTRN01");
      } else if (watlev == 1 || watlev == 2) {
        symbol = QStringLiteral("OBSTRN11");
      } else if (watlev == 4 || watlev == 5) {
        symbol = QStringLiteral("OBSTRN03");
      }
    } else if (depth > options->safetyDepth()) {
      symbol = QStringLiteral("DANGER02");
      labelled = true;
    } else {
      symbol = QStringLiteral("DANGER01");
      labelled = true;
      if (!obstrn06) {
        if (watlev == 4 || watlev == 5) {
          symbol = QStringLiteral("UWTROC04");
          labelled = false;
        }
      } else if (foulArea) {
        symbol = QStringLiteral("DANGER02");
      } else if (watlev == 1 || watlev == 2) {
        symbol = QStringLiteral("OBSTRN11");
        labelled = false;
      } else if (watlev == 4 || watlev == 5) {
        symbol = QStringLiteral("DANGER03");
      }
    }
    if (symbol.isEmpty()) return;
    // A labelled symbol is sized with the texts, the label being its point.
    m_image = renderSymbolSvg(symbol, renderAssets, labelled ? options->textScaleFactor() : symbolScale);
    addHazard(featureId, labelled ? chartedValsou : DuzDepth(), feature, renderAssets, geometry, vectorTile,
              DuzPointFlags_ORIENTATION_SCREEN_UP);
  } else if (geometry->isLine()) {
    const bool deep = valsou && !(chartedValsou <= kDangerLimit);
    m_pen = LinePen(renderAssets, feature, deep ? LineStyle_Dashed : LineStyle_Dotted, 2, "CHBLK");
  } else if (geometry->isArea()) {
    m_pen = LinePen(renderAssets, feature, LineStyle_Dotted, 2, "CHBLK");
    const bool foul = !hazard.isEmpty() || !chartedValsou.IsValid() || chartedValsou <= options->safetyDepth();
    m_brush.reset();
    if (foul) {
      DuzS52SymbologyAP pattern(renderAssets, QStringLiteral("FOULAR01"));
      m_brush = pattern.GetBrush(symbolScale, renderAssets, feature, true);
    }
  }
}

// ---- WRECKS04 ----------------------------------------------------------------------------

void DuzS52SymbologyCS::processWrecks04(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile) {
  // Only points and areas; nothing is decided for anything else.
  if (geometry.isNull() || !(geometry->isPoint() || geometry->isArea())) {
    throw DuzException("This geometry type is not supported for WRECKS04");
  }
  const DuzViewOptionsPtr options = ViewOptionsOf(renderAssets);
  if (options.isNull() || feature.isNull()) return;
  const DuzFeature& f = *feature;
  const DuzAttributePtr valsou = f.encAttribute(DuzEncAttributeAcronym_VALSOU);
  const DuzDepth chartedValsou = valsou.isNull() ? DuzDepth() : valsou->toDuzDepth();
  const int watlev = WaterLevel(f);
  bool hasCatwrk = false;
  const int catwrk = IntValue(f, DuzEncAttributeAcronym_CATWRK, &hasCatwrk);

  DuzDepth depth = chartedValsou;
  if (!depth.IsValid()) {
    DuzDepth seabedDepth;
    DuzDepth leastDepth;
    processDepval02(featureId, feature, seabedDepth, leastDepth);
    if (leastDepth.IsValid()) {
      depth = leastDepth;
    } else if (hasCatwrk) {
      if (catwrk == 1) {
        // A non-dangerous wreck lies at least 20.1 m down, or deeper when
        // the seabed around it leaves 66 m of clearance above that.
        // Tested on the seabed (at least 86.1 m) rather than on the
        // difference, which wraps for a seabed far above the datum.
        depth = kNonDangerousWreck;
        if (seabedDepth >= kNonDangerousWreck + kWreckClearance) depth = seabedDepth - kWreckClearance;
      } else {
        depth = kDrying;
      }
    } else {
      depth = watlev == 3 || watlev == 5 ? kAwash : kDrying;
    }
  }
  if (depth.IsValid()) depth += options->offset();

  const QString hazard = processUdwhaz04(featureId, renderAssets, feature, geometry, vectorTile, depth);
  const double symbolScale = options->symbolScaleFactor();

  if (geometry->isPoint()) {
    if (!hazard.isEmpty()) {
      m_image = renderSymbolSvg(hazard, renderAssets, symbolScale);
      addHazard(featureId, DuzDepth(), feature, renderAssets, geometry, vectorTile,
                DuzPointFlags_ORIENTATION_SCREEN_UP);
    }
    QString symbol;
    bool labelled = false;
    if (chartedValsou.IsValid()) {
      symbol = chartedValsou <= kDangerLimit ? QStringLiteral("DANGER01") : QStringLiteral("DANGER02");
      labelled = true;
    } else {
      const int c = hasCatwrk ? catwrk : 0;
      const int w = watlev == -1 ? 0 : watlev;
      if (c == 1 && w == 3) {
        symbol = QStringLiteral("WRECKS04");
      } else if (c == 2 && w == 3) {
        symbol = QStringLiteral("WRECKS05");
      } else if (c == 5 || IsOneOf(w, {1, 2, 4, 5})) {
        symbol = QStringLiteral("WRECKS01");
      } else {
        symbol = QStringLiteral("WRECKS05");
      }
    }
    m_image = renderSymbolSvg(symbol, renderAssets, symbolScale);
    addHazard(featureId, labelled ? chartedValsou : DuzDepth(), feature, renderAssets, geometry, vectorTile,
              DuzPointFlags_ORIENTATION_SCREEN_UP);
    return;
  }

  // An area.
  m_pen = LinePen(renderAssets, feature, LineStyle_Dotted, 2, "CHBLK");
  DuzS52SymbologyAreaPtr area;
  QString symbol;
  if (!chartedValsou.IsValid()) {
    if (watlev == 1 || watlev == 2) {
      area = DuzS52SymbologyAreaPtr(new DuzS52SymbologyAC(renderAssets, QStringLiteral("CHBRN"), 0));
    } else if (watlev == 4) {
      m_brush = DuzS52SymbologyAssets::instance()->DryingAreaBrush(renderAssets);
    } else {
      area = DuzS52SymbologyAreaPtr(new DuzS52SymbologyAP(renderAssets, QStringLiteral("FOULAR01")));
    }
  } else {
    symbol = hazard;
    if (chartedValsou <= options->safetyDepth()) {
      area = DuzS52SymbologyAreaPtr(new DuzS52SymbologyAP(renderAssets, QStringLiteral("FOULAR01")));
    }
  }
  if (area) m_brush = area->GetBrush(symbolScale, renderAssets, feature, true);
  if (!symbol.isEmpty()) {
    // The isolated-danger symbol goes to the area's own positions.
    m_image = renderSymbolSvg(symbol, renderAssets, symbolScale);
    addHazard(featureId, DuzDepth(), feature, renderAssets, geometry, vectorTile,
              DuzPointFlags_ORIENTATION_SCREEN_UP);
  }
}

// ---- SNDFRM03 ----------------------------------------------------------------------------

// Sounding figures are the tile's own sounding items: nothing to decide.
void DuzS52SymbologyCS::processSndfrm03(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                        DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                                        DuzBaseVectorTilePtr /*vectorTile*/) {}

// ---- The procedure classes ---------------------------------------------------------------

DuzS52SymbologyDepare02::~DuzS52SymbologyDepare02() = default;
DuzS52SymbologyObstrn06::~DuzS52SymbologyObstrn06() = default;
DuzS52SymbologyWrecks04::~DuzS52SymbologyWrecks04() = default;

void DuzS52SymbologyDepare02::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                                        double encScaleFactor) {
  processDepare02(featureId, renderAssets, feature, geometry, vectorTile, static_cast<float>(encScaleFactor));
  m_processed = true;
}

void DuzS52SymbologyDepare02::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                                     DuzFeaturePtr feature, DuzGeometryPtr geometry,
                                     DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const {
  if (geometry.isNull()) return;
  if (m_pen.isNull() && m_brush.isNull() && !m_dryingArea) {
    // An ordinary depth area: the view's depth shading fills it.
    geometry->Render(painter, scaleFactor, renderAssets, feature, tileRenderAssets, context, 0);
    return;
  }
  const auto encAssets = DuzEncRenderAssetsPtr::create(renderAssets, m_pen, m_brush, DuzQImagePtr(), m_image);
  if (!m_dryingArea) {
    if (!m_brush.isNull()) {
      QRect viewBox;
      encAssets->m_brush = PixelSizedBrush(painter, *m_brush, &viewBox);
      encAssets->setViewBox(viewBox);
    }
  } else {
    // The drying hatch goes over the area's own fill (the land colour, or
    // none where the offset covers it). A theme without the hatch (a text
    // theme) has nothing to lay over it.
    const QBrushPtr drying = DuzS52SymbologyAssets::instance()->DryingAreaBrush(renderAssets);
    if (!drying.isNull()) {
      QRect viewBox;
      const QBrushPtr overlay = PixelSizedBrush(painter, QBrush(drying->textureImage()), &viewBox);
      encAssets->setOverlayBrush(overlay);
      encAssets->setOverlayViewBox(viewBox);
    }
  }
  geometry->Render(painter, DuzS52SymbologyCS::SymbolScale(renderAssets) * 256.0 * scaleFactor, encAssets, feature,
                   tileRenderAssets, context);
}

void DuzS52SymbologyObstrn06::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                                        double /*encScaleFactor*/) {
  const bool obstruction = !feature.isNull() && feature->EncObjl() == DuzEncObjl_OBSTRN;
  processObstrn06(featureId, renderAssets, feature, geometry, vectorTile, obstruction);
  m_processed = true;
}

namespace {

// Obstructions and wrecks alike: lines and areas with the decided pen and,
// for areas, the decided fill at its own pixel size; points were placed as
// render items already.
void DrawHazardOutline(const QPenPtr& pen, const QBrushPtr& brush, QPainter& painter, double scaleFactor,
                       const DuzRenderAssetsPtr& renderAssets, const DuzFeaturePtr& feature,
                       const DuzGeometryPtr& geometry, const DuzTileRenderAssetsPtr& tileRenderAssets,
                       const DuzContextPtr& context) {
  if (pen.isNull() || geometry.isNull()) return;
  const auto encAssets = DuzEncRenderAssetsPtr::create(renderAssets, pen, brush);
  if (!brush.isNull()) {
    QRect viewBox;
    encAssets->m_brush = PixelSizedBrush(painter, *brush, &viewBox);
    encAssets->setViewBox(viewBox);
  }
  geometry->Render(painter, DuzS52SymbologyCS::SymbolScale(renderAssets) * 256.0 * scaleFactor, encAssets, feature,
                   tileRenderAssets, context);
}

}  // namespace

void DuzS52SymbologyObstrn06::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                                     DuzFeaturePtr feature, DuzGeometryPtr geometry,
                                     DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const {
  DrawHazardOutline(m_pen, m_brush, painter, scaleFactor, renderAssets, feature, geometry, tileRenderAssets, context);
}

void DuzS52SymbologyWrecks04::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                                        double /*encScaleFactor*/) {
  processWrecks04(featureId, renderAssets, feature, geometry, vectorTile);
  m_processed = true;
}

void DuzS52SymbologyWrecks04::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                                     DuzFeaturePtr feature, DuzGeometryPtr geometry,
                                     DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const {
  DrawHazardOutline(m_pen, m_brush, painter, scaleFactor, renderAssets, feature, geometry, tileRenderAssets, context);
}

}  // namespace DuzLib

// The conditional symbology framework: the CS instruction's construction,
// its dispatch by procedure name, its drawing (with the placeholders of an
// instruction that decided nothing) and the helpers that turn a procedure's
// decision into render items of the vector tile.
#include "tovrine/DuzS52SymbologyCS.h"

#include "tovrine/DuzBaseVectorTile.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzS52SymbologyAssets.h"
#include "tovrine/DuzSvg.h"

#include <QColor>
#include <QPen>
#include <QRectF>

#include <cmath>

namespace DuzLib {

namespace {

// Metres per typographic point: dots per metre to dots per point.
constexpr double kMetresPerPoint = 0.0254 / 72.0;

// The text group of a procedure's text items.
constexpr byte kProcedureTextGrouping = 23;

// Whether the engine settings ask for the placeholders of an instruction
// that decided nothing.
bool RenderUnprocessed(const DuzRenderAssetsPtr& renderAssets) {
  return !renderAssets.isNull() && !renderAssets->m_settings.isNull() &&
         renderAssets->m_settings->m_renderUnprocessedEncCs;
}

// The placeholder line: cyan, two pixels, solid, square cap, bevel join.
QPenPtr PlaceholderPen() {
  return QPenPtr::create(QBrush(QColor(0, 231, 252)), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The placeholder fill: solid yellow-green.
QBrushPtr PlaceholderBrush() { return QBrushPtr::create(QColor(233, 255, 0), Qt::SolidPattern); }

// The render order of a procedure's image: topmarks and daymarks over their
// structure, lights over both.
byte RenderOrderOf(const DuzFeature& feature) {
  switch (feature.EncObjl()) {
    case DuzEncObjl_TOPMAR:
    case DuzEncObjl_DAYMAR:
      return 1;
    case DuzEncObjl_LIGHTS:
      return 2;
    default:
      return 0;
  }
}

// The image description of an image centred on its anchor.
RenderImageInfoPtr CentredImage(const DuzQImagePtr& image) {
  const auto info = RenderImageInfoPtr::create();
  info->m_width = static_cast<UInt16>(image->width());
  info->m_height = static_cast<UInt16>(image->height());
  info->m_x = static_cast<Int16>(-(image->width() / 2));
  info->m_y = static_cast<Int16>(-(image->height() / 2));
  info->m_image = image;
  info->m_rotation = 0.0f;
  return info;
}

// The item's own copy of the geometry's anchors (the geometry's vector
// serves the feature's other items too); turned by -rotation degrees under
// conditional orientation.
DuzRenderPositionVectorPtr ItemPositions(const DuzRenderPositionVector& anchors, DuzPointFlags orientationFlag,
                                         double rotation) {
  const auto positions = DuzRenderPositionVectorPtr::create(anchors);
  if ((orientationFlag & DuzPointFlags_ORIENTATION_MASK) == DuzPointFlags_ORIENTATION_CONDITIONAL) {
    const float angle = static_cast<float>(-(rotation / 180.0) * M_PI);
    for (DuzRenderPosition& position : *positions) position.m_angleRad = angle;
  }
  return positions;
}

// The orientation bits of an item's point flags replaced by the given ones.
DuzPointFlags WithOrientation(DuzPointFlags flags, DuzPointFlags orientationFlag) {
  return static_cast<DuzPointFlags>((flags & ~DuzPointFlags_ORIENTATION_MASK) |
                                    (orientationFlag & DuzPointFlags_ORIENTATION_MASK));
}

}  // namespace

// ---- Construction -------------------------------------------------------------------------

DuzS52SymbologyCS::DuzS52SymbologyCS() = default;

DuzS52SymbologyCS::DuzS52SymbologyCS(QString instruction, DuzRenderAssetsPtr /*renderAssets*/) {
  const QStringList parameters = parse(instruction);
  if (parameters.size() != 1) throw DuzException("Invalid CS instruction");
  m_instruction = std::move(instruction);
  m_name = parameters.at(0);
}

DuzS52SymbologyCS::~DuzS52SymbologyCS() = default;

DuzS52SymbologyType DuzS52SymbologyCS::Type() const { return DuzS52SymbologyType_CS; }

DuzS52SymbologyPtr CreateS52ConditionalInstruction(byte command, const QString& instruction,
                                                   DuzRenderAssetsPtr renderAssets) {
  if (command != DuzS52SymbologyCommand_CS) return {};
  return DuzS52SymbologyPtr(new DuzS52SymbologyCS(instruction, renderAssets));
}

// ---- The plain instruction ------------------------------------------------------------------

void DuzS52SymbologyCS::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                  DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile, double encScaleFactor) {
  if (!m_processed) {
    // A procedure that throws leaves the instruction unprocessed: the next
    // feature tries again.
    if (m_name == QLatin1String("DEPARE02")) {
      processDepare02(featureId, renderAssets, feature, geometry, vectorTile, static_cast<float>(encScaleFactor));
    } else if (m_name == QLatin1String("WRECKS04")) {
      processWrecks04(featureId, renderAssets, feature, geometry, vectorTile);
    } else if (m_name == QLatin1String("UDWHAZ04")) {
      (void)processUdwhaz04(featureId, renderAssets, feature, geometry, vectorTile, DuzDepth());
    } else if (m_name == QLatin1String("RESTRN01")) {
      processResare04(featureId, renderAssets, feature, geometry, vectorTile);
    }
    // TOPMAR01, OBSTRN06, SNDFRM03, LIGHTS05 and SLCONS run only in the
    // procedure classes (SNDFRM03 nowhere); other names match nothing.
    m_processed = true;
  }
  addImage(featureId, feature, geometry, vectorTile, DuzPointFlags_ORIENTATION_SCREEN_UP);
}

void DuzS52SymbologyCS::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                               DuzFeaturePtr feature, DuzGeometryPtr geometry,
                               DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const {
  if (geometry.isNull()) return;
  DuzEncRenderAssetsPtr encAssets;
  if (geometry->isPoint()) {
    // A point's symbol is a render item already.
    if (!m_image.isNull() || !RenderUnprocessed(renderAssets)) return;
    const DuzQImagePtr cog = DuzSvgRenderer::RenderSvg(
        ENC_SYMBOL_DEFAULT.toUtf8(), static_cast<float>(scaleFactor * DuzS52SymbologyCS::SymbolScale(renderAssets)),
        false, false, QRectF(0, 0, 1, 1), QRectF(0, 0, 0, 0));
    encAssets = DuzEncRenderAssetsPtr::create(renderAssets, DuzQImagePtr(), cog);
  } else if (geometry->isLine()) {
    if (!m_pen.isNull()) {
      encAssets = DuzEncRenderAssetsPtr::create(renderAssets, m_pen);
    } else if (RenderUnprocessed(renderAssets)) {
      encAssets = DuzEncRenderAssetsPtr::create(renderAssets, PlaceholderPen());
    } else {
      return;
    }
  } else if (geometry->isArea()) {
    if (!m_brush.isNull()) {
      encAssets = DuzEncRenderAssetsPtr::create(renderAssets, m_pen, m_brush, DuzQImagePtr(), m_image);
    } else if (RenderUnprocessed(renderAssets)) {
      encAssets =
          DuzEncRenderAssetsPtr::create(renderAssets, PlaceholderPen(), PlaceholderBrush(), DuzQImagePtr(), m_image);
    } else {
      return;
    }
  } else {
    return;
  }
  geometry->Render(painter, scaleFactor, encAssets, feature, tileRenderAssets, context);
}

void DuzS52SymbologyCS::ClearPrerenderedAssets() {
  m_image.reset();
  m_processed = false;
}

// ---- Symbol and pattern images ------------------------------------------------------------

double DuzS52SymbologyCS::SymbolScale(const DuzRenderAssetsPtr& renderAssets) {
  if (renderAssets.isNull() || renderAssets->m_viewOptions.isNull()) return 1.0;
  return renderAssets->m_viewOptions->symbolScaleFactor();
}

void DuzS52SymbologyCS::renderWithOwnStyle(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                                           DuzFeaturePtr feature, DuzGeometryPtr geometry,
                                           DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context,
                                           DuzQImagePtr areaImage) const {
  if (geometry.isNull()) return;
  if (m_pen.isNull() && m_brush.isNull()) {
    geometry->Render(painter, scaleFactor, renderAssets, feature, tileRenderAssets, context, 0);
    return;
  }
  const auto encAssets = DuzEncRenderAssetsPtr::create(renderAssets, m_pen, m_brush, DuzQImagePtr(), areaImage);
  geometry->Render(painter, SymbolScale(renderAssets) * 256.0 * scaleFactor, encAssets, feature, tileRenderAssets,
                   context);
}

DuzQImagePtr DuzS52SymbologyCS::renderSymbolSvg(QString svgName, DuzRenderAssetsPtr renderAssets,
                                                double scaleFactor) {
  if (svgName.isEmpty()) return {};
  if (renderAssets.isNull() || renderAssets->m_presentation.isNull()) return {};
  DuzPresentation& presentation = *renderAssets->m_presentation;
  const int index = presentation.GetSvgVectorSymbol(svgName);
  if (index < 0) return {};
  return presentation.GetIconImageFromSvg(static_cast<UInt32>(index), static_cast<float>(scaleFactor), true, true);
}

DuzQImagePtr DuzS52SymbologyCS::renderSymbolSvg(DuzS52EncAssetId assetId, DuzRenderAssetsPtr renderAssets,
                                                double encScaleFactor) {
  // The presentation never reads an asset lookup dictionary: without one
  // no asset has a name, and the image is empty.
  if (renderAssets.isNull() || renderAssets->m_presentation.isNull() ||
      renderAssets->m_presentation->m_encAssetLookupDictionary.isNull()) {
    return {};
  }
  const QString name = renderAssets->m_presentation->m_encAssetLookupDictionary->Lookup(assetId);
  return renderSymbolSvg(name, renderAssets, encScaleFactor);
}

DuzQImagePtr DuzS52SymbologyCS::renderPatternSvg(QString svgName, DuzRenderAssetsPtr renderAssets,
                                                 double encScaleFactor) {
  if (svgName.isEmpty()) return {};
  const int index = renderAssets.isNull() || renderAssets->m_presentation.isNull()
                        ? -1
                        : renderAssets->m_presentation->GetSvgVectorPattern(svgName);
  if (index < 0) {
    throw DuzException(QStringLiteral("renderPatternSvg") + QStringLiteral("invalid pattern name:") + svgName);
  }
  const QByteArray svg = renderAssets->m_presentation->GetSvgBytes(static_cast<UInt32>(index));
  return DuzSvgRenderer::RenderSvg(svg,
                                   static_cast<float>(encScaleFactor * DuzS52SymbologyCS::SymbolScale(renderAssets)),
                                   false, false, QRectF(0, 0, 1, 1), QRectF(0, 0, 0, 0));
}

// ---- Render items ---------------------------------------------------------------------------

void DuzS52SymbologyCS::addImage(Int32 featureId, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                                 DuzBaseVectorTilePtr vectorTile, DuzPointFlags orientationFlag) {
  if (m_image.isNull() || m_image->isNull()) return;
  if (feature.isNull() || geometry.isNull() || vectorTile.isNull()) return;
  const DuzRenderPositionVectorPtr anchors = geometry->GetRenderPositions();
  if (anchors.isNull() || anchors->empty()) return;

  // An area's symbol goes to every other tile, those whose x + y is odd, so
  // that a large area does not get one symbol per tile.
  if (geometry->isArea()) {
    const DuzTileId tileId = vectorTile->TileId();
    if (((tileId.GetX(true) + tileId.GetY()) & 1) == 0) return;
  }

  DuzRenderItem item(featureId, feature->definition()->zorder(), feature->definition()->featureType(),
                     vectorTile->file().toStrongRef(), CentredImage(m_image), RenderOrderOf(*feature));
  item.m_positions = ItemPositions(*anchors, orientationFlag, m_rotation);
  item.m_isLightSector = m_lightsector;
  item.m_pointFlags = WithOrientation(item.m_pointFlags, orientationFlag);
  vectorTile->AddEncRenderItem(item, feature);
}

void DuzS52SymbologyCS::addHazard(Int32 featureId, DuzDepth depth, DuzFeaturePtr feature,
                                  DuzRenderAssetsPtr renderAssets, DuzGeometryPtr geometry,
                                  DuzBaseVectorTilePtr vectorTile, DuzPointFlags orientationFlag) {
  if (m_image.isNull() || m_image->isNull()) return;
  if (feature.isNull() || geometry.isNull() || vectorTile.isNull()) return;
  const DuzRenderPositionVectorPtr anchors = geometry->GetRenderPositions();
  if (anchors.isNull() || anchors->empty()) return;

  // No checkerboard here: a hazard goes to every tile that holds it.
  DuzRenderItem item(featureId, feature->definition()->zorder(), feature->definition()->featureType(),
                     vectorTile->file().toStrongRef(), CentredImage(m_image), 0);
  item.m_positions = ItemPositions(*anchors, orientationFlag, m_rotation);

  if (depth.IsValid()) {
    // The label shows the charted depth with the water-level offset applied
    // once, as sounding labels do.
    const DuzViewOptionsPtr viewOptions = renderAssets ? renderAssets->m_viewOptions : DuzViewOptionsPtr();
    item.m_duzDepth = viewOptions ? depth + viewOptions->offset() : depth;
    item.m_hasDepth = true;
    const DuzPresentationPtr presentation = renderAssets ? renderAssets->m_presentation : DuzPresentationPtr();
    if (presentation && presentation->m_vectorOptions) {
      const Int32 soundingTextIndex = presentation->m_vectorOptions->m_vectorOptions.SoundingTextIndex;
      const float textScale = viewOptions ? viewOptions->textScaleFactor() : 1.0f;
      item.m_textureMapUuid = presentation->GetSoundingTextureUuid(soundingTextIndex, textScale, QColor());
      item.m_textStyleIndex = soundingTextIndex;
    }
  }
  item.m_pointFlags = WithOrientation(item.m_pointFlags, orientationFlag);
  vectorTile->AddEncRenderItem(item, feature);
}

void DuzS52SymbologyCS::addText(Int32 featureId, QString text, DuzFeaturePtr feature,
                                DuzRenderAssetsPtr renderAssets, DuzGeometryPtr geometry,
                                DuzBaseVectorTilePtr vectorTile) {
  if (feature.isNull() || geometry.isNull() || vectorTile.isNull() || renderAssets.isNull()) return;

  QFontPtr font = ENC_FONT(static_cast<float>(renderAssets->getDpiImage().dotsPerMeterX() * kMetresPerPoint));
  QPenPtr textPen = ENC_FOREGROUND_PEN;
  QPenPtr outlinePen = ENC_OUTLINE_PEN;
  const DuzPresentationPtr presentation = renderAssets->m_presentation;
  if (presentation && presentation->m_vectorOptions) {
    const Int32 textIndex = presentation->m_vectorOptions->m_vectorOptions.DefaultTextIndex;
    if (textIndex > 0) {
      font = renderAssets->GetFont(textIndex);
      textPen = renderAssets->GetTextPen(textIndex);
      outlinePen = renderAssets->GetTextOutlinePen(textIndex);
    }
  }

  const Int16 fontSize = font ? static_cast<Int16>(font->pointSize()) : Int16{0};
  const auto textInfo = RenderTextInfoPtr::create(text, DuzTextJustificationType_Centered,
                                                  DuzTextVerticalJustificationType_Centered, fontSize, byte{0},
                                                  Int16{0}, Int16{10}, font, textPen, outlinePen);
  DuzRenderItem item(featureId, feature->definition()->zorder(), feature->definition()->featureType(),
                     vectorTile->file().toStrongRef(), textInfo, kProcedureTextGrouping);
  const DuzRenderPositionVectorPtr anchors = geometry->GetRenderPositions();
  if (anchors.isNull() || anchors->empty()) return;
  item.m_positions = DuzRenderPositionVectorPtr::create(*anchors);
  vectorTile->AddEncRenderItem(item, feature);
}

}  // namespace DuzLib

// The shared S-52 assets: three tile patterns per theme as SVG documents,
// rendered once into texture brushes, and the contour pen.
#include "tovrine/DuzS52SymbologyAssets.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzSvg.h"
#include "tovrine/DuzViewOptions.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QRectF>

namespace DuzLib {

const QString ENC_SYMBOL_DEFAULT = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"25\" height=\"25\" viewBox=\"0 0 25 25\">"
    "<title>Asset 3</title>"
    "<path fill=\"#f1ac1e\" fill-rule=\"evenodd\" d=\""
    "M10.34 3.15L10.62 0.65A12 12 0 0 1 14.38 0.65L14.66 3.15A9.6 9.6 0 0 1 17.59 4.36L19.55 2.79"
    "A12 12 0 0 1 22.21 5.45L20.64 7.41A9.6 9.6 0 0 1 21.85 10.34L24.35 10.62A12 12 0 0 1 24.35 14.38"
    "L21.85 14.66A9.6 9.6 0 0 1 20.64 17.59L22.21 19.55A12 12 0 0 1 19.55 22.21L17.59 20.64"
    "A9.6 9.6 0 0 1 14.66 21.85L14.38 24.35A12 12 0 0 1 10.62 24.35L10.34 21.85A9.6 9.6 0 0 1 7.41 20.64"
    "L5.45 22.21A12 12 0 0 1 2.79 19.55L4.36 17.59A9.6 9.6 0 0 1 3.15 14.66L0.65 14.38"
    "A12 12 0 0 1 0.65 10.62L3.15 10.34A9.6 9.6 0 0 1 4.36 7.41L2.79 5.45A12 12 0 0 1 5.45 2.79"
    "L7.41 4.36A9.6 9.6 0 0 1 10.34 3.15Z"
    "M12.5 5.5A7 7 0 1 0 12.5 19.5A7 7 0 1 0 12.5 5.5Z\"/>"
    "<path fill=\"#f1ac1e\" fill-rule=\"evenodd\" d=\""
    "M12.5 7A5.5 5.5 0 1 0 12.5 18A5.5 5.5 0 1 0 12.5 7Z"
    "M12.5 9.8A2.7 2.7 0 1 0 12.5 15.2A2.7 2.7 0 1 0 12.5 9.8Z\"/>"
    "</svg>");

QSharedPointer<DuzS52SymbologyAssets> DuzS52SymbologyAssets::m_instance;

namespace {

enum class Shade { Day, Night, None };

// The night bit of the theme type decides; the text bits only size the
// texts, so "Day-Small-Text" is a day theme with its hatches and pens.
// Without a presentation there is no theme to draw in.
Shade ThemeShade(const DuzRenderAssetsPtr& renderAssets) {
  if (renderAssets.isNull() || renderAssets->presentation().isNull()) return Shade::None;
  const byte type = renderAssets->presentation()->m_themeType;
  return (type & DuzThemeType_Night) != 0 ? Shade::Night : Shade::Day;
}

// One tile: width, height and view box equal, so a unit is a pixel at scale 1.
QByteArray Pattern(const char* title, const char* side, const char* fill, const char* shapes) {
  return QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%2\" height=\"%2\" viewBox=\"0 0 %2 %2\">"
             "<title>%1</title><g fill=\"%3\" stroke=\"none\">%4</g></svg>")
      .arg(QLatin1String(title), QLatin1String(side), QLatin1String(fill), QLatin1String(shapes))
      .toUtf8();
}

// A diagonal band 0.6 wide from the top-right to the bottom-left corner and
// the two corner triangles that continue the neighbouring tiles' bands.
constexpr const char* kOffsetShapes =
    "<polygon points=\"14.17 0.6 14.17 0 13.57 0 0 13.57 0 14.17 0.6 14.17 14.17 0.6\"/>"
    "<polygon points=\"0.6 0 0 0 0 0.6 0.6 0\"/>"
    "<polygon points=\"14.17 14.17 14.17 13.57 13.57 14.17 14.17 14.17\"/>";

// The same hatching, 1.6 wide on an 8-unit tile.
constexpr const char* kDryingShapes =
    "<polygon points=\"8 1.6 8 0 6.4 0 0 6.4 0 8 1.6 8 8 1.6\"/>"
    "<polygon points=\"8 6.4 8 8 6.4 8 8 6.4\"/>"
    "<polygon points=\"1.6 0 0 0 0 1.6 1.6 0\"/>";

// Four 4-unit squares: tiled, a grid of squares every 8 units.
constexpr const char* kObstructionShapes =
    "<rect x=\"0\" y=\"0\" width=\"4\" height=\"4\"/>"
    "<rect x=\"8\" y=\"8\" width=\"4\" height=\"4\"/>"
    "<rect x=\"0\" y=\"8\" width=\"4\" height=\"4\"/>"
    "<rect x=\"8\" y=\"0\" width=\"4\" height=\"4\"/>";

const QByteArray& OffsetDocument(Shade shade) {
  static const QByteArray OFFSET_DAY = Pattern("Water_Level_Offset_Area", "14.17", "#7d7d7d", kOffsetShapes);
  static const QByteArray OFFSET_NIGHT = Pattern("Water_Level_Offset_Area_1", "14.17", "#323232", kOffsetShapes);
  return shade == Shade::Day ? OFFSET_DAY : OFFSET_NIGHT;
}

const QByteArray& ObstructionDocument(Shade shade) {
  static const QByteArray OBSTRUCTION_DAY = Pattern("Obst-Wrecks_Area", "16", "#b4b4b4", kObstructionShapes);
  static const QByteArray OBSTRUCTION_NIGHT = Pattern("Obst-Wrecks_Area", "16", "#363636", kObstructionShapes);
  return shade == Shade::Day ? OBSTRUCTION_DAY : OBSTRUCTION_NIGHT;
}

const QByteArray& DryingDocument(Shade shade) {
  static const QByteArray DRYING_DAY = Pattern("Drying_Area", "8", "#9fcfb8", kDryingShapes);
  static const QByteArray DRYING_NIGHT = Pattern("Drying_Area_1", "8", "#303e37", kDryingShapes);
  return shade == Shade::Day ? DRYING_DAY : DRYING_NIGHT;
}

void RefuseWithoutInstance() {
  if (DuzS52SymbologyAssets::m_instance.isNull()) throw DuzException("Use instance() to access");
}

// The field, or a texture brush of the theme's document rendered whole at
// the symbol scale factor (1 when no view options are attached) and kept.
QBrushPtr MakeBrush(QBrushPtr& field, const QByteArray& (*document)(Shade), const DuzRenderAssetsPtr& renderAssets) {
  if (!field.isNull()) return field;
  const Shade shade = ThemeShade(renderAssets);
  if (shade == Shade::None) return {};
  const DuzViewOptionsPtr options = renderAssets->viewOptions();
  const float scale = options.isNull() ? 1.0f : options->symbolScaleFactor();
  const DuzQImagePtr image =
      DuzSvgRenderer::RenderSvg(document(shade), scale, false, false, QRectF(0, 0, 1, 1), QRectF());
  if (image.isNull() || image->isNull()) return {};
  field = QBrushPtr::create(*image);
  return field;
}

}  // namespace

DuzS52SymbologyAssets::DuzS52SymbologyAssets() = default;
DuzS52SymbologyAssets::~DuzS52SymbologyAssets() = default;

QSharedPointer<DuzS52SymbologyAssets> DuzS52SymbologyAssets::instance() {
  static std::mutex made;
  const std::lock_guard<std::mutex> lock(made);
  if (m_instance.isNull()) m_instance = QSharedPointer<DuzS52SymbologyAssets>(new DuzS52SymbologyAssets());
  return m_instance;
}

QBrushPtr DuzS52SymbologyAssets::DryingAreaBrush(DuzRenderAssetsPtr renderAssets) {
  RefuseWithoutInstance();
  const std::lock_guard<std::mutex> lock(m_mutex);
  return MakeBrush(m_dryingAreaBrush, DryingDocument, renderAssets);
}

QBrushPtr DuzS52SymbologyAssets::ObstructionBrush(DuzRenderAssetsPtr renderAssets) {
  RefuseWithoutInstance();
  const std::lock_guard<std::mutex> lock(m_mutex);
  return MakeBrush(m_obstructionBrush, ObstructionDocument, renderAssets);
}

QBrushPtr DuzS52SymbologyAssets::WaterLevelOffsetAreaBrush(DuzRenderAssetsPtr renderAssets) {
  RefuseWithoutInstance();
  const std::lock_guard<std::mutex> lock(m_mutex);
  return MakeBrush(m_waterLevelOffsetAreaBrush, OffsetDocument, renderAssets);
}

// A pen of a colour alone: solid, width 0 (one device pixel), square cap,
// bevel join.
QPenPtr DuzS52SymbologyAssets::DefaultContourPen(DuzRenderAssetsPtr renderAssets) {
  RefuseWithoutInstance();
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_defaultContourPen.isNull()) return m_defaultContourPen;
  const Shade shade = ThemeShade(renderAssets);
  if (shade == Shade::None) return {};
  const QColor colour = shade == Shade::Day ? QColor(0, 45, 100) : QColor(225, 225, 225);
  m_defaultContourPen = QPenPtr::create(QBrush(colour), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  return m_defaultContourPen;
}

// A feature that is not an ENC feature answers no class (0xFFFF) and keeps
// the view's orientation, as does no feature at all.
bool DuzS52SymbologyAssets::forceChartUp(DuzFeaturePtr feature) {
  if (feature.isNull()) return false;
  switch (feature->EncObjl()) {
    case DuzEncObjl_BRIDGE:
    case DuzEncObjl_CTNARE:
    case DuzEncObjl_LIGHTS:
    case DuzEncObjl_PIPOHD:
      return true;
    default:
      return false;
  }
}

void DuzS52SymbologyAssets::clear() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_dryingAreaBrush.reset();
  m_obstructionBrush.reset();
  m_defaultContourPen.reset();
  m_waterLevelOffsetAreaBrush.reset();
}

}  // namespace DuzLib

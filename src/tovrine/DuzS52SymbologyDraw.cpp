// The area, line and symbol instructions: their construction from an
// instruction text or from names, their cached brush, pen or image, and
// their drawing through the feature's geometry.
#include "tovrine/DuzS52SymbologyDraw.h"

#include "tovrine/DuzBaseVectorTile.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzS52SymbologyAssets.h"
#include "tovrine/DuzSvg.h"

#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <cmath>

namespace DuzLib {

namespace {

// Takes area, line and symbol instructions from names to drawing in two stages. The constructors
// resolve names to indices through the presentation. PreRender then builds a brush, pen or image
// from the index and caches it in the object, and the const Render hands that resource to the
// geometry, so PreRender has to run first. The point symbol differs: its PreRender queues an item
// on the tile and its Render is empty. The caches are not keyed by scale or feature, so
// ClearPrerenderedAssets must come before a PreRender that should pick up new values.
constexpr char kRenderAssetsMissing[] = "Render assets missing";
constexpr char kInvalidColourIndex[] = "Invalid colour index.";
constexpr char kInvalidPattern[] = "Invalid pattern.";
// The value -1 takes when cast to UInt16, and the default of m_svgLineIndex, so a failed lookup
// and a default-constructed line compare equal to it.
constexpr UInt16 kNoLine = 0xFFFF;

// The fill of an area whose pattern could not be rendered.
const QColor kPatternMissingColour(121, 229, 159);

// The presentation the names are resolved in; without one nothing can be.
DuzPresentation& PresentationOf(const DuzRenderAssetsPtr& renderAssets, const char* missing) {
  // The caller supplies the message because the line instruction words this error differently from
  // the others. The returned reference is valid only as long as something still holds the
  // presentation, so the constructors use it locally and keep just what they read from it.
  if (renderAssets.isNull() || renderAssets->m_presentation.isNull()) throw DuzException(missing);
  return *renderAssets->m_presentation;
}

// The view options' symbol scale factor; 1 without options.
float SymbolScaleFactor(const DuzRenderAssetsPtr& renderAssets) {
  // The factor is multiplied into other scales, so 1 leaves them unchanged when no options are
  // set.
  if (renderAssets.isNull() || renderAssets->m_viewOptions.isNull()) return 1.0f;
  return renderAssets->m_viewOptions->symbolScaleFactor();
}

// The SVG document of an index of the presentation rendered at a scale,
// untrimmed and without offset; null when there is nothing to render.
DuzQImagePtr RenderPresentationSvg(const DuzRenderAssetsPtr& renderAssets, UInt32 index, double scale,
                                   QRectF section, QRectF shift) {
  if (renderAssets.isNull() || renderAssets->m_presentation.isNull()) return {};
  const QByteArray svg = renderAssets->m_presentation->GetSvgBytes(index);
  DuzQImagePtr image =
      DuzSvgRenderer::RenderSvg(svg, static_cast<float>(scale), false, false, section, shift);
  // Two different nulls are folded into one: no image object, and an image object without pixels.
  // Callers therefore need to test only the pointer before they use the image's size or build a
  // brush from it.
  if (image.isNull() || image->isNull()) return {};
  return image;
}

// The round ends and corners both line instructions give their pens.
void RoundEnds(QPen& pen) {
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
}

}  // namespace

// ---- AC: area colour --------------------------------------------------------------------

DuzS52SymbologyAC::DuzS52SymbologyAC() = default;

// The text is moved into m_instruction before the body runs, so the body must parse the member and
// not the moved-from parameter. The transparency keeps its default of 0 unless there are exactly
// two parameters.
DuzS52SymbologyAC::DuzS52SymbologyAC(QString instruction, DuzRenderAssetsPtr renderAssets)
    : m_instruction(std::move(instruction)) {
  const QStringList parameters = parse(m_instruction);
  DuzPresentation& presentation = PresentationOf(renderAssets, kRenderAssetsMissing);
  // The narrowing to Int16 keeps -1 negative, and a result of 0xFFFFFFFF becomes -1 as well, so
  // the sign test below rejects both forms.
  m_colourIndex = static_cast<Int16>(presentation.EncColourIndex(parameters.at(0)));
  if (m_colourIndex < 0) throw DuzException(kInvalidColourIndex);
  // Only the two-parameter form carries a transparency.
  if (parameters.size() == 2) m_transparency = static_cast<Int16>(parameters.at(1).toInt());
}

DuzS52SymbologyAC::DuzS52SymbologyAC(DuzRenderAssetsPtr renderAssets, QString colour, Int16 transparency)
    : m_transparency(transparency) {
  DuzPresentation& presentation = PresentationOf(renderAssets, kRenderAssetsMissing);
  m_colourIndex = static_cast<Int16>(presentation.EncColourIndex(colour));
  if (m_colourIndex < 0) throw DuzException(kInvalidColourIndex);
}

DuzS52SymbologyAC::~DuzS52SymbologyAC() = default;

DuzS52SymbologyType DuzS52SymbologyAC::Type() const { return DuzS52SymbologyType_AC; }

// Returns the cached brush, building it on the first call that has render assets. Without assets
// the result is whatever is cached, which may be null. The scale plays no part, as a plain colour
// has no size.
QBrushPtr DuzS52SymbologyAC::GetBrush(double /*scaleFactor*/, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                      bool useTransparency) {
  // The first build wins: a later caller gets this brush whatever it asks.
  if (!m_brush.isNull() || renderAssets.isNull()) return m_brush;
  // A missing feature counts as not being group 1, so a request for transparency is then honoured.
  const bool group1 = !feature.isNull() && feature->isEncGroup1Feature();
  // Alpha 64 of 255 is about a quarter opaque. Group 1 features stay at 255 even when transparency
  // is requested.
  const byte alpha = useTransparency && !group1 ? 64 : 255;
  m_brush = renderAssets->GetEncBrush(static_cast<UInt32>(m_colourIndex), alpha);
  SetBrushStyle(m_brush);
  return m_brush;
}

void DuzS52SymbologyAC::SetBrushStyle(QBrushPtr brush) {
  if (!brush.isNull()) brush->setStyle(Qt::SolidPattern);
}

void DuzS52SymbologyAC::PreRender(Int32 /*featureId*/, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                  DuzGeometryPtr /*geometry*/, DuzBaseVectorTilePtr /*vectorTile*/,
                                  double /*encScaleFactor*/) {
  // Asks for the opaque brush. Since the first build is kept, a later GetBrush call that wants
  // transparency still gets alpha 255 until the cache is cleared.
  GetBrush(SymbolScaleFactor(renderAssets), renderAssets, feature, false);
}

void DuzS52SymbologyAC::Render(QPainter& painter, double /*scaleFactor*/, DuzRenderAssetsPtr renderAssets,
                               DuzFeaturePtr feature, DuzGeometryPtr geometry,
                               DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const {
  // Geometry that is not an area is skipped silently, so the instruction can be attached to a line
  // or point without effect.
  if (geometry.isNull() || !geometry->isArea()) return;
  const auto encAssets = DuzEncRenderAssetsPtr::create(renderAssets, m_brush);
  // The geometry receives the symbol scale factor from the view options here, not the scale passed
  // to Render.
  geometry->Render(painter, SymbolScaleFactor(renderAssets), encAssets, feature, tileRenderAssets, context);
}

void DuzS52SymbologyAC::ClearPrerenderedAssets() { m_brush.reset(); }

// ---- AP: area pattern -------------------------------------------------------------------

DuzS52SymbologyAP::DuzS52SymbologyAP() = default;

DuzS52SymbologyAP::DuzS52SymbologyAP(QString instruction, DuzRenderAssetsPtr renderAssets)
    : m_instruction(std::move(instruction)) {
  const QStringList parameters = parse(m_instruction);
  // The count is checked before the assets, so a malformed text is reported as such even when the
  // render assets are missing too. The complex line checks in the opposite order.
  if (parameters.size() != 1) throw DuzException("Invalid AP instruction");
  DuzPresentation& presentation = PresentationOf(renderAssets, kRenderAssetsMissing);
  m_svgPatternIndex = static_cast<Int16>(presentation.GetSvgVectorPattern(parameters.at(0)));
  if (m_svgPatternIndex < 0) throw DuzException(kInvalidPattern);
  m_name = parameters.at(0);
}

// Only the index is set on this path; m_name and m_instruction stay empty.
DuzS52SymbologyAP::DuzS52SymbologyAP(DuzRenderAssetsPtr renderAssets, QString patternName) {
  DuzPresentation& presentation = PresentationOf(renderAssets, kRenderAssetsMissing);
  m_svgPatternIndex = static_cast<Int16>(presentation.GetSvgVectorPattern(patternName));
  if (m_svgPatternIndex < 0) throw DuzException(kInvalidPattern);
}

DuzS52SymbologyAP::~DuzS52SymbologyAP() = default;

DuzS52SymbologyType DuzS52SymbologyAP::Type() const { return DuzS52SymbologyType_AP; }

// Renders the pattern's SVG into an image and keeps it as a texture brush. A failed rendering is
// not cached: the result stays null and the next call tries again.
QBrushPtr DuzS52SymbologyAP::GetBrush(double encScaleFactor, DuzRenderAssetsPtr renderAssets,
                                      DuzFeaturePtr /*feature*/, bool /*useTransparency*/) {
  if (!m_brush.isNull() || m_svgPatternIndex < 0) return m_brush;
  // Both scales are baked into the pixels: with an encScaleFactor of 2 and a symbol scale of 1.5
  // the SVG is rendered at 3. A later change of either needs the brush cleared first.
  const DuzQImagePtr image =
      RenderPresentationSvg(renderAssets, static_cast<UInt32>(m_svgPatternIndex),
                            encScaleFactor * SymbolScaleFactor(renderAssets), QRectF(0, 0, 1, 1), QRectF(0, 0, 0, 0));
  if (image.isNull()) return m_brush;
  m_brush = QBrushPtr::create(*image);
  // The view box is the texture's size in pixels with its origin at 0, and Render passes it on
  // with the brush.
  m_viewBox = QRect(0, 0, m_brush->textureImage().width(), m_brush->textureImage().height());
  return m_brush;
}

void DuzS52SymbologyAP::SetBrushStyle(QBrushPtr /*brush*/) {}

void DuzS52SymbologyAP::PreRender(Int32 /*featureId*/, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                  DuzGeometryPtr /*geometry*/, DuzBaseVectorTilePtr /*vectorTile*/,
                                  double encScaleFactor) {
  GetBrush(encScaleFactor, renderAssets, feature, true);
}

void DuzS52SymbologyAP::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                               DuzFeaturePtr feature, DuzGeometryPtr geometry,
                               DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const {
  if (geometry.isNull() || !geometry->isArea()) return;
  // A new brush is made for each call because the transform depends on the painter. The cached
  // brush keeps its own transform, so one painter's scale does not leak into the next drawing.
  QBrushPtr brush;
  if (!m_brush.isNull()) {
    // The pattern keeps its pixel size whatever the painter scales by. A
    // transform without a horizontal scale (a quarter turn, or nothing at
    // all) has none to undo: the pattern is then left as it is.
    brush = QBrushPtr::create(m_brush->textureImage());
    // With m11 at 2 the brush is scaled by 0.5, and the two cancel out. The horizontal scale is
    // used for both axes, so the cancelling is exact only where the painter scales both alike. The
    // finite test also catches a tiny m11 such as 1e-310, whose reciprocal overflows to infinity.
    const qreal m11 = painter.transform().m11();
    if (m11 != 0 && std::isfinite(1.0 / m11)) brush->setTransform(QTransform::fromScale(1.0 / m11, 1.0 / m11));
  } else {
    brush = QBrushPtr::create(kPatternMissingColour, Qt::SolidPattern);
  }
  const auto encAssets = DuzEncRenderAssetsPtr::create(renderAssets, brush);
  encAssets->setViewBox(m_viewBox);
  geometry->Render(painter, scaleFactor, encAssets, feature, tileRenderAssets, context);
}

// The pattern index survives, so the next PreRender can render again at a new scale without
// parsing the text. Until then Render fills the area with the substitute colour.
void DuzS52SymbologyAP::ClearPrerenderedAssets() { m_brush.reset(); }

// ---- LS: simple line --------------------------------------------------------------------

DuzS52SymbologyLS::DuzS52SymbologyLS() = default;

DuzS52SymbologyLS::DuzS52SymbologyLS(QString instruction, DuzRenderAssetsPtr renderAssets)
    : m_instruction(std::move(instruction)) {
  const QStringList parameters = parse(m_instruction);
  // All three parameters are required, and the check must precede the at() calls below, which need
  // those positions to exist.
  if (parameters.size() != 3) throw DuzException(QStringLiteral("Invalid LS instruction") + m_instruction);
  DuzPresentation& presentation = PresentationOf(renderAssets, "Invalid render assets");
  m_style = DuzS52LineStyle::Get(parameters.at(0));
  // Kept in eight bits, as the chart's line widths are.
  m_width = static_cast<sbyte>(parameters.at(1).toInt());
  m_colourIndex = presentation.EncColourIndex(parameters.at(2));
}

DuzS52SymbologyLS::DuzS52SymbologyLS(DuzRenderAssetsPtr renderAssets, LineStyle style, sbyte width,
                                     QString colourName)
    : m_style(style), m_width(width) {
  m_colourIndex = PresentationOf(renderAssets, "Invalid render assets").EncColourIndex(colourName);
}

DuzS52SymbologyLS::~DuzS52SymbologyLS() = default;

DuzS52SymbologyType DuzS52SymbologyLS::Type() const { return DuzS52SymbologyType_LS; }

// Changes the pen it is given in place and leaves its colour alone. A null pen is ignored.
void DuzS52SymbologyLS::SetPenStyle(QPenPtr pen) const {
  if (pen.isNull()) return;
  RoundEnds(*pen);
  switch (m_style) {
    case LineStyle_Solid:
      pen->setStyle(Qt::SolidLine);
      break;
    case LineStyle_Dotted:
      pen->setStyle(Qt::DotLine);
      break;
    case LineStyle_Dashed:
      // Dash and gap in pen widths; the pen becomes a custom dash line.
      pen->setStyle(Qt::DashLine);
      // The pattern must follow setStyle, which would otherwise replace it with the built-in dash.
      // Lengths count in pen widths: a width of 2 gives a dash of 7.2 and a gap of 3.6. The round
      // caps add 1 at either end, so the visible dash is 9.2 and the gap 1.6.
      pen->setDashPattern({3.6, 1.8});
      break;
    // An unlisted style keeps whatever line style the pen came with, but still gets the round ends
    // and the width.
    default:
      break;
  }
  // Setting the width after the dash pattern is fine, as the pattern is stored relative to the
  // width. A width of 0 makes Qt draw a cosmetic pen, one pixel wide at any scale.
  pen->setWidth(m_width);
}

QPenPtr DuzS52SymbologyLS::GetPen(double /*scaleFactor*/, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr /*feature*/) {
  // The style is applied once, when the pen is fetched. Changing m_style or m_width afterwards has
  // no effect on the cached pen until it is cleared.
  if (m_pen.isNull() && !renderAssets.isNull()) {
    m_pen = renderAssets->GetEncPen(m_colourIndex);
    SetPenStyle(m_pen);
  }
  return m_pen;
}

void DuzS52SymbologyLS::PreRender(Int32 /*featureId*/, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                  DuzGeometryPtr /*geometry*/, DuzBaseVectorTilePtr /*vectorTile*/,
                                  double encScaleFactor) {
  GetPen(encScaleFactor, renderAssets, feature);
}

void DuzS52SymbologyLS::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                               DuzFeaturePtr feature, DuzGeometryPtr geometry,
                               DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const {
  // There is no area test here, unlike the fills: the line style goes to whatever kind of geometry
  // is given.
  if (geometry.isNull()) return;
  const auto encAssets = DuzEncRenderAssetsPtr::create(renderAssets, m_pen);
  // The symbol scale is applied at drawing time because the cached pen does not contain it. With a
  // symbol scale of 1.5 and a scaleFactor of 2 the geometry receives 768.
  geometry->Render(painter, SymbolScaleFactor(renderAssets) * 256.0 * scaleFactor, encAssets, feature,
                   tileRenderAssets, context);
}

void DuzS52SymbologyLS::ClearPrerenderedAssets() { m_pen.reset(); }

// ---- LC: complex line -------------------------------------------------------------------

DuzS52SymbologyLC::DuzS52SymbologyLC() = default;

DuzS52SymbologyLC::DuzS52SymbologyLC(QString instruction, DuzRenderAssetsPtr renderAssets)
    : m_instruction(std::move(instruction)) {
  // Missing assets are reported before the parameter count is looked at, since the dictionary is
  // taken from the presentation first.
  DuzPresentation& presentation = PresentationOf(renderAssets, kRenderAssetsMissing);
  m_svgDictionary = presentation.m_svgDictionary;
  const QStringList parameters = parse(m_instruction);
  if (parameters.size() != 1) throw DuzException(QStringLiteral("Invalid LC instruction") + m_instruction);
  // A line the presentation does not know keeps "none" and draws nothing.
  m_svgLineIndex = static_cast<UInt16>(presentation.GetSvgVectorLine(parameters.at(0)));
}

DuzS52SymbologyLC::DuzS52SymbologyLC(DuzRenderAssetsPtr renderAssets, QString linePattern) {
  DuzPresentation& presentation = PresentationOf(renderAssets, kRenderAssetsMissing);
  m_svgDictionary = presentation.m_svgDictionary;
  m_svgLineIndex = static_cast<UInt16>(presentation.GetSvgVectorLine(linePattern));
  // Stricter than the constructor from a text: a caller that names the line directly gets an
  // exception for an unknown name, not an object that draws nothing.
  if (m_svgLineIndex == kNoLine) throw DuzException(QStringLiteral("Invalid line pattern name") + linePattern);
}

DuzS52SymbologyLC::~DuzS52SymbologyLC() = default;

DuzS52SymbologyType DuzS52SymbologyLC::Type() const { return DuzS52SymbologyType_LC; }

void DuzS52SymbologyLC::SetPenStyle(QPenPtr pen) const {
  if (pen.isNull()) return;
  RoundEnds(*pen);
}

void DuzS52SymbologyLC::PreRender(Int32 /*featureId*/, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr /*feature*/,
                                  DuzGeometryPtr /*geometry*/, DuzBaseVectorTilePtr /*vectorTile*/,
                                  double encScaleFactor) {
  // An unknown line is skipped before its index reaches the presentation. An image already present
  // is kept even if encScaleFactor has changed since.
  if (m_svgLineIndex == kNoLine || !m_image.isNull()) return;
  // The right half of the symbol's view box, half a unit higher and half a
  // unit taller, so that strokes on its edges are not cut.
  m_image = RenderPresentationSvg(renderAssets, m_svgLineIndex, encScaleFactor * SymbolScaleFactor(renderAssets),
                                  QRectF(0.5, 0, 0.5, 1.0), QRectF(0, -0.5, 0, 1.0));
}

void DuzS52SymbologyLC::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                               DuzFeaturePtr feature, DuzGeometryPtr geometry,
                               DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const {
  // The image is the line's content, so an unknown line, a failed rendering or a missing PreRender
  // all end here without drawing.
  if (m_image.isNull() || geometry.isNull()) return;
  QPenPtr pen;
  // The pen comes from the feature's own line definition and is looked up at every drawing for the
  // current scale. A negative index means there is none, and the geometry then gets a null pen
  // beside the image.
  if (!feature.isNull() && !renderAssets.isNull() && feature->lineDefinitionIndex() >= 0) {
    pen = renderAssets->GetPen(feature->lineDefinitionIndex(), static_cast<float>(scaleFactor));
  }
  const auto encAssets = DuzEncRenderAssetsPtr::create(renderAssets, pen, QBrushPtr(), m_image, DuzQImagePtr());
  // The symbol scale is left out here because PreRender already rendered it into the image; the
  // simple line has to multiply it in.
  geometry->Render(painter, scaleFactor * 256, encAssets, feature, tileRenderAssets, context);
}

void DuzS52SymbologyLC::ClearPrerenderedAssets() { m_image.reset(); }

// ---- SY: point symbol -------------------------------------------------------------------

DuzS52SymbologySY::DuzS52SymbologySY() = default;

DuzS52SymbologySY::DuzS52SymbologySY(QString instruction, DuzRenderAssetsPtr renderAssets)
    : m_instruction(std::move(instruction)) {
  const QStringList parameters = parse(m_instruction);
  DuzPresentation& presentation = PresentationOf(renderAssets, kRenderAssetsMissing);
  m_symbolIndex = static_cast<Int16>(presentation.GetSvgVectorSymbol(parameters.at(0)));
  if (m_symbolIndex < 0) {
    throw DuzException(QStringLiteral("Invalid symbol/unable to find symbol. %1").arg(parameters.at(0)));
  }
  // The match is exact and case sensitive. Any other second parameter, or a third one, leaves the
  // symbol unrotated by the attribute and raises no error.
  m_useOrientation = parameters.size() == 2 && parameters.at(1) == QLatin1String("ORIENT");
}

DuzS52SymbologySY::~DuzS52SymbologySY() = default;

DuzS52SymbologyType DuzS52SymbologySY::Type() const { return DuzS52SymbologyType_SY; }

// Places the symbol at the geometry's anchors by adding one render item to the tile. Nothing is
// remembered in the object, so every call that passes the checks hands over another item.
void DuzS52SymbologySY::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                  DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                                  double /*encScaleFactor*/) {
  if (renderAssets.isNull() || renderAssets->m_presentation.isNull() ||
      renderAssets->m_presentation->m_svgDictionary.isNull() || m_symbolIndex < 0) {
    return;
  }
  if (feature.isNull() || geometry.isNull() || vectorTile.isNull()) return;
  const DuzRenderPositionVectorPtr anchors = geometry->GetRenderPositions();
  if (anchors.isNull() || anchors->empty()) return;

  // Area symbols go to every other tile, by the parity of x + y; the area
  // texts take the tiles between.
  if (geometry->isArea()) {
    const DuzTileId tileId = vectorTile->TileId();
    // A tile with x 3 and y 4 sums to 7, which is odd, and takes the symbol; x 2 and y 4 sum to 6
    // and the method returns.
    if (((tileId.GetX(true) + tileId.GetY()) & 1) == 0) return;
  }

  DuzRenderItem item(featureId, feature->definition()->zorder(), feature->definition()->featureType());
  item.m_duzFile = vectorTile->file();
  switch (feature->EncObjl()) {
    case DuzEncObjl_TOPMAR:
    case DuzEncObjl_DAYMAR:
      item.m_renderOrder = 1;
      break;
    case DuzEncObjl_LIGHTS:
      item.m_renderOrder = 2;
      break;
    default:
      item.m_renderOrder = 0;
      break;
  }
  item.m_svgSymbolIndex = m_symbolIndex;

  // A feature without ORIENT (or with no value in it) keeps the angles its
  // geometry gave, as a NaN angle does.
  bool setAngles = false;
  float angle = 0.0f;
  if (m_useOrientation) {
    const DuzAttributePtr orient = feature->encAttribute(DuzEncAttributeAcronym_ORIENT);
    if (!orient.isNull()) {
      angle = orient->toFloat();
      setAngles = !std::isnan(angle);
    }
  }
  // Tested last so that it overrides an ORIENT value, and it also applies to symbols that did not
  // ask for orientation. Setting the flag matters: an angle of 0 alone would leave the geometry's
  // angles in place.
  if (DuzS52SymbologyAssets::instance()->forceChartUp(feature)) {
    angle = 0.0f;
    setAngles = true;
  }

  // The item's own copy: the geometry's anchors serve its other
  // instructions too and keep their angles.
  const auto positions = DuzRenderPositionVectorPtr::create(*anchors);
  if (setAngles) {
    // The factor is 1/180, so this converts degrees to radians and reverses the sign: 90 degrees
    // gives -0.5 times pi, about -1.571. All anchors receive the same angle.
    const float radians = -(angle * 0.0055555557f) * static_cast<float>(M_PI);
    for (DuzRenderPosition& position : *positions) position.m_angleRad = radians;
  }
  item.m_positions = positions;
  // The tile is given a copy of the item, so the positions, symbol index and render order have to
  // be set before this call.
  vectorTile->AddEncRenderItem(DuzRenderItem(item), feature);
}

// Empty because PreRender has already put the symbol on the tile as a render item; drawing here as
// well would show it twice.
void DuzS52SymbologySY::Render(QPainter& /*painter*/, double /*scaleFactor*/, DuzRenderAssetsPtr /*renderAssets*/,
                               DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                               DuzTileRenderAssetsPtr /*tileRenderAssets*/, DuzContextPtr /*context*/) const {}

void DuzS52SymbologySY::ClearPrerenderedAssets() { m_image.reset(); }

}  // namespace DuzLib

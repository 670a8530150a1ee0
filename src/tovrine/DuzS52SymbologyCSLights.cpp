// The light procedure LIGHTS05 with its flare symbols, sector images and
// light description, and the class Lights05 that a LIGHTS point makes for
// itself. The description's text is built by the LITDSN01 module
// (litdsn01.h).
#include "tovrine/DuzS52SymbologyCS.h"

#include "tovrine/DuzFeature.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzS52SymbologyText.h"
#include "tovrine/DuzViewOptions.h"
#include "tovrine/litdsn01.h"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace DuzLib {

namespace {

// S-57 colour codes.
constexpr unsigned char kWhite = 1;
constexpr unsigned char kRed = 3;
constexpr unsigned char kGreen = 4;
constexpr unsigned char kYellow = 6;
constexpr unsigned char kOrange = 11;

// Sector radius and leg length in pixels, ordinary and extended.
constexpr int kRadius = 65;
constexpr int kLegLength = 130;
constexpr int kExtendedRadius = 75;
constexpr int kExtendedLegLength = 150;

// The orientation text of a directional light: three digits, a blank, "deg".
const char* const kOrientationText = "TE('%03.0lf deg', 'ORIENT', 3, 3, 3, '15110', 3, 1, CHBLK, 23)";
// The parameters of the description text after the text itself.
const char* const kDescriptionTail = ", 3, 2, 3, '15110', 2, 0, CHBLK, 23)";

bool Includes(const DuzAttributePtr& attribute, unsigned char code) {
  return !attribute.isNull() && attribute->includes(code);
}

// The view options in force; their defaults when the assets carry none.
DuzViewOptionsPtr Options(const DuzRenderAssetsPtr& renderAssets) {
  static const DuzViewOptionsPtr defaults = DuzViewOptionsPtr::create();
  const DuzViewOptionsPtr options = renderAssets ? renderAssets->viewOptions() : DuzViewOptionsPtr();
  return options ? options : defaults;
}

// The value of a list attribute (CATLIT, STATUS) as an integer: its first
// entry when the chart stores the list packed, else the plain value.
int FirstValue(const DuzAttributePtr& attribute) {
  const QVariant value = attribute->value();
  if (value.typeId() == QMetaType::QVariantList) {
    const QVariantList list = value.toList();
    return list.isEmpty() ? 0 : list.first().toInt();
  }
  return attribute->toInt();
}

// A list attribute as decimal values separated by commas: a packed list's
// entries (0 fills the unused ones and is left out), else the attribute's
// own text. Empty when absent.
QByteArray ListText(const DuzAttributePtr& attribute) {
  if (attribute.isNull()) return {};
  const QVariant value = attribute->value();
  if (value.typeId() != QMetaType::QVariantList) return attribute->toString().toLocal8Bit();
  QByteArray text;
  for (const QVariant& entry : value.toList()) {
    if (entry.toInt() == 0) continue;
    if (!text.isEmpty()) text += ',';
    text += QByteArray::number(entry.toInt());
  }
  return text;
}

// An angle attribute as whole degrees, truncated; values that are not
// finite count as 0 and others are held within a million degrees (their
// sixteenths must fit an int).
int WholeDegrees(const DuzAttributePtr& attribute) {
  const double degrees = attribute->toDouble();
  if (!std::isfinite(degrees)) return 0;
  return static_cast<int>(std::clamp(degrees, -1.0e6, 1.0e6));
}

float FloatOf(const DuzAttributePtr& attribute) { return attribute.isNull() ? 0.0f : attribute->toFloat(); }

// The arc colour of a sector, from the light's colours; first match wins.
QColor ArcColour(const DuzAttributePtr& colour) {
  if (Includes(colour, kWhite) && Includes(colour, kRed)) return QColor(255, 0, 0);
  if (Includes(colour, kRed)) return QColor(255, 0, 0);
  if (Includes(colour, kWhite) && Includes(colour, kGreen)) return QColor(0, 255, 0);
  if (Includes(colour, kGreen)) return QColor(0, 255, 0);
  if (Includes(colour, kOrange)) return QColor(255, 127, 0);
  if (Includes(colour, kYellow)) return QColor(255, 255, 0);
  if (Includes(colour, kWhite)) return QColor(255, 255, 255);
  return QColor(198, 77, 187);
}

}  // namespace

// ---- LIGHTS05 ----

void DuzS52SymbologyCS::processLights05(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                                        DuzPointFlags& orientationFlag) {
  if (feature.isNull()) return;
  const DuzViewOptionsPtr options = Options(renderAssets);
  const double symbolScale = options->symbolScaleFactor();
  const DuzAttributePtr catlit = feature->encAttribute(DuzEncAttributeAcronym_CATLIT);
  const DuzAttributePtr colour = feature->encAttribute(DuzEncAttributeAcronym_COLOUR);
  const int category = catlit.isNull() ? 0 : FirstValue(catlit);

  // Floodlights, spotlights and strip lights: their own symbol and nothing else.
  if (!catlit.isNull() && (category == 8 || category == 11)) {
    m_image = renderSymbolSvg(QStringLiteral("LIGHTS82"), renderAssets, symbolScale);
    return;
  }
  if (!catlit.isNull() && category == 9) {
    m_image = renderSymbolSvg(QStringLiteral("LIGHTS81"), renderAssets, symbolScale);
    return;
  }

  const DuzAttributePtr sectr1 = feature->encAttribute(DuzEncAttributeAcronym_SECTR1);
  const DuzAttributePtr sectr2 = feature->encAttribute(DuzEncAttributeAcronym_SECTR2);
  if (!sectr1.isNull() && !sectr2.isNull()) {
    const int s1 = WholeDegrees(sectr1);
    int s2 = WholeDegrees(sectr2);
    if (s1 == s2) {
      // Equal limits: an all-round light.
      m_image = renderSymbolSvg(getLightSymbol(colour), renderAssets, symbolScale);
      m_rotation = 135.0;
      if (options->lightSectorTextEnabled()) m_renderLightSectorText = true;
      orientationFlag = DuzPointFlags_ORIENTATION_NORTH_UP;
      return;
    }
    if (s2 < s1) s2 += 360;

    const DuzAttributePtr extendedArc = feature->encAttribute(DuzEncAttributeAcronym_kexarc);
    const DuzAttributePtr litvis = feature->encAttribute(DuzEncAttributeAcronym_LITVIS);
    const int visibility = litvis.isNull() ? 0 : FirstValue(litvis);
    const bool faint = !litvis.isNull() && (visibility == 3 || visibility == 7 || visibility == 8);
    // A faint or obscured sector takes the extended radius only from a
    // non-zero flag; any other sector from the flag's presence.
    const bool extended = faint ? !extendedArc.isNull() && extendedArc->toInt() != 0 : !extendedArc.isNull();
    const int radius = extended ? kExtendedRadius : kRadius;
    const int legLength = extended ? kExtendedLegLength : kLegLength;

    if (options->lightSectorsVisible()) {
      if (faint) {
        m_image = DuzS52SymbologyLights05::drawLightSector(s1, s2, radius, legLength, QColor(0, 0, 0), false);
        m_lightsector = true;
      } else {
        m_image = DuzS52SymbologyLights05::drawLightSector(s1, s2, radius, legLength, ArcColour(colour), true);
        m_lightsector = true;
        if (options->lightSectorTextEnabled()) m_renderLightSectorText = true;
      }
    }
    orientationFlag = DuzPointFlags_ORIENTATION_NORTH_UP;
    return;
  }

  // No sector: the flare, at 45 degrees for a white or orange light that
  // shares its position with others, else at 135.
  const bool at45 = hasNoSectorLights(feature) && (Includes(colour, kWhite) || Includes(colour, kOrange));
  m_image = renderSymbolSvg(getLightSymbol(colour), renderAssets, symbolScale);
  if (!catlit.isNull() && (category == 1 || category == 16)) {
    // A directional light points along ORIENT and shows it as a text.
    const DuzAttributePtr orient = feature->encAttribute(DuzEncAttributeAcronym_ORIENT);
    if (!orient.isNull()) {
      m_rotation = orient->toDouble();
      DuzS52SymbologyTE orientation(QString::fromLatin1(kOrientationText), renderAssets);
      orientation.PreRender(featureId, renderAssets, feature, geometry, vectorTile, 1.0);
    }
  } else {
    m_rotation = at45 ? 45.0 : 135.0;
  }
  if (options->lightSectorTextEnabled()) m_renderLightSectorText = true;
  if (m_rotation != 0.0) orientationFlag = DuzPointFlags_ORIENTATION_CONDITIONAL;
}

QString DuzS52SymbologyCS::getLightSymbol(DuzAttributePtr colour) {
  if (Includes(colour, kWhite) && Includes(colour, kRed)) return QStringLiteral("LIGHTS_WHITE_RED");
  if (Includes(colour, kRed)) return QStringLiteral("LIGHTS_RED");
  if (Includes(colour, kWhite) && Includes(colour, kGreen)) return QStringLiteral("LIGHTS_WHITE_GREEN");
  if (Includes(colour, kGreen)) return QStringLiteral("LIGHTS_GREEN");
  if (Includes(colour, kOrange)) return QStringLiteral("LIGHTS_ORANGE");
  if (Includes(colour, kYellow)) return QStringLiteral("LIGHTS_YELLOW");
  if (Includes(colour, kWhite)) return QStringLiteral("LIGHTS_WHITE");
  return QStringLiteral("LIGHTS_GENERAL");
}

bool DuzS52SymbologyCS::hasNoSectorLights(DuzFeaturePtr feature) {
  if (feature.isNull()) return false;
  const DuzAttributePtr noSector = feature->encAttribute(DuzEncAttributeAcronym_knosec);
  return !noSector.isNull() && noSector->toInt() != 0;
}

// ---- Lights05 ----

DuzS52SymbologyLights05::~DuzS52SymbologyLights05() = default;

void DuzS52SymbologyLights05::Render(QPainter& /*painter*/, double /*scaleFactor*/,
                                     DuzRenderAssetsPtr /*renderAssets*/, DuzFeaturePtr /*feature*/,
                                     DuzGeometryPtr /*geometry*/, DuzTileRenderAssetsPtr /*tileRenderAssets*/,
                                     DuzContextPtr /*context*/) const {
  // Everything was placed as render items at pre-render.
}

void DuzS52SymbologyLights05::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                                        double /*encScaleFactor*/) {
  DuzPointFlags orientationFlag = DuzPointFlags_ORIENTATION_SCREEN_UP;
  if (!m_processed) {
    processLights05(featureId, renderAssets, feature, geometry, vectorTile, orientationFlag);
    m_processed = true;
    m_name = QStringLiteral("Lights05");
  }
  addImage(featureId, feature, geometry, vectorTile, orientationFlag);

  if (!Options(renderAssets)->lightSectorTextEnabled() || !m_renderLightSectorText) return;
  const QString description = getLightSectorText(feature);
  // A comma of the signal group would split the instruction's parameters:
  // the instruction is parsed without it and then shows the text whole.
  QString parsed = description;
  parsed.replace(QLatin1Char(','), QLatin1Char(' '));
  DuzS52SymbologyTX text(QStringLiteral("TX(") + parsed + QString::fromLatin1(kDescriptionTail), renderAssets);
  text.m_text = description;
  text.PreRender(featureId, renderAssets, feature, geometry, vectorTile, 1.0);
}

DuzQImagePtr DuzS52SymbologyLights05::drawLightSector(int sectr1, int sectr2, int radius, int leglineLength,
                                                      QColor arcColor, bool fullSector) {
  const int side = 2 * std::max(radius, leglineLength);
  if (side <= 0) return {};
  auto image = DuzQImagePtr::create(side, side, QImage::Format_ARGB32);
  image->fill(Qt::transparent);
  const QPointF centre(side / 2.0, side / 2.0);

  // Qt counts angles counter-clockwise from 3 o'clock in sixteenths of a
  // degree; the limits are bearings clockwise from north seen from seaward,
  // so the arc, seen from the light, lies at the bearing plus 180 degrees.
  const QRectF circle(centre.x() - radius, centre.y() - radius, 2.0 * radius, 2.0 * radius);
  const int start = (-sectr2 - 90) * 16;
  const int span = (sectr2 - sectr1) * 16;

  QPainter painter(image.data());
  painter.setRenderHint(QPainter::Antialiasing);
  if (fullSector) {
    painter.setPen(QPen(QBrush(Qt::black), 8.0, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    painter.drawArc(circle, start, span);
    painter.setPen(QPen(QBrush(arcColor), 4.0, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    painter.drawArc(circle, start, span);
  } else {
    painter.setPen(QPen(QBrush(Qt::black), 2.0, Qt::DashLine, Qt::FlatCap, Qt::BevelJoin));
    painter.drawArc(circle, start, span);
  }

  painter.setPen(QPen(QBrush(Qt::black), 2.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
  for (const int limit : {sectr1, sectr2}) {
    QLineF leg(centre, centre + QPointF(leglineLength, 0.0));
    leg.setAngle(-limit - 90.0);
    painter.drawLine(leg);
  }
  return image;
}

QString DuzS52SymbologyLights05::getLightSectorText(DuzFeaturePtr feature) {
  if (feature.isNull()) return {};
  const auto attribute = [&](DuzEncAttributeAcronym code) { return feature->encAttribute(code); };
  const QByteArray catlit = ListText(attribute(DuzEncAttributeAcronym_CATLIT));
  const DuzAttributePtr litchrAttribute = attribute(DuzEncAttributeAcronym_LITCHR);
  const int litchr = litchrAttribute.isNull() ? 0 : FirstValue(litchrAttribute);
  const DuzAttributePtr siggrpAttribute = attribute(DuzEncAttributeAcronym_SIGGRP);
  const QByteArray siggrp = siggrpAttribute.isNull() ? QByteArray() : siggrpAttribute->toString().toLocal8Bit();
  std::vector<unsigned char> colours;
  if (const DuzAttributePtr colour = attribute(DuzEncAttributeAcronym_COLOUR)) colour->toBytes(colours);
  const float sigper = FloatOf(attribute(DuzEncAttributeAcronym_SIGPER));
  const float height = FloatOf(attribute(DuzEncAttributeAcronym_HEIGHT));
  const float valnmr = FloatOf(attribute(DuzEncAttributeAcronym_VALNMR));
  const QByteArray status = ListText(attribute(DuzEncAttributeAcronym_STATUS));

  char description[LITDSN01_TEXT_SIZE] = {};
  const int colourCount = static_cast<int>(std::min<size_t>(colours.size(), INT_MAX));
  litdsn01_ex(catlit.constData(), &litchr, siggrp.constData(), colours.data(), colourCount, &sigper, &height,
              &valnmr, status.constData(), description);
  return QString::fromLocal8Bit(description);
}

}  // namespace DuzLib

// The S-52 text instructions TX and TE: their parameters, the label text of
// a feature and the text render item they add to the tile.
#include "tovrine/DuzS52SymbologyText.h"

#include "tovrine/DuzBaseVectorTile.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzS52SymbologyAssets.h"
#include "tovrine/DuzS52TextFormat.h"
#include "tovrine/DuzTextUtils.h"

#include <QFont>
#include <QPointF>
#include <QStringList>

#include <cmath>

namespace DuzLib {

namespace {

// Metres per typographic point: dots per metre to dots per point.
constexpr double kMetresPerPoint = 0.00035277758727788065;
constexpr float kHalfPi = static_cast<float>(M_PI / 2.0);

// An unsigned decimal parameter in one byte (its low eight bits); 0 when it
// is not a number.
byte ByteParameter(const QString& parameter) {
  bool ok = false;
  const uint value = parameter.toUInt(&ok);
  return ok ? static_cast<byte>(value) : byte{0};
}

// An offset parameter in units of the text size, kept in a signed byte.
sbyte OffsetParameter(const QString& parameter, byte size) {
  const Int64 value = static_cast<Int64>(parameter.toInt()) * size;
  return static_cast<sbyte>(static_cast<byte>(value & 0xFF));
}

bool HasRenderPositions(const DuzGeometryPtr& geometry) {
  return !geometry.isNull() && geometry->GetRenderPositionCount(false) > 0;
}

// Whether the chart gives a feature a label position: its engine attributes
// k_xpos and k_ypos.
bool HasChartLabelPosition(const DuzFeaturePtr& feature) {
  return !feature.isNull() && feature->encAttribute(DuzEncAttributeAcronym_k_xpos) &&
         feature->encAttribute(DuzEncAttributeAcronym_k_ypos);
}

// The label position a chart gives a feature (root x and y as fractions of
// 2^32) as a fraction of the tile; false when the feature gives none.
bool ChartLabelPosition(const DuzFeaturePtr& feature, const DuzTileId& tileId, QPointF& at) {
  if (feature.isNull()) return false;
  const DuzAttributePtr xpos = feature->encAttribute(DuzEncAttributeAcronym_k_xpos);
  const DuzAttributePtr ypos = feature->encAttribute(DuzEncAttributeAcronym_k_ypos);
  if (!xpos || !ypos) return false;
  constexpr double kRootUnit = 1.0 / 4294967296.0;  // 2^-32
  const QPointF root(static_cast<UInt32>(xpos->toInt64()) * kRootUnit,
                     static_cast<UInt32>(ypos->toInt64()) * kRootUnit);
  at = tileId.ToTile(root) / 256.0;
  return true;
}

// An area the chart gives a label position: its text goes there alone. Each
// tile holds only its own cut of the area, whose middle would name the area
// once in every tile it crosses, and a small cut none at all.
bool PlacedByTheChart(const DuzFeaturePtr& feature, const DuzGeometryPtr& geometry) {
  return !geometry.isNull() && geometry->isArea() && HasChartLabelPosition(feature);
}

QString TextInstructionError(const char* what, const QString& instruction, bool withText) {
  return withText ? QString::fromLatin1(what) + instruction : QString::fromLatin1(what);
}

}  // namespace

// ---- TX ----

DuzS52SymbologyTX::DuzS52SymbologyTX() = default;

DuzS52SymbologyTX::DuzS52SymbologyTX(DuzEncAttributeAcronym acronym) : m_acronym(acronym) {}

namespace {

// TX(string,hjust,vjust,space,'chars',xoffs,yoffs,colour,display): exactly nine parameters.
void ParseTX(DuzS52SymbologyTX& tx, const QString& instruction, const DuzRenderAssetsPtr& renderAssets,
             bool errorWithText) {
  tx.m_instruction = instruction;
  const QStringList parameters = tx.parse(instruction);
  if (parameters.size() != 9) {
    throw DuzException(TextInstructionError("Invalid TX instruction", instruction, errorWithText));
  }
  tx.m_text = parameters[0];
  tx.init(parameters, renderAssets, 1);
}

}  // namespace

DuzS52SymbologyTX::DuzS52SymbologyTX(QString instruction, DuzRenderAssetsPtr renderAssets) {
  ParseTX(*this, instruction, renderAssets, true);
}

DuzS52SymbologyTX::DuzS52SymbologyTX(QString instruction, DuzRenderAssetsPtr renderAssets,
                                     DuzEncAttributeAcronym acronym)
    : m_acronym(acronym) {
  ParseTX(*this, instruction, renderAssets, false);
}

DuzS52SymbologyTX::~DuzS52SymbologyTX() = default;

DuzS52SymbologyType DuzS52SymbologyTX::Type() const { return DuzS52SymbologyType_TX; }

void DuzS52SymbologyTX::Render(QPainter& /*painter*/, double /*scaleFactor*/, DuzRenderAssetsPtr /*renderAssets*/,
                               DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                               DuzTileRenderAssetsPtr /*tileRenderAssets*/, DuzContextPtr /*context*/) const {
  // Texts are render items, drawn by the frame after the tiles.
}

void DuzS52SymbologyTX::ClearPrerenderedAssets() {
  // Nothing cached: the font and pens are shared and stay.
}

void DuzS52SymbologyTX::init(QStringList parsed, DuzRenderAssetsPtr renderAssets, int index) {
  // The constructors count the parameters; a direct caller with too few gets the count error.
  if (index < 0 || parsed.size() < index + 8) throw DuzException(QStringLiteral("Invalid TX instruction"));
  m_horizontalJustification = ByteParameter(parsed[index]);
  m_verticalJustification = ByteParameter(parsed[index + 1]);
  m_characterSpacing = ByteParameter(parsed[index + 2]);
  m_characterSpecification = TextCharacterSpecification(parsed[index + 3]);
  m_xoffset = OffsetParameter(parsed[index + 4], m_characterSpecification.m_size);
  m_yoffset = OffsetParameter(parsed[index + 5], m_characterSpecification.m_size);

  const DuzPresentationPtr presentation = renderAssets ? renderAssets->presentation() : DuzPresentationPtr();
  const int colour = presentation ? presentation->m_encColourNameIndex.value(parsed[index + 6], 0) : 0;
  m_colourIndex = static_cast<Int16>(colour);
  if (m_colourIndex < 0) throw DuzException(QStringLiteral("Invalid colour index."));
  m_textGrouping = static_cast<sbyte>(static_cast<byte>(parsed[index + 7].toInt() & 0xFF));

  m_foregroundPen = ENC_FOREGROUND_PEN;
  m_outlinePen = ENC_OUTLINE_PEN;
  // Without render assets there is no resolution to size the shared font
  // at: the font stays unset rather than fixing the shared one at size 0.
  if (renderAssets.isNull()) return;
  m_font = ENC_FONT(static_cast<float>(renderAssets->getDpiImage().dotsPerMeterX() * kMetresPerPoint));

  // The chart's default text style, when it names one, replaces them.
  if (presentation && presentation->m_vectorOptions) {
    const Int32 textIndex = presentation->m_vectorOptions->m_vectorOptions.DefaultTextIndex;
    if (textIndex > 0) {
      m_font = renderAssets->GetFont(textIndex);
      m_foregroundPen = renderAssets->GetTextPen(textIndex);
      m_outlinePen = renderAssets->GetTextOutlinePen(textIndex);
    }
  }
}

QString DuzS52SymbologyTX::GetText(const QString& textFormat, DuzRenderAssetsPtr renderAssets,
                                   DuzFeaturePtr feature) {
  if (feature.isNull()) return {};
  const DuzViewOptionsPtr viewOptions = renderAssets ? renderAssets->viewOptions() : DuzViewOptionsPtr();
  // Without attached options the options' defaults hold.
  static const DuzViewOptions defaults;
  const DuzViewOptions& options = viewOptions ? *viewOptions : defaults;
  const bool navaidLabels = options.navaidLabelsVisible();

  if (feature->isEncObjlNavAid() && !navaidLabels) return {};
  if (const DuzAttributePtr label = feature->encAttribute(DuzEncAttributeAcronym_ktedsc)) {
    return navaidLabels ? label->toString() : QString();
  }
  if (m_acronym == DuzEncAttributeAcronym_UNKNOWN) m_acronym = TextToAttribute::toDuzEncAttributeAcronym(m_text);

  if (m_acronym == DuzEncAttributeAcronym_NATSUR) {
    const DuzAttributePtr natsur = feature->encAttribute(DuzEncAttributeAcronym_NATSUR);
    if (natsur.isNull() || !options.natureOfSeabedEnabled()) return {};
    if (natsur->valueType() != DuzAttributeFlag_String) {
      return toNatureOfSeabedAbbreviated(static_cast<byte>(natsur->toInt() & 0xFF));
    }
    QString result;
    for (const QString& part : natsur->toString().split(QLatin1Char(','), Qt::KeepEmptyParts)) {
      bool ok = false;
      const int code = part.toInt(&ok);
      if (!ok) continue;
      if (!result.isEmpty()) result += QLatin1Char(',');
      result += toNatureOfSeabedAbbreviated(static_cast<byte>(code & 0xFF));
    }
    return result;
  }
  if (m_acronym == DuzEncAttributeAcronym_UNKNOWN) return m_text;

  const DuzAttributePtr attribute = feature->encAttribute(m_acronym);
  if (attribute.isNull() || !navaidLabels) return {};
  const QString value = attribute->toString();
  if (textFormat.isEmpty()) return value;
  // The format comes from the chart: only a checked format meets the value.
  const DuzS52TextFormat format(textFormat);
  switch (attribute->valueType()) {
    case DuzAttributeFlag_String:
      return format.Format(value);
    case DuzAttributeFlag_Integer:
    case DuzAttributeFlag_Int64:
      return format.Format(static_cast<Int64>(attribute->toInt()));
    case DuzAttributeFlag_Single:
    case DuzAttributeFlag_Double: {
      const double d = attribute->toDouble();
      if (std::isnan(d)) return {};
      return format.Format(d);
    }
    default:
      return value;
  }
}

void DuzS52SymbologyTX::CreateRenderItem(Int32 featureId, const QString& textFormat, DuzRenderAssetsPtr renderAssets,
                                         DuzFeaturePtr feature, DuzGeometryPtr geometry,
                                         DuzBaseVectorTilePtr vectorTile, double /*encScaleFactor*/) {
  if (vectorTile.isNull()) return;
  const QString text = GetText(textFormat, renderAssets, feature);
  if (text.isEmpty()) return;

  DuzRenderPositionVector positions;
  const bool byTheChart = PlacedByTheChart(feature, geometry);
  const bool hasPositions = !byTheChart && HasRenderPositions(geometry);
  QPointF tile;
  if (byTheChart) {
    // The one tile that holds the area's label position places it: the
    // tile's west and north edges belong to it, its east and south edges to
    // the next tiles.
    ChartLabelPosition(feature, vectorTile->TileId(), tile);
    if (tile.x() >= 0.0 && tile.x() < 1.0 && tile.y() >= 0.0 && tile.y() < 1.0) {
      positions.push_back(DuzRenderPosition{DuzTilePointF{tile.x(), tile.y()}, 0.0f});
    }
  } else if (feature->EncObjl() == DuzEncObjl_BRIDGE && !hasPositions &&
             ChartLabelPosition(feature, vectorTile->TileId(), tile)) {
    // A bridge the tile holds no anchor of: its label goes at the position
    // the chart gives it, when that lies inside this tile.
    if (tile.x() > 0.0 && tile.x() < 1.0 && tile.y() > 0.0 && tile.y() < 1.0) {
      positions.push_back(DuzRenderPosition{DuzTilePointF{tile.x(), tile.y()}, 0.0f});
    }
  }

  const auto textInfo = RenderTextInfoPtr::create(
      text, toDuzTextJustification(m_horizontalJustification),
      toDuzTextVerticalJustification(m_verticalJustification), static_cast<Int16>(m_characterSpecification.m_size),
      m_characterSpacing, static_cast<Int16>(m_xoffset), static_cast<Int16>(m_yoffset), m_font, m_foregroundPen,
      m_outlinePen);
  DuzRenderItem item(featureId, feature->zOrder(), DuzFeatureTypes_ENC, vectorTile->file().toStrongRef(), textInfo,
                     static_cast<byte>(m_textGrouping));

  const bool chartUp = DuzS52SymbologyAssets::instance()->forceChartUp(feature);
  if (hasPositions) {
    if (const DuzRenderPositionVectorPtr own = geometry->GetRenderPositions()) {
      for (DuzRenderPosition position : *own) {
        if (chartUp) position.m_angleRad = 0.0f;
        positions.push_back(position);
      }
    }
  }
  if (positions.empty()) return;

  if (feature->encAttribute(DuzEncAttributeAcronym_ORIENT)) {
    // Texts along an oriented object are turned a quarter towards upright.
    for (DuzRenderPosition& position : positions) {
      if (position.m_angleRad < -kHalfPi) {
        position.m_angleRad += kHalfPi;
      } else if (position.m_angleRad > kHalfPi) {
        position.m_angleRad -= kHalfPi;
      }
    }
  }
  item.m_positions = DuzRenderPositionVectorPtr::create(positions);
  vectorTile->AddEncRenderItem(DuzRenderItem(item), feature);
}

void DuzS52SymbologyTX::SetupFont(DuzRenderAssetsPtr renderAssets) {
  if (m_font) return;
  m_font = QFontPtr::create(QStringLiteral("Sans-Serif"));
  m_font->setWeight(m_characterSpecification.m_style == 6 ? QFont::Bold : QFont::Normal);
  // Qt refuses a size of 0: such a style keeps the default size.
  if (m_characterSpecification.m_size > 0) m_font->setPointSize(m_characterSpecification.m_size);
  m_font->setStyle(QFont::StyleNormal);
  if (renderAssets && renderAssets->presentation()) {
    m_foregroundPen = renderAssets->GetEncPen(static_cast<UInt32>(m_colourIndex));
  }
}

QString DuzS52SymbologyTX::toNatureOfSeabedAbbreviated(byte natsur) const {
  switch (natsur) {
    case 1:
      return QStringLiteral("Mud");
    case 2:
      return QStringLiteral("Clay");
    case 3:
      return QStringLiteral("Silt");
    case 4:
      return QStringLiteral("Sand");
    case 5:
      return QStringLiteral("Stones");
    case 6:
      return QStringLiteral("Gravel");
    case 7:
      return QStringLiteral("Pebbles");
    case 8:
      return QStringLiteral("Cobbles");
    case 9:
      return QStringLiteral("Rock");
    case 11:
      return QStringLiteral("Lava");
    case 14:
      return QStringLiteral("Coral");
    case 17:
      return QStringLiteral("Shell");
    case 18:
      return QStringLiteral("Boulder");
    default:
      return {};
  }
}

DuzTextJustificationType DuzS52SymbologyTX::toDuzTextJustification(byte justification) const {
  switch (justification) {
    case 1:
      return DuzTextJustificationType_Centered;
    case 2:
      return DuzTextJustificationType_Right;
    default:
      return DuzTextJustificationType_Left;
  }
}

DuzTextVerticalJustificationType DuzS52SymbologyTX::toDuzTextVerticalJustification(byte justification) const {
  switch (justification) {
    case 1:
      return DuzTextVerticalJustificationType_Bottom;
    case 2:
      return DuzTextVerticalJustificationType_Centered;
    default:
      // 0 and 3, and every code above the table: at the top.
      return DuzTextVerticalJustificationType_Top;
  }
}

void DuzS52SymbologyTX::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                  DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile, double encScaleFactor) {
  if (vectorTile.isNull()) return;
  if (PlacedByTheChart(feature, geometry)) {
    // One tile holds the position: no tile parity.
    CreateRenderItem(featureId, QString(), renderAssets, feature, geometry, vectorTile, encScaleFactor);
    return;
  }
  if (!HasRenderPositions(geometry)) return;
  if (geometry->isArea()) {
    // Area texts go in the tiles whose x + y is even, area symbols in the others.
    const DuzTileId tileId = vectorTile->TileId();
    if ((tileId.GetX(true) + tileId.GetY()) % 2 == 1) return;
  }
  CreateRenderItem(featureId, QString(), renderAssets, feature, geometry, vectorTile, encScaleFactor);
}

// ---- TE ----

DuzS52SymbologyTE::DuzS52SymbologyTE() = default;

namespace {

// TE('format','attribute',hjust,vjust,space,'chars',xoffs,yoffs,colour,display):
// at least ten parameters. The format loses its quotes, and "bn " before a
// berth's; the attribute its quotes.
void ParseTE(DuzS52SymbologyTE& te, const QString& instruction, const DuzRenderAssetsPtr& renderAssets,
             bool errorWithText) {
  const QStringList parameters = te.parse(instruction);
  if (parameters.size() < 10) {
    throw DuzException(TextInstructionError("Invalid TE instruction", instruction, errorWithText));
  }
  te.m_format = DuzTextUtils::StringStrip(parameters[0], QStringLiteral("'"));
  if (te.m_format.startsWith(QLatin1String("bn"))) te.m_format.remove(0, 3);
  te.m_text = DuzTextUtils::StringStrip(parameters[1], QStringLiteral("'"));
  te.init(parameters, renderAssets, 2);
}

}  // namespace

DuzS52SymbologyTE::DuzS52SymbologyTE(QString instruction, DuzRenderAssetsPtr renderAssets) {
  ParseTE(*this, instruction, renderAssets, true);
}

DuzS52SymbologyTE::DuzS52SymbologyTE(QString instruction, DuzRenderAssetsPtr renderAssets,
                                     DuzEncAttributeAcronym acronym)
    : DuzS52SymbologyTX(acronym) {
  ParseTE(*this, instruction, renderAssets, false);
}

DuzS52SymbologyTE::~DuzS52SymbologyTE() = default;

DuzS52SymbologyType DuzS52SymbologyTE::Type() const { return DuzS52SymbologyType_TE; }

void DuzS52SymbologyTE::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                  DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile, double encScaleFactor) {
  if (feature.isNull()) return;
  if (!HasRenderPositions(geometry) && feature->EncObjl() != DuzEncObjl_BRIDGE &&
      !PlacedByTheChart(feature, geometry)) {
    return;
  }
  CreateRenderItem(featureId, m_format, renderAssets, feature, geometry, vectorTile, encScaleFactor);
}

}  // namespace DuzLib

// Render items: construction, copying, the text and level queries, the text
// collision rectangle, the sort predicates, re-basing and the diagnostic
// strings. The drawing members live with the drawing code.
#include "tovrine/DuzRenderItem.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzTextUtils.h"

#include <QFontMetrics>

#include <cmath>
#include <utility>

namespace DuzLib {

// Builds the labels, images and soundings that lie over a tile, decides whether and in which order
// they show, and measures the room their text takes. Constructors fill an item either from S-52
// text or image infos or from a vector tile record, and the sounding factory builds on the record
// form. Positions are added after construction, can then be re-based, and must exist before the
// collision rectangle is asked for. Level and content tests, sorting and measuring all read the
// fields set there. The one state shared by all items is this counter; a copied or assigned item
// keeps its source's number.
unsigned int RenderItemBase::UNIQUE_ID = 0;

namespace {

// The presentation's text definition `index`, when it has one.
bool HasTextDefinition(const DuzPresentationPtr& presentation, Int32 index) {
  // The default style index of -1 ends here, so an item that was never given a style simply has no
  // definition.
  if (index < 0 || !presentation || !presentation->m_textDefinitionTable) return false;
  const DuzTextDefinitionTablePtr& table = presentation->m_textDefinitionTable;
  // The index has to pass both the declared count and the real vector size, so a table holding
  // fewer entries than it declares is not read past its end.
  return index < table->m_definitionsCount && static_cast<std::size_t>(index) < table->m_definitions.size();
}

bool IsLineLayout(byte textType) {
  return textType == DuzTextLayoutType_Line || textType == DuzTextLayoutType_Splined;
}

// Strictly less with NaN below every number and equal to another NaN: a
// total order, so a NaN from a chart cannot break a sort.
bool LessNaNFirst(double a, double b) {
  const bool aNaN = std::isnan(a);
  const bool bNaN = std::isnan(b);
  // With one NaN the answer is true only when it is a; with two it is false both ways round, which
  // the sort predicate reads as equal.
  if (aNaN || bNaN) return aNaN && !bNaN;
  return a < b;
}

bool HasPosition(const DuzRenderItem& item) { return item.m_positions && !item.m_positions->empty(); }

// Precision -1 selects Qt's default of six significant digits, so 0.123456789 prints as 0.123457.
// That suits diagnostics, not storing a value.
QString Number(double value) { return QStringLiteral("%1").arg(value, 0, 'g', -1); }

}  // namespace

// ---- RenderTextInfo ------------------------------------------------------------------

RenderTextInfo::RenderTextInfo() = default;

// Font and pens stay null here, so GetTextRectangle gives the null rectangle and the argumentless
// GetTextAnchor gives (0, 0) until m_font is set.
RenderTextInfo::RenderTextInfo(const QString& text, DuzTextDefinitionStruct definition)
    : m_orvantaFont(definition.OrvantaFont),
      m_colorIndex(definition.ColorIndex),
      m_outlineColorIndex(definition.OutlineColorIndex),
      m_outlineThickness(definition.OutlineThickness),
      m_backgroundColorIndex(definition.BackgroundColorIndex),
      m_backgroundOutlineColorIndex(definition.BackgroundOutlineColorIndex),
      m_background(definition.Background != 0),
      m_backgroundPadding(definition.BackgroundPadding),
      m_backgroundOutlineThickness(definition.BackgroundOutlineThickness),
      m_backgroundTransparency(definition.BackgroundTransparency),
      m_textType(static_cast<DuzTextLayoutType>(definition.TextType)),
      m_textJustification(static_cast<DuzTextJustificationType>(definition.TextJustification)),
      m_textVerticalJustification(DuzTextVerticalJustificationType_Bottom),
      m_displayUpperCase(definition.UpperCase != 0),
      m_horizontalOffset(definition.HorizontalOffset),
      m_verticalOffset(definition.VerticalOffset),
      m_minLevel(definition.MinLevel),
      m_maxLevel(definition.MaxLevel),
      m_pyrelFontSize(definition.PyrelFontSize),
      m_fontSpacing(definition.FontSpacing),
      m_pyrelFontStyle(static_cast<DuzTextStyle>(definition.FontStyle)),
      m_text(text.trimmed()) {}

// Fields missing from this list keep their header defaults. The negated vertical offset matters
// because GetTextAnchor's result is subtracted from the position: an offset of 3 is stored as -3,
// lowers the anchor by 3 and so moves the text 3 pixels down.
RenderTextInfo::RenderTextInfo(const QString& text, DuzTextJustificationType horizontalJustification,
                               DuzTextVerticalJustificationType verticalJustification, Int16 fontSize,
                               byte characterSpacing, Int16 horizontalOffset, Int16 verticalOffset, QFontPtr font,
                               QPenPtr fontPen, QPenPtr outlinePen)
    : m_textType(DuzTextLayoutType_Point),
      m_textJustification(horizontalJustification),
      m_textVerticalJustification(verticalJustification),
      m_horizontalOffset(static_cast<sbyte>(horizontalOffset)),
      m_verticalOffset(static_cast<sbyte>(-verticalOffset)),
      m_pyrelFontSize(fontSize),
      m_fontSpacing(static_cast<sbyte>(characterSpacing)),
      m_text(text),
      m_font(std::move(font)),
      m_fontPen(std::move(fontPen)),
      m_outlinePen(std::move(outlinePen)) {}

DuzPixelPoint RenderTextInfo::GetTextAnchor(QRect textRect, QFontMetricsPtr fontMetrics) const {
  // The header's "invalid text justification" can only arise in this call; the rest is plain
  // arithmetic.
  const int x = DuzTextUtils::JustifiedX(m_textJustification, textRect.width());
  const int ascent = fontMetrics ? fontMetrics->ascent() : 0;
  const int height = fontMetrics ? fontMetrics->height() : 0;
  // Half the ascent is rounded up by integer division. With ascent 12, height 15 and a stored
  // vertical offset of -3, y is -3 + 6 - 15 = -12, which places the text origin 12 pixels below
  // the position. Without metrics both font terms are 0 and only the stored offset remains.
  return DuzPixelPoint{x - m_horizontalOffset, m_verticalOffset + (ascent + 1) / 2 - height};
}

DuzPixelPoint RenderTextInfo::GetTextAnchor(QFontMetricsPtr fontMetrics) const {
  // Null metrics give a rectangle of width 0, so the justification then has no text width to work
  // with.
  const QRect rect = fontMetrics ? DuzTextUtils::GetTextRectangle(m_text, fontMetrics, 0) : QRect();
  return GetTextAnchor(rect, fontMetrics);
}

DuzPixelPoint RenderTextInfo::GetTextAnchor() const {
  if (!m_font) return DuzPixelPoint{0, 0};
  // These metrics are not tied to a paint device, unlike those of GetTextCollisionRectangle, which
  // measures the same font at the reference image's resolution. The two anchors can therefore
  // differ.
  return GetTextAnchor(QFontMetricsPtr::create(*m_font));
}

QRect RenderTextInfo::GetTextRectangle() const {
  if (!m_font) return QRect();
  return QFontMetrics(*m_font).boundingRect(QRect(), Qt::AlignLeft | Qt::AlignBottom, m_text);
}

DuzQImagePtr RenderTextInfo::GetImage(QFontMetricsPtr fontMetrics, QFontPtr font, QPenPtr foregroundPen,
                                      QPenPtr outlinePen) {
  // Only the text comes from this object. The caller's font, metrics and pens are used even when
  // m_font and the pens here are set.
  return DuzTextUtils::getTextImage(m_text, std::move(font), std::move(fontMetrics), std::move(foregroundPen),
                                    std::move(outlinePen));
}

// ---- RenderItemBase ------------------------------------------------------------------

RenderItemBase::RenderItemBase() : m_positions(DuzRenderPositionVectorPtr::create()) { m_uniqueId = UNIQUE_ID++; }

// The file is held weakly, so an item does not keep its chart file alive.
RenderItemBase::RenderItemBase(const VectorObjectStruct& objectStruct, const DuzFeatureDefinitionInterface& definition,
                               DuzFileWeakPtr duzFile, DuzTileId /*tileId*/)
    : m_duzFile(std::move(duzFile)), m_positions(DuzRenderPositionVectorPtr::create()) {
  // Only the low five bits hold the level, giving 0 to 31: hints of 0x6B yield 0x0B, level 11. The
  // higher bits must be masked off or they would raise the minimum level.
  m_minLevel = static_cast<sbyte>(objectStruct.RenderHints & 0x1F);
  m_maxLevel = definition.maxLevel();
  m_zOrder = definition.zorder();
  m_uniqueId = UNIQUE_ID++;
}

// The vector is changed in place, so items that share it through assignment all move. Calling this
// on two such items applies the transform twice.
void RenderItemBase::AdjustRenderPositions(QTransform transform) {
  if (!m_positions) return;
  for (DuzRenderPosition& position : *m_positions) {
    const QPointF mapped = transform.map(QPointF(position.m_location.x, position.m_location.y));
    position.m_location = DuzTilePointF{mapped.x(), mapped.y()};
  }
}

// ---- DuzRenderItem: construction -----------------------------------------------------

DuzRenderItem::DuzRenderItem() = default;

// The grouping is set to 0 instead of the default 127, so SortByGrouping puts such an item ahead
// of those built from tile records. The z-order belongs to the base class and can only be assigned
// in the body.
DuzRenderItem::DuzRenderItem(Int32 featureId, qreal zOrder, DuzFeatureTypes featureType)
    : m_featureId(featureId), m_featureType(featureType), m_textGrouping(0) {
  m_zOrder = zOrder;
}

DuzRenderItem::DuzRenderItem(Int32 featureId, qreal zOrder, DuzFeatureTypes featureType, DuzFilePtr duzFile,
                             RenderImageInfoPtr renderImageInfo, byte renderOrder)
    : m_featureId(featureId),
      m_featureType(featureType),
      m_renderImageInfo(std::move(renderImageInfo)),
      m_textGrouping(0),
      m_renderOrder(renderOrder) {
  m_zOrder = zOrder;
  m_duzFile = duzFile;
  // A missing info leaves an item without image rather than a null read.
  if (m_renderImageInfo) {
    m_hasImage = !m_renderImageInfo->m_image.isNull();
    // The info stores the image corner relative to the anchor, while the item stores the anchor
    // relative to the corner. A corner at (-8, -10) becomes an offset of (8, 10).
    m_iconPixelOffset = DuzPixelPoint{-m_renderImageInfo->m_x, -m_renderImageInfo->m_y};
  }
}

DuzRenderItem::DuzRenderItem(Int32 featureId, qreal zOrder, DuzFeatureTypes featureType, DuzFilePtr duzFile,
                             RenderTextInfoPtr renderTextInfo, byte textGrouping)
    : m_featureId(featureId),
      m_featureType(featureType),
      m_renderTextInfo(std::move(renderTextInfo)),
      m_textGrouping(textGrouping) {
  m_zOrder = zOrder;
  // An empty text keeps its info but leaves m_hasEncText false, so the text alone does not make
  // NeedsRendering accept the item.
  if (m_renderTextInfo && !m_renderTextInfo->m_text.isEmpty()) {
    m_hasEncText = true;
    m_textLocationSet = true;
    m_textRectangle = m_renderTextInfo->GetTextRectangle();
    // Without a font the rectangle is null and the offset zero, yet the item still counts as
    // having text and a fixed text location.
    m_textPixelOffset = m_renderTextInfo->m_font
                            ? m_renderTextInfo->GetTextAnchor(QFontMetricsPtr::create(*m_renderTextInfo->m_font))
                            : DuzPixelPoint{0, 0};
  }
  m_duzFile = duzFile;
}

// Grouping keeps its default of 127 here, and no content flag is set, so NeedsRendering refuses
// the item until the caller adds something to draw.
DuzRenderItem::DuzRenderItem(const VectorObjectStruct& objectStruct, const DuzFeatureDefinitionInterface& definition,
                             DuzFilePtr duzFile, DuzTileId tileId)
    : RenderItemBase(objectStruct, definition, duzFile.toWeakRef(), tileId),
      m_featureId(objectStruct.FeatureId),
      m_featureType(definition.featureType()) {}

// This list is written by hand because the positions need their own vector. A field added to
// DuzRenderItem must be added here too, or copies silently get its default, while the defaulted
// assignment and moves pick it up by themselves.
DuzRenderItem::DuzRenderItem(const DuzRenderItem& other)
    : RenderItemBase(other),
      m_featureId(other.m_featureId),
      m_featureType(other.m_featureType),
      m_renderImageInfo(other.m_renderImageInfo),
      m_hasImage(other.m_hasImage),
      m_renderTextInfo(other.m_renderTextInfo),
      m_hasEncText(other.m_hasEncText),
      m_textGrouping(other.m_textGrouping),
      m_renderOrder(other.m_renderOrder),
      m_hasContourLabel(other.m_hasContourLabel) {
  // The base copy has just shared the source's vector; this replaces it, so re-basing the copy
  // leaves the source where it was. A null vector, as a moved-from item has, becomes an empty one.
  m_positions = other.m_positions ? DuzRenderPositionVectorPtr::create(*other.m_positions)
                                  : DuzRenderPositionVectorPtr::create();
}

// The item lets go of its former vector instead of writing into it, so other items that shared
// that one keep their positions.
DuzRenderItem& DuzRenderItem::operator=(const DuzRenderItem& other) = default;

// ---- Text and level queries ----------------------------------------------------------

void DuzRenderItem::SetText(const QString& text) {
  const QString trimmed = text.trimmed();
  m_hasText = !trimmed.isEmpty();
  m_text = m_hasText ? trimmed : QString();
}

void DuzRenderItem::SetDepth(const DuzDepth& depth) {
  m_duzDepth = depth;
  m_hasDepth = true;
}

QString DuzRenderItem::GetText(DuzPresentationPtr presentation) const {
  // A valid style index wins even when m_text is empty. S-52 text is reached because its items
  // keep the index at -1 unless a caller sets one.
  if (HasTextDefinition(presentation, m_textStyleIndex)) {
    return presentation->GetTextDefinition(m_textStyleIndex).UpperCase != 0 ? m_text.toUpper() : m_text;
  }
  if (m_hasEncText && m_renderTextInfo) return m_renderTextInfo->m_text;
  return QString();
}

bool DuzRenderItem::IsAngledText(DuzPresentationPtr presentation) const {
  // The listed chart features carry their label in m_text, so without it there is nothing to
  // angle. For other types the style alone decides.
  switch (m_featureType) {
    case DuzFeatureTypes_General:
    case DuzFeatureTypes_DepthSounding:
    case DuzFeatureTypes_DepthArea:
    case DuzFeatureTypes_DepthContour:
    case DuzFeatureTypes_ShoalcraftContour:
    case DuzFeatureTypes_ENC_DEPCNT:
      if (!m_hasText) return false;
      break;
    default:
      break;
  }
  if (!HasTextDefinition(presentation, m_textStyleIndex)) return false;
  return IsLineLayout(presentation->GetTextDefinition(m_textStyleIndex).TextType);
}

bool DuzRenderItem::NeedsRendering(DuzViewOptionsPtr /*viewOptions*/, const DuzViewPtr& duzViewPtr) const {
  if (!duzViewPtr) return false;
  const int level = duzViewPtr->MaxLevel();
  if (level < m_minLevel) return false;
  // A largest level of 0 or less means no upper limit, which covers the default of -1. With limits
  // 5 and 12, levels 5 to 12 pass while 4 and 13 are refused.
  if (m_maxLevel > 0 && level > m_maxLevel) return false;
  if (!m_render) return false;
  // These conditions, with m_hasEncText below, match RenderItemHasContent in the header. A new
  // kind of content has to be added in both places, or the two will disagree about the same item.
  if (m_hasText || m_hasIcon || m_tideStationId >= 0 || m_svgSymbolIndex >= 0 || !m_vectorSymbolName.isEmpty() ||
      m_hasDepth || m_hasImage) {
    return true;
  }
  return m_hasEncText;
}

void DuzRenderItem::SetTextLocation(const QString& text, QFontMetricsPtr fontMetrics,
                                    DuzTextDefinitionStruct textDefinition) {
  // Measured with 0 as the last argument, where the collision rectangle passes 1 for an outlined
  // text.
  const QRect rect = DuzTextUtils::GetTextRectangle(text, fontMetrics, 0);
  const DuzPixelPoint anchor = DuzTextUtils::GetTextAnchor(text, rect, fontMetrics, textDefinition);
  m_textRectangle = rect;
  m_textPixelOffset = anchor;
  m_textLocationSet = true;
}

// Measures the text in pixels, maps the first position into the frame, subtracts the anchor and
// grows the result by the padding. Further positions are not considered, and m_textRectangle and
// m_textPixelOffset are neither read nor changed.
QRect DuzRenderItem::GetTextCollisionRectangle(DuzPresentationPtr presentation, const DuzRenderAssets& renderAssets,
                                               const QTransform tileToFrame, int padding) const {
  const QString text = GetText(presentation);
  const bool encText = m_hasEncText && m_renderTextInfo;

  QFontMetricsPtr metrics;
  QPenPtr outlinePen;
  if (encText) {
    if (m_renderTextInfo->m_font) {
      // The reference image supplies the resolution, so the S-52 font is measured on the same
      // footing as the cached metrics of the presentation fonts.
      metrics = QFontMetricsPtr::create(*m_renderTextInfo->m_font, &renderAssets.m_dpiImage);
    }
  } else {
    // The assets fill their caches on demand; measuring changes no drawing.
    auto& assets = const_cast<DuzRenderAssets&>(renderAssets);
    metrics = assets.GetFontMetrics(m_textStyleIndex);
    outlinePen = assets.GetTextOutlinePen(m_textStyleIndex);
  }

  // Without a font the text has no extent: the null rectangle at the anchor.
  const QRect rect = metrics ? DuzTextUtils::GetTextRectangle(text, metrics, outlinePen ? 1 : 0) : QRect();
  DuzPixelPoint anchor{0, 0};
  if (encText) {
    anchor = m_renderTextInfo->GetTextAnchor(metrics);
  } else if (metrics && presentation) {
    // A definition is fetched only once metrics exist, so a style that yields no font leaves the
    // anchor at (0, 0).
    anchor = DuzTextUtils::GetTextAnchor(text, metrics, presentation->GetTextDefinition(m_textStyleIndex));
  }

  const DuzRenderPosition& first = m_positions->at(0);
  const QPointF p = tileToFrame.map(QPointF(first.m_location.x, first.m_location.y));
  const float leftSum = static_cast<float>(p.x()) - static_cast<float>(anchor.x) +
                        static_cast<float>(rect.left() - padding);
  const float topSum = static_cast<float>(p.y()) - static_cast<float>(anchor.y) +
                       static_cast<float>(rect.top() - padding);
  // Floor, not a cast alone, because a cast rounds towards zero: -0.5 has to become -1, or boxes
  // left of or above the frame origin would shift by a pixel.
  const int left = static_cast<int>(std::floor(leftSum));
  const int top = static_cast<int>(std::floor(topSum));
  // QRect's right edge is left + width - 1, so edge differences are carried over instead of
  // widths. With x 100.6, anchor 20, a rectangle from 0 to 39 and padding 2, left is floor(78.6) =
  // 78 and right is 78 + 39 + 4 = 121: width 44, which is 40 plus twice the padding.
  return QRect(QPoint(left, top), QPoint(left + (rect.right() - rect.left()) + 2 * padding,
                                         top + (rect.bottom() - rect.top()) + 2 * padding));
}

// ---- Sorting -------------------------------------------------------------------------

bool DuzRenderItem::SortByGrouping(const DuzRenderItem& a, const DuzRenderItem& b) {
  // Items of one grouping compare equal, so only a stable sort keeps their earlier order.
  return a.m_textGrouping < b.m_textGrouping;
}

bool DuzRenderItem::SortByZOrder(const DuzRenderItem& a, const DuzRenderItem& b) {
  // Each key is tested in both directions before the next is looked at; falling through both tests
  // means equal, two NaNs included.
  if (LessNaNFirst(a.m_zOrder, b.m_zOrder)) return true;
  if (LessNaNFirst(b.m_zOrder, a.m_zOrder)) return false;

  // Equal z-order: an item without positions first, then by place.
  const bool aPlaced = HasPosition(a);
  const bool bPlaced = HasPosition(b);
  if (aPlaced != bPlaced) return !aPlaced;
  // Two items without positions are equal, and answering true for either order would break the
  // strict ordering std::sort requires. Past this line both have a first position to read.
  if (!aPlaced) return false;

  const DuzTilePointF& pa = a.m_positions->front().m_location;
  const DuzTilePointF& pb = b.m_positions->front().m_location;
  if (LessNaNFirst(pa.y, pb.y)) return true;
  if (LessNaNFirst(pb.y, pa.y)) return false;
  if (LessNaNFirst(pa.x, pb.x)) return true;
  if (LessNaNFirst(pb.x, pa.x)) return false;
  // Only the image constructor sets a render order; elsewhere in this code it stays 0, so the last
  // key mainly separates images drawn at the same place.
  return a.m_renderOrder < b.m_renderOrder;
}

// ---- Images and diagnostics ----------------------------------------------------------

DuzQImagePtr DuzRenderItem::RenderAsImage(DuzRenderAssetsPtr /*renderAssets*/) {
  if (!m_renderImageInfo || !m_renderImageInfo->m_image) return {};
  // The returned image is the one held by the shared info, so painting on it changes it for every
  // item using that info.
  return m_renderImageInfo->m_image;
}

QString DuzRenderItem::ToString() const {
  QString s = QStringLiteral("feature: %1").arg(m_featureId);
  s += m_hasText ? QStringLiteral(", text: %1").arg(m_text) : QStringLiteral(", (no text)");
  s += QStringLiteral(", textIndex: %1").arg(m_textStyleIndex);
  s += m_hasIcon ? QStringLiteral(", iconIndex: %1").arg(m_iconIndex) : QStringLiteral(", (no icon)");
  // The depth is written in meters whatever units the display uses.
  s += m_hasDepth ? QStringLiteral(", depth: %1").arg(Number(m_duzDepth.Meters())) : QStringLiteral(", (no depth)");
  s += QStringLiteral(", UniqueId: %1").arg(m_uniqueId);
  return s;
}

QString DuzRenderItem::ToStringWithLocations() const {
  QString s = ToString();
  if (!m_positions) return s;
  for (const DuzRenderPosition& position : *m_positions) {
    // The coordinates are formatted first and inserted by a single two-argument arg call, so
    // neither can be mistaken for a placeholder.
    const QString location =
        QStringLiteral("(%1,%2)").arg(Number(position.m_location.x), Number(position.m_location.y));
    s += QLatin1Char(' ');
    s += QStringLiteral("DuzRenderPosition:: location: %1, angle(rad): %2")
             .arg(location, Number(static_cast<double>(position.m_angleRad)));
  }
  return s;
}

// ---- Sounding items ------------------------------------------------------------------

DuzRenderItem DuzRenderItemFactory::CreateFromSounding(const VectorObjectStruct& objectStruct,
                                                       const DuzFeatureDefinitionInterface& definition,
                                                       DuzSounding sounding, DuzFilePtr duzFile, DuzTileId tileId,
                                                       DuzPresentationPtr presentation,
                                                       DuzRenderAssetsPtr renderAssets,
                                                       SoundingTextures* known) {
  DuzRenderItem item(objectStruct, definition, duzFile, tileId);
  const DuzViewOptionsPtr viewOptions = renderAssets ? renderAssets->m_viewOptions : DuzViewOptionsPtr();
  const DuzFeatureTypes featureType = definition.featureType();

  // Depth soundings carry the water level already; everything else gains it.
  DuzDepth depth = sounding.m_depth;
  // The offset goes in before the hazard test below, so the shown depth and the one compared with
  // the safety depth are the same.
  if (featureType != DuzFeatureTypes_DepthSounding && viewOptions) depth = depth + viewOptions->offset();
  item.m_duzDepth = depth;
  item.m_hasDepth = true;

  // Sounding positions count 256 units across a tile, so 64 becomes 0.25. The divisor is a double
  // to keep the fraction, and the angle is 0 since a sounding has no direction.
  item.m_positions = DuzRenderPositionVectorPtr::create();
  item.m_positions->push_back(
      DuzRenderPosition{DuzTilePointF{sounding.m_position.x() / 256.0, sounding.m_position.y() / 256.0}, 0.0f});

  bool hazard = false;
  float scale = 1.0f;
  // A hazard needs both a depth no greater than the safety depth and a feature picked out by type
  // or by a shared category bit. Without view options nothing is a hazard and the scale stays 1.
  if (viewOptions) {
    // An invalid depth compares false, so it is never a hazard.
    hazard = depth <= viewOptions->safetyDepth() &&
             (viewOptions->m_hazardTypes.contains(featureType) ||
              (viewOptions->m_hazardCategories & definition.categories()) != 0);
    scale = viewOptions->textScaleFactor();
  }
  // A theme with the text bit overrides the user's text scale, so this has to follow the block
  // above.
  if (presentation && (presentation->m_themeType & DuzThemeType_Text) != 0) scale = 1.0f;

  const Int32 soundingTextIndex =
      presentation && presentation->m_vectorOptions ? presentation->m_vectorOptions->m_vectorOptions.SoundingTextIndex
                                                    : -1;
  item.m_textStyleIndex = soundingTextIndex;
  // Without a presentation the item still has its depth and position, but its texture id stays
  // null.
  if (!presentation) return item;
  // Points at the slot matching this sounding's hazard state, or is null when the caller keeps no
  // textures.
  QUuid* kept = known == nullptr ? nullptr : hazard ? &known->hazard : &known->plain;
  // A null id marks a slot not yet filled, so a lookup that answers null is repeated for the next
  // sounding.
  if (kept != nullptr && !kept->isNull()) {
    item.m_textureMapUuid = *kept;
    return item;
  }
  // An invalid QColor is passed for plain soundings; only hazards bring a colour of their own.
  const QColor color = hazard ? QColor(255, 64, 0) : QColor();
  item.m_textureMapUuid = presentation->GetSoundingTextureUuid(soundingTextIndex, scale, color);
  if (kept != nullptr) *kept = item.m_textureMapUuid;
  return item;
}

}  // namespace DuzLib

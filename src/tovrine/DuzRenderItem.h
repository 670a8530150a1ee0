// Render items: the things drawn over the chart after the tile geometry (a
// text label, an icon or vector symbol, a ready-made image, a depth number,
// the glyph of a tide or current station), each with the anchors inside its
// tile at which it is drawn. Positions are unit-tile coordinates (0..1
// across the tile); text rectangles, anchors and icon offsets are pixels.
//
// Items are values. The copy constructor gives the copy its own positions;
// assignment shares the source's positions vector, so re-basing one item
// moves the positions of the items assigned from it too. Text and image infos
// are always shared.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzFeatureDefinition.h"
#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzSounding.h"
#include "tovrine/DuzSoundingTexture.h"
#include "tovrine/DuzTextPlotInterface.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTileStructs.h"
#include "tovrine/DuzTypes.h"
#include "tovrine/DuzView.h"
#include "tovrine/DuzViewOptions.h"

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QSharedPointer>
#include <QString>
#include <QTransform>
#include <QUuid>

#include <vector>

class QPaintDevice;
class QPainter;
class QSvgRenderer;

namespace DuzLib {

// What the drawing of render items tells a listener: each text with the box
// it covers on the painter's device, and each depth with the digits it took
// from the sounding digits (the whole part and the tenths, empty when none)
// and where their middle lands; and each text the declutter was asked about,
// with the box it asked for and whether the text was let in. A test installs
// one to see what was placed; without one nothing is told.
class DuzDrawnItemLog {
 public:
  virtual ~DuzDrawnItemLog() = default;
  virtual void TextDrawn(const QPaintDevice* device, const QString& text, const QRectF& deviceBox) = 0;
  virtual void DepthDrawn(const QPaintDevice* device, QPointF deviceAnchor, const QString& whole,
                          const QString& tenths) = 0;
  virtual void TextChecked(const QPaintDevice* /*device*/, const QString& /*text*/, const QRectF& /*deviceBox*/,
                           bool /*placed*/) {}
};

// One anchor of an item.
struct DuzRenderPosition {
  DuzTilePointF m_location;  // unit-tile coordinates
  float m_angleRad = 0.0f;   // direction at the anchor; 0 where the creator has none
};
using DuzRenderPositionVector = std::vector<DuzRenderPosition>;
using DuzRenderPositionVectorPtr = QSharedPointer<DuzRenderPositionVector>;

// A self-contained S-52 text with its own font and pens. Most numbers are
// carried from the text definition and not used for drawing.
class RenderTextInfo {
 public:
  RenderTextInfo();
  // Every field from the definition; vertical justification Bottom; the text
  // trimmed; no font and no pens.
  RenderTextInfo(const QString& text, DuzTextDefinitionStruct definition);
  // The S-52 text instructions' form: the vertical offset is negated, both
  // offsets narrowed to a signed byte; the text kept as given.
  RenderTextInfo(const QString& text, DuzTextJustificationType horizontalJustification,
                 DuzTextVerticalJustificationType verticalJustification, Int16 fontSize, byte characterSpacing,
                 Int16 horizontalOffset, Int16 verticalOffset, QFontPtr font, QPenPtr fontPen, QPenPtr outlinePen);

  // The pixel offset subtracted from an anchor position to place the text's
  // origin, for a given rectangle. Throws "invalid text justification".
  DuzPixelPoint GetTextAnchor(QRect textRect, QFontMetricsPtr fontMetrics) const;
  // The same for the text's own rectangle in these metrics.
  DuzPixelPoint GetTextAnchor(QFontMetricsPtr fontMetrics) const;
  // (0, 0) without a font, else the anchor in the metrics of the own font.
  DuzPixelPoint GetTextAnchor() const;
  // The null rectangle without a font, else the text's bounding rectangle
  // aligned left and bottom.
  QRect GetTextRectangle() const;
  // A text image of the text.
  DuzQImagePtr GetImage(QFontMetricsPtr fontMetrics, QFontPtr font, QPenPtr foregroundPen, QPenPtr outlinePen);

  Int32 m_orvantaFont = 0;
  Int16 m_colorIndex = 0;
  Int16 m_outlineColorIndex = 0;
  byte m_outlineThickness = 0;
  Int16 m_backgroundColorIndex = 0;
  Int16 m_backgroundOutlineColorIndex = 0;
  bool m_background = false;
  byte m_backgroundPadding = 0;
  byte m_backgroundOutlineThickness = 0;
  byte m_backgroundTransparency = 100;
  DuzTextLayoutType m_textType = DuzTextLayoutType_Point;
  DuzTextJustificationType m_textJustification = DuzTextJustificationType_Left;
  DuzTextVerticalJustificationType m_textVerticalJustification = DuzTextVerticalJustificationType_Centered;
  bool m_displayUpperCase = false;
  sbyte m_horizontalOffset = 0;
  sbyte m_verticalOffset = 0;
  sbyte m_minLevel = -1;
  sbyte m_maxLevel = 0;
  Int16 m_pyrelFontSize = 10;
  sbyte m_fontSpacing = 10;
  DuzTextStyle m_pyrelFontStyle = DuzTextStyle_Normal;
  QString m_text;
  QFontPtr m_font;
  QPenPtr m_fontPen;
  QPenPtr m_outlinePen;
};
using RenderTextInfoPtr = QSharedPointer<RenderTextInfo>;

// A ready-made image drawn at an anchor.
class RenderImageInfo {
 public:
  UInt16 m_width = 0;
  UInt16 m_height = 0;
  Int16 m_x = 0;  // top-left corner relative to the anchor
  Int16 m_y = 0;
  DuzQImagePtr m_image;
  float m_rotation = 0.0f;  // degrees about the anchor; 0 draws unrotated
};
using RenderImageInfoPtr = QSharedPointer<RenderImageInfo>;

class RenderItemBase {
 public:
  RenderItemBase();
  // From an object of a vector tile: its record (`RenderHints` & 0x1F is the
  // smallest level) and its feature's definition (largest level, z-order).
  // tileId is not used.
  RenderItemBase(const VectorObjectStruct& objectStruct, const DuzFeatureDefinitionInterface& definition,
                 DuzFileWeakPtr duzFile, DuzTileId tileId);
  // Member-wise; the positions vector is shared.
  RenderItemBase(const RenderItemBase& other) = default;
  RenderItemBase& operator=(const RenderItemBase& other) = default;
  // Member-wise moves: the positions vector goes with the item.
  RenderItemBase(RenderItemBase&& other) noexcept = default;
  RenderItemBase& operator=(RenderItemBase&& other) noexcept = default;

  // Maps every position's location through the transform; angles stay.
  void AdjustRenderPositions(QTransform transform);

  // Serial numbers of all items; every base construction takes the next.
  static unsigned int UNIQUE_ID;

  DuzFileWeakPtr m_duzFile;
  unsigned int m_uniqueId = 0;
  DuzRenderPositionVectorPtr m_positions;
  bool m_hasText = false;
  QString m_text;
  Int32 m_textStyleIndex = -1;
  DuzPixelPoint m_textPixelOffset;
  QRect m_textRectangle;
  bool m_textLocationSet = false;
  bool m_hasIcon = false;
  Int32 m_iconIndex = 0;
  QUuid m_textureMapUuid;
  DuzPixelPoint m_iconPixelOffset;
  Int32 m_svgSymbolIndex = -1;
  int m_tideStationId = -1;
  bool m_linkTextAndIcon = false;
  bool m_declutter = false;
  bool m_render = true;
  sbyte m_minLevel = 0;
  sbyte m_maxLevel = -1;
  bool m_hasDepth = false;
  DuzDepth m_duzDepth;
  bool m_isHazard = false;
  bool m_isLightSector = false;
  DuzPointFlags m_pointFlags = static_cast<DuzPointFlags>(0);
  QString m_vectorSymbolName;
  qreal m_zOrder = -100;
};

class DuzRenderItem : public RenderItemBase {
 public:
  DuzRenderItem();
  // The S-52 symbol procedure's item.
  DuzRenderItem(Int32 featureId, qreal zOrder, DuzFeatureTypes featureType);
  // An image item; renderImageInfo must not be null.
  DuzRenderItem(Int32 featureId, qreal zOrder, DuzFeatureTypes featureType, DuzFilePtr duzFile,
                RenderImageInfoPtr renderImageInfo, byte renderOrder);
  // An S-52 text item.
  DuzRenderItem(Int32 featureId, qreal zOrder, DuzFeatureTypes featureType, DuzFilePtr duzFile,
                RenderTextInfoPtr renderTextInfo, byte textGrouping);
  // The item of an object of a vector tile (its record and its feature's
  // definition); text, icon, depth, station and positions come afterwards.
  DuzRenderItem(const VectorObjectStruct& objectStruct, const DuzFeatureDefinitionInterface& definition,
                DuzFilePtr duzFile, DuzTileId tileId);
  // Every field; the positions copied into the new item's own vector.
  DuzRenderItem(const DuzRenderItem& other);
  // Every field; the positions vector shared with other.
  DuzRenderItem& operator=(const DuzRenderItem& other);
  // Every field, the positions vector with them: a list that grows or is
  // sorted moves its items instead of copying each one's positions.
  DuzRenderItem(DuzRenderItem&& other) noexcept = default;
  DuzRenderItem& operator=(DuzRenderItem&& other) noexcept = default;

  // Trimmed; a text of blanks leaves the item without text.
  void SetText(const QString& text);
  // The depth shown as digits (contour labels).
  void SetDepth(const DuzDepth& depth);
  // The presentation text (upper case when its definition asks), else the
  // S-52 text, else empty.
  QString GetText(DuzPresentationPtr presentation) const;
  // Whether the text follows the line direction (Line or Splined layout).
  bool IsAngledText(DuzPresentationPtr presentation) const;
  // The level test against the view's level, then the content test.
  // viewOptions is not consulted.
  bool NeedsRendering(DuzViewOptionsPtr viewOptions, const DuzViewPtr& duzViewPtr) const;
  // Measures the text and fixes its rectangle and anchor.
  void SetTextLocation(const QString& text, QFontMetricsPtr fontMetrics, DuzTextDefinitionStruct textDefinition);
  // The frame rectangle the text covers, grown by padding on every side.
  // Needs at least one position (std::out_of_range without).
  QRect GetTextCollisionRectangle(DuzPresentationPtr presentation, const DuzRenderAssets& renderAssets,
                                  const QTransform tileToFrame, int padding) const;

  static bool SortByGrouping(const DuzRenderItem& a, const DuzRenderItem& b);
  // A strict weak ordering for std::sort: z-order (NaN lowest), then the
  // first position's y, then its x, then m_renderOrder; an item without
  // positions comes before the positioned items of its z-order.
  static bool SortByZOrder(const DuzRenderItem& a, const DuzRenderItem& b);

  // The image of the image info, or null; renderAssets is not used.
  DuzQImagePtr RenderAsImage(DuzRenderAssetsPtr renderAssets);

  QString ToString() const;
  QString ToStringWithLocations() const;

  // ---- Drawing (defined with the drawing code) ------------------------------------

  // The listener told of every text and depth drawn from now on (null: none);
  // the one before is returned. Drawing and installing happen on one thread.
  static DuzDrawnItemLog* SetDrawnItemLog(DuzDrawnItemLog* log);

  // Draws the item at all its positions; always false.
  bool Render(QPainter& painter, QTransform coordinateTransform, DuzPresentationPtr presentation,
              DuzRenderAssetsPtr renderAssets, int maxLevel, double mapRotation,
              DuzOverlapCheckCallbackPtr overlapCheck);
  void RenderImage(QPainter& painter, QPointF anchorLocation) const;
  DuzQImagePtr GetImage() const;
  DuzQImagePtr GetIcon(DuzRenderAssetsPtr renderAssets, int mapRotation, int maxLevel);
  void RenderIcon(QPainter& painter, QPointF anchorLocation, DuzQImagePtr iconTextureMap,
                  TextureInfoStruct textureInfo);
  static void RenderText(QPainter& painter, QPointF anchorLocation, DuzPixelPoint offset, const QString& text,
                         QFontPtr font, QPenPtr foregroundPen, QPenPtr outlinePen, QFontMetricsPtr fontMetrics);
  static void RenderText(QPainter& painter, QRectF rect, int flags, const QString& text, QFontPtr font,
                         QPenPtr foregroundPen, QPenPtr outlinePen);
  static void RenderDepth(QPainter& painter, DuzRenderAssetsPtr renderAssets, DuzDepth depth,
                          DuzDepthUnits depthUnit, DuzSoundingTexturePtr soundingTexture, float scaleFactor,
                          bool drawFractional);
  static void RenderDepth(QPainter& painter, QPointF anchorLocation, DuzPixelPoint offset, QFontPtr font,
                          QFontPtr subscriptFont, QPenPtr foregroundPen, QPenPtr outlinePen,
                          QFontMetricsPtr fontMetrics, DuzDepthUnits depthUnits, DuzDepth depth,
                          bool includeFractional);
  static void RenderSvgSymbol(QPainter& painter, DuzRenderAssetsPtr renderAssets, float scaleFactor,
                              QSvgRenderer& renderer, const QString& id);

  // ---- Tide and current station glyphs (defined with the glyph code) --------------

  DuzHeight RenderTide(QPainter& painter, DuzRenderAssetsPtr renderAssets, float scaleFactor, bool smallIcon,
                       DuzDepthUnits depthUnit, DuzDateTime dateTime) const;
  float RenderCurrent(QPainter& painter, DuzRenderAssetsPtr renderAssets, float scaleFactor, float mapRotation,
                      bool smallIcon, DuzSpeedUnits speedUnit, DuzDateTime dateTime) const;
  static DuzQImagePtr RenderTideCurrentStation(DuzRenderAssetsPtr renderAssets, DuzRenderItem& renderItem,
                                               const DuzViewOptionsPtr& viewOptions, double mapRotation,
                                               int maxLevel);

  Int32 m_featureId = 0;
  DuzFeatureTypes m_featureType = DuzFeatureTypes_General;
  RenderImageInfoPtr m_renderImageInfo;
  bool m_hasImage = false;
  RenderTextInfoPtr m_renderTextInfo;
  bool m_hasEncText = false;
  byte m_textGrouping = 127;
  byte m_renderOrder = 0;
  bool m_hasContourLabel = false;
};
using DuzRenderItemVector = std::vector<DuzRenderItem>;
using DuzRenderItemVectorPtr = QSharedPointer<DuzRenderItemVector>;

class DuzRenderItemFactory {
 public:
  // The item of one sounding of an object (its record and its feature's
  // definition): the depth (with the water-level offset unless the feature
  // is a depth sounding), one position, and the digit texture of the
  // sounding text style, in the hazard colour when the depth is a hazard.
  // `known`, when given, keeps the two textures (plain, hazard) between
  // calls for soundings of one feature under one presentation and view
  // options, so that each is looked up once, not once a sounding.
  struct SoundingTextures {
    QUuid plain;
    QUuid hazard;
  };
  static DuzRenderItem CreateFromSounding(const VectorObjectStruct& objectStruct,
                                          const DuzFeatureDefinitionInterface& definition, DuzSounding sounding,
                                          DuzFilePtr duzFile, DuzTileId tileId, DuzPresentationPtr presentation,
                                          DuzRenderAssetsPtr renderAssets, SoundingTextures* known = nullptr);
};

// Whether the item carries anything for the text and icon passes to draw.
inline bool RenderItemHasContent(const DuzRenderItem& item) {
  if (!item.m_render) return false;
  return item.m_hasText || item.m_hasIcon || item.m_tideStationId >= 0 || item.m_svgSymbolIndex >= 0 ||
         !item.m_vectorSymbolName.isEmpty() || item.m_hasDepth || item.m_hasImage || item.m_hasEncText;
}

}  // namespace DuzLib

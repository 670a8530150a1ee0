// The frame's older text and icon path: a cache of each tile's render items,
// a filter that admits a text only where it is shown at the view's level,
// meets no text admitted before in the frame and is no repeated string, the
// text images cached by a key of text, font, pens, size and alignment, an
// item's icon image, and the frame rectangle of its atlas icon.
//
// An item whose chart is closed, or whose chart has no drawing assets in the
// frame, gets no text image and no icon: there is nothing to draw it with.
#include "tovrine/DuzRenderItemFilter.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSource.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzIconTable.h"
#include "tovrine/DuzSoundingTexture.h"
#include "tovrine/DuzTextDefinitionTable.h"
#include "tovrine/DuzTextUtils.h"

#include <QDebug>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace DuzLib {

namespace {

// The value is narrowed to float before its bits are taken, so two sizes that differ only beyond
// float precision give the same term. 1.0 gives 0x3F800000.
unsigned int Bits(qreal value) { return std::bit_cast<std::uint32_t>(static_cast<float>(value)); }

unsigned int Hash(const QString& text) { return static_cast<unsigned int>(qHash(text)); }

// Both ends are inclusive, and an upper level of 0 or less means no upper limit. At view level 12
// an item with levels 10 to 0 fits, and one with levels 10 to 11 does not.
bool LevelFits(const DuzRenderItem& item, int maxLevel) {
  return maxLevel >= item.m_minLevel && (item.m_maxLevel <= 0 || item.m_maxLevel >= maxLevel);
}

// Whether the presentation's current text table holds the style index.
bool HasDefinition(const DuzPresentationPtr& presentation, Int32 index) {
  // The negative index has to go first: cast to size_t below, it would turn into a huge number.
  if (index < 0 || !presentation || !presentation->m_textDefinitionTable) return false;
  const DuzTextDefinitionTablePtr& table = presentation->m_textDefinitionTable;
  // The table carries its own count beside the vector, and the index must lie below both, so a
  // count larger than the loaded entries cannot lead past the end.
  return index < table->m_definitionsCount && static_cast<std::size_t>(index) < table->m_definitions.size();
}

// Uses find rather than indexing, so asking for a chart the frame does not draw adds no empty
// entry to the map. A null map, a null chart and an unknown chart all give a null pointer, which
// the callers take as nothing to draw with.
DuzRenderAssetsPtr AssetsOf(const DuzRenderAssetsMapPtr& map, const DuzFilePtr& chart) {
  if (!map || !chart) return {};
  const auto found = map->find(chart);
  return found != map->end() ? found->second : DuzRenderAssetsPtr();
}

// Scales a shared font's point size for the time of one text image and puts
// the size back however the scope is left. A font sized in pixels, or a scale
// that would leave no size, is left as it is.
class PointSizeScope {
 public:
  // pointSizeF() is -1 for a font sized in pixels, which is why a saved size above 0 is the first
  // condition. A 10 point font with factor 1.5 has 15 points while the scope lives.
  PointSizeScope(QFont& font, double scaleFactor) : m_font(font), m_saved(font.pointSizeF()) {
    const double scaled = m_saved * scaleFactor;
    m_changed = m_saved > 0 && std::isfinite(scaled) && scaled > 0;
    if (m_changed) m_font.setPointSizeF(scaled);
  }
  // The font is shared by other texts. Without the restore the next text would start from the
  // scaled size, and 10 points would grow to 15, then 22.5.
  ~PointSizeScope() {
    if (m_changed) m_font.setPointSizeF(m_saved);
  }
  // A copy would restore the size a second time, possibly while the first scope is still in use.
  PointSizeScope(const PointSizeScope&) = delete;
  PointSizeScope& operator=(const PointSizeScope&) = delete;

 private:
  // Held by reference, so the font must outlive the scope. getTextImage ensures this by declaring
  // its font pointer before the scope.
  QFont& m_font;
  const qreal m_saved;
  bool m_changed = false;
};

}  // namespace

// ---- The key of a text image ----------------------------------------------------------

unsigned int qrealHash(float f) { return std::bit_cast<std::uint32_t>(f); }

// The point size is read as it is at the moment of the call, so getTextImage calls this while its
// PointSizeScope is alive. That gives one text at two scale factors two different keys.
unsigned int fontHash(const QFont& font) {
  return Hash(font.family()) ^ (font.style() != QFont::StyleNormal ? 1u : 0u) ^
         static_cast<unsigned int>(font.kerning()) ^ Bits(font.letterSpacing()) ^ Bits(font.pointSizeF()) ^
         static_cast<unsigned int>(font.underline()) ^ static_cast<unsigned int>(font.weight()) ^
         Bits(font.wordSpacing());
}

// For left 0, top -12, width 40 and height 15, right is 39 and bottom is 2, and the result is
// 0xFFFFFFD1. The position counts here as well as the size.
unsigned int rectHash(const QRect& rect) {
  return static_cast<unsigned int>(rect.left()) ^ static_cast<unsigned int>(rect.top()) ^
         static_cast<unsigned int>(rect.right()) ^ static_cast<unsigned int>(rect.bottom());
}

unsigned int vectorHash(QVector<float> values) {
  unsigned int hash = 0;
  for (const float value : values) hash ^= qrealHash(value);
  return hash;
}

unsigned int penHash(const QPen& pen) {
  QVector<float> dashes;
  // A solid pen reports an empty dash pattern, so the loop adds nothing and the dash term is 0.
  for (const qreal dash : pen.dashPattern()) dashes.append(static_cast<float>(dash));
  return static_cast<unsigned int>(pen.capStyle()) ^ static_cast<unsigned int>(pen.color().rgba()) ^
         vectorHash(dashes) ^ Bits(pen.dashOffset()) ^ static_cast<unsigned int>(pen.joinStyle()) ^
         Bits(pen.miterLimit()) ^ static_cast<unsigned int>(pen.style()) ^ Bits(pen.widthF());
}

unsigned int textImageKey(unsigned int t1, unsigned int t2, unsigned int t3, unsigned int t4, unsigned int t5,
                          unsigned int t6) {
  unsigned int key = t1;
  // The rotation makes the place of a term count: the same pen hash as text pen and as outline pen
  // does not cancel out, as it would under a plain exclusive or. With t1 = 1, t2 = 2 and the rest
  // 0, the key goes from 1 to 34 and ends as 0x02200000.
  for (const unsigned int term : {t2, t3, t4, t5, t6}) key = std::rotl(key, 5) ^ term;
  return key;
}

// ---- The render-item cache -------------------------------------------------------------

void DuzFrame::saveRenderItems(DuzTileId tileId, int /*layer*/, DuzRenderItemVectorPtr renderItems) {
  // A tile already held keeps its first entry. The early return also keeps each id in the queue
  // once, in step with the map; a second copy would later evict an entry stored anew under the
  // same id.
  if (m_renderItems.contains(tileId)) return;
  m_renderItems.insert(tileId, renderItems);
  // The queue records the order of insertion, so the tile stored longest ago leaves first, however
  // recently it was used.
  m_cachedTileIds.enqueue(tileId);
  while (m_cachedTileIds.size() > renderItemCacheLimit) m_renderItems.remove(m_cachedTileIds.dequeue());
}

DuzRenderItemVectorPtr DuzFrame::getRenderItems(const DuzTileId& tileId, int layer) {
  const QSharedPointer<DuzTileInterface> tile = m_cachedCompositeTiles.value(tileId);
  // A tile that is not among the composite tiles gives a null list, which is saved and returned as
  // such. FilterRenderItems turns it into an empty result.
  const DuzRenderItemVectorPtr items = tile ? tile->GetRenderItems() : DuzRenderItemVectorPtr();
  saveRenderItems(tileId, layer, items);
  return items;
}

// ---- The filter ---------------------------------------------------------------------------

bool DuzFrame::plottedItemCollides(DuzPlottedItem& candidate) const {
  // Compares with the rectangles of all tiles filtered so far, not just the candidate's own, so
  // texts of neighbouring tiles keep clear of each other. The cost grows with every text admitted.
  for (const DuzPlottedItem& plotted : m_plottedItems) {
    if (candidate.m_pixelLocation.intersects(plotted.m_pixelLocation)) return true;
  }
  return false;
}

// The order of items and tiles decides: whichever text comes first holds its place. m_plottedItems
// and m_framePlottedStrings grow across calls and are not cleared here, so filtering a tile again
// with the same lists tests its texts against their own earlier entries. The result is a new list
// of copies and is never null.
DuzRenderItemVectorPtr DuzFrame::FilterRenderItems(const DuzTileId& tileId, DuzFilePtr tileFile,
                                                   DuzViewOptionsPtr /*viewOptions*/,
                                                   DuzRenderItemVectorPtr rawRenderItems) {
  auto result = DuzRenderItemVectorPtr::create();
  // This comes before the view check, so a tile without items gives an empty list even when no
  // view is set.
  if (!rawRenderItems) return result;
  if (!m_view) throw DuzException("!m_view.isNull()");
  // Texts are measured with the chart's drawing assets: a closed chart, or
  // one this frame does not draw, admits nothing.
  const DuzRenderAssetsPtr assets = AssetsOf(GetRenderAssetsMap(), tileFile);
  if (!tileFile || !assets) return result;

  const DuzPresentationPtr presentation = tileFile->GetPresentation();
  // A chart without a file source has no settings, and then both uniqueness rules are off.
  const DuzSettingsPtr settings = tileFile->m_pfileSource ? tileFile->m_pfileSource->GetDuzSettings() : DuzSettingsPtr();
  const bool uniquePerFrame = settings && settings->m_uniqueStringPerFrame;
  const bool uniquePerTile = settings && settings->m_uniqueStringPerTile;
  QHash<QString, int> tileStrings;
  const QTransform transform = m_view->TileToFrame(tileId);
  const int maxLevel = m_view->MaxLevel();
  result->reserve(rawRenderItems->size());

  for (const DuzRenderItem& item : *rawRenderItems) {
    if (!RenderItemHasContent(item) || !LevelFits(item, maxLevel)) continue;
    // Items without text skip the collision test and reserve no rectangle, so later texts may lie
    // over them.
    if (!item.m_hasText && !item.m_hasEncText) {
      result->push_back(item);
      continue;
    }
    // Plain text takes precedence when both flags are set. An ENC text without its info counts as
    // an empty string.
    const QString text = item.m_hasText ? item.GetText(presentation)
                                        : (item.m_renderTextInfo ? item.m_renderTextInfo->m_text : QString());

    bool admitted = true;
    int padding = 0;
    if (HasDefinition(presentation, item.m_textStyleIndex)) {
      const DuzTextDefinitionStruct definition = presentation->GetTextDefinition(item.m_textStyleIndex);
      // A style MaxLevel of 0 or less sets no upper limit. At view level 12 a style with MaxLevel
      // 10 or MinLevel 14 hides the text; so does a line or splined layout on a feature of the
      // general type, at any level.
      const bool hidden = (definition.MaxLevel > 0 && definition.MaxLevel < maxLevel) || definition.MinLevel > maxLevel ||
                          (item.m_featureType == DuzFeatureTypes_General &&
                           (definition.TextType == DuzTextLayoutType_Line || definition.TextType == DuzTextLayoutType_Splined));
      if (hidden) {
        admitted = false;
      } else if (presentation->m_textDefinitionTable->GetOutlinePen(item.m_textStyleIndex, presentation->m_colorTable)) {
        padding = 1;
      }
    }
    // The icon's margin adds to the outline's: an outlined text with an icon is tested with a
    // padding of 9.
    if (item.m_hasIcon) padding += 8;

    DuzPlottedItem candidate;
    if (admitted) {
      // A text with no place has no rectangle to keep clear.
      admitted = item.m_positions && !item.m_positions->empty();
    }
    if (admitted) {
      candidate = DuzPlottedItem{tileId, item.m_featureId,
                                 item.GetTextCollisionRectangle(presentation, *assets, transform, padding)};
      if (plottedItemCollides(candidate)) admitted = false;
    }
    // Strings are recorded for every admitted text whatever the settings say; the two flags only
    // decide whether the record is consulted.
    if (admitted && uniquePerFrame && m_framePlottedStrings.contains(text)) admitted = false;
    if (admitted && uniquePerTile && tileStrings.contains(text)) admitted = false;

    if (admitted) {
      result->push_back(item);
      // Only an admitted text leaves its rectangle and string behind. A rejected one reserves no
      // room, so a later text may still take that place.
      m_plottedItems.append(candidate);
      tileStrings[text] = 1;
      m_framePlottedStrings[text] = 1;
    } else if (item.m_hasIcon && !item.m_linkTextAndIcon) {
      // A rejected text does not take its icon with it unless the two are linked. The text is
      // removed from a copy, because the raw item belongs to the tile's list and may be admitted
      // in another frame.
      DuzRenderItem iconOnly(item);
      iconOnly.m_text.clear();
      iconOnly.m_hasText = false;
      result->push_back(iconOnly);
    }
  }
  return result;
}

DuzRenderItemVectorPtr DuzFrame::GetFilteredRenderItems(const DuzTileId& tileId, DuzFilePtr tileFile, int layer,
                                                        DuzViewOptionsPtr viewOptions) {
  return FilterRenderItems(tileId, tileFile, viewOptions, getRenderItems(tileId, layer));
}

DuzRenderItemVectorPtr DuzFrame::GetFilteredRenderItemsInFrameCoordinates(DuzFrameTilePtr frameTile, int layer,
                                                                          DuzViewOptionsPtr viewOptions) {
  if (!frameTile) throw DuzException("!frameTile.isNull()");
  // Tested here as well, since the filter can return before its own view check and the transform
  // below needs the view in any case.
  if (!m_view) throw DuzException("!m_view.isNull()");
  const DuzTileId id = frameTile->getFrameTileId();
  const DuzRenderItemVectorPtr items = GetFilteredRenderItems(id, frameTile->getFile().toStrongRef(), layer, viewOptions);
  QTransform toFrame = m_view->TileToFrame(id);
  // QTransform products apply the left factor first, so a point goes to frame pixels and is then
  // divided by 256: pixel (512, 128) becomes (2, 0.5).
  toFrame *= QTransform::fromScale(1.0 / 256, 1.0 / 256);
  // The items are the filter's own copies: mapping them leaves the tile's
  // items where they were.
  for (DuzRenderItem& item : *items) item.AdjustRenderPositions(toFrame);
  return items;
}

// ---- Text images ------------------------------------------------------------------------

DuzQImagePtr DuzFrame::GetTextImage(TileIdPtr /*tileId*/, DuzRenderItem& renderItem) {
  const DuzFilePtr chart = renderItem.m_duzFile.toStrongRef();
  const DuzRenderAssetsPtr assets = AssetsOf(GetRenderAssetsMap(), chart);
  if (!chart || !assets) return {};
  const DuzPresentationPtr presentation = chart->GetPresentation();
  const DuzViewOptionsPtr options = assets->viewOptions();
  double scaleFactor = options ? options->m_textScaleFactor : DuzViewOptions().m_textScaleFactor;
  // A presentation with the text bit in its theme type keeps its texts at their own size, and the
  // user's text factor has no effect.
  if (presentation && (presentation->m_themeType & DuzThemeType_Text) != 0) scaleFactor = 1.0;
  return getTextImage(renderItem, scaleFactor);
}

// Besides returning the picture, this writes the text's rectangle and pixel offset into the item.
// That happens on a cache hit too, since the cache holds pictures only and the placing belongs to
// each item.
DuzQImagePtr DuzFrame::getTextImage(DuzRenderItem& renderItem, double scaleFactor) {
  const DuzFilePtr chart = renderItem.m_duzFile.toStrongRef();
  const DuzRenderAssetsPtr assets = AssetsOf(GetRenderAssetsMap(), chart);
  if (!chart || !assets) return {};
  const DuzPresentationPtr presentation = chart->GetPresentation();

  DuzQImagePtr result;
  const auto cached = [&](unsigned int key, const auto& make) {
    // The cache owns the pointer it returns, so the shared pointer is copied out. The caller's
    // image then survives a later eviction.
    if (QSharedPointer<QImage>* hit = m_textImageCache.object(key)) return *hit;
    const DuzQImagePtr image = make();
    // QCache refuses (and deletes) an entry costlier than its whole room.
    if (image) m_textImageCache.insert(key, new QSharedPointer<QImage>(image), static_cast<qsizetype>(image->sizeInBytes()));
    return image;
  };

  if (renderItem.m_hasEncText) {
    const RenderTextInfoPtr info = renderItem.m_renderTextInfo;
    // Font and pen are required, while the outline pen may be missing and then enters the key as
    // 0.
    if (!info || !info->m_font || !info->m_fontPen) return {};
    const QString text = info->m_text;
    const QFontPtr font = info->m_font;
    // Must stand before the metrics and the key, as both read the font's current size. Made later,
    // the text would be measured unscaled and drawn scaled.
    const PointSizeScope scaled(*font, scaleFactor);
    const auto metrics = QFontMetricsPtr::create(*font, &assets->getDpiImage());
    const QRect rect = metrics->boundingRect(QRect(), Qt::AlignLeft | Qt::AlignBottom, text);
    renderItem.m_textRectangle = rect;
    renderItem.m_textLocationSet = true;
    renderItem.m_textPixelOffset = info->GetTextAnchor(rect, metrics);
    const int alignment = DuzTextUtils::ToQtAlignment(info->m_textJustification, info->m_textVerticalJustification);
    // The fifth term uses the extents alone, because the picture is drawn into a rectangle at the
    // origin and does not depend on where the text lies. A rectangle 40 wide and 15 high gives 39
    // ^ 14 = 41.
    const unsigned int key = textImageKey(
        Hash(text), fontHash(*font), penHash(*info->m_fontPen), info->m_outlinePen ? penHash(*info->m_outlinePen) : 0,
        static_cast<unsigned int>(rect.right() - rect.left()) ^ static_cast<unsigned int>(rect.bottom() - rect.top()),
        static_cast<unsigned int>(alignment));
    result = cached(key, [&] {
      return DuzTextUtils::getTextImage(text, font, info->m_fontPen, info->m_outlinePen,
                                        QRectF(0, 0, rect.width(), rect.height()), alignment);
    });
    return result;
  }

  const Int32 style = renderItem.m_textStyleIndex;
  const QString text = renderItem.GetText(presentation);
  const QFontPtr font = assets->GetFont(style);
  const QPenPtr pen = assets->GetTextPen(style);
  if (!font || !pen) return {};
  const QPenPtr outlinePen = assets->GetTextOutlinePen(style);
  const PointSizeScope scaled(*font, scaleFactor);
  const auto metrics = QFontMetricsPtr::create(*font, &assets->getDpiImage());
  const DuzTextDefinitionStruct definition =
      HasDefinition(presentation, style) ? presentation->GetTextDefinition(style) : DuzTextDefinitionStruct();
  // A location set earlier is kept; it is worked out only when there is none yet or the rectangle
  // is null.
  if (!renderItem.m_textLocationSet || renderItem.m_textRectangle.isNull()) {
    renderItem.SetTextLocation(text, metrics, definition);
  }
  const QRect rect = DuzTextUtils::GetTextRectangle(text, metrics, 0);
  const unsigned int key = textImageKey(Hash(text), fontHash(*font), penHash(*pen), outlinePen ? penHash(*outlinePen) : 0,
                                        rectHash(rect), 0);
  result = cached(key, [&] { return DuzTextUtils::getTextImage(text, font, metrics, pen, outlinePen); });
  renderItem.m_textPixelOffset.x -= 1;
  // The offset y is set afresh from the scaled font's metrics. With an ascent of 12, no vertical
  // offset and a rectangle 15 high it is 6 - 15 = -9.
  renderItem.m_textPixelOffset.y = (metrics->ascent() + definition.VerticalOffset) / 2 - renderItem.m_textRectangle.height();
  return result;
}

// ---- Icons --------------------------------------------------------------------------------

DuzQImagePtr DuzFrame::GetIcon(DuzRenderItem& renderItem) {
  // The picture sources are tried in a fixed order and a later one replaces an earlier: tide
  // station, SVG symbol, atlas icon, then the item's own image. A depth is painted last, over
  // whichever remains.
  const DuzFilePtr chart = renderItem.m_duzFile.toStrongRef();
  const DuzRenderAssetsPtr assets = AssetsOf(GetRenderAssetsMap(), chart);
  const DuzPresentationPtr presentation = chart ? chart->GetPresentation() : DuzPresentationPtr();
  if (!chart || !assets || !presentation) return {};
  if (!m_view) throw DuzException("!m_view.isNull()");
  // Assets not yet given options by a render draw with the defaults.
  const DuzViewOptionsPtr options = assets->viewOptions() ? assets->viewOptions() : DuzViewOptionsPtr::create();
  // The anchor at the picture's centre, in whole pixels: a width of 25 gives 12. It reads the
  // image, so callers test for null first.
  const auto half = [](const DuzQImagePtr& image) { return DuzPixelPoint{image->width() / 2, image->height() / 2}; };

  DuzQImagePtr result;
  // Station id 0 is valid; a negative id means the item has no station.
  if (renderItem.m_tideStationId >= 0) {
    result = DuzRenderItem::RenderTideCurrentStation(assets, renderItem, options, 0.0, m_view->MaxLevel());
    if (result) {
      renderItem.m_iconPixelOffset = half(result);
      if (renderItem.m_featureType == DuzFeatureTypes_CurrentStation ||
          renderItem.m_featureType == DuzFeatureTypes_TideCurrentStation) {
        // An assignment, not an added bit: whatever point flags the item had are replaced.
        renderItem.m_pointFlags = static_cast<DuzPointFlags>(DuzPointFlags_ORIENTATION_NORTH_UP);
      }
    }
  }

  float scale = options->m_symbolScaleFactor;
  if (renderItem.m_hasText || renderItem.m_hasEncText || renderItem.m_linkTextAndIcon || renderItem.m_hasDepth) {
    // A symbol that goes with a text or a depth follows the text factor, so that both grow
    // together, and stays at 1 under a text theme.
    scale = (presentation->m_themeType & DuzThemeType_Text) != 0 ? 1.0f : options->m_textScaleFactor;
  }

  if (renderItem.m_svgSymbolIndex >= 0) {
    result = presentation->GetIconImageFromSvg(static_cast<UInt32>(renderItem.m_svgSymbolIndex), scale, true, true);
    if (result) renderItem.m_iconPixelOffset = half(result);
  } else if (result) {
    renderItem.m_iconPixelOffset = half(result);
  }
  if (renderItem.m_hasIcon) result = chart->GetIconImage(renderItem.m_textureMapUuid, renderItem.m_iconIndex);
  if (renderItem.m_renderImageInfo && renderItem.m_renderImageInfo->m_image) {
    result = renderItem.m_renderImageInfo->m_image;
    // The image info's coordinates change sign to become the offset: x = -8 gives an offset of 8.
    renderItem.m_iconPixelOffset = DuzPixelPoint{-renderItem.m_renderImageInfo->m_x, -renderItem.m_renderImageInfo->m_y};
  }

  if (renderItem.m_hasDepth && result) {
    // The depth goes onto a new image because result may be the very image held by the item's
    // image info, where the number would stay for every later use.
    auto withDepth = DuzQImagePtr::create(result->size(), result->format());
    // A new QImage has uninitialised pixels, so it is filled before the symbol is drawn over it.
    withDepth->fill(19u);  // alpha 0
    QPainter painter(withDepth.data());
    painter.drawImage(QPoint(0, 0), *result);
    // Moves the origin to the symbol's anchor, after the symbol itself was drawn at the corner, so
    // the depth is placed relative to the anchor.
    painter.translate(renderItem.m_iconPixelOffset.x, renderItem.m_iconPixelOffset.y);
    const DuzSoundingTexturePtr texture = presentation->m_soundingTextureMap[renderItem.m_textureMapUuid];
    const DuzDepthUnits units = options->depthUnits();
    // Strictly below 30 metres: 29.9 may show its fraction, 30.0 does not, and feet never do.
    const bool drawFractional = renderItem.m_duzDepth.Meters() < 30.0 && units != DuzDepthUnits_Feet;
    DuzRenderItem::RenderDepth(painter, assets, renderItem.m_duzDepth, units, texture, scale, drawFractional);
    painter.end();
    // The number is now part of the picture, so the caller's item loses its depth value.
    renderItem.m_duzDepth = DuzDepth(DuzDepth::invalidValue);
    result = withDepth;
  }
  return result;
}

QRect DuzFrame::GetIconRectangle(const DuzRenderItem& renderItem, QTransform tileToFrame) const {
  const DuzFilePtr chart = renderItem.m_duzFile.toStrongRef();
  const DuzPresentationPtr presentation = chart ? chart->GetPresentation() : DuzPresentationPtr();
  // The index comes from the chart: one outside the icon table has no icon.
  if (!presentation || !presentation->m_iconTable || renderItem.m_iconIndex < 0 ||
      static_cast<std::size_t>(renderItem.m_iconIndex) >= presentation->m_iconTable->m_icons.size() ||
      !renderItem.m_positions || renderItem.m_positions->empty()) {
    return QRect();
  }
  const TextureInfoStruct& entry = presentation->m_iconTable->m_icons[static_cast<std::size_t>(renderItem.m_iconIndex)];
  const DuzTilePointF& first = renderItem.m_positions->front().m_location;
  const QPointF p = tileToFrame.map(QPointF(first.x, first.y));
  // The first position is the icon's lower left corner, with y growing downwards. Rounding
  // outwards covers pixels touched in part: a point at (10.3, 50.6) with a 16 by 20 icon gives
  // corners (10, 30) and (27, 51). QRect counts both corners in, so that is 18 by 22 pixels.
  return QRect(QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y() - entry.Height))),
               QPoint(static_cast<int>(std::ceil(p.x() + entry.Width)), static_cast<int>(std::ceil(p.y()))));
}

QRect DuzFrame::GetIconRectangle(const DuzRenderItem& /*renderItem*/) {
  qDebug() << "GetIconRectangle" << "Not Implemented." << __FILE__ << __LINE__;
  throw DuzNotImplementedException("Not implemented yet!");
}

QRect DuzFrame::getTextCollisionRectangle(DuzPresentationPtr presentation, DuzRenderAssets& renderAssets,
                                          const DuzRenderItem& renderItem, QTransform tileToFrame, int padding) const {
  // The same measurement FilterRenderItems uses for its collision test, so both agree for equal
  // padding.
  return renderItem.GetTextCollisionRectangle(presentation, renderAssets, tileToFrame, padding);
}

}  // namespace DuzLib

// The render items of a vector tile: what the frame draws over the tiles once
// every tile of a view is done (texts, icons, SVG and vector symbols, depth
// digits, station glyphs), one item per qualifying object and kind, plus the
// contour depth labels the tile draws itself right after their feature.
//
// An object qualifies under the view options the way a point query sees it
// (category filter, depth ranges, spot soundings), and whether it is a hazard
// decides which definitions supply its items.
#include "tovrine/DuzVectorTile.h"

#include "tovrine/DuzContext.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzVectorObject.h"

#include <QList>

#include <algorithm>
#include <cstdlib>

namespace DuzLib {

namespace {

// Line definition of contours that name none.
constexpr Int32 kContourLineDefinition = 6;
// RenderHints: the smallest level of the object, and no texts on its labels.
constexpr byte kRenderHintsMinLevel = 0x1F;
// Both parts share one byte: 0x4C means level 12 at the least and no texts, while 0x0C means the
// same level with texts.
constexpr byte kRenderHintsNoText = 0x40;
// Attribute flags (usage and value type together) of a station's id.
constexpr int kStationIdFlags = 0x1302;
// Fixed category bit of points of interest.
constexpr DuzTarrowFeatureCategories kPointOfInterestCategory = static_cast<DuzTarrowFeatureCategories>(2);

// Types whose point items carry depth digits. ShoalcraftContour is not among them, though
// IsContourType below accepts it, so the two tests are not interchangeable.
bool IsDepthLabelType(DuzFeatureTypes type) {
  return type == DuzFeatureTypes_DepthSounding || type == DuzFeatureTypes_ENC_SOUNDG ||
         type == DuzFeatureTypes_DepthContour || type == DuzFeatureTypes_ENC_DEPCNT;
}

// Types whose line labels go to the tile's own label table and whose hazard lines use the
// feature's own line definition.
bool IsContourType(DuzFeatureTypes type) {
  return type == DuzFeatureTypes_DepthContour || type == DuzFeatureTypes_ShoalcraftContour ||
         type == DuzFeatureTypes_ENC_DEPCNT;
}

bool IsStationType(DuzFeatureTypes type) {
  return type == DuzFeatureTypes_TideStation || type == DuzFeatureTypes_CurrentStation ||
         type == DuzFeatureTypes_TideCurrentStation;
}

// The virtual forms are drawn like the plain ones.
byte PlainGeometryType(byte type) {
  // Clears just the virtual bit and leaves the object itself unchanged, so code that reads
  // GeometryType from the object still sees the virtual form.
  return (type & DuzGeometryType_Virtual) != 0 ? static_cast<byte>(type & ~DuzGeometryType_Virtual) : type;
}

// Whether an item has anything to draw.
bool Drawable(const DuzRenderItem& item) {
  return item.m_render && (item.m_hasText || item.m_hasIcon || item.m_tideStationId >= 0 ||
                           item.m_svgSymbolIndex >= 0 || !item.m_vectorSymbolName.isEmpty() || item.m_hasDepth ||
                           item.m_hasImage || item.m_hasEncText);
}

// Guards the text style index: without a presentation or table, or with an index outside the
// table, the item simply gets no text.
bool HasTextDefinition(const DuzPresentationPtr& presentation, Int32 index) {
  return presentation && presentation->m_textDefinitionTable && index >= 0 &&
         index < presentation->m_textDefinitionTable->m_definitionsCount;
}

// The scale of depth digits: texts of a text theme keep their size.
float DigitScale(const DuzPresentationPtr& presentation, const DuzViewOptions& viewOptions) {
  // This is a bit test, so a theme that combines text with other types keeps the scale of 1 as
  // well.
  if (presentation && (presentation->m_themeType & DuzThemeType_Text) != 0) return 1.0f;
  return viewOptions.textScaleFactor();
}

// Returns -1 when no vector options are there to name a text definition.
Int32 SoundingTextIndex(const DuzPresentationPtr& presentation) {
  return presentation && presentation->m_vectorOptions ? presentation->m_vectorOptions->m_vectorOptions.SoundingTextIndex
                                                       : -1;
}

// An invalid depth stands for no depth and is passed through, so that the offset is added only to
// real depths.
DuzDepth WithOffset(const DuzDepth& depth, const DuzDepth& offset) {
  return depth.IsValid() ? depth + offset : depth;
}

// A range of `ranges` holds one of the valid depths, each range asked for
// depth, then shallow, then deep.
bool AnyRangeHolds(const std::vector<DuzDepthRange>& ranges, const DuzDepth& depth, const DuzDepth& shallow,
                   const DuzDepth& deep) {
  // With no ranges at all this is false, so callers test for an empty list first when that should
  // mean no filter.
  return std::any_of(ranges.begin(), ranges.end(), [&](const DuzDepthRange& range) {
    return (depth.IsValid() && range.contains(depth)) || (shallow.IsValid() && range.contains(shallow)) ||
           (deep.IsValid() && range.contains(deep));
  });
}

}  // namespace

// ---- The tile interface ----

DuzRenderItemVectorPtr DuzBaseVectorTile::GetRenderItems(TileIdPtr targetTileId) {
  // The tile's own id or a null target returns the stored list itself, not a copy, so a change
  // made through it changes the tile. Another target gets a new list with the positions moved into
  // the sub-tile's fractions.
  if (!m_renderItems) return DuzRenderItemVectorPtr::create();
  if (!targetTileId || *targetTileId == m_tileId) return m_renderItems;

  DuzRenderItemVectorPtr result = DuzRenderItemVectorPtr::create();
  result->reserve(m_renderItems->size());
  const QTransform transform = m_tileId.GetTransform(*targetTileId);
  for (const DuzRenderItem& item : *m_renderItems) {
    if (!item.m_positions) continue;
    DuzRenderPositionVectorPtr kept = DuzRenderPositionVectorPtr::create();
    for (const DuzRenderPosition& position : *item.m_positions) {
      const QPointF mapped = transform.map(QPointF(position.m_location.x, position.m_location.y));
      // A position on the sub-tile's border belongs to its neighbour as well;
      // only one strictly inside is kept.
      if (mapped.x() > 0.0 && mapped.x() < 1.0 && mapped.y() > 0.0 && mapped.y() < 1.0) {
        // For the right-hand child one level down, x of 0.75 becomes 0.5 and is kept, while 0.25
        // becomes -0.5 and was dropped by the test above.
        DuzRenderPosition moved = position;
        moved.m_location = DuzTilePointF{mapped.x(), mapped.y()};
        kept->push_back(moved);
      }
    }
    if (kept->empty()) continue;
    // The item is copied before its positions are replaced, so the tile's own list keeps the full
    // set for other sub-tiles.
    DuzRenderItem copy(item);
    copy.m_positions = kept;
    result->push_back(copy);
  }
  return result;
}

// Creates the list on demand, but createRenderItems starts a new one, so an item added before that
// call is dropped from the tile.
void DuzVectorTile::AddEncRenderItem(DuzRenderItem item, DuzFeaturePtr /*feature*/) {
  if (!m_encRenderItems) m_encRenderItems = DuzRenderItemVectorPtr::create();
  m_encRenderItems->push_back(item);
}

// ---- Building ----

void DuzVectorTile::createRenderItems(bool create) {
  // Both lists are replaced first, so they are valid and empty even when the method returns early.
  m_renderItems = DuzRenderItemVectorPtr::create();
  m_encRenderItems = DuzRenderItemVectorPtr::create();
  // Items are judged under the view options of the render assets: a tile
  // made without them keeps empty lists.
  if (!create || !m_renderAssets || !m_renderAssets->m_viewOptions || !m_renderAssets->m_settings) return;
  m_renderItems = createRenderItems(m_objects);
}

// Decides for each object whether it shows and whether it is a hazard, then hands it to the method
// for its geometry. The numbered steps depend on their order: the hazard is settled before the
// category and range filters, because a hazard passes both.
DuzRenderItemVectorPtr DuzVectorTile::createRenderItems(std::vector<DuzVectorObject> objects) {
  DuzRenderItemVectorPtr result = DuzRenderItemVectorPtr::create();
  result->reserve(objects.size());

  const DuzSettingsPtr settings = m_duzSettings ? m_duzSettings : DuzSettingsPtr::create();
  // The label placer is set up before the early return below, so it follows the settings even when
  // no item is made. Only a leaf tile gets extra levels; others pass 0.
  m_contourLabel = DuzContourLabel(settings->m_contourGridSize, settings->m_contourGridDeadspace,
                                   settings->m_contourChainsPerFeature, settings->m_contourLabelsPerChain,
                                   settings->m_contourDistanceBetween, m_isLeaf ? settings->m_contourOverzoomLevels : 0);

  const DuzFilePtr file = m_duzFile.toStrongRef();
  // The loop and the checks in it dereference these without asking again.
  if (objects.empty() || !file || !m_presentation || !m_renderAssets || !m_renderAssets->m_viewOptions ||
      !m_renderAssets->m_settings) {
    return result;
  }
  const DuzViewOptions& options = *m_renderAssets->m_viewOptions;
  const DuzDepth safety = options.m_safetyDepth;
  const DuzDepth offset = options.offset();
  // Visibility is judged at the tile's own level here, whereas drawing builds its context with the
  // target's level.
  const DuzContextPtr context = DuzContextPtr::create(m_presentation, m_renderAssets->m_viewOptions,
                                                      m_renderAssets->m_settings, m_tileId.GetLevel());
  const UInt32 displayMask =
      file->GetFeatureCategories()->maskByCategories(static_cast<DuzTarrowFeatureCategories>(options.m_displayCategories));

  // Counts only the objects that get as far as the switch, not positions in the list.
  int index = 0;
  for (const DuzVectorObject& object : objects) {
    const DuzFeaturePtr& feature = object.m_feature;
    if (!feature) continue;
    const DuzFeatureTypes type = feature->featureType();

    // 1, 2. Depths start invalid; the ranges of the type, then of the class.
    DuzDepth depth;
    DuzDepth shallow;
    DuzDepth deep;
    std::vector<DuzDepthRange> ranges;
    for (const DuzDepthRange& range : options.m_depthFilters.value(static_cast<int>(type))) ranges.push_back(range);
    if (feature->hasEncObjl()) {
      // The ranges of type and class are pooled, so an object passes if either set holds its
      // depth.
      for (const DuzDepthRange& range : options.m_encDepthFilters.value(feature->EncObjl())) ranges.push_back(range);
    }

    // 3, 4. Hazards: a candidate as shallow as the safety depth.
    const bool candidate = options.m_hazardTypes.contains(static_cast<int>(type)) ||
                           (feature->categories() & options.m_hazardCategories) != 0 || options.m_forceHazards ||
                           !ranges.empty();
    // Depths are filled in only for candidates. That is why having ranges makes an object a
    // candidate: without it, step 8 would have no depth to compare.
    bool hazard = false;
    if (candidate) {
      // The feature's own DuzDepth comes before the depth in metres, which is converted only when
      // the first is absent.
      if (feature->hasDuzDepth() || feature->hasHazardDuzDepth()) {
        depth = feature->duzDepth();
      } else if (feature->definition()->depthAttributeIndex() >= 0 || feature->hasHazardDepth()) {
        depth = DuzDepth::FromMeters(feature->depth());
      }
      // The offset goes in before the comparison with the safety depth. A depth of 4 m with an
      // offset of 1.5 m counts as 5.5 m and is no hazard at a safety depth of 5 m.
      depth = WithOffset(depth, offset);
      if (feature->hasDuzShallowDepth()) shallow = WithOffset(feature->duzShallowDepth(), offset);
      if (feature->hasDuzDeepDepth()) deep = WithOffset(feature->duzDeepDepth(), offset);
      // The shallow end alone can make a hazard: depth 12 m and shallow 4 m is one at a safety
      // depth of 5 m. The deep end plays no part, and without a valid safety depth there are no
      // hazards.
      hazard = safety.IsValid() &&
               ((depth.IsValid() && depth <= safety) || (shallow.IsValid() && shallow <= safety));
    }

    // 5. The feature's own visibility.
    if (!feature->isVisible(context, object.m_geometry)) continue;

    // 6. Spot soundings follow their switch and are never hazards.
    bool wanted = true;
    if (type == DuzFeatureTypes_DepthSounding) {
      // Clearing the flag takes away the hazard's exemption from the filters below, so a spot
      // sounding in a hidden category is dropped, and with the switch off it gets no item.
      hazard = false;
      wanted = options.m_spotSoundingVisible;
    }

    // 7. Hidden categories keep only hazards.
    if (feature->categories() != 0 && (displayMask & feature->categories()) == 0 && !hazard) continue;

    // 8. Soundings need the switch or forced hazards; other objects the
    // depth ranges.
    const byte geometryType = PlainGeometryType(object.m_objectStruct.GeometryType);
    if (geometryType == DuzGeometryType_Sounding) {
      // This only asks whether some sounding could show at all; addSoundingRenderItem then judges
      // each one by its own depth.
      if (!options.m_forceHazards && !options.m_spotSoundingVisible) continue;
    } else if (!hazard) {
      if (!wanted) continue;
      // The ranges filter only objects with a valid depth; one without depths stays. One matching
      // depth suffices: with a range of 0 to 10 m, depth 12 m and shallow 8 m is kept.
      if (!ranges.empty() && (depth.IsValid() || shallow.IsValid() || deep.IsValid()) &&
          !AnyRangeHolds(ranges, depth, shallow, deep)) {
        continue;
      }
    }

    // 9. Unwanted objects show only as forced hazards.
    if (!wanted && !(hazard && options.m_forceHazards)) continue;

    // 10. The items of the geometry.
    const DuzFeatureDefinitionPtr& definition = feature->definition();
    switch (geometryType) {
      case DuzGeometryType_Sounding:
        // The ranges go along because a sounding geometry holds many depths, which cannot be
        // settled for the object as a whole.
        addSoundingRenderItem(object, result, ranges);
        break;
      case DuzGeometryType_Point:
        if (hazard) {
          // The hazard symbol is added ahead of the plain one and needs both a definition and the
          // highlight option; without them the plain symbol still follows.
          if (definition->hazardPointDefinitionIndex() >= 0 && options.symbolHighlightEnabled()) {
            addPointRenderItem(object, index, result, true);
          }
          // A hazard with depth digits gets no plain item, which would put a second set of digits
          // at the same position.
          if (!IsDepthLabelType(type)) addPointRenderItem(object, index, result, false);
        } else {
          addPointRenderItem(object, index, result, false);
        }
        break;
      case DuzGeometryType_Line:
        // A contour needs no hazard definition, since addLineRenderItem falls back on the
        // feature's own line definition for it.
        if (hazard && (definition->hazardLineDefinitionIndex() >= 0 || IsContourType(type))) {
          addLineRenderItem(object, index, result, true);
        }
        addLineRenderItem(object, index, result, false);
        break;
      case DuzGeometryType_Area:
        addAreaRenderItem(object, index, result, false);
        // For areas the hazard item comes after the plain one, unlike points and lines.
        if (hazard && definition->hazardAreaDefinitionIndex() >= 0) addAreaRenderItem(object, index, result, true);
        break;
      default:
        break;
    }
    ++index;
  }
  return result;
}

// ---- One object's items ----

void DuzVectorTile::addPointRenderItem(const DuzVectorObject& item, int /*index*/, DuzRenderItemVectorPtr& renderItems,
                                       bool hazard) {
  // Builds one item from the point definition, the depth digits and the station id, and adds it
  // only if something drawable and a position result.
  const DuzFeaturePtr& feature = item.m_feature;
  const DuzFilePtr file = m_duzFile.toStrongRef();
  if (!feature || !item.m_geometry || !file || !m_renderAssets || !m_renderAssets->m_viewOptions) return;
  const DuzViewOptions& options = *m_renderAssets->m_viewOptions;
  const DuzFeatureDefinitionPtr& definition = feature->definition();
  const DuzFeatureTypes type = feature->featureType();

  // 1. Depth sources.
  if (type == DuzFeatureTypes_ShoalcraftContour && !options.hdDepthSourcesVisible()) return;
  // With both sources switched on, these contours give way: they show only when the ENC source is
  // on and the HD source is off.
  if (type == DuzFeatureTypes_ENC_DEPCNT && !(options.encDepthSourcesVisible() && !options.hdDepthSourcesVisible())) {
    return;
  }

  // 2, 3.
  const Int32 pointIndex = hazard && !IsDepthLabelType(type) ? definition->hazardPointDefinitionIndex()
                                                             : feature->pointDefinitionIndex();
  DuzRenderItem renderItem(item.m_objectStruct, *definition, file, m_tileId);
  renderItem.m_isHazard = hazard;

  // 4. Text and symbol of the point definition.
  const DuzPresentationPtr& presentation = m_presentation;
  // An index outside the table does not end the method: the item may still get depth digits or a
  // station id below.
  if (presentation && presentation->m_pointDefinitions && pointIndex >= 0 &&
      pointIndex < presentation->m_pointDefinitions->Count()) {
    const DuzPointDefinitionStruct point = presentation->m_pointDefinitions->at(pointIndex);
    // A point drawn by its SVG icon alone is kept as well.
    if (!point.HasText() && !point.HasIcon() && !point.HasSvgIcon() && !point.HasVectorSymbolNameIndex() &&
        definition->depthAttributeIndex() < 0) {
      return;
    }
    const bool pointOfInterest = (definition->categories() & file->GetFeatureCategoryMaskByCategories(
                                                                 kPointOfInterestCategory)) != 0;
    // Points of interest have two switches. This one removes the whole item, while the label
    // switch below takes away just the text and leaves the symbol.
    if (pointOfInterest && !options.m_pointsOfInterest) return;
    if (point.HasText() && HasTextDefinition(presentation, point.TextIndex) &&
        (!pointOfInterest || options.m_pointsOfInterestLabels)) {
      renderItem.m_textStyleIndex = point.TextIndex;
      renderItem.SetText(feature->textLabel());
    }
    // A definition may carry several symbols, but one is used: the icon first, then the SVG icon,
    // then the named vector symbol.
    if (point.HasIcon()) {
      renderItem.m_hasIcon = true;
      renderItem.m_iconIndex = point.IconIndex;
      if (const DuzIconTablePtr& icons = presentation->m_iconTable) {
        renderItem.m_textureMapUuid = icons->m_uuid;
        // The cast turns a negative index into a huge one, so this single comparison covers both
        // ends of the table.
        if (static_cast<std::size_t>(point.IconIndex) < icons->m_icons.size()) {
          // A DeltaX of 7 gives -6.5 and so -6, while -7 gives 7.5 and so 7.
          const TextureInfoStruct& cell = icons->m_icons[static_cast<std::size_t>(point.IconIndex)];
          // int() truncates toward zero, as the icon's cell is anchored.
          renderItem.m_iconPixelOffset = DuzPixelPoint{static_cast<int>(-cell.DeltaX + 0.5f),
                                                       static_cast<int>(-cell.DeltaY + 0.5f)};
        }
      }
    } else if (point.HasSvgIcon()) {
      // The index may be stored with a negative sign, but the item needs it positive, because
      // Drawable reads a negative one as no symbol: -12 becomes 12.
      renderItem.m_svgSymbolIndex = std::abs(point.IconIndex);
    } else if (point.HasVectorSymbolNameIndex() && m_renderAssets->m_presentation) {
      renderItem.m_svgSymbolIndex = m_renderAssets->m_presentation->GetSvgVectorSymbol(point.VectorSymbolNameIndex);
    }
    renderItem.m_linkTextAndIcon = point.LinkTextAndIcon();
    renderItem.m_pointFlags = static_cast<DuzPointFlags>(point.Flags);
  }

  // 5. Depth digits of soundings and contours.
  if (IsDepthLabelType(type) && definition->depthAttributeIndex() >= 0 && presentation) {
    const float scale = DigitScale(presentation, options);
    DuzDepth depth = DuzDepth::FromMeters(feature->depth());
    // Contours are shown with the offset added; a spot sounding keeps the feature's depth as it
    // is.
    if (type != DuzFeatureTypes_DepthSounding) depth = depth + options.offset();
    const Int32 soundingText = SoundingTextIndex(presentation);
    // This and the text style below overwrite what the point definition set above, so the digits
    // take precedence over icon and label styles.
    renderItem.m_textureMapUuid = hazard ? presentation->GetHazardSoundingTextureUuid(scale)
                                         : presentation->GetSoundingTextureUuid(soundingText, scale, QColor());
    renderItem.m_duzDepth = depth;
    renderItem.m_hasDepth = true;
    renderItem.m_textStyleIndex = soundingText;
  }

  // 6. Stations carry their id; the last id attribute wins.
  if (IsStationType(type)) {
    for (const DuzAttributePtr& attribute : feature->attributes()) {
      // All bits of the mask must be set; an attribute that shares only some of them is not a
      // station id.
      if (attribute && (attribute->flags() & kStationIdFlags) == kStationIdFlags) {
        renderItem.m_tideStationId = attribute->toInt();
      }
    }
  }

  // 7.
  const DuzRenderPositionVectorPtr positions = item.m_geometry->GetRenderPositions();
  // A station id alone makes the item drawable, so a station needs no text or symbol in its point
  // definition.
  if (!Drawable(renderItem) || !positions || positions->empty()) return;
  renderItem.m_positions = positions;
  renderItems->push_back(renderItem);
}

void DuzVectorTile::addLineRenderItem(const DuzVectorObject& item, int /*index*/, DuzRenderItemVectorPtr& renderItems,
                                      bool hazard) {
  // Makes the label item of a line. Contours end in the tile's label table, other lines in the
  // list passed in.
  const DuzFeaturePtr& feature = item.m_feature;
  const DuzFilePtr file = m_duzFile.toStrongRef();
  const DuzPresentationPtr& presentation = m_presentation;
  if (!feature || !item.m_geometry || !file || !presentation || !presentation->m_lineDefinitions || !m_renderAssets ||
      !m_renderAssets->m_viewOptions) {
    return;
  }
  const DuzViewOptions& options = *m_renderAssets->m_viewOptions;
  const DuzFeatureDefinitionPtr& definition = feature->definition();
  const DuzFeatureTypes type = feature->featureType();

  // 1, 2. The line definition, which must have text.
  Int32 lineIndex = hazard ? definition->hazardLineDefinitionIndex() : feature->lineDefinitionIndex();
  // The fallback covers these two contour types only; other lines without a definition leave at
  // the range check.
  if (lineIndex == -1 && (type == DuzFeatureTypes_ShoalcraftContour || type == DuzFeatureTypes_ENC_DEPCNT)) {
    lineIndex = kContourLineDefinition;
  }
  // A hazard contour takes the feature's own definition, which also overrides the fallback just
  // above.
  if (hazard && IsContourType(type)) lineIndex = feature->lineDefinitionIndex();
  if (lineIndex < 0 || lineIndex >= presentation->m_lineDefinitions->Count()) return;
  const DuzLineDefinitionStruct line = presentation->m_lineDefinitions->at(lineIndex);
  // The items of lines are labels, so a definition without text yields none.
  if (!line.HasText()) return;

  // 3, 4.
  DuzRenderItem renderItem(item.m_objectStruct, *definition, file, m_tileId);
  renderItem.m_isHazard = hazard;
  // For lines the hint suppresses the depth digits along with the text, as both are set inside
  // this block.
  if ((item.m_objectStruct.RenderHints & kRenderHintsNoText) == 0 && HasTextDefinition(presentation, line.TextIndex)) {
    renderItem.m_textStyleIndex = line.TextIndex;
    renderItem.SetText(feature->textLabel());
    // Depth contours carry the water level in their depth already.
    const DuzDepth offset = type == DuzFeatureTypes_DepthContour ? DuzDepth(0) : options.offset();
    if (definition->depthAttributeIndex() >= 0) renderItem.SetDepth(DuzDepth::FromMeters(feature->depth()) + offset);
    // The second call replaces the depth set from metres, so a valid DuzDepth wins when a feature
    // has both.
    if (feature->hasDuzDepth() && feature->duzDepth().IsValid()) renderItem.SetDepth(feature->duzDepth() + offset);
    if (renderItem.m_hasDepth) {
      renderItem.m_textureMapUuid =
          presentation->GetSoundingTextureUuid(line.TextIndex, DigitScale(presentation, options), QColor());
      renderItem.m_textStyleIndex = line.TextIndex;
    }
  }
  if (!Drawable(renderItem)) return;

  // 5. Contour labels go to the tile's own label table, one list of items
  // per feature, each label from the level the placer gave it.
  if (IsContourType(type) || feature->hasEncDepthContours()) {
    // This reads the object's raw type, with the virtual bit still in it, so a virtual line gets
    // no contour labels although the switch treated it as a line.
    if (item.m_objectStruct.GeometryType != DuzGeometryType_Line) return;
    const auto* lineGeometry = dynamic_cast<const DuzLineGeometry*>(item.m_geometry.data());
    if (!lineGeometry) return;
    // One placer serves all contours of the tile, so it is reset before the next line is added.
    m_contourLabel.InitRenderPositions();
    m_contourLabel.Add(*lineGeometry);
    renderItem.m_hasContourLabel = true;
    const int minLevel = item.m_objectStruct.RenderHints & kRenderHintsMinLevel;
    std::vector<DuzRenderItem> labels;
    for (int l = 0; l < m_contourLabel.levelCount(); ++l) {
      const DuzRenderPositionVectorPtr positions = m_contourLabel.GetRenderPositions(l);
      // Each placer level stands for one level beyond the tile's. On a tile at level 12, l of 2 is
      // level 14; with a smallest level of 13, the labels for l of 0 are left out.
      const int level = m_tileId.GetLevel() + l;
      if (level < minLevel || !positions || positions->empty()) continue;
      DuzRenderItem label(renderItem);
      // The positions are copied because the placer is reset and filled again for the next
      // contour, while these labels stay in the table.
      label.m_positions = DuzRenderPositionVectorPtr::create(*positions);
      // RenderContourLabels draws a label from this level upward, so labels add up: at level 14,
      // those placed for 12, 13 and 14 all qualify.
      label.m_minLevel = static_cast<sbyte>(level);
      labels.push_back(label);
    }
    // An empty list is not stored, so the lookup made while drawing finds nothing and returns at
    // once.
    if (!labels.empty()) m_contourLabelRenderItems.insert(item.m_objectStruct.FeatureId, labels);
    return;
  }

  const DuzRenderPositionVectorPtr positions = item.m_geometry->GetRenderPositions();
  // Without a position there is nowhere to put the label, so no item is added.
  if (!positions || positions->empty()) return;
  renderItem.m_positions = positions;
  renderItems->push_back(renderItem);
}

void DuzVectorTile::addAreaRenderItem(const DuzVectorObject& item, int /*index*/, DuzRenderItemVectorPtr& renderItems,
                                      bool hazard) {
  // Makes the label item of an area, from the hazard or the feature's own definition. There is no
  // fallback definition as there is for contours.
  const DuzFeaturePtr& feature = item.m_feature;
  const DuzFilePtr file = m_duzFile.toStrongRef();
  const DuzPresentationPtr& presentation = m_presentation;
  if (!feature || !item.m_geometry || !file || !presentation || !presentation->m_areaDefinitionTable ||
      !m_renderAssets || !m_renderAssets->m_viewOptions) {
    return;
  }
  const DuzFeatureDefinitionPtr& definition = feature->definition();
  const Int32 areaIndex = hazard ? definition->hazardAreaDefinitionIndex() : feature->areaDefinitionIndex();
  if (areaIndex < 0 || areaIndex >= presentation->m_areaDefinitionTable->Count()) return;
  const DuzAreaDefinitionStruct area = presentation->m_areaDefinitionTable->at(areaIndex);
  // This comes before the depth is looked at, so an area whose definition has no text gets no
  // depth digits either.
  if (!area.HasText()) return;

  DuzRenderItem renderItem(item.m_objectStruct, *definition, file, m_tileId);
  renderItem.m_isHazard = hazard;
  // The depth is set outside the text block, so unlike a line, an area marked for no texts can
  // still show its depth.
  if (definition->depthAttributeIndex() >= 0) {
    renderItem.SetDepth(DuzDepth::FromMeters(feature->depth()) + m_renderAssets->m_viewOptions->offset());
  }
  if ((item.m_objectStruct.RenderHints & kRenderHintsNoText) == 0 && HasTextDefinition(presentation, area.TextIndex)) {
    renderItem.m_textStyleIndex = area.TextIndex;
    renderItem.SetText(feature->textLabel());
  }
  const DuzRenderPositionVectorPtr positions = item.m_geometry->GetRenderPositions();
  // The item shares the geometry's position list rather than copying it, unlike the contour
  // labels.
  if (!Drawable(renderItem) || !positions || positions->empty()) return;
  renderItem.m_positions = positions;
  renderItems->push_back(renderItem);
}

// Adds one item per sounding that passes, judged by its own depth rather than by the feature's.
void DuzVectorTile::addSoundingRenderItem(const DuzVectorObject& item, DuzRenderItemVectorPtr& renderItems,
                                          const std::vector<DuzDepthRange>& depthRanges) {
  const auto* geometry = dynamic_cast<const DuzSoundingGeometry*>(item.m_geometry.data());
  const DuzFilePtr file = m_duzFile.toStrongRef();
  if (!geometry || !item.m_feature || !file || !m_renderAssets || !m_renderAssets->m_viewOptions) return;
  const DuzViewOptions& options = *m_renderAssets->m_viewOptions;
  const DuzDepth safety = options.m_safetyDepth;

  // One set of textures is passed to the factory for all soundings of this geometry.
  DuzRenderItemFactory::SoundingTextures textures;
  for (const DuzSounding& sounding : geometry->GetSoundings()) {
    const DuzDepth depth = WithOffset(sounding.m_depth, options.offset());
    // A single sounding is a hazard only while hazards are forced; otherwise the switch and the
    // ranges alone decide.
    const bool hazard = options.m_forceHazards && safety.IsValid() && depth <= safety;
    const bool inRange = depthRanges.empty() ||
                         std::any_of(depthRanges.begin(), depthRanges.end(),
                                     [&](const DuzDepthRange& range) { return range.contains(depth); });
    // A hazard shows regardless of the switch and the ranges. With hazards forced, the switch off
    // and a safety depth of 5 m, a sounding at 4 m stays and one at 8 m is left out.
    if (!hazard && !(options.m_spotSoundingVisible && inRange)) continue;
    // The sounding is passed with its own depth; the depth with the offset served only for the
    // tests above.
    renderItems->push_back(DuzRenderItemFactory::CreateFromSounding(item.m_objectStruct, *item.m_feature->definition(),
                                                                    sounding, file, m_tileId, m_presentation,
                                                                    m_renderAssets, &textures));
  }
}

}  // namespace DuzLib

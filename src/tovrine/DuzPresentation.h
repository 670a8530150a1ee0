// The style set of one chart file: its themes (day, night, large text …) and,
// for the theme selected, the colour table, text definitions, icon table with
// its atlas and vector symbol tables; beside them what all themes share (point,
// line and area definitions, line patterns, vector options, the ENC material).
// It reads the chart's presentation chain as a block processor and re-reads a
// theme's recorded blocks when another theme is selected.
//
// No lock: the callers serialise every use (render and query run under the
// application's chart mutex).
#pragma once

#include "tovrine/DuzAreaDefinition.h"
#include "tovrine/DuzAttribute.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzColorTable.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzDynamicTextureMap.h"
#include "tovrine/DuzEncMarinerSettings.h"
#include "tovrine/DuzEncSvgDefinition.h"
#include "tovrine/DuzFileSource.h"
#include "tovrine/DuzIconTable.h"
#include "tovrine/DuzLineDefinition.h"
#include "tovrine/DuzPointDefinition.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzTextDefinitionTable.h"
#include "tovrine/DuzTypes.h"
#include "tovrine/DuzVectorOptions.h"
#include "tovrine/DuzVectorSymbolTable.h"

#include <QColor>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <utility>

namespace DuzLib {

class DuzContourIntervalSetCollection;
using DuzContourIntervalSetCollectionPtr = QSharedPointer<DuzContourIntervalSetCollection>;
class DuzContourIntervalSetChecker;
using DuzContourIntervalSetCheckerPtr = QSharedPointer<DuzContourIntervalSetChecker>;
class DuzSoundingTexture;
using DuzSoundingTexturePtr = QSharedPointer<DuzSoundingTexture>;

// Flags of the selected theme. LargeText (20) includes the Text bit (4);
// SmallText is never set by a selection.
enum DuzThemeType : byte {
  DuzThemeType_Unknown = 0,
  DuzThemeType_Day = 1,
  DuzThemeType_Night = 2,
  DuzThemeType_Text = 4,
  DuzThemeType_SmallText = 12,
  DuzThemeType_LargeText = 20,
};

class DuzPresentation : public DuzBlockProcessorInterface {
 public:
  // Size of a depth sounding's subscript digits against its main digits.
  static constexpr float DepthSoundingSubscriptRatio = 0.7f;

  // An empty presentation over the chart's main dictionary.
  explicit DuzPresentation(DuzDictionaryPtr dictionary) : m_dictionary(std::move(dictionary)) {}
  ~DuzPresentation() override = default;

  // ---- Block walk and themes ------------------------------------------------------

  bool CheckBlockId(DuzBlockId blockId) override;
  // Takes one block of the presentation chain at its file offset; true.
  bool ProcessBlock(DuzBlockPtr block, Int64 offset, DuzFileSourcePtr fileSource) override;
  // The theme name index a block carries (768, 769, 776), or -1.
  static Int32 GetNameIndex(DuzBlockPtr block);

  bool SelectTheme(QString themeName, DuzFileSourcePtr fileSource);
  // False when no icon table carries the uuid.
  bool SelectTheme(QUuid uuid, DuzFileSourcePtr fileSource);

  // ---- Style lookups of the selected theme ----------------------------------------

  DuzAreaDefinitionStruct GetAreaDefinition(Int32 index);
  DuzLineDefinitionStruct GetLineDefinition(Int32 index);
  DuzPointDefinitionStruct GetPointDefinition(Int32 index);
  DuzTextDefinitionStruct GetTextDefinition(Int32 index);
  QPenPtr GetPen(Int32 index, qreal scaleFactor);
  QPenPtr GetEncPen(UInt32 index);
  QBrushPtr GetEncBrush(UInt32 index, byte alpha);
  UInt32 EncColourIndex(const QString& encColourName);
  QBrushPtr GetChartBackgroundBrush();
  QColor GetChartBackgroundColor();
  int GetSvgVectorSymbol(int symbolNameIndex);
  int GetSvgVectorSymbol(const QString& symbolName);
  int GetSvgVectorLine(const QString& lineName);
  int GetSvgVectorPattern(const QString& areaName);
  QString GetSvgText(UInt32 index);
  QByteArray GetSvgBytes(UInt32 index);
  void SetDuzContourIntervalSetChecker(DuzContourIntervalSetCheckerPtr intervalChecker);
  // Empties the icon, atlas, cut-icon, SVG-icon and sounding-texture caches
  // and the process-wide S-52 shared assets.
  void clearCache();

  // ---- Icon tables and atlases ----------------------------------------------------
  // By uuid: null (or an all-zero cell, or -1) for a uuid no table has. Throw
  // "Uuid %1 texture block not found." when the offset recorded for the uuid
  // holds no 769 block.

  DuzIconTablePtr GetIconTable(DuzFileSourcePtr fileSource, QUuid uuid);
  DuzQImagePtr GetIconTextureMap(DuzFileSourcePtr fileSource, QUuid uuid);
  TextureInfoStruct GetIcon(DuzFileSourcePtr fileSource, QUuid uuid, Int32 index);
  Int32 GetIconCount(DuzFileSourcePtr fileSource, QUuid uuid);
  // The cut icon, cached per table and index; once every index of a table has
  // been asked for, its atlas leaves the cache.
  DuzQImagePtr GetIconImage(DuzFileSourcePtr fileSource, QUuid uuid, Int32 index);
  // Icon `index` of the selected theme, cut anew; null for an empty cell, an
  // index outside the table, or no table or atlas.
  DuzQImagePtr GetIconImage(Int32 index);
  // ENC SVG symbol `index` (a symbol name index, or else the dictionary index
  // of an SVG document) rendered at `scaleFactor`. Untrimmed or offset, the
  // image is cached under the index alone (the first call's scale and flags
  // decide it; a null result is made again next time); trimmed without
  // offset it is rendered anew each time. Null when it cannot be made.
  DuzQImagePtr GetIconImageFromSvg(UInt32 index, float scaleFactor, bool trimmed, bool offset);
  // Where ENC SVG symbol `index` is anchored: its record's pivot less the
  // centre of its document's view box, in document units (the image of
  // GetIconImageFromSvg, trimmed and offset, keeps that centre in its
  // middle). Zero, the symbol centred, when the record gives no bounding box
  // or the index has no record or document. Kept per index.
  QPointF GetSvgSymbolPivotShift(UInt32 index);
  // Every icon table uuid known, the null uuid of the unnamed theme included.
  QSet<QUuid> GetAllIconTableUuids(DuzFileSourcePtr fileSource);
  // Throw "Theme index %1 not found" for an index no theme has.
  QUuid getIconTableUuidByThemeNameIndex(DuzFileSourcePtr fileSource, Int32 themeNameIndex);
  DuzQImagePtr getIconTextureMapByThemeNameIndex(DuzFileSourcePtr fileSource, Int32 themeNameIndex);

  // The icon table of chart-object query results.
  void createQueryIconTable(DuzFileSourcePtr fileSource);
  void createQueryIconTable(DuzFileSourcePtr fileSource, QUuid uuid);
  // The null uuid when no query icon table can be made.
  QUuid GetQueryIconTableUuid(DuzFileSourcePtr fileSource);
  DuzQImagePtr GetQueryIconTextureMap(DuzFileSourcePtr fileSource);
  DuzQImagePtr GetQueryIconTextureMap(DuzFileSourcePtr fileSource, QUuid uuid);

  // ---- Text textures --------------------------------------------------------------

  // The glyph atlas of `characters` in text style `textStyle` at
  // `scaleFactor`; a given pen lends its colour to the style's pen. A style
  // without a font gives the blank map.
  DuzDynamicTextureMapPtr GetTextureMappedCharacters(const QString& characters, Int32 textStyle,
                                                     double scaleFactor, QPenPtr foregroundPen,
                                                     QPenPtr outlinePen);
  // The atlas of "0123456789" in the style's own pens.
  DuzDynamicTextureMapPtr GetTextureMappedDigits(Int32 textStyle, double scaleFactor);

  // ---- Sounding digit textures ----------------------------------------------------

  // A new digit atlas (not cached) in the sounding text style of the vector
  // options at scaleFactor, drawn with the pens of `textStyle`, the text pen
  // taking `color` when it is valid.
  DuzSoundingTexturePtr GetSoundingTexture(Int32 textStyle, float scaleFactor, QColor color);
  // The uuid under which m_soundingTextureMap keeps the atlas of this style,
  // scale and colour (an invalid colour: the style's own), made on first use.
  QUuid GetSoundingTextureUuid(Int32 textStyle, float scaleFactor, QColor color);
  // The atlas of soundings that are hazards: the sounding text style in RGB
  // 255, 64, 0.
  QUuid GetHazardSoundingTextureUuid(float scaleFactor);

  // ---- Members --------------------------------------------------------------------

  DuzDictionaryPtr m_dictionary;
  DuzDictionaryPtr m_svgDictionary;
  DuzDictionaryPtr m_encObjectDescriptionDictionary;
  DuzDictionaryPtr m_encObjectAcronymDictionary;
  DuzDictionaryPtr m_encAttributeDescriptionDictionary;
  DuzDictionaryPtr m_encAttributeAcronymDictionary;
  DuzDictionaryPtr m_encAssetLookupDictionary;
  DuzEnumCollectionPtr m_encAttributeEnums;
  DuzEncSvgDefinitionPtr m_svgSymbolDefinitions;
  DuzEncSvgDefinitionPtr m_svgLinesDefinitions;
  DuzEncSvgDefinitionPtr m_svgPatternDefinitions;
  Int32 m_themeNameIndex = -1;
  EncColorPaletteId m_colourPalette = 1;
  QMap<QString, int> m_themeNameToIndex{{QString(), -1}};
  QMap<int, QString> m_indexToThemeName{{-1, QString()}};
  QHash<QString, int> m_encColourNameIndex;
  QMap<int, Int64> m_vectorSymbolSymbolTableOffsets;
  QMap<int, Int64> m_vectorSymbolPatternTableOffsets;
  QMap<int, Int64> m_vectorSymbolLineTableOffsets;
  QMap<QString, Int64> m_colorTableOffsets;
  DuzColorTablePtr m_colorTable;
  DuzPointDefinitionPtr m_pointDefinitions;
  DuzLineDefinitionPtr m_lineDefinitions;
  DuzAreaDefinitionPtr m_areaDefinitionTable;
  DuzQImagePtr m_iconTextureMap;
  QMap<QString, Int64> m_iconTableOffsets;
  QHash<QUuid, Int64> m_uuidToTableOffset;
  QHash<QUuid, QString> m_uuidToTheme{{QUuid(), QString()}};
  QHash<QString, QUuid> m_themeToUuid{{QString(), QUuid()}};
  QHash<QUuid, DuzIconTablePtr> m_iconTables;
  QHash<QUuid, DuzQImagePtr> m_textureMaps;
  QHash<QUuid, QHash<Int32, DuzQImagePtr>> m_iconImages;
  QHash<UInt32, DuzQImagePtr> m_svgIconImages;
  QHash<UInt32, QPointF> m_svgPivotShifts;
  int m_displayPixelsPerMeter = -1;
  QHash<QString, QUuid> m_soundingTextureUuidMap;
  QHash<QUuid, DuzSoundingTexturePtr> m_soundingTextureMap;
  DuzIconTablePtr m_iconTable;
  DuzIconTablePtr m_queryIconTable;
  DuzVectorOptionsPtr m_vectorOptions;
  QMap<QString, Int64> m_textDefinitionTableOffsets;
  DuzTextDefinitionTablePtr m_textDefinitionTable;
  DuzQImagePtr m_soundingsDigitsTextureMap;  // declared for pre-built digit atlases; stays empty
  QHash<QString, DuzSoundingsTextureInfo> m_soundingsDigitsTextureInfo;
  DuzQImagePtr m_contourDigitsTextureMap;
  QHash<QString, DuzSoundingsTextureInfo> m_contourDigitsTextureInfo;
  DuzEncMarinerSettingsPtr m_encMarinerSettings;
  DuzVectorSymbolTablesPtr m_vectorSymbolTables;
  DuzContourIntervalSetCollectionPtr m_contourIntervals;
  DuzContourIntervalSetCheckerPtr m_contourIntervalChecker;
  DuzThemeType m_themeType = DuzThemeType_Unknown;
  bool m_themeChanged = false;
  QBrushPtr m_chartBackgroundBrush;
};
using DuzPresentationPtr = QSharedPointer<DuzPresentation>;

}  // namespace DuzLib

// The style set of one chart file: its themes (named looks such as day,
// night or large text) and, for the theme selected, the colour table, the
// text styles, the icon table with its atlas and the vector symbol tables;
// beside them what every theme shares: point, line and area definitions,
// dash patterns, vector options and the ENC material (SVG symbol sets,
// dictionaries, mariner settings, attribute value lists).
//
// The presentation reads the chart's presentation chain as a block
// processor: the first theme met is loaded as its blocks pass, the blocks of
// the other themes are only located; selecting a theme later reads its
// recorded blocks again. Icon tables, atlases, cut icons and glyph atlases
// are kept in caches that a theme change or clearCache empties. Blocks and
// themes are in DuzPresentation.cpp; icon tables, atlases, cut icons and
// glyph atlases in DuzPresentationIcons.cpp.
//
// No lock: the callers serialise every use (the engine's C interface holds
// its chart mutex around rendering and searching).
#pragma once

#include "tovrine/DuzAreaDefinition.h"
#include "tovrine/DuzAttribute.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzColorTable.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzEncMarinerSettings.h"
#include "tovrine/DuzEncSvgDefinition.h"
#include "tovrine/DuzFileSource.h"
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
#include <QImage>
#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QUuid>

namespace DuzLib {

class DuzIconTable;
using DuzIconTablePtr = QSharedPointer<DuzIconTable>;
class DuzDynamicTextureMap;
using DuzDynamicTextureMapPtr = QSharedPointer<DuzDynamicTextureMap>;
class DuzSoundingTexture;
using DuzSoundingTexturePtr = QSharedPointer<DuzSoundingTexture>;
class DuzContourIntervalSetCollection;
using DuzContourIntervalSetCollectionPtr = QSharedPointer<DuzContourIntervalSetCollection>;
class DuzContourIntervalSetChecker;
using DuzContourIntervalSetCheckerPtr = QSharedPointer<DuzContourIntervalSetChecker>;
using DuzQImagePtr = QSharedPointer<QImage>;

// Flags of the selected theme, one byte. Large text includes the Text bit.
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
  // The size of a depth sounding's subscript digits to its main digits.
  static constexpr float DepthSoundingSubscriptRatio = 0.7f;

  // An empty presentation over the chart's main dictionary.
  explicit DuzPresentation(DuzDictionaryPtr dictionary);
  ~DuzPresentation() override;

  // ---- Block processing ----
  // True for 768, 769, 771-774, 776-781, 784-792 and 800.
  bool CheckBlockId(DuzBlockId blockId) override;
  // Takes one block of the presentation chain at file offset `offset`;
  // always true. The payload classes' and the source's exceptions pass.
  bool ProcessBlock(QSharedPointer<DuzBlock> block, Int64 offset, QSharedPointer<DuzFileSource> fileSource) override;
  // The theme name index a block carries (768 and 769: payload bytes 0-3,
  // 776: bytes 4-7), or -1 for every other block. A payload too short for
  // its index is refused with its record's reading text.
  static Int32 GetNameIndex(DuzBlockPtr block);

  // ---- Theme selection ----
  // Resolves the name to the first theme name (ascending) the request ends
  // or begins with, else to the unnamed theme; sets the theme type and, for
  // another theme than the selected one, reads its blocks. True, or throws
  // "Theme %1 color block not found." and its siblings for the texture, text
  // definition and vector symbol blocks.
  bool SelectTheme(QString themeName, DuzFileSourcePtr fileSource);
  // The theme whose icon table carries the uuid; false when none does.
  bool SelectTheme(QUuid uuid, DuzFileSourcePtr fileSource);

  // ---- Style lookups (the selected theme's tables) ----
  // The tables' own records; a table that is not loaded gives the defaults,
  // an index outside a loaded table throws the table's text.
  DuzAreaDefinitionStruct GetAreaDefinition(Int32 index) const;
  DuzLineDefinitionStruct GetLineDefinition(Int32 index) const;
  DuzPointDefinitionStruct GetPointDefinition(Int32 index) const;
  // Record `index` of the text definitions; the defaults outside the table.
  DuzTextDefinitionStruct GetTextDefinition(Int32 index) const;
  // The line definitions' pen, coloured from the selected colour table;
  // empty without line definitions.
  QPenPtr GetPen(Int32 index, qreal scaleFactor) const;
  // A plain pen (solid, width 0) or a solid brush of alpha `alpha` of colour
  // table entry `index`; empty outside the table or without one.
  QPenPtr GetEncPen(UInt32 index) const;
  QBrushPtr GetEncBrush(UInt32 index, byte alpha) const;
  // The colour table index of an S-52 colour token, 0 for an unknown one.
  UInt32 EncColourIndex(const QString& encColourName) const;
  // The background brush made by the last selection; null without a colour
  // table.
  QBrushPtr GetChartBackgroundBrush() const;
  // Colour table entry BackgroundColorIndex when it is above 0 and in the
  // table; otherwise transparent.
  QColor GetChartBackgroundColor() const;
  // The SVG index of a symbol name index in the point table; 0 without one.
  int GetSvgVectorSymbol(int symbolNameIndex) const;
  // The vector symbol table of the kind when it gives a positive index,
  // otherwise the ENC SVG set's name index (-1 for a name neither holds).
  int GetSvgVectorSymbol(const QString& symbolName) const;
  int GetSvgVectorLine(const QString& lineName) const;
  int GetSvgVectorPattern(const QString& areaName) const;
  // Entry `index` of the main dictionary, where SVG documents are stored.
  QString GetSvgText(UInt32 index) const;
  QByteArray GetSvgBytes(UInt32 index) const;
  void SetDuzContourIntervalSetChecker(DuzContourIntervalSetCheckerPtr intervalChecker);
  // Empties the icon-table, atlas, icon-image, SVG-icon-image and sounding
  // texture caches.
  void clearCache();

  // ---- Icon tables, atlases and glyph atlases ----
  // The table or atlas of a uuid, read from its recorded block on first
  // request and cached; null for a uuid no table has.
  DuzIconTablePtr GetIconTable(DuzFileSourcePtr fileSource, QUuid uuid);
  DuzQImagePtr GetIconTextureMap(DuzFileSourcePtr fileSource, QUuid uuid);
  // Cell `index` of the uuid's table, or all zeros.
  TextureInfoStruct GetIcon(DuzFileSourcePtr fileSource, QUuid uuid, Int32 index);
  // IconCount of the uuid's table, or -1.
  Int32 GetIconCount(DuzFileSourcePtr fileSource, QUuid uuid);
  // The cut icon, cached; once every index of a table was asked for, its
  // atlas leaves the cache.
  DuzQImagePtr GetIconImage(DuzFileSourcePtr fileSource, QUuid uuid, Int32 index);
  // Icon `index` of the selected theme, cut anew; null for an empty cell.
  DuzQImagePtr GetIconImage(Int32 index);
  // Every icon table uuid with a theme, the null uuid included.
  QSet<QUuid> GetAllIconTableUuids(DuzFileSourcePtr fileSource);
  // Throw "Theme index %1 not found" for an index no theme has.
  QUuid getIconTableUuidByThemeNameIndex(DuzFileSourcePtr fileSource, Int32 themeNameIndex);
  DuzQImagePtr getIconTextureMapByThemeNameIndex(DuzFileSourcePtr fileSource, Int32 themeNameIndex);
  // The icon table of query results.
  void createQueryIconTable(DuzFileSourcePtr fileSource);
  void createQueryIconTable(DuzFileSourcePtr fileSource, QUuid uuid);
  QUuid GetQueryIconTableUuid(DuzFileSourcePtr fileSource);
  DuzQImagePtr GetQueryIconTextureMap(DuzFileSourcePtr fileSource);
  DuzQImagePtr GetQueryIconTextureMap(DuzFileSourcePtr fileSource, QUuid uuid);
  // A glyph atlas of `characters` in a text style; the pens given (not null)
  // lend their colours.
  DuzDynamicTextureMapPtr GetTextureMappedCharacters(const QString& characters, Int32 textStyle, double scaleFactor,
                                                     QPenPtr foregroundPen, QPenPtr outlinePen);
  DuzDynamicTextureMapPtr GetTextureMappedDigits(Int32 textStyle, double scaleFactor);

  // ---- Members, in this order ----
  DuzDictionaryPtr m_dictionary;
  DuzDictionaryPtr m_svgDictionary;
  DuzDictionaryPtr m_encObjectDescriptionDictionary;
  DuzDictionaryPtr m_encObjectAcronymDictionary;
  DuzDictionaryPtr m_encAttributeDescriptionDictionary;
  DuzDictionaryPtr m_encAttributeAcronymDictionary;
  DuzDictionaryPtr m_encAssetLookupDictionary;  // block 793 is not taken: stays null
  DuzEnumCollectionPtr m_encAttributeEnums;
  DuzEncSvgDefinitionPtr m_svgSymbolDefinitions;
  DuzEncSvgDefinitionPtr m_svgLinesDefinitions;
  DuzEncSvgDefinitionPtr m_svgPatternDefinitions;
  Int32 m_themeNameIndex = -1;
  EncColorPaletteId m_colourPalette = 1;
  QMap<QString, int> m_themeNameToIndex;
  QMap<int, QString> m_indexToThemeName;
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
  QHash<QUuid, QString> m_uuidToTheme;
  QHash<QString, QUuid> m_themeToUuid;
  QHash<QUuid, DuzIconTablePtr> m_iconTables;
  QHash<QUuid, DuzQImagePtr> m_textureMaps;
  QHash<QUuid, QHash<Int32, DuzQImagePtr>> m_iconImages;
  QHash<UInt32, DuzQImagePtr> m_svgIconImages;
  int m_displayPixelsPerMeter = -1;
  QHash<QString, QUuid> m_soundingTextureUuidMap;
  QHash<QUuid, DuzSoundingTexturePtr> m_soundingTextureMap;
  DuzIconTablePtr m_iconTable;
  DuzIconTablePtr m_queryIconTable;
  DuzVectorOptionsPtr m_vectorOptions;
  QMap<QString, Int64> m_textDefinitionTableOffsets;
  DuzTextDefinitionTablePtr m_textDefinitionTable;
  // Declared for pre-built digit atlases; always empty.
  QImage m_soundingsDigitsTextureMap;
  QHash<QString, TextureInfoStruct> m_soundingsDigitsTextureInfo;
  QImage m_contourDigitsTextureMap;
  QHash<QString, TextureInfoStruct> m_contourDigitsTextureInfo;
  DuzEncMarinerSettingsPtr m_encMarinerSettings;
  DuzVectorSymbolTablesPtr m_vectorSymbolTables;
  DuzContourIntervalSetCollectionPtr m_contourIntervals;
  DuzContourIntervalSetCheckerPtr m_contourIntervalChecker;
  DuzThemeType m_themeType = DuzThemeType_Unknown;
  bool m_themeChanged = false;
  QBrushPtr m_chartBackgroundBrush;

 private:
  // The theme-dependent blocks of a theme change.
  void loadTheme(const QString& themeName, DuzFileSourcePtr fileSource);
  // Empties the six caches of icons, atlases and textures.
  void clearIconCaches();
  // Colour table entry `index`, or null.
  const QColor* Colour(Int64 index) const;
  // The ENC SVG set of a block id (785, 786, 787).
  DuzEncSvgDefinitionPtr& SvgDefinitions(DuzBlockId blockId);
  // The vector symbol tables' index of a kind when positive, else the set's.
  int SvgLookup(DuzVectorSymbolType type, const QString& name, const DuzEncSvgDefinitionPtr& definitions) const;
};
using DuzPresentationPtr = QSharedPointer<DuzPresentation>;

}  // namespace DuzLib

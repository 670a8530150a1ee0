/*
 * Gathers a chart's style blocks while its presentation chain is walked and answers style lookups
 * from the tables of the selected theme. ProcessBlock builds what all themes share at once; for
 * the kinds that differ by theme it records file offsets by theme and keeps the built table only
 * for the theme selected. SelectTheme later resolves a requested name against those registered,
 * empties the caches and has LoadTheme read the recorded blocks again, so the chain must have been
 * processed first. The lookups read the current members and give a default, null or sentinel value
 * when the table they need is missing.
 */
#include "tovrine/DuzPresentation.h"

#include "tovrine/DuzByteOrder.h"
#include "tovrine/DuzContourInterval.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzIconTable.h"
#include "tovrine/DuzLinePattern.h"
#include "tovrine/DuzS52SymbologyAssets.h"

#include <QDebug>

#include <limits>

namespace DuzLib {

namespace {

// The block at a recorded offset, read whatever its id; null without a source.
DuzBlockPtr ReadRecorded(const DuzFileSourcePtr& fileSource, Int64 offset) {
  // In LoadTheme a null block fails IsBlock, so a missing source ends in the same refusal as a
  // block of the wrong kind.
  if (!fileSource) return {};
  return fileSource->GetBlock(offset, DuzBlockId_ANY);
}

bool IsBlock(const DuzBlockPtr& block, DuzBlockId id) {
  return block && block->Header().CompactBlockHeader.BlockId == id;
}

// Throws, so the code after a failed IsBlock test needs no return of its own; %1 in `text` takes
// the theme name.
[[noreturn]] void ThemeBlockMissing(const char* text, const QString& themeName) {
  throw DuzException(QString::fromLatin1(text).arg(themeName));
}

// Colour table entry `index`, or null (no table, or an entry it lacks).
const QColor* Colour(const DuzColorTablePtr& table, Int64 index) {
  // Int64 takes both the signed and the unsigned indexes of the callers unchanged: a UInt32 of
  // 3000000000 is refused here instead of turning negative in the cast below.
  if (!table || index < 0 || index > std::numeric_limits<Int32>::max()) return nullptr;
  return table->Color(static_cast<Int32>(index));
}

// The member of an ENC dictionary block (784, 788 to 791).
DuzDictionaryPtr& EncDictionary(DuzPresentation& presentation, DuzBlockId blockId) {
  // Gives the member itself, so that ProcessBlock can assign through it. The default case is meant
  // for DuzBlockId_EncAttributeAcronyms, the one id left of those ProcessBlock sends here; a new
  // dictionary kind needs its own case or it would overwrite that member.
  switch (blockId) {
    case DuzBlockId_EncSvgDictionary:
      return presentation.m_svgDictionary;
    case DuzBlockId_EncObjectDescriptions:
      return presentation.m_encObjectDescriptionDictionary;
    case DuzBlockId_EncObjectAcronyms:
      return presentation.m_encObjectAcronymDictionary;
    case DuzBlockId_EncAttributeDescriptions:
      return presentation.m_encAttributeDescriptionDictionary;
    default:
      return presentation.m_encAttributeAcronymDictionary;
  }
}

// The ENC SVG set of a block id (785, 786, 787).
DuzEncSvgDefinitionPtr& SvgDefinitions(DuzPresentation& presentation, DuzBlockId blockId) {
  // A reference, since ProcessBlock creates the set through it while it is still null.
  if (blockId == DuzBlockId_EncSvgSymbols) return presentation.m_svgSymbolDefinitions;
  if (blockId == DuzBlockId_EncSvgLines) return presentation.m_svgLinesDefinitions;
  return presentation.m_svgPatternDefinitions;
}

// The vector symbol table of the kind when it gives a positive index, else
// the ENC SVG set's name index (-1 for a name neither holds).
int SvgLookup(const DuzVectorSymbolTablesPtr& tables, DuzVectorSymbolType type, const QString& name,
              const DuzEncSvgDefinitionPtr& definitions) {
  if (tables) {
    // The slot is the type's value less one; a type of 0 would wrap to the largest size_t and fail
    // the size test below.
    const std::size_t slot = static_cast<std::size_t>(type) - 1u;
    if (slot < tables->m_tables.size() && tables->m_tables[slot]) {
      const int index = static_cast<int>(tables->m_tables[slot]->GetSvgIndex(name));
      if (index > 0) return index;
    }
  }
  return definitions ? static_cast<int>(definitions->GetIndex(name)) : -1;
}

// The theme-dependent blocks of a theme change, in order: colour table, icon
// table, text definitions, vector symbol tables. A theme without its own
// block of a kind keeps the previous theme's table of that kind.
void LoadTheme(DuzPresentation& p, const QString& themeName, const DuzFileSourcePtr& fileSource) {
  if (p.m_colorTableOffsets.contains(themeName)) {
    const DuzBlockPtr block = ReadRecorded(fileSource, p.m_colorTableOffsets.value(themeName));
    // Tested before the member is assigned, so a wrong block at the recorded offset leaves the
    // previous colours in place.
    if (!IsBlock(block, DuzBlockId_ColorTable)) ThemeBlockMissing("Theme %1 color block not found.", themeName);
    p.m_colorTable = DuzColorTablePtr::create(block);
  }

  if (p.m_iconTableOffsets.contains(themeName)) {
    // True for the unnamed theme as well, whose null uuid is in m_themeToUuid from the start;
    // ProcessBlock enters a named theme there together with its offset.
    if (p.m_themeToUuid.contains(themeName)) {
      // The caches were emptied: both read the block again.
      const QUuid uuid = p.m_themeToUuid.value(themeName);
      p.m_iconTable = p.GetIconTable(fileSource, uuid);
      // Keeps the uuid recorded by ProcessBlock whatever uuid the table just read carries, so that
      // m_uuidToTheme and m_uuidToTableOffset still lead to this table.
      if (p.m_iconTable) p.m_iconTable->m_uuid = uuid;
      p.m_iconTextureMap = p.GetIconTextureMap(fileSource, uuid);
    } else {
      const DuzBlockPtr block = ReadRecorded(fileSource, p.m_iconTableOffsets.value(themeName));
      if (!IsBlock(block, DuzBlockId_TextureMap)) ThemeBlockMissing("Theme %1 texture block not found.", themeName);
      p.m_iconTable = DuzIconTablePtr::create(block);
      p.m_iconTextureMap = DuzIconTable::GetIconTextureMap(block);
    }
  }

  if (p.m_textDefinitionTableOffsets.contains(themeName)) {
    const DuzBlockPtr block = ReadRecorded(fileSource, p.m_textDefinitionTableOffsets.value(themeName));
    if (!IsBlock(block, DuzBlockId_TextDefinitions)) {
      ThemeBlockMissing("Theme %1 text definition block not found.", themeName);
    }
    p.m_textDefinitionTable = DuzTextDefinitionTablePtr::create(block);
  }

  // A theme with a point symbol table has its line and area tables too.
  if (p.m_vectorSymbolSymbolTableOffsets.contains(p.m_themeNameIndex)) {
    p.m_vectorSymbolTables = DuzVectorSymbolTablesPtr::create();
    // These offsets are keyed by theme index, not by name. The point table is added first:
    // GetSvgVectorSymbol by index takes the front table for the point one.
    for (const QMap<int, Int64>* offsets : {&p.m_vectorSymbolSymbolTableOffsets, &p.m_vectorSymbolLineTableOffsets,
                                            &p.m_vectorSymbolPatternTableOffsets}) {
      const auto at = offsets->constFind(p.m_themeNameIndex);
      // An offset missing for lines or areas gives a null block and so the same refusal as a wrong
      // one.
      const DuzBlockPtr block = at == offsets->cend() ? DuzBlockPtr() : ReadRecorded(fileSource, at.value());
      if (!IsBlock(block, DuzBlockId_VectorSymbolTable)) {
        ThemeBlockMissing("Theme %1 vector symbol block not found.", themeName);
      }
      p.m_vectorSymbolTables->Add(block, p.m_dictionary);
    }
  }
}

}  // namespace

// ---- Block processing -------------------------------------------------------------

bool DuzPresentation::CheckBlockId(DuzBlockId blockId) {
  // The ids are those ProcessBlock has a case for, and DuzBlockId_ThemeAliasTable, which it passes
  // over in its default case. A new kind needs an entry in both switches.
  switch (blockId) {
    case DuzBlockId_ColorTable:
    case DuzBlockId_TextureMap:
    case DuzBlockId_PointDefinitions:
    case DuzBlockId_LineDefinitions:
    case DuzBlockId_AreaDefinitions:
    case DuzBlockId_VectorOptions:
    case DuzBlockId_TextDefinitions:
    case DuzBlockId_LinePatterns:
    case DuzBlockId_ColorTableNames:
    case DuzBlockId_VectorSymbolTable:
    case DuzBlockId_ThemeAliasTable:
    case DuzBlockId_ContourIntervals:
    case DuzBlockId_EncSvgDictionary:
    case DuzBlockId_EncSvgSymbols:
    case DuzBlockId_EncSvgLines:
    case DuzBlockId_EncSvgPatterns:
    case DuzBlockId_EncObjectDescriptions:
    case DuzBlockId_EncObjectAcronyms:
    case DuzBlockId_EncAttributeDescriptions:
    case DuzBlockId_EncAttributeAcronyms:
    case DuzBlockId_EncMarinerSettings:
    case DuzBlockId_EncAttributeEnums:
      return true;
    default:
      return false;
  }
}

Int32 DuzPresentation::GetNameIndex(DuzBlockPtr block) {
  if (!block) return -1;
  const QByteArray& data = block->Data();
  const auto at = [&data](qsizetype offset, const char* refusal) {
    // The four bytes of the index must lie inside the payload: a text definition block, with its
    // index at byte 4, needs at least 8 bytes.
    if (data.size() < offset + 4) throw DuzException(refusal);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData()) + offset;
    // Little-endian on any host, then taken as signed: the bytes FF FF FF FF give -1, which
    // ProcessBlock treats as no theme.
    return static_cast<Int32>(static_cast<UInt32>(ByteOrder::LoadLittle(bytes, 4)));
  };
  // A vector symbol table belongs to a theme too but gives -1 here; ProcessBlock takes its index
  // from the table's own header.
  switch (block->Header().CompactBlockHeader.BlockId) {
    case DuzBlockId_ColorTable:
      return at(0, "Error reading Color Table.");
    case DuzBlockId_TextureMap:
      return at(0, "Error reading Texture Map Header.");
    case DuzBlockId_TextDefinitions:
      return at(4, "Error reading Text Definition Block Header.");
    default:
      return -1;
  }
}

// Repeated blocks are settled by kind. Of the recorded offsets the first for a theme stays, while
// point, line and area definitions, vector options and ENC dictionaries are replaced by each later
// block.
bool DuzPresentation::ProcessBlock(QSharedPointer<DuzBlock> block, Int64 offset,
                                   QSharedPointer<DuzFileSource> fileSource) {
  if (!block) return true;
  // Theme registration: the first named block decides the theme selected
  // after loading.
  const Int32 nameIndex = GetNameIndex(block);
  QString name;
  if (nameIndex >= 0) {
    if (m_dictionary) name = m_dictionary->Lookup(nameIndex);
    if (!m_indexToThemeName.contains(nameIndex)) {
      m_indexToThemeName.insert(nameIndex, name);
      m_themeNameToIndex.insert(name, nameIndex);
    }
    if (m_themeNameIndex < 0) m_themeNameIndex = nameIndex;
  }
  // Compared after the registration above, so the first named block counts as selected: with index
  // 5 it sets m_themeNameIndex to 5, and a later block with 7 is only recorded. A block without an
  // index has -1 and is selected as long as no named one has come, which fills the members of a
  // chart without themes.
  const bool selected = nameIndex == m_themeNameIndex;

  const auto id = static_cast<DuzBlockId>(block->Header().CompactBlockHeader.BlockId);
  switch (id) {
    case DuzBlockId_ColorTable:
      // The first colour table is the unnamed theme's.
      if (m_colorTableOffsets.isEmpty()) m_colorTableOffsets.insert(QString(), offset);
      // A named first table is thus recorded twice, under the empty name and under its own; an
      // unnamed one is already there.
      if (!m_colorTableOffsets.contains(name)) m_colorTableOffsets.insert(name, offset);
      if (selected) m_colorTable = DuzColorTablePtr::create(block);
      break;
    case DuzBlockId_TextureMap: {
      if (m_iconTableOffsets.isEmpty()) {
        m_iconTableOffsets.insert(QString(), offset);
        m_uuidToTableOffset.insert(QUuid(), offset);
      }
      // Built for every theme: the table fixes its uuid here.
      const auto table = DuzIconTablePtr::create(block);
      // The empty name is already present from the insert above, so an unnamed table enters no
      // uuid of its own and is found by the null uuid.
      if (!m_iconTableOffsets.contains(name)) {
        m_iconTableOffsets.insert(name, offset);
        m_uuidToTableOffset.insert(table->m_uuid, offset);
        if (!name.isEmpty()) {
          m_themeToUuid.insert(name, table->m_uuid);
          m_uuidToTheme.insert(table->m_uuid, name);
        }
      }
      if (selected) {
        m_iconTable = table;
        m_iconTextureMap = DuzIconTable::GetIconTextureMap(block);
      }
      break;
    }
    case DuzBlockId_PointDefinitions:
      m_pointDefinitions = DuzPointDefinitionPtr::create(block);
      break;
    case DuzBlockId_LineDefinitions:
      // A new object: patterns that a line pattern block attached to an earlier one are dropped
      // with it.
      m_lineDefinitions = DuzLineDefinitionPtr::create(block);
      break;
    case DuzBlockId_AreaDefinitions:
      m_areaDefinitionTable = DuzAreaDefinitionPtr::create(block);
      break;
    case DuzBlockId_VectorOptions:
      m_vectorOptions = DuzVectorOptionsPtr::create(block);
      // m_displayPixelsPerMeter keeps its value, -1 at first, when the options name no sounding
      // text style or the source has no settings.
      if (m_vectorOptions->m_vectorOptions.SoundingTextIndex >= 0 && fileSource) {
        if (const DuzSettingsPtr settings = fileSource->GetDuzSettings()) {
          m_displayPixelsPerMeter = settings->m_displayPixelsPerMeter;
        }
      }
      break;
    case DuzBlockId_TextDefinitions:
      if (m_textDefinitionTableOffsets.isEmpty()) m_textDefinitionTableOffsets.insert(QString(), offset);
      if (!m_textDefinitionTableOffsets.contains(name)) m_textDefinitionTableOffsets.insert(name, offset);
      if (selected) m_textDefinitionTable = DuzTextDefinitionTablePtr::create(block);
      break;
    case DuzBlockId_LinePatterns:
      // The patterns belong to the line definitions, which come first in the
      // chain; without them there is nothing to dash.
      if (m_lineDefinitions) {
        m_lineDefinitions->m_linePatternDefinitions = DuzDashLinePatternDefinitionPtr::create(block);
      } else {
        qDebug() << "DuzPresentation: line patterns before any line definitions, not used";
      }
      break;
    case DuzBlockId_ColorTableNames: {
      const DuzDictionaryPtr names = fileSource->GetDictionary(offset, id, DictionaryLanguage_Any);
      // Each entry has its 4-byte offset in the payload after the 32-byte
      // header: a count the block cannot hold is cut to what it holds.
      const Int64 held = qMax<Int64>(0, (Int64{block->Data().size()} - 36) / 4);
      const Int64 count = qMin<Int64>(names->Count(), held);
      // The position in the dictionary is the colour index that EncColourIndex returns; a name
      // that occurs twice keeps the later one, since insert replaces.
      for (Int32 i = 0; i < count; ++i) m_encColourNameIndex.insert(names->Lookup(i), i);
      break;
    }
    case DuzBlockId_VectorSymbolTable: {
      const auto table = DuzVectorSymbolTablePtr::create(block, m_dictionary);
      if (!m_vectorSymbolTables) m_vectorSymbolTables = DuzVectorSymbolTablesPtr::create();
      // `selected` says nothing about this kind, as GetNameIndex gives -1 for it, so the theme is
      // compared again with the header's index. While no theme is chosen, tables of any theme are
      // added.
      const auto tableTheme = static_cast<int>(table->m_header.ThemeNameIndex);
      if (m_themeNameIndex == tableTheme || m_themeNameIndex == -1) m_vectorSymbolTables->Add(table);
      QMap<int, Int64>* offsets = nullptr;
      switch (table->m_header.VectorSymbolType) {
        case DuzVectorSymbolType_Point:
          offsets = &m_vectorSymbolSymbolTableOffsets;
          break;
        case DuzVectorSymbolType_Line:
          offsets = &m_vectorSymbolLineTableOffsets;
          break;
        case DuzVectorSymbolType_Area:
          offsets = &m_vectorSymbolPatternTableOffsets;
          break;
        default:
          break;
      }
      // Recorded whether or not the theme is selected, so that LoadTheme can find the table later.
      // A type other than the three has no map and leaves no offset.
      if (offsets != nullptr && !offsets->contains(tableTheme)) offsets->insert(tableTheme, offset);
      break;
    }
    case DuzBlockId_ContourIntervals:
      // A refused block leaves the chart drawn as one without contour
      // interval sets: every contour shown.
      try {
        m_contourIntervals = DuzContourIntervalSetCollectionPtr::create(block);
      } catch (const DuzException& e) {
        qDebug() << "DuzPresentation" << "contour intervals refused:" << e.what();
      }
      break;
    case DuzBlockId_EncSvgDictionary:
    case DuzBlockId_EncObjectDescriptions:
    case DuzBlockId_EncObjectAcronyms:
    case DuzBlockId_EncAttributeDescriptions:
    case DuzBlockId_EncAttributeAcronyms:
      EncDictionary(*this, id) = fileSource->GetDictionary(offset, id, DictionaryLanguage_Any);
      break;
    case DuzBlockId_EncSvgSymbols:
    case DuzBlockId_EncSvgLines:
    case DuzBlockId_EncSvgPatterns: {
      // Only the first block of each kind that yields entries is used.
      DuzEncSvgDefinitionPtr& definitions = SvgDefinitions(*this, id);
      if (!definitions) definitions = DuzEncSvgDefinitionPtr::create();
      if (definitions->m_symbolTable.empty()) definitions->Add(block, id, fileSource, m_colourPalette, m_dictionary);
      break;
    }
    case DuzBlockId_EncMarinerSettings:
      m_encMarinerSettings = fileSource->GetDuzEncMarinerSettings(block);
      break;
    case DuzBlockId_EncAttributeEnums:
      m_encAttributeEnums = fileSource->GetDuzEnumCollection(block, m_dictionary);
      break;
    default:
      break;
  }
  return true;
}

// ---- Theme selection --------------------------------------------------------------

bool DuzPresentation::SelectTheme(QString themeName, DuzFileSourcePtr fileSource) {
  // The first name (ascending) that the request ends or begins with; a name
  // that is a prefix of another sorts before it and wins.
  QString resolved;
  // The comparison is case-sensitive. With "Day" and "Day-Text" registered, a request for
  // "Day-Text" takes "Day", which sorts first and begins the request.
  bool matched = false;
  for (auto it = m_themeNameToIndex.cbegin(); it != m_themeNameToIndex.cend(); ++it) {
    // Any string begins and ends with the empty one, so the unnamed theme's entry would match
    // every request.
    if (it.key().isEmpty()) continue;
    if (themeName.endsWith(it.key()) || themeName.startsWith(it.key())) {
      resolved = it.key();
      matched = true;
      break;
    }
  }
  // Without a match `resolved` is empty and the index is the one kept under the empty name, -1
  // from the start. LoadTheme then finds the first recorded colour, icon and text blocks under
  // that name.
  const int index = m_themeNameToIndex.value(resolved, -1);

  // Flags combine: Large-Text (20) holds the Text bit (4) that "-Text" sets.
  byte type = resolved.contains(QLatin1String("Night")) ? DuzThemeType_Night : DuzThemeType_Day;
  if (matched) {
    if (resolved.contains(QLatin1String("-Text"))) type |= DuzThemeType_Text;
    // Such a name contains "-Text" as well: a day theme goes from 1 to 1 | 4 = 5 and then to 5 |
    // 20 = 21.
    if (resolved.contains(QLatin1String("Large-Text"))) type |= DuzThemeType_LargeText;
  }
  m_themeType = static_cast<DuzThemeType>(type);

  // Selecting the theme already in force keeps its tables and the caches; only the flags and the
  // background brush are made again.
  if (index != m_themeNameIndex) {
    // Set before LoadTheme, which looks up the vector symbol offsets by this member and not by the
    // name it is given.
    m_themeNameIndex = index;
    m_themeChanged = true;
    clearCache();
    LoadTheme(*this, resolved, fileSource);
  }

  // Done after LoadTheme, because the brush copies its colour from the table just loaded. A
  // background index of 0 counts as none, as it does in GetChartBackgroundColor.
  const Int32 background = m_vectorOptions ? m_vectorOptions->m_vectorOptions.BackgroundColorIndex : -1;
  const QColor* colour = background > 0 ? Colour(m_colorTable, background) : nullptr;
  m_chartBackgroundBrush = colour != nullptr ? QBrushPtr::create(*colour, Qt::SolidPattern) : QBrushPtr();
  return true;
}

// The null uuid is known from the start and leads to the empty name. The name found goes through
// the same search as a request by name, so a shorter registered name can win here too. An unknown
// uuid changes nothing.
bool DuzPresentation::SelectTheme(QUuid uuid, DuzFileSourcePtr fileSource) {
  const auto it = m_uuidToTheme.constFind(uuid);
  if (it == m_uuidToTheme.cend()) return false;
  return SelectTheme(it.value(), std::move(fileSource));
}

// Also what a theme change empties. The process-wide S-52 shared assets go
// too, so that they are made again in the colours of the theme now selected.
void DuzPresentation::clearCache() {
  // The selected theme's own members and the recorded offsets stay, so the style lookups go on
  // working after a call from outside a theme change.
  m_iconTables.clear();
  m_textureMaps.clear();
  m_iconImages.clear();
  m_svgIconImages.clear();
  m_svgPivotShifts.clear();
  // Emptied together with the map below, which gives the uuid under which an atlas is kept here: a
  // uuid left behind would name an atlas that is gone.
  m_soundingTextureMap.clear();
  m_soundingTextureUuidMap.clear();
  DuzS52SymbologyAssets::instance()->clear();
}

// ---- Style lookups ----------------------------------------------------------------

DuzAreaDefinitionStruct DuzPresentation::GetAreaDefinition(Int32 index) {
  return m_areaDefinitionTable ? m_areaDefinitionTable->at(index) : DuzAreaDefinitionStruct{};
}

DuzLineDefinitionStruct DuzPresentation::GetLineDefinition(Int32 index) {
  return m_lineDefinitions ? m_lineDefinitions->at(index) : DuzLineDefinitionStruct{};
}

DuzPointDefinitionStruct DuzPresentation::GetPointDefinition(Int32 index) {
  // Without a table the caller gets a default record, but an index outside an existing table
  // throws from at().
  return m_pointDefinitions ? m_pointDefinitions->at(index) : DuzPointDefinitionStruct{};
}

DuzTextDefinitionStruct DuzPresentation::GetTextDefinition(Int32 index) {
  // Unlike the point lookup, an index outside the table gives a default record here and does not
  // throw.
  if (!m_textDefinitionTable || index < 0) return {};
  const auto i = static_cast<std::size_t>(index);
  return i < m_textDefinitionTable->m_definitions.size() ? m_textDefinitionTable->m_definitions[i]
                                                         : DuzTextDefinitionStruct{};
}

QPenPtr DuzPresentation::GetPen(Int32 index, qreal scaleFactor) {
  // The line definitions serve all themes, so the colours of the selected one are passed in with
  // each call.
  return m_lineDefinitions ? m_lineDefinitions->GetPen(index, m_colorTable, scaleFactor) : QPenPtr();
}

QPenPtr DuzPresentation::GetEncPen(UInt32 index) {
  const QColor* colour = Colour(m_colorTable, index);
  if (colour == nullptr) return {};
  auto pen = QPenPtr::create(*colour);
  pen->setStyle(Qt::SolidLine);
  // Width 0 makes a cosmetic pen in Qt: one pixel wide whatever the painter's scale.
  pen->setWidth(0);
  return pen;
}

QBrushPtr DuzPresentation::GetEncBrush(UInt32 index, byte alpha) {
  const QColor* colour = Colour(m_colorTable, index);
  if (colour == nullptr) return {};
  // The alpha is set on a copy, since the table's entry also serves the other lookups.
  QColor withAlpha = *colour;
  withAlpha.setAlpha(alpha);
  return QBrushPtr::create(withAlpha, Qt::SolidPattern);
}

UInt32 DuzPresentation::EncColourIndex(const QString& encColourName) {
  // An unknown name gives 0, which is also the index of the first name read, so the result alone
  // does not show a miss.
  return static_cast<UInt32>(m_encColourNameIndex.value(encColourName, 0));
}

QBrushPtr DuzPresentation::GetChartBackgroundBrush() {
  // The brush comes from the last SelectTheme: it is null before the first selection, even with a
  // colour table loaded.
  return m_colorTable ? m_chartBackgroundBrush : QBrushPtr();
}

QColor DuzPresentation::GetChartBackgroundColor() {
  // Looked up anew at each call, so it needs no SelectTheme before it, as the brush does;
  // transparent stands for no background.
  if (m_colorTable && m_vectorOptions) {
    const Int32 index = m_vectorOptions->m_vectorOptions.BackgroundColorIndex;
    if (index > 0) {
      if (const QColor* colour = Colour(m_colorTable, index)) return *colour;
    }
  }
  return QColor(Qt::transparent);
}

int DuzPresentation::GetSvgVectorSymbol(int symbolNameIndex) {
  // 0 stands for no symbol. Only the point table is asked, without the ENC SVG set that a lookup
  // by name falls back on.
  if (!m_vectorSymbolTables || m_vectorSymbolTables->m_tables.empty()) return 0;
  const DuzVectorSymbolTablePtr& points = m_vectorSymbolTables->m_tables.front();
  if (!points) return 0;
  return static_cast<int>(points->GetSvgIndex(static_cast<UInt32>(symbolNameIndex)));
}

int DuzPresentation::GetSvgVectorSymbol(const QString& symbolName) {
  return SvgLookup(m_vectorSymbolTables, DuzVectorSymbolType_Point, symbolName, m_svgSymbolDefinitions);
}

int DuzPresentation::GetSvgVectorLine(const QString& lineName) {
  return SvgLookup(m_vectorSymbolTables, DuzVectorSymbolType_Line, lineName, m_svgLinesDefinitions);
}

int DuzPresentation::GetSvgVectorPattern(const QString& areaName) {
  return SvgLookup(m_vectorSymbolTables, DuzVectorSymbolType_Area, areaName, m_svgPatternDefinitions);
}

QString DuzPresentation::GetSvgText(UInt32 index) {
  // `index` counts in the main dictionary, not in m_svgDictionary; the same holds for GetSvgBytes.
  return m_dictionary ? m_dictionary->GetText(index) : QString();
}

QByteArray DuzPresentation::GetSvgBytes(UInt32 index) {
  return m_dictionary ? m_dictionary->GetBytes(index) : QByteArray();
}

void DuzPresentation::SetDuzContourIntervalSetChecker(DuzContourIntervalSetCheckerPtr intervalChecker) {
  // Replaces the former checker; a null pointer leaves none.
  m_contourIntervalChecker = std::move(intervalChecker);
}

}  // namespace DuzLib

// The presentation's icon tables, atlases and cut icons with their caches, the
// icon table of query results, and the glyph atlases of its text styles.
#include "tovrine/DuzPresentation.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzSoundingTexture.h"
#include "tovrine/DuzSvg.h"

#include <QDebug>
#include <QSvgRenderer>
#include <optional>

namespace DuzLib {

namespace {

bool IsEmptyCell(const TextureInfoStruct& cell) { return cell.Width == 0 && cell.Height == 0; }

// The 769 block recorded for `uuid`; throws when the offset holds another block.
DuzBlockPtr TextureBlock(const DuzFileSourcePtr& fileSource, Int64 offset, const QUuid& uuid) {
  DuzBlockPtr block = fileSource->GetBlock(offset, DuzBlockId_ANY);
  if (!block || block->Header().CompactBlockHeader.BlockId != DuzBlockId_TextureMap) {
    throw DuzException(QStringLiteral("Uuid %1 texture block not found.").arg(uuid.toString()));
  }
  return block;
}

// The document at dictionary index `svgIndex` at a scale, whole, unshifted.
// A document the dictionary cannot give renders as nothing (null).
DuzQImagePtr RenderDictionarySvg(const DuzDictionaryPtr& dictionary, UInt32 svgIndex, float scaleFactor, bool trimmed,
                                 bool offset) {
  if (!dictionary) return {};
  QByteArray document;
  try {
    document = dictionary->GetText(svgIndex).toLocal8Bit();
  } catch (const DuzException&) {
    return {};
  }
  return DuzSvgRenderer::RenderSvg(document, scaleFactor, trimmed, offset, QRectF(0, 0, 1, 1), QRectF(0, 0, 0, 0));
}

// The dictionary index of ENC SVG symbol `index`, or nothing (with one
// diagnostic line) when the symbol sets do not hold it or it names no document.
std::optional<UInt32> SymbolSvgIndex(const DuzEncSvgDefinitionPtr& symbols, UInt32 index) {
  if (symbols) {
    try {
      const UInt32 svgIndex = symbols->GetSymbolStruct(index).SvgIndex;
      if (svgIndex != 0xFFFFFFFFu) return svgIndex;
    } catch (const DuzException&) {
    }
  }
  qDebug() << "GetIconImageFromSvg" << "::" << index << "not in enc svg symbols";
  return std::nullopt;
}

}  // namespace

// ---- Icons of ENC SVG symbols --------------------------------------------------------

DuzQImagePtr DuzPresentation::GetIconImageFromSvg(UInt32 index, float scaleFactor, bool trimmed, bool offset) {
  if (trimmed && !offset) {
    // Not cached: the index as a document first, then as a symbol.
    if (DuzQImagePtr image = RenderDictionarySvg(m_dictionary, index, scaleFactor, true, false)) return image;
    const std::optional<UInt32> svgIndex = SymbolSvgIndex(m_svgSymbolDefinitions, index);
    return svgIndex ? RenderDictionarySvg(m_dictionary, *svgIndex, scaleFactor, true, false) : DuzQImagePtr();
  }
  if (const DuzQImagePtr cached = m_svgIconImages.value(index)) return cached;
  const UInt32 svgIndex = SymbolSvgIndex(m_svgSymbolDefinitions, index).value_or(index);
  DuzQImagePtr image = RenderDictionarySvg(m_dictionary, svgIndex, scaleFactor, trimmed, offset);
  if (image) m_svgIconImages.insert(index, image);
  return image;
}

QPointF DuzPresentation::GetSvgSymbolPivotShift(UInt32 index) {
  const auto cached = m_svgPivotShifts.constFind(index);
  if (cached != m_svgPivotShifts.cend()) return *cached;
  QPointF shift;
  if (m_svgSymbolDefinitions && m_dictionary) {
    try {
      const EncSvgSymbolStruct record = m_svgSymbolDefinitions->GetSymbolStruct(index);
      if (record.BoundingBoxWidth > 0 && record.BoundingBoxHeight > 0 && record.SvgIndex != 0xFFFFFFFFu) {
        QSvgRenderer renderer(m_dictionary->GetText(record.SvgIndex).toLocal8Bit());
        if (renderer.isValid()) shift = QPointF(record.PivotX, record.PivotY) - renderer.viewBoxF().center();
      }
    } catch (const DuzException&) {
      // No record or no document: the symbol stays centred.
    }
  }
  m_svgPivotShifts.insert(index, shift);
  return shift;
}

// ---- Icon tables and atlases ---------------------------------------------------------

DuzIconTablePtr DuzPresentation::GetIconTable(DuzFileSourcePtr fileSource, QUuid uuid) {
  // The entry is made even when no table has the uuid, and stays empty.
  DuzIconTablePtr table = m_iconTables[uuid];
  if (table) return table;
  const auto offset = m_uuidToTableOffset.constFind(uuid);
  if (offset == m_uuidToTableOffset.cend()) return table;
  table = DuzIconTablePtr::create(TextureBlock(fileSource, *offset, uuid));
  // A table without a stored uuid made up a new one; it keeps the one asked by.
  if (table->m_uuidWasGenerated) table->m_uuid = uuid;
  m_iconTables[uuid] = table;
  return table;
}

DuzQImagePtr DuzPresentation::GetIconTextureMap(DuzFileSourcePtr fileSource, QUuid uuid) {
  DuzQImagePtr atlas = m_textureMaps[uuid];
  if (atlas) return atlas;
  const auto offset = m_uuidToTableOffset.constFind(uuid);
  if (offset == m_uuidToTableOffset.cend()) return atlas;
  atlas = DuzIconTable::GetIconTextureMap(TextureBlock(fileSource, *offset, uuid));
  m_textureMaps[uuid] = atlas;
  return atlas;
}

TextureInfoStruct DuzPresentation::GetIcon(DuzFileSourcePtr fileSource, QUuid uuid, Int32 index) {
  const DuzIconTablePtr table = GetIconTable(fileSource, uuid);
  if (!table || index < 0 || static_cast<std::size_t>(index) >= table->m_icons.size()) return {};
  return table->m_icons[static_cast<std::size_t>(index)];
}

Int32 DuzPresentation::GetIconCount(DuzFileSourcePtr fileSource, QUuid uuid) {
  const DuzIconTablePtr table = GetIconTable(fileSource, uuid);
  return table ? table->m_header.IconCount : -1;
}

DuzQImagePtr DuzPresentation::GetIconImage(DuzFileSourcePtr fileSource, QUuid uuid, Int32 index) {
  DuzQImagePtr icon = m_iconImages[uuid][index];
  if (icon) return icon;
  const DuzIconTablePtr table = GetIconTable(fileSource, uuid);
  const TextureInfoStruct cell = GetIcon(fileSource, uuid, index);
  const DuzQImagePtr atlas = GetIconTextureMap(fileSource, uuid);
  if (!IsEmptyCell(cell) && atlas) {
    icon = getIconImage(atlas, cell);
    m_iconImages[uuid][index] = icon;
  }
  // Every index of the table asked for: only the cut icons stay, the atlas goes.
  if (table && m_iconImages[uuid].size() == table->m_header.IconCount) m_textureMaps.remove(uuid);
  return icon;
}

DuzQImagePtr DuzPresentation::GetIconImage(Int32 index) {
  if (!m_iconTable || !m_iconTextureMap) return {};
  if (index < 0 || static_cast<std::size_t>(index) >= m_iconTable->m_icons.size()) return {};
  const TextureInfoStruct& cell = m_iconTable->m_icons[static_cast<std::size_t>(index)];
  if (IsEmptyCell(cell)) return {};
  return getIconImage(m_iconTextureMap, cell);
}

QSet<QUuid> DuzPresentation::GetAllIconTableUuids(DuzFileSourcePtr /*fileSource*/) {
  QSet<QUuid> uuids;
  for (auto it = m_uuidToTheme.cbegin(); it != m_uuidToTheme.cend(); ++it) uuids.insert(it.key());
  return uuids;
}

// ---- Tables by theme name index ------------------------------------------------------

QUuid DuzPresentation::getIconTableUuidByThemeNameIndex(DuzFileSourcePtr /*fileSource*/, Int32 themeNameIndex) {
  const auto name = m_indexToThemeName.constFind(themeNameIndex);
  if (name == m_indexToThemeName.cend()) {
    throw DuzException(QStringLiteral("Theme index %1 not found").arg(themeNameIndex));
  }
  return m_themeToUuid.value(*name);
}

DuzQImagePtr DuzPresentation::getIconTextureMapByThemeNameIndex(DuzFileSourcePtr fileSource, Int32 themeNameIndex) {
  const auto name = m_indexToThemeName.constFind(themeNameIndex);
  if (name == m_indexToThemeName.cend()) {
    throw DuzException(QStringLiteral("Theme index %1 not found").arg(themeNameIndex));
  }
  const auto uuid = m_themeToUuid.constFind(*name);
  if (uuid == m_themeToUuid.cend()) return DuzQImagePtr::create();
  return GetIconTextureMap(fileSource, *uuid);
}

// ---- Query icon table ----------------------------------------------------------------

void DuzPresentation::createQueryIconTable(DuzFileSourcePtr fileSource) {
  if (!m_vectorOptions) {
    m_queryIconTable.reset();
    return;
  }
  const UInt32 nameIndex = m_vectorOptions->m_vectorOptions.QueryThemeName;
  const QString name = m_dictionary ? m_dictionary->Lookup(static_cast<Int32>(nameIndex)) : QString();
  const auto uuid = m_themeToUuid.constFind(name);
  if (uuid != m_themeToUuid.cend()) m_queryIconTable = GetIconTable(fileSource, *uuid);
}

void DuzPresentation::createQueryIconTable(DuzFileSourcePtr fileSource, QUuid uuid) {
  m_queryIconTable = GetIconTable(fileSource, uuid);
}

QUuid DuzPresentation::GetQueryIconTableUuid(DuzFileSourcePtr fileSource) {
  if (!m_queryIconTable) createQueryIconTable(fileSource);
  return m_queryIconTable ? m_queryIconTable->m_uuid : QUuid();
}

DuzQImagePtr DuzPresentation::GetQueryIconTextureMap(DuzFileSourcePtr fileSource) {
  if (!m_queryIconTable) createQueryIconTable(fileSource);
  // Without vector options there is no query theme to name.
  if (!m_vectorOptions) return {};
  return getIconTextureMapByThemeNameIndex(fileSource,
                                           static_cast<Int32>(m_vectorOptions->m_vectorOptions.QueryThemeName));
}

DuzQImagePtr DuzPresentation::GetQueryIconTextureMap(DuzFileSourcePtr fileSource, QUuid uuid) {
  if (!m_queryIconTable || m_queryIconTable->m_uuid != uuid) m_queryIconTable = GetIconTable(fileSource, uuid);
  return GetIconTextureMap(fileSource, uuid);
}

// ---- Glyph atlases -------------------------------------------------------------------

DuzDynamicTextureMapPtr DuzPresentation::GetTextureMappedCharacters(const QString& characters, Int32 textStyle,
                                                                    double scaleFactor, QPenPtr foregroundPen,
                                                                    QPenPtr outlinePen) {
  const QFontPtr font =
      m_textDefinitionTable ? m_textDefinitionTable->GetFont(textStyle, m_displayPixelsPerMeter) : QFontPtr();
  if (!font) return DuzDynamicTextureMapPtr::create(characters);

  const int pointSize = font->pointSize();
  const double scaled = pointSize * scaleFactor;
  // Truncated toward zero; a product no int holds leaves the size as it is.
  if (scaled > -2147483648.0 && scaled < 2147483648.0 && static_cast<int>(scaled) != pointSize) {
    font->setPointSize(static_cast<int>(scaled));
  }
  const QFontMetrics metrics(*font);

  const QPenPtr pen = m_textDefinitionTable->GetPen(textStyle, m_colorTable);
  if (pen && foregroundPen) pen->setColor(foregroundPen->color());
  const QPenPtr outline = m_textDefinitionTable->GetOutlinePen(textStyle, m_colorTable);
  if (outline && outlinePen) outline->setColor(outlinePen->color());
  return DuzDynamicTextureMapPtr::create(characters, font, metrics, pen, outline);
}

DuzDynamicTextureMapPtr DuzPresentation::GetTextureMappedDigits(Int32 textStyle, double scaleFactor) {
  return GetTextureMappedCharacters(QStringLiteral("0123456789"), textStyle, scaleFactor, QPenPtr(), QPenPtr());
}

// ---- Sounding digit textures ---------------------------------------------------------

DuzSoundingTexturePtr DuzPresentation::GetSoundingTexture(Int32 textStyle, float scaleFactor, QColor color) {
  const QPenPtr pen = m_textDefinitionTable ? m_textDefinitionTable->GetPen(textStyle, m_colorTable) : QPenPtr();
  const QPenPtr outline =
      m_textDefinitionTable ? m_textDefinitionTable->GetOutlinePen(textStyle, m_colorTable) : QPenPtr();
  const QColor ownColor = pen ? pen->color() : QColor();
  if (pen && color.isValid()) pen->setColor(color);
  // The digits take the sounding style of the vector options; without them
  // the style asked for stands in.
  const Int32 soundingStyle = m_vectorOptions ? m_vectorOptions->m_vectorOptions.SoundingTextIndex : textStyle;
  DuzSoundingTexturePtr texture = DuzSoundingTexturePtr::create(this, soundingStyle, scaleFactor, pen, outline);
  if (pen) pen->setColor(ownColor);
  return texture;
}

QUuid DuzPresentation::GetSoundingTextureUuid(Int32 textStyle, float scaleFactor, QColor color) {
  QString key = QString::number(textStyle) + QLatin1Char('_') +
                QString::number(static_cast<double>(scaleFactor), 'g', 6);
  if (color.isValid()) key += QLatin1Char('_') + color.name();
  // An absent key is entered (null) before the texture is made.
  QUuid uuid = m_soundingTextureUuidMap[key];
  if (uuid.isNull()) {
    uuid = QUuid::createUuid();
    m_soundingTextureMap.insert(uuid, GetSoundingTexture(textStyle, scaleFactor, color));
    m_soundingTextureUuidMap.insert(key, uuid);
  }
  return uuid;
}

QUuid DuzPresentation::GetHazardSoundingTextureUuid(float scaleFactor) {
  // Without vector options there is no sounding style: style -1 draws nothing.
  const Int32 style = m_vectorOptions ? m_vectorOptions->m_vectorOptions.SoundingTextIndex : -1;
  return GetSoundingTextureUuid(style, scaleFactor, QColor(255, 64, 0, 255));
}

}  // namespace DuzLib

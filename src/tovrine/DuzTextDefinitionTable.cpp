/*
 * Reads a theme's text style records from its block and turns a style into a font, a text pen or
 * an outline pen. The constructor reads the header first, then uses its sizes to find and step
 * through the records, and throws when a check fails. The lookups go through Definition, which
 * turns a bad index into an empty result, and leave the table unchanged. GetFont combines a style
 * with a built-in face, while the pens take their colours from the caller's table.
 */
#include "tovrine/DuzTextDefinitionTable.h"

#include "tovrine/DuzStyleBlockReading.h"

#include <QDebug>
#include <QImage>

#include <limits>

namespace DuzLib {

namespace {

// The default horizontal resolution of a 1 × 1 32-bit RGB image, made once.
int DefaultDotsPerMetre() {
  static const int dotsPerMetre = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
  return dotsPerMetre;
}

// The weights of DuzTextStyle's weight values 0..4 (on Qt's former scale
// 25, 50, 63, 75 and 87).
constexpr std::array<QFont::Weight, 5> kStyleWeights = {QFont::Light, QFont::Normal, QFont::DemiBold, QFont::Bold,
                                                         QFont::Black};

// A computed point size as an int; a size beyond int's range (from an absurd
// resolution) is held at its bound rather than overflowing.
int TruncatedPointSize(double size) {
  // The negated comparison also catches NaN, which gives 0; converting NaN to int is undefined.
  if (!(size > -2147483648.0)) return size < 0 ? std::numeric_limits<int>::min() : 0;
  if (size >= 2147483647.0) return std::numeric_limits<int>::max();
  return static_cast<int>(size);
}

QPenPtr MakeTextPen(const DuzColorTablePtr& colorTable, Int32 colorIndex) {
  if (!colorTable) return {};
  const QColor* color = colorTable->Color(colorIndex);
  if (color == nullptr) return {};
  return QPenPtr::create(QBrush(*color, Qt::SolidPattern), 0.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

}  // namespace

const std::array<OrvantaFont, OrvantaFontCount>& DuzTextDefinitionTable::fonts() {
  static const std::array<OrvantaFont, OrvantaFontCount> table = [] {
    std::array<OrvantaFont, OrvantaFontCount> t{};
    t[0] = {QString(), 0, false};
    t[1] = {QStringLiteral("Myriad Pro"), 12, true};
    // From 2 on the sizes come in pairs, normal then bold.
    constexpr std::array<int, 14> sizes = {19, 22, 23, 26, 28, 35, 43, 51, 60, 81, 96, 103, 136, 181};
    // Size i fills slots 2 + 2i and 3 + 2i: 19 goes to 2 and 3, 181 (i = 13) to 28 and 29, the
    // last of the 30. Another size needs OrvantaFontCount raised by two.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      t[2 + 2 * i] = {QStringLiteral("Myriad Pro"), sizes[i], false};
      t[3 + 2 * i] = {QStringLiteral("Myriad Pro"), sizes[i], true};
    }
    return t;
  }();
  return table;
}

DuzTextDefinitionTable::DuzTextDefinitionTable(DuzBlockPtr block) {
  const QSharedPointer<QBuffer> buffer =
      StyleBlock::Open(block, DuzBlockId_TextDefinitions, "Not a text definitions table block");
  m_header = DuzTextDefinitionBlockHeaderStruct(buffer);
  // The records start at HeaderSize; a header shorter than its 12 bytes
  // leaves TextDefinitionSize 0.
  if (m_header.TextDefinitionSize <= 0 || !StyleBlock::SeekWithin(*buffer, m_header.HeaderSize)) {
    throw DuzException("Error reading Text Definition Block Header.");
  }
  // Counts whole records: 100 bytes after the header with records of 40 give 2, and the 20 left
  // over make the loop throw.
  const Int64 count = (buffer->size() - Int64{m_header.HeaderSize}) / m_header.TextDefinitionSize;
  m_definitionsCount = static_cast<Int32>(count);
  m_definitions.reserve(static_cast<std::size_t>(count));
  while (!buffer->atEnd()) {
    if (!StyleBlock::Remains(*buffer, m_header.TextDefinitionSize)) {
      throw DuzException("Error reading Text Definition.");
    }
    m_definitions.emplace_back(buffer, m_header.TextDefinitionSize);
  }
}

const DuzTextDefinitionStruct* DuzTextDefinitionTable::Definition(Int32 index) const {
  // Both members are public and can be changed separately, so the index is checked against each.
  if (index < 0 || index >= m_definitionsCount || static_cast<std::size_t>(index) >= m_definitions.size()) {
    return nullptr;
  }
  return &m_definitions[static_cast<std::size_t>(index)];
}

QFontPtr DuzTextDefinitionTable::GetFont(Int32 index, int displayPPM) const {
  const auto& table = fonts();
  const DuzTextDefinitionStruct* text = Definition(index);
  if (text == nullptr) return {};
  if (text->OrvantaFont < 0 || text->OrvantaFont >= OrvantaFontCount) return {};
  const OrvantaFont& face = table[static_cast<std::size_t>(text->OrvantaFont)];

  int pointSize = face.pointSize;
  // A size of 10 at 3780 pixels a metre gives about 13.3, so 13 points; below 1 the built-in
  // face's own size stands.
  if (text->PyrelFontSize >= 1) {
    // Evaluated left to right in double, truncated toward zero.
    pointSize = TruncatedPointSize(displayPPM > 0
                                       ? displayPPM * DuzPointsPerDotPerMetre * text->PyrelFontSize
                                       : text->PyrelFontSize * DefaultDotsPerMetre() * DuzPointsPerDotPerMetre);
  }
  auto font = QFontPtr::create(face.family, pointSize, -1, false);

  // FontSpacing counts tenths of a pixel: 5 adds half a pixel between letters.
  const double spacing = text->FontSpacing * 0.1;
  if (spacing != 0.0) font->setLetterSpacing(QFont::AbsoluteSpacing, spacing);

  const byte style = text->FontStyle;
  // Style 0 takes its boldness from the built-in face. With the DuzTextStyle_Pyrel bit the style's
  // own weight replaces it, so a bold face with weight 1 comes out Normal. Any other value leaves
  // the new font's weight and decorations alone.
  if (style == 0) {
    if (face.isBold) font->setWeight(QFont::Bold);
  } else if ((style & DuzTextStyle_Pyrel) != 0) {
    const unsigned weight = style & DuzTextStyle_WeightMask;
    if (weight < kStyleWeights.size()) {
      font->setWeight(kStyleWeights[weight]);
    } else {
      // 5 to 7 name no weight: the font keeps its own.
      qDebug().noquote() << QStringLiteral("Bad font style: %1").arg(style);
    }
    if ((style & DuzTextStyle_Italic) != 0) font->setStyle(QFont::StyleItalic);
    if ((style & DuzTextStyle_Underline) != 0) font->setUnderline(true);
    if ((style & DuzTextStyle_Overline) != 0) font->setOverline(true);
  }
  return font;
}

QPenPtr DuzTextDefinitionTable::GetPen(Int32 index, DuzColorTablePtr colorTablePtr) const {
  const DuzTextDefinitionStruct* text = Definition(index);
  if (text == nullptr) return {};
  return MakeTextPen(colorTablePtr, text->ColorIndex);
}

QPenPtr DuzTextDefinitionTable::GetOutlinePen(Int32 index, DuzColorTablePtr colorTablePtr) const {
  const DuzTextDefinitionStruct* text = Definition(index);
  // The thickness only switches the outline on: 1 and 3 give the same pen.
  if (text == nullptr || text->OutlineThickness == 0) return {};
  // The width is not the style's: callers size outlines themselves.
  return MakeTextPen(colorTablePtr, text->OutlineColorIndex);
}

// About 1.33 at 3780 dots a metre, the factor GetFont applies to PyrelFontSize when displayPPM is
// 0 or less.
double DuzTextDefinitionTable::getDotsPerInch() { return DefaultDotsPerMetre() * DuzPointsPerDotPerMetre; }

}  // namespace DuzLib

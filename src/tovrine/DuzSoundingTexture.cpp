// The sounding digit atlas: two glyph strips of "0123456789-" (full size and
// subscript) stacked in one power-of-two image with one empty row between.
#include "tovrine/DuzSoundingTexture.h"

#include "tovrine/DuzPresentation.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace DuzLib {

namespace {

// Transparent (alpha 0) with a trace of blue, as every engine atlas starts.
constexpr uint kClearPixel = 19;

// A strip without an image counts as 0 wide, so assemble can size the atlas without testing for
// it.
int StripWidth(const DuzDynamicTextureMap& strip) { return strip.m_image ? strip.m_image->width() : 0; }
int StripHeight(const DuzDynamicTextureMap& strip) { return strip.m_image ? strip.m_image->height() : 0; }

}  // namespace

DuzSoundingTexture::DuzSoundingTexture(DuzPresentation* presentation, Int32 textIndex, float scaleFactor,
                                       QPenPtr foregroundPen, QPenPtr outlinePen) {
  init(presentation, textIndex, scaleFactor, std::move(foregroundPen), std::move(outlinePen));
}

DuzSoundingTexture::DuzSoundingTexture(const DuzDynamicTextureMap& digits, const DuzDynamicTextureMap& subscripts) {
  assemble(digits, subscripts);
}

DuzSoundingTexture::~DuzSoundingTexture() = default;

int DuzSoundingTexture::AtlasWidth(int digitWidth, int subscriptWidth) {
  return DuzDynamicTextureMap::next2power(std::max(digitWidth, subscriptWidth));
}

int DuzSoundingTexture::AtlasHeight(int digitHeight, int subscriptHeight) {
  // Added in 64 bits, since two large int heights could overflow before the range checks below.
  const Int64 sum = static_cast<Int64>(digitHeight) + subscriptHeight;
  if (sum <= 0) return 1;
  // Strictly greater than the sum: the row between the strips stays free.
  if (sum >= (Int64{1} << 30)) return 0;
  // Heights 20 and 12 make 32, and 33 rounds up to 64; rounding 32 itself would leave no row for
  // the gap.
  return DuzDynamicTextureMap::next2power(static_cast<int>(sum) + 1);
}

void DuzSoundingTexture::init(DuzPresentation* presentation, Int32 textIndex, float scaleFactor,
                              QPenPtr foregroundPen, QPenPtr outlinePen) {
  const QString characters = QString::fromLatin1(kCharacters);
  if (!presentation) {
    assemble(DuzDynamicTextureMap(characters), DuzDynamicTextureMap(characters));
    return;
  }
  const float subscriptScale = scaleFactor * DuzPresentation::DepthSoundingSubscriptRatio;
  // Both calls need the pens, so they are passed as they are and not moved into the first one.
  const DuzDynamicTextureMapPtr digits =
      presentation->GetTextureMappedCharacters(characters, textIndex, scaleFactor, foregroundPen, outlinePen);
  const DuzDynamicTextureMapPtr subscripts =
      presentation->GetTextureMappedCharacters(characters, textIndex, subscriptScale, foregroundPen, outlinePen);
  assemble(*digits, *subscripts);
}

void DuzSoundingTexture::assemble(const DuzDynamicTextureMap& digits, const DuzDynamicTextureMap& subscripts) {
  const int digitHeight = StripHeight(digits);
  const int width = AtlasWidth(StripWidth(digits), StripWidth(subscripts));
  const int height = AtlasHeight(digitHeight, StripHeight(subscripts));
  m_image = DuzQImagePtr::create(width, height, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, and the strips need not cover all of it.
  m_image->fill(kClearPixel);

  // The image is null when AtlasHeight gave 0; nothing is painted then, but the cells are still
  // entered. The painter ends with this block, before the image is converted.
  if (!m_image->isNull()) {
    QPainter painter(m_image.get());
    if (digits.m_image) painter.drawImage(QPointF(0, 0), *digits.m_image);
    if (subscripts.m_image) painter.drawImage(QPointF(0, digitHeight + 1), *subscripts.m_image);
  }
  m_premultiplied = m_image->convertToFormat(QImage::Format_ARGB32_Premultiplied);

  const QString characters = QString::fromLatin1(kCharacters);
  for (const QChar c : characters) {
    const QString key(c);
    // Entered even when the strip lacks the character, as an empty cell, so HasTextureInfo is true
    // for all of kCharacters.
    m_digitMap.insert(key, digits.m_charMap.value(key));
    DuzSoundingsTextureInfo cell = subscripts.m_charMap.value(key);
    // Moves the cell by as many rows as the strip was painted down: with digits 20 high, row 20
    // stays empty and a subscript cell at y 0 becomes y 21. The two offsets must change together.
    cell.OriginY += digitHeight + 1;
    m_subscriptMap.insert(key, cell);
    // CellOf cannot give -1 here, as it knows every character of kCharacters: "0" to "9" give 0 to
    // 9 and "-" gives 10, the last place of the arrays.
    const auto at = static_cast<size_t>(CellOf(c));
    m_digitCells[at] = m_digitMap.value(key);
    m_subscriptCells[at] = cell;
  }
}

bool DuzSoundingTexture::HasTextureInfo(const QString& character, bool subscript) const {
  return (subscript ? m_subscriptMap : m_digitMap).contains(character);
}

DuzTextureInfo DuzSoundingTexture::GetTextureInfo(const QString& character, bool subscript) const {
  return (subscript ? m_subscriptMap : m_digitMap).value(character);
}

}  // namespace DuzLib

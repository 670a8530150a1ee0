/*
 * Turns a string of characters into one image row of glyphs plus a lookup from character to cell.
 * Measured box widths go through the layout function, which does only arithmetic, and the
 * resulting pen positions and cells drive the painting. Image and lookup are built as locals and
 * stored together at the end. Any exception on that path ends in the blank map, so a constructed
 * object still has an entry for each requested character.
 */
#include "tovrine/DuzDynamicTextureMap.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzGlyphLayout.h"

#include <QPainter>

#include <algorithm>
#include <exception>

namespace DuzLib {

namespace {

// The raster painter draws on images up to this many pixels a side.
constexpr Int64 kMaxAtlasSide = 32767;

}  // namespace

// Places the boxes left to right. For widths 10, 12 and 7 with a 1-pixel outline the gap is 4, the
// pen positions are 1, 15 and 31, and the total of 37 gives an image 64 wide. The cells start one
// pixel left of the pen, at 0, 14 and 30.
DuzGlyphLayout LayOutGlyphs(const std::vector<int>& boxWidths, int ascent, int height, bool outline,
                            int outlineWidth) {
  const Int64 gap = outline ? std::max<Int64>(2 * (Int64{outlineWidth} + 1), 4) : 2;
  const int firstX = outline ? 1 : 0;
  const int extraCellWidth = outline ? 3 : 0;
  const int extraCharacterWidth = outline ? 2 : 0;
  const int cellXOffset = outline ? -1 : 0;

  // Summed in 64 bits so that the limit check sees the true total; the casts to int below rely on
  // that check.
  Int64 total = 0;
  for (const int w : boxWidths) total += w;
  if (!boxWidths.empty()) total += (static_cast<Int64>(boxWidths.size()) - 1) * gap;
  const Int64 rows = Int64{height} + extraCharacterWidth;
  if (total > kMaxAtlasSide || rows > kMaxAtlasSide) throw DuzException("Glyph atlas too large");

  DuzGlyphLayout layout;
  layout.imageWidth = DuzDynamicTextureMap::next2power(static_cast<int>(total));
  layout.imageHeight = DuzDynamicTextureMap::next2power(static_cast<int>(rows));
  // One row lower with an outline, leaving room for the copies drawn a pixel higher.
  layout.baseline = outline ? ascent + 1 : ascent;
  const int cellHeight = outline ? ascent + 2 : ascent;
  Int64 x = firstX;
  for (const int w : boxWidths) {
    layout.drawX.push_back(static_cast<int>(x));
    DuzSoundingsTextureInfo cell;
    cell.OriginX = static_cast<Int32>(x + cellXOffset);
    cell.OriginY = 1;
    cell.Width = w + extraCellWidth;
    cell.Height = cellHeight;
    cell.CharacterWidth = w + extraCharacterWidth;
    layout.cells.push_back(cell);
    x += w + gap;
  }
  return layout;
}

DuzDynamicTextureMap::DuzDynamicTextureMap(const QString& characters) { createBlankMap(characters); }

DuzDynamicTextureMap::DuzDynamicTextureMap(const QString& characters, QFontPtr font, const QFontMetrics& metrics,
                                           QPenPtr foregroundPen, QPenPtr outlinePen) {
  try {
    init(characters, font, metrics, foregroundPen, outlinePen);
  } catch (...) {
    createBlankMap(characters);
  }
}

int DuzDynamicTextureMap::next2power(int value) {
  if (value <= 1) return 1;
  // No int power of two lies above 2^30.
  if (value > (1 << 30)) return 0;
  // The bound above keeps this shift from overflowing; 33 ends at 64.
  int p = 1;
  while (p < value) p <<= 1;
  return p;
}

int DuzDynamicTextureMap::charactersPerRow(const QString& characters) {
  const Int64 n = characters.size();
  if (n <= 1) return static_cast<int>(n);
  // For 10 characters, 4 gives 8 and 5 gives 12, so the answer is 5.
  for (Int64 i = 1; i < n; ++i) {
    if (n < i * i / 2) return static_cast<int>(i);
  }
  return static_cast<int>(n);
}

void DuzDynamicTextureMap::createBlankMap(const QString& characters) {
  m_image = DuzQImagePtr::create(2, 2, QImage::Format_ARGB32_Premultiplied);
  m_image->fill(Qt::transparent);
  m_charMap.clear();
  DuzSoundingsTextureInfo dot;
  dot.Width = 1;
  dot.Height = 1;
  for (qsizetype i = 0; i < characters.size(); ++i) m_charMap.insert(characters.mid(i, 1), dot);
}

void DuzDynamicTextureMap::init(const QString& characters, QFontPtr font, const QFontMetrics& metrics,
                                QPenPtr foregroundPen, QPenPtr outlinePen) {
  if (!font || !foregroundPen) throw DuzException("Glyph atlas without font or pen");
  std::vector<int> boxes;
  boxes.reserve(static_cast<std::size_t>(characters.size()));
  for (qsizetype i = 0; i < characters.size(); ++i) {
    const QRect box = metrics.boundingRect(characters.at(i));
    // QRect edges are inclusive: left 1 and right 8 make 8 pixels.
    boxes.push_back(box.right() - box.left() + 1);
  }
  const DuzGlyphLayout layout =
      LayOutGlyphs(boxes, metrics.ascent(), metrics.height(), !outlinePen.isNull(), outlinePen ? outlinePen->width() : 0);

  auto image = DuzQImagePtr::create(layout.imageWidth, layout.imageHeight, QImage::Format_ARGB32_Premultiplied);
  if (image->isNull()) throw DuzException("Glyph atlas image not made");
  image->fill(Qt::transparent);
  QHash<QString, DuzSoundingsTextureInfo> charMap;
  {
    // The inner scope ends the painter before the image is stored in the member.
    QPainter painter(image.get());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(*font);
    const int y = layout.baseline;
    for (qsizetype i = 0; i < characters.size(); ++i) {
      const QString character = characters.mid(i, 1);
      const int x = layout.drawX[static_cast<std::size_t>(i)];
      if (outlinePen) {
        painter.setPen(*outlinePen);
        // The outline is eight copies shifted by one pixel around the glyph; the foreground must
        // follow to cover their middle.
        for (const int dx : {-1, 0, 1}) {
          for (const int dy : {-1, 0, 1}) {
            if (dx != 0 || dy != 0) painter.drawText(QPoint(x + dx, y + dy), character);
          }
        }
      }
      painter.setPen(*foregroundPen);
      painter.drawText(QPoint(x, y), character);
      // A character that comes again keeps the cell of its last occurrence.
      charMap.insert(character, layout.cells[static_cast<std::size_t>(i)]);
    }
  }
  // Assigned last, so a throw above leaves both members as they were.
  m_image = image;
  m_charMap = charMap;
}

}  // namespace DuzLib

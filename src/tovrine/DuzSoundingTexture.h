// The sounding digit atlas: the characters of depth numbers ("0" to "9" and
// "-") of one text style, scale and colour rendered once, full size in one
// strip and at the subscript ratio in a second strip below it, in one
// power-of-two ARGB32 image. A depth is drawn by copying the cells of its
// characters out of the atlas. Fixed once built; shared without locks.
#pragma once

#include "tovrine/DuzDynamicTextureMap.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzTypes.h"

#include <QImage>
#include <QMap>
#include <QSharedPointer>
#include <QString>

#include <array>

namespace DuzLib {

class DuzPresentation;

using DuzTextureInfo = DuzSoundingsTextureInfo;

class DuzSoundingTexture {
 public:
  // The characters of every atlas, in the order their cells are entered.
  static constexpr const char* kCharacters = "0123456789-";

  // Builds the atlas from text style `textIndex` of the presentation at
  // `scaleFactor`; the pens lend only their colours (null: the style's own).
  DuzSoundingTexture(DuzPresentation* presentation, Int32 textIndex, float scaleFactor, QPenPtr foregroundPen,
                     QPenPtr outlinePen);
  // Builds the atlas from two ready glyph strips: full size and subscript.
  DuzSoundingTexture(const DuzDynamicTextureMap& digits, const DuzDynamicTextureMap& subscripts);
  ~DuzSoundingTexture();
  DuzSoundingTexture(const DuzSoundingTexture&) = delete;
  DuzSoundingTexture& operator=(const DuzSoundingTexture&) = delete;

  DuzQImagePtr GetImage() const { return m_image; }
  // The atlas premultiplied, as the raster engine reads it for blending.
  const QImage& GetPremultipliedImage() const { return m_premultiplied; }
  // Whether the map the flag selects (subscript or full size) holds the
  // one-character string.
  bool HasTextureInfo(const QString& character, bool subscript) const;
  // The character's cell in the map the flag selects; a character the map
  // does not hold gives an empty cell (nothing is drawn for it).
  DuzTextureInfo GetTextureInfo(const QString& character, bool subscript) const;
  // The same for one character, without a string or a map lookup: the
  // frame's text pass asks for every digit of every sounding.
  DuzTextureInfo GetTextureInfo(QChar character, bool subscript) const {
    const int at = CellOf(character);
    return at < 0 ? DuzTextureInfo() : (subscript ? m_subscriptCells : m_digitCells)[static_cast<size_t>(at)];
  }

  // The atlas side for a strip extent: the smallest power of two >= width
  // (1 for width <= 1), and the smallest power of two > the sum of the two
  // strip heights (1 when the sum is 0 or less), which leaves one empty row
  // between the strips.
  static int AtlasWidth(int digitWidth, int subscriptWidth);
  static int AtlasHeight(int digitHeight, int subscriptHeight);

 private:
  void init(DuzPresentation* presentation, Int32 textIndex, float scaleFactor, QPenPtr foregroundPen,
            QPenPtr outlinePen);
  void assemble(const DuzDynamicTextureMap& digits, const DuzDynamicTextureMap& subscripts);
  // The place of a character in kCharacters, or -1.
  static int CellOf(QChar character) {
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9') return c - u'0';
    return c == u'-' ? 10 : -1;
  }

  DuzQImagePtr m_image;
  QImage m_premultiplied;
  // The cells of kCharacters in order, as the maps hold them.
  std::array<DuzSoundingsTextureInfo, 11> m_digitCells{};
  std::array<DuzSoundingsTextureInfo, 11> m_subscriptCells{};
  QMap<QString, DuzSoundingsTextureInfo> m_digitMap;
  QMap<QString, DuzSoundingsTextureInfo> m_subscriptMap;
};
using DuzSoundingTexturePtr = QSharedPointer<DuzSoundingTexture>;

}  // namespace DuzLib

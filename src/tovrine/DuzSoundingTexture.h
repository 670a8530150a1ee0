// The sounding digit atlas: the characters of depth numbers ("0" to "9" and
// "-") of one text style, scale and colour rendered once, full size in one
// strip and at the subscript ratio in a second strip below it, in one
// power-of-two ARGB32 image. A depth is drawn by copying the cells of its
// characters out of the atlas. Fixed once built; shared without locks.
#pragma once

#include "tovrine/DuzDynamicTextureMap.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzTypes.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>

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
  // Whether the map the flag selects (subscript or full size) holds the
  // one-character string.
  bool HasTextureInfo(const QString& character, bool subscript) const;
  // The character's cell in the map the flag selects; a character the map
  // does not hold gives an empty cell (nothing is drawn for it).
  DuzTextureInfo GetTextureInfo(const QString& character, bool subscript) const;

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

  DuzQImagePtr m_image;
  QMap<QString, DuzSoundingsTextureInfo> m_digitMap;
  QMap<QString, DuzSoundingsTextureInfo> m_subscriptMap;
};
using DuzSoundingTexturePtr = QSharedPointer<DuzSoundingTexture>;

}  // namespace DuzLib

// A glyph atlas: a set of characters of one text style pre-rendered side by
// side in one row of one image, with an optional outline, and the cell of
// each character. Fixed once built.
#pragma once

#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzTypes.h"

#include <QFontMetrics>
#include <QHash>
#include <QString>

namespace DuzLib {

// One glyph's cell in the atlas: its top-left corner and size, and the width
// the character takes when text is laid out (without the cell's margins).
struct DuzSoundingsTextureInfo_tag {
  Int32 OriginX = 0;
  Int32 OriginY = 0;
  Int32 Width = 0;
  Int32 Height = 0;
  Int32 CharacterWidth = 0;
};
using DuzSoundingsTextureInfo = DuzSoundingsTextureInfo_tag;

class DuzDynamicTextureMap {
 public:
  // The blank map: a transparent 2 x 2 image, every character a 1 x 1 cell
  // at the origin with no width.
  explicit DuzDynamicTextureMap(const QString& characters);
  // The rendered atlas of `characters` in `font`, laid out by `metrics`,
  // drawn with `foregroundPen` over an outline drawn with `outlinePen`
  // (null: no outline). Anything thrown while laying out gives the blank map.
  DuzDynamicTextureMap(const QString& characters, QFontPtr font, const QFontMetrics& metrics,
                       QPenPtr foregroundPen, QPenPtr outlinePen);

  // The smallest power of two >= value; 1 for value <= 1, 0 above 2^30 (no
  // int holds it).
  static int next2power(int value);
  // n for n <= 1 characters; else the smallest i in 1..n-1 with
  // n < floor(i * i / 2), or n when there is none. Not used by the layout.
  int charactersPerRow(const QString& characters);

  void createBlankMap(const QString& characters);
  void init(const QString& characters, QFontPtr font, const QFontMetrics& metrics, QPenPtr foregroundPen,
            QPenPtr outlinePen);

  DuzQImagePtr m_image;
  QHash<QString, DuzSoundingsTextureInfo> m_charMap;
};
using DuzDynamicTextureMapPtr = QSharedPointer<DuzDynamicTextureMap>;

}  // namespace DuzLib

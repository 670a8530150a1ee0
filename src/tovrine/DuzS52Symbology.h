// The S-52 presentation instructions of ENC features: the base of every
// instruction class, the area base, and the small helpers the instructions
// share (line-style names, attribute names, the character style of
// a text, the shared text font and pens).
//
// The family is spread over these headers:
//   DuzS52Symbology.h         this file: the class tree's roots and helpers
//   DuzS52SymbologyDraw.h     AC, AP, LS, LC, SY (area colour and pattern,
//                             simple and complex line, point symbol)
//   DuzS52SymbologyText.h     TX, TE (plain and formatted text)
//   DuzS52SymbologyFactory.h  a record to a new instruction object
//   DuzS52SymbologyStore.h    the process-wide store of parsed instructions
// The conditional symbology procedures (CS) derive from DuzS52Symbology too.
//
// No lock anywhere in the family: every caller enters through the engine's
// one lock, one thread at a time.
#pragma once

#include "tovrine/DuzEncAttributeAcronym.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzTypes.h"

#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QPainter;

namespace DuzLib {

class DuzRenderAssets;
using DuzRenderAssetsPtr = QSharedPointer<DuzRenderAssets>;
class DuzFeature;
using DuzFeaturePtr = QSharedPointer<DuzLib::DuzFeature>;
class DuzGeometryInterface;
using DuzGeometryPtr = QSharedPointer<DuzLib::DuzGeometryInterface>;
struct DuzTileRenderAssets;
using DuzTileRenderAssetsPtr = QSharedPointer<DuzLib::DuzTileRenderAssets>;
class DuzContext;
using DuzContextPtr = QSharedPointer<DuzLib::DuzContext>;
class DuzBaseVectorTile;
using DuzBaseVectorTilePtr = QSharedPointer<DuzLib::DuzBaseVectorTile>;

// What an instruction object is; the values of the record's command byte.
enum DuzS52SymbologyType : byte {
  DuzS52SymbologyType_Uknown = 0,
  DuzS52SymbologyType_AC = 1,
  DuzS52SymbologyType_AP = 2,
  DuzS52SymbologyType_LS = 3,
  DuzS52SymbologyType_LC = 4,
  DuzS52SymbologyType_SY = 5,
  DuzS52SymbologyType_TE = 6,
  DuzS52SymbologyType_TX = 7,
  DuzS52SymbologyType_CS = 8,
};

// One parsed instruction. PreRender fills the instruction's drawing caches
// (and adds symbols and texts to the tile as render items), Render draws with
// them, ClearPrerenderedAssets drops them.
class DuzS52Symbology {
 public:
  DuzS52Symbology() = default;
  DuzS52Symbology(const DuzS52Symbology&) = delete;
  DuzS52Symbology& operator=(const DuzS52Symbology&) = delete;

  virtual DuzS52SymbologyType Type() const = 0;
  virtual void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                      DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets,
                      DuzContextPtr context) const = 0;
  virtual void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                         DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile, double encScaleFactor) = 0;
  virtual void ClearPrerenderedAssets() = 0;
  virtual ~DuzS52Symbology();

  // The parameters of an instruction text such as "LS(DASH,2,CHBLK)": the
  // characters between the first "(" and the last ")" (from the start without
  // "(", to the end without ")") split at every ",", empty parts kept, no
  // blank trimmed, no quote interpreted. Never an empty list.
  virtual QStringList parse(QString instruction) const;
};
using DuzS52SymbologyPtr = QSharedPointer<DuzS52Symbology>;

// The area instructions (AC, AP): their fill brush, made once and kept.
class DuzS52SymbologyArea : public DuzS52Symbology {
 public:
  virtual QBrushPtr GetBrush(double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                             bool useTransparency) = 0;
  virtual void SetBrushStyle(QBrushPtr brush) = 0;
};
using DuzS52SymbologyAreaPtr = QSharedPointer<DuzS52SymbologyArea>;

// The simple line styles of the LS instruction.
enum LineStyle : byte {
  LineStyle_None = 0,
  LineStyle_Solid = 1,
  LineStyle_Dashed = 2,
  LineStyle_Dotted = 3,
};

class DuzS52LineStyle {
 public:
  DuzS52LineStyle() = default;
  // "SOLD", "DASH" and "DOTT", exactly; anything else is LineStyle_None.
  static LineStyle Get(QString styleName);
};

// The attribute names a text instruction may show, to their codes.
class TextToAttribute {
 public:
  // OBJNAM, ORIENT, NATSUR, LITVIS, VERCLR, VERCSA, VERCOP, VERCCL, ELEVAT,
  // COMCHA and VERLEN, exactly (no trimming, case counts); anything else is
  // DuzEncAttributeAcronym_UNKNOWN.
  static DuzEncAttributeAcronym toDuzEncAttributeAcronym(QString text);
};

// The first character of a character style text, kept as its code.
using FontStyle = byte;
// The default style's weight; parsed styles keep the
// character code of their weight digit instead (53 for "5").
enum FontWeight : byte {
  FontWeight_Light = 4,
  FontWeight_Medium = 5,
  FontWeight_Bold = 6,
};

// The character style of a text instruction, such as '15110':
// style, weight and width characters, then the body size in points.
class TextCharacterSpecification {
 public:
  // Style 0, weight FontWeight_Medium, width 1, size 10.
  TextCharacterSpecification() = default;
  // The text between the first and last "'" (or all of it without quotes),
  // as UTF-8: byte 0 the style, byte 1 the weight (character codes), byte 2
  // the width (1 whenever it is above 1), the rest the size as a decimal
  // number (0 when it is none). A text of fewer than three bytes gives
  // the default style.
  explicit TextCharacterSpecification(QString text);

  FontStyle m_style = 0;
  FontWeight m_weight = FontWeight_Medium;
  byte m_width = 1;
  byte m_size = 10;
};

// The text instructions' default pens: black and white, width 0, solid,
// square cap, bevel join. Shared: users must not change them.
extern const QPenPtr ENC_FOREGROUND_PEN;
extern const QPenPtr ENC_OUTLINE_PEN;

// The text instructions' shared font, "Myriad Pro" at ten times `dpi` (device
// dots per typographic point) in points, made by the first call; every later
// call returns that same font whatever `dpi` it passes. Users must not
// change it.
QFontPtr ENC_FONT(float dpi);

}  // namespace DuzLib

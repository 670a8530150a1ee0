// The text styles of one theme (block 776): font, size, weight and style,
// the colours of text, outline and background box, placement and levels;
// and the fonts and pens they make. A style names one of the 30 built-in
// fonts.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzColorTable.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzQtPointers.h"

#include <QString>

#include <array>
#include <vector>

namespace DuzLib {

// One built-in font: its family, its own point size and whether it is bold.
struct OrvantaFont {
  QString family;
  int pointSize = 0;
  bool isBold = false;
};

inline constexpr int OrvantaFontCount = 30;

// Points per pixel at one pixel a metre: the factor between a resolution in
// dots per metre and the point size of a font size in pixels.
inline constexpr double DuzPointsPerDotPerMetre = 0.00035277758727788065;

class DuzTextDefinitionTable {
 public:
  // Throws "Not a text definitions table block", "Error reading Text
  // Definition Block Header." (also for a header that lies past the payload
  // or a TextDefinitionSize of 0 or less) and "Error reading Text
  // Definition." when the last record is short.
  explicit DuzTextDefinitionTable(DuzBlockPtr block);

  // The built-in fonts, made once on first use by whichever thread comes first.
  static const std::array<OrvantaFont, OrvantaFontCount>& fonts();

  // The font of style `index` for a display of `displayPPM` pixels a metre (0
  // or less: the default resolution). Empty for an index outside
  // 0..m_definitionsCount-1 or a style naming no built-in font.
  QFontPtr GetFont(Int32 index, int displayPPM) const;
  // The text pen and the outline pen (empty when the style has no outline)
  // of the style's colours: cosmetic, solid, square caps, bevel joins. Empty
  // too for an index outside the table, no colour table or a colour it does
  // not hold.
  QPenPtr GetPen(Int32 index, DuzColorTablePtr colorTablePtr) const;
  QPenPtr GetOutlinePen(Int32 index, DuzColorTablePtr colorTablePtr) const;

  // The default horizontal resolution in dots per metre times the factor above.
  static double getDotsPerInch();

  DuzTextDefinitionBlockHeaderStruct m_header{};
  std::vector<DuzTextDefinitionStruct> m_definitions;
  Int32 m_definitionsCount = 0;

 private:
  const DuzTextDefinitionStruct* Definition(Int32 index) const;
};
using DuzTextDefinitionTablePtr = QSharedPointer<DuzTextDefinitionTable>;

}  // namespace DuzLib

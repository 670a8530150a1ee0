// A presentation for the render item and digit atlas tests: two text styles
// (0 plain, 1 outlined) in a colour table of black (0) and white (1), and
// vector options naming style 1 the sounding style.
#pragma once

#include <QColor>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzPresentation.h"

namespace duz_test {

inline DuzLib::DuzPresentationPtr SoundingStylePresentation() {
  using namespace DuzLib;
  auto p = DuzPresentationPtr::create(DuzDictionaryPtr());
  Bytes colours;
  colours.i32(7);
  for (const QRgb c : {0xFF000000u, 0xFFFFFFFFu}) colours.u32(c);
  p->m_colorTable = DuzColorTablePtr::create(StyleBlock(DuzBlockId_ColorTable, colours.get()));
  TextStyle outlined;
  outlined.outlineThickness = 1;
  p->m_textDefinitionTable = DuzTextDefinitionTablePtr::create(TextTable({TextStyle{}, outlined}));
  // Background colour, sounding radius, query theme, sounding style, one more.
  p->m_vectorOptions = DuzVectorOptionsPtr::create(
      StyleBlock(DuzBlockId_VectorOptions, Bytes().i32(8).i32(20).i32(0).i32(0).i32(-1).i32(1).i32(-1).get()));
  return p;
}

}  // namespace duz_test

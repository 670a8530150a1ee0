// The colour table of one theme (block 768): the theme's name index and its
// colours, addressed by position. Each colour is stored as the bytes blue,
// green, red, alpha.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzTypes.h"

#include <QColor>
#include <QSharedPointer>

#include <vector>

namespace DuzLib {

class DuzColorTable {
 public:
  // Throws "Not a color table block" for a missing block or another id, and
  // "Error reading Color Table." for a payload without its name index.
  explicit DuzColorTable(DuzBlockPtr block);

  // The colour at `index`, or null when the table has no such entry.
  const QColor* Color(Int32 index) const;

  Int32 m_nameIndex = -1;
  std::vector<QColor> m_colors;
};
using DuzColorTablePtr = QSharedPointer<DuzColorTable>;

}  // namespace DuzLib

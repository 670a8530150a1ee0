// The chart-wide presentation settings (block 774): background colour,
// sounding radius, the theme used for queries and the text styles of
// soundings and of labels without their own.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzPresentationStructs.h"

#include <QSharedPointer>

namespace DuzLib {

class DuzVectorOptions {
 public:
  // Throws "Not a vector options block", "Error reading Vector Options Block
  // Header." (also for a VectorOptionsSize of 0 or less) and "Error reading
  // Vector Options." when the record's declared bytes are not all there.
  explicit DuzVectorOptions(DuzBlockPtr block);

  DuzVectorOptionsStruct m_vectorOptions{};
};
using DuzVectorOptionsPtr = QSharedPointer<DuzVectorOptions>;

}  // namespace DuzLib

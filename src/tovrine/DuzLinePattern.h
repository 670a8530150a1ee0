// The dash patterns of a chart's line styles (block 777): entries one after
// another, entry k being pattern k, each a header and its dash and gap
// lengths in units of the pen width. A line definition puts pattern k on a
// pen through the interface.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzTypes.h"

#include <QBuffer>
#include <QList>
#include <QSharedPointer>

#include <vector>

namespace DuzLib {

using DuzQBufferPtr = QSharedPointer<QBuffer>;

class DuzLinePatternInterface {
 public:
  virtual ~DuzLinePatternInterface() = default;
  virtual void SetPatternToPen(Int32 index, QPenPtr pen) const = 0;
};
using DuzLinePatternInterfacePtr = QSharedPointer<DuzLinePatternInterface>;

// One dashed pattern.
class DuzLinePatternDash {
 public:
  // Reads the lengths at `offset`. Throws "Not a dash-line pattern." for
  // another type, "Invalid dash pattern. Needs to be even!" for a size that
  // is not a whole number of lengths, "Error reading Line Pattern
  // Definition." when the lengths are not all there. An odd count is stored
  // twice over, so dashes and gaps keep alternating when it repeats.
  DuzLinePatternDash(DuzLinePatternDefinitionHeaderStruct header, DuzQBufferPtr bufferPtr, int offset);

  // Custom dash line of these lengths, flat cap. A null pen is left alone.
  void SetPatternToPen(QPenPtr pen) const;

  std::vector<DuzLinePatternDefinitionStruct> m_dashPattern;
  QList<qreal> m_dashPatternPen;
};
using DuzLinePatternDashPtr = QSharedPointer<DuzLinePatternDash>;

class DuzDashLinePatternDefinition : public DuzLinePatternInterface {
 public:
  // Every entry of the block; the first that fails ends construction with
  // its error.
  explicit DuzDashLinePatternDefinition(DuzBlockPtr block);
  ~DuzDashLinePatternDefinition() override;

  // The entry at `startOffset`; `processedBytes` becomes HeaderSize +
  // PatternSize. Throws "Not a line definition block" for a block of another
  // id, "Error reading Line Pattern Header." for a short header or one that
  // would not lead past itself (HeaderSize below 8, a negative
  // PatternSize), "Unknown pattern." for an entry that is not dashed, and
  // the lengths' errors.
  DuzLinePatternDashPtr ParseSinglePatternDefinition(DuzBlockPtr blockPtr, Int32 startOffset, Int32& processedBytes);

  // Pattern `index` on the pen; an index outside 0..Count()-1 leaves it.
  void SetPatternToPen(Int32 index, QPenPtr pen) const override;

  Int32 Count() const { return static_cast<Int32>(m_linePatterns.size()); }
  // Of the entry read last; a block without entries reads as solid, no flags.
  bool IsSolid() const { return m_patternType == DuzLinePatternType_Solid; }
  bool IsDashed() const { return m_patternType == DuzLinePatternType_Dash; }
  bool IsFlagNone() const { return m_Flags == DuzLinePatternFlags_None; }
  byte GetReserved() const { return m_reserved; }

  // Not provided: throw DuzNotImplementedException "Not implemented yet!".
  DuzLinePatternDashPtr operator[](Int32 index) const;
  DuzLinePatternDashPtr at(Int32 index) const;

  void DebugDisplay() const;

  std::vector<DuzLinePatternDashPtr> m_linePatterns;
  DuzLinePatternType m_patternType = DuzLinePatternType_Solid;
  DuzLinePatternFlags m_Flags = DuzLinePatternFlags_None;
  byte m_reserved = 0;
};
using DuzDashLinePatternDefinitionPtr = QSharedPointer<DuzDashLinePatternDefinition>;

}  // namespace DuzLib

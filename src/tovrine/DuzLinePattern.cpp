/*
 * Reads a style block's dash patterns into lists and puts one of them, by index, on a pen. The
 * block constructor walks the payload from byte 0: ParseSinglePatternDefinition reads an entry's
 * header, hands the same buffer to a DuzLinePatternDash for the lengths, and reports how far to
 * move on. The patterns pile up, while type, flags and reserved byte are overwritten by the next
 * entry. Putting a pattern on a pen uses the stored lists and reads no block.
 */
#include "tovrine/DuzLinePattern.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzStyleBlockReading.h"

#include <QDebug>

namespace DuzLib {

// ---- One dashed pattern -------------------------------------------------------------

DuzLinePatternDash::DuzLinePatternDash(DuzLinePatternDefinitionHeaderStruct header, DuzQBufferPtr bufferPtr,
                                       int offset) {
  if (header.Type != DuzLinePatternType_Dash) throw DuzException("Not a dash-line pattern.");
  // The size counts bytes, 4 to a length: 12 gives three lengths, 10 throws.
  if (header.PatternSize % 4 != 0) throw DuzException("Invalid dash pattern. Needs to be even!");
  if (!bufferPtr || !StyleBlock::SeekWithin(*bufferPtr, offset)) {
    throw DuzException("Error reading Line Pattern Definition.");
  }
  const Int32 n = header.PatternSize / 4;
  const DuzDevicePtr device(bufferPtr);
  for (Int32 i = 0; i < n; ++i) {
    const DuzLinePatternDefinitionStruct length(device);
    m_dashPattern.push_back(length);
    m_dashPatternPen.append(length.PatternLength);
  }
  // QPen wants an even number of entries, dash and gap in turn. With three lengths, a is a dash in
  // the first round and a gap in the second.
  if (n % 2 != 0) {
    // a b c becomes a b c a b c
    for (Int32 i = 0; i < n; ++i) {
      // n still holds the count from before the copying, so the loop ends although both lists
      // grow, and i picks an original length.
      m_dashPattern.push_back(m_dashPattern[static_cast<std::size_t>(i)]);
      m_dashPatternPen.append(m_dashPatternPen[i]);
    }
  }
}

// Changes the pen object itself, so other holders of the same pointer see the dashes too.
void DuzLinePatternDash::SetPatternToPen(QPenPtr pen) const {
  if (!pen) return;
  pen->setStyle(Qt::CustomDashLine);
  // Qt measures these lengths in pen widths: a 4 on a pen 2 wide draws 8 long.
  pen->setDashPattern(m_dashPatternPen);
  // Dashes end exactly at their length.
  pen->setCapStyle(Qt::FlatCap);
}

// ---- The block's patterns -----------------------------------------------------------

DuzDashLinePatternDefinition::DuzDashLinePatternDefinition(DuzBlockPtr block) {
  if (!block) throw DuzException("Not a line definition block");
  const Int64 size = block->Data().size();
  Int64 offset = 0;
  // A returned entry has moved the offset by at least 8, so the walk ends. Entries with 8-byte
  // headers and 16 and 8 bytes of lengths start at 0 and 24 and end the walk at 40.
  while (offset < size) {
    Int32 processed = 0;
    const DuzLinePatternDashPtr pattern = ParseSinglePatternDefinition(block, static_cast<Int32>(offset), processed);
    if (pattern) m_linePatterns.push_back(pattern);
    offset += processed;
  }
}

DuzDashLinePatternDefinition::~DuzDashLinePatternDefinition() = default;

DuzLinePatternDashPtr DuzDashLinePatternDefinition::ParseSinglePatternDefinition(DuzBlockPtr blockPtr,
                                                                                 Int32 startOffset,
                                                                                 Int32& processedBytes) {
  const DuzQBufferPtr buffer = StyleBlock::Open(blockPtr, DuzBlockId_LinePatterns, "Not a line definition block");
  if (!StyleBlock::SeekWithin(*buffer, startOffset)) throw DuzException("Error reading Line Pattern Header.");
  const DuzLinePatternDefinitionHeaderStruct header(buffer, Int64{8});
  // An entry must lead past its own header, or the walk would stand still.
  if (header.HeaderSize < 8 || header.PatternSize < 0) throw DuzException("Error reading Line Pattern Header.");
  // Set before the type test, so these members describe a refused entry too.
  m_patternType = static_cast<DuzLinePatternType>(header.Type);
  m_Flags = static_cast<DuzLinePatternFlags>(header.Flags);
  m_reserved = header.reserved;
  if (header.Type != DuzLinePatternType_Dash) throw DuzException("Unknown pattern.");
  // HeaderSize, not the 8 bytes read, places the lengths, so a longer header is stepped over: 12
  // at offset 24 puts them at 36.
  const Int64 lengthsAt = Int64{startOffset} + header.HeaderSize;
  auto pattern = DuzLinePatternDashPtr::create(header, buffer, static_cast<int>(lengthsAt));
  // The lengths were all read, so the entry lies within the payload.
  processedBytes = header.HeaderSize + header.PatternSize;
  return pattern;
}

void DuzDashLinePatternDefinition::SetPatternToPen(Int32 index, QPenPtr pen) const {
  if (index < 0 || index >= Count()) return;
  m_linePatterns[static_cast<std::size_t>(index)]->SetPatternToPen(std::move(pen));
}

// Throws whatever the index; patterns are reached through m_linePatterns or SetPatternToPen.
DuzLinePatternDashPtr DuzDashLinePatternDefinition::operator[](Int32 /*index*/) const {
  qDebug() << "DuzDashLinePatternDefinition::operator[]"
           << "Not Implemented." << __FILE__ << __LINE__;
  throw DuzNotImplementedException("Not implemented yet!");
}

DuzLinePatternDashPtr DuzDashLinePatternDefinition::at(Int32 /*index*/) const {
  qDebug() << "DuzDashLinePatternDefinition::at"
           << "Not Implemented." << __FILE__ << __LINE__;
  throw DuzNotImplementedException("Not implemented yet!");
}

void DuzDashLinePatternDefinition::DebugDisplay() const {}

}  // namespace DuzLib

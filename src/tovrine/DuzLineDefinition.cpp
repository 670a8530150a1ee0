/*
 * Decodes the line definition block into records and turns a record into a pen on request. The
 * constructor fills m_lineDefinitions through Create; GetPen and GetBackgroundPen look a record up
 * with at, share MakeLinePen for colour and width, and then let the attached patterns, if there
 * are some, change the pen. Nothing is cached here: a returned pen is newly made and belongs to
 * the caller.
 */
#include "tovrine/DuzLineDefinition.h"

#include "tovrine/DuzStyleBlockReading.h"

namespace DuzLib {

namespace {

QPenPtr MakeLinePen(const DuzColorTablePtr& colorTable, Int32 colorIndex, Int32 thickness, qreal scaleFactor) {
  if (!colorTable) return {};
  const QColor* color = colorTable->Color(colorIndex);
  if (color == nullptr) return {};
  auto pen = QPenPtr::create(*color);
  // Thickness 1 is one device pixel whatever the scale.
  const float width = thickness == 1 ? 0.0f
                                     : static_cast<float>(thickness) * 256.0f * static_cast<float>(scaleFactor);
  pen->setWidthF(width);
  pen->setStyle(Qt::SolidLine);
  pen->setJoinStyle(Qt::RoundJoin);
  pen->setCapStyle(Qt::SquareCap);
  return pen;
}

}  // namespace

std::vector<DuzLineDefinitionStruct> DuzLineDefinition::Create(DuzBlockPtr block) {
  const QSharedPointer<QBuffer> buffer =
      StyleBlock::Open(block, DuzBlockId_LineDefinitions, "Not a line definition block");
  const DuzLineDefinitionBlockHeaderStruct header(buffer, Int64{8});
  // A size of 0 would divide by zero in the reserve below, and the loop depends on a positive size
  // to move forward.
  if (header.DefinitionSize <= 0) throw DuzException("Error reading Line Defintion Block Header.");
  std::vector<DuzLineDefinitionStruct> records;
  // As many as the payload after the 8 header bytes can hold: the stored
  // HeaderSize says nothing trustworthy about the count.
  records.reserve(static_cast<std::size_t>((buffer->size() - 8) / header.DefinitionSize));
  while (!buffer->atEnd()) {
    // Sizes that do not divide evenly end here: a 130-byte payload with records of 40 gives three
    // records, then the 2 bytes left over throw.
    if (!StyleBlock::Remains(*buffer, header.DefinitionSize)) throw DuzException("Error reading Line Definition.");
    records.emplace_back(buffer, header.DefinitionSize);
  }
  return records;
}

DuzLineDefinition::DuzLineDefinition(DuzBlockPtr block) : m_lineDefinitions(Create(std::move(block))) {}

DuzLineDefinitionStruct DuzLineDefinition::at(int index) const {
  if (index < 0 || index >= Count()) throw DuzException("Index is out of bounds.");
  return m_lineDefinitions[static_cast<std::size_t>(index)];
}

QPenPtr DuzLineDefinition::GetPen(int index, DuzColorTablePtr colorTablePtr, qreal scaleFactor) const {
  // The lookup runs first, so a bad index throws even when there is no colour table.
  const DuzLineDefinitionStruct line = at(index);
  if (!line.HasForeground()) return {};
  QPenPtr pen = MakeLinePen(colorTablePtr, line.ColorIndex, line.Thickness, scaleFactor);
  if (pen && m_linePatternDefinitions && line.HasLinePattern()) {
    m_linePatternDefinitions->SetPatternToPen(line.LinePatternIndex, pen);
  }
  return pen;
}

QPenPtr DuzLineDefinition::GetBackgroundPen(int index, DuzColorTablePtr colorTablePtr, qreal scaleFactor) const {
  const DuzLineDefinitionStruct line = at(index);
  if (!line.HasBackground()) return {};
  QPenPtr pen = MakeLinePen(colorTablePtr, line.BackgroundColorIndex, line.BackgroundThickness, scaleFactor);
  // The flag and the index are both needed: the flag with index 0xFFFF still leaves the casing
  // solid.
  if (pen && m_linePatternDefinitions && (line.Flags & DuzLineDefinitionFlags_BackgroundPattern) != 0 &&
      line.BackgroundPatternIndex != 0xFFFF) {
    m_linePatternDefinitions->SetPatternToPen(line.BackgroundPatternIndex, pen);
  }
  return pen;
}

void DuzLineDefinition::DebugDisplay() const {}

void DuzLineDefinition::DebugDisplay(const std::vector<DuzLineDefinitionStruct>& /*definitions*/) {}

}  // namespace DuzLib

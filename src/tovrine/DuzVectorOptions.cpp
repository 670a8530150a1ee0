/*
 * Decodes the vector options block from one buffer, where the header read first gives the size of
 * the options record that follows.
 */
#include "tovrine/DuzVectorOptions.h"

#include "tovrine/DuzStyleBlockReading.h"

namespace DuzLib {

DuzVectorOptions::DuzVectorOptions(DuzBlockPtr block) {
  const QSharedPointer<QBuffer> buffer =
      StyleBlock::Open(block, DuzBlockId_VectorOptions, "Not a vector options block");
  const VectorOptionsBlockHeaderStruct header(buffer, Int64{8});
  if (header.VectorOptionsSize <= 0) throw DuzException("Error reading Vector Options Block Header.");
  // Tested before the record is built, so a truncated payload throws here.
  if (!StyleBlock::Remains(*buffer, header.VectorOptionsSize)) throw DuzException("Error reading Vector Options.");
  m_vectorOptions = DuzVectorOptionsStruct(buffer, header.VectorOptionsSize);
}

}  // namespace DuzLib

#include "tovrine/DuzTidePrediction.h"

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzTideStructs.h"

#include <QtEndian>

namespace DuzLib {

QByteArray DuzTideUncompress(const QByteArray& compressed) {
  // The announced length is checked first: a hostile figure would make the
  // expansion allocate it before finding the stream broken.
  if (compressed.size() < 4) return {};
  if (qFromBigEndian<UInt32>(compressed.constData()) > DuzMaxExpandedBlockSize) return {};
  return qUncompress(compressed);
}

QByteArray DuzTidePayload(const QByteArray& blob, UInt16 headerSize, UInt32 flags) {
  if (headerSize >= blob.size()) return {};
  const QByteArray payload = blob.mid(headerSize);
  if ((flags & DuzTidePredictionsFlags_qCompressed) == 0) return payload;
  return DuzTideUncompress(payload);
}

}  // namespace DuzLib

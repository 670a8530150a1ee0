#include "tovrine/DuzDictionaryReader.h"

#include "tovrine/DuzException.h"

#include <QtEndian>

#include <cstring>

namespace DuzLib {

DuzDictionaryReader::DuzDictionaryReader(QSharedPointer<QIODevice> device, Int64 offset) : m_devicePtr(device) {
  m_stringCache.setMaxCost(kCacheCost);
  m_bytesCache.setMaxCost(kCacheCost);
  if (!m_devicePtr || !m_devicePtr->isOpen()) throw DuzException("File access error");
  if (offset >= 0) m_devicePtr->seek(offset);
  m_header = DictionaryHeaderStruct(m_devicePtr, 32);
  m_indexOffset = m_devicePtr->pos();
  m_textOffset = m_indexOffset + 4 * Int64{m_header.Count} + 4;
}

QByteArray DuzDictionaryReader::ReadEntry(Int32 index) {
  if (!m_devicePtr) throw DuzException("DictionaryReader error. Device is null.");
  if (index >= m_header.Count) return {};  // the table ends at Count; past it lies the text area
  unsigned char raw[8] = {};
  if (!m_devicePtr->seek(m_indexOffset + 4 * Int64{index})) return {};
  m_devicePtr->read(reinterpret_cast<char*>(raw), 8);  // missing bytes stay 0: an empty entry
  const UInt32 start = qFromLittleEndian<UInt32>(raw);
  const UInt32 end = qFromLittleEndian<UInt32>(raw + 4);
  // The offsets come from the file: a reversed span, or one the device does
  // not hold, is an empty entry rather than an allocation of its figures.
  if (end <= start) return {};
  const Int64 from = m_textOffset + start;
  const Int64 length = Int64{end} - start;
  if (from + length > m_devicePtr->size()) return {};
  if (!m_devicePtr->seek(from)) return {};
  QByteArray bytes(length, '\0');
  m_devicePtr->read(bytes.data(), length);  // bytes a short read leaves stay 0
  return bytes;
}

QString DuzDictionaryReader::Lookup(Int32 index) {
  if (index < 0) return {};
  std::lock_guard<std::mutex> lock(m_dictionaryMutex);
  if (const QString* cached = m_stringCache.object(index)) return *cached;
  const QByteArray bytes = ReadEntry(index);
  const qsizetype zero = bytes.indexOf('\0');
  const QString text = QString::fromUtf8(bytes.constData(), zero < 0 ? bytes.size() : zero);
  if (text.size() <= kCacheCost) m_stringCache.insert(index, new QString(text), text.size());
  return text;
}

QByteArray DuzDictionaryReader::GetBytes(Int32 index) {
  if (index < 0) return {};
  std::lock_guard<std::mutex> lock(m_dictionaryMutex);
  if (const QByteArray* cached = m_bytesCache.object(index)) return *cached;
  const QByteArray bytes = ReadEntry(index);
  if (bytes.size() <= kCacheCost) m_bytesCache.insert(index, new QByteArray(bytes), bytes.size());
  return bytes;
}

}  // namespace DuzLib

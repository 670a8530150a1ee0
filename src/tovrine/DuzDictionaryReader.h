// A chart's texts: a dictionary block is a header, a table of Count + 1 text
// offsets and the texts back to back. The reader reads entries lazily from
// its own device and keeps up to 524288 characters of texts and 524288 bytes
// of raw entries, least recently used out first.
#pragma once

#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzTypes.h"

#include <QByteArray>
#include <QCache>
#include <QIODevice>
#include <QSharedPointer>
#include <QString>

#include <mutex>

namespace DuzLib {

inline constexpr Int32 Dictionary_InvalidIndex = -1;

class DuzDictionaryInterface {
 public:
  virtual QString Lookup(Int32 index) = 0;
  virtual Int32 Count() = 0;
  virtual DictionaryLanguage Language() = 0;
  virtual QString GetText(Int32 index) { return Lookup(index); }
  virtual QString GetText(UInt32 index) { return Lookup(static_cast<Int32>(index)); }
  virtual QByteArray GetBytes(Int32 index) = 0;
  virtual QByteArray GetBytes(UInt32 index) { return GetBytes(static_cast<Int32>(index)); }
  virtual ~DuzDictionaryInterface() = default;
};
using DuzDictionaryPtr = QSharedPointer<DuzDictionaryInterface>;

class DuzDictionaryReader : public DuzDictionaryInterface {
 public:
  static constexpr qsizetype kCacheCost = 0x80000;

  // Reads the header at `offset` (a negative offset: where the device
  // stands). Throws "File access error" for a null or closed device and
  // "Error reading Dictionary." for a short header.
  DuzDictionaryReader(QSharedPointer<QIODevice> device, Int64 offset);

  // An index below 0 or at or beyond Count, or an entry whose offsets are
  // reversed or run past the device, answers empty. Entries larger than a
  // cache are answered without being kept.
  QString Lookup(Int32 index) override;
  Int32 Count() override { return m_header.Count; }
  DictionaryLanguage Language() override { return static_cast<DictionaryLanguage>(m_header.Language); }
  QByteArray GetBytes(Int32 index) override;

 private:
  // The entry's bytes read from the device; empty when the index or its
  // offsets do not fit. Called with the mutex held.
  QByteArray ReadEntry(Int32 index);

  QSharedPointer<QIODevice> m_devicePtr;
  Int64 m_indexOffset = 0;
  Int64 m_textOffset = 0;
  DictionaryHeaderStruct m_header{};
  std::mutex m_dictionaryMutex;  // guards the device position and both caches
  QCache<int, QString> m_stringCache;
  QCache<int, QByteArray> m_bytesCache;
};

}  // namespace DuzLib

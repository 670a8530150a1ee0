// A chart dictionary for tests: texts by index from a map, the lookups it was
// asked counted, and an optional failure of every lookup with the engine's
// exception (as a dictionary whose file has gone away fails).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QSharedPointer>
#include <QString>

#include <atomic>

#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzException.h"

namespace duz_test {

class DictionaryDouble : public DuzLib::DuzDictionaryInterface {
 public:
  DictionaryDouble() = default;
  explicit DictionaryDouble(QMap<DuzLib::Int32, QString> texts) : texts_(std::move(texts)) {}

  QString Lookup(DuzLib::Int32 index) override {
    ++lookups;
    if (failing) throw DuzLib::DuzException("DictionaryReader error. Device is null.");
    return texts_.value(index);
  }
  DuzLib::Int32 Count() override { return static_cast<DuzLib::Int32>(texts_.size()); }
  DuzLib::DictionaryLanguage Language() override { return DuzLib::DictionaryLanguage_English; }
  QByteArray GetBytes(DuzLib::Int32 index) override { return Lookup(index).toUtf8(); }

  void set(DuzLib::Int32 index, const QString& text) { texts_[index] = text; }

  std::atomic<int> lookups{0};
  bool failing = false;

 private:
  QMap<DuzLib::Int32, QString> texts_;
};

inline QSharedPointer<DictionaryDouble> MakeDictionary(QMap<DuzLib::Int32, QString> texts = {}) {
  return QSharedPointer<DictionaryDouble>::create(std::move(texts));
}

}  // namespace duz_test

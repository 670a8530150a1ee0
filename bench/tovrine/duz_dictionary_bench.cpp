// Speed of the chart dictionary's text lookups (compare with the page memcpy
// of this program) over a working set of 524288 characters, 8192 texts of 64:
// on hits (the set fills the text cache exactly, every lookup is cached) and
// on misses (one text more than the cache holds, looked up in turn, so the
// least recently used text is always the one asked for next: two seeks and
// two reads of an in-memory device, a UTF-8 decode and an insert).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QSharedPointer>
#include <QtEndian>

#include <memory>

#include "tovrine/DuzDictionaryReader.h"

namespace {

constexpr int kTextLength = 64;
constexpr int kCachedTexts = 524288 / kTextLength;

// A dictionary payload of `count` texts of kTextLength characters.
QSharedPointer<QBuffer> DictionaryDevice(int count) {
  QByteArray bytes(32, '\0');
  qToLittleEndian<qint32>(count, bytes.data() + 16);
  for (int i = 0; i <= count; ++i) {
    char raw[4];
    qToLittleEndian<quint32>(static_cast<quint32>(i * kTextLength), raw);
    bytes.append(raw, 4);
  }
  for (int i = 0; i < count; ++i) {
    QByteArray text = QByteArray::number(i).rightJustified(kTextLength, 'n');
    bytes.append(text);
  }
  auto device = QSharedPointer<QBuffer>::create();
  device->setData(bytes);
  device->open(QIODevice::ReadOnly);
  return device;
}

void Lookups(benchmark::State& state, int texts) {
  DuzLib::DuzDictionaryReader reader(DictionaryDevice(texts), 0);
  for (int i = 0; i < texts; ++i) reader.Lookup(i);  // the cache as a long run leaves it
  int index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reader.Lookup(index));
    index = index + 1 == texts ? 0 : index + 1;
  }
}

void BM_DictionaryLookupHit(benchmark::State& state) { Lookups(state, kCachedTexts); }
BENCHMARK(BM_DictionaryLookupHit);

void BM_DictionaryLookupMiss(benchmark::State& state) { Lookups(state, kCachedTexts + 1); }
BENCHMARK(BM_DictionaryLookupMiss);

}  // namespace

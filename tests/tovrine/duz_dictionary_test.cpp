// The dictionary reader: entries as texts and as bytes, what it refuses to
// read, its two caches with their least-recently-used order and their bound,
// and that "no text" indices never touch the device or the lock.
#include <gtest/gtest.h>

#include <QBuffer>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzDictionaryReader.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::ThrownBy;

namespace {

// A read-only buffer that counts the reads and seeks made of it and may run
// a probe inside a read (while the reader holds its lock).
class CountingDevice : public QBuffer {
 public:
  explicit CountingDevice(const QByteArray& bytes) {
    setData(bytes);
    open(QIODevice::ReadOnly);
  }
  bool seek(qint64 pos) override {
    ++seeks;
    return QBuffer::seek(pos);
  }
  int reads = 0;
  int seeks = 0;
  std::function<void()> duringRead;

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    ++reads;
    if (duringRead) {
      auto probe = std::move(duringRead);
      duringRead = nullptr;
      probe();
    }
    return QBuffer::readData(data, maxSize);
  }
};

// A dictionary payload: header, offsets, text area; `offsets` as given (they
// need not fit the texts).
QByteArray DictionaryBytes(const std::vector<std::uint32_t>& offsets, const QByteArray& text, std::uint16_t language = 1,
                           std::int32_t count = -1) {
  Bytes b;
  b.zeros(16).i32(count >= 0 ? count : static_cast<std::int32_t>(offsets.size()) - 1).u16(0).u16(language).u64(0);
  for (const std::uint32_t o : offsets) b.u32(o);
  b.raw(text);
  return b.get();
}

QByteArray DictionaryOf(const std::vector<QByteArray>& entries) {
  std::vector<std::uint32_t> offsets{0};
  QByteArray text;
  for (const QByteArray& e : entries) {
    text += e;
    offsets.push_back(static_cast<std::uint32_t>(text.size()));
  }
  return DictionaryBytes(offsets, text);
}

struct Reader {
  explicit Reader(const QByteArray& bytes, Int64 offset = 0)
      : device(QSharedPointer<CountingDevice>::create(bytes)), reader(device, offset) {}
  QSharedPointer<CountingDevice> device;
  DuzDictionaryReader reader;
};

TEST(DuzDictionaryReading, TextsAndBytes) {
  Reader r(DictionaryBytes({0, 5, 5, 9}, "AlphaBeta"));
  EXPECT_EQ(r.reader.Count(), 3);
  EXPECT_EQ(r.reader.Language(), DictionaryLanguage_English);
  EXPECT_EQ(r.reader.Lookup(0).toStdString(), "Alpha");
  EXPECT_TRUE(r.reader.Lookup(1).isEmpty());
  EXPECT_EQ(r.reader.Lookup(2).toStdString(), "Beta");
  EXPECT_EQ(r.reader.GetText(Int32{2}).toStdString(), "Beta");
  EXPECT_EQ(r.reader.GetText(UInt32{0}).toStdString(), "Alpha");
  EXPECT_EQ(r.reader.GetBytes(2), QByteArray("Beta"));
  EXPECT_EQ(r.reader.GetBytes(UInt32{0}), QByteArray("Alpha"));
  // Index Count and beyond: past the table, empty.
  EXPECT_TRUE(r.reader.Lookup(3).isEmpty());
  EXPECT_TRUE(r.reader.GetBytes(3).isEmpty());
  EXPECT_TRUE(r.reader.Lookup(0x7FFFFFFF).isEmpty());
}

TEST(DuzDictionaryReading, ATrailingZeroIsSeenByBytesOnly) {
  const QByteArray zeroEnded("Gamma\0", 6);
  const QByteArray inner("De\0lta", 6);
  Reader r(DictionaryOf({zeroEnded, "Gamma", inner, "h\xC3\xA9llo"}));
  EXPECT_EQ(r.reader.Lookup(0).toStdString(), "Gamma");
  EXPECT_EQ(r.reader.Lookup(1).toStdString(), "Gamma");
  EXPECT_EQ(r.reader.Lookup(2).toStdString(), "De");
  EXPECT_EQ(r.reader.Lookup(3), QString::fromUtf8("h\xC3\xA9llo"));
  EXPECT_EQ(r.reader.GetBytes(0), zeroEnded);
  EXPECT_EQ(r.reader.GetBytes(1), QByteArray("Gamma"));
  EXPECT_EQ(r.reader.GetBytes(2), inner);
}

TEST(DuzDictionaryReading, OffsetsTheFileCannotBackGiveEmptyEntries) {
  // Entry 0 is whole, 1 reversed, 2 runs one byte past the text, 3 ends exactly
  // at the text's end, 4 spans almost 4 GiB, 5 is empty.
  Reader r(DictionaryBytes({0, 3, 1, 7, 6, 0, 0xFFFFFFF0u, 0xFFFFFFF0u}, "abcdef"));
  EXPECT_EQ(r.reader.Lookup(0).toStdString(), "abc");
  EXPECT_TRUE(r.reader.Lookup(1).isEmpty());
  EXPECT_TRUE(r.reader.GetBytes(1).isEmpty());
  EXPECT_TRUE(r.reader.Lookup(2).isEmpty());
  EXPECT_TRUE(r.reader.GetBytes(2).isEmpty());
  Reader exact(DictionaryBytes({0, 6}, "abcdef"));
  EXPECT_EQ(exact.reader.GetBytes(0), QByteArray("abcdef"));
  Reader past(DictionaryBytes({1, 7}, "abcdef"));
  EXPECT_TRUE(past.reader.GetBytes(0).isEmpty());
  Reader huge(DictionaryBytes({0, 0xFFFFFFF0u}, "abcdef"));
  EXPECT_TRUE(huge.reader.Lookup(0).isEmpty());
  EXPECT_TRUE(huge.reader.GetBytes(0).isEmpty());
  // Index Count would pair the table's last offset (2) with the text area's
  // first four bytes (5): a span the text holds, yet no entry.
  Reader count(DictionaryBytes({0, 2}, QByteArray("\x05\x00\x00\x00Hi", 6)));
  EXPECT_EQ(count.reader.GetBytes(0), QByteArray("\x05\x00", 2));
  EXPECT_TRUE(count.reader.GetBytes(1).isEmpty());
  EXPECT_TRUE(count.reader.Lookup(1).isEmpty());
  // A table cut short: missing offsets read as 0, an empty entry.
  Reader cut(DictionaryBytes({0, 3}, "", 1, 5));
  EXPECT_EQ(cut.reader.Count(), 5);
  EXPECT_TRUE(cut.reader.Lookup(4).isEmpty());
}

TEST(DuzDictionaryReading, ConstructionFailuresAndTheStartingPosition) {
  EXPECT_EQ(ThrownBy([] { DuzDictionaryReader(QSharedPointer<QIODevice>(), 0); }), "File access error");
  auto closed = QSharedPointer<QBuffer>::create();
  EXPECT_EQ(ThrownBy([&] { DuzDictionaryReader(closed, 0); }), "File access error");
  const QByteArray whole = DictionaryBytes({0, 5}, "Hello");
  EXPECT_EQ(ThrownBy([&] { Reader(whole.left(31)); }), "Error reading Dictionary.");
  EXPECT_EQ(ThrownBy([&] { Reader(whole.left(32)); }), "(nothing thrown)");

  const QByteArray shifted = QByteArray("0123456789") + whole;
  Reader atTen(shifted, 10);
  EXPECT_EQ(atTen.reader.Lookup(0).toStdString(), "Hello");
  auto device = QSharedPointer<CountingDevice>::create(shifted);
  device->QBuffer::seek(10);
  DuzDictionaryReader here(device, -1);
  EXPECT_EQ(here.Count(), 1);
  EXPECT_EQ(here.Lookup(0).toStdString(), "Hello");
}

TEST(DuzDictionaryReading, NoTextIndicesTouchNeitherDeviceNorLock) {
  Reader r(DictionaryOf({"one", "two"}));
  const int reads = r.device->reads;
  const int seeks = r.device->seeks;
  EXPECT_TRUE(r.reader.Lookup(-1).isEmpty());
  EXPECT_TRUE(r.reader.GetText(Int32{-1}).isEmpty());
  EXPECT_TRUE(r.reader.GetText(UInt32{0xFFFFFFFF}).isEmpty());
  EXPECT_TRUE(r.reader.GetBytes(-1).isEmpty());
  EXPECT_TRUE(r.reader.GetBytes(UInt32{0xFFFFFFFF}).isEmpty());
  EXPECT_EQ(r.device->reads, reads);
  EXPECT_EQ(r.device->seeks, seeks);

  // While a lookup holds the lock (inside its read), another thread's
  // no-text lookups and Count still answer.
  auto answered = std::make_shared<std::promise<std::string>>();
  std::future<std::string> result = answered->get_future();
  r.device->duringRead = [&r, answered] {
    std::thread([&r, answered] {
      const bool empty = r.reader.Lookup(-1).isEmpty() && r.reader.GetText(UInt32{0xFFFFFFFF}).isEmpty() &&
                         r.reader.GetBytes(-1).isEmpty();
      answered->set_value(empty && r.reader.Count() == 2 ? "answered" : "wrong");
    }).detach();
  };
  std::thread lookup([&r] { r.reader.Lookup(1); });
  // The deadline bounds a failure only: a no-text lookup that waited for the
  // lock would never answer, since the lock's holder waits for nothing.
  const bool ready = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  lookup.join();
  ASSERT_TRUE(ready);
  EXPECT_EQ(result.get(), "answered");
}

TEST(DuzDictionaryReading, RepeatedLookupsReadNothing) {
  Reader r(DictionaryOf({"one", "two"}));
  EXPECT_EQ(r.reader.Lookup(1).toStdString(), "two");
  const int reads = r.device->reads;
  const int seeks = r.device->seeks;
  EXPECT_EQ(r.reader.Lookup(1).toStdString(), "two");
  EXPECT_EQ(r.reader.GetText(Int32{1}).toStdString(), "two");
  EXPECT_EQ(r.device->reads, reads);
  EXPECT_EQ(r.device->seeks, seeks);
  // The byte cache is its own: the first GetBytes reads, the second does not.
  EXPECT_EQ(r.reader.GetBytes(1), QByteArray("two"));
  EXPECT_GT(r.device->reads, reads);
  const int afterBytes = r.device->reads;
  EXPECT_EQ(r.reader.GetBytes(1), QByteArray("two"));
  EXPECT_EQ(r.device->reads, afterBytes);
}

// Runs the lookup and answers whether it read the device.
bool ReadAgain(Reader& r, const std::function<void()>& lookup) {
  const int before = r.device->reads;
  lookup();
  return r.device->reads != before;
}

TEST(DuzDictionaryReading, TheLeastRecentlyUsedTextGoesFirst) {
  constexpr int kQuarter = 524288 / 4;
  std::vector<QByteArray> entries;
  for (char c : {'a', 'b', 'c', 'd'}) entries.push_back(QByteArray(kQuarter, c));
  entries.push_back("e");
  Reader r(DictionaryOf(entries));
  const auto text = [&r](Int32 i) { return [&r, i] { r.reader.Lookup(i); }; };
  for (Int32 i = 0; i < 4; ++i) EXPECT_TRUE(ReadAgain(r, text(i))) << i;
  // Exactly 524288 characters are held: all four stay.
  for (Int32 i : {0, 1, 2, 3, 0}) EXPECT_FALSE(ReadAgain(r, text(i))) << i;
  // One more character drops the least recently used (1).
  EXPECT_TRUE(ReadAgain(r, text(4)));
  for (Int32 i : {2, 3, 0, 4}) EXPECT_FALSE(ReadAgain(r, text(i))) << i;
  EXPECT_TRUE(ReadAgain(r, text(1)));
  EXPECT_EQ(r.reader.Lookup(1), QString(kQuarter, 'b'));
}

TEST(DuzDictionaryReading, EntriesLargerThanACacheAreAnsweredUncached) {
  const QByteArray fits(524288, 'x');
  const QByteArray over(524289, 'y');
  // 300000 two-byte characters: 300000 units of text, 600000 bytes.
  QByteArray accented;
  for (int i = 0; i < 300000; ++i) accented += "\xC3\xA9";
  Reader r(DictionaryOf({fits, over, accented}));
  const auto text = [&r](Int32 i) { return [&r, i] { r.reader.Lookup(i); }; };
  const auto bytes = [&r](Int32 i) { return [&r, i] { r.reader.GetBytes(i); }; };

  EXPECT_EQ(r.reader.Lookup(0).size(), 524288);
  EXPECT_FALSE(ReadAgain(r, text(0)));
  EXPECT_EQ(r.reader.Lookup(1), QString(524289, 'y'));
  EXPECT_TRUE(ReadAgain(r, text(1)));
  EXPECT_EQ(r.reader.Lookup(1).size(), 524289);

  EXPECT_EQ(r.reader.Lookup(2).size(), 300000);
  EXPECT_FALSE(ReadAgain(r, text(2)));  // the text fits its cache
  EXPECT_EQ(r.reader.GetBytes(2), accented);
  EXPECT_TRUE(ReadAgain(r, bytes(2)));  // its 600000 bytes do not fit theirs
  EXPECT_EQ(r.reader.GetBytes(0), fits);
  EXPECT_FALSE(ReadAgain(r, bytes(0)));
}

}  // namespace

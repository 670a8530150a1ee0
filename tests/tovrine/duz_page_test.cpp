// The paged read cache over a counting in-memory source: reads across pages,
// the 256-page limit, the source's end, failures of the source, opening and
// closing, and random seeks and reads against direct reads of the bytes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QSharedPointer>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tovrine/DuzException.h"
#include "tovrine/DuzPage.h"

using DuzLib::DuzPage;

namespace duz_page_test {

// An in-memory source that records where it was positioned and can be made
// to fail its next read or its seeks.
class CountingBuffer : public QBuffer {
 public:
  explicit CountingBuffer(const QByteArray& bytes) { setData(bytes); }

  std::vector<qint64> seeks;
  int reads = 0;
  bool failNextRead = false;
  bool failSeeks = false;

  bool seek(qint64 pos) override {
    seeks.push_back(pos);
    if (failSeeks) return false;
    return QBuffer::seek(pos);
  }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    ++reads;
    if (failNextRead) {
      failNextRead = false;
      return -1;
    }
    return QBuffer::readData(data, maxSize);
  }
};

QByteArray pattern(qint64 size, unsigned seed = 1) {
  QByteArray out(static_cast<qsizetype>(size), '\0');
  std::mt19937 rng(seed);
  for (qsizetype i = 0; i < out.size(); ++i) out[i] = static_cast<char>(rng());
  return out;
}

// `n` bytes read through the page device (fewer when it answers fewer).
QByteArray read_n(DuzPage& page, qint64 n) {
  QByteArray out(static_cast<qsizetype>(n), '\0');
  const qint64 got = page.read(out.data(), n);
  out.resize(static_cast<qsizetype>(std::max<qint64>(got, 0)));
  return out;
}

struct Fixture {
  // The seeks of opening the source are not the cache's.
  explicit Fixture(qint64 size) : bytes(pattern(size)), source(new CountingBuffer(bytes)), page(source) {
    source->seeks.clear();
  }
  QByteArray bytes;
  QSharedPointer<CountingBuffer> source;
  DuzPage page;
};

TEST(DuzPage, AReadBeforeAnySeekIsMinusOne) {
  Fixture f(20000);
  char b[4] = {};
  EXPECT_EQ(-1, f.page.read(b, 4));
  EXPECT_EQ(-1, f.page.pos());
  EXPECT_TRUE(f.source->seeks.empty());
}

TEST(DuzPage, ReadWithinOnePage) {
  Fixture f(30000);
  ASSERT_TRUE(f.page.seek(10000));
  EXPECT_EQ(std::vector<qint64>{8192}, f.source->seeks);  // the page at 8192, fetched once
  EXPECT_EQ(f.bytes.mid(10000, 100), read_n(f.page, 100));
  EXPECT_EQ(10100, f.page.pos());
  EXPECT_EQ(1, f.source->reads);
  // Again within the same page: memory only.
  ASSERT_TRUE(f.page.seek(8192));
  EXPECT_EQ(f.bytes.mid(8192, 8192), read_n(f.page, 8192));
  EXPECT_EQ(std::vector<qint64>{8192}, f.source->seeks);
  EXPECT_EQ(1, f.source->reads);
}

TEST(DuzPage, AReadAcrossAPageBoundaryFetchesTheNextPage) {
  Fixture f(30000);
  ASSERT_TRUE(f.page.seek(8190));
  EXPECT_EQ(f.bytes.mid(8190, 10), read_n(f.page, 10));
  EXPECT_EQ(8200, f.page.pos());
  EXPECT_EQ((std::vector<qint64>{0, 8192}), f.source->seeks);
  // The page object moved on to 8192: the page at 0 is fetched again.
  ASSERT_TRUE(f.page.seek(5));
  EXPECT_EQ((std::vector<qint64>{0, 8192, 0}), f.source->seeks);
  ASSERT_TRUE(f.page.seek(8195));
  EXPECT_EQ((std::vector<qint64>{0, 8192, 0}), f.source->seeks);
  EXPECT_EQ(f.bytes.mid(8195, 3), read_n(f.page, 3));
}

TEST(DuzPage, TheCacheHoldsTheLast256Pages) {
  const struct {
    int pages;      // pages visited after the first
    bool refetched; // the first page is fetched again
  } cases[] = {{254, false}, {255, false}, {256, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    Fixture f(DuzPage::kPageSize * 300);
    for (int i = 0; i <= c.pages; ++i) ASSERT_TRUE(f.page.seek(i * DuzPage::kPageSize + 3));
    ASSERT_EQ(static_cast<std::size_t>(c.pages) + 1, f.source->seeks.size());
    ASSERT_TRUE(f.page.seek(7));
    EXPECT_EQ(c.refetched, f.source->seeks.size() == static_cast<std::size_t>(c.pages) + 2);
    EXPECT_EQ(f.bytes.mid(7, 20), read_n(f.page, 20));
  }
}

TEST(DuzPage, AReadStopsAtTheSourcesEnd) {
  const qint64 size = 2 * DuzPage::kPageSize + 100;
  Fixture f(size);
  ASSERT_TRUE(f.page.seek(size - 50));
  EXPECT_FALSE(f.page.atEnd());
  EXPECT_EQ(f.bytes.mid(static_cast<qsizetype>(size - 50)), read_n(f.page, 500));
  EXPECT_EQ(size, f.page.pos());
  EXPECT_TRUE(f.page.atEnd());
  char b[8];
  EXPECT_EQ(0, f.page.read(b, 8));
  EXPECT_EQ(size, f.page.pos());
  // A source of whole pages: the read ends at the last one.
  Fixture whole(2 * DuzPage::kPageSize);
  ASSERT_TRUE(whole.page.seek(DuzPage::kPageSize - 4));
  EXPECT_EQ(whole.bytes.mid(DuzPage::kPageSize - 4), read_n(whole.page, 3 * DuzPage::kPageSize));
  EXPECT_TRUE(whole.page.atEnd());
  EXPECT_EQ(2 * DuzPage::kPageSize, whole.page.size());
}

TEST(DuzPage, ANegativeOrUnreachablePositionKeepsThePosition) {
  Fixture f(30000);
  ASSERT_TRUE(f.page.seek(100));
  EXPECT_FALSE(f.page.seek(-1));
  EXPECT_EQ(100, f.page.pos());
  f.source->failSeeks = true;
  EXPECT_FALSE(f.page.seek(20000));
  EXPECT_EQ(100, f.page.pos());
  // A cached page needs no source.
  EXPECT_TRUE(f.page.seek(50));
  EXPECT_EQ(f.bytes.mid(50, 10), read_n(f.page, 10));
  f.source->failSeeks = false;
  f.source->failNextRead = true;
  EXPECT_FALSE(f.page.seek(20000));
  EXPECT_EQ(60, f.page.pos());
  EXPECT_TRUE(f.page.seek(20000));
  EXPECT_EQ(f.bytes.mid(20000, 10), read_n(f.page, 10));
}

TEST(DuzPage, AFailedFetchEndsTheReadAndTheNextReadFetchesThatPage) {
  Fixture f(30000);
  ASSERT_TRUE(f.page.seek(8000));
  f.source->failNextRead = true;
  EXPECT_EQ(f.bytes.mid(8000, 192), read_n(f.page, 400));
  EXPECT_EQ(8192, f.page.pos());
  // The page at 8192 is missing: the read loads it first.
  EXPECT_EQ(f.bytes.mid(8192, 208), read_n(f.page, 208));
  EXPECT_EQ(8400, f.page.pos());
}

TEST(DuzPage, NothingIsWritten) {
  Fixture f(20000);
  ASSERT_TRUE(f.page.seek(10));
  EXPECT_EQ(-1, f.page.write("abc", 3));
  EXPECT_EQ(10, f.page.pos());
  EXPECT_EQ(f.bytes, f.source->data());
  EXPECT_EQ(f.bytes.mid(10, 3), read_n(f.page, 3));
  EXPECT_FALSE(f.page.isSequential());
  EXPECT_FALSE(f.page.canReadLine());
}

TEST(DuzPage, ClosesOnlyASourceItOpened) {
  {
    auto source = QSharedPointer<CountingBuffer>::create(pattern(100));
    ASSERT_TRUE(source->open(QIODevice::ReadOnly));
    {
      DuzPage page(source);
      page.close();
      EXPECT_TRUE(source->isOpen());
      EXPECT_TRUE(page.isOpen());
    }
    EXPECT_TRUE(source->isOpen());  // nor the destructor
  }
  {
    auto source = QSharedPointer<CountingBuffer>::create(pattern(100));
    DuzPage page(source);
    EXPECT_TRUE(source->isOpen());  // opened read-only by the page device
    EXPECT_TRUE(page.isReadable());
    EXPECT_FALSE(source->isWritable());
    page.close();
    EXPECT_FALSE(source->isOpen());
    EXPECT_FALSE(page.isOpen());
    EXPECT_FALSE(page.isReadable());
    EXPECT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(source->isOpen());
  }
  {
    auto source = QSharedPointer<CountingBuffer>::create(pattern(100));
    { DuzPage page(source); }
    EXPECT_FALSE(source->isOpen());
  }
}

TEST(DuzPage, ANullSourceIsRefused) {
  const std::string want = "DuzPage[154] Attempt to access null source";
  try {
    DuzPage page{QSharedPointer<QIODevice>()};
    ADD_FAILURE() << "no exception";
  } catch (const DuzLib::DuzException& e) {
    EXPECT_EQ(want, e.what());
  }
  Fixture f(100);
  try {
    f.page.setSource(QSharedPointer<QIODevice>());
    ADD_FAILURE() << "no exception";
  } catch (const DuzLib::DuzException& e) {
    EXPECT_EQ(want, e.what());
  }
}

TEST(DuzPage, ANewSourceStartsOver) {
  Fixture f(20000);
  ASSERT_TRUE(f.page.seek(100));
  const QByteArray other = pattern(500, 9);
  auto next = QSharedPointer<CountingBuffer>::create(other);
  f.page.setSource(next);
  next->seeks.clear();
  EXPECT_EQ(-1, f.page.pos());
  char b[4];
  EXPECT_EQ(-1, f.page.read(b, 4));
  EXPECT_EQ(500, f.page.size());
  ASSERT_TRUE(f.page.seek(100));
  EXPECT_EQ(std::vector<qint64>{0}, next->seeks);  // nothing of the old source's pages is kept
  EXPECT_EQ(other.mid(100, 50), read_n(f.page, 50));
}

TEST(DuzPage, RandomSeeksAndReadsEqualDirectReads) {
  std::mt19937 rng(20260415);
  for (int round = 0; round < 40; ++round) {
    const qint64 size = static_cast<qint64>(rng() % (5 * DuzPage::kPageSize));
    Fixture f(size);
    qint64 pos = -1;
    for (int step = 0; step < 200; ++step) {
      SCOPED_TRACE(testing::Message() << "size " << size << " step " << step);
      const unsigned kind = rng() % 8;
      if (kind < 3 || pos < 0) {
        // Anywhere in the source, its end included, or a page boundary.
        qint64 to = static_cast<qint64>(rng() % (size + 1));
        if (kind == 1) to = std::min<qint64>(size, to & ~(DuzPage::kPageSize - 1));
        if (kind == 2) to = size;
        ASSERT_TRUE(f.page.seek(to));
        pos = to;
      } else {
        const qint64 n = static_cast<qint64>(rng() % (kind == 7 ? 3 * DuzPage::kPageSize : 300));
        const QByteArray got = read_n(f.page, n);
        EXPECT_EQ(f.bytes.mid(static_cast<qsizetype>(pos), static_cast<qsizetype>(n)), got);
        pos += got.size();
      }
      ASSERT_EQ(pos, f.page.pos());
      EXPECT_EQ(pos >= size, f.page.atEnd());
    }
  }
}

}  // namespace duz_page_test

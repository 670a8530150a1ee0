/*
 * Serves reads of a source device from cached copies of its pages. A seek loads the page holding
 * the target and records the position; a read then copies from that page's cursor and refills the
 * page as it crosses each boundary. Both paths reach the source through fillPageBuffer, which
 * moves its position. A new source discards the pages and the position, so a seek must come before
 * the first read.
 */
#include "tovrine/DuzPage.h"

#include <QString>

#include <algorithm>

#include "tovrine/DuzException.h"

namespace DuzLib {

namespace {
// Where the null-source text says it was raised.
constexpr const char* kSourceName = "DuzPage";
constexpr int kNullSourceLine = 154;
}  // namespace

// The array has its full length from the start, so the cursor can be placed anywhere in the page
// even when the source delivers fewer bytes.
DuzPage::PageBuffer::PageBuffer() : byteArray(static_cast<qsizetype>(kPageSize), '\0') {
  buffer.setBuffer(&byteArray);
  buffer.open(QIODevice::ReadOnly);
}

DuzPage::DuzPage(QSharedPointer<QIODevice> source) : m_pageCache(kMaxPages) {
  // Unbuffered keeps QIODevice from holding read-ahead bytes of its own, which would be stale
  // after a seek because seek() here never calls the base one.
  setOpenMode(QIODevice::ReadOnly | QIODevice::Unbuffered);
  setSource(std::move(source));
}

DuzPage::~DuzPage() {
  if (m_didOpenSource && m_source && m_source->isOpen()) m_source->close();
}

void DuzPage::setSource(QSharedPointer<QIODevice> source) {
  if (source.isNull()) {
    throw DuzException(QString("%1[%2] Attempt to access null source").arg(kSourceName).arg(kNullSourceLine));
  }
  m_source = std::move(source);
  if (m_source->isOpen()) {
    m_didOpenSource = false;
  } else {
    m_source->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_didOpenSource = true;
  }
  m_position = -1;
  m_pageCache.clear();
}

bool DuzPage::isSequential() const { return false; }

bool DuzPage::open(OpenMode mode) { return m_source->open(mode); }

void DuzPage::close() {
  if (m_didOpenSource && m_source->isOpen()) m_source->close();
}

bool DuzPage::isOpen() const { return m_source->isOpen(); }

bool DuzPage::isReadable() const { return m_source->isReadable(); }

qint64 DuzPage::pos() const { return m_position; }

qint64 DuzPage::size() const { return m_source->size(); }

bool DuzPage::atEnd() const {
  if (!m_source->isOpen()) return true;
  // Before the first seek the position is -1, which does not count as the end while the source is
  // open.
  return m_position >= 0 && m_position >= m_source->size();
}

bool DuzPage::canReadLine() const { return false; }

qint64 DuzPage::writeData(const char*, qint64) { return -1; }

bool DuzPage::fillPageBuffer(qint64 pos, PageBuffer* page) {
  if (page == nullptr || pos < 0) return false;
  const qint64 start = pageStart(pos);
  if (!m_source->seek(start)) return false;
  const qint64 count = m_source->read(page->byteArray.data(), kPageSize);
  if (count < 0) {
    // The page's bytes are spoilt: it stays filed but is fetched again on use.
    page->size = -1;
    return false;
  }
  // take() releases the page without deleting it, so the same object can be filed again. It needs
  // the old offset, hence its place before the assignment.
  if (page->offset >= 0) m_pageCache.take(page->offset);
  page->offset = start;
  page->size = count;
  const bool positioned = page->buffer.seek(pos - start);
  // Inserting under a key that holds another page deletes that one; this page
  // was taken out above, so least-recently-used eviction never drops it.
  m_pageCache.insert(start, page, 1);
  return positioned;
}

DuzPage::PageBuffer* DuzPage::loadPage(qint64 pos) {
  const qint64 start = pageStart(pos);
  if (PageBuffer* page = m_pageCache.object(start)) {
    // With 1808 valid bytes, offset 1807 is a hit, but 1808 fetches the page again.
    if (page->size > pos - start && page->buffer.seek(pos - start)) return page;
    return fillPageBuffer(pos, page) ? page : nullptr;
  }
  auto* page = new PageBuffer();
  if (fillPageBuffer(pos, page)) return page;
  // A page filed by a fill that failed late belongs to the cache.
  if (m_pageCache.object(start) != page) delete page;
  return nullptr;
}

bool DuzPage::seek(qint64 pos) {
  if (pos < 0) return false;
  if (loadPage(pos) == nullptr) return false;
  m_position = pos;
  return true;
}

// From position 8000, a read of 500 copies 192 bytes, refills the page from 8192, copies 308 more
// and leaves the position at 8500.
qint64 DuzPage::readData(char* data, qint64 maxSize) {
  if (m_position < 0) return -1;
  const qint64 start = pageStart(m_position);
  PageBuffer* page = m_pageCache.object(start);
  if (page == nullptr || page->size < 0) {
    page = loadPage(m_position);
    if (page == nullptr) return 0;
  } else if (!page->buffer.seek(m_position - start)) {
    return 0;
  }
  qint64 copied = 0;
  while (copied < maxSize) {
    // Bytes past `size` are not the source's: the source ends there.
    const qint64 available = page->size - page->buffer.pos();
    if (available > 0) {
      const qint64 n = page->buffer.read(data + copied, std::min(available, maxSize - copied));
      if (n <= 0) break;
      copied += n;
      continue;
    }
    // A short page marks the source's end. If the source ends exactly on a page boundary, the next
    // fill delivers 0 bytes and the loop stops here.
    if (page->size < kPageSize) break;
    if (!fillPageBuffer(page->offset + page->size, page)) break;
  }
  m_position += copied;
  return copied;
}

}  // namespace DuzLib

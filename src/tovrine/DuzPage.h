// A read-only, random-access device over another device (the source) through
// a cache of 8 KiB pages: each page is fetched from the source with one
// positioning and one read and kept until the cache needs room (at most 256
// pages, the least recently used dropped first). The bytes it yields are the
// source's bytes; a read stops at the source's end.
//
// One reader at a time: filling a page moves the source's position, so nobody
// else may use the source meanwhile.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QCache>
#include <QIODevice>
#include <QSharedPointer>

namespace DuzLib {

class DuzPage : public QIODevice {
 public:
  static constexpr qint64 kPageSize = 8192;
  static constexpr int kMaxPages = 256;

  // One cached page.
  struct PageBuffer {
    PageBuffer();
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    qint64 offset = -1;  // page start in the source; -1 while unfilled
    qint64 size = -1;    // bytes the source delivered (kPageSize, fewer at its end); -1 while unfilled
    QBuffer buffer;      // read cursor over byteArray
    QByteArray byteArray;
  };

  // Throws DuzException for a null source.
  explicit DuzPage(QSharedPointer<QIODevice> source);
  ~DuzPage() override;

  // Starts over on `source` (opened read-only when it is closed): no position,
  // no cached page. Throws DuzException for a null source.
  void setSource(QSharedPointer<QIODevice> source);

  bool isSequential() const override;
  // Opens the source with `mode`; this device's own mode stays read-only.
  bool open(OpenMode mode) override;
  // Closes the source only when this object opened it.
  void close() override;
  qint64 pos() const override;
  qint64 size() const override;
  // FALSE for a negative position, or when the page cannot be fetched; the
  // position then stays.
  bool seek(qint64 pos) override;
  // TRUE at or past the source's end, for this device's own position.
  bool atEnd() const override;
  bool canReadLine() const override;

  // The source's answers.
  bool isOpen() const;
  bool isReadable() const;

 protected:
  // -1 before the first successful seek; otherwise the bytes copied (fewer
  // than asked at the source's end or when a page cannot be fetched).
  qint64 readData(char* data, qint64 maxSize) override;
  // Nothing is ever written: -1.
  qint64 writeData(const char* data, qint64 maxSize) override;

 private:
  static qint64 pageStart(qint64 pos) { return pos & ~(kPageSize - 1); }
  // Fills `page` with the source's page holding `pos` and files it in the
  // cache under its new start, its cursor at `pos`.
  bool fillPageBuffer(qint64 pos, PageBuffer* page);
  // The cached page holding `pos`, fetched again when it holds too little,
  // or a new one; null when the source cannot give it.
  PageBuffer* loadPage(qint64 pos);

  qint64 m_position = -1;
  QSharedPointer<QIODevice> m_source;
  bool m_didOpenSource = false;
  QCache<qint64, PageBuffer> m_pageCache;
};

}  // namespace DuzLib
